// The preview as the main window drives it, without any widget: it holds the scene, the
// states of the tool column's lists and buttons and the mouse, and offers the operations the
// window's handlers call. Inputs that come from widgets (rows chosen, pointer positions and
// buttons, wheel steps, typed characters) are parameters; the window shows the states after
// each call. A renderer draws Scene.
//
// It works on the workspace's CurrentModel, Tree, PreviewMesh, PreviewMeshLoaded, GameFolder
// and busy lock; every message goes through the dialogs given.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "preview/camera.h"
#include "preview/preview_texturing.h"
#include "preview/scene.h"
#include "preview/selection_list.h"

namespace korvane {

class Dialogs;
class Registry;
class TModeloPart;
class TObjeto3D;
class TreeNode;
class Workspace;

class Preview {
 public:
  Preview(Workspace& workspace, Dialogs& dialogs, const Registry& registry);
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;

  PreviewScene Scene;

  std::string PreviewMeshName;
  std::string PreviewModelId;
  // The tool column and the view accept input only while this is set.
  bool PanelEnabled = false;
  // Told whenever PanelEnabled changes.
  std::function<void(bool enabled)> OnPanelEnabledChanged;

  SkinSelectionList skin_selection;
  SelectionList team_selection;
  SelectionList face_selection;
  bool EnableMasking = true;  // cbEnableMasking
  bool HighRes = false;       // cbHighRes: only with the project's "High-resolution textures"
  SelectionList animseq_selection;
  bool AnimationStopped = false;  // btn_animationstopped down
  SelectionList presets;
  bool AllowKeys = false;  // "Allow using above keys"
  int KeyIncrements = 0;   // "Small", "Medium", "Big"
  int LastMouseX = 0;
  int LastMouseY = 0;
  bool MouseCaptured = false;

  // The workspace's mesh container (created on first use).
  TObjeto3D& PreviewMesh();

  // Run when a project has been created or loaded. Errors are shown in a message box; the
  // panel then stays disabled.
  void InitializePreview();
  // Resets the actors, fills the preset list, reads and builds the mesh of model, places
  // Player and resets the camera. Throws "LoadObject: " + the cause.
  void LoadObject(const TModelo& model, bool loadAnimations);
  // The section actors' meshes and animations from PreviewMesh; refills the animation list
  // and applies "None". Throws "BuildMesh: " + the cause.
  void BuildMesh();
  // Position 0, no rotation, scale 1, texture off, hidden.
  void ResetPlayer(SceneObject& object);
  void ResetPlayer(SceneActor& actor);

  void LoadSkins();
  void LoadTeams();
  void LoadFaces();
  // After the project tree changed: the lists rebuilt, the previous choices picked again by
  // their text, then Draw3D.
  void ReloadSelections();
  void SkinSelectionChange(int row);
  void TeamSelectionChange(int row);
  void FaceSelectionChange(int row);
  void SetEnableMasking(bool ticked);
  void SetHighRes(bool ticked);
  // "Refresh" and every other caller that wants the textures redrawn.
  void Draw3D();

  void MouseDown(int x, int y);
  void MouseMove(int x, int y, const PointerState& state);
  void MouseUp();
  // Zooms; the event counts as handled.
  void MouseWheel(int delta);
  // True when the character was taken (keys allowed): it must not reach any text field.
  bool KeyPress(char key);
  void SetIncrements(int keyIncrements) { KeyIncrements = keyIncrements; }

  void PresetDoubleClick(int row);
  void ApplyPreset(int index);
  bool CanRemovePreset() const;
  void PresetNew();
  void PresetRename();
  void PresetSetWithCurrentValues();
  void PresetRemove();
  // Errors (file, archive) are shown in an "ERROR" box; nothing changes then.
  void PresetSave();
  void SaveDefaultPosition();

  void AnimSeqSelectionChange(int row);
  void SetAnimationStopped(bool down);
  // One cadencer tick.
  void Progress(double seconds) { Scene.Progress(seconds); }

  // The texture model section `section` (1 to 8) shows for the current lists, and that
  // section of the current model; nullptr when there is none.
  TObjetoTextura* ShownTexture(int section) const;
  const TModeloPart* SectionPart(int section) const;
  // Its name in the model ("Body"), or its number when the model has no such section.
  std::string SectionName(int section) const;

  // While a stroke on the model goes on: the sections showing one of these textures show
  // its working image as it is now (the next Draw3D shows the processed picture again).
  void ShowPainted(const std::vector<TObjetoTextura*>& textures);
  // The lists follow the tree: the skin, team and face under which the texture node's texture
  // is on the model are selected, then the textures redrawn. False (nothing done) when they
  // already were, or when the node is not a texture of a listed skin.
  bool ShowTextureNode(const TreeNode& texture);

  // The preview status line: scale, position, rotation of Player.
  std::array<std::string, 3> StatusTexts() const;

 private:
  void SetPanelEnabled(bool enabled);
  TextureSelection Selection() const;
  std::string MeshFolder() const;
  void ClearActors();

  Workspace& workspace_;
  Dialogs& dialogs_;
  const Registry& registry_;
};

}  // namespace korvane
