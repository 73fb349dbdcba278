/*
 * Checks how loose .kvre files and .kvrez archives become catalogue entries, working on real files
 * in a temporary folder that plays the program folder. Most tests write files, call Rebuild and
 * then compare entries, notes and what is left on disk. In update mode the same scan also packs
 * loose files into archives and rewrites old section layouts, so those tests inspect the archives
 * afterwards. The last tests call extraction, storing and editing directly. All of these share one
 * temporary file in the program folder, which is why so many tests end by checking that it is
 * gone.
 */
#include "models/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model_files.h"
#include "models/model_extension_file.h"
#include "platform/files.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SimpleModel;
using test::TempDir;
using test::WireBmp;
using test::WriteText;

// GoogleTest builds a new fixture for each test, so no files, entries or current model carry over
// from one test to the next.
class CatalogueTest : public ::testing::Test {
 protected:
  fs::path Program() const { return dir_.Path(); }
  // This just names the folder. It does not exist until a test puts something there, which the
  // missing-folder and linked-folder tests depend on.
  fs::path Models() const { return dir_.Path() / "CustomModels"; }
  std::string Home() const { return dir_.Path().string(); }

  // Calling this twice in one test reuses the same catalogue and current model, so the second call
  // also shows how old entries are replaced.
  void Rebuild(bool updateMode = false) {
    RebuildCatalogue(catalogue_, current_, Home(), updateMode);
  }
  // Prefixes come out in catalogue order. A test that compares them unsorted therefore checks the
  // scan order too.
  std::vector<std::string> Prefixes() const {
    std::vector<std::string> out;
    for (const auto& e : catalogue_.Entries) out.push_back(e->Prefix);
    return out;
  }
  static void MakeArchive(const fs::path& archive, const std::string& entry,
                          const std::string& text) {
    // The parent is created first so that an archive can be the first thing a test puts into the
    // models folder.
    fs::create_directories(archive.parent_path());
    zip::PutEntry(archive.string(), entry, Bytes(text));
  }

  // Members are destroyed in reverse order: current_, whose Source can point at an entry, goes
  // before the catalogue that owns the entries, and the folder goes last.
  TempDir dir_;
  ModelCatalogue catalogue_;
  TModelo current_;
};

// Three files give two entries. The program folder is read before the models folder, so its
// "soldier" is kept and the deeper file with the same prefix is dropped.
TEST_F(CatalogueTest, ProgramFolderFirstAndTheFirstPrefixWins) {
  WriteText(Models() / "deep" / "soldier.kvre", SimpleModel("soldier") + "Name=Second\n");
  WriteText(Program() / "soldier.kvre", SimpleModel("soldier"));
  WriteText(Models() / "Soldier2.kvre", SimpleModel("Soldier"));  // another model: case counts
  Rebuild();
  ASSERT_EQ(catalogue_.Entries.size(), 2u);
  // A FileRef is the file's path, a bar and the name of the model section. Editing later uses both
  // halves to find the text to change.
  EXPECT_EQ(catalogue_.Entries[0]->FileRef, (Program() / "soldier.kvre").string() + "|Model");
  EXPECT_EQ(catalogue_.Entries[0]->Prefix, "soldier");
  EXPECT_EQ(catalogue_.Entries[1]->Prefix, "Soldier");
  // Dropping a duplicate prefix is normal and leaves no note.
  EXPECT_TRUE(catalogue_.Notes.empty());
  EXPECT_EQ(catalogue_.FindByPrefix("soldier"), catalogue_.Entries[0].get());
  EXPECT_EQ(catalogue_.FindByPrefix("SOLDIER"), nullptr);
  // Both entries match when case is ignored, and the later one is returned: "SOLDIER" finds
  // "Soldier" at index 1, not "soldier" at index 0.
  EXPECT_EQ(catalogue_.FindByPrefixIgnoringCase("SOLDIER"), catalogue_.Entries[1].get());
}

