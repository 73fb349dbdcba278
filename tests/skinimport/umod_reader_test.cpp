// The installer archive read back: what the writer wrote, and damaged tables refused.
#include "skinimport/umod_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compiler/umod_writer.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Packs 9 bytes as the package and 3 bytes as the INT file, which the reader tests expect as entry
// sizes. The damage test quotes the total of 1110 bytes in a message, so a change to these texts
// or to the default options changes that expectation too.
std::vector<uint8_t> SmallArchive() {
  UmodOptions o;
  return BuildUmodArchive(
      "BossSkins", o,
      UmodFileEntries("BossSkins", Bytes("UTX-BYTES"), Bytes("INT"), o, nullptr, nullptr));
}

// Copies byte by byte because the offset need not be aligned for an int32. The value keeps the
// machine's own byte order, which must match the archive's little-endian fields.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

int32_t GetInt32(const std::vector<uint8_t>& bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(UmodReader, ReadsWhatTheWriterWrote) {
  test::TempDir dir;
  const std::vector<uint8_t> archive = SmallArchive();
  test::WriteFileBytes(dir.File("a.umod"), archive);
  UmodArchive umod(dir.File("a.umod"));
  std::vector<std::string> names;
  for (const auto& e : umod.Entries())
    names.push_back(e.Name + " " + std::to_string(e.Size) + " " + std::to_string(e.Flags));
  // Must be fatal, since the lines below index entries 2 and 3. The writer puts two entries of its
  // own before the package and the INT file.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[2], "Textures\\BossSkins.utx 9 0");
  EXPECT_EQ(names[3], "System\\BossSkins.int 3 0");
  EXPECT_EQ(umod.Read(umod.Entries()[2], 100), Bytes("UTX-BYTES"));
  // The second argument is a size limit: the 9-byte entry is read under 100 and refused under 8.
  EXPECT_THROW(umod.Read(umod.Entries()[2], 8), UmodError);
  EXPECT_EQ(ReadUmodTable(archive).size(), 4u);
}

TEST(UmodReader, DamagedArchivesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = SmallArchive();
  // The last 20 bytes are the trailer. It starts with the signature, which the first case spoils
  // by one bit, and the offset of the file table follows 4 bytes later.
  const size_t trailer = good.size() - 20;
  const size_t table = static_cast<size_t>(GetInt32(good, trailer + 4));
  struct Case {
    const char* Title;
    std::function<void(std::vector<uint8_t>&)> Damage;
    const char* Message;
  };
  // Both offsets were taken from the undamaged archive. Cutting 4 bytes from the front leaves the
  // trailer whole at the end, still stating 1110 bytes while 1106 remain.
  const std::vector<Case> cases = {
      {"no signature", [&](auto& b) { b[trailer] ^= 1; }, "The archive is not a UMOD archive"},
      {"too short", [&](auto& b) { b.resize(10); }, "The archive is not a UMOD archive"},
      {"cut short", [&](auto& b) { b.erase(b.begin(), b.begin() + 4); },
       "The archive is damaged: it states a size of 1110 bytes but holds 1106"},
      {"table past the end",
       [&](auto& b) { PutInt32(b, trailer + 4, static_cast<int32_t>(b.size())); },
       "The archive is damaged: its file table lies outside the file"},
      {"more files than the table holds",
       [&](auto& b) {
         // The count is a compact index. 0x40 says that another byte follows and 0x3F gives the
         // low six bits, 63; the next byte 0x7F adds 127 * 64 = 8128. The table thus claims 8191
         // files.
         b[table] = 0x40 | 0x3F;
         b[table + 1] = 0x7F;
       },
       "The archive is damaged: its file table ends early"},
      {"a name longer than the table",
       [&](auto& b) {
         // The same two bytes, now one place further on: the count of 4 files takes a single byte,
         // so the length of the first name starts at table + 1 and becomes 8191.
         b[table + 1] = 0x40 | 0x3F;
         b[table + 2] = 0x7F;
       },
       "The archive is damaged: file 1 has a name of 8191 bytes"},
      {"a file outside the data",
       [&](auto& b) {
         const size_t firstOffset =
             table + 2 + 20;  // count, length, "System\Manifest.ini" and its zero
         // The entry's size follows its offset. No archive of 1110 bytes can hold a file this
         // long, so the table itself is readable but the entry is refused.
         PutInt32(b, firstOffset + 4, 0x7FFFFFF0);
       },
       "The archive is damaged: the file \"System\\Manifest.ini\" lies outside the archive's data"},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so no damage carries over into the next.
    std::vector<uint8_t> bytes = good;
    c.Damage(bytes);
    try {
      ReadUmodTable(bytes);
      // Reached only when nothing was thrown. It records the failure without ending the loop, so
      // the other cases still run.
      ADD_FAILURE() << c.Title << ": accepted";
    } catch (const UmodError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message) << c.Title;
    }
  }
}

}  // namespace
}  // namespace korvane
