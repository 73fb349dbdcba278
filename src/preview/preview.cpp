/*
 * Drives the preview of the current model: it fills the section actors from the mesh, keeps the
 * skin, team, face, animation and preset lists, and changes the scene as they change.
 * InitializePreview runs the whole chain in order: LoadObject (which calls BuildMesh), LoadSkins,
 * Draw3D, then the first preset and an animation. Later changes of skin, team or face store the
 * row and end in Draw3D, which reads the lists as they stand. Model, tree, mesh and options live
 * in the shared workspace, and free functions working on Scene do much of the actual work.
 */
#include "preview/preview.h"

#include <algorithm>
#include <stdexcept>

#include "models/mesh_container.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "preview/animation.h"
#include "preview/presets.h"
#include "preview/preview_mesh.h"
#include "project/workspace.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

constexpr const char* kInitializingPreview = "Initializing preview...";

// Runs body; an error leaves with context + its message.
template <typename Body>
void WithContext(const char* context, Body body) {
  // Wrapped calls nest, so prefixes add up from the outermost inwards: a failure while the first
  // animation is applied during loading reads "LoadObject: BuildMesh: AnimSeqSelectionChange: "
  // and then the cause.
  try {
    body();
  } catch (const std::exception& error) {
    // The original exception type is lost here; callers can rely on the message alone. Anything
    // not derived from std::exception passes through without a prefix.
    throw std::runtime_error(std::string(context) + error.what());
  }
}

// Exact comparison, first match wins, -1 when the text is not listed. Of two rows with the same
// text, only the upper one can be found again.
int IndexOfText(const SelectionList& list, const std::string& text) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Items[static_cast<size_t>(i)] == text) return i;
  return -1;
}

}  // namespace

Preview::Preview(Workspace& workspace, Dialogs& dialogs, const Registry& registry)
    : workspace_(workspace), dialogs_(dialogs), registry_(registry) {}

TObjeto3D& Preview::PreviewMesh() {
  // The container belongs to the workspace, so it outlives this object's use of it and is filled
  // again in place for the next model.
  if (!workspace_.PreviewMesh) workspace_.PreviewMesh = std::make_unique<TObjeto3D>();
  return *workspace_.PreviewMesh;
}

void Preview::SetPanelEnabled(bool enabled) {
  PanelEnabled = enabled;
  // The callback runs on every call, even when the value stays the same, and it may be unset.
  if (OnPanelEnabledChanged) OnPanelEnabledChanged(enabled);
}

std::string Preview::MeshFolder() const {
  return MeshPackageFolder(workspace_.CurrentModel.Game, workspace_.GameFolder, registry_,
                           workspace_.ProgramFolder());
}

TextureSelection Preview::Selection() const {
  // Holds pointers to this object's own lists, not copies of their rows. High resolution needs
  // both the button and the project's option.
  return {skin_selection.SelectedNode(), &team_selection, &face_selection,
          HighRes && workspace_.Options.HighResTextures};
}

const TModeloPart* Preview::SectionPart(int section) const {
  // Entries may lack a part and are passed over. If two parts carry the same section number, the
  // first one counts, here and in SectionName alike.
  for (const auto& entry : workspace_.CurrentModel.Parts)
    if (entry.Part && entry.Part->SectionNumber() == section) return entry.Part.get();
  return nullptr;
}

std::string Preview::SectionName(int section) const {
  for (const auto& entry : workspace_.CurrentModel.Parts)
    if (entry.Part && entry.Part->SectionNumber() == section) return entry.Name;
  return std::to_string(section);
}

TObjetoTextura* Preview::ShownTexture(int section) const {
  const TModeloPart* part = SectionPart(section);
  // A talk texture is a part of the model but is not drawn on an actor, so it counts as no
  // texture.
  if (!part || part->Has(TModeloPart::TalkTexture)) return nullptr;
  return SectionTexture(*part, Selection());
}

