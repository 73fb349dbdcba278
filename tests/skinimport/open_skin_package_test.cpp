// The window's command headless: the dialogs it shows, and the project it leaves open.
#include "skinimport/open_skin_package.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/compile_project.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A compiled demo package and a second workspace to open it in. The order of the members matters,
// since each initialiser uses earlier ones, and dir must be destroyed last.
struct Compiled {
  test::TempDir dir;
  test::DemoProject demo{dir};
  CompiledFiles files = test::CompileWorkspace(*demo.Ws, demo.Dialogs);
  std::unique_ptr<Workspace> ws = test::OpenWorkspace(demo.ProgramFolder);
  test::ScriptedDialogs dialogs;
  std::vector<ModelScore> offered;
  SkinPackageHooks Hooks() {
    SkinPackageHooks hooks;
    // The callback records the ranking it was offered and takes the first entry, so it needs a
    // ranking that is not empty. It captures this, so the hooks must not outlive the struct.
    hooks.ChooseModel = [this](const ModelCatalogue&,
                               const std::vector<ModelScore>& ranking) -> std::optional<size_t> {
      offered = ranking;
      return ranking.front().Entry;
    };
    return hooks;
  }
};

// Follows one whole opening through the dialog log: the file dialog, progress while reading, the
// folder dialog, progress while the project is made. The pictures are on disk afterwards, but the
// project file is only a name with the modified flag set.
TEST(OpenSkinPackage, OpensTheNewProjectUnsavedWithThePicturesWritten) {
  Compiled c;
  c.dialogs.OpenAnswers.push_back({c.files.Utx});
  c.dialogs.FolderAnswers.push_back(c.dir.File("pictures"));
  ASSERT_TRUE(OpenSkinPackage(*c.ws, c.dialogs, c.Hooks()));
  ASSERT_EQ(c.offered.size(), 1u);
  const std::string folder = c.dir.File("pictures/KorvaneDemoSkins_Demo");
  EXPECT_EQ(c.ws->ProjectFile, folder + "/KorvaneDemoSkins_Demo.kvr");
  EXPECT_TRUE(c.ws->ProjectModified);
  EXPECT_FALSE(fs::exists(c.ws->ProjectFile));
  EXPECT_TRUE(fs::exists(folder + "/stel1.png"));
  EXPECT_TRUE(c.dialogs.Messages().empty());
  // Reading the package and making the project are long work, each with its progress.
  ASSERT_EQ(c.dialogs.Log.size(), 4u);
  EXPECT_EQ(c.dialogs.Log[0].Title, "Open Skin Package");
  EXPECT_EQ(c.dialogs.Log[1].Kind, "progress");
  EXPECT_EQ(c.dialogs.Log[1].Text, "Opening skin package KorvaneDemoSkins_Demo.utx...");
  EXPECT_EQ(c.dialogs.Log[2].Kind, "folder");
  EXPECT_EQ(c.dialogs.Log[2].Title, "Folder for the pictures of KorvaneDemoSkins_Demo");
  // The log joins the folder the dialog starts in, here the package's own, and the explanation
  // with a bar.
  EXPECT_EQ(c.dialogs.Log[2].Text,
            files::ExcludeTrailingSeparator(files::ExtractFilePath(c.files.Utx)) +
                "|The pictures and the project go into a new folder \"KorvaneDemoSkins_Demo\" "
                "inside the folder you choose.");
  EXPECT_EQ(c.dialogs.Log[3].Text, "Opening skin package KorvaneDemoSkins_Demo.utx...");
  // Both long steps must have closed their progress and given back the busy state.
  EXPECT_FALSE(c.dialogs.Busy);
  EXPECT_FALSE(c.dialogs.ProgressOpen);
  EXPECT_EQ(c.ws->BusyCount, 0);
}

// Runs the command twice on one workspace: cancelling the INT question must leave it without a
// project, and answering it must then open the package.
TEST(OpenSkinPackage, AnIntFileNotBesideThePackageIsAskedFor) {
  Compiled c;
  const std::string moved = c.dir.File("elsewhere.int");
  // Moved and renamed, the file can no longer be found by the package's name.
  fs::rename(c.files.Int, moved);
  c.dialogs.OpenAnswers.push_back({c.files.Utx});
  c.dialogs.OpenAnswers.push_back({});  // cancelled
  EXPECT_FALSE(OpenSkinPackage(*c.ws, c.dialogs, c.Hooks()));
  // Two entries, the file dialog and the INT question, so the question comes before any progress
  // or folder dialog.
  ASSERT_EQ(c.dialogs.Log.size(), 2u);
  EXPECT_EQ(c.dialogs.Log[1].Title,
            "Select the INT file of KorvaneDemoSkins_Demo (none was found beside the package)");
  EXPECT_TRUE(c.ws->ProjectFile.empty());

  c.dialogs.Log.clear();
  c.dialogs.OpenAnswers.push_back({c.files.Utx});
  c.dialogs.OpenAnswers.push_back({moved});
  c.dialogs.FolderAnswers.push_back(c.dir.File("pictures"));
  EXPECT_TRUE(OpenSkinPackage(*c.ws, c.dialogs, c.Hooks()));
  // The full name "Desert Ranger" shows that the chosen INT file was really read.
  EXPECT_EQ(c.ws->Tree.Project()->Child(0)->Caption(), "Desert Ranger (dsrt)");
}

// The first opening leaves a modified project, which is what makes the second one ask.
TEST(OpenSkinPackage, AnUnsavedProjectIsOfferedForSavingFirst) {
  Compiled c;
  c.dialogs.OpenAnswers.push_back({c.files.Utx});
  c.dialogs.FolderAnswers.push_back(c.dir.File("pictures"));
  ASSERT_TRUE(OpenSkinPackage(*c.ws, c.dialogs, c.Hooks()));
  const std::string opened = c.ws->ProjectFile;
  // Drops the entries of the first opening, so the count below covers the second alone.
  c.dialogs.Log.clear();
  c.dialogs.Answers.push_back(MsgResult::Cancel);
  EXPECT_FALSE(OpenSkinPackage(*c.ws, c.dialogs, c.Hooks()));
  // The save question is the only entry: after Cancel not even the file dialog appears, and the
  // open project keeps its path and its modified flag.
  ASSERT_EQ(c.dialogs.Log.size(), 1u);
  EXPECT_EQ(c.dialogs.Log[0].Text, "Save the project?");
  EXPECT_EQ(c.ws->ProjectFile, opened);
  EXPECT_TRUE(c.ws->ProjectModified);
}

TEST(OpenSkinPackage, RefusalsAreShownAsErrors) {
  Compiled c;
  const std::string garbage = c.dir.File("KorvaneDemoSkins_bad.utx");
  test::WriteFileText(garbage, "junk");
  // With an INT file beside it the command gets past the INT question and fails on the package
  // itself.
  test::WriteFileText(c.dir.File("KorvaneDemoSkins_bad.int"), "[Public]\r\n");
  c.dialogs.OpenAnswers.push_back({garbage});
  EXPECT_FALSE(OpenSkinPackage(*c.ws, c.dialogs, c.Hooks()));
  auto messages = c.dialogs.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Title, "ERROR");
  EXPECT_EQ(messages[0].Text,
            "The package \"" + garbage + "\" cannot be read: ERROR! This isn't an Unreal package");
  // A failed reading must clear the busy state too, not just a finished one.
  EXPECT_FALSE(c.dialogs.Busy);
}

}  // namespace
}  // namespace korvane