TEST_F(CatalogueTest, WhichFoldersAreScanned) {
  WriteText(Models() / "a" / "b" / "Deep.kvre", SimpleModel("Deep"));
  // The program folder is read without its sub-folders, apart from the models folder, which is
  // walked to any depth.
  WriteText(Program() / "Other" / "Hidden.kvre", SimpleModel("Hidden"));
  WriteText(Program() / ".dot.kvre", SimpleModel("Dot"));
  WriteText(Models() / "Notes.kvre.bak", SimpleModel("Bak"));
  // A file with no model section gives no entry and does not stop the scan, even though it has a
  // Prefix key elsewhere.
  WriteText(Models() / "NoModel.kvre", "[Settings]\nPrefix=None\n");
  // A folder whose name ends in .kvre is still treated as a folder: it is walked, not opened as a
  // model.
  WriteText(Models() / "Folder.kvre" / "Inside.kvre", SimpleModel("Inside"));
  Rebuild();
  std::vector<std::string> prefixes = Prefixes();
  std::sort(prefixes.begin(), prefixes.end());
  EXPECT_EQ(prefixes, (std::vector<std::string>{"Deep", "Dot", "Inside"}));
}

// A missing models folder counts as an empty one, not as an error.
TEST_F(CatalogueTest, NoModelFolderStillReadsTheProgramFolder) {
  WriteText(Program() / "Solo.kvre", SimpleModel("Solo"));
  Rebuild();
  EXPECT_EQ(Prefixes(), (std::vector<std::string>{"Solo"}));
}

TEST_F(CatalogueTest, ScanOrderIsDepthFirst) {
  WriteText(Models() / "One.kvre", SimpleModel("One"));
  WriteText(Models() / "sub" / "Two.kvre", SimpleModel("Two"));
  WriteText(Models() / "sub" / "subsub" / "Three.kvre", SimpleModel("Three"));
  // An empty file is enough because the list goes by file name. Nothing has to be a readable
  // archive to be listed.
  WriteText(Program() / "Zero.kvrez", "");
  std::vector<std::string> list = ListModelExtensionFiles(Home());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], (Program() / "Zero.kvrez").string());
  // Every file of a folder comes before or after the whole of a sub-folder, never inside it.
  auto at = [&](const std::string& name) {
    // Gives the position in the list, or the list's size when no path ends with the name.
    return std::find_if(list.begin(), list.end(), [&](auto& p) { return p.ends_with(name); }) -
           list.begin();
  };
  // Either order of files and sub-folders passes. Zero, One, Two, Three puts the pair at 2 and 3,
  // a distance of 1; One listed between them would make it 2.
  EXPECT_EQ(std::abs(at("Two.kvre") - at("Three.kvre")), 1);
}

TEST_F(CatalogueTest, EachFolderInTheOrderWindowsListsIt) {
  // Created against the order; names compare ignoring case, so the first-wins rule for the
  // shared prefix picks "alpha" on every machine.
  for (const char* name : {"zed.kvre", "Beta.kvre", "alpha.kvre", "ALPHA2.kvre"})
    WriteText(Models() / name, SimpleModel("same"));
  std::vector<std::string> names;
  for (const auto& path : ListModelExtensionFiles(Home()))
    names.push_back(fs::path(path).filename().string());
  // A comparison by character code would put the capitals first: ALPHA2, Beta, alpha, zed.
  // Ignoring case, "alpha." still precedes "alpha2" because the dot sorts before the digit.
  EXPECT_EQ(names,
            (std::vector<std::string>{"alpha.kvre", "ALPHA2.kvre", "Beta.kvre", "zed.kvre"}));
  Rebuild();
  ASSERT_EQ(catalogue_.Entries.size(), 1u);
  EXPECT_EQ(catalogue_.Entries[0]->FileRef, (Models() / "alpha.kvre").string() + "|Model");
}