void Preview::ShowPainted(const std::vector<TObjetoTextura*>& textures) {
  for (int s = 1; s <= kSectionActorCount; ++s) {
    TObjetoTextura* texture = ShownTexture(s);
    // Sections that show some other texture, or one without a working image, keep the picture they
    // have.
    if (!texture || !texture->Image ||
        std::find(textures.begin(), textures.end(), texture) == textures.end())
      continue;
    SceneMaterial& material = Scene.Actor(s).Material;
    if (!material.TextureEnabled) continue;
    // The material gets a new Bitmap object built from the working image, and the revision goes up
    // with it so that the change of picture can be noticed.
    material.Texture = std::make_shared<const Bitmap>(*texture->Image);
    ++material.TextureRevision;
  }
}

void Preview::InitializePreview() {
  SetPanelEnabled(false);
  dialogs_.ShowProgress(kInitializingPreview, false);
  dialogs_.ProcessEvents();
  dialogs_.SetBusyCursor(true);
  try {
    Scene.GLCamera.Position = {0, 0, 2000};
    Scene.DummyCubeTarget.Position = {0, 0, 0};
    if (!workspace_.PreviewMeshLoaded) {
      dialogs_.ShowProgress(kInitializingPreview, true);
      dialogs_.SetProgress(0, 1);
      dialogs_.ProcessEvents();
      LoadObject(workspace_.CurrentModel, workspace_.LoadAnimations);
      dialogs_.ShowProgress(kInitializingPreview, false);
      // Set only after LoadObject has returned: a load that threw leaves it false, so the next
      // call tries again instead of showing an empty scene as loaded.
      workspace_.PreviewMeshLoaded = true;
    }
    LoadSkins();
    Draw3D();
    // FillPresetList leaves nothing selected, so the first row is chosen here. Without presets
    // ApplyPreset(0) does nothing and the camera stays where it was placed above.
    if (presets.Count() > 0) presets.Selected = 0;
    ApplyPreset(0);
    // ResetPlayer hid Player and the actors during loading; they are shown again only now, once
    // placement and textures are ready.
    Scene.Player.Visible = true;
    for (SceneActor& actor : Scene.Actors) actor.Visible = true;
    int row = 0;
    // Row 0 is "None", so the search starts at 1. When no sequence matches, row keeps its 0 and
    // the model stands without an animation.
    for (int i = 1; i < animseq_selection.Count(); ++i)
      if (SameText(animseq_selection.Items[static_cast<size_t>(i)], "Breath1")) {
        row = i;
        break;
      }
    animseq_selection.Selected = animseq_selection.Count() > 0 ? row : -1;
    AnimSeqSelectionChange(row);
    SetPanelEnabled(true);
  } catch (const std::exception& error) {
    // The panel is enabled only as the last step of the try block, so after any error it stays
    // disabled. The cursor and progress window are put back below on both paths.
    dialogs_.MessageBox(error.what(), "Korvane", MsgIcon::None);
  }
  dialogs_.SetBusyCursor(false);
  dialogs_.CloseProgress();
}

void Preview::ClearActors() {
  for (SceneActor& actor : Scene.Actors) {
    actor.Mesh.Clear();
    actor.Animations.clear();
    actor.CurrentAnimation = -1;
    actor.AnimationMode = ActorAnimationMode::None;
    actor.StartFrame = actor.EndFrame = 0;
    actor.SetCurrentFrame(0);
  }
  Scene.GLCadencer1.Enabled = false;
  // Refilled from the actors, so this must come after their animations have been cleared, or the
  // list would still offer the old sequences.
  FillAnimationList(animseq_selection, Scene);
}

