// The read-only registry the program consults to find game folders. On Linux it is the
// classes root of a Wine prefix ($WINEPREFIX, else ~/.wine): the "system.reg" key
// "Software\\Classes\\..." holds what Windows shows under HKEY_CLASSES_ROOT. With no prefix
// every read gives nothing.
#pragma once

#include <optional>
#include <string>

namespace korvane {

class Registry {
 public:
  virtual ~Registry() = default;
  // Default value of a classes-root key such as "\\unreal\\Shell\\open\\command".
  virtual std::optional<std::string> ReadClassesRootDefault(const std::string& key) const = 0;
  // "X:\\dir\\file" mapped to the prefix's drive folder (dosdevices or drive_x); other text
  // unchanged.
  virtual std::string MapWindowsPath(const std::string& path) const = 0;
};

class WineRegistry : public Registry {
 public:
  // The prefix from WINEPREFIX, else ~/.wine; an explicit prefix for tests.
  WineRegistry();
  explicit WineRegistry(std::string prefix);

  std::optional<std::string> ReadClassesRootDefault(const std::string& key) const override;
  std::string MapWindowsPath(const std::string& path) const override;
  const std::string& Prefix() const { return prefix_; }

 private:
  std::string prefix_;
};

// Installs a shared-mime-info definition for .kvre and .kvrez in the user's XDG data folder
// when none is there yet (never overwrites what the user has). Failures are silent.
void RegisterModelFileTypes();

}  // namespace korvane
