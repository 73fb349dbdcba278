// The head of one tagged property as the engine lays it out: after the name index, an info
// byte (type in the low four bits, a size code in the next three, and the top bit as the
// array flag, which for a Bool is its value), a struct's name, the size when the code does
// not imply it, and the array index. The reader and every writer share this one layout, so a
// tag the program writes is byte for byte the tag the engine writes for the same value.
#pragma once

#include <cstdint>

#include "platform/byte_reader.h"

namespace korvane {

inline constexpr uint8_t kTagTypeMask = 0x0F;
inline constexpr uint8_t kTagSizeMask = 0x70;
inline constexpr int kTagSizeShift = 4;
inline constexpr uint8_t kTagArrayBit = 0x80;

// The size codes: five fixed sizes, then the size in the next 1, 2 or 4 bytes.
enum class TagSizeCode : uint8_t {
  Size1 = 0,
  Size2 = 1,
  Size4 = 2,
  Size12 = 3,
  Size16 = 4,
  ByteFollows = 5,
  WordFollows = 6,
  IntFollows = 7,
};

// Array indices above this take four bytes; the format has no room for more.
inline constexpr int32_t kMaxTagArrayIndex = 0x3FFFFFFF;

struct PropertyTag {
  int32_t Type = 0;              // kPropByte ... kPropFixedArray
  int32_t StructNameIndex = -1;  // name index of a struct's type, else -1
  int64_t Size = 0;              // value bytes after the tag (0 for a Bool)
  int32_t ArrayIndex = -1;       // -1: not an array element (the engine writes index 0 as none)
  bool BoolValue = false;        // a Bool's value, carried in the array bit
};

// The code the engine picks for a value of this size: the fixed one when there is one, else
// the smallest field that holds it. A Bool has no value bytes and so is size 0: "ByteFollows"
// with a 0 byte.
TagSizeCode SizeCodeFor(int64_t size);

// Reads the tag after its name index. A struct name index, size or array index past the end
// throws ReadError; the caller checks the struct name against its name table.
PropertyTag ParsePropertyTag(ByteReader& stream);

// Writes the tag after its name index, exactly as the engine does. Throws std::logic_error
// for a size or array index the format cannot hold.
void WritePropertyTag(ByteWriter& out, const PropertyTag& tag);

}  // namespace korvane
