// A high-resolution skin compiled, opened as a project and compiled again, twice: the second
// trip writes the bytes the first wrote (but the GUID and the time stamps), and the first
// loses next to nothing of the original on any level.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "compiler/compile_project.h"
#include "compiler/level_pyramid.h"
#include "models/model_extension_file.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinimport/skin_package_import.h"
#include "support/game_check.h"
#include "support/stable_package_bytes.h"
#include "support/test_pictures.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_decode.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

constexpr int kSection = 64;  // sources are four times this

// A program folder whose one model has an opaque section 1 and a masked section 2.
void WriteModel(const test::TempDir& dir) {
  TModelo model;
  model.Name = "Rest";
  model.Prefix = "rest";
  for (int n = 1; n <= 2; ++n) {
    auto part = std::make_unique<TModeloPart>();
    part->Flags = static_cast<uint32_t>(n) | (n == 2 ? TModeloPart::Masked : 0u);
    part->Width = part->Height = kSection;
    part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
    part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
    part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
    part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
    model.Parts.push_back({n == 1 ? "Body" : "Cloak", std::move(part)});
  }
  std::filesystem::create_directories(dir.Path() / "CustomModels");
  WriteModelExtensionFile(model, dir.File("CustomModels/Rest.kvre"));
}

struct Trip {
  test::TempDir dir;
  std::unique_ptr<Workspace> ws;

  Trip() {
    WriteModel(dir);
    ws = test::OpenWorkspace(dir.Path().string());
    ws->CurrentModel.Assign(*ws->Catalogue.Entries.front());
    ws->Options.HighResTextures = true;
    ws->ProjectFile = dir.File("restSkins_x.kvr");
    ws->Tree.AddProject("restSkins_x (rest)");
    TreeNode* skin = ws->Tree.AddSkin(SkinCaption("Rest", "rest"));
    for (const auto& entry : ws->CurrentModel.Parts) {
      TreeNode* section = ws->Tree.AddSection(skin, entry.Name, entry.Part.get());
      auto t = std::make_unique<TObjetoTextura>();
      t->Description = "< Default >";
      t->Image = std::make_unique<Bitmap>(
          entry.Part->Has(TModeloPart::Masked)
              ? test::MaskedRingsPicture(test::FlatShadedSkinPicture(4 * kSection))
              : test::PlasmaPicture(4 * kSection, 5));
      ws->Tree.AddTexture(section, std::move(t));
    }
  }

  // The next project, opened from the package the current one compiles to.
  CompiledFiles CompileAndOpen(const std::string& folder) {
    test::ScriptedDialogs dialogs;
    CompiledFiles compiled = test::CompileWorkspace(*ws, dialogs);
    SkinPackage package = ReadSkinPackage(compiled.Utx, FindIntFile(compiled.Utx));
    auto next = test::OpenWorkspace(dir.Path().string());
    ImportSkinPackage(*next, package, *next->Catalogue.Entries.front(), dir.File(folder),
                      ProjectHooks{});
    ws = std::move(next);
    return compiled;
  }
};

// PSNR of got against want over the texels want shows (holes: 1 a texel, or empty).
double Psnr(const Bitmap& want, const std::vector<uint8_t>& holes, const Bitmap& got) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x) {
      if (!holes.empty() && holes[static_cast<size_t>(y) * want.Width() + x]) continue;
      const Rgb p = want.Pixel(x, y), q = got.Pixel(x, y);
      const double dr = p.R - q.R, dg = p.G - q.G, db = p.B - q.B;
      sum += dr * dr + dg * dg + db * db;
      ++n;
    }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * 3 * n / sum);
}

// The texels of the compressed chain's largest level that are holes.
std::vector<bool> ChainHoles(const std::string& utx, const std::string& name) {
  RegisterReaderClasses();
  TUTPackage package(utx);
  auto* t = dynamic_cast<TUTObjectClassTexture*>(
      package.GetExport(package.FindExport(name, "Texture"))->GetInstance());
  t->ReadObject(true);
  std::vector<bool> holes;
  for (uint8_t a : t->GetCompressedMipLevel(0)->Alpha) holes.push_back(a < kHoleAlphaBelow);
  t->ReleaseObject();
  return holes;
}

