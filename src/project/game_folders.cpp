/*
 * Collects candidate game folders by reading launcher settings and probing well-known paths, then
 * keeps those that pass one shared check. FindGameFolders drives the work: small text parsers turn
 * Steam, Lutris, Heroic and game settings into paths, and these go to a Search object that tests
 * them, drops repeats and labels them. The parsers take text rather than files and return nothing
 * for empty text, so an absent settings file simply adds no paths. Order matters in the driver,
 * since a folder reached by two routes keeps the label of the first.
 */
#include "project/game_folders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/files.h"
#include "project/app_config.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Settings files of launchers are small; anything larger is not one.
constexpr uint64_t kMaxConfigBytes = 1 << 20;
// Folders scanned for games or prefixes hold a few dozen entries; a huge one is cut short.
constexpr size_t kMaxScannedFolders = 256;
// Caps both the paths one parser returns and the games one search keeps.
constexpr size_t kMaxListed = 256;
// Sixteen nested braces are followed; a seventeenth ends the reading with what was collected so
// far.
constexpr int kMaxVdfDepth = 16;

// Where a Windows installer puts the game inside a prefix's drive C.
const char* const kPrefixGamePaths[] = {
    "UnrealTournament",
    "Unreal Tournament",
    "GOG Games/Unreal Tournament GOTY",
    "GOG Games/Unreal Tournament",
    "Program Files/Unreal Tournament",
    "Program Files (x86)/Unreal Tournament",
    "Program Files/GOG Galaxy/Games/Unreal Tournament GOTY",
    "Program Files (x86)/GOG Galaxy/Games/Unreal Tournament GOTY",
    "Program Files/Steam/steamapps/common/Unreal Tournament",
    "Program Files (x86)/Steam/steamapps/common/Unreal Tournament",
};

