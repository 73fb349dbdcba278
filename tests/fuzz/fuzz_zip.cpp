// Opens the input as a ZIP archive (through a file, as the program does), lists it and
// extracts every entry with a small size limit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/zip_archive.h"

namespace {

// One file per run; declared before its remover, so it outlives it at exit.
const std::string archivePath = "/tmp/korvane-fuzz-zip-" + std::to_string(::getpid()) + ".kvrez";

struct RemoveAtExit {
  ~RemoveAtExit() { std::remove(archivePath.c_str()); }
} removeAtExit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = archivePath;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    for (const std::string& name : korvane::zip::ListEntries(path)) {
      try {
        (void)korvane::zip::ExtractEntry(path, name, 1 << 16);
      } catch (const korvane::ZipError&) {
      }
    }
  } catch (const korvane::ZipError&) {
  }
  return 0;
}
