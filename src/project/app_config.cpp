/*
 * Turns the settings file, the command line, the environment and the registry into the program's
 * options and folders, and writes changed settings back. The readers and writers take the program
 * folder as an argument and find the settings file inside it, so the folder from
 * ResolveProgramFolder is needed before them. Readers answer a failed load with defaults, while
 * writers load, change their keys and save, with LoadForUpdate and SaveConfig turning failures
 * into ConfigError. Nothing is cached between calls; RecentList is the one type here that holds
 * data, and it moves to and from the file through an IniFile.
 */
#include "project/app_config.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

constexpr std::string_view kRecentKeyPrefix = "Item_";
constexpr std::string_view kGameExecutable = "\\System\\UnrealTournament.exe";
constexpr const char* kUnrealHandlerKey = "\\unreal\\Shell\\open\\command";

// An unset variable and one set to nothing both come back empty, so callers need a single empty()
// test.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsWritableFolder(const std::string& folder) {
  return !folder.empty() && files::DirectoryExists(folder) && access(folder.c_str(), W_OK) == 0;
}

// An installed program's folder (/usr/bin, /usr/local/bin, /usr/libexec/...) is shared by
// every user and owned by the package manager: even when it is writable (for root), the
// configuration and model extensions must not land there.
bool IsSystemFolder(const std::string& folder) {
  // The character after the prefix must be the end or a slash: "/usr/bin" matches "/usr", but
  // "/usrdata" does not. For the same reason "/lib" does not cover "/lib64", which needs its own
  // entry.
  for (const char* system : {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/etc"}) {
    const std::size_t n = std::strlen(system);
    if (folder.compare(0, n, system) == 0 && (folder.size() == n || folder[n] == '/')) return true;
  }
  return false;
}

// Works on the text alone, so the folder need not exist yet and symbolic links are not followed.
// With "/home/u" as the current directory, "data/../kv/" becomes "/home/u/kv". The root "/" keeps
// its slash because the loop stops at one character.
std::string Normalized(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  // When the current directory cannot be determined the given text is used, which may leave the
  // result relative.
  if (error) path = folder;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The file as it is now; a file that exists but cannot be read is not overwritten, since
// the user's other settings would be lost.
IniFile LoadForUpdate(const std::string& path, std::string_view what) {
  // The text in what becomes the subject of "was not saved" in the message, so callers pass a noun
  // phrase.
  try {
    return IniFile::Load(path);
  } catch (const IniError& error) {
    throw ConfigError("The configuration file " + path + " could not be read (" + error.what() +
                      "); " + std::string(what) + " was not saved.");
  }
}

void SaveConfig(const IniFile& ini, const std::string& path, std::string_view what) {
  // Catches every standard exception, not just IniError, so that callers have only ConfigError to
  // handle.
  try {
    ini.Save(path);
  } catch (const std::exception& error) {
    throw ConfigError("The configuration file " + path + " could not be written (" + error.what() +
                      "); " + std::string(what) + " was not saved.");
  }
}

}  // namespace

// Removing first keeps entries unique and makes a known path the newest. An eleventh entry then
// pushes out one from the front, where the oldest is.
void RecentList::Add(const std::string& path) {
  Remove(path);
  items_.push_back(path);
  if (items_.size() > Limit) items_.erase(items_.begin(), items_.end() - Limit);
}

// Paths are compared exactly, so two spellings of one file count as two entries.
void RecentList::Remove(const std::string& path) {
  items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
}

// Gaps in the numbering do no harm, since the numbers serve only for sorting. Keys that do not fit
// the pattern and entries with an empty value are skipped.
void RecentList::Load(const IniFile& ini) {
  std::vector<std::pair<int64_t, std::string>> stored;
  for (const std::string& key : ini.ReadSectionKeys(kRecentSection)) {
    if (!StartsWithText(key, kRecentKeyPrefix)) continue;
    int64_t index = 0;
    std::string_view digits = std::string_view(key).substr(kRecentKeyPrefix.size());
    // Signs are refused before parsing, so "Item_-1" and "Item_+1" are not taken as entries.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+' ||
        !ParseInteger(digits, index))
      continue;
    std::string value = ini.ReadString(kRecentSection, key);
    if (!value.empty()) stored.emplace_back(index, std::move(value));
  }
  // Sorted by number because text order would put "Item_10" before "Item_2". Entries with equal
  // numbers keep the order in which they were read.
  std::stable_sort(stored.begin(), stored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  items_.clear();
  // Going through Add applies its rules to a hand-edited file too: of a repeated path the last
  // place counts, and of twelve different paths the first two are dropped.
  for (const auto& [index, path] : stored) Add(path);
}

void RecentList::Store(IniFile& ini) const {
  // Without this, a list that shrank from five entries to three would leave the old "Item_3" and
  // "Item_4" behind, to be loaded again next time.
  ini.EraseSection(kRecentSection);
  for (std::size_t i = 0; i < items_.size(); ++i)
    ini.WriteString(kRecentSection, Format("Item_%d", {static_cast<int>(i)}), items_[i]);
}

std::string ConfigFilePath(const std::string& programFolder) {
  return files::JoinPath(programFolder, kConfigFileName);
}

AppConfig ReadAppConfig(const std::string& programFolder) {
  AppConfig config;
  IniFile ini;
  try {
    ini = IniFile::Load(ConfigFilePath(programFolder));
  } catch (const IniError&) {
    return config;
  }
  config.LoadAnimations = ini.ReadBool(kConfigSection, kLoadAnimationsKey, true);
  config.UnrealTournamentDirectory = ini.ReadString(kConfigSection, kGameFolderKey);
  config.Recent.Load(ini);
  UmodRequirementAddresses& umod = config.UmodRequirement;
  // Each address is passed as its own default, so a missing key keeps the built-in value from the
  // header.
  umod.ProductUrl = ini.ReadString("UMOD", "ProductURL", umod.ProductUrl);
  umod.VersionUrl = ini.ReadString("UMOD", "VersionURL", umod.VersionUrl);
  umod.DeveloperUrl = ini.ReadString("UMOD", "DeveloperURL", umod.DeveloperUrl);
  return config;
}

void WriteLoadAnimations(const std::string& programFolder, bool value) {
  const std::string path = ConfigFilePath(programFolder);
  IniFile ini = LoadForUpdate(path, "the \"Load Animations\" setting");
  ini.WriteBool(kConfigSection, kLoadAnimationsKey, value);
  SaveConfig(ini, path, "the \"Load Animations\" setting");
}

void WriteRecentList(const std::string& programFolder, const RecentList& recent) {
  const std::string path = ConfigFilePath(programFolder);
  IniFile ini = LoadForUpdate(path, "the recent projects list");
  recent.Store(ini);
  SaveConfig(ini, path, "the recent projects list");
}

std::string GameFolderProblem(const std::string& folder) {
  if (folder.empty()) return "No game folder is set.";
  if (!files::DirectoryExists(folder)) return "The game folder " + folder + " does not exist.";
  std::vector<std::string> missing;
  for (const char* sub : {"System", "Textures"}) {
    // A plain file named like the subfolder counts as missing too.
    const std::optional<std::string> found = files::ResolveInFolder(folder, sub);
    if (!found || !files::DirectoryExists(*found)) missing.push_back(sub);
  }
  if (missing.empty()) return {};
  std::string names = "\"" + missing.front() + "\"";
  // Naming the first and last entries covers the whole list only because two subfolders are
  // checked; a third would need a different sentence here.
  if (missing.size() > 1) names += " and \"" + missing.back() + "\"";
  return "The folder " + folder + " is not an Unreal Tournament folder: it has no " + names +
         (missing.size() > 1 ? " folders." : " folder.");
}

bool IsNativeGameFolder(const std::string& folder) {
  // A System64 without the binary does not settle the matter: the loop goes on to System before
  // answering no.
  for (const char* sub : {"System64", "System"}) {
    const std::optional<std::string> system = files::ResolveInFolder(folder, sub);
    if (!system) continue;
    if (const auto binary = files::ResolveInFolder(*system, "ut-bin");
        binary && files::FileExists(*binary))
      return true;
  }
  return false;
}

WindowSettings ReadWindowSettings(const std::string& programFolder) {
  WindowSettings settings;
  IniFile ini;
  try {
    ini = IniFile::Load(ConfigFilePath(programFolder));
  } catch (const IniError&) {
    return settings;
  }
  settings.Geometry = ini.ReadString(kWindowSection, "Geometry");
  settings.DockState = ini.ReadString(kWindowSection, "DockState");
  settings.AdvancedMode = ini.ReadBool(kWindowSection, "AdvancedMode", false);
  settings.Zoom = ini.ReadString(kWindowSection, "Zoom");
  settings.DockShares = ini.ReadString(kWindowSection, "DockShares");
  return settings;
}

void WriteWindowSettings(const std::string& programFolder, const WindowSettings& settings) {
  const std::string path = ConfigFilePath(programFolder);
  IniFile ini = LoadForUpdate(path, "the window layout");
  // The key names are spelled out here and in ReadWindowSettings and must stay the same in both.
  ini.WriteString(kWindowSection, "Geometry", settings.Geometry);
  ini.WriteString(kWindowSection, "DockState", settings.DockState);
  ini.WriteBool(kWindowSection, "AdvancedMode", settings.AdvancedMode);
  ini.WriteString(kWindowSection, "Zoom", settings.Zoom);
  ini.WriteString(kWindowSection, "DockShares", settings.DockShares);
  SaveConfig(ini, path, "the window layout");
}

void WriteGameSettings(const std::string& programFolder, const std::string& gameFolder,
                       bool loadAnimations, const UmodRequirementAddresses& umod) {
  const std::string path = ConfigFilePath(programFolder);
  // One load and one save cover all five values, so a failure is reported once for the whole
  // dialog.
  IniFile ini = LoadForUpdate(path, "the settings");
  ini.WriteString(kConfigSection, kGameFolderKey, gameFolder);
  ini.WriteBool(kConfigSection, kLoadAnimationsKey, loadAnimations);
  ini.WriteString("UMOD", "ProductURL", umod.ProductUrl);
  ini.WriteString("UMOD", "VersionURL", umod.VersionUrl);
  ini.WriteString("UMOD", "DeveloperURL", umod.DeveloperUrl);
  SaveConfig(ini, path, "the settings");
}

// Options may come in any order apart from "/updatekvre". For example "/UpdateKVRE --home /data
// a.kvr" sets the update flag, the folder and the project. A repeated --home overrides the earlier
// one, and --help does not end parsing, so a bad argument after it still throws.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i == 0 && LowerCase(arg) == "/updatekvre") {
      result.UpdateExtensions = true;
    } else if (arg == "--home") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        throw CommandLineError("--home needs a folder");
      // The increment consumes the folder, so the loop does not look at it again as an argument of
      // its own.
      result.Home = args[++i];
    } else if (arg.starts_with("--home=")) {
      result.Home = arg.substr(7);
      if (result.Home.empty()) throw CommandLineError("--home needs a folder");
    } else if (arg == "--help" || arg == "-h") {
      result.ShowHelp = true;
    } else if (SameText(arg, "/updatekvre")) {
      throw CommandLineError("/updatekvre must be the first argument");
    } else if (EndsWithText(arg, ".kvr") && result.ProjectFile.empty()) {
      // Only the first project is accepted; a second one fails this test and is reported as an
      // unknown argument.
      result.ProjectFile = arg;
    } else {
      throw CommandLineError("unknown argument \"" + arg + "\"");
    }
  }
  return result;
}

