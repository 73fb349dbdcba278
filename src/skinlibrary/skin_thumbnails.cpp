/*
 * Turns a list of wanted pictures into PNG files in the cache folder and reports them through
 * told. MakeThumbnails first answers what needs no drawing, then has ProjectOf make or find one
 * project per package, writes one job line per picture and passes all lines to a single
 * RunRenderJobs call. Cache names are hashes of keys that include the package's modification
 * stamp, so a changed package gets new names; files under the old ones are not removed here.
 */
#include "skinlibrary/skin_thumbnails.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "models/catalogue.h"
#include "platform/files.h"
#include "platform/silent_dialogs.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "skinimport/archived_skin_package.h"
#include "skinimport/skin_package_import.h"
#include "skinlibrary/render_jobs.h"
#include "util/strings.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// Gives 16 hexadecimal digits whatever the text holds, so paths and "|" can go into a key that
// ends up as a file name. The arithmetic wraps at 64 bits. Changing either constant renames every
// cached file and project.
std::string Hash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  static const char* digits = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the right, four bits at a time, which keeps leading zeros: a value of 0x1f gives
  // fourteen zeros and "1f".
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = digits[h & 15];
  return out;
}

// The package's place and its state on disk: changes when the package (or its archive) does.
std::string PackageKey(const PackageLocation& location) {
  // Packages in one archive share File and stamp; Member is what tells them apart.
  return location.File + "|" + location.Member + "|" +
         std::to_string(files::ModificationStamp(location.File));
}

// The project the package's thumbnails are drawn from, made once per package state.
std::string ProjectOf(Workspace& ws, const ThumbnailSettings& settings, const LibrarySkin& skin) {
  // The key holds the package alone, not the skin, view or size, so all pictures of a package
  // share this project.
  const std::string folder =
      files::JoinPath(settings.CacheFolder, "projects/" + Hash(PackageKey(skin.Location)));
  if (files::DirectoryExists(folder))
    for (const std::string& name : files::ScanFolder(folder, ".kvr"))
      return files::JoinPath(folder, name);
  // The exception ends up in MakeThumbnails, which tells its text to each waiting job of the
  // package.
  TModelo* model = ws.Catalogue.FindByPrefixIgnoringCase(skin.ModelPrefix);
  if (!model) throw std::runtime_error("model not installed");
  const SkinPackage package =
      skin.Location.InArchive()
          ? ReadArchivedSkinPackage(skin.Location.File, skin.Location.Member)
          : ReadSkinPackage(skin.Location.File, skin.Location.IntFile.empty()
                                                    ? FindIntFile(skin.Location.File)
                                                    : skin.Location.IntFile);
  // Written aside and renamed, so a folder that exists always holds a whole project.
  const std::string temporary = folder + ".part";
  std::error_code ec;
  // Clears what an interrupted run may have left. Only the parent of the final folder is created
  // next, because a rename onto a folder with content fails.
  fs::remove_all(temporary, ec);
  fs::create_directories(fs::path(folder).parent_path(), ec);
  ImportSkinPackage(ws, package, *model, temporary, ProjectHooks{});
  SilentDialogs dialogs;
  // Saving must come before the rename: once the folder has its final name, later calls take it as
  // complete.
  SaveProject(ws, dialogs, false);
  fs::rename(temporary, folder, ec);
  if (ec) {
    fs::remove_all(temporary, ec);
    throw std::runtime_error("cannot keep the thumbnail's project in " + folder);
  }
  // The project was made under the ".part" name, so only the file name is taken from
  // ws.ProjectFile and joined to the final folder.
  return files::JoinPath(folder, files::ExtractFileName(ws.ProjectFile));
}

}  // namespace

std::string ProgramCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is passed over. With HOME unset or empty as well, the result is
  // "/tmp/.cache/korvane".
  if (cache && *cache == '/') return files::JoinPath(cache, "korvane");
  const char* home = std::getenv("HOME");
  return files::JoinPath(files::JoinPath(home && *home ? home : "/tmp", ".cache"), "korvane");
}