TEST_F(CatalogueTest, SkipBrokenNotesTheFileAndGoesOn) {
  // ScaleX is not a number, so reading this file raises a conversion error.
  WriteText(Models() / "Bad.kvre", "[Model]\r\nPrefix=bad\r\nMesh=A.B\r\nScaleX=abc\r\n");
  WriteText(Models() / "Good.kvre", SimpleModel("good"));
  // Set before the scan, this turns a conversion error into a note. Left at its default, the same
  // kind of error ends the scan with an exception, as a later test shows.
  catalogue_.SkipBroken = true;
  Rebuild();
  EXPECT_EQ(Prefixes(), std::vector<std::string>{"good"});
  ASSERT_EQ(catalogue_.Notes.size(), 1u);
  EXPECT_NE(catalogue_.Notes[0].find("Bad.kvre"), std::string::npos) << catalogue_.Notes[0];
}

TEST_F(CatalogueTest, CompressedModelExtensions) {
  // The upper-case extension is deliberate: archives must be recognised whatever the case of their
  // ending.
  MakeArchive(Models() / "Boss.KVREZ", "Boss.kvre",
              "[Model]\r\nFormatVersion=2\r\nPrefix=Boss\r\n3DFile=Boss.kvrm\r\n[Section1]\r\nName="
              "Body\r\n");
  zip::PutEntry((Models() / "Boss.KVREZ").string(), "BossWire1.bmp", WireBmp(8, 8));
  // The model file in an archive must carry the archive's own name. Wrong.kvrez would need
  // Wrong.kvre, so this one yields no entry.
  MakeArchive(Models() / "Wrong.kvrez", "Other.kvre", SimpleModel("Wrong"));
  // An unreadable archive is noted and passed over even without SkipBroken, unlike a bad number
  // inside a model.
  WriteText(Models() / "Broken.kvrez", "this is not a zip archive");
  WriteText(Models() / "Later.kvre", SimpleModel("Later"));
  Rebuild();
  std::vector<std::string> prefixes = Prefixes();
  std::sort(prefixes.begin(), prefixes.end());
  EXPECT_EQ(prefixes, (std::vector<std::string>{"Boss", "Later"}));  // the scan went on
  TModelo* boss = catalogue_.FindByPrefix("Boss");
  std::string archive = (Models() / "Boss.KVREZ").string();
  EXPECT_EQ(boss->FileRef, archive + "|Model");
  // A relative 3DFile is resolved against the folder holding the archive. The mesh file need not
  // exist for the entry to be made.
  EXPECT_EQ(boss->MeshFile, (Models() / "Boss.kvrm").string());
  // The wire bitmap comes from inside the archive, matched by model name and section number:
  // BossWire1.bmp belongs to Section1.
  ASSERT_TRUE(boss->Parts[0].Part->Wire);
  EXPECT_EQ(boss->Parts[0].Part->Wire->Width(), 8);
  // The unreadable archive is reported once; the archive without its entry is not.
  ASSERT_EQ(catalogue_.Notes.size(), 1u);
  EXPECT_NE(catalogue_.Notes[0].find("Broken.kvrez"), std::string::npos) << catalogue_.Notes[0];
  EXPECT_FALSE(fs::exists(TemporaryModelFile(Home())));
}

