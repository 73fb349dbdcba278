// GUIDs for compiled packages and the clock-seeded generator for their "InternalTime" values.
#pragma once

#include <array>
#include <cstdint>

namespace korvane {

using Guid = std::array<uint8_t, 16>;

// 16 bytes from the system's random source.
Guid NewGuid();

// The run-time library's generator as the program used it: seeded from the clock once.
class ClockRandom {
 public:
  ClockRandom();
  explicit ClockRandom(uint32_t seed);
  // 0 <= value < range (range > 0).
  uint32_t Next(uint32_t range);
  // Any 32-bit value.
  uint32_t NextUInt32();

 private:
  uint32_t state_;
};

}  // namespace korvane
