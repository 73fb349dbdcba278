/*
 * Builds archives with the zip functions in a temporary folder, reads them back, and then tries
 * refused and damaged input. Results are checked partly through libzip directly, so that a mistake
 * shared by the writing and reading sides would still show. Failures surface as ZipError, while a
 * name that is merely absent gives nullopt. Operations that fail are expected to leave the archive
 * and the source files as they were.
 */
#include "platform/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Compression method of every entry, read independently of the code under test.
std::vector<int32_t> Methods(const std::string& archive) {
  int error = 0;
  // A fatal gtest assertion cannot be used in a function that returns a value, so a failed open is
  // recorded and an empty list returned, which then also fails the caller's comparison.
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(zip, nullptr);
  std::vector<int32_t> methods;
  if (!zip) return methods;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
    methods.push_back(st.comp_method);
  }
  // Closes the archive without writing anything back, so looking at it cannot alter it.
  zip_discard(zip);
  return methods;
}

size_t FilesIn(const fs::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(Zip, PutReplaceExtractRoundTrip) {
  TempDir dir;
  std::string archive = dir.File("Boss.kvrez");
  // The two entries hold 5022 and 3000 highly repetitive bytes, so an archive under 1000 bytes
  // shows that they were really compressed.
  Bytes ini = Text("[Model]\r\nPrefix=boss\r\n" + std::string(5000, ';'));
  zip::PutEntry(archive, "Boss.kvre", ini);
  zip::PutEntry(archive, "some/folder/BossWire0.bmp", Bytes(3000, 7));
  EXPECT_EQ(zip::ListEntries(archive), (Names{"Boss.kvre", "BossWire0.bmp"}));
  EXPECT_EQ(Methods(archive), (std::vector<int32_t>{ZIP_CM_DEFLATE, ZIP_CM_DEFLATE}));
  EXPECT_LT(fs::file_size(archive), 1000u);
  // Deflate's "maximum compression" flag (general purpose bits 1-2 = 01) in the first local
  // header: level 9 was used.
  EXPECT_EQ(ReadFileBytes(archive).at(6) & 0x06, 0x02);

  // Lookup ignores case and drops any folder from the requested name, with Windows separators as
  // well, so C:\x\bosswire0.bmp finds BossWire0.bmp.
  EXPECT_EQ(zip::ExtractEntry(archive, "boss.KVRE"), ini);
  EXPECT_EQ(zip::ExtractEntry(archive, "C:\\x\\bosswire0.bmp"), Bytes(3000, 7));
  EXPECT_EQ(zip::ExtractEntry(archive, "Other.kvre"), std::nullopt);
  EXPECT_EQ(zip::ExtractEntry(archive, ""), std::nullopt);

  // Replacing keeps one entry of that name, in its place.
  zip::PutEntry(archive, "BOSS.kvre", Text("new"));
  EXPECT_EQ(zip::ListEntries(archive), (Names{"Boss.kvre", "BossWire0.bmp"}));
  EXPECT_EQ(zip::ExtractEntry(archive, "Boss.kvre"), Text("new"));
  EXPECT_EQ(zip::ExtractEntry(archive, "BossWire0.bmp"), Bytes(3000, 7));
  EXPECT_EQ(Methods(archive)[0], ZIP_CM_DEFLATE);
  // Nothing but the archive is left in the folder.
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(Zip, EntryLargerThanLimitIsRefused) {
  TempDir dir;
  std::string archive = dir.File("a.kvrez");
  zip::PutEntry(archive, "big.bmp", Bytes(10000, 1));
  // The limit is inclusive: 10000 bytes pass a limit of 10000, and 9999 throws instead of
  // returning a shortened entry.
  EXPECT_EQ(zip::ExtractEntry(archive, "big.bmp", 10000)->size(), 10000u);
  EXPECT_THROW(zip::ExtractEntry(archive, "big.bmp", 9999), ZipError);
}

TEST(Zip, PackStripsFoldersAndDeletesSources) {
  TempDir dir;
  fs::create_directories(dir.Path() / "models" / "deep");
  std::string kvre = (dir.Path() / "models" / "Boss.kvre").string();
  std::string wire = (dir.Path() / "models" / "deep" / "BossWire1.bmp").string();
  WriteFileText(kvre, "[Model]\r\n");
  WriteFileBytes(wire, Bytes(500, 9));
  std::string archive = (dir.Path() / "models" / "Boss.kvrez").string();
  // PackFiles starts a new archive, so what the old file held does not matter. PutEntry, which
  // adds to an existing one, refuses such a file.
  WriteFileText(archive, "an old archive that is replaced");

  zip::PackFiles(archive, {kvre, wire}, true);
  EXPECT_EQ(zip::ListEntries(archive), (Names{"Boss.kvre", "BossWire1.bmp"}));
  EXPECT_EQ(Methods(archive), (std::vector<int32_t>{ZIP_CM_DEFLATE, ZIP_CM_DEFLATE}));
  EXPECT_EQ(zip::ExtractEntry(archive, "bosswire1.bmp"), Bytes(500, 9));
  EXPECT_FALSE(fs::exists(kvre));
  EXPECT_FALSE(fs::exists(wire));

  // Kept sources when asked; a missing source or two files of one bare name change nothing.
  WriteFileText(kvre, "again");
  zip::PackFiles(dir.File("keep.kvrez"), {kvre}, false);
  EXPECT_TRUE(fs::exists(kvre));
  Bytes before = ReadFileBytes(archive);
  // One source exists and the other does not. Although deletion is asked for, the existing one
  // must survive, because no archive was made to hold it.
  EXPECT_THROW(zip::PackFiles(archive, {kvre, dir.File("missing.bmp")}, true), ZipError);
  // This file lies in another folder and differs in case, yet with folders stripped and case
  // ignored it would be the same entry as Boss.kvre.
  WriteFileText(dir.File("boss.KVRE"), "same bare name");
  EXPECT_THROW(zip::PackFiles(archive, {kvre, dir.File("boss.KVRE")}, true), ZipError);
  EXPECT_EQ(ReadFileBytes(archive), before);
  EXPECT_TRUE(fs::exists(kvre));

  // No sources is not an error: a file is still written and can be listed, whereas listing a
  // missing archive throws.
  zip::PackFiles(dir.File("empty.kvrez"), {}, true);
  EXPECT_TRUE(zip::ListEntries(dir.File("empty.kvrez")).empty());
}

TEST(Zip, DamagedArchivesGiveErrors) {
  TempDir dir;
  std::string good = dir.File("good.kvrez");
  zip::PutEntry(good, "Boss.kvre", Text(std::string(4000, 'k') + "end"));
  Bytes bytes = ReadFileBytes(good);

  std::string notZip = dir.File("text.kvrez");
  WriteFileText(notZip, "[Model]\r\nPrefix=boss\r\n");
  try {
    zip::ListEntries(notZip);
    FAIL() << "a text file listed as an archive";
  } catch (const ZipError& e) {
    EXPECT_EQ(std::string(e.what()), notZip + " is not a ZIP archive");
  }
  EXPECT_THROW(zip::ExtractEntry(notZip, "Boss.kvre"), ZipError);
  // Adding to a file that is not an archive leaves it alone.
  EXPECT_THROW(zip::PutEntry(notZip, "x", Text("y")), ZipError);
  // The refused PutEntry must not have turned the text file into an archive or emptied it.
  EXPECT_EQ(test::ReadFileText(notZip), "[Model]\r\nPrefix=boss\r\n");
  EXPECT_THROW(zip::ListEntries(dir.File("missing.kvrez")), ZipError);
  // A FIFO would hang the open waiting for a writer.
  std::string fifo = dir.File("pipe.kvrez");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(zip::ListEntries(fifo), ZipError);
  EXPECT_THROW(zip::ExtractEntry(fifo, "Boss.kvre"), ZipError);

  // Cut at a range of places, and with the compressed data overwritten.
  for (size_t cut :
       {size_t{0}, size_t{10}, bytes.size() / 2, bytes.size() - 30, bytes.size() - 1}) {
    // The cuts run from an empty file to one short by a single byte, which leaves the record at
    // the end of the archive incomplete.
    std::string truncated = dir.File("cut.kvrez");
    WriteFileBytes(truncated,
                   Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_THROW(zip::ExtractEntry(truncated, "Boss.kvre"), ZipError) << cut;
  }
  Bytes scrambled = bytes;
  // A local header takes 30 bytes and the name Boss.kvre another 9, so without an extra field the
  // data starts at 39 and the damage begins just inside it. XOR with a nonzero value is sure to
  // change each byte it touches.
  for (size_t i = 40; i < 60 && i < scrambled.size(); ++i) scrambled[i] ^= 0x5A;
  std::string damaged = dir.File("damaged.kvrez");
  WriteFileBytes(damaged, scrambled);
  EXPECT_THROW(zip::ExtractEntry(damaged, "Boss.kvre"), ZipError);
}

}  // namespace
}  // namespace korvane
