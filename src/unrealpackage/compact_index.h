// The package format's signed variable-length integer (1 to 5 bytes), shared by the reader
// and the UTX writer, and the other small primitives built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/byte_reader.h"

namespace korvane {

// Decodes one compact index. Longer forms than needed are accepted; of a fifth byte only the
// bits that fit in 32 bits survive. A read past the end throws ReadError.
int32_t ReadCompactIndex(ByteReader& stream);
// The same from a buffer already in memory; advances the caller-held position.
int32_t ReadCompactIndex(std::span<const uint8_t> buffer, size_t& position);

// Writes the shortest form, then decodes it again and throws std::logic_error
// ("IDX salvado incorrectamente") when the bytes do not give the value back.
void WriteCompactIndex(ByteWriter& stream, int32_t value);

// Compact index n, then n bytes; the last byte (the terminator) is dropped. n = 0 gives an
// empty text; a negative n throws ReadError.
std::string ReadSizedString(ByteReader& stream);

// One name table entry's text: below version 64 the bytes up to a 0 byte; from 64 on a sized
// string (compact index length, terminator included; the one-byte form for names below 63
// characters). The int32 flags that follow are not read.
std::string ReadNameEntry(ByteReader& stream, uint16_t version);

}  // namespace korvane
