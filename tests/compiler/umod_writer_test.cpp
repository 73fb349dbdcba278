/*
 * Builds UMOD archives in memory and reads them back to check their layout, manifests and
 * checksum. UmodFileEntries lists the files to install, BuildUmodArchive puts the two manifests
 * before them, and WriteUmodArchive hands the same bytes out piece by piece. An archive is the
 * entries' data back to back, then a table of names, offsets and sizes, then a 20-byte trailer.
 * ParseTable therefore starts from the end.
 */
#include "compiler/umod_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compiler/unreal_crc.h"
#include "platform/byte_reader.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

TEST(UnrealCrc, CheckValueAndChaining) {
  const char* text = "123456789";
  // The third argument is the checksum so far: the first four characters, then the other five
  // started from that result, must give the value of all nine at once.
  EXPECT_EQ(UnrealCrc(text, 9, 0), 0xFC891918u);
  uint32_t first = UnrealCrc(text, 4, 0);
  EXPECT_EQ(UnrealCrc(text + 4, 5, first), 0xFC891918u);
  EXPECT_EQ(UnrealCrc(text, 0, 0), 0u);
}

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

struct ParsedEntry {
  std::string Name;
  int32_t Offset, Size, Flags;
};

// Checks the trailer while reading, so a test that calls this also tests the signature, the stated
// size and the checksum.
std::vector<ParsedEntry> ParseTable(const std::vector<uint8_t>& archive) {
  ByteReader r(archive);
  // The trailer is five 32-bit values: signature, table offset, archive size, the constant 1, and
  // the checksum of every byte before the trailer.
  r.Seek(archive.size() - 20);
  EXPECT_EQ(r.ReadUInt32(), kUmodSignature);
  int32_t table = r.ReadInt32();
  EXPECT_EQ(r.ReadInt32(), static_cast<int32_t>(archive.size()));
  EXPECT_EQ(r.ReadInt32(), 1);
  EXPECT_EQ(r.ReadUInt32(), UnrealCrc(archive.data(), archive.size() - 20, 0));
  r.Seek(static_cast<size_t>(table));
  std::vector<ParsedEntry> out;
  int count = r.ReadByte();
  for (int i = 0; i < count; ++i) {
    // The stored length counts the terminating zero, so it is one more than the name read.
    int len = r.ReadByte();
    std::string name = r.ReadFixedString(static_cast<size_t>(len));
    EXPECT_EQ(name.size() + 1, static_cast<size_t>(len));
    // A braced list is evaluated from left to right, so the three reads are sure to fill Offset,
    // Size and Flags in that order; arguments in parentheses would not promise it.
    ParsedEntry e{name, r.ReadInt32(), r.ReadInt32(), r.ReadInt32()};
    out.push_back(e);
  }
  // The table must end exactly where the trailer begins, which shows that no entry was misread.
  EXPECT_EQ(r.Position(), archive.size() - 20);
  return out;
}

TEST(Umod, FourEntriesLayoutAndTrailer) {
  UmodOptions o;
  // The two null pointers mean no read-me and no bitmap, which leaves the package and its .int
  // file.
  auto files =
      UmodFileEntries("SoldierSkins_x", Bytes("UTXDATA"), Bytes("INT"), o, nullptr, nullptr);
  auto archive = BuildUmodArchive("SoldierSkins_x", o, files);
  auto entries = ParseTable(archive);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].Name, "System\\Manifest.ini");
  EXPECT_EQ(entries[1].Name, "System\\Manifest.int");
  EXPECT_EQ(entries[2].Name, "Textures\\SoldierSkins_x.utx");
  EXPECT_EQ(entries[3].Name, "System\\SoldierSkins_x.int");
  EXPECT_EQ(entries[0].Offset, 0);
  EXPECT_EQ(entries[1].Offset, entries[0].Size);
  EXPECT_EQ(entries[0].Flags, 3);
  EXPECT_EQ(entries[2].Flags, 0);
  EXPECT_EQ(
      std::string(archive.begin() + entries[2].Offset, archive.begin() + entries[2].Offset + 7),
      "UTXDATA");
  // The .int file is the last entry, so the byte after its data is the first of the table.
  EXPECT_EQ(archive[static_cast<size_t>(entries[3].Offset + entries[3].Size)],
            4);  // the count byte
}

