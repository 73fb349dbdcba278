// Thumbnails of library skins: each skin drawn on its model by the offscreen renderer, kept in
// the program's cache folder under a name made from the package's place and modification
// stamp, so a changed package is drawn again and an unchanged one never is.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "skinlibrary/library_skin.h"

namespace korvane {

// "$XDG_CACHE_HOME/korvane", else "~/.cache/korvane".
std::string ProgramCacheFolder();

struct ThumbnailSettings {
  std::string ProgramFolder;  // the models
  std::string CacheFolder;    // thumbnails and the projects they are drawn from go below it
  std::string CliProgram;     // korvane-cli, which runs the renderer
  int Width = 160;
  int Height = 200;
};

// What one picture shows: the skin, one of its teams (-1: none), one of its faces ("": none).
struct ThumbnailView {
  int Team = -1;
  std::string Face;
};

struct ThumbnailJob {
  LibrarySkin Skin;
  ThumbnailView View;
};

// Where the job's picture is (or will be) cached.
std::string ThumbnailFile(const ThumbnailSettings& settings, const LibrarySkin& skin,
                          const ThumbnailView& view);

// The skin, then each team and each face: every picture a skin's entry offers.
std::vector<ThumbnailView> ViewsOf(const LibrarySkin& skin);

// Draws every job whose picture is not cached yet (all of one package from one project made
// once for it) and tells told(job index, picture, "") or told(job index, "", why) for each job,
// cached ones first. Skins whose model is not installed are told "model not installed", those
// without a package file "package not found".
void MakeThumbnails(const ThumbnailSettings& settings, const std::vector<ThumbnailJob>& jobs,
                    const std::function<void(size_t, const std::string&, const std::string&)>& told,
                    const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
