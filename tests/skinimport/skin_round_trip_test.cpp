// A compiled skin opened as a project and compiled again gives the same package: the same
// exports in the same order, the same pixels, the same INT lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "compiler/compile_project.h"
#include "models/catalogue.h"
#include "models/model_extension_file.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinimport/skin_package_import.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_decode.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

// The same colours and, for masked textures, index 0 (transparent) in the same places.
bool SamePixels(const Bitmap& a, const Bitmap& b, bool masked) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
      // Equal colours are not enough here, since index 0 and another index may hold the same
      // colour while just one of them is transparent.
      if (masked && (a.Index(x, y) == 0) != (b.Index(x, y) == 0)) return false;
    }
  return true;
}

// Opens the compiled files as a new project in folder.
std::unique_ptr<Workspace> Open(const std::string& programFolder, const CompiledFiles& compiled,
                                const std::string& folder) {
  auto ws = test::OpenWorkspace(programFolder);
  SkinPackage package = ReadSkinPackage(compiled.Utx, FindIntFile(compiled.Utx));
  // The INT file found from the package's path must be the one the compiler wrote, or the later
  // comparison would rest on a different file.
  EXPECT_EQ(package.Int, compiled.Int);
  auto ranking = RankModels(ws->Catalogue, package);
  EXPECT_EQ(ranking.size(), 1u);
  // The check above does not stop the function, so an empty ranking has to return here before its
  // first element is used.
  if (ranking.empty()) return ws;
  SkinImportResult result = ImportSkinPackage(
      *ws, package, *ws->Catalogue.Entries[ranking[0].Entry], folder, ProjectHooks{});
  // An empty report means that no texture was left out and that the INT file named none the
  // package lacks.
  EXPECT_EQ(SkinImportReport(result), "");
  EXPECT_TRUE(ws->ProjectModified);
  // The project file carries the package's name into the new folder. The next compile writes
  // beside it, so it keeps the name that the INT lines contain and leaves the first package in
  // place for comparison.
  EXPECT_EQ(ws->ProjectFile, folder + "/" + package.Name + ".kvr");
  return ws;
}

// Compiles the opened project and compares it with the first package; returns the names of
// the textures whose pixels differ.
std::vector<std::string> CompareCompiled(Workspace& ws, const CompiledFiles& compiled,
                                         bool masked = false) {
  test::ScriptedDialogs dialogs;
  // Compiling regenerates the palettes first, so the comparison covers palettes made from the
  // imported pictures and not ones carried over.
  CompiledFiles again = test::CompileWorkspace(ws, dialogs);
  EXPECT_EQ(test::ReadFileText(again.Int), test::ReadFileText(compiled.Int));
  test::PackageView a = test::ViewPackage(compiled.Utx), b = test::ViewPackage(again.Utx);
  EXPECT_EQ(b.Flags, a.Flags);
  EXPECT_EQ(b.Exports, a.Exports);
  std::vector<std::string> changed;
  for (const auto& [name, pixels] : a.TexturePixels) {
    // A texture missing from the second package counts as changed. One that exists just in the
    // second is not found by this loop, but the comparison of the export lists above catches it.
    auto other = b.TexturePixels.find(name);
    if (other == b.TexturePixels.end() || !SamePixels(pixels, other->second, masked))
      changed.push_back(name);
  }
  return changed;
}

std::unique_ptr<Workspace> RoundTrip(const std::string& programFolder,
                                     const CompiledFiles& compiled, const std::string& folder,
                                     bool masked = false) {
  auto ws = Open(programFolder, compiled, folder);
  // Comparing with an empty list, not just testing for emptiness, makes a failure print the names
  // of the textures that differ.
  EXPECT_EQ(CompareCompiled(*ws, compiled, masked), std::vector<std::string>{});
  return ws;
}

TEST(SkinRoundTrip, DemoProject) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  CompiledFiles compiled = test::CompileWorkspace(*demo.Ws, demo.Dialogs);
  auto ws = RoundTrip(demo.ProgramFolder, compiled, dir.File("opened"));
  // The tree reads as the original: skins with their descriptions, teams, faces.
  std::vector<std::string> want, got;
  // Captions are gathered in visiting order, so the later comparison checks the order of the nodes
  // as well as their text. Nodes at level 0 are left out.
  demo.Ws->Tree.ForEach([&](TreeNode& n) {
    if (n.Level() > 0) want.push_back(n.Caption());
  });
  ws->Tree.ForEach([&](TreeNode& n) {
    if (n.Level() > 0) got.push_back(n.Caption());
  });
  EXPECT_EQ(got, want);
}