void Preview::LoadObject(const TModelo& model, bool /*loadAnimations*/) {
  WithContext("LoadObject: ", [&] {
    PreviewMeshName = model.Mesh.empty() ? model.MeshFile : model.Mesh;
    PreviewModelId = model.FileRef;
    ResetPlayer(Scene.Player);
    // Leaves every actor hidden and untextured. A caller other than InitializePreview must make
    // them visible itself.
    for (SceneActor& actor : Scene.Actors) ResetPlayer(actor);
    FillPresetList(presets, model);
    if (!model.Mesh.empty() || HasModelMeshFile(model)) {
      if (!ReadPackageMesh(PreviewMesh(), model, MeshFolder(), workspace_.ProgramFolder(),
                           dialogs_)) {
        // ReadPackageMesh has already shown the cause in its own box. The container may be partly
        // filled by then, so it and the actors are emptied before the error goes on.
        PreviewMesh().Clear();
        ClearActors();
        throw std::runtime_error("Mesh " + PreviewMeshName +
                                 " is invalid or does not exist, cannot preview it.");
      }
      BuildMesh();
    } else {
      // No mesh: nothing of an earlier model may stay on show.
      PreviewMesh().Clear();
      ClearActors();
    }
    // Placement comes from the model only after the mesh is in; ResetPlayer had set it to neutral
    // values, which remain if reading fails.
    Scene.Player.Scale = model.Scale;
    Scene.Player.PitchAngle = model.Pitch;
    Scene.Player.RollAngle = model.Roll;
    Scene.Player.TurnAngle = model.Turn;
    Scene.Player.Position = model.Offset;
    Scene.GLCamera.Position = {0, 0, 2000};
  });
}

void Preview::BuildMesh() {
  WithContext("BuildMesh: ", [&] {
    const TObjeto3D& mesh = PreviewMesh();
    const int64_t frames = static_cast<int64_t>(mesh.Frames().size());
    const int64_t faces = static_cast<int64_t>(mesh.Triangles().size());
    // Progress counts one step per frame, actor and face. With 8 actors, 10 frames and 100 faces
    // the maximum is 8000, and actor 2 at frame 5 reports (10 * 2 + 5) * 100 = 2500.
    const int maximum = static_cast<int>(frames * kSectionActorCount * faces);
    dialogs_.SetProgress(0, maximum);
    const std::vector<ActorAnimation> animations = ActorAnimationsOf(mesh);
    for (int k = 0; k < kSectionActorCount; ++k) {
      dialogs_.ProcessEvents();
      SceneActor& actor = Scene.Actors[static_cast<size_t>(k)];
      BuildActorMesh(mesh, k, actor.Mesh, [&](size_t f) {
        dialogs_.SetProgress(static_cast<int>((frames * k + static_cast<int64_t>(f)) * faces),
                             maximum);
      });
      actor.StartFrame = 0;
      // Frame numbers are inclusive, so 10 frames run from 0 to 9. Every actor gets the same range
      // and animations, which keeps the sections of one model in step.
      actor.EndFrame = static_cast<int>(frames) - 1;
      actor.SetCurrentFrame(0);
      actor.Animations = animations;
      actor.CurrentAnimation = -1;
    }
    FillAnimationList(animseq_selection, Scene);
    // Comes after the refill, because the row is checked against the new list.
    AnimSeqSelectionChange(0);
  });
}

void Preview::ResetPlayer(SceneObject& object) {
  WithContext("ResetPlayer: ", [&] {
    object.Position = {0, 0, 0};
    object.TurnAngle = 0;
    object.RollAngle = 0;
    object.PitchAngle = 0;
    object.Scale = {1, 1, 1};
    object.Visible = false;
  });
}

void Preview::ResetPlayer(SceneActor& actor) {
  // The cast picks the SceneObject overload; without it this function would call itself without
  // end.
  ResetPlayer(static_cast<SceneObject&>(actor));
  actor.Material.TextureEnabled = false;
}

void Preview::LoadSkins() {
  WithContext("LoadSkins: ", [&] {
    // The qualifier is needed: inside the class the plain name finds the member, which takes no
    // arguments and hides the free function.
    korvane::LoadSkins(workspace_.Tree, skin_selection, team_selection, face_selection);
  });
}

