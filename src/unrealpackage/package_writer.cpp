/*
 * Collects names, imports and exports, then lays them out as one package file. Entries refer to
 * names by index, so a name is added before the entry that uses it. Object data stays in memory
 * or, after KeepDataInFile, goes to a DataFile as it is added. Write works out every position
 * first and hands the bytes to the sink strictly in order, so the sink never has to seek; Build is
 * Write into a vector. Offsets inside objects are made absolute on a copy, so the held data stays
 * unchanged and can be written again.
 */
#include "unrealpackage/package_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

namespace {

constexpr uint32_t kSignature = 0x9E2A83C1;

}  // namespace

// An unlinked file the objects' data is appended to and read back from.
class PackageWriter::DataFile {
 public:
  explicit DataFile(const std::string& folder) {
    // O_TMPFILE gives a file without a name, which the system frees once its last descriptor is
    // closed, even when the process dies. An empty folder means the current one.
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: the system's temporary folder's own.
      if (std::FILE* f = std::tmpfile()) {
        // fclose closes the stream's own descriptor; the duplicate keeps the file open after it.
        fd_ = ::dup(::fileno(f));
        std::fclose(f);
      }
    }
    if (fd_ < 0)
      throw std::runtime_error("Cannot make a working file for the package in " + folder + ": " +
                               std::strerror(errno));
  }
  // The constructor throws when it gets no descriptor, so fd_ is valid here.
  ~DataFile() { ::close(fd_); }
  // A copy would close the same descriptor twice.
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Returns where the data starts: after 100 bytes at 0, the next 40 go to 100 and end_ becomes
  // 140. end_ moves only when all bytes are written, so a failed append leaves it where it was.
  uint64_t Append(const std::vector<uint8_t>& data) {
    const uint64_t at = end_;
    for (size_t done = 0; done < data.size();) {
      // pwrite may take fewer bytes than asked, so the loop goes on from what is done; a call
      // interrupted by a signal is repeated.
      const ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write");
      done += static_cast<size_t>(n);
    }
    end_ += data.size();
    return at;
  }
  // Resizing out lets the caller reuse one buffer for many objects. pread takes its position as an
  // argument, so reading does not disturb appending.
  void Read(uint64_t at, size_t size, std::vector<uint8_t>& out) const {
    out.resize(size);
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::pread(fd_, out.data() + done, size - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended before size bytes were read, which counts as a failure too.
      if (n <= 0) Fail("read");
      done += static_cast<size_t>(n);
    }
  }

 private:
  [[noreturn]] static void Fail(const char* what) {
    throw std::runtime_error(std::string("Cannot ") + what +
                             " the package's working file: " + std::strerror(errno ? errno : EIO));
  }
  int fd_ = -1;
  uint64_t end_ = 0;
};

// Defined here and not in the header because unique_ptr needs the complete DataFile to destroy it.
PackageWriter::PackageWriter() = default;
PackageWriter::~PackageWriter() = default;

void PackageWriter::KeepDataInFile(const std::string& folder) {
  // A second call changes nothing, even with another folder. Exports added before the first call
  // stay in memory, and Write handles both kinds side by side.
  if (!dataFile_) dataFile_ = std::make_unique<DataFile>(folder);
}

int32_t PackageWriter::FindName(const std::string& name) const {
  auto found = nameIndex_.find(LowerCase(name));
  return found == nameIndex_.end() ? -1 : found->second;
}

int32_t PackageWriter::AddName(const std::string& name, uint32_t flags) {
  // The first spelling and flags stay: after AddName("Texture", a) returned 0, AddName("TEXTURE",
  // b) returns 0 as well and b is dropped.
  if (int32_t found = FindName(name); found >= 0) return found;
  if (auto problem = NameLengthProblem("name", name)) throw std::runtime_error(*problem);
  names_.push_back({name, flags});
  nameIndex_.emplace(LowerCase(name), static_cast<int32_t>(names_.size() - 1));
  return static_cast<int32_t>(names_.size() - 1);
}