std::string CommandLineUsage() {
  return "Usage: korvane [/updatekvre] [--home DIR] [PROJECT.kvr]\n"
         "  /updatekvre  rewrite and compress the installed model extensions while loading them\n"
         "  --home DIR   keep the configuration and the model extensions in DIR\n"
         "  PROJECT.kvr  open this project at start-up\n";
}

// Collects every input of the choice in one struct, so ChooseProgramFolder itself never reads the
// environment.
ProgramFolderSources ProgramFolderSourcesFromEnvironment(std::string homeOption,
                                                         std::string executableFolder) {
  ProgramFolderSources sources;
  sources.HomeOption = std::move(homeOption);
  sources.HomeEnvironment = Environment("KORVANE_HOME");
  sources.ExecutableFolder = std::move(executableFolder);
  sources.XdgDataHome = Environment("XDG_DATA_HOME");
  sources.UserHome = Environment("HOME");
  return sources;
}

std::string ChooseProgramFolder(const ProgramFolderSources& sources) {
  // A folder the user named is taken without a writability test and does not fall through to the
  // next source; if it cannot be created, ResolveProgramFolder reports it.
  if (!sources.HomeOption.empty()) return Normalized(sources.HomeOption);
  if (!sources.HomeEnvironment.empty()) return Normalized(sources.HomeEnvironment);
  // With the program in "/usr/bin", XDG_DATA_HOME unset and HOME as "/home/u", this test fails and
  // the result is "/home/u/.local/share/korvane".
  if (IsWritableFolder(sources.ExecutableFolder) && !IsSystemFolder(sources.ExecutableFolder))
    return Normalized(sources.ExecutableFolder);
  // Relative values of XDG_DATA_HOME are invalid and ignored.
  if (!sources.XdgDataHome.empty() && sources.XdgDataHome.front() == '/')
    return Normalized(files::JoinPath(sources.XdgDataHome, "korvane"));
  if (!sources.UserHome.empty())
    return Normalized(files::JoinPath(sources.UserHome, ".local/share/korvane"));
  throw ConfigError(
      "No folder for the program's files was found: use --home DIR or set KORVANE_HOME.");
}