void Preview::LoadTeams() {
  WithContext("LoadTeams: ", [&] { korvane::LoadTeams(skin_selection, team_selection); });
}

void Preview::LoadFaces() {
  WithContext("LoadFaces: ", [&] { korvane::LoadFaces(skin_selection, face_selection); });
}

void Preview::ReloadSelections() {
  // The texts are taken before LoadSkins, which refills all three lists and would lose the
  // choices.
  const std::string skin = skin_selection.SelectedText();
  const std::string team = team_selection.SelectedText();
  const std::string face = face_selection.SelectedText();
  LoadSkins();
  // Teams and faces depend on the skin, so they are reloaded when the old skin is found at another
  // row than the one LoadSkins selected, and only then are their own texts looked up. A text that
  // is gone leaves the row chosen by the reload.
  if (int i = IndexOfText(skin_selection, skin); i >= 0 && i != skin_selection.Selected) {
    skin_selection.Selected = i;
    LoadTeams();
    LoadFaces();
  }
  if (int i = IndexOfText(team_selection, team); i >= 0) team_selection.Selected = i;
  if (int i = IndexOfText(face_selection, face); i >= 0) face_selection.Selected = i;
  Draw3D();
}

bool Preview::ShowTextureNode(const TreeNode& texture) {
  // A texture sits at level 3, below its section, which sits below its skin. Nodes at other levels
  // end up with a null skin and are refused below.
  const TreeNode* section = texture.Level() == 3 ? texture.Parent() : nullptr;
  const TreeNode* skin = section ? section->Parent() : nullptr;
  const auto& skins = skin_selection.Nodes;
  const auto found = std::find(skins.begin(), skins.end(), skin);
  if (!skin || found == skins.end()) return false;
  bool changed = false;
  WithContext("ShowTextureNode: ", [&] {
    // The skin must be switched first: the rows of the team and face lists searched below are
    // those of the selected skin.
    if (const int row = static_cast<int>(found - skins.begin()); row != skin_selection.Selected) {
      skin_selection.Selected = row;
      LoadTeams();
      LoadFaces();
      changed = true;
    }
    const TextureListEntries entries = ListEntriesOfTexture(texture);
    for (auto [list, text] :
         {std::pair{&team_selection, &entries.Team}, std::pair{&face_selection, &entries.Face}}) {
      const int row = IndexOfText(*list, *text);
      if (row >= 0 && row != list->Selected) {
        list->Selected = row;
        changed = true;
      }
    }
    if (changed) Draw3D();
  });
  return changed;
}

void Preview::SkinSelectionChange(int row) {
  WithContext("SkinSelectionChange: ", [&] {
    // A row outside the list becomes -1, no selection. Teams and faces are rebuilt before drawing,
    // so that Draw3D never combines the new skin with the old skin's rows.
    skin_selection.Selected = row >= 0 && row < skin_selection.Count() ? row : -1;
    LoadTeams();
    LoadFaces();
    Draw3D();
  });
}

void Preview::TeamSelectionChange(int row) {
  WithContext("TeamSelectionChange: ", [&] {
    team_selection.Selected = row >= 0 && row < team_selection.Count() ? row : -1;
    Draw3D();
  });
}

void Preview::FaceSelectionChange(int row) {
  WithContext("FaceSelectionChange: ", [&] {
    face_selection.Selected = row >= 0 && row < face_selection.Count() ? row : -1;
    Draw3D();
  });
}

void Preview::SetEnableMasking(bool ticked) {
  EnableMasking = ticked;
  Draw3D();
}

void Preview::SetHighRes(bool ticked) {
  HighRes = ticked;
  Draw3D();
}

void Preview::Draw3D() {
  // The workspace counts as busy for as long as lock lives, which is until the function is left,
  // by an exception too.
  BusyLock lock(workspace_);
  korvane::Draw3D(Scene, workspace_.CurrentModel, PreviewModelId, Selection(), EnableMasking,
                  dialogs_);
}

