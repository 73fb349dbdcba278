/*
 * Runs the Preview class against a real workspace, a package on disk and scripted dialogs.
 * InitializePreview has to come first: it loads the model's mesh, spreads it over the scene's
 * actors, fills the selection lists and starts the rest animation. The tests then drive playback,
 * keys, mouse and lists through the preview's methods and read the results from its Scene, while
 * dialogs_ records messages and the busy and progress state. Two tests change the model's mesh in
 * the shared workspace to cover a missing package and a model without a mesh.
 */
#include "preview/preview.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"
#include "preview/animation.h"
#include "preview_fixtures.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using test::ScriptedDialogs;
using test::TempDir;

// A workspace whose current model previews Figures.Figure from the program folder: three
// texture slots, four frames, the sequences Walk, Breath1 and Still (rate 0).
class PreviewFlow : public testing::Test {
 protected:
  // The order matters: the program folder must exist before the package is written into it, and
  // the model's parts before the tree section that points to one. The Preview comes last, since it
  // is given the finished workspace.
  void SetUp() override {
    std::filesystem::create_directories(dir_.Path() / "prog");
    workspace_ = std::make_unique<Workspace>((dir_.Path() / "prog").string());
    // This folder is never created, so the package can only come from the program folder.
    workspace_->GameFolder = (dir_.Path() / "UT").string();
    // Face i lies on slot i % 3, which spreads the 6 faces as 2 for each of the three slots.
    test::MeshShape mesh = test::StripMesh(6, 4, 3);
    // The fields are name, first frame, frame count and rate: Walk covers frames 0 to 2, Breath1
    // frames 2 and 3, Still only frame 1.
    mesh.Sequences = {{"Walk", 0, 3, 20}, {"Breath1", 2, 2, 10}, {"Still", 1, 1, 0}};
    test::WriteFileBytes(dir_.Path() / "prog" / "Figures.u", test::MeshPackageBytes(mesh));

    TModelo& model = workspace_->CurrentModel;
    model.FileRef = dir_.File("Figure.kvre") + "|Model";
    model.Game = kModelGameUnrealTournament;
    model.Mesh = "Figures.Figure";
    model.Scale = {1.5f, 1.5f, 1.5f};
    model.Offset = {0, -10, 0};
    model.Turn = 30;
    // After the name come the camera position and then the point it looks at.
    model.Presets = {{"Front", 0, 0, 900, 0, 5, 0}, {"Side", 900, 0, 0, 0, 0, 0}};
    for (int s : {1, 2, 3}) {
      auto part = std::make_unique<TModeloPart>();
      part->Flags = static_cast<uint32_t>(s);
      model.Parts.push_back({"Part" + std::to_string(s), std::move(part)});
    }
    model.TalkTextureIndex = -1;
    ArbolTexturas& tree = workspace_->Tree;
    tree.AddProject("FiguresSkins_x (Figure)");
    TreeNode* skin = tree.AddSkin("Blue (blue)");
    // The section gets a plain pointer to the part, which stays owned by the model's list. Only
    // Part1 receives a texture; the other two parts have none, so both ways of drawing occur.
    TreeNode* section = tree.AddSection(skin, "Part1", model.Parts[0].Part.get());
    auto texture = test::TextureRecord("< Default >", "", "body.png");
    // No body.png is written to disk. The record carries its processed picture instead.
    texture->Processed = std::make_unique<Bitmap>(test::Picture({0, 0, 200}, PixelFormat::Bits8));
    tree.AddTexture(section, std::move(texture));
    preview_ = std::make_unique<Preview>(*workspace_, dialogs_, registry_);
  }

  // Members are destroyed in reverse order, so the preview goes before the workspace, dialogs and
  // registry it was given, and the temporary directory goes last.
  TempDir dir_;
  WineRegistry registry_{"/nonexistent-wine-prefix"};
  ScriptedDialogs dialogs_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<Preview> preview_;
};

