// Opens the input as a downloaded skin archive (through a file, as the library does, ZIP or
// UMOD told by its bytes) and lists its skins: entry names checked, INT files and packages
// read from inside with their size limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "models/catalogue.h"
#include "skinlibrary/skin_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = korvane::fuzz::ScratchFolder("skin_archive") + "/Fuzz.umod";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  static const korvane::ModelCatalogue none;
  (void)korvane::ReadArchiveSkins({path}, none);
  return 0;
}
