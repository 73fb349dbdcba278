// Packages and INT files that do not make a project: each gives its message, and nothing is
// written.
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "compiler/utx_writer.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinimport/skin_package_import.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Runs f and hands back its message, so that a test can compare the exact text. Exceptions other
// than SkinImportError pass through and fail the test, and the text for a normal return differs
// from the messages expected here.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SkinImportError& e) {
    return e.what();
  }
  return "(no error)";
}

std::vector<Bitmap> OneMip(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bits8);
  return {b};
}

// A package of the compiler's layout holding the named textures (and a palette).
std::string WritePackage(const test::TempDir& dir, const std::string& file,
                         const std::vector<std::string>& textures) {
  // The package is named after its file: "KorvaneDemoSkins_x.utx" gives "KorvaneDemoSkins_x", the
  // name that INT lines and import messages use.
  const std::string name = files::ChangeFileExt(file, "");
  UtxWriter writer(name);
  const int32_t group = writer.AddGroup("abcd");
  // Added before the textures because each of them needs its reference; they all share this one.
  const int32_t palette = writer.AddPalette("Palette1", group, Palette(256));
  for (const std::string& t : textures) {
    UtxTextureInfo info;
    info.PaletteRef = palette;
    writer.AddTexture(t, group, info, OneMip(8, 8));
  }
  const std::string path = dir.File(file);
  files::AtomicWrite(path, writer.Build(1, Guid{}));
  return path;
}

// The member order matters: the demo is written into dir, and ws then scans the program folder the
// demo made. Destruction runs the other way, so the folder outlives both workspaces. Unlike
// demo.Ws, ws starts without a loaded project.
struct Opening {
  test::TempDir dir;
  test::DemoProject demo{dir};
  std::unique_ptr<Workspace> ws = test::OpenWorkspace(demo.ProgramFolder);
  TModelo& Model() { return *ws->Catalogue.Entries.front(); }
  SkinImportResult Import(const SkinPackage& p, const std::string& folder) {
    return ImportSkinPackage(*ws, p, Model(), folder, ProjectHooks{});
  }
};

TEST(SkinImportBadInput, PackagesThatCannotBeRead) {
  test::TempDir dir;
  // Well formed with a group and a palette, so the lack of textures is the one reason to refuse
  // it.
  const std::string empty = WritePackage(dir, "KorvaneDemoSkins_none.utx", {});
  EXPECT_EQ(ErrorOf([&] { ReadSkinPackage(empty, ""); }),
            "The package \"" + empty + "\" holds no textures.");

  const std::string garbage = dir.File("garbage.utx");
  test::WriteFileText(garbage, "not a package at all");
  EXPECT_EQ(ErrorOf([&] { ReadSkinPackage(garbage, ""); }),
            "The package \"" + garbage + "\" cannot be read: ERROR! This isn't an Unreal package");

  // Cut inside the texture data: the texture is named with the reason.
  const std::string whole = WritePackage(dir, "KorvaneDemoSkins_cut.utx", {"abcd1"});
  std::vector<uint8_t> bytes = test::ReadFileBytes(whole);
  test::TempDir cut;
  const std::string damaged = cut.File("KorvaneDemoSkins_cut.utx");
  // The file also holds a palette of 256 colours, so it is longer than the 120 bytes cut off its
  // end. The cut copy keeps its file name, and so its package name, but lies in another folder.
  test::WriteFileBytes(damaged, std::vector<uint8_t>(bytes.begin(), bytes.end() - 120));
  const std::string message = ErrorOf([&] { ReadSkinPackage(damaged, ""); });
  // Either beginning passes: the cut may make the package as a whole unreadable or just its
  // texture. A result of 0 from rfind with position 0 means that the message starts with the text.
  EXPECT_EQ(message.rfind("The package \"" + damaged + "\" cannot be read: ", 0) == 0 ||
                message.rfind("These textures of the package \"" + damaged +
                                  "\" cannot be read:\r\nabcd.abcd1: ",
                              0) == 0,
            true)
      << message;
}

TEST(SkinImportBadInput, ShippedPackageWithoutPixels) {
  KORVANE_REQUIRE_FIXTURES();
  const std::string utx = (test::SharedFixtures() / "ut99/BossSkins.utx").string();
  const std::string message = ErrorOf([&] { ReadSkinPackage(utx, FindIntFile(utx)); });
  EXPECT_EQ(message.rfind("These textures of the package \"" + utx + "\" cannot be read:\r\n", 0),
            0u)
      << message;
  // The leading line break ties the match to the start of a line, so a longer name ending in
  // "boss1" would not satisfy it.
  EXPECT_NE(message.find("\r\nboss1: it holds no mip levels"), std::string::npos) << message;
}