struct LevelQuality {
  std::vector<double> Chain, Palettized;  // largest first
};

// Every level of the texture against the original reduced to its size as the compiler
// reduces it.
LevelQuality Measure(const std::string& utx, const std::string& name, const Bitmap& original,
                     bool masked) {
  RegisterReaderClasses();
  TUTPackage package(utx);
  auto* t = dynamic_cast<TUTObjectClassTexture*>(
      package.GetExport(package.FindExport(name, "Texture"))->GetInstance());
  t->ReadObject(true);
  LevelQuality q;
  LevelPyramid reference(original, masked);
  for (int k = 0; k < t->CompressedMipCount(); ++k) {
    if (k > 0) reference.Halve();
    q.Chain.push_back(Psnr(reference.Colour(), reference.Holes(), *t->GetCompressedMip(k)));
  }
  LevelPyramid fromTop(original, masked);
  while (fromTop.Width() > t->GetMip(0)->Width()) fromTop.Halve();
  for (int k = 0; k < t->MipCount(); ++k) {
    if (k > 0) fromTop.Halve();
    q.Palettized.push_back(Psnr(fromTop.Colour(), fromTop.Holes(), *t->GetMip(k)));
  }
  t->ReleaseObject();
  return q;
}

TEST(RoundTripAtRest, TheSecondTripWritesTheBytesOfTheFirst) {
  Trip trip;
  std::vector<Bitmap> originals;
  trip.ws->Tree.ForEach([&](TreeNode& n) {
    if (n.Texture()) originals.push_back(*n.Texture()->Image);
  });
  ASSERT_EQ(originals.size(), 2u);
  const CompiledFiles first = trip.CompileAndOpen("o1");
  const CompiledFiles second = trip.CompileAndOpen("o2");
  test::ScriptedDialogs dialogs;
  const CompiledFiles third = test::CompileWorkspace(*trip.ws, dialogs);
  EXPECT_TRUE(test::StablePackageBytes(second.Utx) == test::StablePackageBytes(third.Utx));

  // The opaque texture's largest levels lose next to nothing on their first trip; the smaller
  // ones, made from the largest, carry a little of its loss (those of a few texels, whose
  // measure is one dithered texel or two, are left out).
  const LevelQuality before = Measure(first.Utx, "rest1", originals[0], false);
  const LevelQuality after = Measure(second.Utx, "rest1", originals[0], false);
  ASSERT_EQ(after.Chain.size(), before.Chain.size());
  ASSERT_EQ(after.Palettized.size(), before.Palettized.size());
  auto allowed = [](size_t level, int side) {
    return level == 0 ? 0.5 : (side >> level) >= 16 ? 1.0 : 99.0;
  };
  for (size_t k = 0; k < before.Chain.size(); ++k)
    EXPECT_GE(after.Chain[k], before.Chain[k] - allowed(k, 4 * kSection)) << "compressed " << k;
  for (size_t k = 0; k < before.Palettized.size(); ++k)
    EXPECT_GE(after.Palettized[k], before.Palettized[k] - allowed(k, kSection))
        << "palettized " << k;
  // The masked one keeps its holes, texel for texel.
  for (const CompiledFiles* files : {&second, &third})
    EXPECT_EQ(ChainHoles(files->Utx, "rest2"), ChainHoles(first.Utx, "rest2"));
}

// The game's engine loads what the third compile wrote.
TEST(RoundTripAtRest, TheEngineLoadsTheThirdCompile) {
  KORVANE_REQUIRE_GAME_CHECK();
  Trip trip;
  trip.CompileAndOpen("o1");
  trip.CompileAndOpen("o2");
  test::ScriptedDialogs dialogs;
  const CompiledFiles third = test::CompileWorkspace(*trip.ws, dialogs);
  const test::GameCheckResult check = test::RunGameCheck({third.Utx});
  EXPECT_EQ(check.Code, 0) << check.Out;
  EXPECT_EQ(check.Lines("ok").size(), 1u) << check.Out;
}

}  // namespace
}  // namespace korvane
