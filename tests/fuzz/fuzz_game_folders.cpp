// The launcher and game settings files the game folder search reads: Steam's library list,
// the game's INI Paths, Lutris's and Heroic's settings. None may crash, hang or grow without
// bound, and every path they give comes from the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project/game_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bounded = [&](const auto& list) {
    if (list.size() > 256) std::abort();
    for (const std::string& item : list)
      if (item.empty() || item.size() > size + 64) std::abort();
  };
  bounded(korvane::SteamLibraryFolders(text));
  for (const std::string& folder : korvane::GameFoldersFromIniPaths(text, "/game/System"))
    if (folder.empty() || folder.size() > size + 32) std::abort();
  bounded(korvane::PrefixesFromLutrisConfig(text));
  bounded(korvane::PrefixesFromHeroicConfig(text));
  return 0;
}
