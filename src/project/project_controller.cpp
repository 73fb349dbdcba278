/*
 * Keeps the palettes in step with the tree by remaking out-of-date groups on a worker thread.
 * Changed leads to RequestPalettes, where PrepareJob takes a snapshot and StartJob hands it to the
 * worker; the worker leaves its result in output_ under mutex_, and Collect joins it and has Apply
 * write the result to the textures. madeFrom_ holds the picture each texture's result came from
 * and madeGroups_ the groups made, and together they tell what is current. One worker runs at a
 * time: a request meanwhile cancels it and sets again_.
 */
#include "project/project_controller.h"

#include <set>
#include <stdexcept>
#include <utility>

#include "platform/long_work.h"
#include "project/palettes.h"
#include "project/texture_tree.h"
#include "project/workspace.h"

namespace korvane {

namespace {

// How many times in a row a job is repeated because its result no longer fitted the project: the
// first and second misfit start another, the third does not.
constexpr int kMaxStaleRetries = 2;

using GroupKey = std::pair<std::vector<TObjetoTextura*>, bool>;

// Groups are the same only with the same textures in the same order and the same flag.
GroupKey KeyOf(const PaletteGroupPlan& group) {
  return {group.Members, group.Paletted};
}

}  // namespace

// Members are plain pointers that may outlive their textures, so Apply looks them up in a fresh
// plan before following one.
struct ProjectController::Job {
  unsigned Request = 0;
  PaletteJobInput Input;
  // Per group of Input: its member textures, in the order of the group's Pictures.
  std::vector<std::vector<TObjetoTextura*>> Members;
  std::vector<bool> Paletted;
};

ProjectController::ProjectController(Workspace& ws, ControllerView view)
    : ws_(ws), view_(std::move(view)) {}

ProjectController::~ProjectController() {
  Stop();
}

std::vector<TObjetoTextura*> ProjectController::ChangedPictures() const {
  std::vector<TObjetoTextura*> changed;
  ws_.Tree.ForEach([&](TreeNode& node) {
    TObjetoTextura* t = node.Texture();
    if (!t || !t->Image) return;
    // Compared by sharing, not by pixels. madeFrom_ keeps its own share of the picture, so an edit
    // has to move the texture to a new one, which shows here.
    const auto made = madeFrom_.find(t);
    if (made == madeFrom_.end() || !made->second.SharesWith(t->Image)) changed.push_back(t);
  });
  return changed;
}

void ProjectController::Changed(ProjectChange change, bool marksProject) {
  if (marksProject) ws_.ProjectModified = true;
  // The options affect every result, so forgetting what was made puts all groups into the next
  // job.
  if (change == ProjectChange::Options) {
    madeFrom_.clear();
    madeGroups_.clear();
  }
  const std::vector<TObjetoTextura*> edited = ChangedPictures();
  RequestPalettes();
  if (change == ProjectChange::Pictures && view_.ShowPictures && !edited.empty())
    view_.ShowPictures(edited);
  if (change == ProjectChange::Tree && view_.RefreshSelectors) view_.RefreshSelectors();
  if (view_.UpdateUndoMenu) view_.UpdateUndoMenu();
}

std::unique_ptr<ProjectController::Job> ProjectController::PrepareJob() const {
  const std::vector<PaletteGroupPlan> plan = PlanPaletteGroups(ws_.Tree, ws_.Options);
  const std::set<GroupKey> made(madeGroups_.begin(), madeGroups_.end());
  auto job = std::make_unique<Job>();
  job->Input.Options = ws_.Options;
  std::map<const void*, size_t> pictureOf;
  for (const PaletteGroupPlan& group : plan) {
    // A changed membership alone calls for a new palette, even when no picture changed.
    bool redo = !made.count(KeyOf(group));
    for (const TObjetoTextura* t : group.Members) {
      const auto from = madeFrom_.find(t);
      // With a picture, the result must come from that very one; without, the texture must be
      // recorded as having had none.
      const bool current = from != madeFrom_.end() && t->Processed &&
                           (t->Image ? from->second.SharesWith(t->Image) : !from->second);
      redo |= !current || !t->Palette;
    }
    if (!redo) continue;
    PaletteJobInput::Group input;
    input.Paletted = group.Paletted;
    for (TObjetoTextura* t : group.Members) {
      // Textures naming one file share one picture, and so its processed one.
      const void* key = t->Image ? static_cast<const void*>(t->Image.get()) : t->Processed.get();
      auto [at, added] = pictureOf.try_emplace(key, job->Input.Pictures.size());
      if (added) {
        const auto from = madeFrom_.find(t);
        // Without a picture the processed one is all there is, so it is kept. Otherwise it is kept
        // only if made from the present picture, and null has it made again.
        const bool keep =
            !t->Image || (from != madeFrom_.end() && from->second.SharesWith(t->Image));
        job->Input.Pictures.push_back({t->Image, keep ? t->Processed : nullptr});
      }
      // Two textures of one file in a group give one entry in Input.Pictures and the indices {0,
      // 0} here.
      input.Pictures.push_back(at->second);
    }
    job->Input.Groups.push_back(std::move(input));
    job->Members.push_back(group.Members);
    job->Paletted.push_back(group.Paletted);
  }
  if (job->Members.empty()) return nullptr;
  return job;
}

void ProjectController::RequestPalettes() {
  ++requests_;
  if (running_) {
    // Its result would be out of date: dropped, and one more job once it ends.
    cancel_ = true;
    again_ = true;
    return;
  }
  std::unique_ptr<Job> job = PrepareJob();
  // With no palette to make, the numbers can still be off: when the first of three textures with a
  // palette each is deleted, groups 1 and 2 become 0 and 1.
  if (job)
    StartJob(std::move(job));
  else
    Renumber();
}

void ProjectController::StartJob(std::unique_ptr<Job> job) {
  job->Request = requests_;
  // Cleared before the thread starts, or a cancel meant for the last job would stop this one.
  cancel_ = false;
  running_ = true;
  ++jobsStarted_;
  job_ = std::move(job);
  // The worker reads the job through this pointer, so job_ must stay alive until the thread is
  // joined.
  const PaletteJobInput* input = &job_->Input;
  worker_ = std::thread([this, input] {
    PaletteJobOutput output;
    try {
      output = RunPaletteJob(*input, cancel_);
    } catch (const std::exception&) {
      // Out of memory and the like: dropped here; the compile makes its palettes itself and
      // reports what goes wrong.
      output = PaletteJobOutput{};
      // Marked as cancelled so that the empty result is not applied.
      output.Cancelled = true;
    }
    {
      std::lock_guard lock(mutex_);
      output_ = std::move(output);
    }
    finished_.notify_all();
    // Called on the worker's thread with the output already in place. It must not wait for the
    // window's thread, which may be joining this one.
    if (view_.ResultReady) view_.ResultReady();
  });
}

void ProjectController::WaitForOutput() {
  std::unique_lock lock(mutex_);
  // The condition also covers an output stored before the wait began. With no job running this
  // would not return, so callers check running_ first.
  finished_.wait(lock, [this] { return output_.has_value(); });
}

void ProjectController::Collect() {
  // While held, a finished result simply stays in output_ until the last Hold is lifted.
  if (hold_ > 0) return;
  CollectFinished(true);
}

void ProjectController::CollectFinished(bool restart) {
  if (!running_) return;
  PaletteJobOutput output;
  {
    std::lock_guard lock(mutex_);
    if (!output_) return;
    output = std::move(*output_);
    output_.reset();
  }
  worker_.join();
  running_ = false;
  const std::unique_ptr<Job> job = std::move(job_);
  // A request made since the job started means its result is out of date, even if the worker
  // finished before it saw the cancel.
  const bool asked = job->Request == requests_;
  if (!output.Cancelled && asked) {
    if (Apply(*job, output)) {
      staleRetries_ = 0;
      if (view_.ShowPalettes) view_.ShowPalettes();
    } else if (++staleRetries_ <= kMaxStaleRetries) {
      again_ = true;
    }
  }
  if (!restart || !again_) return;
  again_ = false;
  if (std::unique_ptr<Job> next = PrepareJob())
    StartJob(std::move(next));
  else
    Renumber();
}

// Checks everything before it writes anything, so false leaves the textures untouched.
bool ProjectController::Apply(const Job& job, const PaletteJobOutput& output) {
  if (output.Processed.size() != job.Input.Pictures.size() ||
      output.Palettes.size() != job.Input.Groups.size())
    return false;
  // Still the project the job saw: the same groups, the same pictures.
  const std::vector<PaletteGroupPlan> plan = PlanPaletteGroups(ws_.Tree, ws_.Options);
  std::set<GroupKey> now;
  for (const PaletteGroupPlan& group : plan) now.insert(KeyOf(group));
  for (size_t g = 0; g < job.Members.size(); ++g) {
    // Compares addresses only; the members are followed below once the plan has shown that they
    // are still in the tree.
    if (!now.count({job.Members[g], job.Paletted[g]})) return false;
    const PaletteJobInput::Group& group = job.Input.Groups[g];
    for (size_t k = 0; k < group.Pictures.size(); ++k) {
      const SharedBitmap& seen = job.Input.Pictures[group.Pictures[k]].Image;
      const SharedBitmap& image = job.Members[g][k]->Image;
      if (seen ? !seen.SharesWith(image) : static_cast<bool>(image)) return false;
    }
  }
  for (size_t g = 0; g < job.Members.size(); ++g) {
    const PaletteJobInput::Group& group = job.Input.Groups[g];
    for (size_t k = 0; k < group.Pictures.size(); ++k) {
      TObjetoTextura* t = job.Members[g][k];
      t->Processed = output.Processed[group.Pictures[k]];
      t->Palette = std::make_unique<Palette>(output.Palettes[g]);
      madeFrom_[t] = t->Image;
    }
  }
  // Every group is current now: the ones just made, and the ones that needed nothing.
  madeGroups_.clear();
  // Only textures still in the plan are carried over, so a new texture at a deleted one's address
  // is not taken for it.
  std::map<const TObjetoTextura*, SharedBitmap> kept;
  for (const PaletteGroupPlan& group : plan) {
    madeGroups_.push_back(KeyOf(group));
    for (const TObjetoTextura* t : group.Members)
      if (auto from = madeFrom_.find(t); from != madeFrom_.end()) kept.insert(*from);
  }
  madeFrom_ = std::move(kept);
  Renumber();
  return true;
}

void ProjectController::Renumber() {
  const std::vector<PaletteGroupPlan> plan = PlanPaletteGroups(ws_.Tree, ws_.Options);
  for (size_t g = 0; g < plan.size(); ++g)
    for (TObjetoTextura* t : plan[g].Members) t->PaletteGroup = static_cast<int>(g);
}

void ProjectController::FinishPalettes(Dialogs& dialogs) {
  if (running_) {
    RunAside(dialogs, [this] { WaitForOutput(); });
    // Goes past Collect, so a Hold does not stop it, and starts no new job, as what is still
    // missing is made below.
    CollectFinished(false);
  }
  again_ = false;
  std::unique_ptr<Job> job = PrepareJob();
  if (!job) {
    Renumber();
    return;
  }
  const std::atomic<bool> never{false};
  const PaletteJobOutput output =
      ComputeAside(dialogs, [&] { return RunPaletteJob(job->Input, never); });
  if (!Apply(*job, output))
    throw std::runtime_error("The palettes could not be made: the project changed meanwhile.");
  if (view_.ShowPalettes) view_.ShowPalettes();
}

// Takes the palettes now in the tree as current, for when they were made by other means. The new
// request number has a running job's result dropped. A texture lacking its Processed or Palette is
// still remade by the next job.
void ProjectController::AdoptPalettes() {
  ++requests_;
  again_ = false;
  madeFrom_.clear();
  madeGroups_.clear();
  for (const PaletteGroupPlan& group : PlanPaletteGroups(ws_.Tree, ws_.Options)) {
    madeGroups_.push_back(KeyOf(group));
    for (TObjetoTextura* t : group.Members) madeFrom_[t] = t->Image;
  }
}

void ProjectController::ProjectReplaced() {
  madeFrom_.clear();
  madeGroups_.clear();
  staleRetries_ = 0;
  RequestPalettes();
}

bool ProjectController::PalettesCurrent() const {
  return !running_ && !PrepareJob();
}

void ProjectController::Hold(bool on) {
  // Holds nest: after two calls with true, the second call with false lets results in again.
  hold_ += on ? 1 : -1;
  if (hold_ < 0) hold_ = 0;
  if (hold_ == 0) Collect();
}

void ProjectController::Stop() {
  ++requests_;
  again_ = false;
  cancel_ = true;
  // Joined before output_ and job_ are cleared, since the worker uses both until it ends; after
  // that no lock is needed.
  if (worker_.joinable()) worker_.join();
  running_ = false;
  output_.reset();
  job_.reset();
}

void ProjectController::WaitUntilIdle() {
  // A loop because collecting one job may start the next.
  while (running_) {
    WaitForOutput();
    CollectFinished(true);
  }
}

}  // namespace korvane