std::string ResolveProgramFolder(const ProgramFolderSources& sources) {
  const std::string folder = ChooseProgramFolder(sources);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Whether the folder exists afterwards decides the outcome; the error code only adds a reason to
  // the message.
  if (!files::DirectoryExists(folder))
    throw ConfigError("The program folder " + folder + " could not be created" +
                      (error ? " (" + error.message() + ")." : "."));
  return folder;
}

std::string DetectGameFolder(const Registry& registry) {
  std::string folder;
  if (auto command = registry.ReadClassesRootDefault(kUnrealHandlerKey)) {
    std::size_t at = command->find(kGameExecutable);
    // From "C:\UnrealTournament\System\UnrealTournament.exe" in quotation marks, this keeps the
    // opening mark and C:\UnrealTournament; the mark is dropped next.
    if (at != std::string::npos) folder = command->substr(0, at);
    // The handler's command normally quotes the executable's path.
    if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  }
  // Covers a missing handler, a command without the expected executable and an empty path before
  // it.
  return folder.empty() ? std::string(kGameFolderFallback) : folder;
}

std::string FindGameFolder(std::string_view configured, const Registry& registry,
                           bool mapIntoPrefix) {
  std::string folder = configured.empty() ? DetectGameFolder(registry) : std::string(configured);
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // The separator is removed before mapping. Without mapping, a folder that came from
  // DetectGameFolder is returned in its Windows form.
  return mapIntoPrefix ? registry.MapWindowsPath(folder) : folder;
}

void RegisterFileTypes() {
  RegisterModelFileTypes();
}

}  // namespace korvane
