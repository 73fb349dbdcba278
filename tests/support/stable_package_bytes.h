// A package's bytes with what changes from one compile to the next (the GUID and the two
// "InternalTime" values every texture carries) zeroed, so two compiles of the same project
// compare equal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "unrealpackage/ut_package.h"

namespace korvane::test {

inline std::vector<uint8_t> StablePackageBytes(const std::string& utx) {
  std::vector<uint8_t> bytes = ReadFileBytes(utx);
  std::fill_n(bytes.begin() + 36, 16, uint8_t{0});
  TUTPackage package(utx);
  uint8_t name = 0;
  for (size_t i = 0; i < package.Names().size(); ++i)
    if (package.Names()[i].Name == "InternalTime") name = static_cast<uint8_t>(i);
  for (size_t i = 0; i + 7 < bytes.size(); ++i) {
    if (bytes[i] != name) continue;
    const size_t value = bytes[i + 1] == 0x22                        ? i + 2
                         : bytes[i + 1] == 0xA2 && bytes[i + 2] == 1 ? i + 3
                                                                     : 0;
    if (value) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(value), 4, uint8_t{0});
  }
  return bytes;
}

}  // namespace korvane::test