// A missing file and a failed read both give empty text, which the parsers below turn into an
// empty list, so callers need no error path.
std::string ReadSmallFile(const std::string& path) {
  try {
    return files::FileExists(path) ? files::ReadFileText(path, kMaxConfigBytes) : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

std::string Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Removes one matching pair of quotes: '/a b' in quotes becomes /a b, while a value quoted at one
// end only stays as it is. The length check keeps a lone quote mark from counting as both ends.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// Works on the text alone, without touching the disk: /g/System/../Maps/ becomes /g/Maps, and
// symbolic links stay unresolved. Trailing slashes go so that equal folders compare equal and the
// last name can be extracted; the length test keeps the root itself from becoming empty.
std::string Normal(const std::string& path) {
  std::string out = std::filesystem::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// One token of a .vdf file: a string (quoted or bare), or a brace.
struct VdfToken {
  enum Kind { End, Open, Close, Text } Type = End;
  std::string Value;
};

// Keeps only a view of the text, so the text must outlive the lexer.
class VdfLexer {
 public:
  explicit VdfLexer(std::string_view text) : text_(text) {}

  // Each call either moves forward or returns End, and goes on returning End once the text is used
  // up, so a caller's loop cannot stall on malformed input.
  VdfToken Next() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
    // An unclosed quote leaves the position one past the size, hence the comparison with >= rather
    // than equality.
    if (at_ >= text_.size()) return {};
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      return {c == '{' ? VdfToken::Open : VdfToken::Close, {}};
    }
    VdfToken token{VdfToken::Text, {}};
    if (c == '"') {
      ++at_;
      while (at_ < text_.size() && text_[at_] != '"') {
        char ch = text_[at_++];
        // A doubled backslash becomes one, so D:\\Games is read as D:\Games, and an escaped quote
        // does not end the string. A backslash that is the very last character is kept literally.
        if (ch == '\\' && at_ < text_.size()) {
          const char escaped = text_[at_++];
          ch = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
        token.Value += ch;
      }
      ++at_;  // the closing quote (or past the end)
      return token;
    }
    // The character that stops a bare word is left for the next call: path{ gives the text path,
    // then an Open token.
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != '{' && text_[at_] != '}' && text_[at_] != '"')
      token.Value += text_[at_++];
    return token;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lines "key: value" of a YAML file whose key (trimmed) is the one asked for.
std::vector<std::string> YamlValues(std::string_view text, std::string_view key) {
  std::vector<std::string> values;
  size_t at = 0;
  while (at < text.size() && values.size() < kMaxListed) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = Trimmed(text.substr(at, end - at));
    // On a last line without a newline, end is the text size, so this moves past it and ends the
    // loop.
    at = end + 1;
    // The colon must follow the key directly, so asking for prefix does not match a line starting
    // with prefix_dir:. Since the line is already trimmed, the key matches at whatever indentation
    // it has.
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ':') {
      const std::string value = Unquoted(Trimmed(std::string_view(line).substr(key.size() + 1)));
      if (!value.empty()) values.push_back(value);
    }
  }
  return values;
}

// The filter that every path passes through. It appends to the caller's list, which must outlive
// it, and remembers accepted games and visited prefixes for the length of one search.
class Search {
 public:
  explicit Search(std::vector<GameFolderCandidate>& found) : found_(found) {}

  void Consider(const std::string& folder, const char* source) {
    // An empty folder stands for a starting point that is not set, so callers can pass one without
    // checking.
    if (folder.empty() || found_.size() >= kMaxListed) return;
    if (!GameFolderProblem(folder).empty()) return;
    std::error_code error;
    // Symbolic links are resolved for the key, so one game reached through a link and through its
    // real path is listed once. The error_code overload keeps a file system failure from throwing;
    // the plain normalized path then serves as the key.
    std::string key = std::filesystem::weakly_canonical(folder, error).string();
    if (error) key = Normal(folder);
    if (!seen_.insert(key).second) return;
    // The path is stored as it was reached, not as the resolved key.
    found_.push_back({Normal(folder), source, IsNativeGameFolder(folder)});
  }

  void ConsiderPrefix(const std::string& prefix, const char* source) {
    // Several launchers can name one prefix; it is probed only the first time. This comparison is
    // textual, so a linked spelling is probed again, but Consider still drops the games already
    // found there.
    if (prefix.empty() || !seenPrefixes_.insert(Normal(prefix)).second) return;
    const std::string drive = files::JoinPath(prefix, "drive_c");
    if (!files::DirectoryExists(drive)) return;
    for (const char* path : kPrefixGamePaths)
      Consider(files::ResolvePath(files::JoinPath(drive, path)), source);
  }

 private:
  std::vector<GameFolderCandidate>& found_;
  std::set<std::string> seen_;
  std::set<std::string> seenPrefixes_;
};

// Returns full paths in name order, which makes the order of results, and the label a repeated
// game gets, independent of the order of the directory scan.
std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names = files::ScanSubfolders(folder);
  if (names.size() > kMaxScannedFolders) names.resize(kMaxScannedFolders);
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = files::JoinPath(folder, name);
  return names;
}

std::vector<std::string> FilesEndingWith(const std::string& folder, std::string_view suffix) {
  std::vector<std::string> names = files::ScanFolder(folder, suffix);
  if (names.size() > kMaxScannedFolders) names.resize(kMaxScannedFolders);
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = files::JoinPath(folder, name);
  return names;
}

}  // namespace

GameSearchPlaces GameSearchPlacesFromEnvironment() {
  // An unset variable and an empty one look the same afterwards; FindGameFolders then uses its
  // default for either.
  const auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
  };
  GameSearchPlaces places;
  places.Home = env("HOME");
  // Relative values of the XDG variables are invalid and ignored.
  for (auto [target, name] : {std::pair{&places.XdgDataHome, "XDG_DATA_HOME"},
                              std::pair{&places.XdgConfigHome, "XDG_CONFIG_HOME"}})
    if (std::string value = env(name); !value.empty() && value.front() == '/') *target = value;
  places.WinePrefix = env("WINEPREFIX");
  return places;
}

