#include "unrealpackage/package_writer.h"

#include <stdexcept>

#include "platform/byte_reader.h"
#include "unrealpackage/compact_index.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

namespace {

constexpr uint32_t kSignature = 0x9E2A83C1;

}  // namespace

int32_t PackageWriter::FindName(const std::string& name) const {
  auto found = nameIndex_.find(LowerCase(name));
  return found == nameIndex_.end() ? -1 : found->second;
}

int32_t PackageWriter::AddName(const std::string& name, uint32_t flags) {
  if (int32_t found = FindName(name); found >= 0) return found;
  if (auto problem = NameLengthProblem("name", name)) throw std::runtime_error(*problem);
  names_.push_back({name, flags});
  nameIndex_.emplace(LowerCase(name), static_cast<int32_t>(names_.size() - 1));
  return static_cast<int32_t>(names_.size() - 1);
}

int32_t PackageWriter::AddImport(const ImportEntry& entry) {
  imports_.push_back(entry);
  return -static_cast<int32_t>(imports_.size());
}

int32_t PackageWriter::AddExport(ExportEntry entry) {
  exports_.push_back(std::move(entry));
  return static_cast<int32_t>(exports_.size());
}

int32_t PackageWriter::ImportRef(const std::string& objectName) const {
  for (size_t i = 0; i < imports_.size(); ++i)
    if (SameText(names_[imports_[i].ObjectName].Name, objectName))
      return -static_cast<int32_t>(i + 1);
  return 0;
}

std::vector<uint8_t> PackageWriter::Build(uint16_t version, uint32_t packageFlags,
                                          const std::array<uint8_t, 16>& guid) const {
  if (version < 68) throw std::logic_error("PackageWriter: versions below 68 are not written");
  ByteWriter out;
  // The whole file at once: growing it by doubling would hold up to twice its size again.
  size_t upperBound = 64;
  for (const auto& n : names_) upperBound += n.Name.size() + 10;
  for (const auto& e : exports_) upperBound += e.Data.size() + 5 * 4 + 5 * 5;
  upperBound += imports_.size() * (4 + 3 * 5);
  out.Bytes().reserve(upperBound);
  out.WriteUInt32(kSignature);
  out.WriteInt32(version);  // licensee 0 in the high word
  out.WriteUInt32(packageFlags);
  out.WriteInt32(static_cast<int32_t>(names_.size()));
  const size_t nameOffsetField = out.Size();
  out.WriteInt32(0);
  out.WriteInt32(static_cast<int32_t>(exports_.size()));
  const size_t exportOffsetField = out.Size();
  out.WriteInt32(0);
  out.WriteInt32(static_cast<int32_t>(imports_.size()));
  const size_t importOffsetField = out.Size();
  out.WriteInt32(0);
  out.WriteBytes(guid.data(), guid.size());
  out.WriteInt32(1);  // one generation: the counts as written
  out.WriteInt32(static_cast<int32_t>(exports_.size()));
  out.WriteInt32(static_cast<int32_t>(names_.size()));

  out.PatchUInt32(nameOffsetField, static_cast<uint32_t>(out.Size()));
  for (const auto& n : names_) {
    // Readers take the length as a compact index: from 64 on it needs two bytes.
    WriteCompactIndex(out, static_cast<int32_t>(n.Name.size() + 1));
    out.WriteText(n.Name);
    out.WriteByte(0);
    out.WriteUInt32(n.Flags);
  }

  std::vector<std::pair<int32_t, int32_t>> serial;  // offset, size
  for (const auto& e : exports_) {
    const size_t offset = out.Size();
    for (size_t field : e.OffsetFields)
      if (field + 4 > e.Data.size()) throw std::logic_error("PackageWriter: offset field outside the data");
    out.WriteBytes(e.Data.data(), e.Data.size());
    uint8_t* data = out.Bytes().data() + offset;
    for (size_t field : e.OffsetFields) {
      uint32_t rel = static_cast<uint32_t>(data[field]) |
                     (static_cast<uint32_t>(data[field + 1]) << 8) |
                     (static_cast<uint32_t>(data[field + 2]) << 16) |
                     (static_cast<uint32_t>(data[field + 3]) << 24);
      uint32_t abs = rel + static_cast<uint32_t>(offset);
      for (int i = 0; i < 4; ++i) data[field + i] = static_cast<uint8_t>(abs >> (8 * i));
    }
    serial.emplace_back(static_cast<int32_t>(offset), static_cast<int32_t>(e.Data.size()));
  }

  out.PatchUInt32(importOffsetField, static_cast<uint32_t>(out.Size()));
  for (const auto& i : imports_) {
    WriteCompactIndex(out, i.ClassPackage);
    WriteCompactIndex(out, i.ClassName);
    out.WriteInt32(i.PackageRef);
    WriteCompactIndex(out, i.ObjectName);
  }

  out.PatchUInt32(exportOffsetField, static_cast<uint32_t>(out.Size()));
  for (size_t k = 0; k < exports_.size(); ++k) {
    const auto& e = exports_[k];
    WriteCompactIndex(out, e.ClassRef);
    WriteCompactIndex(out, e.SuperRef);
    out.WriteInt32(e.PackageRef);
    WriteCompactIndex(out, e.ObjectName);
    out.WriteUInt32(e.Flags);
    WriteCompactIndex(out, serial[k].second);
    // The format leaves the offset out when there is no data.
    if (serial[k].second > 0) WriteCompactIndex(out, serial[k].first);
  }
  return out.Take();
}

}  // namespace korvane
