// An independent reader of the two tables the compiler writes with compact-index lengths (the
// package's name table and the UMOD directory). It shares no code with the product: a file it
// rejects is one a game-side reader would misread. Every fault throws std::runtime_error
// saying where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

struct StrictName {
  std::string Name;
  uint32_t Flags = 0;
};

// The package's name table: each entry a compact-index length (terminator included, at most
// 64), that many bytes of which only the last is 0, then int32 flags.
std::vector<StrictName> StrictPackageNames(const std::vector<uint8_t>& file);

struct StrictUmodEntry {
  std::string Name;
  int32_t Offset = 0, Size = 0, Flags = 0;
};

// The UMOD directory found through the trailer: a compact-index count, then per entry a
// compact-index length, the name with its terminator, offset, size and flags. The table must
// end where the trailer starts and every entry's data must lie before the table.
std::vector<StrictUmodEntry> StrictUmodDirectory(const std::vector<uint8_t>& file);

}  // namespace korvane::test
