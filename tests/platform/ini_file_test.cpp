/*
 * Drives IniFile from text in memory, from edits through its write, delete and erase calls, and
 * from files on disk, then compares what reads back with exact strings. Parsed lines are held in
 * file order, and a lookup by name walks over case, repeated sections and repeated keys, with the
 * first match winning. ToText gives the lines back with CRLF ends, while Save and FileText add the
 * encoding around that text. Inside, a string holds one byte per character in code page 1252, so
 * the encoding tests at the end compare both the strings and the raw bytes of the file.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The first write fixes how a name is spelled; later writes in another case change the value only.
// "GENERAL"/"model" therefore replaces "soldier" with "boss" and leaves "General"/"Model" in the
// lists.
TEST(IniFile, NamesIgnoreCaseAndKeepFirstSpelling) {
  IniFile ini;
  ini.WriteString("General", "Model", "soldier");
  ini.WriteString("GENERAL", "model", "boss");
  ini.WriteString("general", "OnlyFirstMipMap", "1");
  EXPECT_EQ(ini.Sections(), Lines{"General"});
  // The extra parentheses around a braced list with commas are needed: the preprocessor would
  // otherwise split the list into several macro arguments.
  EXPECT_EQ(ini.ReadSectionKeys("general"), (Lines{"Model", "OnlyFirstMipMap"}));
  EXPECT_EQ(ini.ReadString("gEnErAl", "MODEL"), "boss");
  EXPECT_TRUE(ini.SectionExists("GENERAL"));
  EXPECT_TRUE(ini.ValueExists("general", "onlyfirstmipmap"));
  EXPECT_FALSE(ini.ValueExists("general", "Other"));
  EXPECT_FALSE(ini.SectionExists("Other"));
  EXPECT_EQ(ini.ReadString("Other", "Model", "fallback"), "fallback");
}

TEST(IniFile, FirstWriteOrderSurvivesChangesSaveAndReload) {
  TempDir dir;
  IniFile ini;
  ini.WriteString("General", "Model", "soldier");
  ini.WriteString("Skins", "Groups", "a#b");
  ini.WriteInteger("General", "ReducePalettes", 2);
  ini.WriteString("Texture0", "File", "x.bmp");
  ini.WriteBool("General", "ClientOptional", true);
  ini.WriteString("General", "Model", "boss");  // rewritten in place
  ini.WriteString("Skins", "Groups", "c");

  // The writes jump between sections, yet each key lands at the end of its own section:
  // ReducePalettes is written after Skins exists and still stands under General. Sections built
  // this way have no blank line between them.
  const std::string expected =
      "[General]\r\nModel=boss\r\nReducePalettes=2\r\nClientOptional=1\r\n"
      "[Skins]\r\nGroups=c\r\n"
      "[Texture0]\r\nFile=x.bmp\r\n";
  EXPECT_EQ(ini.ToText(), expected);
  ini.Save(dir.File("p.kvr"));
  EXPECT_EQ(ReadFileText(dir.File("p.kvr")), expected);

  IniFile again = IniFile::Load(dir.File("p.kvr"));
  EXPECT_EQ(again.Sections(), (Lines{"General", "Skins", "Texture0"}));
  again.WriteString("Texture0", "File", "y.bmp");
  // NewKey must go to the end of General, not to the end of the file, although Texture0 was the
  // section written last.
  again.WriteString("General", "NewKey", "v");
  EXPECT_EQ(again.ReadSectionKeys("General"),
            (Lines{"Model", "ReducePalettes", "ClientOptional", "NewKey"}));
  EXPECT_EQ(again.ReadInteger("General", "ReducePalettes"), 2);
  EXPECT_TRUE(again.ReadBool("General", "ClientOptional"));
}

TEST(IniFile, ReadingLines) {
  // LF and CRLF mixed, a lone CR, comments, blanks, quotes, "=" in values, keys before the
  // first section, a line without "=", a duplicate key.
  const std::string text =
      "orphan=ignored\n"
      "; a comment\r\n"
      "[Model]\n"
      "Name = Boss Model  \r\n"
      "Preset1=Front;0;0;2000;0;0;0\n"
      "Formula=a=b=c\r"
      "Quoted=\"  spaced  \"\n"
      "Single='x'\n"
      "Mismatched=\"x'\n"
      "Lonely=\"\n"
      ";Commented=1\n"
      "just text\n"
      "  Indented  =  v  \n"
      "Name=second\n"
      "Empty=\n"
      "=novalue\n"
      "\n"
      "[ Section0 ]\n"
      "TextureSize=256x256";
  // The lone CR after the Formula line ends that line too; otherwise Quoted would become part of
  // Formula's value.
  IniFile ini = IniFile::Parse(text);
  EXPECT_EQ(ini.Sections(), (Lines{"Model", "Section0"}));
  // Spaces around the value are trimmed, and the later "Name=second" does not replace the first
  // value.
  EXPECT_EQ(ini.ReadString("Model", "Name"), "Boss Model");
  // Only the first "=" separates key and value, so the other two stay in the value.
  EXPECT_EQ(ini.ReadString("Model", "Formula"), "a=b=c");
  // Trimming happens before the quotes are removed, which is why spaces inside the quotes survive.
  EXPECT_EQ(ini.ReadString("Model", "Quoted"), "  spaced  ");
  EXPECT_EQ(ini.ReadString("Model", "Single"), "x");
  EXPECT_EQ(ini.ReadString("Model", "Mismatched"), "\"x'");
  // A value of one quote character is not a quoted empty text: a pair needs an opening and a
  // closing mark, so the character stays.
  EXPECT_EQ(ini.ReadString("Model", "Lonely"), "\"");
  EXPECT_EQ(ini.ReadString("Model", "Indented"), "v");
  EXPECT_FALSE(ini.ValueExists("Model", ";Commented"));
  EXPECT_FALSE(ini.ValueExists("Model", "Commented"));
  EXPECT_TRUE(ini.ValueExists("Model", "Empty"));
  // The default stands in for a missing key only. A key that is present with nothing after "="
  // reads as an empty string.
  EXPECT_EQ(ini.ReadString("Model", "Empty", "default"), "");
  EXPECT_EQ(ini.ReadString("section0", "texturesize"), "256x256");
  // "just text" and "=novalue" yield no key, and the repeated Name is listed once.
  EXPECT_EQ(ini.ReadSectionKeys("Model"), (Lines{"Name", "Preset1", "Formula", "Quoted", "Single",
                                                 "Mismatched", "Lonely", "Indented", "Empty"}));
  EXPECT_EQ(ini.ReadSectionValues("Model"),
            (Lines{"Name=Boss Model", "Preset1=Front;0;0;2000;0;0;0", "Formula=a=b=c",
                   "Quoted=  spaced  ", "Single=x", "Mismatched=\"x'", "Lonely=\"", "Indented=v",
                   "Empty="}));
  // Untouched lines are written back as they were (with CRLF).
  EXPECT_NE(ini.ToText().find("just text\r\n  Indented  =  v  \r\n"), std::string::npos);
}

TEST(IniFile, Numbers) {
  IniFile ini = IniFile::Parse(
      "[s]\nA=42\nB=-7\nC=+3\nD=4x\nE=\nF=true\nG=0\nH=99999999999\nI=18446744073709551620\n"
      "J=0000000000000000012\nK= 5 \n");
  struct Case {
    const char* key;
    int integer;
    bool boolean;
  };
  const Case cases[] = {{"A", 42, true}, {"B", -7, true}, {"C", 3, true},  {"D", -1, true},
                        {"E", -1, true}, {"F", -1, true}, {"G", 0, false}, {"H", -1, true},
                        {"I", -1, true}, {"J", 12, true}, {"K", 5, true},  {"Missing", -1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("s", c.key, -1), c.integer) << c.key;
    EXPECT_EQ(ini.ReadBool("s", c.key, true), c.boolean) << c.key;
  }
  // F holds the word "true", which is not a number. With the default turned to false the answer
  // turns too, so the word itself is not understood.
  EXPECT_FALSE(ini.ReadBool("s", "F", false));
  ini.WriteBool("s", "G", true);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus sign is applied.
  ini.WriteInteger("s", "Neg", -2147483647 - 1);
  EXPECT_EQ(ini.ReadString("s", "G"), "1");
  EXPECT_EQ(ini.ReadInteger("s", "Neg"), -2147483647 - 1);
}

TEST(IniFile, LineBreaksCannotMakeKeysOrSections) {
  IniFile ini;
  // CR and LF are dropped from names and values on writing, so the text stays on one line and
  // "[Evil]" remains part of the value instead of opening a section.
  ini.WriteString("Model", "Name", "Boss\r\n[Evil]\nPrefix=bad");
  ini.WriteString("Mo\ndel", "Ke\ry", "v");
  IniFile again = IniFile::Parse(ini.ToText());
  EXPECT_EQ(again.Sections(), Lines{"Model"});
  EXPECT_EQ(again.ReadString("Model", "Name"), "Boss[Evil]Prefix=bad");
  EXPECT_EQ(again.ReadString("Model", "Key"), "v");
  EXPECT_EQ(again.ReadSectionKeys("Model"), (Lines{"Name", "Key"}));

  // Each of these would not read back as the key it was: "a=b" splits at "=", "[x]" reads as a
  // section, ";c" as a comment, and the rest are blank once spaces and line breaks are gone.
  for (const char* bad : {"a=b", "[x]", ";c", "", "  ", "\r\n"})
    EXPECT_THROW(ini.WriteString("Model", bad, "v"), IniError) << bad;
}

TEST(IniFile, DeleteAndErase) {
  IniFile ini = IniFile::Parse(
      "[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n\r\n[a]\r\nk2=dup\r\nk3=3\r\n\r\n[C]\r\ny=1\r\n");
  // One section appearing twice reads as one, first key wins; a new key goes to the first.
  EXPECT_EQ(ini.Sections(), (Lines{"A", "B", "C"}));
  EXPECT_EQ(ini.ReadSectionValues("A"), (Lines{"k1=1", "k2=2", "k3=3"}));
  // k4 goes after k2 and before the blank line that ends the first block, so the spacing between
  // sections is kept.
  ini.WriteString("a", "k4", "4");
  // k3 exists only in the second block, so it is rewritten there and not added to the first.
  ini.WriteString("A", "k3", "three");
  EXPECT_EQ(ini.ToText(),
            "[A]\r\nk1=1\r\nk2=2\r\nk4=4\r\n\r\n[B]\r\nx=1\r\n\r\n[a]\r\nk2=dup\r\nk3=three\r\n\r\n"
            "[C]\r\ny=1\r\n");

  EXPECT_EQ(ini.ReadString("a", "K4"), "4");
  // Both blocks hold a k2. Removing just the first would bring the hidden "k2=dup" into view, and
  // the next check would fail.
  ini.DeleteKey("A", "K2");
  EXPECT_FALSE(ini.ValueExists("A", "k2"));
  // Keys after a deleted line, in both spellings of the section, are still found.
  EXPECT_EQ(ini.ReadString("A", "k3"), "three");
  EXPECT_EQ(ini.ReadString("A", "k4"), "4");
  // Deleting a key or a section that does not exist changes nothing and does not throw.
  ini.DeleteKey("A", "absent");
  ini.DeleteKey("Absent", "k1");
  // Erasing takes both blocks of the section, with the blank lines that belong to them.
  ini.EraseSection("a");
  EXPECT_EQ(ini.Sections(), (Lines{"B", "C"}));
  EXPECT_EQ(ini.ToText(), "[B]\r\nx=1\r\n\r\n[C]\r\ny=1\r\n");
  // A section written again after being erased is new: it goes to the end and has none of its
  // former keys.
  ini.WriteString("A", "k", "v");
  EXPECT_EQ(ini.Sections(), (Lines{"B", "C", "A"}));
  EXPECT_EQ(ini.ReadString("C", "y"), "1");
  EXPECT_EQ(ini.ReadString("a", "K"), "v");
  EXPECT_FALSE(ini.ValueExists("A", "k1"));
}

TEST(IniFile, ToleratesAnyText) {
  // The s suffix keeps the text whole past the NUL byte. The literal is split after \x00 and \x01
  // because a hex escape would swallow the following "A" or "B" as another digit.
  std::string binary =
      "\xEF\xBB\xBF[S]\nk=\x00"
      "A\xff\x80=\x01"
      "B\n[broken\n[]\nz=1\n"s;
  IniFile ini = IniFile::Parse(binary);
  EXPECT_EQ(ini.Sections(), (Lines{"S", ""}));
  // The NUL at the start of the value is gone, while the 0x01 further in is kept.
  EXPECT_EQ(ini.ReadString("S", "k"),
            "A\xff\x80=\x01"
            "B");
  EXPECT_EQ(ini.ReadString("", "z"), "1");
  EXPECT_EQ(ini.ReadSectionKeys("S"), Lines{"k"});  // "[broken" is not a section

  std::string longLine = "[L]\nkey=" + std::string(1 << 20, 'v');
  EXPECT_EQ(IniFile::Parse(longLine).ReadString("L", "key").size(), size_t{1} << 20);
  EXPECT_TRUE(IniFile::Parse("").Sections().empty());
  // One byte more than 64 MiB is refused. The text is a single comment line, so its size is the
  // only ground for the error.
  EXPECT_THROW(IniFile::Parse(std::string((size_t{64} << 20) + 1, ';')), IniError);
}

TEST(IniFile, LoadAndSaveFiles) {
  TempDir dir;
  // A file that does not exist loads as an empty IniFile, but a folder under that name is an
  // error.
  IniFile missing = IniFile::Load(dir.File("none.ini"));
  EXPECT_TRUE(missing.Sections().empty());
  EXPECT_THROW(IniFile::Load(dir.Path().string()), IniError);

  std::string file = dir.File("korvane.ini");
  WriteFileText(file, "[Configuration]\nLoadAnimations=0\n");
  IniFile ini = IniFile::Load(file);
  EXPECT_FALSE(ini.ReadBool("Configuration", "LoadAnimations", true));

  // The target is a folder: the save fails and nothing beside it is left behind.
  fs::create_directory(dir.Path() / "taken");
  EXPECT_THROW(ini.Save(dir.File("taken")), IniError);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "taken"));

  // Root may write whatever the permission bits say, so this part would not fail as expected
  // there.
  if (geteuid() != 0) {
    // Without write permission on the folder no entry can be created or renamed in it, which makes
    // Save fail while the old file keeps its contents.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    ini.WriteString("Configuration", "LoadAnimations", "1");
    EXPECT_THROW(ini.Save(file), IniError);
    // Permissions must be given back before the test ends, or the temporary folder could not be
    // emptied.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(ReadFileText(file), "[Configuration]\nLoadAnimations=0\n");
  }
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++count;
  // The two entries are korvane.ini and the folder "taken"; a temporary left by either failed save
  // would be a third.
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Puts the byte order mark first and then two bytes per character, one of them zero. That holds
// for ASCII only, and a caller joining two results must cut the second mark off with substr(2).
std::string Utf16(const std::string& ascii, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}

TEST(IniFile, UnicodeFilesReadAndAreWrittenBackAsTheyWere) {
  struct Case {
    std::string Bytes;  // "[Model]\r\nName=Caf<e acute>\r\n" in the file's encoding
  };
  // The accented letter is U+00E9, stored as E9 00 in little-endian order and 00 E9 in big-endian
  // order. The zero byte is built with std::string(1, '\0') because a "\0" literal would add
  // nothing.
  std::string le = Utf16("[Model]\r\nName=Caf", true) + "\xE9" + std::string(1, '\0') +
                   Utf16("\r\n", true).substr(2);
  std::string be = Utf16("[Model]\r\nName=Caf", false) + std::string(1, '\0') + "\xE9" +
                   Utf16("\r\n", false).substr(2);
  const Case cases[] = {
      {le}, {be}, {"\xEF\xBB\xBF[Model]\r\nName=Caf\xC3\xA9\r\n"}, {"[Model]\r\nName=Caf\xE9\r\n"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("m.kvre");
    WriteFileText(path, c.Bytes);
    IniFile ini = IniFile::Load(path);
    // Whatever the file's encoding, the letter is the single byte E9 once loaded.
    EXPECT_EQ(ini.ReadString("model", "Name"), "Caf\xE9");
    ini.Save(path);
    EXPECT_EQ(ReadFileText(path), c.Bytes);
    // A file built from nothing takes the encoding of the one it replaces.
    IniFile fresh;
    fresh.WriteString("Model", "Name", "Caf\xE9");
    fresh.Save(path);
    EXPECT_EQ(ReadFileText(path), c.Bytes);
  }
  // Characters the code page lacks, a broken pair and an odd last byte become "?".
  std::string odd = "\xFF\xFE[\0S\0]\0\n\0k\0=\0\x3A\x26\x00\xD8x"s;
  // After "k=" come 3A 26, which is U+263A and absent from the code page, then 00 D8, half of a
  // surrogate pair, then the single byte "x": three faults, three question marks.
  EXPECT_EQ(IniFile::Parse(odd).ReadString("S", "k"), "???");

  // Plain text whose first bytes are those of a mark ("\xFF\xFE" as code page 1252 letters)
  // is written with the UTF-8 mark, so it reads back as the same text.
  IniFile marked = IniFile::Parse("\xEF\xBB\xBF\xFF\xFE]\r\n[General]\r\nModel=x\r\n");
  IniFile plain;
  plain.WriteString("\xFF\xFE", "k", "v");
  for (const IniFile* ini : {&marked, &plain}) {
    // FileText carries the mark and the encoding, ToText only the text. Parsing the former must
    // give the latter back unchanged.
    IniFile again = IniFile::Parse(ini->FileText());
    EXPECT_EQ(again.Sections(), ini->Sections());
    EXPECT_EQ(again.ToText(), ini->ToText());
  }
}

}  // namespace
}  // namespace korvane
