// The package path over real game packages: every player model their INT files declare (and
// every mesh of a package read directly) compiles into a consistent TObjeto3D, and into a
// model extension the catalogue's reader takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelcompiler/package_import.h"
#include "modelcompiler/package_import_generate.h"
#include "models/model_extension_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"

namespace korvane {
namespace {

using test::ScriptedDialogs;

// Resolves a file name inside the ut99 folder of the shared fixtures. The tests below call it
// after KORVANE_REQUIRE_FIXTURES.
std::string Fixture(const char* name) {
  return (test::SharedFixtures() / "ut99" / name).string();
}

// Compiles every listed model and checks the mesh against what was read.
void CompileEvery(PackageModelImport& import, const test::TempDir& home, ScriptedDialogs& dialogs) {
  // Works by index because SelectModel takes one. The selection has to succeed before the compile,
  // as it reads the mesh into import.State, which the compile and the expectations below draw on.
  // ASSERT leaves the helper at the first model that fails, so the models after it go unchecked.
  for (int i = 0; i < static_cast<int>(import.Page.Models.size()); ++i) {
    const std::string caption = import.Page.Models[static_cast<size_t>(i)].Caption;
    SCOPED_TRACE(caption);
    ASSERT_TRUE(import.SelectModel(i));
    const PackageImportState& s = import.State;
    TObjeto3D mesh;
    GenerationResult result;
    import.Page.UseCompression = false;
    ASSERT_TRUE(import.CompilePackageModel(
        mesh, PackageModelExtensionWriter(home.Path().string(), dialogs, {}, &result), {}));
    EXPECT_NO_THROW(mesh.CheckInvariants());
    // A LodMesh or SkeletalMesh shares corners through wedges, so one wedge gives one vertex and
    // one texture coordinate. The classic Mesh keeps its frame vertices and gets three texture
    // coordinates per triangle: 100 triangles give 300, whatever the vertex count.
    const bool lod = s.MeshClass != PackageMeshClass::Mesh;
    EXPECT_EQ(mesh.Frames().size(), static_cast<size_t>(s.FrameCount));
    EXPECT_EQ(mesh.Frame(0).size(),
              lod ? s.Wedges.size() : static_cast<size_t>(s.FrameVertexCount));
    EXPECT_EQ(mesh.Triangles().size(), lod ? s.Faces.size() : s.MeshTriangles.size());
    EXPECT_EQ(mesh.TexCoords().size(), lod ? s.Wedges.size() : 3 * s.MeshTriangles.size());
    // Not an equality: a sequence that starts past the last frame gets no animation, so the model
    // may hold fewer than the package declares.
    EXPECT_LE(mesh.Animations().size(), s.Sequences.size());
    EXPECT_GE(mesh.Materials().size(), 1u);
    for (size_t t = 0; t < mesh.Triangles().size(); ++t) {
      // Triangles whose texture slot is an import carry no material, which is allowed; where there
      // is one, it must be named.
      if (!mesh.HasMaterial(t)) continue;
      EXPECT_FALSE(mesh.Material(mesh.Triangle(t).Material).Name.empty());
    }

    ASSERT_TRUE(result.ExtensionWritten);
    // Name equals the caption because the description on the page starts out as the caption and
    // nothing here edits it.
    auto model = ReadModelExtensionFile(result.ExtensionFile, result.ExtensionFile);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Mesh, s.MeshPackage + "." + s.MeshName);
    EXPECT_EQ(model->Prefix, s.MeshName);
    EXPECT_EQ(model->Name, caption);
    EXPECT_FALSE(model->Parts.empty());
  }
}

TEST(PackageImportCompat, MultiMeshPlayersWithMeshesInEpicCustomModels) {
  KORVANE_REQUIRE_FIXTURES();
  RegisterReaderClasses();
  ScriptedDialogs dialogs;
  PackageModelImport import(dialogs);
  ASSERT_TRUE(import.ListPackageModels(Fixture("multimesh.int")));
  std::vector<std::string> captions;
  for (const auto& m : import.Page.Models) captions.push_back(m.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Nali", "Nali Cow", "Skaarj Hybrid"}));
  // A negative reference points into the import table: the opened package holds the classes while
  // their meshes sit in another package.
  for (const auto& m : import.Page.Models) EXPECT_LT(m.Item.MeshRef, 0) << m.Caption;
  EXPECT_EQ(import.Page.Models[1].Item.TeamSkin, "T_cow_");
  // Listing also reads the first entry, so the state already describes Nali here without a
  // SelectModel call.
  EXPECT_EQ(import.State.MeshPackage, "EpicCustomModels");
  EXPECT_EQ(import.State.MeshFile, Fixture("epiccustommodels.u"));
  EXPECT_EQ(import.Page.Summary[0], "Unreal LodMesh model");
  test::TempDir home;
  CompileEvery(import, home, dialogs);
}

TEST(PackageImportCompat, HeadHunterDeclaresNoPlayerButHoldsTheSkull) {
  KORVANE_REQUIRE_FIXTURES();
  RegisterReaderClasses();
  ScriptedDialogs dialogs;
  PackageModelImport import(dialogs);
  EXPECT_FALSE(import.ListPackageModels(Fixture("HeadHunter.int")));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, kMsgNoModelObject);

  import.Page.UseIntFiles = false;
  // The same importer is used again after the refused listing, which must therefore leave nothing
  // behind that blocks a second one.
  ASSERT_TRUE(import.ListPackageModels(Fixture("HeadHunter.u")));
  ASSERT_EQ(import.Page.Models.size(), 1u);
  EXPECT_EQ(import.Page.Models[0].Caption, "Skull");
  test::TempDir home;
  CompileEvery(import, home, dialogs);
}

TEST(PackageImportCompat, RelicsMeshesReadDirectly) {
  KORVANE_REQUIRE_FIXTURES();
  RegisterReaderClasses();
  ScriptedDialogs dialogs;
  PackageModelImport import(dialogs);
  import.Page.UseIntFiles = false;
  ASSERT_TRUE(import.ListPackageModels(Fixture("relics.u")));
  EXPECT_EQ(import.Page.Models.size(), 6u);
  test::TempDir home;
  CompileEvery(import, home, dialogs);
}

// Deus Ex (package version 68, wide vertices), some of whose sequences run past the frames.
TEST(PackageImportCompat, DeusExMeshesReadDirectly) {
  KORVANE_REQUIRE_FIXTURES();
  RegisterReaderClasses();
  ScriptedDialogs dialogs;
  PackageModelImport import(dialogs);
  import.Page.UseIntFiles = false;
  ASSERT_TRUE(import.ListPackageModels((test::SharedFixtures() / "deusex" / "Endemia.u").string()));
  EXPECT_EQ(import.Page.Models.size(), 53u);
  test::TempDir home;
  CompileEvery(import, home, dialogs);
}

}  // namespace
}  // namespace korvane