void Preview::MouseDown(int x, int y) {
  LastMouseX = x;
  LastMouseY = y;
  MouseCaptured = true;
}

void Preview::MouseMove(int x, int y, const PointerState& state) {
  WithContext("MouseMove: ", [&] {
    // The step is old position minus new: a pointer going from x 100 to 90 gives +10. The position
    // is stored afterwards, so each call passes only the movement since the last one.
    NavigateCamera(Scene, LastMouseX - x, LastMouseY - y, state);
    LastMouseX = x;
    LastMouseY = y;
  });
}

void Preview::MouseUp() {
  MouseCaptured = false;
}

void Preview::MouseWheel(int delta) {
  WithContext("MouseWheel: ", [&] { WheelZoom(Scene, delta); });
}

bool Preview::KeyPress(char key) {
  // The answer depends on AllowKeys alone: while it is set, characters without a placement command
  // count as taken too.
  if (!AllowKeys) return false;
  WithContext("KeyPress: ", [&] { PlacementKey(Scene, key, KeyIncrements); });
  return true;
}

void Preview::PresetDoubleClick(int row) {
  if (row >= 0 && row < presets.Count()) presets.Selected = row;
  // A double click outside the rows keeps the selection and applies the selected preset again.
  if (presets.HasSelection()) ApplyPreset(presets.Selected);
}

void Preview::ApplyPreset(int index) {
  korvane::ApplyPreset(Scene, workspace_.CurrentModel, index);
}

bool Preview::CanRemovePreset() const {
  return korvane::CanRemovePreset(presets);
}

void Preview::PresetNew() {
  NewPreset(presets, workspace_.CurrentModel, Scene, dialogs_);
}

void Preview::PresetRename() {
  RenamePreset(presets, workspace_.CurrentModel, dialogs_);
}

void Preview::PresetSetWithCurrentValues() {
  SetPresetWithCurrentValues(presets, workspace_.CurrentModel, Scene);
}

void Preview::PresetRemove() {
  RemovePreset(presets, workspace_.CurrentModel, Scene);
}

void Preview::PresetSave() {
  try {
    SavePresets(workspace_.CurrentModel, workspace_.ProgramFolder());
  } catch (const std::exception& error) {
    dialogs_.MessageBox(error.what(), "ERROR", MsgIcon::Error);
  }
}

void Preview::SaveDefaultPosition() {
  try {
    // Saves under the id noted by LoadObject, that is, the model whose placement Player was given.
    korvane::SaveDefaultPosition(workspace_.CurrentModel, PreviewModelId, Scene.Player,
                                 workspace_.ProgramFolder());
  } catch (const std::exception& error) {
    dialogs_.MessageBox(error.what(), "ERROR", MsgIcon::Error);
  }
}

void Preview::AnimSeqSelectionChange(int row) {
  WithContext("AnimSeqSelectionChange: ", [&] {
    if (row >= 0 && row < animseq_selection.Count()) animseq_selection.Selected = row;
    ApplyAnimationSelection(Scene, PreviewMesh(), row, AnimationStopped);
  });
}

void Preview::SetAnimationStopped(bool down) {
  // The flag is kept besides being applied, because AnimSeqSelectionChange passes it on when
  // another sequence is chosen.
  AnimationStopped = down;
  korvane::SetAnimationStopped(Scene, down);
}

std::array<std::string, 3> Preview::StatusTexts() const {
  const SceneObject& p = Scene.Player;
  // Rotation is listed as pitch, roll, turn, the order in which LoadObject takes the angles from
  // the model.
  return {FormatLocale("Scale=(%.2f %.2f %.2f)", {p.Scale.X, p.Scale.Y, p.Scale.Z}),
          FormatLocale("Position=(%.1f %.1f %.1f)", {p.Position.X, p.Position.Y, p.Position.Z}),
          FormatLocale("Rotation=(%.0f %.0f %.0f)", {p.PitchAngle, p.RollAngle, p.TurnAngle})};
}

}  // namespace korvane
