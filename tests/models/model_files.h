// Small builders for the model suites: model extension texts, wire bitmaps and archives.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"
#include "platform/zip_archive.h"
#include "support/temp_dir.h"

namespace korvane::test {

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A 4-bit wire bitmap whose first pixel has the colour index given, so copies can be told apart.
inline std::vector<uint8_t> WireBmp(int width = 4, int height = 2, uint8_t firstIndex = 15) {
  Bitmap bitmap(width, height, PixelFormat::Bits4);
  bitmap.Colors() = VgaPalette16();
  bitmap.SetIndex(0, 0, firstIndex);
  return EncodeBmp(bitmap);
}

// A current-format model extension with one section.
inline std::string SimpleModel(const std::string& prefix, const std::string& section = "Model") {
  return "[" + section + "]\r\nFormatVersion=2\r\nName=" + prefix + " model\r\nPrefix=" + prefix +
         "\r\nMesh=" + prefix + "Pkg." + prefix + "\r\n\r\n[Section1]\r\nName=Body\r\nTeam=Yes\r\n";
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  WriteFileText(path, text);
}

// Every regular file below root with its bytes, for before/after comparisons.
inline std::map<std::string, std::vector<uint8_t>> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), root).string()] = ReadFileBytes(entry.path());
  return files;
}

}  // namespace korvane::test