// A package read from its file as the archive is written gives the very bytes it gives from
// memory; a file that no longer has its stated size stops the archive.
TEST(Umod, AnEntryStreamedFromItsFile) {
  test::TempDir dir;
  std::vector<uint8_t> utx(3 << 20);
  // The product alone repeats every 256 bytes; adding i >> 13 changes the pattern every 8192
  // bytes, so swapped or repeated pieces show up in the comparison.
  for (size_t i = 0; i < utx.size(); ++i) utx[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
  const std::string path = dir.File("package.utx");
  test::WriteFileBytes(path, utx);
  UmodOptions o;
  const auto inMemory = UmodFileEntries("SoldierSkins_x", utx, Bytes("INT"), o, nullptr, nullptr);
  // Entry 0 is the package. It gets no bytes here, only the path and size to read it by.
  auto fromFile = UmodFileEntries("SoldierSkins_x", {}, Bytes("INT"), o, nullptr, nullptr);
  fromFile[0].SourceFile = path;
  fromFile[0].SourceSize = utx.size();
  std::vector<uint8_t> streamed;
  size_t pieces = 0;
  WriteUmodArchive("SoldierSkins_x", o, fromFile, [&](const uint8_t* data, size_t size) {
    streamed.insert(streamed.end(), data, data + size);
    ++pieces;
  });
  EXPECT_EQ(streamed, BuildUmodArchive("SoldierSkins_x", o, inMemory));
  // Shows that the data arrives in several calls, not as one finished block.
  EXPECT_GT(pieces, 3u);

  // One byte more than the file holds, so the read comes up short and the writer must throw.
  fromFile[0].SourceSize = utx.size() + 1;
  try {
    WriteUmodArchive("SoldierSkins_x", o, fromFile, [](const uint8_t*, size_t) {});
    ADD_FAILURE() << "a short file went into the archive";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read " + path + " into the UMOD archive: it is shorter than it was");
  }
}

TEST(Umod, ManifestsLineByLine) {
  UmodOptions o;
  // With this on, the .ini manifest would gain the umodINIGroup section at its end.
  o.ServerSupport = false;
  std::string mint = BuildManifestInt("BossSkins", o);
  EXPECT_EQ(mint,
            "[Setup]\r\nLocalProduct=BossSkins\r\nSetupWindowTitle=BossSkins Setup\r\n"
            "AutoplayWindowTitle=BossSkins Options\r\n\r\n[UnrealTournamentRequirement]\r\n"
            "LocalProduct=UnrealTournament\r\nProductURL=http://www.unrealtournament.com/\r\n"
            "VersionURL=http://www.unrealtournament.com/\r\nDeveloper=Epic Games, Inc.\r\n"
            "DeveloperURL=http://www.epicgames.com/\r\n");
  auto files = UmodFileEntries("BossSkins", Bytes("abc"), Bytes("de"), o, nullptr, nullptr);
  // The .ini manifest states the size of the .int one, so the .int text has to be built first.
  std::string mini = BuildManifestIni("BossSkins", o, mint.size(), files);
  EXPECT_EQ(mini,
            "[Setup]\r\nProduct=BossSkins\r\nVersion=100\r\nArchive=BossSkins.umod\r\nSrcPath=.\r\n"
            "MasterPath=..\r\nRequires=UnrealTournamentRequirement\r\nGroup=SetupGroup\r\nGroup="
            "SkinGroup\r\n"
            "\r\n[UnrealTournamentRequirement]\r\nProduct=UnrealTournament\r\nVersion=400\r\n\r\n"
            "[SetupGroup]\r\n"
            "Copy=(Src=System\\Manifest.ini,Master=System\\Manifest.ini,Size=393,Flags=3)\r\n"
            "Copy=(Src=System\\Manifest.int,Master=System\\Manifest.int,Size=" +
                std::to_string(mint.size()) +
                ",Flags=3)\r\n\r\n[SkinGroup]\r\nFile=(Src=Textures\\BossSkins.utx,Size=3)\r\n"
                "File=(Src=System\\BossSkins.int,Size=2)\r\n\r\n");
}

TEST(Umod, OptionalFieldsAndServerSupport) {
  UmodOptions o;
  o.ProductName = "Boss Pack";
  o.Url = "http://example.org/";
  o.Developer = "Me";
  o.Version = "210";
  // Only the extension is kept, in its own case: notes.TXT is installed as BossSkins_readme.TXT.
  o.ReadmeFile = "/tmp/notes.TXT";
  o.BitmapFile = "/tmp/logo.bmp";
  std::string mint = BuildManifestInt("BossSkins", o);
  EXPECT_NE(mint.find("LocalProduct=Boss Pack\r\n"), std::string::npos);
  // The one Url fills all three address lines, and the developer's name moves ahead of them.
  EXPECT_NE(
      mint.find(
          "Developer=Me\r\nProductURL=http://example.org/\r\nVersionURL=http://example.org/\r\n"
          "DeveloperURL=http://example.org/\r\nLogo=Help\\BossSkins.bmp\r\n"
          "ReadMe=Help\\BossSkins_readme.TXT\r\n\r\n"),
      std::string::npos);
  auto readme = Bytes("read me"), bmp = Bytes("BM");
  auto files = UmodFileEntries("BossSkins", Bytes("u"), Bytes("i"), o, &readme, &bmp);
  // The read-me and the bitmap follow the package and its .int file, in that order.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[2].Name, "Help\\BossSkins_readme.TXT");
  EXPECT_EQ(files[3].Name, "Help\\BossSkins.bmp");
  std::string mini = BuildManifestIni("BossSkins", o, mint.size(), files);
  EXPECT_NE(mini.find("Version=210\r\n"), std::string::npos);
  EXPECT_NE(mini.find("Group=SkinGroup\r\nGroup=umodINIGroup\r\n"), std::string::npos);
  EXPECT_TRUE(
      mini.ends_with("\r\n[umodINIGroup]\r\nAddIni=UnrealTournament.ini,"
                     "Engine.GameEngine.ServerPackages=BossSkins\r\n\r\n"));
  // Only the bitmap set: it takes the read-me's place.
  o.ReadmeFile.clear();
  files = UmodFileEntries("BossSkins", Bytes("u"), Bytes("i"), o, nullptr, &bmp);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].Name, "Help\\BossSkins.bmp");
  // Three files and the two manifests make five entries.
  EXPECT_EQ(ParseTable(BuildUmodArchive("BossSkins", o, files)).size(), 5u);
}

TEST(Umod, NameTooLongIsRefused) {
  UmodOptions o;
  // "Textures\" and ".utx" add 13 characters, so the name has 263, more than the 255 a length byte
  // can state. Listing the files still works; building the archive is what throws.
  std::string base(250, 'a');
  auto files = UmodFileEntries(base, Bytes("u"), Bytes("i"), o, nullptr, nullptr);
  try {
    BuildUmodArchive(base, o, files);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("is too long for a UMOD archive"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvane
