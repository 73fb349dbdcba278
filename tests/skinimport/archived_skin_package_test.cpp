// Opening a skin straight from the archive it was shared in: the same project as from its
// package file, names that would lead outside refused, and clear refusals.
#include "skinimport/archived_skin_package.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "compiler/umod_writer.h"
#include "models/catalogue.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/open_skin_package.h"
#include "skinimport/skin_fixtures.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The assertions return from this helper only, so a failed archive is reported but the calling
// test runs on. With a last argument of 0, zip_source_buffer neither copies nor frees the data,
// and libzip reads it only in zip_close, so the entries must outlive that call.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  // Raw names go in as the bytes given, so a test can store names such as "../x.int".
  for (const auto& [name, data] : entries)
    ASSERT_GE(zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0),
                           ZIP_FL_ENC_RAW),
              0);
  ASSERT_EQ(zip_close(z), 0);
}

// Members are initialised in declaration order and each needs the ones above it: the demo project
// lives in dir, files is compiled from the demo, the two byte arrays are read from files.
// Reordering them would read files that do not exist yet. dir is destroyed last, after the
// workspaces that use it.
struct Archived {
  test::TempDir dir;
  test::DemoProject demo{dir};
  CompiledFiles files = test::CompileWorkspace(*demo.Ws, demo.Dialogs);
  Bytes utx = test::ReadFileBytes(files.Utx), intFile = test::ReadFileBytes(files.Int);
  std::unique_ptr<Workspace> ws = test::OpenWorkspace(demo.ProgramFolder);
  test::ScriptedDialogs dialogs;

  // Packs the very bytes of the compiled package and its INT file, so that any difference in the
  // opened project comes from the archive path. The archive gets its own downloads folder, away
  // from the compiled files.
  std::string Umod() {
    UmodOptions o;
    const std::string path = dir.File("downloads/KorvaneDemoSkins_Demo.umod");
    fs::create_directories(dir.Path() / "downloads");
    test::WriteFileBytes(path, BuildUmodArchive("KorvaneDemoSkins_Demo", o,
                                                UmodFileEntries("KorvaneDemoSkins_Demo", utx,
                                                                intFile, o, nullptr, nullptr)));
    return path;
  }
  // Opens source through the window's command into folder, saves the project there and returns its
  // text.
  std::string OpenAndSave(const SkinPackageSource& source, const std::string& folder) {
    // The answer is queued first because the command asks for the folder while it runs.
    dialogs.FolderAnswers.push_back(folder);
    EXPECT_TRUE(OpenSkinPackageFrom(*ws, dialogs, {}, source))
        << (dialogs.Messages().empty() ? "" : dialogs.Messages()[0].Text);
    // The command leaves the project open but unsaved, so the file read below exists only after
    // this save.
    EXPECT_TRUE(SaveProject(*ws, dialogs, false));
    return test::ReadFileText(ws->ProjectFile);
  }
};

// Both projects come from the same bytes but go into different folders, so equal text also shows
// that neither the folder nor the source path reaches the project file. The pictures are then
// compared byte for byte.
TEST(ArchivedSkinPackage, AnArchiveGivesTheProjectItsPackageGives) {
  Archived a;
  const std::string fromFile = a.OpenAndSave({a.files.Utx, {}}, a.dir.File("fromFile"));
  const std::string fromUmod = a.OpenAndSave({a.Umod(), {}}, a.dir.File("fromUmod"));
  EXPECT_EQ(fromUmod, fromFile);
  for (const char* picture : {"stel1.png", "stel1t_0.png", "dsrt5.png"})
    EXPECT_EQ(
        test::ReadFileBytes(a.dir.File(std::string("fromUmod/KorvaneDemoSkins_Demo/") + picture)),
        test::ReadFileBytes(a.dir.File(std::string("fromFile/KorvaneDemoSkins_Demo/") + picture)))
        << picture;
}

// The first hostile entry bears the INT name the package looks for, but holds only "x". The second
// would make the archive hold two packages, which is refused when no member is named. Opening with
// the right skin names therefore shows that both were passed over.
TEST(ArchivedSkinPackage, ANameLeadingOutsideIsNeverReadNorWritten) {
  Archived a;
  fs::create_directories(a.dir.Path() / "downloads");
  const std::string zip = a.dir.File("downloads/demo.zip");
  WriteZip(zip, {{"../KorvaneDemoSkins_Demo.int", Bytes{'x'}},
                 {"../../evil.utx", Bytes{'y'}},
                 {"Textures/KorvaneDemoSkins_Demo.utx", a.utx},
                 {"System/KorvaneDemoSkins_Demo.int", a.intFile}});
  // Counted after downloads and the zip exist, so the chosen folder is the one entry the opening
  // may add.
  const auto before = std::distance(fs::directory_iterator(a.dir.Path()), fs::directory_iterator());
  const std::string fromZip = a.OpenAndSave({zip, {}}, a.dir.File("fromZip"));
  // This name can only come from the real INT file, not from the one-byte decoy.
  EXPECT_NE(fromZip.find("stel=Steel Guard"), std::string::npos) << fromZip;
  // Only the chosen folder is new.
  EXPECT_EQ(std::distance(fs::directory_iterator(a.dir.Path()), fs::directory_iterator()),
            before + 1);
  // The one entry is the zip itself: nothing was unpacked beside it.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(a.dir.Path() / "downloads"), fs::directory_iterator()),
      1);
  // Joined to the project folder fromZip/KorvaneDemoSkins_Demo, "../../evil.utx" would land
  // exactly here.
  EXPECT_FALSE(fs::exists(a.dir.File("evil.utx")));
}

// Each archive fails at a different step: no package at all, two packages without a choice, a
// member that is not there, a package without an INT file of its own name, and a file that is no
// archive. The messages are compared whole, path included.
TEST(ArchivedSkinPackage, Refusals) {
  Archived a;
  const std::string none = a.dir.File("none.zip"), two = a.dir.File("two.zip"),
                    noInt = a.dir.File("noint.zip");
  WriteZip(none, {{"readme.txt", Bytes{'r'}}});
  WriteZip(two, {{"A.utx", a.utx}, {"B.utx", a.utx}, {"B.int", a.intFile}});
  WriteZip(noInt, {{"KorvaneDemoSkins_Demo.utx", a.utx}, {"Other.int", Bytes{'['}}});
  test::WriteFileText(a.dir.File("junk.umod"), "junk");
  const std::vector<std::pair<SkinPackageSource, std::string>> cases = {
      {{none, {}}, "The archive \"" + none + "\" holds no skin package."},
      {{two, {}},
       "The archive \"" + two + "\" holds several skin packages: A.utx, B.utx. Choose one."},
      {{two, "C.utx"}, "The archive \"" + two + "\" holds no file \"C.utx\"."},
      {{noInt, {}},
       "The archive \"" + noInt +
           "\" holds no INT file for the package \"KorvaneDemoSkins_Demo\"."},
      {{a.dir.File("junk.umod"), {}},
       "The archive \"" + a.dir.File("junk.umod") + "\" is not a UMOD archive"},
  };
  // A case that throws nothing is recorded and the loop goes on, so one run shows every case that
  // fails this way.
  for (const auto& [source, message] : cases) {
    try {
      (void)ReadArchivedSkinPackage(source.File, source.Member);
      ADD_FAILURE() << message;
    } catch (const SkinImportError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // The window shows the refusal and opens nothing.
  a.dialogs.OpenAnswers.push_back({two});
  EXPECT_FALSE(OpenSkinPackage(*a.ws, a.dialogs, {}));
  ASSERT_EQ(a.dialogs.Messages().size(), 1u);
  // Index 1 is the case of two packages without a choice; keep its place when adding cases.
  EXPECT_EQ(a.dialogs.Messages()[0].Text, cases[1].second);
  EXPECT_TRUE(a.ws->ProjectFile.empty());
  // Naming the member opens it.
  EXPECT_EQ(ReadArchivedSkinPackage(two, "B.utx").Name, "B");
}

}  // namespace
}  // namespace korvane
