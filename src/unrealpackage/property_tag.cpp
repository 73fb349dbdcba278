/*
 * Converts the head of a tagged property between its packed bytes and a PropertyTag, in both
 * directions. Parser and writer keep one field order: info byte, struct name index, explicit size,
 * array index, so a change to one needs the same change in the other. The writer checks type, size
 * and index before its first byte goes out, so a logic_error leaves no partial tag behind.
 */
#include "unrealpackage/property_tag.h"

#include <stdexcept>

#include "unrealpackage/compact_index.h"
#include "unrealpackage/ut_properties.h"

namespace korvane {

TagSizeCode SizeCodeFor(int64_t size) {
  switch (size) {
    case 1:
      return TagSizeCode::Size1;
    case 2:
      return TagSizeCode::Size2;
    case 4:
      return TagSizeCode::Size4;
    case 12:
      return TagSizeCode::Size12;
    case 16:
      return TagSizeCode::Size16;
    default:
      // Size 0 has no fixed code and lands here too: 0 and 13 give ByteFollows, 256 gives
      // WordFollows, 65536 gives IntFollows. Negative sizes would match as well, so callers must
      // rule them out first, as WritePropertyTag does.
      if (size <= 0xFF) return TagSizeCode::ByteFollows;
      if (size <= 0xFFFF) return TagSizeCode::WordFollows;
      return TagSizeCode::IntFollows;
  }
}

PropertyTag ParsePropertyTag(ByteReader& stream) {
  PropertyTag tag;
  const uint8_t info = stream.ReadByte();
  tag.Type = info & kTagTypeMask;
  const bool arrayBit = (info & kTagArrayBit) != 0;
  if (tag.Type == kPropStruct) tag.StructNameIndex = ReadCompactIndex(stream);
  switch (static_cast<TagSizeCode>((info & kTagSizeMask) >> kTagSizeShift)) {
    case TagSizeCode::Size1:
      tag.Size = 1;
      break;
    case TagSizeCode::Size2:
      tag.Size = 2;
      break;
    case TagSizeCode::Size4:
      tag.Size = 4;
      break;
    case TagSizeCode::Size12:
      tag.Size = 12;
      break;
    case TagSizeCode::Size16:
      tag.Size = 16;
      break;
    case TagSizeCode::ByteFollows:
      tag.Size = stream.ReadByte();
      break;
    case TagSizeCode::WordFollows:
      tag.Size = stream.ReadWord();
      break;
    case TagSizeCode::IntFollows:
      tag.Size = stream.ReadInt32();
      break;
  }
  if (tag.Type == kPropBool) {
    // The engine keeps a Bool's value in the array bit and stores no value bytes, whatever
    // the size code says.
    tag.BoolValue = arrayBit;
    // Any size field was already consumed above, so the stream stays aligned; only the number is
    // dropped.
    tag.Size = 0;
  } else if (arrayBit) {
    const uint8_t b = stream.ReadByte();
    if (b < 0x80) {
      tag.ArrayIndex = b;
    } else if ((b & 0xC0) == 0x80) {
      // The top bits 10 mark a two-byte index, high byte first: 0x92 0x34 gives 0x12 << 8 | 0x34 =
      // 0x1234.
      tag.ArrayIndex = (b & 0x7F) << 8 | stream.ReadByte();
    } else {
      // Declarators initialise left to right, which keeps c, d and e in stream order; three reads
      // inside one | expression would not guarantee that.
      const uint8_t c = stream.ReadByte(), d = stream.ReadByte(), e = stream.ReadByte();
      tag.ArrayIndex = (b & 0x3F) << 24 | c << 16 | d << 8 | e;
    }
  }
  return tag;
}

void WritePropertyTag(ByteWriter& out, const PropertyTag& tag) {
  if (tag.Type <= 0 || tag.Type > kTagTypeMask)
    throw std::logic_error("WritePropertyTag: no such property type");
  const bool isBool = tag.Type == kPropBool;
  const int64_t size = isBool ? 0 : tag.Size;
  if (size < 0 || size > INT32_MAX) throw std::logic_error("WritePropertyTag: size out of range");
  if (tag.ArrayIndex > kMaxTagArrayIndex)
    throw std::logic_error("WritePropertyTag: array index out of range");
  // Element 0 is written as a plain property, as the engine does.
  const bool arrayBit = isBool ? tag.BoolValue : tag.ArrayIndex > 0;
  const TagSizeCode code = SizeCodeFor(size);
  // A non-Bool tag of type 2, size 4 and array index 5 gives 0x02 | 2 << 4 | 0x80 = 0xA2, and the
  // index byte 5 follows.
  out.WriteByte(static_cast<uint8_t>(tag.Type | static_cast<uint8_t>(code) << kTagSizeShift |
                                     (arrayBit ? kTagArrayBit : 0)));
  if (tag.Type == kPropStruct) WriteCompactIndex(out, tag.StructNameIndex);
  switch (code) {
    case TagSizeCode::ByteFollows:
      out.WriteByte(static_cast<uint8_t>(size));
      break;
    case TagSizeCode::WordFollows:
      out.WriteWord(static_cast<uint16_t>(size));
      break;
    case TagSizeCode::IntFollows:
      out.WriteInt32(static_cast<int32_t>(size));
      break;
    default:
      break;
  }
  // A Bool's array bit is its value, so an index must not follow it.
  if (isBool || !arrayBit) return;
  const auto index = static_cast<uint32_t>(tag.ArrayIndex);
  if (index < 0x80) {
    out.WriteByte(static_cast<uint8_t>(index));
  } else if (index < 0x4000) {
    out.WriteByte(static_cast<uint8_t>(0x80 | index >> 8));
    out.WriteByte(static_cast<uint8_t>(index));
  } else {
    out.WriteByte(static_cast<uint8_t>(0xC0 | index >> 24));
    out.WriteByte(static_cast<uint8_t>(index >> 16));
    out.WriteByte(static_cast<uint8_t>(index >> 8));
    out.WriteByte(static_cast<uint8_t>(index));
  }
}

}  // namespace korvane
