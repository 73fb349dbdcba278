// Opens the input as a ZIP archive (through a file, as the program does), lists it and
// extracts every entry with a small size limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = korvane::fuzz::ScratchFolder("zip") + "/Fuzz.kvrez";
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
