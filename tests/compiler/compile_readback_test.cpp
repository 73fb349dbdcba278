// A compiled package read back with the package library: every texture's properties, mips and
// palette as the writer meant them.
#include <gtest/gtest.h>

#include "compiler/compile_project.h"
#include "compiler/mipmaps.h"
#include "models/model_description.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_object.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_properties.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

TEST(CompileReadBack, TexturesAndPalettesAsWritten) {
  // Registered before the export is instantiated, so that the cast to the texture class below can
  // succeed.
  RegisterReaderClasses();
  test::TempDir dir;
  TModelo model;
  model.Prefix = "soldier";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1 | TModeloPart::LODSetWorld;
  part->Width = 32;
  part->Height = 16;
  // For skin code abcd and the first section this gives abcd1, the export name looked up later.
  part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
  part->FormatNoTeamFace = part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%x";
  model.Parts.push_back({"Body", std::move(part)});
  ArbolTexturas tree;
  tree.AddProject("P (soldier)");
  TreeNode* skin = tree.AddSkin("Red Fox (abcd)");
  TreeNode* section = tree.AddSection(skin, "Body", model.Parts[0].Part.get());
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  // The gradient has 32 x 16 = 512 distinct colours, more than a 256-entry palette holds, so
  // colour reduction is really exercised. The largest components, 248 and 240, still fit in a
  // byte.
  t->Image = std::make_unique<Bitmap>(32, 16, PixelFormat::Bits24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      t->Image.Edit().SetPixel(x, y,
                               Rgb{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 16), 77});
  // The tree takes ownership on the next line; this plain pointer keeps the texture reachable for
  // the comparison and is valid while the tree holds it.
  TObjetoTextura* texture = t.get();
  tree.AddTexture(section, std::move(t));

  ProjectOptions options;
  test::ScriptedDialogs dialogs;
  // Runs before writing; the texture's Processed image and Palette are the reference for the
  // checks below.
  GeneratePalettes(tree, options, dialogs);
  CompileRequest request{
      tree, model, options, dir.File("soldierSkins_fox.kvr"), dir.File("game"), dialogs, {}, {}};
  CompiledFiles files = WritePackageFiles(request);

  TUTPackage package(files.Utx);
  EXPECT_EQ(package.Version(), 69);
  EXPECT_EQ(package.PackageFlags(), 1u);
  int32_t index = package.FindExport("abcd1", "Texture");
  ASSERT_GE(index, 0);
  auto* object = dynamic_cast<TUTObjectClassTexture*>(package.GetExport(index)->GetInstance());
  ASSERT_TRUE(object);
  object->ReadObject(true);
  // No bytes left over means the reader consumed the whole export, so its size and layout agree.
  EXPECT_EQ(object->TrailingBytes, 0);
  TUTPropertyList& props = object->GetProperties();
  // The part is flagged LODSetWorld, and for that setting no LODSet property is expected in the
  // file.
  EXPECT_FALSE(props.FindProperty("LODSet"));
  EXPECT_EQ(props.GetPropertyValueOrZero("USize").AsInteger(), 32);
  // VBits is the base-two logarithm of the height: 16 gives 4.
  EXPECT_EQ(props.GetPropertyValueOrZero("VBits").AsInteger(), 4);
  EXPECT_TRUE(props.FindProperty("InternalTime[1]"));

  // The expected mips are rebuilt from the same image and palette, then compared index by index at
  // each level.
  std::vector<Bitmap> want =
      MakeMipmaps(*texture->Processed, *texture->Palette, MipLevelCount(32, 16, false));
  ASSERT_EQ(object->MipCount(), static_cast<int32_t>(want.size()));
  for (int k = 0; k < object->MipCount(); ++k) {
    const Bitmap* got = object->GetMip(k);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Width(), want[k].Width());
    ASSERT_EQ(got->Height(), want[k].Height());
    for (int y = 0; y < got->Height(); ++y)
      for (int x = 0; x < got->Width(); ++x) ASSERT_EQ(got->Index(x, y), want[k].Index(x, y)) << k;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(got->Colors()[i], (*texture->Palette)[i]);
  }
  // Released last, because the mip pointers used in the loop come from this object.
  object->ReleaseObject();
}

}  // namespace
}  // namespace korvane
