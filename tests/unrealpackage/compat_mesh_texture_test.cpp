// Every mesh, texture and palette export of the real game packages in the shared fixtures
// reads completely, and what it yields hangs together (indices in range, frames whole).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_mesh_objects.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"
#include "util/strings.h"

namespace korvane {
namespace {

struct Counts {
  std::map<std::string, int> ByClass;  // lower-case class name
  int DecodedTextures = 0;
};

void CheckMesh(const TUTObjectClassMesh& mesh, const std::string& what) {
  ASSERT_GT(mesh.FrameVertexCount, 0) << what;
  ASSERT_GT(mesh.GetFrameCount(), 0) << what;
  auto* skeletal = dynamic_cast<const TUTObjectClassSkeletalMesh*>(&mesh);
  if (!skeletal) {
    EXPECT_EQ(int64_t{mesh.VertexCount()}, int64_t{mesh.FrameVertexCount} * mesh.GetFrameCount())
        << what;
  }
  // Sequences are not held to the frame count: some Deus Ex props (BarrelToxic, Plot) name
  // more frames than they store, and the game copes.
  for (int32_t i = 0; i < mesh.AnimSequenceCount(); ++i) {
    auto seq = mesh.GetAnimSequence(i);
    EXPECT_GE(seq.StartFrame, 0) << what;
    EXPECT_TRUE(mesh.Package()->IsValidName(seq.Name)) << what;
  }
  // No real mesh here carries a remap that fits, so every one reads its frames as stored.
  EXPECT_EQ(mesh.FramePositions().data(), mesh.Vertices.data()) << what;
  EXPECT_EQ(mesh.FramePositions().size(), mesh.Vertices.size()) << what;
  if (auto* lod = dynamic_cast<const TUTObjectClassLodMesh*>(&mesh)) {
    EXPECT_FALSE(lod->Remap.Applied) << what;
    EXPECT_EQ(lod->Remap.Note, "") << what;
    EXPECT_EQ(mesh.TriangleCount(), 0) << what;
    ASSERT_GT(lod->FaceCount(), 0) << what;
    const int32_t positions = skeletal ? skeletal->PointCount() : mesh.FrameVertexCount;
    for (int32_t w = 0; w < lod->WedgeCount(); ++w)
      ASSERT_LT(lod->SpecialVertexCount + lod->GetWedge(w).VertexIndex, positions)
          << what << " wedge " << w;
    for (int32_t f = 0; f < lod->FaceCount(); ++f) {
      const auto& face = lod->GetFace(f);
      for (int32_t w : face.WedgeIndex) ASSERT_LT(w, lod->WedgeCount()) << what << " face " << f;
      ASSERT_LT(face.MaterialIndex, lod->MaterialCount()) << what << " face " << f;
    }
    for (int32_t m = 0; m < lod->MaterialCount(); ++m)
      EXPECT_LT(lod->GetMaterial(m).TextureIndex, std::max(1, mesh.TextureCount())) << what;
  } else {
    ASSERT_GT(mesh.TriangleCount(), 0) << what;
    for (int32_t t = 0; t < mesh.TriangleCount(); ++t)
      for (int32_t v : mesh.GetTriangle(t).VertexIndex)
        ASSERT_LT(v, mesh.FrameVertexCount) << what << " triangle " << t;
  }
}

void CheckTexture(const TUTObjectClassTexture& texture, const std::string& what, Counts& counts) {
  ASSERT_GT(texture.MipCount(), 0) << what;
  const UTMipLevel* first = texture.GetMipLevel(0);
  for (int32_t i = 0; i < texture.MipCount(); ++i) {
    const UTMipLevel* level = texture.GetMipLevel(i);
    const Bitmap* mip = texture.GetMip(i);
    ASSERT_TRUE(level && mip) << what;
    // Each level halves the one before, down to 1.
    EXPECT_EQ(level->Width, std::max(1, first->Width >> i)) << what << " level " << i;
    EXPECT_EQ(level->Height, std::max(1, first->Height >> i)) << what << " level " << i;
    if (level->Decoded) {
      EXPECT_EQ(mip->Width(), level->Width) << what;
      EXPECT_EQ(mip->Height(), level->Height) << what;
    }
  }
  EXPECT_EQ(texture.GetMip(texture.MipCount()), nullptr);
  if (first->Decoded) ++counts.DecodedTextures;
}

// Reads every mesh, texture and palette export interpreted; the whole data must be consumed.
Counts ReadAll(const std::string& file) {
  Counts counts;
  TUTPackage package(file);
  package.OpenStream();
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData* entry = package.GetExport(i);
    TUTObject* object = entry->GetInstance();
    const bool mesh = dynamic_cast<TUTObjectClassPrimitive*>(object) != nullptr;
    const bool texture = dynamic_cast<TUTObjectClassTexture*>(object) != nullptr;
    const bool palette = dynamic_cast<TUTObjectClassPalette*>(object) != nullptr;
    if (!mesh && !texture && !palette) continue;
    const std::string what = file + ": " + entry->GetClassName() + " " + entry->GetObjectName();
    ++counts.ByClass[LowerCase(entry->GetClassName())];
    try {
      object->ReadObject(true);
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
      object->ReleaseObject();
      continue;
    }
    EXPECT_EQ(object->TrailingBytes, 0) << what;
    if (auto* m = dynamic_cast<TUTObjectClassMesh*>(object)) CheckMesh(*m, what);
    if (auto* t = dynamic_cast<TUTObjectClassTexture*>(object)) CheckTexture(*t, what, counts);
    if (auto* p = dynamic_cast<TUTObjectClassPalette*>(object)) {
      EXPECT_EQ(p->GetColorCount(), 256) << what;
    }
    object->ReleaseObject();
    EXPECT_FALSE(object->Loaded) << what;
  }
  package.CloseStream();
  return counts;
}

class CompatMeshTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVANE_REQUIRE_FIXTURES();
    RegisterReaderClasses();
  }
  static std::string Fixture(const std::string& name) {
    return (test::SharedFixtures() / name).string();
  }
};

