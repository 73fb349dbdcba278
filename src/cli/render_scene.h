// A project made ready to draw, without any OpenGL: loaded as compile loads it, its preview
// built as the window builds it, then the skins, teams, faces, camera preset, animation
// moment and turntable steps a render asks for applied to the scene.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/render_options.h"

namespace korvane {
class Dialogs;
class Preview;
class PreviewScene;
class WineRegistry;
class Workspace;
}  // namespace korvane

namespace korvane::cli {

// Which frames the scene shows: a sequence's frames first to first + count - 1, or the rest
// pose (count 1); the picture (or a turntable's first step) shows frame Start of them.
struct RenderAnimation {
  bool Playing = false;  // a sequence was chosen
  int First = 0;
  int Count = 1;
  int Start = 0;
  int IntervalMs = 100;  // per frame, at the sequence's own rate
};

class RenderProject {
 public:
  // project as given (made absolute here). Throws std::runtime_error when it cannot be
  // loaded or previewed; the reasons were told through dialogs.
  RenderProject(const std::string& project, const std::string& home, Dialogs& dialogs);
  ~RenderProject();
  RenderProject(const RenderProject&) = delete;
  RenderProject& operator=(const RenderProject&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Home() const { return home_; }
  Preview& ThePreview() { return *preview_; }
  const PreviewScene& Scene() const;

  // Every picture the options ask for, with the scene showing it when draw runs: one
  // (skin, team and face as given, else the project's first skin and its defaults) to
  // options.Output, or with several skins (or all) one per skin, team and face to
  // ManyOutputName. Throws std::runtime_error for a skin, team, face, preset or sequence the
  // project does not have (listing what it has) or a frame outside the sequence.
  void ForEachPicture(const RenderOptions& options,
                      const std::function<void(const std::string& output)>& draw);
  // The animation the options chose (applied to the scene by ForEachPicture).
  const RenderAnimation& Animation() const { return animation_; }
  // Step step of steps of a turntable: the model turned step/steps of a full turn about its
  // upright axis and, while a sequence plays, on its frame (Start + step) of the sequence.
  void ShowTurntableStep(int step, int steps);

 private:
  void ApplyCamera(const RenderOptions& options);
  void ApplyAnimation(const RenderOptions& options);
  void ShowAnimationFrame(int frame);

  std::string path_;
  std::string home_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<WineRegistry> registry_;
  std::unique_ptr<Preview> preview_;
  RenderAnimation animation_;
  struct Camera;
  std::unique_ptr<Camera> loaded_;
  // The view the turntable turns about the model, as the options left it.
  std::unique_ptr<Camera> camera_;
};

}  // namespace korvane::cli
