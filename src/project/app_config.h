// The program's own settings: the configuration file beside the program, the recent
// projects list, the command line, where the program folder is, and where the game is.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class IniFile;
class Registry;

inline constexpr const char* kConfigFileName = "korvane.ini";
inline constexpr const char* kConfigSection = "Configuration";
inline constexpr const char* kLoadAnimationsKey = "LoadAnimations";
inline constexpr const char* kGameFolderKey = "UnrealTournamentDirectory";
inline constexpr const char* kRecentSection = "MRU";
inline constexpr const char* kGameFolderFallback = "C:\\UnrealTournament";
inline constexpr const char* kWindowSection = "Window";

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Full paths of recent projects in menu order, oldest first; at most Limit entries.
class RecentList {
 public:
  static constexpr std::size_t Limit = 10;

  // Appends a new path (dropping from the front beyond Limit) or moves a known one to the end.
  void Add(const std::string& path);
  void Remove(const std::string& path);
  void Clear() { items_.clear(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<std::string>& Items() const { return items_; }

  // Keys "Item_0", "Item_1", ... of the "MRU" section, in index order.
  void Load(const IniFile& ini);
  // Erases the section and writes every entry again.
  void Store(IniFile& ini) const;

 private:
  std::vector<std::string> items_;
};

// What the configuration file holds; the defaults are what a missing file reads as.
// The addresses a UMOD installer names for the game it requires (section "UMOD", keys
// "ProductURL", "VersionURL", "DeveloperURL"); read only, the user may set them by hand.
struct UmodRequirementAddresses {
  std::string ProductUrl = "http://www.unrealtournament.com/";
  std::string VersionUrl = "http://www.unrealtournament.com/";
  std::string DeveloperUrl = "http://www.epicgames.com/";
};

struct AppConfig {
  bool LoadAnimations = true;
  std::string UnrealTournamentDirectory;
  RecentList Recent;
  UmodRequirementAddresses UmodRequirement;
};

std::string ConfigFilePath(const std::string& programFolder);

// A missing or unreadable file gives the defaults.
AppConfig ReadAppConfig(const std::string& programFolder);
// Each writer reads the file again and changes only its own keys, so a hand-edited key or
// one written by the other writer survives. Throws ConfigError when the file cannot be read
// (it is then left alone) or written.
void WriteLoadAnimations(const std::string& programFolder, bool value);
void WriteRecentList(const std::string& programFolder, const RecentList& recent);

// The main window as the user left it (section "Window"): geometry and dock layout as the
// toolkit encodes them, advanced mode and the editor's zoom entry.
struct WindowSettings {
  std::string Geometry;
  std::string DockState;
  bool AdvancedMode = false;
  std::string Zoom;
  // The docked panels' widths in thousandths of the window's width ("188,406"): the layout
  // is scaled to the window it opens in, not restored in pixels meant for another size.
  std::string DockShares;
};
WindowSettings ReadWindowSettings(const std::string& programFolder);
void WriteWindowSettings(const std::string& programFolder, const WindowSettings& settings);

// What the Settings dialog edits: the game folder, "Load Animations" and the UMOD
// requirement addresses, written together.
void WriteGameSettings(const std::string& programFolder, const std::string& gameFolder,
                       bool loadAnimations, const UmodRequirementAddresses& umod);

// The command line of the desktop program (without the program name).
struct CommandLine {
  bool UpdateExtensions = false;  // "/updatekvre" in first position, any letter case
  std::string Home;               // --home DIR; empty when not given
  std::string ProjectFile;        // a project (".kvr") to open at start-up
  bool ShowHelp = false;
};

class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string CommandLineUsage();

// Where the program keeps its files, in order of preference: --home, KORVANE_HOME, the
// executable's folder when writable, $XDG_DATA_HOME/korvane, ~/.local/share/korvane.
struct ProgramFolderSources {
  std::string HomeOption;
  std::string HomeEnvironment;
  std::string ExecutableFolder;
  std::string XdgDataHome;
  std::string UserHome;
};

ProgramFolderSources ProgramFolderSourcesFromEnvironment(std::string homeOption,
                                                         std::string executableFolder);
// The chosen folder, absolute, without a trailing separator. Throws ConfigError when no
// choice is possible.
std::string ChooseProgramFolder(const ProgramFolderSources& sources);
// Chooses the folder and creates it when missing. Throws ConfigError with the reason.
std::string ResolveProgramFolder(const ProgramFolderSources& sources);

// The game's folder as the registry's "unreal" link handler names it (the text before
// "\System\UnrealTournament.exe", an opening quotation mark dropped), else the fallback.
std::string DetectGameFolder(const Registry& registry);
// The configured folder, or the detected one when the configuration has none; one trailing
// separator removed; a Windows path mapped into the Wine prefix when mapIntoPrefix is set.
std::string FindGameFolder(std::string_view configured, const Registry& registry,
                           bool mapIntoPrefix);

// Why folder cannot be used as the game folder (it must hold "System" and "Textures",
// found ignoring case; a Windows installation under Wine and a native Linux one, with
// System64/ut-bin or System/ut-bin, both do); empty when it can.
std::string GameFolderProblem(const std::string& folder);
// The folder holds a native Linux installation of the game.
bool IsNativeGameFolder(const std::string& folder);

// Makes the desktop know the model extension file types; never replaces what is there.
void RegisterFileTypes();

}  // namespace korvane
