// Textures sharing one picture (entries naming the same file) compile to exactly the package
// that copies of the picture give, however the palettes are made and whether or not the
// levels of shared pictures are made once.
#include <gtest/gtest.h>

#include <cstring>

#include "compile_fixture.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"

namespace korvane {
namespace {

// The package with what differs between two compiles of one project zeroed: the GUID and the
// two InternalTime values every texture carries (among each texture's first properties).
std::vector<uint8_t> WithoutStamps(std::vector<uint8_t> bytes) {
  TUTPackage package;
  package.OpenMemory("x.utx", bytes);
  uint32_t times[2] = {0, 0};
  bool found = false;
  for (int32_t i = 0; i < package.ExportCount() && !found; ++i) {
    if (package.GetExport(i)->GetClassName() != "Texture") continue;
    TUTObject* o = package.GetExport(i)->GetInstance();
    o->ReadObject(true);
    times[0] = static_cast<uint32_t>(
        o->GetProperties().GetPropertyValueOrZero("InternalTime[0]").AsInteger());
    times[1] = static_cast<uint32_t>(
        o->GetProperties().GetPropertyValueOrZero("InternalTime[1]").AsInteger());
    o->ReleaseObject();
    found = true;
  }
  EXPECT_TRUE(found);
  std::fill(bytes.begin() + 36, bytes.begin() + 52, 0);
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    const auto* e = package.GetExport(i);
    if (e->GetClassName() != "Texture") continue;
    const size_t begin = static_cast<size_t>(e->SerialOffset);
    const size_t end = begin + std::min<size_t>(static_cast<size_t>(e->SerialSize), 128);
    for (size_t at = begin; at + 4 <= end; ++at)
      for (uint32_t t : times)
        if (std::memcmp(&bytes[at], &t, 4) == 0) std::memset(&bytes[at], 0, 4);
  }
  return bytes;
}

TEST(CompileSharedPictures, SharingChangesNoByteOfThePackage) {
  RegisterReaderClasses();
  struct Case {
    PaletteMode Mode;
    uint32_t Flags;
  } cases[] = {{PaletteMode::OnePerTexture, 0},
               {PaletteMode::OnePerSkin, 0},
               {PaletteMode::OneForAll, 0},
               {PaletteMode::OnePerTexture, TModeloPart::Masked},
               {PaletteMode::OnePerTexture, TModeloPart::OneMipMap}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    std::vector<uint8_t> packages[2];
    for (bool share : {false, true}) {
      test::CompileFixture f(c.Flags);
      f.options.ReducePalettes = c.Mode;
      // More textures than one batch of levels holds, the shared ones interleaved with
      // pictures of their own, over several skins.
      const SharedBitmap pictures[2] = {SharedBitmap(test::Picture(16, 16, 10)),
                                        SharedBitmap(test::Picture(16, 16, 99))};
      for (int skin = 0; skin < 4; ++skin) {
        TreeNode* s = f.Skin("s" + std::to_string(skin));
        for (int face = 0; face < 24; ++face) {
          TObjetoTextura* t =
              f.Texture(s, "f" + std::to_string(face), face % 3 == 0 ? face + skin : 0);
          if (face % 3 == 0) continue;
          const SharedBitmap& picture = pictures[face % 3 - 1];
          t->Image = share ? picture : SharedBitmap(*picture);
        }
      }
      packages[share] = WithoutStamps(BuildPackageFiles(f.Request()).Utx());
    }
    EXPECT_EQ(packages[0].size(), packages[1].size());
    EXPECT_TRUE(packages[0] == packages[1]);
  }
}

}  // namespace
}  // namespace korvane
