// The CRC that closes a UMOD archive: CRC-32/BZIP2 (polynomial 0x04C11DB7, not reflected,
// register inverted on entry and exit), chainable through the running value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Start with running = 0; pass each result in for the next block.
uint32_t UnrealCrc(const void* data, size_t count, uint32_t running);

}  // namespace korvane
