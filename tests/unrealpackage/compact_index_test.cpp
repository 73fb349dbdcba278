/*
 * Checks the variable-length integer used for indexes and lengths, then the strings and name
 * entries built on it. One table of byte forms drives both directions: every form must decode to
 * its value, and those marked shortest must also be what the writer produces. Other tests cover
 * cut-off input, a wide round trip, and the change in how names are stored at version 64.
 */
#include "unrealpackage/compact_index.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

namespace korvane {
namespace {

// A byte sequence and the value it decodes to; several sequences may share one value, as 0x00,
// 0x80 and 0x40 0x00 do for 0.
struct IndexForm {
  std::vector<uint8_t> Bytes;
  int32_t Value;
  bool Shortest = true;  // what the writer gives for Value
};

// Forms of every length and sign, and the odd forms other writers leave.
const IndexForm kForms[] = {
    {{0x00}, 0},
    {{0x3F}, 63},
    {{0x40, 0x01}, 64},
    {{0x7F, 0x7F}, 8191},
    {{0x40, 0x80, 0x01}, 8192},
    {{0x81}, -1},
    {{0xC0, 0x01}, -64},
    {{0x80}, 0, false},                         // negative zero
    {{0x40, 0x00}, 0, false},                   // longer than needed
    {{0x41, 0x80, 0x80, 0x00}, 1, false},       // longer than needed
    {{0x7F, 0xFF, 0xFF, 0xFF, 0x0F}, INT_MAX},  // 5 bytes
    {{0xC0, 0x80, 0x80, 0x80, 0x10}, INT_MIN},
    // The fifth byte's top three bits are lost: 0xFF keeps only bits 27-31.
    {{0x40, 0x80, 0x80, 0x80, 0xFF}, static_cast<int32_t>(0xF8000000u), false},
};

TEST(CompactIndex, DecodesEveryLengthAndSign) {
  for (const auto& c : kForms) {
    // Both overloads are tried, and each must use up exactly the bytes of the form.
    ByteReader stream(c.Bytes);
    EXPECT_EQ(ReadCompactIndex(stream), c.Value) << testing::PrintToString(c.Bytes);
    EXPECT_TRUE(stream.AtEnd());
    size_t position = 0;
    EXPECT_EQ(ReadCompactIndex(c.Bytes, position), c.Value);
    EXPECT_EQ(position, c.Bytes.size());
  }
}

TEST(CompactIndex, BufferFormAdvancesTheCallersPosition) {
  const std::vector<uint8_t> bytes = {0x05, 0x40, 0x01, 0xC0, 0x01};
  // The position goes 0, 1, 3, 5 as indexes of one, two and two bytes are read.
  size_t position = 0;
  EXPECT_EQ(ReadCompactIndex(bytes, position), 5);
  EXPECT_EQ(ReadCompactIndex(bytes, position), 64);
  EXPECT_EQ(ReadCompactIndex(bytes, position), -64);
  EXPECT_EQ(position, 5u);
}

// Apart from the empty one, each sequence ends in a byte whose "more" bit is set, so the next byte
// is missing.
TEST(CompactIndex, TruncatedFormsFailWithTheStreamReadError) {
  for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
           {}, {0x40}, {0x40, 0x80}, {0x40, 0x80, 0x80}, {0x40, 0x80, 0x80, 0x80}}) {
    ByteReader stream(bytes);
    EXPECT_THROW(ReadCompactIndex(stream), ReadError);
    size_t position = 0;
    try {
      ReadCompactIndex(bytes, position);
      ADD_FAILURE() << "no error";
    } catch (const ReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
  }
}

TEST(CompactIndex, WritesTheShortestForm) {
  for (const auto& c : kForms) {
    if (!c.Shortest) continue;
    ByteWriter w;
    WriteCompactIndex(w, c.Value);
    EXPECT_EQ(w.Bytes(), c.Bytes) << c.Value;
  }
}

TEST(CompactIndex, EveryWrittenValueReadsBack) {
  ByteWriter w;
  std::vector<int32_t> values;
  // The 64-bit counter lets the last step pass INT_MAX without overflowing. This coarse sweep
  // reaches the longer forms, and the dense range below crosses the length changes at 64 and 8192.
  for (int64_t v = INT_MIN; v <= INT_MAX; v += 65537 * 31)
    values.push_back(static_cast<int32_t>(v));
  for (int32_t v = -70000; v <= 70000; ++v) values.push_back(v);
  for (int32_t v : values) WriteCompactIndex(w, v);  // would throw on a failed self-check
  ByteReader r(w.Bytes());
  // ASSERT stops at the first mismatch, since a read of the wrong length would misalign the ones
  // after it.
  for (int32_t v : values) ASSERT_EQ(ReadCompactIndex(r), v);
  EXPECT_TRUE(r.AtEnd());
}

TEST(SizedString, DropsTheTerminatorAndRefusesNegativeLengths) {
  // Length 3 covers a, b and the terminator; length 0 has no bytes after it; 0x81 is length -1.
  std::vector<uint8_t> bytes = {0x03, 'a', 'b', 0x00, 0x00, 0x81};
  ByteReader r(bytes);
  EXPECT_EQ(ReadSizedString(r), "ab");
  EXPECT_EQ(ReadSizedString(r), "");
  EXPECT_THROW(ReadSizedString(r), ReadError);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Version 63 reads up to a 0 byte, while 64 reads a length first, so Skin takes 5 bytes and then
// 6. The trailing x must stay unread.
TEST(NameEntry, FormByVersion) {
  struct Case {
    uint16_t Version;
    std::vector<uint8_t> Bytes;
    std::string Name;
    size_t Consumed;
  };
  const Case cases[] = {
      {63, {'S', 'k', 'i', 'n', 0, 'x'}, "Skin", 5},
      {63, {0}, "", 1},
      {64, {5, 'S', 'k', 'i', 'n', 0, 'x'}, "Skin", 6},
      {64, {0, 'x'}, "", 1},
      {69, {1, 0}, "", 2},
  };
  for (const auto& c : cases) {
    ByteReader r(c.Bytes);
    EXPECT_EQ(ReadNameEntry(r, c.Version), c.Name);
    EXPECT_EQ(r.Position(), c.Consumed);
  }
  for (uint16_t version : {63, 64}) {
    // Version 63 finds no 0 byte here, and version 64 is promised 6 bytes but has 2.
    std::vector<uint8_t> cut = {6, 'S', 'k'};
    ByteReader r(cut);
    EXPECT_THROW(ReadNameEntry(r, version), ReadError);
  }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(NameEntry, LengthsFrom64TakeTwoBytes) {
  // 63 characters and the terminator: the length 64 is the compact index 40 01.
  const std::string name(63, 'n');
  // 2 length bytes, 63 characters and the terminator make 66.
  std::vector<uint8_t> bytes(2 + name.size() + 1, 'n');
  bytes[0] = 0x40;
  bytes[1] = 0x01;
  bytes.back() = 0;
  ByteReader r(bytes);
  EXPECT_EQ(ReadNameEntry(r, 69), name);
  EXPECT_EQ(r.Position(), bytes.size());
  std::vector<uint8_t> negative = {0x81, 'x'};
  ByteReader n(negative);
  EXPECT_THROW(ReadNameEntry(n, 69), ReadError);
}

}  // namespace
}  // namespace korvane
