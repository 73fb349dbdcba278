// The whole demo written into a program folder: the catalogue finds its model, the example
// project loads with its skins and textures and compiles into a package the library reads.
#include "demo/demo_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "compiler/compile_project.h"
#include "demo/demo_figure.h"
#include "image/image_io.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "project/palettes.h"
#include "project/project_commands.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"
#include "unrealpackage/ut_package.h"
#include "unrealpackage/ut_texture_objects.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// One demo for the suite: writing it is the expensive part.
class DemoFolder : public ::testing::Test {
 protected:
  // Runs once before the first test, so the tests share one folder. The compile test adds its own
  // output there, which the other tests tolerate because they look only for files that must exist.
  static void SetUpTestSuite() {
    RegisterReaderClasses();
    dir_ = new test::TempDir();
    output_ = new DemoOutput(WriteDemo(dir_->Path().string()));
  }
  static void TearDownTestSuite() {
    delete output_;
    delete dir_;
  }
  static std::string Folder() { return output_->ProgramFolder; }

  // Static because gtest makes a new fixture object for every test, while the folder and the list
  // of written files have to last for the whole suite.
  static test::TempDir* dir_;
  static DemoOutput* output_;
};
test::TempDir* DemoFolder::dir_ = nullptr;
DemoOutput* DemoFolder::output_ = nullptr;

TEST_F(DemoFolder, ListsEveryFileItWrote) {
  // ProgramFolder is the absolute, normalised form of the path given to WriteDemo, so paths built
  // from Folder() can be compared as plain strings.
  EXPECT_EQ(Folder(), fs::absolute(dir_->Path()).lexically_normal().string());
  EXPECT_EQ(output_->Project, Folder() + "/" + kDemoProjectFile);
  // A sample of the names, each of which must be both listed and on disk. The loop after it checks
  // the opposite direction, that whatever is listed exists.
  const std::string expected[] = {
      std::string(kDemoPackageFile),       "CustomModels/KorvaneDemo.kvre",
      "CustomModels/KorvaneDemoWire1.bmp", "CustomModels/KorvaneDemoWire2.bmp",
      "CustomModels/KorvaneDemoWire3.bmp", "DemoTextures/stel_body_red.bmp",
      "DemoTextures/dsrt_talk.bmp",        kDemoProjectFile,
  };
  for (const std::string& name : expected) {
    const std::string path = Folder() + "/" + name;
    EXPECT_NE(std::find(output_->Written.begin(), output_->Written.end(), path),
              output_->Written.end())
        << name;
    EXPECT_TRUE(files::FileExists(path)) << name;
  }
  for (const std::string& path : output_->Written) EXPECT_TRUE(files::FileExists(path)) << path;
  // The order is part of the result: package first, project last. FolderRules relies on it when it
  // takes Written.front() as the package.
  EXPECT_EQ(output_->Written.front(), Folder() + "/" + kDemoPackageFile);
  EXPECT_EQ(output_->Written.back(), output_->Project);
}

