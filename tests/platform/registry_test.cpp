/*
 * Feeds a hand-written Wine registry and drive tree to WineRegistry, and a temporary data folder
 * to RegisterModelFileTypes, then compares what comes back or is written. A registry value that
 * cannot be found gives nullopt, while a path that cannot be mapped comes back unchanged.
 * Environment variables are replaced per scope and have to be set before the constructor or
 * function that depends on them runs.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/environment.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFileText;

// After the C++ escapes the text holds two backslashes where Wine means one. The keys differ on
// purpose: deusex stops at open with no command key, Unreal has CRLF line ends and its default
// after other values, khg has a typed str(2) value with hexadecimal escapes, empty has no @ line,
// and broken lacks its closing quote.
const char kSystemReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Classes\\\\deusex\\\\Shell\\\\open] 1600000000\n"
    "@=\"wrong key\"\n"
    "\n"
    "[Software\\\\Classes\\\\Unreal\\\\Shell\\\\Open\\\\Command] 1600000000\r\n"
    "#time=1d6e1f2a3b4c5d6\r\n"
    "\"Other\"=\"not the default\"\r\n"
    "\"Flag\"=dword:00000001\r\n"
    "@=\"\\\"C:\\\\UnrealTournament\\\\System\\\\UnrealTournament.exe\\\" \\\"%1\\\"\"\r\n"
    "\n"
    "[Software\\\\Classes\\\\khg\\\\Shell\\\\open\\\\command] 1600000000\n"
    "@=str(2):\"D:\\\\Jeux\\\\Klingon Honor Guard\\\\System\\\\Khg.exe \\xe9t\\xe9 \\x20ac\"\n"
    "\n"
    "[Software\\\\Classes\\\\empty\\\\Shell\\\\open\\\\command] 1600000000\n"
    "\"NoDefault\"=\"x\"\n"
    "\n"
    "[Software\\\\Classes\\\\broken\\\\Shell\\\\open\\\\command] 1600000000\n"
    "@=\"unterminated\n";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = dir_.Path() / "prefix";
    test::MakeWinePrefix(prefix_, kSystemReg);
    // The folders have capitals on disk so that MapsDrivePaths can ask for them in another case
    // and see the real spelling come back.
    fs::create_directories(prefix_ / "drive_c" / "UnrealTournament" / "System");
    fs::create_directories(prefix_ / "drive_d" / "Games");
    WriteFileText(prefix_ / "drive_c" / "UnrealTournament" / "System" / "UnrealTournament.exe", "");
  }

  TempDir dir_;
  fs::path prefix_;
};

TEST_F(RegistryTest, ReadsClassesRootDefaults) {
  ScopedEnv env("WINEPREFIX", prefix_.c_str());
  WineRegistry registry;
  EXPECT_EQ(registry.Prefix(), prefix_.string());
  // The file spells this key Unreal\Shell\Open\Command, so both lookups match only when case is
  // ignored, and the second shows that the leading backslash is optional.
  EXPECT_EQ(registry.ReadClassesRootDefault("\\unreal\\Shell\\open\\command"),
            "\"C:\\UnrealTournament\\System\\UnrealTournament.exe\" \"%1\"");
  EXPECT_EQ(registry.ReadClassesRootDefault("UNREAL\\shell\\OPEN\\command"),
            registry.ReadClassesRootDefault("\\unreal\\Shell\\open\\command"));
  // \x escapes become code page 1252 bytes (U+20AC is byte 0x80).
  EXPECT_EQ(registry.ReadClassesRootDefault("\\khg\\Shell\\open\\command"),
            "D:\\Jeux\\Klingon Honor Guard\\System\\Khg.exe \xe9t\xe9 \x80");
  // The parent key deusex\Shell\open does have a default, which must not stand in for the absent
  // command key.
  EXPECT_EQ(registry.ReadClassesRootDefault("\\deusex\\Shell\\open\\command"), std::nullopt);
  EXPECT_EQ(registry.ReadClassesRootDefault("\\empty\\Shell\\open\\command"), std::nullopt);
  EXPECT_EQ(registry.ReadClassesRootDefault("\\broken\\Shell\\open\\command"), std::nullopt);
  EXPECT_EQ(registry.ReadClassesRootDefault("\\absent"), std::nullopt);
  EXPECT_EQ(registry.ReadClassesRootDefault(""), std::nullopt);
}

TEST_F(RegistryTest, MapsDrivePaths) {
  WineRegistry registry(prefix_.string());
  std::string p = prefix_.string();
  struct Case {
    std::string windows;
    std::string mapped;
  };
  // Components found on disk take the spelling they have there, and those that do not exist keep
  // the given one. A .. at the drive root stays at the root, so C:\..\..\UnrealTournament\.\System
  // ends in c:/UnrealTournament/System. A trailing separator survives. C:relative is not mapped
  // because no separator follows the colon.
  const Case cases[] = {
      // Through the dosdevices link, with the components resolved ignoring case.
      {"C:\\UnrealTournament\\System\\UnrealTournament.exe",
       p + "/dosdevices/c:/UnrealTournament/System/UnrealTournament.exe"},
      {"c:\\unrealtournament\\SYSTEM", p + "/dosdevices/c:/UnrealTournament/System"},
      {"C:/UnrealTournament/", p + "/dosdevices/c:/UnrealTournament/"},
      {"C:\\..\\..\\UnrealTournament\\.\\System", p + "/dosdevices/c:/UnrealTournament/System"},
      // No dosdevices link for d: the drive folder.
      {"D:\\games", p + "/drive_d/Games"},
      {"D:\\Missing\\Folder", p + "/drive_d/Missing/Folder"},
      // Not a drive path: unchanged.
      {"relative\\path", "relative\\path"},
      {"C:relative", "C:relative"},
      {"/usr/share", "/usr/share"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.MapWindowsPath(c.windows), c.mapped) << c.windows;
}

TEST_F(RegistryTest, NoPrefixGivesNothing) {
  {
    ScopedEnv env("WINEPREFIX", "");
    WineRegistry registry;
    EXPECT_EQ(registry.ReadClassesRootDefault("\\unreal\\Shell\\open\\command"), std::nullopt);
    EXPECT_EQ(registry.MapWindowsPath("C:\\UnrealTournament"), "C:\\UnrealTournament");
  }
  {
    // A prefix that names a folder which does not exist is no error, just a registry without
    // values.
    ScopedEnv env("WINEPREFIX", (dir_.Path() / "missing").c_str());
    WineRegistry registry;
    EXPECT_EQ(registry.ReadClassesRootDefault("\\unreal\\Shell\\open\\command"), std::nullopt);
  }
  {
    // The null value takes WINEPREFIX away, and the prefix then falls back to .wine under HOME.
    // That folder is absent here, so the lookup still finds nothing.
    ScopedEnv env("WINEPREFIX", nullptr);
    ScopedEnv home("HOME", dir_.Path().c_str());
    WineRegistry registry;
    EXPECT_EQ(registry.Prefix(), dir_.Path().string() + "/.wine");
    EXPECT_EQ(registry.ReadClassesRootDefault("\\unreal\\Shell\\open\\command"), std::nullopt);
  }
  // A prefix without system.reg.
  fs::remove(prefix_ / "system.reg");
  EXPECT_EQ(WineRegistry(prefix_.string()).ReadClassesRootDefault("\\unreal\\Shell\\open\\command"),
            std::nullopt);
}

TEST(RegisterModelFileTypes, WritesOnceAndNeverOverwrites) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", dir.Path().c_str());
  fs::path file = dir.Path() / "mime" / "packages" / "korvane.xml";
  RegisterModelFileTypes();
  std::string text = test::ReadFileText(file);
  // The closing quote in the search text keeps the compressed type, whose name starts the same
  // way, from satisfying this check.
  EXPECT_NE(text.find("application/x-korvane-model\""), std::string::npos);
  EXPECT_NE(text.find("<glob pattern=\"*.kvre\"/>"), std::string::npos);
  EXPECT_NE(text.find("application/x-korvane-model-compressed"), std::string::npos);
  EXPECT_NE(text.find("<glob pattern=\"*.kvrez\"/>"), std::string::npos);

  // Different content makes a second write visible: had the function written again, the XML would
  // be back.
  WriteFileText(file, "the user's own");
  RegisterModelFileTypes();
  EXPECT_EQ(test::ReadFileText(file), "the user's own");

  // A folder that cannot be made: silent.
  TempDir other;
  // A plain file in the folder's place makes creating mime/packages fail even for root, which
  // removing write permission would not.
  WriteFileText(other.Path() / "mime", "a file where the folder should be");
  ScopedEnv blocked("XDG_DATA_HOME", other.Path().c_str());
  EXPECT_NO_THROW(RegisterModelFileTypes());
}

TEST(RegisterModelFileTypes, DefaultsToLocalShare) {
  TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", dir.Path().c_str());
  RegisterModelFileTypes();
  EXPECT_TRUE(fs::exists(dir.Path() / ".local" / "share" / "mime" / "packages" / "korvane.xml"));
}

}  // namespace
}  // namespace korvane
