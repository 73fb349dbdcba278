// korvane-cli package textures --hires, info and props on a package with a compressed chain.
#include <gtest/gtest.h>

#include "compiler/compile_project.h"
#include "project/palettes.h"
#include "image/image_io.h"
#include "models/model_description.h"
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
std::string HighResPackage(test::TempDir& dir) {
  TModelo model;
  model.Prefix = "soldier";
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1 | TModeloPart::LODSetWorld;
  part->Width = part->Height = 32;
  part->FormatNoTeamNoFace = part->FormatNoTeamFace = part->FormatTeamNoFace = part->FormatTeamFace = "%SKIN%%SECTION%";
  model.Parts.push_back({"Body", std::move(part)});
  ArbolTexturas tree;
  tree.AddProject("P (soldier)");
  TreeNode* section = tree.AddSection(tree.AddSkin("Fox (abcd)"), "Body", model.Parts[0].Part.get());
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  t->Image = std::make_unique<Bitmap>(test::FlatShadedSkinPicture(128));
  tree.AddTexture(section, std::move(t));
  ProjectOptions options;
  options.HighResTextures = true;
  test::ScriptedDialogs dialogs;
  GeneratePalettes(tree, options, dialogs);
  CompileRequest request{tree, model, options, dir.File("soldierSkins_fox.kvr"), "", dialogs, {}, {}};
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
  EXPECT_NE(info.Out.find("Compressed chains: 1 (largest 128x128 DXT1)\n"), std::string::npos) << info.Out;
  CliResult props = RunCli({"package", "props", utx, "abcd1"});
  ASSERT_EQ(props.Code, 0) << props.Err;
  EXPECT_EQ(props.Out.rfind("bHasComp\tBool\tTrue\nCompFormat\tByte\t3\n", 0), 0u) << props.Out;
  EXPECT_NE(props.Out.find("(compressed chain)\tDXT1\t6 levels from 128x128\n"), std::string::npos) << props.Out;

  CliResult wrong = RunCli({"package", "textures", utx, dir.File("x"), "--huge"});
  EXPECT_EQ(wrong.Code, 2);
}

}  // namespace
}  // namespace korvane