TEST_F(DemoFolder, CatalogueFindsTheModelAndThePreviewItsPackage) {
  ModelCatalogue catalogue;
  TModelo current;
  RebuildCatalogue(catalogue, current, Folder(), false);
  EXPECT_TRUE(catalogue.Notes.empty());
  const TModelo* model = catalogue.FindByPrefix(kDemoPrefix);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Name, kDemoModelName);
  EXPECT_EQ(model->Game, kModelGameOther);
  EXPECT_EQ(model->Mesh, std::string(kDemoPackageName) + "." + kDemoMeshName);
  EXPECT_EQ(model->TalkTextureIndex, 5);
  ASSERT_EQ(model->Presets.size(), 4u);
  EXPECT_EQ(model->Presets[0].Name, "Front");
  EXPECT_EQ(model->Presets[1].Name, "Head");

  // One row per part, in the order the catalogue lists them. Number is the low four bits of the
  // part's Flags, and the three booleans are separate bits of the same field.
  struct Want {
    const char* Name;
    uint32_t Number;
    bool Team, Face, Talk;
    int Size;
  };
  const Want want[] = {
      {"BODY", 1, true, false, false, 256},
      {"HEAD", 2, false, true, false, 256},
      {"LEGS", 3, true, false, false, 256},
      {"Talk Texture", 5, false, true, true, 64},
  };
  // Fatal on a mismatch, because the loop indexes Parts by the table's length.
  ASSERT_EQ(model->Parts.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].Name);
    const TModeloPart& part = *model->Parts[i].Part;
    EXPECT_EQ(model->Parts[i].Name, want[i].Name);
    // The mask drops the option bits: LEGS must leave 3 and the talk texture 5, the same 5 that
    // TalkTextureIndex holds above.
    EXPECT_EQ(part.Flags & 0xF, want[i].Number);
    EXPECT_EQ((part.Flags & TModeloPart::AllowsTeam) != 0, want[i].Team);
    EXPECT_EQ((part.Flags & TModeloPart::AllowsFace) != 0, want[i].Face);
    EXPECT_EQ((part.Flags & TModeloPart::TalkTexture) != 0, want[i].Talk);
    EXPECT_EQ(part.Width, want[i].Size);
    EXPECT_EQ(part.Height, want[i].Size);
    // The talk texture has no wire bitmap, so it must leave the loop before the fatal check on
    // Wire.
    if (want[i].Talk) {
      EXPECT_FALSE(part.Wire);
      continue;
    }
    // The wire bitmap shows the section's layout: white lines on grey.
    ASSERT_TRUE(part.Wire);
    int white = 0;
    for (int y = 0; y < part.Wire->Height(); ++y)
      for (int x = 0; x < part.Wire->Width(); ++x)
        if (part.Wire->Pixel(x, y) == Rgb{255, 255, 255}) ++white;
    // A 256 x 256 bitmap has 65536 pixels, so more than 1000 white ones is about 1.5 percent:
    // enough to show that lines were drawn without fixing their exact course.
    EXPECT_GT(white, 1000);
  }

  // A game other than Unreal Tournament: the mesh package is looked for in the program folder.
  WineRegistry registry;
  const GameMeshLocation where = GameSystemFolder(model->Game, registry, Folder());
  EXPECT_TRUE(
      files::ResolveInFolder(where.Folder, std::string(kDemoPackageName) + where.Extension));
}

TEST_F(DemoFolder, ProjectLoadsWithItsSkinsAndTextures) {
  Workspace ws(Folder());
  ws.RebuildCatalogue();
  test::ScriptedDialogs dialogs;
  ASSERT_TRUE(LoadProject(ws, dialogs, {}, output_->Project));
  // The streamed text is evaluated only when the check fails, and then there is at least one
  // message, so front() is valid.
  EXPECT_TRUE(dialogs.Messages().empty()) << dialogs.Messages().front().Text;
  EXPECT_EQ(ws.CurrentModel.Prefix, kDemoPrefix);
  EXPECT_EQ(ws.Options.UmodProductName, "Korvane Demo Skins");

  TreeNode* project = ws.Tree.Project();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->ChildCount(), 2u);
  struct Want {
    const char* Code;
    const char* Caption;
    size_t Textures;
  };
  for (const Want& w :
       {Want{"stel", "Steel Guard (stel)", 5}, Want{"dsrt", "Desert Ranger (dsrt)", 4}}) {
    SCOPED_TRACE(w.Code);
    TreeNode* skin = ws.Tree.FindSkinByCode(w.Code);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->Caption(), w.Caption);
    size_t textures = 0;
    // The walk visits the whole tree. A texture node sits at level 3, with its part as parent and
    // its skin as grandparent, and the filter keeps those of the current skin.
    ws.Tree.ForEach([&](TreeNode& node) {
      if (node.Level() != 3 || node.Parent()->Parent() != skin) return;
      ++textures;
      const TObjetoTextura* t = node.Texture();
      // A fatal check inside the lambda leaves only this call; the walk goes on with the next
      // node, which has already been preceded by the count for this one.
      ASSERT_NE(t, nullptr);
      EXPECT_FALSE(t->Missing);
      ASSERT_TRUE(t->Image);
      EXPECT_EQ(t->Image->Width(), node.Parent()->Part()->Width);
      // rfind with position 0 can match only at the start, so this tests that the path begins with
      // the texture folder.
      EXPECT_TRUE(t->Filename.rfind(Folder() + "/" + kDemoTextureFolder + "/", 0) == 0)
          << t->Filename;
    });
    // Five and four textures make the nine that the compile test expects to find in the package.
    EXPECT_EQ(textures, w.Textures);
  }
  // Skin one's red team body.
  TreeNode* body = ArbolTexturas::FindChildByCaption(ws.Tree.FindSkinByCode("stel"), "BODY");
  ASSERT_NE(body, nullptr);
  EXPECT_NE(ArbolTexturas::FindChildByCaption(body, "<Red Team> (t_0)"), nullptr);
  EXPECT_NE(ArbolTexturas::FindChildByCaption(body, "< Default > ()"), nullptr);
}

