// The package laid out with its objects' data kept in a working file is the package laid out
// from memory, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "support/temp_dir.h"
#include "unrealpackage/package_writer.h"

namespace korvane {
namespace {

// Three objects: one with an offset field to place, one without data, one plain.
void Fill(PackageWriter& w) {
  const int32_t none = w.AddName("None", 0);
  w.AddImport({none, none, 0, w.AddName("Core", 0)});
  PackageWriter::ExportEntry placed{-1, 0, 0, w.AddName("First", 0), 4, {}, {}};
  placed.Data = {1, 2, 3, 8, 0, 0, 0, 9, 9};
  placed.OffsetFields = {3};
  w.AddExport(placed);
  w.AddExport({-1, 0, 0, w.AddName("Empty", 0), 4, {}, {}});
  PackageWriter::ExportEntry plain{-1, 0, 0, w.AddName("Plain", 0), 4, {}, {}};
  plain.Data.assign(70000, 7);
  w.AddExport(plain);
}

TEST(PackageWriter, DataKeptInAFileGivesTheSameBytes) {
  const std::array<uint8_t, 16> guid{1, 2, 3};
  PackageWriter inMemory;
  Fill(inMemory);
  const std::vector<uint8_t> expected = inMemory.Build(69, 1, guid);
  test::TempDir dir;
  // A folder that cannot hold the working file falls back to the system's temporary one.
  for (const std::string& folder : {dir.Path().string(), dir.File("no such folder")}) {
    SCOPED_TRACE(folder);
    PackageWriter inFile;
    inFile.KeepDataInFile(folder);
    Fill(inFile);
    EXPECT_TRUE(inFile.Exports()[2].Data.empty());
    EXPECT_EQ(inFile.Exports()[2].Size(), 70000u);
    EXPECT_TRUE(inFile.Build(69, 1, guid) == expected);
    std::vector<uint8_t> pieces;
    inFile.Write(69, 1, guid, [&](const uint8_t* data, size_t size) {
      pieces.insert(pieces.end(), data, data + size);
    });
    EXPECT_TRUE(pieces == expected);
  }
  // Nothing is left beside the package.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace korvane
