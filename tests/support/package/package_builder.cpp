/*
 * Builds a package file in memory from names, imports and exports gathered beforehand, and encodes
 * the tagged property lists that go into its object data. Entries refer to each other by number: a
 * name by its index, an import as -1, -2 and so on, an export as 1, 2 and so on, with 0 for none.
 * Property lists put their names into the same name table as the builder, so they have to be
 * written before the package is built. Build then lays the tables out in one pass and fills in the
 * header counts and offsets last, once they are known.
 */
#include "support/package/package_builder.h"

#include <fstream>
#include <stdexcept>

#include "unrealpackage/compact_index.h"

namespace korvane::test {

// Little-endian: 0x01020304 is stored as 04 03 02 01. The unsigned cast makes the shifts of a
// negative value plain bit moves, and at() throws when the position runs past the end.
void PatchInt32(std::vector<uint8_t>& bytes, size_t position, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.at(position + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Collects the bytes in an unsigned value so that a high byte of 0x80 or more can be shifted into
// the sign bit without signed overflow.
int32_t PeekInt32(const std::vector<uint8_t>& bytes, size_t position) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes.at(position + i)) << (8 * i);
  return static_cast<int32_t>(v);
}

std::vector<uint8_t> CompactIndexBytes(int32_t value) {
  ByteWriter w;
  WriteCompactIndex(w, value);
  return w.Take();
}

std::vector<uint8_t> Int32Bytes(int32_t value) {
  ByteWriter w;
  w.WriteInt32(value);
  return w.Take();
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
  ByteWriter w;
  for (float f : values) w.WriteFloat(f);
  return w.Take();
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Unlike the other integers here this one is big-endian, with the top bits of the first byte
// giving the length: 0xxxxxxx for one byte, 10 for two, 11 for four. So 5 becomes 05, 300 (0x12C)
// becomes 81 2C, and 0x4000 becomes C0 00 40 00. The index must lie within 0..0x3FFFFFFF; a
// negative one would take the one-byte branch.
std::vector<uint8_t> ArrayIndexBytes(int32_t index) {
  if (index < 0x80) return {static_cast<uint8_t>(index)};
  if (index < 0x4000)
    return {static_cast<uint8_t>(0x80 | (index >> 8)), static_cast<uint8_t>(index)};
  return {static_cast<uint8_t>(0xC0 | ((index >> 24) & 0x3F)), static_cast<uint8_t>(index >> 16),
          static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
}

// ---- PackageBuilder

PackageBuilder::PackageBuilder(uint16_t version, uint16_t licensee)
    : version_(version), licensee_(licensee) {
  // Takes index 0, so the entry that ends a property list is a zero index.
  Name("None");
}

PackageBuilder& PackageBuilder::SetPackageFlags(uint32_t flags) {
  flags_ = flags;
  return *this;
}

// The flags count only when the name is new; an existing entry keeps its own. Entries are only
// appended, so an index handed out earlier stays valid.
int32_t PackageBuilder::Name(std::string_view name, int32_t flags) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i].Text == name) return static_cast<int32_t>(i);
  names_.push_back({std::string(name), flags});
  return static_cast<int32_t>(names_.size() - 1);
}

// Does not look for an equal entry, so repeated calls add duplicates; ImportPackage and
// ImportClass search first.
int32_t PackageBuilder::AddImport(std::string_view classPackage, std::string_view className,
                                  std::string_view objectName, int32_t packageRef) {
  imports_.push_back({Name(classPackage), Name(className), packageRef, Name(objectName)});
  return -static_cast<int32_t>(imports_.size());
}

int32_t PackageBuilder::ImportPackage(std::string_view packageName) {
  for (size_t i = 0; i < imports_.size(); ++i) {
    const auto& im = imports_[i];
    if (names_[im.ClassName].Text == "Package" && names_[im.ObjectName].Text == packageName &&
        im.PackageRef == 0)
      return -static_cast<int32_t>(i + 1);
  }
  return AddImport("Core", "Package", packageName);
}

// The package import comes first because its reference is part of the match: the same class name
// in two packages gives two imports.
int32_t PackageBuilder::ImportClass(std::string_view className, std::string_view packageName) {
  int32_t package = ImportPackage(packageName);
  for (size_t i = 0; i < imports_.size(); ++i) {
    const auto& im = imports_[i];
    if (names_[im.ClassName].Text == "Class" && names_[im.ObjectName].Text == className &&
        im.PackageRef == package)
      return -static_cast<int32_t>(i + 1);
  }
  return AddImport("Core", "Class", className, package);
}

int32_t PackageBuilder::AddExport(int32_t classRef, std::string_view objectName,
                                  std::vector<uint8_t> data, int32_t packageRef,
                                  int32_t objectFlags, int32_t superRef) {
  exports_.push_back(
      {classRef, superRef, packageRef, Name(objectName), objectFlags, std::move(data), {}});
  return static_cast<int32_t>(exports_.size());
}

// References start at 1. Zero or an import's negative reference turns into a huge index, which
// at() rejects with an exception.
void PackageBuilder::SetExportData(int32_t exportRef, std::vector<uint8_t> data) {
  exports_.at(static_cast<size_t>(exportRef - 1)).Data = std::move(data);
}

