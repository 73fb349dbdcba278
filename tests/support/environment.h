// The process environment a test runs in: variables set for one scope, and Wine prefixes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace korvane::test {

// Sets an environment variable (nullptr or nullopt: removes it) for one scope and puts the
// old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : ScopedEnv(name, value ? value->c_str() : nullptr) {}
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes `prefix` a Wine prefix: drive_c, with dosdevices/c: linked to it as Wine links it,
// and system.reg holding systemReg.
inline void MakeWinePrefix(const std::filesystem::path& prefix, const std::string& systemReg) {
  std::filesystem::create_directories(prefix / "drive_c");
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  WriteFileText(prefix / "system.reg", systemReg);
}

}  // namespace korvane::test