int32_t PackageWriter::AddImport(const ImportEntry& entry) {
  // Stored before the reference is worked out, so the first import is -1 and the second -2; 0 is
  // left to mean no object. Equal imports are not merged; ImportRef finds one already added.
  imports_.push_back(entry);
  return -static_cast<int32_t>(imports_.size());
}

int32_t PackageWriter::AddExport(ExportEntry entry) {
  if (dataFile_ && !entry.Data.empty()) {
    // Checked before the data is appended, so a bad entry leaves nothing in the working file.
    // Subtracting nothing, a field at 6 needs at least 10 bytes of data.
    for (size_t field : entry.OffsetFields)
      if (field + 4 > entry.Data.size())
        throw std::logic_error("PackageWriter: offset field outside the data");
    entry.SpillOffset = dataFile_->Append(entry.Data);
    // Taken before Data is emptied, as Size() relies on it from then on.
    entry.SpilledSize = entry.Data.size();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(entry.Data);
  }
  exports_.push_back(std::move(entry));
  return static_cast<int32_t>(exports_.size());
}

int32_t PackageWriter::ImportRef(const std::string& objectName) const {
  // Each import's ObjectName is used as an index into names_, so it must have come from AddName.
  for (size_t i = 0; i < imports_.size(); ++i)
    if (SameText(names_[imports_[i].ObjectName].Name, objectName))
      return -static_cast<int32_t>(i + 1);
  return 0;
}