TEST_F(CatalogueTest, ConversionErrorStopsTheScanKeepingEarlierEntries) {
  WriteText(Program() / "First.kvre", SimpleModel("First"));
  WriteText(Models() / "Bad.kvre", "[Model]\nPrefix=Bad\nMesh=P.M\nScaleX=huge\n");
  WriteText(Models() / "sub" / "After.kvre", SimpleModel("After"));
  // A second faulty file, this time in an archive and with too few preset fields. The test accepts
  // whichever of the two the scan meets first.
  MakeArchive(Models() / "Zipped.kvrez", "Zipped.kvre", "[Model]\nPrefix=Z\nPreset1=Top;1;2\n");

  // Matches an entry that will be made before the error, so a refresh of the current model would
  // show up as a non-null Source.
  current_.Prefix = "First";
  std::vector<std::string> list = ListModelExtensionFiles(Home());
  try {
    Rebuild();
    FAIL() << "no error";
  } catch (const ModelExtensionError& e) {
    std::string message = e.what();
    EXPECT_TRUE(message.find("Bad.kvre") != std::string::npos ||
                message.find("Zipped.kvrez") != std::string::npos)
        << message;
  }
  // Exactly the files listed before the first bad one gave entries.
  std::vector<std::string> expected;
  // The expected result follows the real listing instead of assuming one. If files precede
  // sub-folders it is just "First"; if sub-folders come first, "After" is in it as well.
  for (const auto& path : list) {
    if (path.ends_with("Bad.kvre") || path.ends_with("Zipped.kvrez")) break;
    expected.push_back(fs::path(path).stem().string());
  }
  EXPECT_EQ(Prefixes(), expected);
  EXPECT_EQ(current_.Source, nullptr);  // not refreshed, and never left pointing at a freed entry
  EXPECT_FALSE(fs::exists(TemporaryModelFile(Home())));
}

TEST_F(CatalogueTest, WithoutUpdateModeNoFileChanges) {
  // The folder holds what update mode would act on: a loose model with its wire bitmap and mesh
  // file, and an archive whose section is not plain "Model".
  WriteText(Models() / "Boss.kvre", SimpleModel("Boss", "ModelBoss"));
  test::WriteFileBytes(Models() / "BossWire1.bmp", WireBmp());
  WriteText(Models() / "Boss.kvrm", "");
  MakeArchive(Models() / "Arch.kvrez", "Arch.kvre", SimpleModel("Arch", "ModelArch"));
  auto before = test::Snapshot(Program());
  Rebuild();
  EXPECT_EQ(catalogue_.Entries.size(), 2u);
  EXPECT_EQ(test::Snapshot(Program()), before);
}

TEST_F(CatalogueTest, UpdateModePacksAFileWhoseSectionIsModelUnchanged) {
  // The model has sections 1, 2 and 5. Section 2 has no bitmap on disk, which must not prevent the
  // packing.
  std::string text =
      SimpleModel("Boss") + "[Section2]\nName=Legs\n[Section5]\nName=Talk\nTalkTexture=Yes\n";
  WriteText(Models() / "Boss.kvre", text);
  test::WriteFileBytes(Models() / "BossWire1.bmp", WireBmp(4, 4));
  test::WriteFileBytes(Models() / "BossWire5.bmp", WireBmp(2, 2));
  test::WriteFileBytes(Models() / "BossWire7.bmp", WireBmp(2, 2));  // no such section
  Rebuild(true);
  std::string archive = (Models() / "Boss.kvrez").string();
  ASSERT_TRUE(fs::exists(archive));
  // Packing moves files: what went into the archive is deleted from the folder. The bitmap
  // numbered 7 matches no section, so it is neither packed nor deleted.
  EXPECT_FALSE(fs::exists(Models() / "Boss.kvre"));
  EXPECT_FALSE(fs::exists(Models() / "BossWire1.bmp"));
  EXPECT_FALSE(fs::exists(Models() / "BossWire5.bmp"));
  EXPECT_TRUE(fs::exists(Models() / "BossWire7.bmp"));
  std::vector<std::string> entries = zip::ListEntries(archive);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Boss.kvre", "BossWire1.bmp", "BossWire5.bmp"}));
  // With the section already called "Model" the text goes in byte for byte, without being parsed
  // and written out again.
  EXPECT_EQ(*zip::ExtractEntry(archive, "Boss.kvre"), Bytes(text));
  // The entry now refers to the archive, where later edits must go.
  EXPECT_EQ(catalogue_.Entries[0]->FileRef, archive + "|Model");

  // The next scan reads the archive instead.
  Rebuild();
  ASSERT_EQ(catalogue_.Entries.size(), 1u);
  ASSERT_TRUE(catalogue_.Entries[0]->Parts[0].Part->Wire);
  // The loose bitmap is gone by now, so a width of 4 proves that the packed copy was read.
  EXPECT_EQ(catalogue_.Entries[0]->Parts[0].Part->Wire->Width(), 4);
}