TEST(SkinRoundTrip, OneTextureChangedIsTheOnlyChange) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  CompiledFiles compiled = test::CompileWorkspace(*demo.Ws, demo.Dialogs);
  auto ws = Open(demo.ProgramFolder, compiled, dir.File("opened"));
  // The path goes from the skin to its first section and on to that section's first texture. The
  // empty identifier checked next marks the one without team or face, whose name is the skin code
  // and section number: stel1.
  TreeNode* body = ws->Tree.FindSkinByCode("stel")->Child(0)->Child(0);
  ASSERT_EQ(body->Texture()->Identifier, "");
  Bitmap& image = body->Texture()->Image.Edit();
  // Whitening an 8x8 corner is enough to change the texture's pixels while its size, and with it
  // the export line, stays the same.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) image.SetPixel(x, y, Rgb{255, 255, 255});
  EXPECT_EQ(CompareCompiled(*ws, compiled), std::vector<std::string>{"stel1"});
}

TEST(SkinRoundTrip, OptionsThePackageShows) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  // Set on the first workspace before it is compiled. Open hands the second workspace just the
  // package and its INT file, so values found there afterwards were worked out from those files.
  ProjectOptions& options = demo.Ws->Options;
  options.OnlyFirstMipMap = true;
  options.ReducedInt = true;
  options.ClientOptional = true;
  CompiledFiles compiled = test::CompileWorkspace(*demo.Ws, demo.Dialogs);
  auto ws = RoundTrip(demo.ProgramFolder, compiled, dir.File("opened"));
  EXPECT_TRUE(ws->Options.OnlyFirstMipMap);
  EXPECT_TRUE(ws->Options.ReducedInt);
  EXPECT_TRUE(ws->Options.ClientOptional);
}

// A program folder whose one model has one masked section of 16x16, "Cloak".
void WriteMaskedModel(const test::TempDir& dir) {
  TModelo model;
  model.Name = "Masked";
  model.Prefix = "mask";
  auto part = std::make_unique<TModeloPart>();
  // The section number 1 shares the field with the flag bits. AllowsTeam is set because the masked
  // test adds team textures to this section.
  part->Flags = 1 | TModeloPart::Masked | TModeloPart::AllowsTeam;
  part->Width = part->Height = 16;
  part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
  part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
  part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  model.Parts.push_back({"Cloak", std::move(part)});
  // The folder must exist before the model file is written into it. Scanning the catalogue then
  // finds the model there, as the tests' single catalogue entry shows.
  std::filesystem::create_directories(dir.Path() / "CustomModels");
  WriteModelExtensionFile(model, dir.File("CustomModels/Masked.kvre"));
}

TEST(SkinRoundTrip, MaskedTexturesKeepTheirTransparentIndex) {
  test::TempDir dir;
  WriteMaskedModel(dir);
  auto first = test::OpenWorkspace(dir.Path().string());
  ASSERT_EQ(first->Catalogue.Entries.size(), 1u);
  // Has to come before the section is added: the section gets a pointer to a part inside
  // CurrentModel, not inside the catalogue entry.
  first->CurrentModel.Assign(*first->Catalogue.Entries.front());
  // Set by hand because no project was loaded, and the compiler writes its files beside this path.
  first->ProjectFile = dir.File("maskSkins_x.kvr");
  first->Tree.AddProject("maskSkins_x (mask)");
  TreeNode* skin = first->Tree.AddSkin(SkinCaption("Ghost", "ghst"));
  TreeNode* section =
      first->Tree.AddSection(skin, "Cloak", first->CurrentModel.Parts[0].Part.get());
  for (int team = 0; team < 2; ++team) {
    auto t = std::make_unique<TObjetoTextura>();
    t->Identifier = Team(team).Code;
    t->Description = Team(team).Tag;
    t->Image = std::make_unique<Bitmap>(16, 16, PixelFormat::Bits8);
    Palette colours(256);
    for (int i = 0; i < 256; ++i)
      colours[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                       static_cast<uint8_t>(team * 90)};
    // Replaces the colour the loop gave index 0. No other entry has it: index 255 is also red 255
    // and green 0, but its blue is 0 or 90. A wrong index therefore shows up as a wrong colour
    // too.
    colours[0] = Rgb{255, 0, 255};
    t->Image.Edit().Colors() = colours;
    // Diagonal stripes of index 0 run through a pattern that uses the other indices. The largest
    // value outside a stripe is 1 + 15 * 16 + 14 = 255 at (15, 14); at (15, 15) the sum would be
    // 256, but 30 % 5 is 0, so that pixel is a stripe.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        t->Image.Edit().SetIndex(x, y, static_cast<uint8_t>((x + y) % 5 == 0 ? 0 : 1 + x * 16 + y));
    first->Tree.AddTexture(section, std::move(t));
  }
  test::ScriptedDialogs dialogs;
  CompiledFiles compiled = test::CompileWorkspace(*first, dialogs);
  // Passes masked as true, so the places of index 0 are compared along with the colours.
  RoundTrip(dir.Path().string(), compiled, dir.File("opened"), true);
}