// Reads tokens as key and value pairs. In the older form, "1" "/mnt/games" directly inside the
// outer block has depth 1 and a numeric key, so /mnt/games is taken. In the newer form "path" is
// found at depth 2, inside the numbered block. Numeric keys deeper down, such as those of an apps
// block, fail the depth test and are ignored.
std::vector<std::string> SteamLibraryFolders(std::string_view vdfText) {
  std::vector<std::string> folders;
  VdfLexer lexer(vdfText);
  int depth = 0;
  std::string key;
  bool haveKey = false;
  while (folders.size() < kMaxListed) {
    VdfToken token = lexer.Next();
    if (token.Type == VdfToken::End) break;
    if (token.Type == VdfToken::Open) {
      if (++depth > kMaxVdfDepth) break;
      // The text before a brace named the block, so it must not be paired with the first text
      // inside.
      haveKey = false;
    } else if (token.Type == VdfToken::Close) {
      // A closing brace without its opening one ends the reading; the folders found up to there
      // are returned.
      if (--depth < 0) break;
      haveKey = false;
    } else if (!haveKey) {
      key = std::move(token.Value);
      haveKey = true;
    } else {
      // "path" in each numbered entry; the older files give the path as the entry itself.
      if ((SameText(key, "path") || (depth == 1 && AllDigits(key))) && !token.Value.empty())
        folders.push_back(std::move(token.Value));
      haveKey = false;
    }
  }
  return folders;
}

std::vector<std::string> GameFoldersFromIniPaths(std::string_view iniText,
                                                 const std::string& systemFolder) {
  std::vector<std::string> folders;
  // The game's own files repeat the Paths key, one line per pattern, so the lines are read
  // here rather than as a profile (which keeps the first of equal keys).
  bool inSystem = false;
  size_t at = 0;
  while (at < iniText.size() && folders.size() < kMaxListed) {
    const size_t end = std::min(iniText.find('\n', at), iniText.size());
    const std::string line = Trimmed(iniText.substr(at, end - at));
    at = end + 1;
    // Every section header sets the flag anew, so Paths lines count only until the next header.
    if (!line.empty() && line.front() == '[') {
      inSystem = SameText(line, "[Core.System]");
      continue;
    }
    if (!inSystem) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos ||
        !SameText(Trimmed(std::string_view(line).substr(0, equals)), "Paths"))
      continue;
    const std::string pattern =
        files::ToNativeSeparators(Unquoted(Trimmed(std::string_view(line).substr(equals + 1))));
    std::string folder = files::ExtractFilePath(pattern);
    // A pattern without a folder part points nowhere that could lead to the game.
    if (folder.empty()) continue;
    if (folder.front() != '/') folder = files::JoinPath(systemFolder, folder);
    folder = Normal(folder);
    const std::string name = files::ExtractFileName(folder);
    bool gameSubfolder = false;
    for (const char* sub : {"System", "System64", "Maps", "Textures", "Sounds", "Music"})
      gameSubfolder = gameSubfolder || SameText(name, sub);
    if (!gameSubfolder) continue;
    const std::string game = Normal(files::ExtractFilePath(folder));
    // Maps, Textures and Sounds usually share one parent, so it is added once, in the order of
    // first mention.
    if (!game.empty() && std::find(folders.begin(), folders.end(), game) == folders.end())
      folders.push_back(game);
  }
  return folders;
}

std::vector<std::string> PrefixesFromLutrisConfig(std::string_view ymlText) {
  return YamlValues(ymlText, "prefix");
}

std::vector<std::string> PrefixesFromHeroicConfig(std::string_view jsonText) {
  std::vector<std::string> prefixes;
  const std::string_view key = "\"winePrefix\"";
  size_t at = 0;
  // Searches for the quoted key instead of parsing the JSON, so its nesting depth does not matter.
  // The position moves past each match before anything else, so the continue statements below
  // cannot find the same one again.
  while ((at = jsonText.find(key, at)) != std::string_view::npos && prefixes.size() < kMaxListed) {
    at += key.size();
    while (at < jsonText.size() && std::isspace(static_cast<unsigned char>(jsonText[at]))) ++at;
    // The same words used as a value, with no colon after them, are passed over.
    if (at >= jsonText.size() || jsonText[at] != ':') continue;
    ++at;
    while (at < jsonText.size() && std::isspace(static_cast<unsigned char>(jsonText[at]))) ++at;
    // A value that is not a string, such as null, gives no prefix.
    if (at >= jsonText.size() || jsonText[at] != '"') continue;
    std::string value;
    for (++at; at < jsonText.size() && jsonText[at] != '"'; ++at) {
      char c = jsonText[at];
      // The character after a backslash is taken as it stands, so \/ gives / and an escaped quote
      // does not end the value.
      if (c == '\\' && at + 1 < jsonText.size()) c = jsonText[++at];
      value += c;
    }
    if (!value.empty()) prefixes.push_back(value);
  }
  return prefixes;
}