TEST_F(CatalogueTest, UpdateModePacksTheModelsMeshFileWithIt) {
  const std::string text =
      "[Model]\r\nFormatVersion=2\r\nName=Boy\r\nPrefix=Boy\r\n"
      "3DFile=Boy.kvrm\r\n\r\n[Section1]\r\nName=Body\r\n";
  WriteText(Models() / "Boy.kvre", text);
  // The mesh file is found through the 3DFile key and goes into the archive beside the model text.
  test::WriteFileBytes(Models() / "Boy.kvrm", {'K', 'V', 'R', 'M'});
  Rebuild(true);
  const std::string archive = (Models() / "Boy.kvrez").string();
  std::vector<std::string> entries = zip::ListEntries(archive);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Boy.kvre", "Boy.kvrm"}));
  EXPECT_FALSE(fs::exists(Models() / "Boy.kvrm"));
}

TEST_F(CatalogueTest, UpdateModeRewritesAnOtherModelSection) {
  // The older layout: a section named "ModelBoss", with each part described on one comma-separated
  // line. Update mode turns each such line into a section of its own.
  WriteText(Models() / "Boss.kvre",
            "[ModelBoss]\nName=Boss\nPrefix=Boss\nMesh=B.Boss\n3DFile=Boss.kvrm\n"
            "Section1=Body,TEAM,TEXTUREIS128X128\nSection5=Talk,TALKTEXTURE\n");
  WriteText(Models() / "Boss.kvrm", "");
  Rebuild(true);
  std::string archive = (Models() / "Boss.kvrez").string();
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(Models() / "Boss.kvrm"));
  auto entry = zip::ExtractEntry(archive, "Boss.kvre");
  ASSERT_TRUE(entry);
  IniFile rewritten = IniFile::Parse(std::string(entry->begin(), entry->end()));
  EXPECT_EQ(rewritten.Sections(), (std::vector<std::string>{"Model", "Section1", "Section5"}));
  EXPECT_EQ(rewritten.ReadString("Model", "FormatVersion"), "2");
  // The 3DFile key is not carried over into the rewritten text.
  EXPECT_FALSE(rewritten.ValueExists("Model", "3DFile"));
  // From "Body,TEAM,TEXTUREIS128X128" the flag TEAM becomes Team=Yes, and the size written into
  // the last word becomes TextureSize=128x128.
  EXPECT_EQ(rewritten.ReadString("Section1", "TextureSize"), "128x128");
  EXPECT_EQ(rewritten.ReadString("Section1", "Team"), "Yes");
  EXPECT_EQ(rewritten.ReadString("Section5", "TalkTexture"), "Yes");
  // The reference has to change in both halves, since the loose file and the section "ModelBoss"
  // no longer exist.
  EXPECT_EQ(catalogue_.Entries[0]->FileRef, archive + "|Model");
}

TEST_F(CatalogueTest, UpdateModeRewritesInsideAnArchive) {
  std::string archive = (Models() / "Arch.kvrez").string();
  MakeArchive(archive, "Arch.kvre", SimpleModel("Arch", "ModelArch"));
  zip::PutEntry(archive, "ArchWire1.bmp", WireBmp());
  MakeArchive(Models() / "Plain.kvrez", "Plain.kvre", SimpleModel("Plain"));
  // This archive already uses "Model", so update mode has nothing to change and must leave its
  // bytes alone.
  auto plainBefore = test::ReadFileBytes(Models() / "Plain.kvrez");
  Rebuild(true);
  auto entry = zip::ExtractEntry(archive, "Arch.kvre");
  IniFile rewritten = IniFile::Parse(std::string(entry->begin(), entry->end()));
  EXPECT_EQ(rewritten.Sections(), (std::vector<std::string>{"Model", "Section1"}));
  EXPECT_EQ(rewritten.ReadString("Model", "Prefix"), "Arch");
  // Replacing the model text keeps the other entries of the archive.
  EXPECT_TRUE(zip::ExtractEntry(archive, "ArchWire1.bmp"));
  EXPECT_EQ(catalogue_.FindByPrefix("Arch")->FileRef, archive + "|Model");
  EXPECT_EQ(test::ReadFileBytes(Models() / "Plain.kvrez"), plainBefore);
  EXPECT_FALSE(fs::exists(TemporaryModelFile(Home())));
}