// Once set, the generator takes precedence over stored data, and it runs again on each Build().
void PackageBuilder::SetExportDataGenerator(
    int32_t exportRef, std::function<std::vector<uint8_t>(int32_t serialOffset)> generate) {
  exports_.at(static_cast<size_t>(exportRef - 1)).Generate = std::move(generate);
}

std::vector<uint8_t> PackageBuilder::Build() const {
  ByteWriter w;
  layout_ = Layout{};
  w.WriteUInt32(0x9E2A83C1);
  w.WriteWord(version_);
  w.WriteWord(licensee_);
  w.WriteUInt32(flags_);
  // These six fields start at byte 12, after the 4-byte tag, two 2-byte words and the 4-byte
  // flags, which is where the kHeader constants expect them.
  for (int i = 0; i < 6; ++i) w.WriteInt32(0);  // counts and offsets, patched below
  size_t guidTablePatch = 0;
  // From version 68 the GUID and the generation's export and name counts sit in the header itself.
  // Below that the header holds a count of 1 and the offset of a GUID table, known only after the
  // names are written.
  if (version_ >= 68) {
    for (int i = 0; i < 16; ++i) w.WriteByte(static_cast<uint8_t>(0xA0 + i));
    w.WriteInt32(1);  // one generation
    w.WriteInt32(static_cast<int32_t>(exports_.size()));
    w.WriteInt32(static_cast<int32_t>(names_.size()));
  } else {
    w.WriteInt32(1);
    guidTablePatch = w.Size();
    w.WriteInt32(0);
  }

  layout_.NameOffset = static_cast<int32_t>(w.Size());
  for (const NameEntry& n : names_) {
    if (version_ < 64) {
      w.WriteText(n.Text);
      w.WriteByte(0);
    } else {
      // The length byte counts the terminator too, so 254 characters is the longest name that
      // fits.
      if (n.Text.size() + 1 > 255) throw std::length_error("name too long for one length byte");
      w.WriteByte(static_cast<uint8_t>(n.Text.size() + 1));
      w.WriteText(n.Text);
      w.WriteByte(0);
    }
    w.WriteInt32(n.Flags);
  }
  if (version_ < 68) {
    w.PatchInt32(guidTablePatch, static_cast<int32_t>(w.Size()));
    for (int i = 0; i < 16; ++i) w.WriteByte(static_cast<uint8_t>(0xB0 + i));
  }

  layout_.ImportOffset = static_cast<int32_t>(w.Size());
  for (const ImportEntry& im : imports_) {
    WriteCompactIndex(w, im.ClassPackage);
    WriteCompactIndex(w, im.ClassName);
    w.WriteInt32(im.PackageRef);
    WriteCompactIndex(w, im.ObjectName);
  }

  std::vector<int32_t> sizes;
  for (const ExportEntry& e : exports_) {
    int32_t offset = static_cast<int32_t>(w.Size());
    // The name table has already been written at this point, so a generator may only use names
    // that were added before. A new one would raise the count patched in below without having an
    // entry in the table.
    std::vector<uint8_t> data = e.Generate ? e.Generate(offset) : e.Data;
    layout_.SerialOffsets.push_back(data.empty() ? 0 : offset);
    sizes.push_back(static_cast<int32_t>(data.size()));
    w.WriteBytes(data.data(), data.size());
  }

  // The export table follows the object data because sizes and offsets are compact indices, whose
  // width depends on their value; they cannot be reserved and patched like the fixed-width header
  // fields.
  layout_.ExportOffset = static_cast<int32_t>(w.Size());
  for (size_t i = 0; i < exports_.size(); ++i) {
    const ExportEntry& e = exports_[i];
    WriteCompactIndex(w, e.ClassRef);
    WriteCompactIndex(w, e.SuperRef);
    w.WriteInt32(e.PackageRef);
    WriteCompactIndex(w, e.ObjectName);
    w.WriteInt32(e.ObjectFlags);
    WriteCompactIndex(w, sizes[i]);
    // An export without data has no offset field at all, only its size of 0.
    if (sizes[i] > 0) WriteCompactIndex(w, layout_.SerialOffsets[i]);
  }

  w.PatchInt32(kHeaderNameCount, static_cast<int32_t>(names_.size()));
  w.PatchInt32(kHeaderNameOffset, layout_.NameOffset);
  w.PatchInt32(kHeaderExportCount, static_cast<int32_t>(exports_.size()));
  w.PatchInt32(kHeaderExportOffset, layout_.ExportOffset);
  w.PatchInt32(kHeaderImportCount, static_cast<int32_t>(imports_.size()));
  w.PatchInt32(kHeaderImportOffset, layout_.ImportOffset);
  return w.Take();
}

