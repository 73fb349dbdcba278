// The lock file beside a project over arbitrary bytes: a line read back must write the same
// holder again, and nothing longer than a lock file is taken.
#include <cstdint>
#include <string>
#include <string_view>

#include "project/project_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto owner = ParseLockLine(bytes);
  if (!owner) return 0;
  if (size > kMaxLockFileBytes || owner->Pid <= 0 || owner->Host.empty()) __builtin_trap();
  // Written again, a line of short fields reads back as the same holder; a written line is
  // never refused for its length.
  const std::string line = LockLine(*owner);
  if (line.size() > kMaxLockFileBytes) __builtin_trap();
  const bool shortFields = owner->User.size() <= 200 && owner->Host.size() <= 200 &&
                           owner->Date.size() <= 200 && owner->Token.size() <= 200;
  if (shortFields && ParseLockLine(line) != owner) __builtin_trap();
  (void)DescribeLockOwner(*owner);
  return 0;
}
