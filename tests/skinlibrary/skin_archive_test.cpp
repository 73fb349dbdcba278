// Skins read from inside downloaded archives: both kinds, names that would leave the folder
// refused, entries claiming huge sizes cut off unread.
#include "skinimport/skin_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

#include "compiler/umod_writer.h"
#include "models/catalogue.h"
#include "project/workspace.h"
#include "skinimport/skin_fixtures.h"
#include "skinlibrary/library_fixtures.h"
#include "skinlibrary/skin_library.h"

namespace korvane {
namespace {

using Bytes = std::vector<uint8_t>;
struct Stored {
  std::string Name;
  Bytes Data;
};

// A ZIP archive written by libzip itself, names exactly as given.
void WriteZip(const std::string& path, const std::vector<Stored>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const Stored& e : entries) {
    // The final 0 leaves ownership of the buffer with the caller. libzip reads the data when the
    // archive is closed, so entries must live until zip_close returns.
    zip_source_t* source = zip_source_buffer(z, e.Data.data(), e.Data.size(), 0);
    // ZIP_FL_ENC_RAW stores the name's bytes without conversion. Once the entry is added, the
    // archive owns the source and it must not be freed here.
    ASSERT_GE(zip_file_add(z, e.Name.c_str(), source, ZIP_FL_ENC_RAW), 0) << e.Name;
  }
  // Closing is what writes the file, so this check covers the whole archive. As in any helper, a
  // failed assertion leaves WriteZip but not the test that called it.
  ASSERT_EQ(zip_close(z), 0);
}

TEST(SkinArchive, UnsafeNames) {
  // An empty reason means that the name is accepted. Two dots count only as a whole part of the
  // path, so "a..b.utx" passes while "Textures/.." does not, and both kinds of slash separate
  // parts.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Textures/A.utx", ""},
      {"A.utx", ""},
      {"a..b.utx", ""},
      {"../A.utx", "its name leads out of the folder (\"..\")"},
      {"Textures\\..\\..\\A.utx", "its name leads out of the folder (\"..\")"},
      {"Textures/..", "its name leads out of the folder (\"..\")"},
      {"/etc/A.utx", "its name is an absolute path"},
      {"\\A.utx", "its name is an absolute path"},
      {"C:\\A.utx", "its name begins with a drive"},
      {"A\n.utx", "its name holds a control character"},
      {"", "it has no name"},
  };
  for (const auto& [name, why] : cases) EXPECT_EQ(UnsafeMemberName(name), why) << name;
}

// Each test gets a compiled demo game, an open workspace whose catalogue knows the demo's model,
// and the raw bytes of the demo's package and INT file to pack into archives.
class ArchivedSkins : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<test::DemoGameFolder>(dir_);
    ws_ = test::OpenWorkspace(game_->Home);
    utx_ = test::ReadFileBytes(game_->DemoUtx);
    int_ = test::ReadFileBytes(game_->DemoInt);
  }
  // Gives code, description, package location, INT location and state, separated by spaces. For a
  // skin in an archive a location is the archive's path, a colon and the member's name.
  std::vector<std::string> Listed(const SkinLibrary& library) {
    std::vector<std::string> out;
    for (const LibrarySkin& s : library.Skins)
      out.push_back(s.Code + " " + s.Description + " " + s.Location.PackageText() + " " +
                    s.Location.IntText() + " " + s.State());
    return out;
  }
  // Declared first so that it is destroyed last: the game folder and the workspace use files
  // inside it.
  test::TempDir dir_;
  std::unique_ptr<test::DemoGameFolder> game_;
  std::unique_ptr<Workspace> ws_;
  Bytes utx_, int_;
};

TEST_F(ArchivedSkins, ZipWithAnEntryLeadingOutside) {
  const std::string zip = dir_.File("demo.zip");
  // The entry leading outside comes first and holds three bytes of its own, so a lookup that
  // picked it up would show at once when the bytes are compared with utx_.
  WriteZip(zip, {{"../KorvaneDemoSkins_Demo.utx", Bytes{1, 2, 3}},
                 {"Textures/KorvaneDemoSkins_Demo.utx", utx_},
                 {"System/KorvaneDemoSkins_Demo.int", int_},
                 {"Readme/", {}}});
  SkinArchive archive(zip);
  // Of the four entries one is refused, and the folder "Readme/" is neither a member nor reported
  // as refused. That leaves the package and the INT file.
  ASSERT_EQ(archive.Members().size(), 2u);
  EXPECT_EQ(archive.Refused(),
            std::vector<std::string>{
                "../KorvaneDemoSkins_Demo.utx: its name leads out of the folder (\"..\")"});
  // The refused entry shares the accepted one's bare name; the accepted one is read.
  EXPECT_EQ(archive.Read(*archive.Find("korvanedemoskins_demo.UTX"), kMaxArchivedPackageSize),
            utx_);

  const SkinLibrary library = ReadArchiveSkins({zip}, ws_->Catalogue);
  const std::string in = zip + ":";
  EXPECT_EQ(
      Listed(library),
      (std::vector<std::string>{"dsrt Desert Ranger " + in + "Textures/KorvaneDemoSkins_Demo.utx " +
                                    in + "System/KorvaneDemoSkins_Demo.int ok",
                                "stel Steel Guard " + in + "Textures/KorvaneDemoSkins_Demo.utx " +
                                    in + "System/KorvaneDemoSkins_Demo.int ok"}));
  // A refused entry costs only itself: it becomes a note naming the archive, while the skins from
  // the other entries are still listed.
  EXPECT_EQ(library.Notes,
            std::vector<std::string>{"\"" + zip +
                                     "\": entry refused: ../KorvaneDemoSkins_Demo.utx: its "
                                     "name leads out of the folder (\"..\")"});
}