TEST_F(CompatMeshTexture, EpicCustomModels) {
  Counts c = ReadAll(Fixture("ut99/epiccustommodels.u"));
  EXPECT_EQ(c.ByClass["lodmesh"], 3);
  EXPECT_EQ(c.ByClass["texture"], 10);
  EXPECT_EQ(c.DecodedTextures, 10);
}

TEST_F(CompatMeshTexture, Relics) {
  Counts c = ReadAll(Fixture("ut99/relics.u"));
  EXPECT_EQ(c.ByClass["mesh"], 5);
  EXPECT_EQ(c.ByClass["lodmesh"], 1);
  EXPECT_EQ(c.ByClass["texture"], 17);
  EXPECT_EQ(c.DecodedTextures, 17);
}

TEST_F(CompatMeshTexture, DeusExEndemia) {
  // Version 68; the game is not detected as Deus Ex, so the vertex form comes from the skip
  // offsets, which must still give the 8-byte form.
  const std::string file = Fixture("deusex/Endemia.u");
  Counts c = ReadAll(file);
  EXPECT_EQ(c.ByClass["lodmesh"], 53);
  EXPECT_EQ(c.ByClass["texture"], 161);
  EXPECT_EQ(c.ByClass["palette"], 149);

  TUTPackage package(file);
  int32_t i = package.FindObject(kTableExports, kMatchClassName, 0, "LodMesh", "", "");
  ASSERT_GE(i, 0);
  auto* mesh = dynamic_cast<TUTObjectClassLodMesh*>(package.GetExport(i)->GetInstance());
  ASSERT_NE(mesh, nullptr);
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->VertexForm, UTVertexForm::Wide8);
  mesh->ReleaseObject();
}

TEST_F(CompatMeshTexture, HeadHunterSkull) {
  const std::string file = Fixture("ut99/HeadHunter.u");
  ReadAll(file);
  TUTPackage package(file);
  int32_t i = package.FindExport("Skull", "LodMesh");
  ASSERT_GE(i, 0);
  auto* mesh = dynamic_cast<TUTObjectClassLodMesh*>(package.GetExport(i)->GetInstance());
  ASSERT_NE(mesh, nullptr);
  mesh->ReadObject(true);
  EXPECT_EQ(mesh->VertexForm, UTVertexForm::Packed4);
  EXPECT_GT(mesh->FaceCount(), 0);
  mesh->ReleaseObject();
}

TEST_F(CompatMeshTexture, GDepotPaletteAndFireTexture) {
  const std::string file = Fixture("ut99/gdepot.utx");
  Counts c = ReadAll(file);
  EXPECT_EQ(c.ByClass["palette"], 1);
  EXPECT_EQ(c.ByClass["firetexture"], 1);

  // A fire texture's pixels are made while the game runs: its one level has no pixel data.
  TUTPackage package(file);
  int32_t i = package.FindExport("dtop_green", "FireTexture");
  ASSERT_GE(i, 0);
  auto* fire = dynamic_cast<TUTObjectClassFireTexture*>(package.GetExport(i)->GetInstance());
  ASSERT_NE(fire, nullptr);
  fire->ReadObject(true);
  ASSERT_EQ(fire->MipCount(), 1);
  EXPECT_EQ(fire->GetMipLevel(0)->DataSize, 0);
  EXPECT_FALSE(fire->GetMipLevel(0)->Decoded);
  EXPECT_TRUE(fire->GetMip(0)->Empty());
  EXPECT_FALSE(fire->Sparks.empty());
  fire->ReleaseObject();
}

TEST_F(CompatMeshTexture, BossSkinsStrippedTextures) {
  // The server copy of this package keeps only the textures' properties. How they read:
  // see the expectations below.
  TUTPackage package(Fixture("ut99/BossSkins.utx"));
  package.OpenStream();
  int textures = 0;
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData* entry = package.GetExport(i);
    auto* texture = dynamic_cast<TUTObjectClassTexture*>(entry->GetInstance());
    if (!texture) continue;
    ++textures;
    texture->ReadObject(true);
    EXPECT_EQ(texture->MipCount(), 0) << entry->GetObjectName();
    EXPECT_EQ(texture->TrailingBytes, 0) << entry->GetObjectName();
    texture->ReleaseObject();
  }
  package.CloseStream();
  EXPECT_GT(textures, 0);
}

}  // namespace
}  // namespace korvane