// Whatever changes the picture has to be in the key, or an old picture would be returned for a new
// setting. The plain skin at the default size ends in "|-1||160x200". Code and face are lowered so
// that spelling alone makes no second file. The package's stamp is read from disk on each call.
std::string ThumbnailFile(const ThumbnailSettings& settings, const LibrarySkin& skin,
                          const ThumbnailView& view) {
  const std::string key = PackageKey(skin.Location) + "|" + LowerCase(skin.Code) + "|" +
                          std::to_string(view.Team) + "|" + LowerCase(view.Face) + "|" +
                          std::to_string(settings.Width) + "x" + std::to_string(settings.Height);
  return files::JoinPath(settings.CacheFolder, "thumbnails/" + Hash(key) + ".png");
}

std::vector<ThumbnailView> ViewsOf(const LibrarySkin& skin) {
  // The inner braces make one default view, team -1 and no face, not an empty list. Teams and
  // faces are not combined: two teams and three faces give six views.
  std::vector<ThumbnailView> views{{}};
  for (int team : skin.Teams) views.push_back({team, {}});
  for (const LibraryFace& face : skin.Faces) views.push_back({-1, face.Key});
  return views;
}

void MakeThumbnails(const ThumbnailSettings& settings, const std::vector<ThumbnailJob>& jobs,
                    const std::function<void(size_t, const std::string&, const std::string&)>& told,
                    const std::atomic<bool>* stop) {
  // This pass needs no Workspace, so a fully cached list returns without reading the catalogue.
  // The cache is asked first: a picture already drawn is given even when its model is no longer
  // installed.
  std::vector<size_t> waiting;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const std::string file = ThumbnailFile(settings, jobs[i].Skin, jobs[i].View);
    if (files::FileExists(file))
      told(i, file, {});
    else if (!jobs[i].Skin.ModelInstalled())
      told(i, {}, "model not installed");
    else if (jobs[i].Skin.Location.File.empty())
      told(i, {}, "package not found");
    else
      waiting.push_back(i);
  }
  if (waiting.empty()) return;

  Workspace ws(settings.ProgramFolder);
  ws.Catalogue.SkipBroken = true;
  try {
    ws.RebuildCatalogue();
  } catch (const std::exception&) {
    // The entries read before the broken file stay; skins of other models say so below.
  }
  std::vector<std::string> lines;
  std::vector<size_t> jobOfLine;
  std::map<std::string, std::string> projects;  // package key -> project, or "" when it failed
  std::map<std::string, std::string> failures;
  for (size_t i : waiting) {
    // Looked at before each job, since making a project can take long. Returning here drops the
    // lines gathered so far; nothing is drawn and the remaining jobs are not told.
    if (stop && stop->load()) return;
    const ThumbnailJob& job = jobs[i];
    const std::string key = PackageKey(job.Skin.Location);
    // A package is tried once per call. The empty string remembers a failure, so its other jobs
    // get the same reason without a second import.
    if (!projects.count(key)) {
      try {
        projects[key] = ProjectOf(ws, settings, job.Skin);
      } catch (const std::exception& e) {
        projects[key] = "";
        failures[key] = e.what();
      }
    }
    if (projects[key].empty()) {
      told(i, {}, failures[key]);
      continue;
    }
    const std::string file = ThumbnailFile(settings, job.Skin, job.View);
    files::CreateDirectories(files::ExtractFilePath(file));
    std::vector<std::string> words = {
        projects[key],
        "-o",
        file,
        "--skin",
        job.Skin.Code,
        "--size",
        std::to_string(settings.Width) + "x" + std::to_string(settings.Height)};
    // Team 0 is a real team; only negative values mean none.
    if (job.View.Team >= 0) words.insert(words.end(), {"--team", std::to_string(job.View.Team)});
    if (!job.View.Face.empty()) words.insert(words.end(), {"--face", job.View.Face});
    lines.push_back(JobLine(words));
    jobOfLine.push_back(i);
  }
  // RunRenderJobs writes its job list into this folder, so it has to exist first.
  files::CreateDirectories(settings.CacheFolder);
  RunRenderJobs(
      settings.CliProgram, settings.ProgramFolder, settings.CacheFolder, lines,
      [&](size_t line, const std::string& picture, const std::string& why) {
        told(jobOfLine[line], picture, why);
      },
      stop);
}

}  // namespace korvane
