/*
 * Reads a UMOD archive from its end backwards: the last 20 bytes say where the file table starts,
 * and the table gives the name, place, size and flags of each entry. ReadUmodTable does this on
 * bytes in memory, UmodArchive on an open file, and both go through ReadTrailer and then
 * ParseTable, which relies on the bounds the first has checked. Entry bytes stay on disk until
 * UmodArchive::Read asks for them. Failures of the byte reader and of file access come out as
 * UmodError.
 */
#include "skinimport/umod_reader.h"

#include "compiler/umod_writer.h"
#include "platform/byte_reader.h"
#include "platform/file_ranges.h"
#include "platform/files.h"
#include "unrealpackage/compact_index.h"

namespace korvane {

namespace {

// The signature, the table's offset and the stated file size are read from these bytes; the rest
// is left alone.
constexpr size_t kTrailerSize = 20;
// Each entry holds at least a one-byte name length, a terminating zero and three numbers.
constexpr size_t kMinEntrySize = 1 + 1 + 12;
// A table bigger than this cannot be a skin's or a mod's: refused before it is read.
constexpr uint64_t kMaxTableBytes = uint64_t{16} << 20;

struct Trailer {
  uint32_t TableOffset = 0;
  uint64_t TableSize = 0;
};

// The caller must have made sure that fileSize is at least kTrailerSize, or the subtractions below
// wrap round to huge numbers.
Trailer ReadTrailer(const uint8_t* bytes, uint64_t fileSize, const std::string& what) {
  ByteReader r(bytes, kTrailerSize);
  if (r.ReadUInt32() != kUmodSignature) throw UmodError(what + " is not a UMOD archive");
  const int32_t tableOffset = r.ReadInt32();
  const int32_t statedSize = r.ReadInt32();
  // The sign is tested before the cast, which would turn a negative number into a huge one. As the
  // field is a signed 32-bit number, a file of 2 GiB or more never matches.
  if (statedSize < 0 || static_cast<uint64_t>(statedSize) != fileSize)
    throw UmodError(what + " is damaged: it states a size of " + std::to_string(statedSize) +
                    " bytes but holds " + std::to_string(fileSize));
  if (tableOffset < 0 || static_cast<uint64_t>(tableOffset) > fileSize - kTrailerSize)
    throw UmodError(what + " is damaged: its file table lies outside the file");
  Trailer t;
  t.TableOffset = static_cast<uint32_t>(tableOffset);
  // The table fills everything between its offset and the trailer: in a file of 1000 bytes with
  // the table at 900 it has 1000 - 20 - 900 = 80 bytes.
  t.TableSize = fileSize - kTrailerSize - t.TableOffset;
  if (t.TableSize > kMaxTableBytes)
    throw UmodError(what + " is damaged: its file table is too large");
  return t;
}

// dataEnd is the table's own offset: entry data lies before the table, so an entry may end exactly
// there but not beyond.
std::vector<UmodTableEntry> ParseTable(const uint8_t* table, size_t tableSize, uint32_t dataEnd,
                                       const std::string& what) {
  const std::string damaged = what + " is damaged: ";
  try {
    ByteReader r(table, tableSize);
    const int32_t count = ReadCompactIndex(r);
    if (count < 0 || static_cast<size_t>(count) > kMaxUmodEntries)
      throw UmodError(damaged + "it claims " + std::to_string(count) + " files");
    // Checked before the reserve, so that a false count cannot claim memory the table does not
    // back: six entries need at least 84 bytes and cannot fit a table of 80.
    r.RequireElements(static_cast<uint64_t>(count), kMinEntrySize);
    std::vector<UmodTableEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const int32_t length = ReadCompactIndex(r);
      // The limit is one above kMaxUmodEntryName because the length includes the terminating zero;
      // a length of 1 is an empty name.
      if (length < 1 || static_cast<size_t>(length) > kMaxUmodEntryName + 1)
        throw UmodError(damaged + "file " + std::to_string(i + 1) + " has a name of " +
                        std::to_string(length) + " bytes");
      // The name is copied through a raw pointer, past the reader's own checks, so its bytes must
      // be known to be there first.
      r.Require(static_cast<size_t>(length));
      const char* text = reinterpret_cast<const char*>(r.Data() + r.Position());
      UmodTableEntry e;
      // The stored length counts the terminating zero; a zero inside ends the name early.
      e.Name.assign(text, static_cast<size_t>(length) - 1);
      if (const size_t zero = e.Name.find('\0'); zero != std::string::npos) e.Name.resize(zero);
      r.Skip(static_cast<size_t>(length));
      const int32_t offset = r.ReadInt32();
      const int32_t size = r.ReadInt32();
      e.Flags = r.ReadInt32();
      // The sum is made in 64 bits, since two large 32-bit values would overflow a signed 32-bit
      // one.
      if (offset < 0 || size < 0 ||
          static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) > dataEnd)
        throw UmodError(damaged + "the file \"" + e.Name + "\" lies outside the archive's data");
      e.Offset = static_cast<uint32_t>(offset);
      e.Size = static_cast<uint32_t>(size);
      entries.push_back(std::move(e));
    }
    return entries;
  } catch (const ReadError&) {
    throw UmodError(damaged + "its file table ends early");
  }
}

}  // namespace

