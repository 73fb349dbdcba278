// Where Linux players have Unreal Tournament: the native 469 patch and its user settings,
// the usual home folders, Steam libraries, and Wine prefixes (the default one, Lutris's and
// Heroic's). Each place is only looked at, never written; every file read is small and
// bounded, and a place that cannot be read is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct GameFolderCandidate {
  std::string Folder;
  // Where it was found, as the Settings dialog lists it ("Steam library", "Wine prefix").
  std::string Source;
  // Holds System64/ut-bin or System/ut-bin: the game runs without Wine.
  bool Native = false;
};

// The starting points of the search; empty ones are skipped.
struct GameSearchPlaces {
  std::string Home;
  std::string XdgDataHome;    // empty: Home/.local/share
  std::string XdgConfigHome;  // empty: Home/.config
  std::string WinePrefix;     // empty: Home/.wine
};

// The places from the environment (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, WINEPREFIX).
GameSearchPlaces GameSearchPlacesFromEnvironment();

// Every game folder found (it holds System and Textures), each once, in the order above.
std::vector<GameFolderCandidate> FindGameFolders(const GameSearchPlaces& places);

// The library folders a Steam libraryfolders.vdf lists (its "path" values, and the older
// numbered entries). Malformed text gives what was read before the fault.
std::vector<std::string> SteamLibraryFolders(std::string_view vdfText);

// The game folders the Paths lines of a UnrealTournament.ini point into: each pattern's
// folder, taken relative to systemFolder (the folder the file's paths start from), when it
// is a System or System64 folder, its parent.
std::vector<std::string> GameFoldersFromIniPaths(std::string_view iniText,
                                                 const std::string& systemFolder);

// The Wine prefixes Lutris (games/*.yml "prefix:") and Heroic (GamesConfig/*.json
// "winePrefix") configuration text names; one file's text at a time.
std::vector<std::string> PrefixesFromLutrisConfig(std::string_view ymlText);
std::vector<std::string> PrefixesFromHeroicConfig(std::string_view jsonText);

}  // namespace korvane