TEST(SkinImportBadInput, NamesTheModelDoesNotExplainAreListed) {
  Opening o;
  // Of these names the model explains just abcd1, the code "abcd" followed by section 1. The other
  // two must come back in package order.
  const std::string utx =
      WritePackage(o.dir, "KorvaneDemoSkins_x.utx", {"abcd1", "zz", "abcd1t_7"});
  const std::string intFile = o.dir.File("KorvaneDemoSkins_x.int");
  test::WriteFileText(
      intFile,
      "[Public]\r\nObject=(Name=KorvaneDemoSkins_x.abcd1,Class=Texture,Description=\"Red Fox\")\r\n"
      "Object=(Name=KorvaneDemoSkins_x.abcd9,Class=Texture)\r\n"
      "Object=(Name=OtherSkins.abcd1,Class=Texture)\r\n");
  SkinPackage p = ReadSkinPackage(utx, intFile);
  SkinImportResult r = o.Import(p, o.dir.File("out"));
  EXPECT_EQ(r.Imported, 1);
  EXPECT_EQ(r.Unexplained, (std::vector<std::string>{"zz", "abcd1t_7"}));
  // The package name takes part in the comparison: OtherSkins.abcd1 is listed although this
  // package does hold a texture abcd1.
  EXPECT_EQ(r.NotInPackage,
            (std::vector<std::string>{"KorvaneDemoSkins_x.abcd9", "OtherSkins.abcd1"}));
  EXPECT_EQ(SkinImportReport(r),
            "These textures are not named as the model names its textures and were left "
            "out:\r\nzz\r\nabcd1t_7"
            "\r\n\r\nThe INT file names these textures, which the package does not hold:\r\n"
            "KorvaneDemoSkins_x.abcd9\r\nOtherSkins.abcd1");
  EXPECT_TRUE(fs::exists(o.dir.File("out/abcd1.png")));
  ASSERT_EQ(o.ws->Tree.Project()->ChildCount(), 1u);
  // The caption joins the description from the INT file with the code found in the texture name.
  EXPECT_EQ(o.ws->Tree.Project()->Child(0)->Caption(), "Red Fox (abcd)");
}

// An INT file without a line for some texture is reduced only when it was: a plain line
// (without a description) shows it was not, and every line comes back, in order, from the
// next compile.
TEST(SkinImportBadInput, AnIntFileLackingALineIsReducedOnlyWhenItWas) {
  // abcd3 has no line in either case. What decides is abcd2: a plain line for it shows that
  // textures without a description were being written.
  struct Case {
    const char* what;
    std::string lines;
    bool reduced;
  } cases[] = {
      {"a plain line: not reduced",
       "Object=(Name=KorvaneDemoSkins_x.abcd1,Class=Texture,Description=\"Red Fox\")\r\n"
       "Object=(Name=KorvaneDemoSkins_x.abcd2,Class=Texture)\r\n",
       false},
      {"descriptions only: reduced",
       "Object=(Name=KorvaneDemoSkins_x.abcd1,Class=Texture,Description=\"Red Fox\")\r\n", true},
  };
  for (const Case& c : cases) {
    // Made anew for each case, since an import changes the tree and the options of its workspace.
    Opening o;
    const std::string utx =
        WritePackage(o.dir, "KorvaneDemoSkins_x.utx", {"abcd1", "abcd2", "abcd3"});
    const std::string intFile = o.dir.File("KorvaneDemoSkins_x.int");
    test::WriteFileText(intFile, "[Public]\r\n" + c.lines);
    o.Import(ReadSkinPackage(utx, intFile), o.dir.File("out"));
    EXPECT_EQ(o.ws->Options.ReducedInt, c.reduced) << c.what;
    test::ScriptedDialogs dialogs;
    const std::string written = test::ReadFileText(test::CompileWorkspace(*o.ws, dialogs).Int);
    // Compares just the beginning of the file, so the compile may add lines after the given ones.
    EXPECT_EQ(written.rfind("[Public]\r\n" + c.lines, 0), 0u) << c.what << "\n" << written;
  }
}

TEST(SkinImportBadInput, NothingExplainedOrUnusableNamesWriteNothing) {
  Opening o;
  const std::string none = WritePackage(o.dir, "KorvaneDemoSkins_x.utx", {"zz", "q"});
  SkinPackage p = ReadSkinPackage(none, "");
  EXPECT_EQ(ErrorOf([&] { o.Import(p, o.dir.File("out")); }),
            "No texture of the package \"KorvaneDemoSkins_x\" is named as the model \"" +
                o.Model().Name + "\" names its textures.");
  // The refusal has to come before the target folder is created, not merely before pictures are
  // written into it.
  EXPECT_FALSE(fs::exists(o.dir.File("out")));
  // A model that explains none of the names gets no place in the ranking, so the list is empty
  // instead of holding entries with a count of 0.
  EXPECT_TRUE(RankModels(o.ws->Catalogue, p).empty());

  // The texture name fits the model this time, which leaves the space in the package name as the
  // reason for the refusal.
  const std::string spaced = WritePackage(o.dir, "Korvane Skins.utx", {"abcd1"});
  SkinPackage q = ReadSkinPackage(spaced, "");
  EXPECT_EQ(ErrorOf([&] { o.Import(q, o.dir.File("out")); }),
            "The package name \"Korvane Skins\" is not a name the game accepts (letters, digits "
            "and \"_\", at most 63).");
  EXPECT_FALSE(fs::exists(o.dir.File("out")));
}