// Looks only at the signature, at the end of whatever buffer it gets; a true result does not mean
// that the offset, size or table are sound.
bool IsUmodTrailer(const std::vector<uint8_t>& lastTwentyBytes) {
  if (lastTwentyBytes.size() < kTrailerSize) return false;
  ByteReader r(lastTwentyBytes.data() + lastTwentyBytes.size() - kTrailerSize, kTrailerSize);
  return r.ReadUInt32() == kUmodSignature;
}

std::vector<UmodTableEntry> ReadUmodTable(const std::vector<uint8_t>& archive) {
  const std::string what = "The archive";
  if (archive.size() < kTrailerSize) throw UmodError(what + " is not a UMOD archive");
  const Trailer t =
      ReadTrailer(archive.data() + archive.size() - kTrailerSize, archive.size(), what);
  return ParseTable(archive.data() + t.TableOffset, static_cast<size_t>(t.TableSize), t.TableOffset,
                    what);
}

UmodArchive::UmodArchive(const std::string& path) : path_(path) {
  const std::string what = "The archive \"" + path + "\"";
  try {
    file_ = std::make_unique<files::FileRanges>(path);
    // This UmodError passes the handler below, which takes only FileError.
    if (file_->Size() < kTrailerSize) throw UmodError(what + " is not a UMOD archive");
    const std::vector<uint8_t> trailer = file_->Read(file_->Size() - kTrailerSize, kTrailerSize);
    const Trailer t = ReadTrailer(trailer.data(), file_->Size(), what);
    const std::vector<uint8_t> table = file_->Read(t.TableOffset, t.TableSize);
    entries_ = ParseTable(table.data(), table.size(), t.TableOffset, what);
  } catch (const FileError& e) {
    throw UmodError(e.what());
  }
}

// Defined here because the header only declares FileRanges, and unique_ptr needs the whole type to
// delete it.
UmodArchive::~UmodArchive() = default;

std::vector<uint8_t> UmodArchive::Read(const UmodTableEntry& entry, uint64_t maxBytes) const {
  // Refused before the read, so an oversized entry costs no memory; a size equal to maxBytes is
  // accepted.
  if (entry.Size > maxBytes)
    throw UmodError("The file \"" + entry.Name + "\" of \"" + path_ + "\" is larger than " +
                    std::to_string(maxBytes) + " bytes");
  try {
    return file_->Read(entry.Offset, entry.Size);
  } catch (const FileError& e) {
    throw UmodError(e.what());
  }
}

}  // namespace korvane