std::vector<GameFolderCandidate> FindGameFolders(const GameSearchPlaces& places) {
  std::vector<GameFolderCandidate> found;
  Search search(found);
  const std::string& home = places.Home;
  // Without a home folder this gives an empty path rather than one relative to the current folder.
  const auto inHome = [&](std::string_view path) {
    return home.empty() ? std::string() : files::JoinPath(home, path);
  };
  const std::string dataHome =
      !places.XdgDataHome.empty() ? places.XdgDataHome : inHome(".local/share");
  const std::string configHome =
      !places.XdgConfigHome.empty() ? places.XdgConfigHome : inHome(".config");

  // The 469 patch keeps its settings in ~/.utpg; the paths there lead to the game.
  if (!home.empty()) {
    const std::string userSystem = inHome(".utpg/System");
    const std::string ini = ReadSmallFile(files::JoinPath(userSystem, "UnrealTournament.ini"));
    // Relative patterns such as ../Maps lead back to .utpg itself, which holds the patch's
    // settings and not the game, so that folder is left out.
    for (const std::string& folder : GameFoldersFromIniPaths(ini, userSystem))
      if (Normal(folder) != Normal(inHome(".utpg"))) search.Consider(folder, "469 patch settings");
  }

  const auto under = [](const std::string& folder, std::string_view path) {
    return folder.empty() ? std::string() : files::JoinPath(folder, path);
  };
  for (const std::string& folder :
       {inHome("UnrealTournament"), under(dataHome, "UnrealTournament"), inHome(".loki/ut")})
    search.Consider(folder, "Home folder");

  // Steam: its own library, then every library its list names.
  if (!home.empty()) {
    // Both usual locations are tried. Often one is a link to the other, and Search then lists the
    // game in them once.
    std::vector<std::string> libraries = {inHome(".steam/steam"), under(dataHome, "Steam")};
    for (const std::string& list : {inHome(".steam/steam/steamapps/libraryfolders.vdf"),
                                    inHome(".steam/steam/config/libraryfolders.vdf"),
                                    under(dataHome, "Steam/steamapps/libraryfolders.vdf")})
      for (std::string& library : SteamLibraryFolders(ReadSmallFile(list)))
        libraries.push_back(files::ToNativeSeparators(library));
    for (const std::string& library : libraries)
      search.Consider(under(library, "steamapps/common/Unreal Tournament"), "Steam library");
  }

  // Wine prefixes: the default one, then those of Lutris and Heroic.
  search.ConsiderPrefix(!places.WinePrefix.empty() ? places.WinePrefix : inHome(".wine"),
                        "Wine prefix");
  // Configuration files come before the default folders below, because they can name prefixes
  // placed anywhere.
  if (!configHome.empty()) {
    for (const std::string& file :
         FilesEndingWith(files::JoinPath(configHome, "lutris/games"), ".yml"))
      for (const std::string& prefix : PrefixesFromLutrisConfig(ReadSmallFile(file)))
        search.ConsiderPrefix(prefix, "Lutris prefix");
    for (const std::string& file :
         FilesEndingWith(files::JoinPath(configHome, "heroic/GamesConfig"), ".json"))
      for (const std::string& prefix : PrefixesFromHeroicConfig(ReadSmallFile(file)))
        search.ConsiderPrefix(prefix, "Heroic prefix");
  }
  if (!home.empty()) {
    // The launchers' default folders: a game per folder, either a prefix or the game itself.
    for (const std::string& folder : Subfolders(inHome("Games/Heroic/Prefixes")))
      search.ConsiderPrefix(folder, "Heroic prefix");
    for (const std::string& folder : Subfolders(inHome("Games/Heroic")))
      search.Consider(folder, "Heroic");
    // It is not known which kind each folder is, so both tests run; a folder without drive_c is
    // dropped by the first, and one that is not a game by the second.
    for (const std::string& folder : Subfolders(inHome("Games"))) {
      search.ConsiderPrefix(folder, "Lutris prefix");
      search.Consider(folder, "Games folder");
    }
  }
  return found;
}

}  // namespace korvane