TEST(SkinRoundTrip, HighResolutionTexturesComeBackFromTheirCompressedChain) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  Workspace& ws = *demo.Ws;
  ws.Options.HighResTextures = true;
  TreeNode* skin = ws.Tree.AddSkin(SkinCaption("Night Owl", "nowl"));
  for (auto& entry : ws.CurrentModel.Parts) ws.Tree.AddSection(skin, entry.Name, entry.Part.get());
  // Scale 2 makes the pictures twice the section's width and height, more than the section's own
  // size can hold, which gives the compressed chain something to keep.
  test::AddPictureTexture(ws, skin->Child(0), "", "< Default >", 1, 2);
  test::AddPictureTexture(ws, skin->Child(1), "", "< Default >", 2, 2);
  CompiledFiles compiled = test::CompileWorkspace(ws, demo.Dialogs);
  const auto exports = test::ViewPackage(compiled.Utx).Exports;
  // Counts the two textures added above; those of the demo itself must not have gained a
  // compressed chain.
  ASSERT_EQ(std::count_if(
                exports.begin(), exports.end(),
                [](const std::string& e) { return e.find(" compressed=") != std::string::npos; }),
            2);

  auto opened = Open(demo.ProgramFolder, compiled, dir.File("opened"));
  EXPECT_TRUE(opened->Options.HighResTextures);
  const TObjetoTextura& big = *opened->Tree.FindSkinByCode("nowl")->Child(0)->Child(0)->Texture();
  // Twice the section's width shows that the picture came from the compressed chain and not from
  // the levels in the section's size.
  EXPECT_EQ(big.Image->Width(), 2 * opened->CurrentModel.Parts[0].Part->Width);
  // The palettized levels are made again from the decoded compressed picture, so only the
  // package's shape and the INT lines are the same as before.
  CompareCompiled(*opened, compiled);
}

// Pixels of the compressed chain's largest level that are holes (alpha below half).
std::vector<bool> CompressedHoles(const std::string& utx, const std::string& texture) {
  // Registered before the package is opened so that GetInstance can give texture objects, which
  // the cast below depends on.
  RegisterReaderClasses();
  TUTPackage package(utx);
  const int32_t index = package.FindExport(texture, "Texture");
  auto* object =
      index < 0 ? nullptr
                : dynamic_cast<TUTObjectClassTexture*>(package.GetExport(index)->GetInstance());
  // Covers both a name that is not found (a negative index) and an export that is not a texture
  // object, so a test stops here with the name instead of using a null pointer.
  if (!object) throw std::runtime_error(utx + " has no texture " + texture);
  object->ReadObject(true);
  std::vector<bool> holes;
  // One entry per pixel, in the order the level stores them. The result is a separate vector, so
  // it stays valid after the object is released.
  for (uint8_t a : object->GetCompressedMipLevel(0)->Alpha) holes.push_back(a < kHoleAlphaBelow);
  object->ReleaseObject();
  return holes;
}

