// Job-list lines for korvane-render: any bytes split or refused with CommandWordsError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/command_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto words =
        korvane::SplitCommandWords(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t total = 0;
    for (const auto& w : words) total += w.size();
    if (total > size) __builtin_trap();
  } catch (const korvane::CommandWordsError&) {
  }
  return 0;
}
