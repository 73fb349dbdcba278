// korvane-cli package textures --hires, info and props on a package with a compressed chain.
#include <gtest/gtest.h>

#include "compiler/compile_project.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "support/cli_runner.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

using test::CliResult;
using test::RunCli;

// A package with one 32x32 texture made from a 128x128 source, the chain on.
std::string HighResPackage(test::TempDir& dir, uint32_t flags = 0, const Bitmap* source = nullptr) {
  TModelo model;
  model.Prefix = "soldier";
  auto part = std::make_unique<TModeloPart>();
  // The caller's flags are added to the fixed ones, which is how the masked test switches masking
  // on.
  part->Flags = 1 | TModeloPart::LODSetWorld | flags;
  part->Width = part->Height = 32;
  // All four name formats are the same, so the texture's name is the skin code followed by the
  // section number: "abcd" and 1 give "abcd1".
  part->FormatNoTeamNoFace = part->FormatNoTeamFace = part->FormatTeamNoFace =
      part->FormatTeamFace = "%SKIN%%SECTION%";
  model.Parts.push_back({"Body", std::move(part)});
  ArbolTexturas tree;
  tree.AddProject("P (soldier)");
  // The model owns the part and the tree is handed a raw pointer to it. The model is declared
  // first and so outlives the tree.
  TreeNode* section =
      tree.AddSection(tree.AddSkin("Fox (abcd)"), "Body", model.Parts[0].Part.get());
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  // The picture is copied, so the caller keeps its source and can compare it with the result
  // later.
  t->Image = std::make_unique<Bitmap>(source ? *source : test::FlatShadedSkinPicture(128));
  tree.AddTexture(section, std::move(t));
  ProjectOptions options;
  options.HighResTextures = true;
  test::ScriptedDialogs dialogs;
  // Palettes are generated on the tree before the request is compiled, with the same options.
  GeneratePalettes(tree, options, dialogs);
  CompileRequest request{tree, model,   options, dir.File("soldierSkins_fox.kvr"),
                         "",   dialogs, {},      {}};
  return WritePackageFiles(request).Utx;
}

TEST(PackageHighResCli, TexturesInfoAndPropsShowTheCompressedChain) {
  test::TempDir dir;
  const std::string utx = HighResPackage(dir);

  CliResult plain = RunCli({"package", "textures", utx, dir.File("plain")});
  ASSERT_EQ(plain.Code, 0) << plain.Err;
  EXPECT_EQ(plain.Out, "abcd.abcd1.png\t32x32\tP8\n");
  CliResult hires = RunCli({"package", "textures", "--hires", utx, dir.File("hires")});
  ASSERT_EQ(hires.Code, 0) << hires.Err;
  EXPECT_EQ(hires.Out, "abcd.abcd1.png\t128x128\tDXT1\n");
  EXPECT_EQ(ReadImageFile(dir.File("hires/abcd.abcd1.png")).Width(), 128);

  CliResult info = RunCli({"package", "info", utx});
  ASSERT_EQ(info.Code, 0) << info.Err;
  EXPECT_NE(info.Out.find("Compressed chains: 1 (largest 128x128 DXT1)\n"), std::string::npos)
      << info.Out;
  CliResult props = RunCli({"package", "props", utx, "abcd1"});
  ASSERT_EQ(props.Code, 0) << props.Err;
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with these two lines.
  EXPECT_EQ(props.Out.rfind("bHasComp\tBool\tTrue\nCompFormat\tByte\t3\n", 0), 0u) << props.Out;
  // Halving from 128 gives 128, 64, 32, 16, 8 and 4: six levels, ending at 4x4, the size of one
  // DXT block.
  EXPECT_NE(props.Out.find("(compressed chain)\tDXT1\t6 levels from 128x128\n"), std::string::npos)
      << props.Out;

  // An unknown option is refused even when it comes after valid arguments.
  CliResult wrong = RunCli({"package", "textures", utx, dir.File("x"), "--huge"});
  EXPECT_EQ(wrong.Code, 2);
}

// A masked texture's compressed chain keeps its holes in alpha; the picture written from it
// has them as its transparent index 0, exactly where the source had index 0.
TEST(PackageHighResCli, AMaskedChainsPictureKeepsItsHoles) {
  test::TempDir dir;
  Bitmap source(128, 128, PixelFormat::Bits8);
  for (int i = 1; i < 256; ++i)
    source.Colors()[static_cast<size_t>(i)] = Rgb{static_cast<uint8_t>(i), 40, 200};
  // Holes are whole 4x4 squares that line up with the DXT blocks, so no block mixes holes and
  // colour. Elsewhere the index is 1 plus a remainder below 255, hence 1 to 255 and never 0: (0,0)
  // is a hole, and (4,0) gets 1 + 4 = 5.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      source.SetIndex(x, y,
                      (x / 4 + y / 4) % 4 == 0 ? 0 : static_cast<uint8_t>(1 + (x + 2 * y) % 255));
  const std::string utx = HighResPackage(dir, TModeloPart::Masked, &source);
  CliResult hires = RunCli({"package", "textures", "--hires", "--json", utx, dir.File("hires")});
  ASSERT_EQ(hires.Code, 0) << hires.Err;
  EXPECT_NE(hires.Out.find("\"format\": \"DXT5\""), std::string::npos) << hires.Out;
  EXPECT_NE(hires.Out.find("\"masked\": true"), std::string::npos) << hires.Out;
  const Bitmap picture = ReadImageFile(dir.File("hires/abcd.abcd1.png"));
  ASSERT_EQ(picture.Width(), 128);
  ASSERT_TRUE(picture.IsPaletted());
  // Just the holes are compared. The colours have been through lossy compression, so neither they
  // nor the other indices need to match the source.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(picture.Index(x, y) == 0, source.Index(x, y) == 0) << x << "," << y;
}

}  // namespace
}  // namespace korvane
