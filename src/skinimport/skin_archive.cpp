/*
 * Lists an archive's entries once, when it is opened, and reads single members later on demand.
 * The first four bytes choose the reader: a ZIP is reached again by its path, while a UMOD reader
 * stays open in umod_, and whether that pointer is null tells Read which way to go. Entry names
 * are sorted into usable members and refused ones before a caller sees them. Errors of both
 * readers leave as ArchiveError, so callers need to catch one type.
 */
#include "skinimport/skin_archive.h"

#include "platform/file_ranges.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "skinimport/umod_reader.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Besides the usual PK 3 4 of a first file header, PK 5 6 counts too: a ZIP without entries begins
// with its end record.
bool IsZipStart(const std::vector<uint8_t>& head) {
  return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' &&
         ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

std::vector<uint8_t> FirstBytes(const std::string& path) {
  try {
    files::FileRanges file(path);
    return file.Read(0, file.Size() < 4 ? file.Size() : 4);
  } catch (const FileError& e) {
    throw ArchiveError(e.what());
  }
}

}  // namespace

bool IsSkinArchiveName(std::string_view path) {
  return EndsWithText(path, ".zip") || EndsWithText(path, ".umod");
}

std::string UnsafeMemberName(std::string_view name) {
  if (name.empty()) return "it has no name";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return "its name holds a control character";
  if (name[0] == '/' || name[0] == '\\') return "its name is an absolute path";
  if (name.size() >= 2 && name[1] == ':') return "its name begins with a drive";
  size_t start = 0;
  // Checks whole parts between separators of either kind: "a/../b" gives "a", then ".." from 2 to
  // 4, and is refused, while "a..b" is one part and passes.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return "its name leads out of the folder (\"..\")";
    start = end + 1;
  }
  return {};
}

SkinArchive::SkinArchive(const std::string& path) : path_(path) {
  std::vector<std::string> names;
  if (IsZipStart(FirstBytes(path))) {
    try {
      names = zip::ListEntries(path);
    } catch (const ZipError& e) {
      throw ArchiveError(e.what());
    }
  } else {
    try {
      umod_ = std::make_unique<UmodArchive>(path);
    } catch (const UmodError& e) {
      throw ArchiveError(IsSkinArchiveName(path)
                             ? std::string(e.what())
                             : "\"" + path + "\" is neither a ZIP nor a UMOD archive");
    }
    for (const UmodTableEntry& e : umod_->Entries()) names.push_back(e.Name);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
    const std::string why = UnsafeMemberName(name);
    if (!why.empty()) {
      refused_.push_back(name + ": " + why);
      continue;
    }
    // The index i also counts the folders and refused entries skipped above, because Read uses it
    // in the archive's own table.
    members_.push_back({files::ToNativeSeparators(name), files::ExtractFileName(name), i});
  }
}

SkinArchive::~SkinArchive() = default;

const ArchiveMember* SkinArchive::Find(std::string_view bareName) const {
  for (const ArchiveMember& m : members_)
    if (SameText(m.BareName, bareName)) return &m;
  return nullptr;
}

std::vector<uint8_t> SkinArchive::Read(const ArchiveMember& member, uint64_t maxBytes) const {
  try {
    if (umod_) return umod_->Read(umod_->Entries()[member.Index], maxBytes);
    return zip::ExtractEntryAt(path_, member.Index, maxBytes);
  } catch (const UmodError& e) {
    throw ArchiveError(e.what());
  } catch (const ZipError& e) {
    throw ArchiveError(e.what());
  }
}

}  // namespace korvane