TEST_F(ArchivedSkins, UmodAsTheCompilerPacksIt) {
  UmodOptions o;
  std::vector<UmodEntry> entries =
      UmodFileEntries("KorvaneDemoSkins_Demo", utx_, int_, o, nullptr, nullptr);
  // Added after the compiler's own entries and packed under exactly this name. The note below
  // repeats it with its backslashes, whereas the locations of accepted members are expected with
  // forward slashes.
  entries.push_back({"..\\System\\Evil.int", Bytes{'x'}, 0, {}, 0});
  const std::string umod = dir_.File("demo.umod");
  test::WriteFileBytes(umod, BuildUmodArchive("KorvaneDemoSkins_Demo", o, entries));
  const SkinLibrary library = ReadArchiveSkins({umod}, ws_->Catalogue);
  const std::string in = umod + ":";
  EXPECT_EQ(
      Listed(library),
      (std::vector<std::string>{"dsrt Desert Ranger " + in + "Textures/KorvaneDemoSkins_Demo.utx " +
                                    in + "System/KorvaneDemoSkins_Demo.int ok",
                                "stel Steel Guard " + in + "Textures/KorvaneDemoSkins_Demo.utx " +
                                    in + "System/KorvaneDemoSkins_Demo.int ok"}));
  EXPECT_EQ(library.Notes,
            std::vector<std::string>{"\"" + umod +
                                     "\": entry refused: ..\\System\\Evil.int: its name "
                                     "leads out of the folder (\"..\")"});
}

TEST_F(ArchivedSkins, PackageWithoutIntAndBrokenArchives) {
  const std::string zip = dir_.File("loose.zip");
  WriteZip(zip, {{"KorvaneDemoSkins_Demo.utx", utx_}});
  test::WriteFileText(dir_.File("fake.umod"), "not an archive at all");
  // One archive without an INT file, one that is plain text and one that does not exist. Each of
  // the bad ones adds a note, in the order given, and neither keeps the first from being read.
  const SkinLibrary library =
      ReadArchiveSkins({zip, dir_.File("fake.umod"), dir_.File("none.zip")}, ws_->Catalogue);
  EXPECT_EQ(Listed(library).size(), 2u);
  for (const LibrarySkin& s : library.Skins)
    EXPECT_EQ(s.State(), "no INT file names it (the game does not list it)");
  ASSERT_EQ(library.Notes.size(), 2u);
  EXPECT_EQ(library.Notes[0],
            "The archive \"" + dir_.File("fake.umod") + "\" is not a UMOD archive");
  // The rest of the message is left open, so only the path has to appear in it.
  EXPECT_NE(library.Notes[1].find(dir_.File("none.zip")), std::string::npos) << library.Notes[1];
}

// An entry whose headers claim 2 GB: refused before anything is inflated.
TEST_F(ArchivedSkins, AnEntryClaimingAHugeSizeIsCutOff) {
  const std::string zip = dir_.File("bomb.zip");
  // The archive is written correctly first and its headers are changed afterwards, since libzip
  // would record the true size of 4096 bytes.
  WriteZip(zip, {{"System/KorvaneDemoSkins_Demo.int", int_},
                 {"Textures/KorvaneDemoSkins_Demo.utx", Bytes(4096, 0)}});
  Bytes bytes = test::ReadFileBytes(zip);
  const uint32_t huge = 0x7FFFFFFF;
  // Central directory and local headers of the second entry: uncompressed size fields.
  int seen = 0;
  // Scans for header signatures byte by byte. The fixed part of a central header is 46 bytes and
  // that of a local one 30, so the bound keeps the fixed fields of either kind inside the buffer.
  for (size_t i = 0; i + 46 < bytes.size(); ++i) {
    const bool central =
        bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2;
    const bool local =
        bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4;
    if (!central && !local) continue;
    // The two headers hold the same fields at different places: the name's length at 28 or 26, the
    // name itself at 46 or 30, and the uncompressed size at 24 or 22.
    const size_t nameLengthAt = central ? 28 : 26, nameAt = central ? 46 : 30;
    // The length is stored low byte first. "Textures/KorvaneDemoSkins_Demo.utx" has 34 characters,
    // so the bytes are 34 and 0.
    const uint16_t nameLength =
        static_cast<uint16_t>(bytes[i + nameLengthAt] | (bytes[i + nameLengthAt + 1] << 8));
    // The INT entry keeps its true size, because it has to be readable for the skins to be listed
    // at all.
    if (std::string(bytes.begin() + i + nameAt, bytes.begin() + i + nameAt + nameLength)
            .find(".utx") == std::string::npos)
      continue;
    std::memcpy(bytes.data() + i + (central ? 24 : 22), &huge, 4);
    ++seen;
  }
  // One local and one central header, so both places state the same false size.
  ASSERT_EQ(seen, 2);
  test::WriteFileBytes(zip, bytes);
  const SkinLibrary library = ReadArchiveSkins({zip}, ws_->Catalogue);
  // The INT file still yields both skins. The claimed 2147483647 bytes exceed the limit in the
  // message, 134217728 or 128 * 1024 * 1024, so the package is given up and the reason goes into
  // the state.
  ASSERT_EQ(library.Skins.size(), 2u);
  EXPECT_EQ(library.Skins[0].State(),
            "package unreadable: Cannot extract Textures/KorvaneDemoSkins_Demo.utx from " + zip +
                ": the entry is larger than 134217728 bytes");
}

}  // namespace
}  // namespace korvane
