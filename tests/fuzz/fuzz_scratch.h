// A folder for the targets that must go through files (the catalogue scan, libzip): made
// once per process, in RAM where the system has it (so a run costs no disk writes), removed
// at exit. Folders left by processes that died (a crash ends with _Exit, skipping the
// remover) are removed when the next one starts.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvane::fuzz {

inline std::string& ScratchFolderPath() {
  static std::string path;
  return path;
}

inline std::filesystem::path ScratchBase() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path(ec);
}

// Removes "<prefix><pid>-*" folders of processes that no longer run.
inline void RemoveStaleScratch(const std::filesystem::path& base, const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

// The process's scratch folder for the target called name.
inline const std::string& ScratchFolder(const std::string& name) {
  static const std::string folder = [&] {
    std::filesystem::path base = ScratchBase();
    std::string prefix = "korvane-fuzz-" + name + "-";
    RemoveStaleScratch(base, prefix);
    std::string pattern = (base / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    ScratchFolderPath() = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolderPath(), ignored);
    });
    return pattern;
  }();
  return folder;
}

}  // namespace korvane::fuzz