TEST_F(CatalogueTest, UpdateModeKeepsOtherEntriesOfAnArchiveAlreadyThere) {
  std::string archive = (Models() / "Boss.kvrez").string();
  MakeArchive(archive, "Readme.txt", "keep me");
  // The old prefix differs from "Boss" on purpose. With the same prefix, an archive listed first
  // would make the loose file a duplicate, and duplicates are not packed.
  zip::PutEntry(archive, "Boss.kvre", Bytes("[Model]\nPrefix=Old\n"));
  WriteText(Models() / "Boss.kvre", SimpleModel("Boss"));
  Rebuild(true);
  // However the folder enumerates, the loose file ends up in the archive and the rest stays.
  EXPECT_FALSE(fs::exists(Models() / "Boss.kvre"));
  EXPECT_EQ(*zip::ExtractEntry(archive, "Readme.txt"), Bytes("keep me"));
  EXPECT_EQ(*zip::ExtractEntry(archive, "Boss.kvre"), Bytes(SimpleModel("Boss")));
}

TEST_F(CatalogueTest, UpdateModeLeavesDuplicatesAlone) {
  WriteText(Program() / "A.kvre", SimpleModel("Same"));
  // A.kvre in the program folder has already taken the prefix, so this file is dropped before
  // update mode can pack it or rewrite its "ModelB" section.
  WriteText(Models() / "B.kvre", SimpleModel("Same", "ModelB"));
  Rebuild(true);
  EXPECT_TRUE(fs::exists(Program() / "A.kvrez"));
  EXPECT_TRUE(fs::exists(Models() / "B.kvre"));
  EXPECT_FALSE(fs::exists(Models() / "B.kvrez"));
}

TEST_F(CatalogueTest, CurrentModelFollowsTheRebuild) {
  WriteText(Models() / "Boss.kvre", SimpleModel("Boss") + "[Section2]\nName=Legs\n");
  Rebuild();
  current_.Assign(*catalogue_.FindByPrefix("Boss"));
  // Marks the current model, so that finding "Front" again after the rebuild shows the preset was
  // copied from the new entry.
  current_.Presets[0].Name = "Edited";

  Rebuild();  // same file: the new entry is assigned again
  ASSERT_NE(current_.Source, nullptr);
  // The rebuild replaces the entries, so Source must point at the new one and not at the one it
  // was assigned from.
  EXPECT_EQ(current_.Source, catalogue_.FindByPrefix("Boss"));
  EXPECT_EQ(current_.Presets[0].Name, "Front");
  EXPECT_EQ(current_.Parts.size(), 2u);

  fs::remove(Models() / "Boss.kvre");
  // Another model is available, yet the current one must not switch to it when its own file has
  // disappeared.
  WriteText(Models() / "Other.kvre", SimpleModel("Other"));
  Rebuild();
  EXPECT_EQ(current_.Source, nullptr);  // nothing left to write presets into
  EXPECT_EQ(current_.Prefix, "Boss");   // the description itself is kept
  EXPECT_EQ(current_.Parts.size(), 2u);
}

TEST_F(CatalogueTest, StaleTemporaryFileIsNoModel) {
  // The name ends in .kvre and lies in a scanned folder, so the scan has to leave it out by name.
  // Otherwise a leftover copy would be catalogued and, in update mode, packed.
  WriteText(Program() / "temp$$$.kvre", SimpleModel("Stale"));
  Rebuild(true);
  EXPECT_TRUE(catalogue_.Entries.empty());
  EXPECT_FALSE(fs::exists(Program() / "temp$$$.kvrez"));
}