void PackageWriter::Write(uint16_t version, uint32_t packageFlags,
                          const std::array<uint8_t, 16>& guid, const Sink& sink) const {
  if (version < 68) throw std::logic_error("PackageWriter: versions below 68 are not written");
  // Checked for all exports before the sink gets its first byte, so this error leaves no
  // half-written file.
  for (const auto& e : exports_)
    for (size_t field : e.OffsetFields)
      if (field + 4 > e.Size())
        throw std::logic_error("PackageWriter: offset field outside the data");
  // Every offset is known before the first byte goes out: the header and names, then the
  // export data as it is held (each object copied only to place its offsets), then the tables.
  ByteWriter head;
  head.WriteUInt32(kSignature);
  head.WriteInt32(version);  // licensee 0 in the high word
  head.WriteUInt32(packageFlags);
  head.WriteInt32(static_cast<int32_t>(names_.size()));
  // The three table offsets are not known yet: a zero holds each place and its position is kept
  // for PatchUInt32. This one is at byte 16, the exports' at 24, the imports' at 32, and the
  // header ends at 64, where the names begin.
  const size_t nameOffsetField = head.Size();
  head.WriteInt32(0);
  head.WriteInt32(static_cast<int32_t>(exports_.size()));
  const size_t exportOffsetField = head.Size();
  head.WriteInt32(0);
  head.WriteInt32(static_cast<int32_t>(imports_.size()));
  const size_t importOffsetField = head.Size();
  head.WriteInt32(0);
  head.WriteBytes(guid.data(), guid.size());
  head.WriteInt32(1);  // one generation: the counts as written
  head.WriteInt32(static_cast<int32_t>(exports_.size()));
  head.WriteInt32(static_cast<int32_t>(names_.size()));

  head.PatchUInt32(nameOffsetField, static_cast<uint32_t>(head.Size()));
  // The length counts the closing 0 byte: "None" is written as length 5, four characters, the 0
  // and four bytes of flags, ten bytes in all.
  for (const auto& n : names_) {
    // Readers take the length as a compact index: from 64 on it needs two bytes.
    WriteCompactIndex(head, static_cast<int32_t>(n.Name.size() + 1));
    head.WriteText(n.Name);
    head.WriteByte(0);
    head.WriteUInt32(n.Flags);
  }

  std::vector<std::pair<int32_t, int32_t>> serial;  // offset, size
  serial.reserve(exports_.size());
  size_t end = head.Size();
  // A running sum places the objects back to back. If the names end at 200, sizes 50, 0 and 30
  // give offsets 200, 250 and 250, and end becomes 280, where the import table starts.
  for (const auto& e : exports_) {
    serial.emplace_back(static_cast<int32_t>(end), static_cast<int32_t>(e.Size()));
    end += e.Size();
  }

  ByteWriter tables;
  head.PatchUInt32(importOffsetField, static_cast<uint32_t>(end));
  for (const auto& i : imports_) {
    WriteCompactIndex(tables, i.ClassPackage);
    WriteCompactIndex(tables, i.ClassName);
    tables.WriteInt32(i.PackageRef);
    WriteCompactIndex(tables, i.ObjectName);
  }
  // Has to stand between the two loops: tables holds just the imports at this point, so its size
  // is the distance from the import table to the export table.
  head.PatchUInt32(exportOffsetField, static_cast<uint32_t>(end + tables.Size()));
  for (size_t k = 0; k < exports_.size(); ++k) {
    const auto& e = exports_[k];
    WriteCompactIndex(tables, e.ClassRef);
    WriteCompactIndex(tables, e.SuperRef);
    tables.WriteInt32(e.PackageRef);
    WriteCompactIndex(tables, e.ObjectName);
    tables.WriteUInt32(e.Flags);
    WriteCompactIndex(tables, serial[k].second);
    // The format leaves the offset out when there is no data.
    if (serial[k].second > 0) WriteCompactIndex(tables, serial[k].first);
  }

  // Sent only now that all three offsets have been patched.
  sink(head.Bytes().data(), head.Size());
  std::vector<uint8_t> placed;
  for (size_t k = 0; k < exports_.size(); ++k) {
    const auto& e = exports_[k];
    // Spilled data is read into placed, which may be changed freely. Data in memory goes out
    // directly when it has no offsets, and is copied to placed otherwise, so that the stored
    // values remain relative.
    if (e.Data.empty() && e.SpilledSize > 0) {
      dataFile_->Read(e.SpillOffset, e.SpilledSize, placed);
    } else if (e.OffsetFields.empty()) {
      sink(e.Data.data(), e.Data.size());
      continue;
    } else {
      placed = e.Data;
    }
    const uint32_t offset = static_cast<uint32_t>(serial[k].first);
    for (size_t field : e.OffsetFields) {
      // The value is put together and stored again low byte first. A relative 20 in an object at
      // 250 becomes 270, bytes 0E 01 00 00. A position listed twice would have the offset added
      // twice, so each may appear once.
      uint32_t rel = static_cast<uint32_t>(placed[field]) |
                     (static_cast<uint32_t>(placed[field + 1]) << 8) |
                     (static_cast<uint32_t>(placed[field + 2]) << 16) |
                     (static_cast<uint32_t>(placed[field + 3]) << 24);
      uint32_t abs = rel + offset;
      for (int i = 0; i < 4; ++i) placed[field + i] = static_cast<uint8_t>(abs >> (8 * i));
    }
    sink(placed.data(), placed.size());
  }
  // Last, because the offsets in the header count on the object data coming before the tables.
  sink(tables.Bytes().data(), tables.Size());
}

std::vector<uint8_t> PackageWriter::Build(uint16_t version, uint32_t packageFlags,
                                          const std::array<uint8_t, 16>& guid) const {
  // Reserved whole: growing by doubling would hold up to twice the file again.
  size_t upperBound = 64;
  // Ten covers a compact index of up to 5 bytes, the closing 0 and 4 bytes of flags. The sums for
  // exports and imports also take 5 bytes for each compact index; too high an estimate costs only
  // spare capacity.
  for (const auto& n : names_) upperBound += n.Name.size() + 10;
  for (const auto& e : exports_) upperBound += e.Size() + 5 * 4 + 5 * 5;
  upperBound += imports_.size() * (4 + 3 * 5);
  std::vector<uint8_t> out;
  out.reserve(upperBound);
  Write(version, packageFlags, guid,
        [&out](const uint8_t* data, size_t size) { out.insert(out.end(), data, data + size); });
  return out;
}

}  // namespace korvane