void PackageBuilder::WriteTo(const std::string& path) const {
  std::vector<uint8_t> bytes = Build();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and the write does nothing, so this one
  // check covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// ---- PropertyListWriter

PropertyListWriter& PropertyListWriter::Raw(std::string_view name, int type,
                                            const std::vector<uint8_t>& value, int32_t arrayIndex,
                                            std::optional<int> sizeCode,
                                            std::string_view structName) {
  // Codes 0 to 4 stand for the sizes 1, 2, 4, 12 and 16 and need no size field. Any other size,
  // such as 0 or 3, is spelled out after the info byte in one, two or four bytes.
  size_t size = value.size();
  int code;
  if (sizeCode) {
    code = *sizeCode;
  } else if (size == 1) {
    code = 0;
  } else if (size == 2) {
    code = 1;
  } else if (size == 4) {
    code = 2;
  } else if (size == 12) {
    code = 3;
  } else if (size == 16) {
    code = 4;
  } else if (size <= 0xFF) {
    code = 5;
  } else if (size <= 0xFFFF) {
    code = 6;
  } else {
    code = 7;
  }
  // For type 3 the top bit is the bool's value, not an index marker. For other types index 0 is
  // still written; only a negative index leaves it out.
  bool flag = type == 3 ? false : arrayIndex >= 0;
  WriteCompactIndex(out_, package_.Name(name));
  // Low four bits type, next three size code, top bit index marker: an Int at array index 2 gives
  // 0x02 | 0x20 | 0x80 = 0xA2, then index byte 02, then the four value bytes.
  out_.WriteByte(static_cast<uint8_t>((type & 0x0F) | (code << 4) | (flag ? 0x80 : 0)));
  if (type == 10) WriteCompactIndex(out_, package_.Name(structName));
  // A size code passed by the caller decides the size field alone; the value bytes are written in
  // full even when the two disagree.
  if (code == 5) out_.WriteByte(static_cast<uint8_t>(size));
  if (code == 6) out_.WriteWord(static_cast<uint16_t>(size));
  if (code == 7) out_.WriteInt32(static_cast<int32_t>(size));
  if (flag) out_.WriteBytes(ArrayIndexBytes(arrayIndex));
  out_.WriteBytes(value.data(), value.size());
  return *this;
}

PropertyListWriter& PropertyListWriter::Byte(std::string_view name, uint8_t v, int32_t arrayIndex) {
  return Raw(name, 1, {v}, arrayIndex);
}

PropertyListWriter& PropertyListWriter::Int(std::string_view name, int32_t v, int32_t arrayIndex) {
  return Raw(name, 2, Int32Bytes(v), arrayIndex);
}

// Bypasses Raw because the top bit carries the value: true with size code 0 is the single info
// byte 0x83. Codes 5 to 7 add a size field of 0, and no value bytes follow.
PropertyListWriter& PropertyListWriter::Bool(std::string_view name, bool v, int sizeCode) {
  WriteCompactIndex(out_, package_.Name(name));
  out_.WriteByte(static_cast<uint8_t>(3 | (sizeCode << 4) | (v ? 0x80 : 0)));
  if (sizeCode == 5) out_.WriteByte(0);
  if (sizeCode == 6) out_.WriteWord(0);
  if (sizeCode == 7) out_.WriteInt32(0);
  return *this;
}

PropertyListWriter& PropertyListWriter::Float(std::string_view name, float v, int32_t arrayIndex) {
  return Raw(name, 4, FloatBytes({v}), arrayIndex);
}

// The value is a compact index, so its length, and with it the size code, varies with the
// reference.
PropertyListWriter& PropertyListWriter::Object(std::string_view name, int32_t reference,
                                               int32_t arrayIndex) {
  return Raw(name, 5, CompactIndexBytes(reference), arrayIndex);
}

// The value's name is looked up before Raw adds the property's own, so when both are new the value
// gets the lower index.
PropertyListWriter& PropertyListWriter::NameValue(std::string_view name, std::string_view value,
                                                  int32_t arrayIndex) {
  return Raw(name, 6, CompactIndexBytes(package_.Name(value)), arrayIndex);
}

namespace {
// The length includes the terminator: "AB" becomes 3, 'A', 'B', 0, and empty text becomes 1, 0.
std::vector<uint8_t> SizedText(std::string_view text) {
  std::vector<uint8_t> v = CompactIndexBytes(static_cast<int32_t>(text.size() + 1));
  v.insert(v.end(), text.begin(), text.end());
  v.push_back(0);
  return v;
}
}  // namespace

PropertyListWriter& PropertyListWriter::String(std::string_view name, std::string_view text,
                                               int32_t arrayIndex) {
  return Raw(name, 7, SizedText(text), arrayIndex);
}

PropertyListWriter& PropertyListWriter::Str(std::string_view name, std::string_view text,
                                            int32_t arrayIndex) {
  return Raw(name, 13, SizedText(text), arrayIndex);
}

PropertyListWriter& PropertyListWriter::Struct(std::string_view name, std::string_view structName,
                                               const std::vector<uint8_t>& value,
                                               int32_t arrayIndex) {
  return Raw(name, 10, value, arrayIndex, {}, structName);
}

PropertyListWriter& PropertyListWriter::End() {
  WriteCompactIndex(out_, package_.Name("None"));
  return *this;
}

}  // namespace korvane::test