TEST_F(PreviewFlow, InitializeBuildsPlacesTexturesAndPlaysBreath1) {
  std::vector<bool> panel;
  preview_->OnPanelEnabledChanged = [&](bool on) { panel.push_back(on); };
  preview_->InitializePreview();
  EXPECT_TRUE(dialogs_.Messages().empty());
  // The panel is switched off while the mesh loads and on again at the end, and it reports both
  // changes.
  EXPECT_EQ(panel, (std::vector<bool>{false, true}));
  EXPECT_TRUE(workspace_->PreviewMeshLoaded);
  EXPECT_FALSE(dialogs_.ProgressOpen);
  EXPECT_FALSE(dialogs_.Busy);
  EXPECT_GT(dialogs_.ProcessEventsCalls, 8);

  const PreviewScene& scene = preview_->Scene;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(scene.Actor(k).Mesh.FaceCount, 2u);
  EXPECT_TRUE(scene.Actor(4).Mesh.Empty());
  EXPECT_EQ(scene.Actor(1).Mesh.FrameCount, 4u);
  EXPECT_TRUE(scene.Player.Visible);
  // Visibility is set for the whole row of actors, including those that have no faces in this
  // mesh.
  EXPECT_TRUE(scene.Actor(8).Visible);
  EXPECT_EQ(scene.Player.Scale, (Vector3f{1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(scene.Player.Position, (Vector3f{0, -10, 0}));
  EXPECT_EQ(scene.Player.TurnAngle, 30);
  EXPECT_EQ(scene.GLCamera.Position, (Vector3f{0, 0, 900}));  // preset 0
  EXPECT_EQ(scene.DummyCubeTarget.Position, (Vector3f{0, 5, 0}));
  EXPECT_EQ(preview_->presets.Items, (std::vector<std::string>{"Front", "Side"}));
  EXPECT_EQ(preview_->presets.Selected, 0);
  EXPECT_EQ(preview_->skin_selection.SelectedText(), "Blue (blue)");
  EXPECT_EQ(scene.Actor(1).Material.FrontMode, PolygonMode::Fill);
  EXPECT_EQ(scene.Actor(2).Material.FrontMode, PolygonMode::Lines);  // no texture, no wire
  EXPECT_FALSE(scene.FaceCulling);

  EXPECT_EQ(preview_->animseq_selection.Items,
            (std::vector<std::string>{"None", "Walk", "Breath1", "Still"}));
  // "None" takes the first place, so list index 2 is sequence 1 of the mesh, Breath1.
  EXPECT_EQ(preview_->animseq_selection.Selected, 2);
  EXPECT_TRUE(scene.GLCadencer1.Enabled);
  for (const SceneActor& actor : scene.Actors) {
    EXPECT_EQ(actor.AnimationMode, ActorAnimationMode::Loop);
    // The interval is in milliseconds: 1000 / 10 frames a second = 100. Playback starts at
    // Breath1's first frame, 2.
    EXPECT_EQ(actor.Interval, 100);
    EXPECT_EQ(actor.CurrentFrame, 2);
  }
  EXPECT_EQ(preview_->PreviewMeshName, "Figures.Figure");
  EXPECT_EQ(preview_->PreviewModelId, workspace_->CurrentModel.FileRef);
}

TEST_F(PreviewFlow, PlaybackRules) {
  preview_->InitializePreview();
  PreviewScene& scene = preview_->Scene;

  preview_->AnimSeqSelectionChange(1);  // Walk: frames 0..2 at 20 per second
  EXPECT_EQ(scene.Actor(1).Interval, 50);
  // Progress takes seconds. 75 ms are one and a half intervals of 50 ms, so the actor stands
  // halfway between frames 1 and 2.
  preview_->Progress(0.075);
  EXPECT_EQ(scene.Actor(1).CurrentFrame, 1);
  EXPECT_NEAR(scene.Actor(1).FrameDelta, 0.5, 1e-9);
  EXPECT_EQ(scene.Actor(1).NextFrame, 2);
  // Another 100 ms add two frames: 1.5 + 2 = 3.5, which wraps around Walk's three frames to 0.5.
  preview_->Progress(0.1);
  EXPECT_EQ(scene.Actor(1).CurrentFrame, 0);  // round again after frame 2

  preview_->SetAnimationStopped(true);
  // While stopped, even a whole second must not move the frame.
  preview_->Progress(1);
  EXPECT_EQ(scene.Actor(1).CurrentFrame, 0);
  preview_->AnimSeqSelectionChange(3);  // switches, but stays still while stopped
  EXPECT_EQ(scene.Actor(1).CurrentFrame, 1);
  EXPECT_EQ(scene.Actor(1).Interval, 50);  // a rate of 0 plays at 20 frames a second
  EXPECT_FALSE(scene.GLCadencer1.Enabled);
  preview_->SetAnimationStopped(false);
  EXPECT_TRUE(scene.GLCadencer1.Enabled);

  preview_->AnimSeqSelectionChange(0);  // None: the rest frame, no cadencer
  EXPECT_FALSE(scene.GLCadencer1.Enabled);
  for (const SceneActor& actor : scene.Actors) {
    EXPECT_EQ(actor.AnimationMode, ActorAnimationMode::None);
    EXPECT_EQ(actor.CurrentFrame, 2);  // Breath1's first frame
  }
  // Without a sequence, passing time leaves the rest frame alone.
  preview_->Progress(1);
  EXPECT_EQ(scene.Actor(1).CurrentFrame, 2);
}

// The first message comes from reading the package, the second from the preview, which finds no
// mesh to show. Afterwards the panel stays off, the actors stay hidden, and the busy and progress
// states are ended even though loading failed.
TEST_F(PreviewFlow, AMissingPackageIsReportedTwiceAndLeavesThePanelDisabled) {
  workspace_->CurrentModel.Mesh = "Nope.Figure";
  preview_->InitializePreview();
  ASSERT_EQ(dialogs_.Messages().size(), 2u);
  EXPECT_EQ(dialogs_.Messages()[0].Title, "ERROR");
  EXPECT_EQ(dialogs_.Messages()[0].Text.rfind("Mesh package not found: Nope.u is in none of the "
                                              "folders ",
                                              0),
            0u);
  EXPECT_EQ(dialogs_.Messages()[1].Text,
            "LoadObject: Mesh Nope.Figure is invalid or does not exist, cannot preview it.");
  EXPECT_EQ(dialogs_.Messages()[1].Icon, MsgIcon::None);
  EXPECT_FALSE(preview_->PanelEnabled);
  EXPECT_FALSE(workspace_->PreviewMeshLoaded);
  EXPECT_TRUE(preview_->PreviewMesh().Frames().empty());
  EXPECT_FALSE(preview_->Scene.Actor(1).Visible);
  EXPECT_FALSE(dialogs_.ProgressOpen);
  EXPECT_FALSE(dialogs_.Busy);
}

TEST_F(PreviewFlow, AModelWithoutMeshShowsNothingAndSaysNothing) {
  preview_->InitializePreview();
  // Makes sure there is a mesh to lose; otherwise finding the actor empty at the end would prove
  // nothing.
  ASSERT_FALSE(preview_->Scene.Actor(1).Mesh.Empty());
  workspace_->CurrentModel.Mesh.clear();
  // The first call set this flag. It is put back so that the second call starts as if no mesh had
  // been loaded.
  workspace_->PreviewMeshLoaded = false;
  preview_->InitializePreview();
  EXPECT_TRUE(dialogs_.Messages().empty());
  // Having no mesh is a valid state, so the panel comes back on, unlike after a missing package.
  EXPECT_TRUE(preview_->PanelEnabled);
  EXPECT_TRUE(preview_->Scene.Actor(1).Mesh.Empty());
  EXPECT_EQ(preview_->animseq_selection.Items, (std::vector<std::string>{"None"}));
}

TEST_F(PreviewFlow, KeysOnlyWhileAllowedAndTheyAreAllTaken) {
  preview_->InitializePreview();
  PreviewScene& scene = preview_->Scene;
  // With AllowKeys off the key is reported as not taken and the position stays put, which leaves
  // it free for other controls.
  EXPECT_FALSE(preview_->KeyPress('X'));
  EXPECT_EQ(scene.Player.Position.X, 0);
  preview_->AllowKeys = true;
  preview_->SetIncrements(2);
  EXPECT_TRUE(preview_->KeyPress('X'));
  // With the increment set to 2, one X moves the model by 20.
  EXPECT_EQ(scene.Player.Position.X, 20);
  EXPECT_TRUE(preview_->KeyPress('q'));  // consumed, changes nothing
  // Scale is shown with two decimals, position with one and rotation in whole degrees, the model's
  // turn of 30 being the third value.
  EXPECT_EQ(preview_->StatusTexts(),
            (std::array<std::string, 3>{"Scale=(1.50 1.50 1.50)", "Position=(20.0 -10.0 0.0)",
                                        "Rotation=(0 0 30)"}));
}

TEST_F(PreviewFlow, MouseMovesRememberThePointerAlways) {
  preview_->InitializePreview();
  preview_->MouseDown(100, 100);
  EXPECT_TRUE(preview_->MouseCaptured);
  PointerState left;
  left.Left = true;
  preview_->MouseMove(110, 100, left);  // turn by -10 degrees
  // The camera starts 900 away on the Z axis, so turning by 10 degrees moves it sideways by about
  // 900 * sin(10°) = 156, well past the limit of 100.
  EXPECT_LT(preview_->Scene.GLCamera.Position.X, -100);
  EXPECT_EQ(preview_->LastMouseX, 110);
  // No button is held, yet the position is stored. Otherwise the next drag would measure from an
  // old point and make the view jump.
  preview_->MouseMove(300, 40, PointerState{});
  EXPECT_EQ(preview_->LastMouseX, 300);
  EXPECT_EQ(preview_->LastMouseY, 40);
  preview_->MouseUp();
  EXPECT_FALSE(preview_->MouseCaptured);
  const Vector3f before = preview_->Scene.GLCamera.Position;
  preview_->MouseWheel(120);
  // One wheel step of 120 makes the distance to the target 1.1 times as long. The distance is
  // compared, not the position, because the earlier drag has moved the camera off the axis.
  EXPECT_NEAR(
      Length(Subtract(preview_->Scene.GLCamera.Position, preview_->Scene.DummyCubeTarget.Position)),
      Length(Subtract(before, preview_->Scene.DummyCubeTarget.Position)) * 1.1, 1e-2);
}

TEST_F(PreviewFlow, ListsRebuiltKeepTheirChoices) {
  preview_->InitializePreview();
  ArbolTexturas& tree = workspace_->Tree;
  TreeNode* skin = tree.FindSkinByCode("blue");
  ASSERT_TRUE(skin);
  // A second texture in the same section adds its description to the team list.
  tree.AddTexture(skin->Child(0), test::TextureRecord("<Red Team>", "t_0", "red.png"));
  preview_->ReloadSelections();
  ASSERT_EQ(preview_->team_selection.Items,
            (std::vector<std::string>{"< Default >", "<Red Team>"}));
  preview_->TeamSelectionChange(1);
  tree.AddSkin("Another (anot)");
  preview_->ReloadSelections();
  // Both choices are checked by their text, since a rebuilt list may have new entries and an index
  // alone would not show that the same item is still selected.
  EXPECT_EQ(preview_->skin_selection.SelectedText(), "Blue (blue)");
  EXPECT_EQ(preview_->team_selection.SelectedText(), "<Red Team>");
}

}  // namespace
}  // namespace korvane
