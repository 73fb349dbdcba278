// Reads the input as an installer archive in memory: the trailer, the file table, and every
// entry's range checked as the archive reader checks them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "skinimport/umod_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    for (const korvane::UmodTableEntry& e : korvane::ReadUmodTable(bytes))
      if (static_cast<uint64_t>(e.Offset) + e.Size > size) __builtin_trap();
  } catch (const korvane::UmodError&) {
  }
  return 0;
}