// Folder links inside the program folder are followed; one leading out of it (to "/" it
// would scan the whole file system) is not.
TEST_F(CatalogueTest, FolderLinksOutOfTheProgramFolderAreNotFollowed) {
  TempDir outside;
  WriteText(outside.Path() / "Far.kvre", SimpleModel("Far"));
  WriteText(Program() / "Kept" / "Near.kvre", SimpleModel("Near"));
  // Creating a link does not create its parent folder, so the models folder has to exist first.
  fs::create_directories(Models());
  fs::create_directory_symlink(outside.Path(), Models() / "far");
  fs::create_directory_symlink("/", Models() / "root");
  // "Kept" is not scanned directly, being an ordinary sub-folder of the program folder. Near can
  // be found only through this link.
  fs::create_directory_symlink(Program() / "Kept", Models() / "near");
  Rebuild();
  EXPECT_EQ(Prefixes(), (std::vector<std::string>{"Near"}));
}

// The models folder itself a link: to a folder outside (or to "/", which the walk would
// otherwise cross whole, into other processes' folders) it is not followed; to a folder inside
// the program folder it is.
TEST_F(CatalogueTest, AModelsFolderLinkedOutOfTheProgramFolderIsNotFollowed) {
  TempDir outside;
  WriteText(outside.Path() / "Far.kvre", SimpleModel("Far"));
  fs::create_directory_symlink("/", outside.Path() / "root");
  // The models folder must not exist yet, because the link takes its place.
  fs::create_directory_symlink(outside.Path(), Models());
  Rebuild();
  EXPECT_TRUE(catalogue_.Entries.empty());
  // Removing a link deletes the link itself and leaves its target alone, so the next case can put
  // another in the same place.
  fs::remove(Models());
  fs::create_directory_symlink("/", Models());
  Rebuild();
  EXPECT_TRUE(catalogue_.Entries.empty());
  fs::remove(Models());
  WriteText(Program() / "Kept" / "Near.kvre", SimpleModel("Near"));
  fs::create_directory_symlink(Program() / "Kept", Models());
  Rebuild();
  EXPECT_EQ(Prefixes(), (std::vector<std::string>{"Near"}));
}