TEST_F(DemoFolder, ProjectCompilesIntoAReadablePackage) {
  Workspace ws(Folder());
  ws.RebuildCatalogue();
  test::ScriptedDialogs dialogs;
  ProjectHooks hooks;
  // The hook captures the workspace and dialogs by reference, so both must outlive the load that
  // receives it.
  hooks.GeneratePalettes = [&] { RegeneratePalettes(ws, dialogs); };
  ASSERT_TRUE(LoadProject(ws, dialogs, hooks, output_->Project));

  // A stand-alone game folder inside the demo's folder, with Textures and System made before the
  // compile, so that installing touches no real game.
  const std::string game = Folder() + "/game";
  fs::create_directories(game + "/Textures");
  fs::create_directories(game + "/System");
  CompileRequest request{ws.Tree, ws.CurrentModel, ws.Options, ws.ProjectFile,
                         game,    dialogs,         {},         {}};
  ASSERT_EQ(CompileProject(request, CompileTarget::Install), CompileOutcome::Compiled);
  ASSERT_FALSE(dialogs.Messages().empty());
  // Only the beginning of the last message is compared, up to the line break after the folder;
  // what follows is free to change.
  EXPECT_EQ(dialogs.Messages().back().Text.rfind(
                "Project compiled and installed under " + game + "\r\n", 0),
            0u);
  const std::string utx = files::ChangeFileExt(output_->Project, ".utx");
  EXPECT_TRUE(files::FileExists(files::ChangeFileExt(output_->Project, ".int")));
  // The package next to the project and the installed one must be identical byte for byte, so
  // reading either of them below would do.
  EXPECT_EQ(test::ReadFileBytes(utx),
            test::ReadFileBytes(game + "/Textures/" + files::ExtractFileName(utx)));

  TUTPackage package(utx);
  int textures = 0;
  for (int32_t i = 0; i < package.ExportCount(); ++i) {
    TUTExportTableObjectData* e = package.GetExport(i);
    if (e->GetClassName() != "Texture") continue;
    ++textures;
    auto* texture = dynamic_cast<TUTObjectClassTexture*>(e->GetInstance());
    ASSERT_NE(texture, nullptr);
    // The object's contents are read on request: ReadObject comes before the mip checks and
    // ReleaseObject after the last use.
    texture->ReadObject(true);
    // Zero means the reader consumed the export exactly, with nothing left over after the fields
    // it knows.
    EXPECT_EQ(texture->TrailingBytes, 0) << e->GetObjectName();
    ASSERT_GE(texture->MipCount(), 1);
    const int size = texture->GetMip(0)->Width();
    // 256 is the size of the body, head and legs textures, 64 that of the talk texture.
    EXPECT_TRUE(size == 256 || size == 64) << e->GetObjectName();
    texture->ReleaseObject();
  }
  EXPECT_EQ(textures, 9);
  EXPECT_GE(package.FindExport("stel1", "Texture"), 0);
  EXPECT_GE(package.FindExport("dsrt2", "Texture"), 0);
}

