#include "platform/random.h"

#include <chrono>
#include <random>

namespace korvane {

Guid NewGuid() {
  std::random_device source;
  Guid guid{};
  for (size_t i = 0; i < guid.size(); i += 4) {
    uint32_t word = source();
    for (size_t b = 0; b < 4; ++b) guid[i + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  return guid;
}

ClockRandom::ClockRandom()
    : state_(static_cast<uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

ClockRandom::ClockRandom(uint32_t seed) : state_(seed) {}

// The classic 32-bit linear congruential step of the original run-time library
// (x' = 134775813 x + 1 mod 2^32); a range is taken from the high bits of the product.
uint32_t ClockRandom::NextUInt32() {
  state_ = state_ * 134775813u + 1u;
  return state_;
}

uint32_t ClockRandom::Next(uint32_t range) {
  uint32_t value = NextUInt32();
  return static_cast<uint32_t>((static_cast<uint64_t>(value) * range) >> 32);
}

}  // namespace korvane
