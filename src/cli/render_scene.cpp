#include "cli/render_scene.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "cli/cli_project.h"
#include "cli/program_folder.h"
#include "platform/registry.h"
#include "preview/preview.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

std::string Listing(const std::vector<std::string>& items, size_t from = 0) {
  std::string text;
  for (size_t i = from; i < items.size(); ++i) text += (text.empty() ? "" : ", ") + items[i];
  return text.empty() ? "none" : text;
}

constexpr const char* kTeamColours[] = {"Red", "Blue", "Green", "Gold"};

// The skin whose code (in its caption's parentheses), description (before them) or whole
// caption matches, ignoring case.
int FindSkin(const SelectionList& skins, const std::string& wanted) {
  for (int i = 0; i < skins.Count(); ++i) {
    const std::string& caption = skins.Items[static_cast<size_t>(i)];
    const std::string description = caption.substr(0, caption.rfind(" ("));
    if (SameText(SkinCodeOfCaption(caption), wanted) || SameText(caption, wanted) ||
        SameText(description, wanted))
      return i;
  }
  return -1;
}

// "< Default >" / "default", a team tag, its colour ("red"), or 0 to 3 / t_0 to t_3.
int FindTeam(const SelectionList& teams, const std::string& wanted) {
  std::string tag = wanted;
  if (SameText(wanted, "default")) tag = kDefaultTeamEntry;
  for (int t = 0; t < 4; ++t)
    if (SameText(wanted, kTeamColours[t]) || wanted == std::to_string(t) ||
        SameText(wanted, "t_" + std::to_string(t)))
      tag = std::string("<") + kTeamColours[t] + " Team>";
  for (int i = 0; i < teams.Count(); ++i)
    if (SameText(teams.Items[static_cast<size_t>(i)], tag)) return i;
  return -1;
}

int FindFace(const SelectionList& faces, const std::string& wanted) {
  const std::string name = SameText(wanted, "default") ? std::string(kDefaultTeamEntry) : wanted;
  for (int i = 0; i < faces.Count(); ++i)
    if (SameText(faces.Items[static_cast<size_t>(i)], name)) return i;
  return -1;
}

// A preset by its number (from 1, as the model extension counts them) or its name.
int FindPreset(const SelectionList& presets, const std::string& wanted) {
  int number = 0;
  if (ParseInteger(wanted, number))
    return number >= 1 && number <= presets.Count() ? number - 1 : -1;
  for (int i = 0; i < presets.Count(); ++i)
    if (SameText(presets.Items[static_cast<size_t>(i)], wanted)) return i;
  return -1;
}

// What a picture's name says for a skin ("dsrt"), a team ("default", "red") and a face.
std::string SkinPart(const std::string& caption) {
  const std::string code = SkinCodeOfCaption(caption);
  return code.empty() ? caption : code;
}

std::string TeamPart(const std::string& entry) {
  for (const char* colour : kTeamColours)
    if (SameText(entry, std::string("<") + colour + " Team>")) return LowerCase(colour);
  return SameText(entry, kDefaultTeamEntry) ? "default" : entry;
}

std::string FacePart(const std::string& entry) {
  return SameText(entry, kDefaultTeamEntry) ? "default" : entry;
}

// Rows of list: the one named, else all when many, else the one selected. A name the list
// lacks fails with what there is, or gives no rows when skipping.
template <typename Find>
std::vector<int> Rows(const SelectionList& list, const std::string& wanted, bool many, Find find,
                      const std::string& what, const std::string& where, bool skipMissing = false) {
  if (!wanted.empty()) {
    const int row = find(list, wanted);
    if (row < 0 && skipMissing) return {};
    if (row < 0)
      Fail("no " + what + " \"" + wanted + "\" in " + where + " (" + what +
           "s: " + Listing(list.Items) + ")");
    return {row};
  }
  if (many) {
    std::vector<int> all;
    for (int i = 0; i < list.Count(); ++i) all.push_back(i);
    return all;
  }
  return {list.HasSelection() ? list.Selected : 0};
}

}  // namespace

// Where the camera and the model stand; kept as loaded so that every render of a project
// read once starts from the same view, and as a render's options left it for its turntable.
struct RenderProject::Camera {
  SceneCamera Eye;
  DummyCube Target;
  SceneObject Player;
  int AnimationRow = 0;
  bool Stopped = false;

  static Camera Of(const Preview& p) {
    return {p.Scene.GLCamera, p.Scene.DummyCubeTarget, p.Scene.Player, p.animseq_selection.Selected,
            p.AnimationStopped};
  }
};

RenderProject::RenderProject(const std::string& project, const std::string& home, Dialogs& dialogs)
    : path_(std::filesystem::absolute(project).lexically_normal().string()), home_(home) {
  workspace_ = std::make_unique<Workspace>(CliProgramFolder(home));
  registry_ = std::make_unique<WineRegistry>();
  if (!OpenProject(*workspace_, *registry_, dialogs, path_))
    Fail("the project " + path_ + " could not be loaded");
  preview_ = std::make_unique<Preview>(*workspace_, dialogs, *registry_);
  preview_->InitializePreview();
  if (!preview_->PanelEnabled) Fail("the preview of " + path_ + " could not be built");
  loaded_ = std::make_unique<Camera>(Camera::Of(*preview_));
}

RenderProject::~RenderProject() = default;

const PreviewScene& RenderProject::Scene() const {
  return preview_->Scene;
}