// Where the demo may be written: a new or empty folder, or over an earlier demo; never into a
// folder holding anything else, and never over a file.
TEST(DemoWriter, FolderRules) {
  test::TempDir dir;
  // Neither this folder nor its parent exists yet, so WriteDemo has to create both.
  const std::string fresh = dir.File("fresh/deeper");
  EXPECT_EQ(InspectDemoFolder(fresh), DemoFolderState::Missing);
  DemoOutput first = WriteDemo(fresh);
  EXPECT_EQ(InspectDemoFolder(fresh), DemoFolderState::EarlierDemo);
  // Read into memory now, because the second run writes to the same path.
  const auto packageBytes = test::ReadFileBytes(first.Written.front());

  // Again over the earlier demo: the same files, the package byte for byte.
  DemoOutput again = WriteDemo(fresh);
  EXPECT_EQ(again.Written, first.Written);
  EXPECT_EQ(test::ReadFileBytes(again.Written.front()), packageBytes);

  const std::string empty = dir.File("empty");
  fs::create_directory(empty);
  EXPECT_EQ(InspectDemoFolder(empty), DemoFolderState::Empty);

  const std::string occupied = dir.File("occupied");
  fs::create_directory(occupied);
  test::WriteFileText(fs::path(occupied) / "notes.txt", "mine");
  EXPECT_EQ(InspectDemoFolder(occupied), DemoFolderState::Occupied);
  // Caught by hand rather than with EXPECT_THROW, so that the message can be checked too.
  try {
    WriteDemo(occupied);
    ADD_FAILURE() << "an occupied folder was accepted";
  } catch (const DemoError& e) {
    EXPECT_NE(std::string(e.what()).find("is not empty and holds no earlier demo"),
              std::string::npos)
        << e.what();
  }
  // Still just notes.txt: the refusal comes before anything is written to the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(occupied), fs::directory_iterator()), 1);

  const std::string file = dir.File("plain");
  test::WriteFileText(file, "x");
  EXPECT_EQ(InspectDemoFolder(file), DemoFolderState::NotAFolder);
  EXPECT_THROW(WriteDemo(file), DemoError);
}

// The drawn textures put each material's colours where its sides are.
TEST(DemoWriter, TexturesFollowTheLayout) {
  test::TempDir dir;
  DemoOutput out = WriteDemo(dir.Path().string());
  const DemoFigure figure = BuildDemoFigure();
  const Bitmap body = ReadImageFile(out.ProgramFolder + "/DemoTextures/stel_body.bmp");
  const Bitmap red = ReadImageFile(out.ProgramFolder + "/DemoTextures/stel_body_red.bmp");
  ASSERT_EQ(body.Width(), kDemoTextureSize);
  for (const DemoPanel& p : figure.Panels) {
    // One panel stands for the layout: the front of the left upper arm in the body texture.
    if (p.Material != kDemoBody || p.Box != "upperarm.l" || p.Side != DemoSide::Front) continue;
    // The sleeve below the shoulder band is armour: steel blue, red for the red team.
    const int x = (p.Rect.X0 + p.Rect.X1) / 2, y = p.Rect.Y0 + (p.Rect.Y1 - p.Rect.Y0) * 3 / 4;
    EXPECT_GT(body.Pixel(x, y).B, body.Pixel(x, y).R);
    // The margin of 80 asks for a clear red, not just a slight tint.
    EXPECT_GT(red.Pixel(x, y).R, red.Pixel(x, y).B + 80);
  }
  // Outside every side the texture is a dark filler.
  EXPECT_LT(body.Pixel(0, 0).R, 60);
}

}  // namespace
}  // namespace korvane
