// Texture import name decoding over arbitrary file names.
#include <cstdint>
#include <string>

#include "project/skin_commands.h"
#include "project/texture_tree.h"

// Parses the raw input as one path, then runs the identifier and description it yields through
// their lookups.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  korvane::ImportName in = korvane::ParseImportName(path);
  // Trapping turns a wrong result into a crash the fuzzer reports.
  if (in.Code.size() > 4 || in.Section < 0 || in.Section > 9) __builtin_trap();
  (void)korvane::TeamOfIdentifier(in.Naming.Identifier);
  (void)korvane::FaceNameOfDescription(in.Naming.Description);
  return 0;
}