void RenderProject::ApplyCamera(const RenderOptions& options) {
  Preview& p = *preview_;
  p.Scene.GLCamera = loaded_->Eye;
  p.Scene.DummyCubeTarget = loaded_->Target;
  p.Scene.Player = loaded_->Player;
  if (!options.Preset.empty()) {
    const int row = FindPreset(p.presets, options.Preset);
    if (row < 0)
      Fail("no camera preset \"" + options.Preset + "\" (presets: " + Listing(p.presets.Items) +
           ")");
    p.PresetDoubleClick(row);
  }
  camera_ = std::make_unique<Camera>(Camera::Of(p));
}

void RenderProject::ApplyAnimation(const RenderOptions& options) {
  Preview& p = *preview_;
  animation_ = {};
  p.SetAnimationStopped(loaded_->Stopped);
  p.AnimSeqSelectionChange(loaded_->AnimationRow);
  const int frames = static_cast<int>(p.PreviewMesh().Frames().size());
  if (!options.Sequence.empty()) {
    int row = -1;
    for (int i = 1; i < p.animseq_selection.Count(); ++i)
      if (SameText(p.animseq_selection.Items[static_cast<size_t>(i)], options.Sequence)) row = i;
    if (row < 0)
      Fail("no sequence \"" + options.Sequence +
           "\" in the model (sequences: " + Listing(p.animseq_selection.Items, 1) + ")");
    // Chosen in the list as the window's user would, then held still for each picture.
    p.SetAnimationStopped(true);
    p.AnimSeqSelectionChange(row);
    const SceneActor& actor = p.Scene.Actor(1);
    animation_.Playing = true;
    animation_.First = actor.CurrentFrame;
    animation_.Count = actor.PlayableFrameCount();
    animation_.IntervalMs = std::max(1, actor.Interval);
  } else if (options.Frame) {
    animation_.First = 0;
    animation_.Count = std::max(1, frames);
  }
  if (options.Frame) {
    if (*options.Frame >= animation_.Count) {
      const std::string range = std::to_string(animation_.Count - 1);
      Fail("--frame " + std::to_string(*options.Frame) + " is outside " +
           (animation_.Playing ? "the sequence \"" + options.Sequence + "\""
                               : std::string("the model's frames")) +
           " (0 to " + range + ")");
    }
    animation_.Start = *options.Frame;
  }
  if (animation_.Playing || options.Frame) ShowAnimationFrame(animation_.Start);
}

void RenderProject::ShowAnimationFrame(int frame) {
  for (SceneActor& actor : preview_->Scene.Actors)
    actor.SetCurrentFrame(animation_.First + frame % std::max(1, animation_.Count));
}

void RenderProject::ShowTurntableStep(int step, int steps) {
  if (animation_.Playing) ShowAnimationFrame(animation_.Start + step);
  if (!camera_) return;
  // Turning the camera the other way about the model's upright axis shows the model turned:
  // the light goes with the camera, so the picture is the same.
  PreviewScene& s = preview_->Scene;
  const Vector3f axis{0, 1, 0};
  const Vector3f pivot{s.Player.Position.X, 0, s.Player.Position.Z};
  const double degrees = -360.0 * step / std::max(1, steps);
  auto turned = [&](const Vector3f& point) {
    return Add(pivot, RotatedAbout(Subtract(point, pivot), axis, degrees));
  };
  s.GLCamera.Position = turned(camera_->Eye.Position);
  s.DummyCubeTarget.Position = turned(camera_->Target.Position);
  s.GLCamera.Up = RotatedAbout(camera_->Eye.Up, axis, degrees);
}

void RenderProject::ForEachPicture(const RenderOptions& options,
                                   const std::function<void(const std::string& output)>& draw) {
  Preview& p = *preview_;
  ApplyCamera(options);
  ApplyAnimation(options);
  const bool many = options.Many();
  std::vector<int> skins;
  if (options.Skins.empty()) {
    skins = Rows(p.skin_selection, "", many, FindSkin, "skin", "the project");
  } else {
    for (const std::string& skin : options.Skins) {
      const std::vector<int> row =
          Rows(p.skin_selection, skin, many, FindSkin, "skin", "the project");
      skins.push_back(row.front());
    }
  }
  int drawn = 0;
  for (const int skin : skins) {
    // The lists follow the skin as the window's do; one drawing of the textures per picture.
    p.skin_selection.Selected = skin;
    p.LoadTeams();
    p.LoadFaces();
    // Of many skins, those without the team or face asked for are left out.
    const std::vector<int> teams =
        Rows(p.team_selection, options.Team, many, FindTeam, "team", "the skin", many);
    const std::vector<int> faces =
        Rows(p.face_selection, options.Face, many, FindFace, "face", "the skin", many);
    for (const int team : teams)
      for (const int face : faces) {
        p.team_selection.Selected = team;
        p.face_selection.Selected = face;
        p.Draw3D();
        ++drawn;
        draw(many ? ManyOutputName(options.Output, SkinPart(p.skin_selection.SelectedText()),
                                   TeamPart(p.team_selection.SelectedText()),
                                   FacePart(p.face_selection.SelectedText()))
                  : options.Output);
      }
  }
  if (drawn == 0) {
    std::string wanted;
    if (!options.Team.empty()) wanted = "the team \"" + options.Team + "\"";
    if (!options.Face.empty())
      wanted += (wanted.empty() ? "" : " and ") + std::string("the face \"") + options.Face + "\"";
    Fail("no skin asked for has " + (wanted.empty() ? std::string("anything to draw") : wanted));
  }
}

}  // namespace korvane::cli
