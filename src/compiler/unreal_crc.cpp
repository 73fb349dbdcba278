/*
 * Computes the checksum one byte at a time, from a table filled at program start.
 */
#include "compiler/unreal_crc.h"

#include <array>

namespace korvane {

namespace {

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = i << 24;
    // Eight shifts push the index byte out, leaving its whole effect on the register.
    for (int bit = 0; bit < 8; ++bit)
      reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    table[i] = reg;
  }
  return table;
}

const std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t UnrealCrc(const void* data, size_t count, uint32_t running) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Undoes the previous result's final inversion, so chained blocks equal one pass.
  uint32_t reg = ~running;
  for (size_t i = 0; i < count; ++i) reg = (reg << 8) ^ kTable[((reg >> 24) ^ p[i]) & 0xFF];
  return ~reg;
}

}  // namespace korvane