TEST(SkinRoundTrip, AMaskedHighResolutionTextureKeepsItsHoles) {
  test::TempDir dir;
  WriteMaskedModel(dir);
  auto first = test::OpenWorkspace(dir.Path().string());
  first->CurrentModel.Assign(*first->Catalogue.Entries.front());
  first->Options.HighResTextures = true;
  first->ProjectFile = dir.File("maskSkins_x.kvr");
  first->Tree.AddProject("maskSkins_x (mask)");
  TreeNode* skin = first->Tree.AddSkin(SkinCaption("Ghost", "ghst"));
  TreeNode* section =
      first->Tree.AddSection(skin, "Cloak", first->CurrentModel.Parts[0].Part.get());
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  // Four times the section's 16 pixels on each side, so the picture's full size has to come from
  // the compressed chain.
  Bitmap source(64, 64, PixelFormat::Bits8);
  // Starts at 1 because index 0, the transparent one, gets its own colour below.
  for (int i = 1; i < 256; ++i)
    source.Colors()[static_cast<size_t>(i)] =
        Rgb{static_cast<uint8_t>(i), 90, static_cast<uint8_t>(255 - i)};
  source.Colors()[0] = Rgb{255, 0, 255};
  int holes = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Holes are whole squares of 8x8 pixels: the square at (0, 0) is one, the next at (8, 0) is
      // not, and (24, 0) is one again. Of the 64 squares 21 are holes, which makes 1344 pixels.
      const bool hole = (x / 8 + y / 8) % 3 == 0;
      holes += hole;
      // The remainder plus 1 stays within 1 to 255, so a pixel outside a hole never gets index 0.
      // At (63, 63) it is 1 + 315 % 255 = 61.
      source.SetIndex(x, y, hole ? 0 : static_cast<uint8_t>(1 + (x * 4 + y) % 255));
    }
  t->Image = std::make_unique<Bitmap>(source);
  first->Tree.AddTexture(section, std::move(t));
  test::ScriptedDialogs dialogs;
  CompiledFiles compiled = test::CompileWorkspace(*first, dialogs);
  const std::vector<bool> before = CompressedHoles(compiled.Utx, "ghst1");
  // Checks the first compile by itself. Had it lost holes already, comparing the second compile
  // with it would prove nothing.
  ASSERT_EQ(std::count(before.begin(), before.end(), true), holes);

  // Opened, the picture is the chain's largest level with its holes as index 0 ...
  auto opened = Open(dir.Path().string(), compiled, dir.File("opened"));
  const Bitmap& picture =
      *opened->Tree.FindSkinByCode("ghst")->Child(0)->Child(0)->Texture()->Image;
  ASSERT_EQ(picture.Width(), 64);
  // Index is read below, so the picture must have a palette; the assertion stops the test before
  // that otherwise.
  ASSERT_TRUE(picture.IsPaletted());
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(picture.Index(x, y) == 0, source.Index(x, y) == 0) << x << "," << y;
  // ... and compiled again the chain has its holes where they were.
  test::ScriptedDialogs again;
  // Compares position by position, so holes that moved would fail even if their number stayed the
  // same.
  EXPECT_EQ(CompressedHoles(test::CompileWorkspace(*opened, again).Utx, "ghst1"), before);
}

class SkinRoundTripModes : public ::testing::TestWithParam<PaletteMode> {};

TEST_P(SkinRoundTripModes, SkinsTeamsFacesAndTalkTexture) {
  test::TempDir dir;
  test::DemoProject demo(dir);
  Workspace& ws = *demo.Ws;
  // Set before the compile, since CompileWorkspace generates the palettes by the options in force
  // at that moment.
  ws.Options.ReducePalettes = GetParam();
  TreeNode* skin = ws.Tree.AddSkin(SkinCaption("Night Owl", "nowl"));
  for (auto& entry : ws.CurrentModel.Parts) ws.Tree.AddSection(skin, entry.Name, entry.Part.get());
  // Counts on across sections, giving each texture its own picture: the first section takes seeds
  // 1 to 11, one default, eight for the four teams and two more faces. Textures swapped by the
  // import would then differ in their pixels.
  int seed = 1;
  for (const auto& section : skin->Children()) {
    TreeNode* s = section.get();
    test::AddPictureTexture(ws, s, "", "< Default >", seed++);
    for (int team = 1; team <= 4; ++team) {
      test::AddPictureTexture(ws, s, Team(team).Code, Team(team).Tag, seed++);
      // The team comes before the face in the identifier and in the description alike, so the
      // import has to split the two apart in both.
      test::AddPictureTexture(ws, s, std::string(Team(team).Code) + "bighead",
                              std::string(Team(team).Tag) + "Big Head", seed++);
    }
    test::AddPictureTexture(ws, s, "bighead", "< Default >Big Head", seed++);
    test::AddPictureTexture(ws, s, "ann", "< Default >Ann", seed++);
  }
  CompiledFiles compiled = test::CompileWorkspace(ws, demo.Dialogs);
  auto opened = RoundTrip(demo.ProgramFolder, compiled, dir.File("opened"));
  // The opened workspace was never told the mode, so it must have been read from how the package
  // shares its palettes.
  EXPECT_EQ(opened->Options.ReducePalettes, GetParam());
}

// Runs the test once for each listed mode, as the number of palette exports and the textures that
// share them depend on it.
INSTANTIATE_TEST_SUITE_P(PaletteModes, SkinRoundTripModes,
                         ::testing::Values(PaletteMode::OnePerTexture, PaletteMode::OnePerSkin,
                                           PaletteMode::OneForAll));

}  // namespace
}  // namespace korvane