TEST(SkinImportBadInput, AFolderInUseIsLeftAlone) {
  Opening o;
  const std::string utx = WritePackage(o.dir, "KorvaneDemoSkins_x.utx", {"abcd1"});
  SkinPackage p = ReadSkinPackage(utx, "");
  fs::create_directories(o.dir.File("busy"));
  test::WriteFileText(o.dir.File("busy/keep.txt"), "mine");
  // Stands for work that is already open: the refused import must leave this project in the tree,
  // as its caption shows below.
  o.ws->Tree.AddProject("before");
  EXPECT_EQ(
      ErrorOf([&] { o.Import(p, o.dir.File("busy")); }),
      "The folder \"" + o.dir.File("busy") + "\" is not empty. Choose a new or an empty folder.");
  EXPECT_EQ(test::ReadFileText(o.dir.File("busy/keep.txt")), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(o.dir.File("busy")), fs::directory_iterator()), 1);
  EXPECT_EQ(o.ws->Tree.Project()->Caption(), "before");
  // An empty folder is taken.
  fs::create_directories(o.dir.File("empty"));
  // The same package now goes through, so the refusal above came from the folder and not from the
  // package.
  EXPECT_EQ(o.Import(p, o.dir.File("empty")).Imported, 1);
  // Searches beside the target folders, where a finished import must leave no entry with
  // ".partial-" in its name.
  for (const auto& e : fs::directory_iterator(o.dir.Path()))
    EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
  // A link to an empty folder stands for that folder: the pictures go into it, the link stays.
  fs::create_directories(o.dir.File("real"));
  fs::create_directory_symlink(o.dir.File("real"), o.dir.File("link"));
  // Empties the tree so that the next import of the same package starts without the project from
  // the last one.
  o.ws->Tree.Clear();
  EXPECT_EQ(o.Import(p, o.dir.File("link")).Imported, 1);
  EXPECT_TRUE(fs::is_symlink(o.dir.File("link")));
  EXPECT_FALSE(fs::is_empty(o.dir.File("real")));
}

TEST(SkinImportBadInput, ModelsAreRankedByNameThenByNamesExplained) {
  test::TempDir dir;
  const std::string utx = WritePackage(dir, "soldierSkins_x.utx", {"abcd1", "abcd2", "abcd2T_0"});
  SkinPackage p = ReadSkinPackage(utx, "");
  ModelCatalogue catalogue;
  auto add = [&](const std::string& prefix, std::initializer_list<int> sections) {
    auto m = std::make_unique<TModelo>();
    m->Prefix = prefix;
    m->Name = prefix;
    for (int n : sections) {
      auto part = std::make_unique<TModeloPart>();
      // The section number travels in Flags. With sections 1 and 2 the formats can give abcd1,
      // abcd2 and abcd2T_0, which are the three names in the package.
      part->Flags = static_cast<uint32_t>(n);
      part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
      part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
      part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
      part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
      m->Parts.push_back({"S" + std::to_string(n), std::move(part)});
    }
    catalogue.Entries.push_back(std::move(m));
  };
  add("boss", {1, 2});
  add("female", {1});
  add("male", {1, 2});
  auto ranking = RankModels(catalogue, p);
  ASSERT_EQ(ranking.size(), 3u);
  EXPECT_EQ(ranking[0].Entry, 0u);
  EXPECT_EQ(ranking[0].Explained, 3);
  // boss and male each explain all three names. female has section 1 alone, which fits just abcd1,
  // so it is not part of the tie.
  EXPECT_EQ(TiedAtTop(ranking), 2u);  // boss and male: ask
  // A fitting name outranks a higher count: soldier explains abcd1 alone, yet it comes before boss
  // with three because the package is called soldierSkins_x. Entry is the index in
  // catalogue.Entries, so the fourth model added is 3.
  add("soldier", {1});
  ranking = RankModels(catalogue, p);
  EXPECT_EQ(ranking[0].Entry, 3u);  // the package's name fits it
  EXPECT_TRUE(ranking[0].NameFits);
  EXPECT_EQ(TiedAtTop(ranking), 1u);
}

}  // namespace
}  // namespace korvane
