// Textures sharing one picture (entries naming the same file) compile to exactly the package
// that copies of the picture give, however the palettes are made and whether or not the
// levels of shared pictures are made once; and a project that holds no pictures (the command
// line's, each read again from its file) compiles to the package of one that holds them.
#include <gtest/gtest.h>

#include <cstring>

#include "compile_fixture.h"
#include "image/image_io.h"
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

// An 8-bit picture whose index 0 (the masked sections' holes) shows in a corner.
Bitmap PalettedPicture(int size, int salt) {
  Bitmap b(size, size, PixelFormat::Bits8);
  for (int i = 0; i < 256; ++i)
    b.Colors()[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(salt),
                                          static_cast<uint8_t>(255 - i)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      b.SetIndex(x, y, x < 3 && y < 3 ? 0 : static_cast<uint8_t>(1 + (x * 7 + y * 3 + salt) % 200));
  return b;
}

TEST(CompileSharedPictures, PicturesReadAgainFromTheirFilesGiveThePackageOfHeldOnes) {
  RegisterReaderClasses();
  struct Case {
    PaletteMode Mode;
    uint32_t Flags;
    bool HighRes;
  } cases[] = {{PaletteMode::OnePerTexture, 0, false},
               {PaletteMode::OnePerSkin, 0, false},
               {PaletteMode::OneForAll, 0, true},
               {PaletteMode::OnePerTexture, TModeloPart::Masked, true},
               {PaletteMode::OneForAll, TModeloPart::Masked, false},
               {PaletteMode::OnePerTexture, TModeloPart::OneMipMap, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode) * 100 + static_cast<int>(c.Flags) + c.HighRes);
    test::CompileFixture f(c.Flags);
    f.options.ReducePalettes = c.Mode;
    f.options.HighResTextures = c.HighRes;
    // The corrections a picture read again gets must be the project's.
    f.options.Brightness = 60;
    f.options.RefinePalettes = c.Mode == PaletteMode::OnePerSkin;
    // Pictures at the section's size, twice it (a high-resolution source), of another size
    // (resampled), paletted in a masked section, and one file named by two skins.
    for (int skin = 0; skin < 3; ++skin) {
      TreeNode* s = f.Skin("s" + std::to_string(skin));
      f.Texture(s, "", 10 + skin);
      f.Texture(s, "big", 40 + skin, 32);
      f.TextureOf(s, "odd", test::Picture(24, 12, 70 + skin));
      if (c.Flags & TModeloPart::Masked) f.TextureOf(s, "holes", PalettedPicture(16, skin));
      f.Texture(s, "same", 99);
    }
    int n = 0;
    f.tree.ForEach([&](TreeNode& node) {
      TObjetoTextura* t = node.Texture();
      if (node.Level() != 3 || !t) return;
      t->Filename = f.dir.File("p" + std::to_string(t->Identifier == "same" ? 0 : ++n) + ".bmp");
      WriteImageFile(t->Filename, *t->Image);
    });
    const std::vector<uint8_t> held = WithoutStamps(BuildPackageFiles(f.Request()).Utx());
    f.tree.ForEach([](TreeNode& node) {
      if (TObjetoTextura* t = node.Texture()) {
        t->Image.reset();
        t->Processed.reset();
        t->Palette.reset();
        t->PaletteGroup = -1;
      }
    });
    CompileRequest request{f.tree, f.model, f.options, f.File(".kvr"), "", f.dialogs, {}, {}};
    request.PicturesFromFiles = true;
    const std::vector<uint8_t> read = WithoutStamps(BuildPackageFiles(request).Utx());
    EXPECT_EQ(held.size(), read.size());
    EXPECT_TRUE(held == read);
  }
}

}  // namespace
}  // namespace korvane