// A link planted as the temporary file is replaced, never written through.
TEST_F(CatalogueTest, TemporaryFileNeverWritesThroughALink) {
  std::string victim = (Program() / "victim.txt").string();
  test::WriteFileText(victim, "keep");
  std::string archive = (Models() / "Boss.kvrez").string();
  MakeArchive(archive, "Boss.kvre", SimpleModel("Boss"));
  // The link sits exactly where extraction puts its temporary file. Opening that path for writing
  // would overwrite the target.
  fs::create_symlink(victim, Program() / "temp$$$.kvre");
  ASSERT_TRUE(ExtractModelFile(archive, Home()));
  EXPECT_EQ(test::ReadFileText(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(Program() / "temp$$$.kvre"));
}

TEST_F(CatalogueTest, ExtractAndStoreModelFile) {
  std::string archive = (Models() / "Boss.kvrez").string();
  MakeArchive(archive, "Boss.kvre", "[Model]\r\nPrefix=Boss\r\n");
  zip::PutEntry(archive, "BossWire1.bmp", WireBmp());
  auto temp = ExtractModelFile(archive, Home());
  ASSERT_TRUE(temp);
  // The temporary file always has the same name in the program folder, so one archive must be
  // stored or discarded before the next is extracted.
  EXPECT_EQ(*temp, (Program() / "temp$$$.kvre").string());
  EXPECT_EQ(test::ReadFileText(*temp), "[Model]\r\nPrefix=Boss\r\n");
  test::WriteFileText(*temp, "[Model]\r\nPrefix=Changed\r\n");
  // Storing takes just the archive's path: it reads the fixed temporary file, puts it back under
  // the archive's own model name and deletes it.
  StoreModelFile(archive, Home());
  EXPECT_FALSE(fs::exists(*temp));
  EXPECT_EQ(*zip::ExtractEntry(archive, "Boss.kvre"), Bytes("[Model]\r\nPrefix=Changed\r\n"));
  EXPECT_TRUE(zip::ExtractEntry(archive, "BossWire1.bmp"));

  MakeArchive(Models() / "Empty.kvrez", "Something.kvre", "x");
  // No Empty.kvre inside means an empty result, not an exception, and no temporary file is
  // created.
  EXPECT_FALSE(ExtractModelFile((Models() / "Empty.kvrez").string(), Home()));
  EXPECT_FALSE(fs::exists(*temp));
}

TEST_F(CatalogueTest, EditModelExtensionInPlace) {
  // The callback is given the parsed file and the section named in the FileRef, so it works for
  // any spelling of the model section.
  auto setPreset = [](IniFile& ini, const std::string& section) {
    ini.WriteString(section, "Preset1", "Top;0;500;0;0;0;0");
  };
  WriteText(Models() / "Loose.kvre", SimpleModel("Loose", "ModelLoose") + "[Other]\nKeep=1\n");
  std::string archive = (Models() / "Arch.kvrez").string();
  // The lower-case "modelArch" checks that the section is recognised regardless of case and that
  // its own spelling is kept for the edit.
  MakeArchive(archive, "Arch.kvre", SimpleModel("Arch", "modelArch"));
  Rebuild();

  // The same call serves both kinds of file: a loose file is edited where it is, an archived one
  // through the temporary file.
  for (const auto& entry : catalogue_.Entries)
    EditModelExtension(entry->FileRef, Home(), setPreset);

  IniFile loose = IniFile::Load((Models() / "Loose.kvre").string());
  EXPECT_EQ(loose.ReadString("ModelLoose", "Preset1"), "Top;0;500;0;0;0;0");
  EXPECT_EQ(loose.ReadString("Other", "Keep"), "1");
  auto entry = zip::ExtractEntry(archive, "Arch.kvre");
  IniFile inside = IniFile::Parse(std::string(entry->begin(), entry->end()));
  EXPECT_EQ(inside.ReadString("modelArch", "Preset1"), "Top;0;500;0;0;0;0");
  // Still the model section and Section1: the edit went into the existing section and did not add
  // another with different case.
  EXPECT_EQ(inside.Sections().size(), 2u);
  EXPECT_FALSE(fs::exists(TemporaryModelFile(Home())));

  Rebuild();
  // Reads the edit back through a full scan. In "Top;0;500;0;0;0;0" the second number after the
  // name is CameraY.
  EXPECT_EQ(catalogue_.FindByPrefix("Arch")->Presets[0].CameraY, 500);

  // Missing files are errors, and nothing is created in their place.
  std::string gone = (Models() / "Gone.kvre").string();
  EXPECT_THROW(EditModelExtension(gone + "|Model", Home(), setPreset), FileError);
  EXPECT_FALSE(fs::exists(gone));
  MakeArchive(Models() / "NoEntry.kvrez", "Else.kvre", "x");
  // Editing treats a missing model entry as an error, whereas extraction alone reports it with an
  // empty result.
  EXPECT_THROW(
      EditModelExtension((Models() / "NoEntry.kvrez").string() + "|Model", Home(), setPreset),
      FileError);
  // A failing edit leaves the archive as it was and no temporary file behind.
  auto before = test::ReadFileBytes(archive);
  // The callback's own exception reaches the caller with its type unchanged, after the temporary
  // file has been cleaned up.
  EXPECT_THROW(
      EditModelExtension(archive + "|modelArch", Home(),
                         [](IniFile&, const std::string&) { throw std::runtime_error("x"); }),
      std::runtime_error);
  EXPECT_EQ(test::ReadFileBytes(archive), before);
  EXPECT_FALSE(fs::exists(TemporaryModelFile(Home())));
}

}  // namespace
}  // namespace korvane
