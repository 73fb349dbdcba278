// What follows each command on the open project, in one place and without widgets: the
// project's modified state, the palettes (made aside, for the palette groups the command
// changed), the pictures and palettes on the model, the selectors, the undo menu. The window
// runs a command, then tells the controller what kind of change it made; the window only
// draws what the controller asks for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "image/shared_bitmap.h"
#include "project/palette_job.h"

namespace korvane {

class Dialogs;
class Workspace;
struct TObjetoTextura;

// What the controller asks of the window; any may be empty.
struct ControllerView {
  // Edited pictures, to be shown on the model at once (before their palettes exist).
  std::function<void(const std::vector<TObjetoTextura*>& textures)> ShowPictures;
  // The palettes changed: redraw what shows them (the model's textures, masking's look).
  std::function<void()> ShowPalettes;
  // Skins, sections or textures came or went: the preview's selectors.
  std::function<void()> RefreshSelectors;
  std::function<void()> UpdateUndoMenu;
  // Called on the palette job's own thread when its result is ready: the window then calls
  // Collect on its own thread (a queued call).
  std::function<void()> ResultReady;
};

enum class ProjectChange {
  Pictures,  // texture pictures changed (a stroke, a revert, a reload, an undo)
  Tree,      // skins, sections or textures added, removed or renamed
  Options,   // the corrections or the palette mode: every palette again
};

class ProjectController {
 public:
  ProjectController(Workspace& ws, ControllerView view);
  ~ProjectController();
  ProjectController(const ProjectController&) = delete;
  ProjectController& operator=(const ProjectController&) = delete;

  // Runs what follows a command, in this order: the project marked modified (marksProject),
  // palettes asked for, edited pictures shown, selectors (Tree), the undo menu. Never waits
  // for palettes.
  void Changed(ProjectChange change, bool marksProject = true);
  // The palettes of the groups whose pictures or members changed since the last ones, made on
  // the job's thread. A request while a job runs drops that job's result and asks again
  // once it ends, so repeated requests make one more job, not many.
  void RequestPalettes();
  // On the window's thread: applies a finished job's result when it is still current (nothing
  // changed since it started) and starts the next job when one was asked for meanwhile.
  void Collect();
  // Every texture's palette up to date now: waits for a running job, then makes what is
  // still missing, aside (dialogs lets the window's events run). For the compile.
  void FinishPalettes(Dialogs& dialogs);
  // After the palettes were made in full by other means: taken as current, and a running
  // job's result dropped.
  void AdoptPalettes();
  // A new project is in place (a load, a package opened): every palette is made again aside,
  // and a running job's result, made for the project before, is dropped. Never waits.
  void ProjectReplaced();
  // Textures whose picture or group changed since their palette was made.
  bool PalettesCurrent() const;
  bool JobRunning() const { return running_; }
  // Jobs started so far (repeated requests are coalesced).
  int JobsStarted() const { return jobsStarted_; }
  // While held (a compile reading the palettes aside), results wait instead of being applied.
  void Hold(bool on);
  // Drops the running job and waits for its thread (before the project goes away).
  void Stop();
  // Waits for each job in turn and collects it, until none runs (headless callers, tests).
  void WaitUntilIdle();

 private:
  struct Job;
  // The job for what changed, or nothing when all is current.
  std::unique_ptr<Job> PrepareJob() const;
  void StartJob(std::unique_ptr<Job> job);
  // Takes the finished job's output; nothing when none is ready.
  std::unique_ptr<Job> TakeFinished();
  // True when applied (still current).
  bool Apply(const Job& job, const PaletteJobOutput& output);
  // Blocks until the running job's output is there.
  void WaitForOutput();
  // Collect's work; restart: start the job asked for meanwhile.
  void CollectFinished(bool restart);
  // PaletteGroup of every texture from the groups as they are now.
  void Renumber();
  std::vector<TObjetoTextura*> ChangedPictures() const;

  Workspace& ws_;
  ControllerView view_;
  // The picture each texture's Processed was made from (shared: an edit copies it away, so a
  // change shows as a different picture), and the groups the palettes were made for.
  std::map<const TObjetoTextura*, SharedBitmap> madeFrom_;
  std::vector<std::pair<std::vector<TObjetoTextura*>, bool>> madeGroups_;
  // Each request counts; a result is current when no request came after its job started.
  unsigned requests_ = 0;
  bool running_ = false;
  bool again_ = false;
  // Results found stale though no request came (a change not told): retried a few times.
  int staleRetries_ = 0;
  int hold_ = 0;
  int jobsStarted_ = 0;
  std::unique_ptr<Job> job_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::optional<PaletteJobOutput> output_;
};

}  // namespace korvane
