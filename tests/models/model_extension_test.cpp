/*
 * Checks how model extension text is turned into a model description, how the description is
 * copied and described, and how it is written out again. Most tests go from INI text through
 * ReadModelExtension to a TModelo and compare its fields; the writing tests continue to canonical
 * text or to a file that is read back. Two formats are covered: sections as INI sections of their
 * own when FormatVersion is 2, and sections as comma-separated lines inside the model section
 * otherwise. The decimal separator is shared state, so tests that change it set it back to a point
 * at their end.
 */
#include "models/model_extension_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "model_files.h"
#include "platform/registry.h"
#include "util/format.h"

namespace korvane {
namespace {

using test::Bytes;
using test::TempDir;
using test::WireBmp;

// The text is parsed from memory, so this path is not opened for it. It supplies the FileRef, the
// name in error messages and the folder against which a mesh file is resolved.
constexpr const char* kKnown = "/nowhere/Boss.kvre";

// Gives a null pointer when the text has no model section or its prefix is taken, so tests that
// expect a model must check for that before using it.
std::unique_ptr<TModelo> Read(const std::string& text, const std::string& known = kKnown,
                              const ModelReadOptions& options = {}) {
  return ReadModelExtension(IniFile::Parse(text), known, options);
}

// Puts the given keys straight after the fixed ones, so they still belong to [Model]; section text
// has to go into the second argument. Without FormatVersion=2 the reader would take the old format
// and ignore [SectionN] blocks.
std::unique_ptr<TModelo> ReadCurrent(const std::string& model, const std::string& sections = {}) {
  return Read("[Model]\nFormatVersion=2\nPrefix=Boss\n" + model + "\n" + sections);
}

TEST(ModelDescription, FreshValues) {
  TModelo m;
  EXPECT_EQ(m.Source, nullptr);
  EXPECT_EQ(m.FileRef, "");
  EXPECT_EQ(m.Game, 0);
  EXPECT_TRUE(m.Parts.empty());
  EXPECT_FALSE(m.HasMasked);
  EXPECT_FALSE(m.MirrorX);
  EXPECT_EQ(m.Scale, (Vector3f{1, 1, 1}));
  EXPECT_EQ(m.Offset, (Vector3f{0, 0, 0}));
  EXPECT_EQ(m.Pitch + m.Roll + m.Turn, 0);
  // A fresh description starts at 5, whereas the reader sets -1 when the file names no talk
  // texture, as the next test shows.
  EXPECT_EQ(m.TalkTextureIndex, 5);
  EXPECT_TRUE(m.Presets.empty());
  EXPECT_FALSE(m.AMS);
}

TEST(ModelExtensionRead, DefaultsOfAMinimalFile) {
  auto m = Read("[Model]\nPrefix=Boss\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->FileRef, "/nowhere/Boss.kvre|Model");
  EXPECT_EQ(m->Prefix, "Boss");
  EXPECT_EQ(m->Game, kModelGameUnrealTournament);  // an empty Game is Unreal Tournament
  EXPECT_EQ(m->TalkTextureIndex, -1);
  EXPECT_EQ(m->MeshFile, "");
  EXPECT_EQ(m->Scale, (Vector3f{1, 1, 1}));
  ASSERT_EQ(m->Presets.size(), 1u);
  // A file without presets still gets one, "Front", whose third number is 2000.
  EXPECT_EQ(m->Presets[0], (TCameraPreset{"Front", 0, 0, 2000, 0, 0, 0}));
  EXPECT_TRUE(m->Parts.empty());
}

TEST(ModelExtensionRead, ModelSectionIsTheFirstBeginningWithModel) {
  EXPECT_EQ(Read("[Other]\nPrefix=X\n[Section1]\nName=A\n"), nullptr);
  EXPECT_EQ(Read(""), nullptr);
  // [General] does not begin with "model" and is passed over. [modelBoss] wins over the exact
  // [Model] because it comes first and case is ignored, and its own spelling is kept as the
  // section name.
  auto m = Read("[General]\nPrefix=No\n[modelBoss]\nPrefix=Yes\n[Model]\nPrefix=Later\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Prefix, "Yes");
  EXPECT_EQ(m->ModelSectionName(), "modelBoss");
  EXPECT_EQ(m->ModelFilePath(), kKnown);
}

TEST(ModelExtensionRead, TakenPrefixYieldsNothing) {
  ModelReadOptions options;
  options.IsPrefixTaken = [](const std::string& p) { return p == "soldier"; };
  EXPECT_EQ(Read("[Model]\nPrefix=soldier\n", kKnown, options), nullptr);
  EXPECT_NE(Read("[Model]\nPrefix=Soldier\n", kKnown, options), nullptr);  // case counts
}

TEST(ModelExtensionRead, GameMeshAndAms) {
  // AMS accepts the word "yes" but not 1, and a game name that is not recognised gives 0. LodMesh
  // is the fallback for a missing or empty Mesh, so "A.B" wins in the last row.
  struct Case {
    std::string lines;
    GameId game;
    std::string mesh;
    bool ams;
  } cases[] = {
      {"Game=\n", 1, "", false},
      {"Game=unrealtournament\nAMS=yes\n", 1, "", true},
      {"Game=DeusEx\nAMS=1\n", 0, "", false},
      {"Mesh=\nLodMesh=Pkg.Name\n", 1, "Pkg.Name", false},
      {"Mesh=A.B\nLodMesh=Pkg.Name\n", 1, "A.B", false},
  };
  for (const auto& c : cases) {
    auto m = ReadCurrent(c.lines);
    ASSERT_TRUE(m) << c.lines;
    EXPECT_EQ(m->Game, c.game) << c.lines;
    EXPECT_EQ(m->Mesh, c.mesh) << c.lines;
    EXPECT_EQ(m->AMS, c.ams) << c.lines;
  }
  EXPECT_EQ(GameFromName("UNREALTOURNAMENT"), 1);
  EXPECT_EQ(GameName(1), "UnrealTournament");
  EXPECT_EQ(GameName(0), "");
}

TEST(ModelExtensionRead, PlacementOnlyWithAMeshOrMeshFile) {
  // Both a comma and a point serve as the decimal separator, an exponent is understood (1e1 is
  // 10), and blanks around a number are dropped. The empty ScaleZ keeps its default of 1.
  const std::string placement =
      "ScaleX=1,5\nScaleY=1.5\nScaleZ=\nOffsetX=-3\nOffsetY=2.25\nOffsetZ=1e1\nPitch=90\nRoll=0,5\n"
      "Turn= 45 \nMirrorX=Yes\n";
  auto none = ReadCurrent(placement);
  EXPECT_EQ(none->Scale, (Vector3f{1, 1, 1}));
  EXPECT_EQ(none->Offset, (Vector3f{0, 0, 0}));
  EXPECT_EQ(none->Pitch, 0);
  EXPECT_TRUE(none->MirrorX);  // MirrorX is read whatever the mesh

  // Either key alone is enough to switch the placement on.
  for (const char* mesh : {"Mesh=P.M\n", "3DFile=Boss.kvrm\n"}) {
    auto m = ReadCurrent(mesh + placement);
    EXPECT_EQ(m->Scale, (Vector3f{1.5f, 1.5f, 1})) << mesh;
    EXPECT_EQ(m->Offset, (Vector3f{-3, 2.25f, 10})) << mesh;
    EXPECT_EQ(m->Pitch, 90);
    EXPECT_EQ(m->Roll, 0.5f);
    EXPECT_EQ(m->Turn, 45);
  }
}

TEST(ModelExtensionRead, MeshFileBesideTheKnownPath) {
  // The mesh file is resolved against the folder of the known path, whether that path is a loose
  // file or an archive. Backslashes count as separators and come out as forward slashes.
  struct Case {
    std::string value, known, want;
  } cases[] = {
      {"Boss.kvrm", "/m/Boss.kvre", "/m/Boss.kvrm"},
      {"Boss.kvrm", "/m/Boss.kvrez", "/m/Boss.kvrm"},
      {"meshes\\Boss.kvrm", "/m/Boss.kvre", "/m/meshes/Boss.kvrm"},
      // Values that would reach outside the folder keep their file name only.
      {"..\\..\\etc\\Boss.kvrm", "/m/Boss.kvre", "/m/Boss.kvrm"},
      {"C:\\UT\\Boss.kvrm", "/m/Boss.kvre", "/m/Boss.kvrm"},
      {"/etc/Boss.kvrm", "/m/Boss.kvre", "/m/Boss.kvrm"},
  };
  for (const auto& c : cases) {
    auto m = Read("[Model]\nPrefix=B\n3DFile=" + c.value + "\n", c.known);
    EXPECT_EQ(m->MeshFile, c.want) << c.value;
  }
}

TEST(ModelExtensionRead, ConversionErrorsNameTheFile) {
  // The faults are a word, a second decimal point, a number too large for a float, a preset with
  // three fields instead of seven, and a preset field that is no number.
  const char* bad[] = {
      "Mesh=P.M\nScaleX=abc\n", "Mesh=P.M\nTurn=1.5.5\n",    "Mesh=P.M\nOffsetX=1e99\n",
      "Preset1=Top;0;500\n",    "Preset1=Top;0;x;0;0;0;0\n",
  };
  for (const char* lines : bad) {
    try {
      ReadCurrent(lines);
      ADD_FAILURE() << "no error for " << lines;
    } catch (const ModelExtensionError& e) {
      EXPECT_NE(std::string(e.what()).find(kKnown), std::string::npos) << e.what();
    }
  }
  // The loop above already fails if this line raises no error; here the wording matters, as it
  // should name the key and the expected number of fields.
  try {
    ReadCurrent("Preset1=Top;0;500\n");
  } catch (const ModelExtensionError& e) {
    EXPECT_NE(std::string(e.what()).find("Preset1"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("7 fields"), std::string::npos) << e.what();
  }
  // Without a mesh the placement keys are never converted.
  EXPECT_NO_THROW(ReadCurrent("ScaleX=abc\n"));
}

TEST(ModelExtensionRead, Presets) {
  // Presets are read from 1 upwards until one is missing or empty, so the empty Preset3 hides
  // Preset4. An empty third number becomes 2000, and an eighth field is ignored.
  auto m = ReadCurrent(
      "Preset1=Top;0;500;;0;0;0\nPreset2=Side; 1,5 ;2;3;4;5;6;extra\nPreset3=\n"
      "Preset4=Lost;0;0;0;0;0;0\n");
  ASSERT_EQ(m->Presets.size(), 2u);
  EXPECT_EQ(m->Presets[0], (TCameraPreset{"Top", 0, 500, 2000, 0, 0, 0}));
  EXPECT_EQ(m->Presets[1], (TCameraPreset{"Side", 1.5f, 2, 3, 4, 5, 6}));

  // With no Preset1 the reading stops at once, so Preset2 is lost and the default takes its place.
  auto gap = ReadCurrent("Preset2=Side;1;2;3;4;5;6\n");
  ASSERT_EQ(gap->Presets.size(), 1u);
  EXPECT_EQ(gap->Presets[0].Name, "Front");

  // Six semicolons make seven empty fields, which is a complete preset. It is kept with an empty
  // name and zeros, apart from the 2000, and "Front" is not added.
  auto empty = ReadCurrent("Preset1=;;;;;;\n");
  ASSERT_EQ(empty->Presets.size(), 1u);
  EXPECT_EQ(empty->Presets[0], (TCameraPreset{"", 0, 0, 2000, 0, 0, 0}));
}

TEST(ModelExtensionRead, CurrentFormatSectionFlags) {
  using P = TModeloPart;
  // Team and Face are allowed by any value, even "No", and "need" in any case adds the second bit.
  // Default and TeamFace react to "need" alone, so "Yes" sets nothing there. The remaining
  // switches want "yes" in any case, so 1 does not count, and the unlisted Modulated and TwoSided
  // set no bit.
  struct Case {
    std::string lines;
    uint32_t flags;
  } cases[] = {
      {"", 0},
      {"Team=No\n", P::AllowsTeam},
      {"Team=NEED\n", P::AllowsTeam | P::NeedsTeam},
      {"Face=Yes\n", P::AllowsFace},
      {"Face=need\n", P::AllowsFace | P::NeedsFace},
      {"Default=Need\nTeamFace=nEeD\n", P::NeedsDefault | P::NeedsTeamFace},
      {"Default=Yes\nTeamFace=Yes\n", 0},
      {"NoINT=yes\nOneMipMap=YES\nLODSetWorld=Yes\n", P::NoINT | P::OneMipMap | P::LODSetWorld},
      {"Masked=Yes\nTranslucent=Yes\nCannotResample=Yes\n",
       P::Masked | P::Translucent | P::CannotResample},
      {"Masked=No\nTranslucent=1\nModulated=Yes\nTwoSided=Yes\n", 0},
  };
  for (const auto& c : cases) {
    auto m = ReadCurrent("", "[Section3]\nName=Body\n" + c.lines);
    ASSERT_EQ(m->Parts.size(), 1u) << c.lines;
    // The section number shares the word with the flags: [Section3] contributes the 3. Comparing
    // the whole word also catches a bit that should not be set.
    EXPECT_EQ(m->Parts[0].Part->Flags, 3u | c.flags) << c.lines;
    EXPECT_EQ(m->HasMasked, (c.flags & P::Masked) != 0) << c.lines;
    EXPECT_EQ(m->TalkTextureIndex, -1);
  }
}

TEST(ModelExtensionRead, CurrentFormatSizesPatternsAndTalkTexture) {
  auto m = ReadCurrent("TalkTextureIndex=2\n",
                       "[Section1]\nName=Body\nTextureSize=128X64\nFormatTeamNoFace=%SKIN%T%TEAM%\n"
                       "[Section5]\nName=Talk\nTalkTexture=Yes\nTextureSize=0x128\n"
                       "[Section2]\nName=Legs\nTextureSize=0x128\n"
                       "[Section4]\nName=Arms\nTextureSize=abc\n"
                       "[Section6]\nName=Huge\nTextureSize=100000x100000\n"
                       "[Section7]\nName=Neg\nTextureSize=-64x64\n");
  ASSERT_EQ(m->Parts.size(), 6u);
  // The index is the position in the file, not the section number: size(1) is [Section5], the talk
  // texture. It falls back to 64x64 for the unusable 0x128, where an ordinary section falls back
  // to 256x256.
  auto size = [&](int i) {
    return std::make_pair(m->Parts[i].Part->Width, m->Parts[i].Part->Height);
  };
  EXPECT_EQ(size(0), std::make_pair(128, 64));
  EXPECT_EQ(size(1), std::make_pair(64, 64));
  EXPECT_EQ(size(2), std::make_pair(256, 256));
  EXPECT_EQ(size(3), std::make_pair(256, 256));
  EXPECT_EQ(size(4), std::make_pair(256, 256));
  EXPECT_EQ(size(5), std::make_pair(256, 256));
  EXPECT_EQ(m->TalkTextureIndex, 5);  // from the section; the key is old-format only
  const TModeloPart& body = *m->Parts[0].Part;
  // The one pattern given in the file replaces its own default, and the other three keep theirs.
  EXPECT_EQ(body.FormatNoTeamNoFace, "%SKIN%%SECTION%");
  EXPECT_EQ(body.FormatNoTeamFace, "%SKIN%%SECTION%%FACE%");
  EXPECT_EQ(body.FormatTeamNoFace, "%SKIN%T%TEAM%");
  EXPECT_EQ(body.FormatTeamFace, "%SKIN%%SECTION%T_%TEAM%%FACE%");
}

TEST(ModelExtensionRead, CurrentFormatSectionNames) {
  std::vector<std::string> warnings;
  ModelReadOptions options;
  options.Warnings = &warnings;
  // Sections ahead of [Model] are not looked at. After it the rest of the name must be a number:
  // "02" and "+3" pass, while a blank, a letter, a minus sign or nothing at all makes the section
  // an unrelated one, skipped without a warning.
  auto m = Read(
      "[Section1]\nName=BeforeModel\n[Model]\nFormatVersion=2\nPrefix=B\n"
      "[Section 2]\nName=Blank\n[SectionA]\nName=Letter\n[Section-1]\nName=Negative\n"
      "[Section]\nName=None\n[Other]\nName=Other\n[SECTION02]\nName=Two\n"
      "[Section16]\nName=TooHigh\n[section0]\nName=Zero\n[Section+3]\nName=Three\n"
      "[Section2]\nName=TwoAgain\n",
      kKnown, options);
  ASSERT_EQ(m->Parts.size(), 3u);
  EXPECT_EQ(m->Parts[0].Name, "Two");
  EXPECT_EQ(m->Parts[0].Part->SectionNumber(), 2);
  EXPECT_EQ(m->Parts[1].Name, "Zero");
  EXPECT_EQ(m->Parts[2].Part->SectionNumber(), 3);
  // The two warnings are for names that do count as sections: 16 is too high, and [Section2]
  // repeats the number already taken by [SECTION02].
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("Section16"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("[Section2] was skipped"), std::string::npos) << warnings[1];
}

TEST(ModelExtensionRead, OldFormatSections) {
  // In each line the first item is the name and the rest are keywords. "TEAM, Head" therefore
  // gives a section named TEAM with no flags, and the unknown word Head is ignored. The empty
  // Section3 and the Section9 line yield no section.
  auto m = Read(
      "[Model]\nPrefix=Old\nTalkTextureIndex=4\nFormatDefault=%SKIN%D\nFormatTalk=%SKIN%TALK%FACE%"
      "\n"
      "Section1=Head, TEXTUREIS128X128, TEAM\n"
      "Section2=TEAM, Head\n"
      "Section3=\n"
      "Section4= Portrait , talktexture, TEXTUREIS0X64, TEXTUREIS32X32, TextureIs16x16\n"
      "Section5=Cloak,masked,face,TEXTUREIS64x64\n"
      "Section9=Ignored\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->TalkTextureIndex, 4);
  ASSERT_EQ(m->Parts.size(), 4u);
  const auto& head = m->Parts[0];
  EXPECT_EQ(head.Name, "Head");
  EXPECT_EQ(head.Part->Flags, 1u | TModeloPart::AllowsTeam);
  EXPECT_EQ(head.Part->Width, 128);
  EXPECT_EQ(head.Part->FormatNoTeamNoFace, "%SKIN%D");
  // FormatTalk does not reach an ordinary section: Head keeps the default pattern here, while the
  // talk texture below receives the pattern from the file.
  EXPECT_EQ(head.Part->FormatNoTeamFace, "%SKIN%%SECTION%%FACE%");
  EXPECT_EQ(head.Part->FormatTeamNoFace, "%SKIN%%SECTION%T_%TEAM%");
  EXPECT_EQ(head.Part->FormatTeamFace, "%SKIN%%SECTION%T_%TEAM%%FACE%");

  EXPECT_EQ(m->Parts[1].Name, "TEAM");
  EXPECT_EQ(m->Parts[1].Part->Flags, 2u);
  EXPECT_EQ(m->Parts[1].Part->Width, 256);

  const auto& talk = m->Parts[2];
  EXPECT_EQ(talk.Name, "Portrait");
  EXPECT_EQ(talk.Part->Flags, 4u | TModeloPart::TalkTexture);
  EXPECT_EQ(talk.Part->Width, 32);  // the first TEXTUREIS with two positive numbers
  EXPECT_EQ(talk.Part->FormatNoTeamFace, "%SKIN%TALK%FACE%");

  // Keywords are upper-cased before they are looked at, so a lower-case x works too.
  EXPECT_EQ(m->Parts[3].Part->Width, 64);
  EXPECT_EQ(m->Parts[3].Part->Flags, 5u | TModeloPart::Masked | TModeloPart::AllowsFace);
  EXPECT_TRUE(m->HasMasked);
}

TEST(ModelExtensionRead, OldFormatTalkSizeDefault) {
  // A FormatVersion that is not a number is read as the old format and raises no error.
  auto m = Read("[Model]\nPrefix=Old\nFormatVersion=abc\nSection5=Talk,TALKTEXTURE\n");
  ASSERT_EQ(m->Parts.size(), 1u);
  EXPECT_EQ(m->Parts[0].Part->Width, 64);
  EXPECT_EQ(m->Parts[0].Part->Height, 64);
  // In a current-format file the old keys mean nothing.
  auto current = Read("[Model]\nPrefix=N\nFormatVersion=2\nSection1=Head\nTalkTextureIndex=3\n");
  EXPECT_TRUE(current->Parts.empty());
  EXPECT_EQ(current->TalkTextureIndex, -1);
}

TEST(ModelExtensionRead, WindowsMadeFileWithCrlfAndBackslashes) {
  TempDir dir;
  std::string text =
      "[Model]\r\nName=Soldier\r\nFormatVersion=2\r\nPrefix=Soldier\r\n3DFile=mesh\\Soldier."
      "kvrm\r\n"
      "ScaleX=1,25\r\n\r\n[Section1]\r\nName=Body\r\nTeam=Yes\r\nTextureSize=128x128\r\n";
  // Goes through a real file, so that line ends and separators take the same way as in use. A
  // carriage return left on a value would spoil the names and the size compared below.
  test::WriteFileText(dir.Path() / "Soldier.kvre", text);
  std::string path = dir.File("Soldier.kvre");
  auto m = ReadModelExtensionFile(path, path);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Name, "Soldier");
  EXPECT_EQ(m->MeshFile, dir.File("mesh/Soldier.kvrm"));
  EXPECT_EQ(m->Scale.X, 1.25f);
  ASSERT_EQ(m->Parts.size(), 1u);
  EXPECT_EQ(m->Parts[0].Name, "Body");
  EXPECT_EQ(m->Parts[0].Part->Width, 128);
  EXPECT_EQ(m->FileRef, path + "|Model");
  // A stored reference with Windows separators still splits into a usable path.
  EXPECT_EQ(SplitFileRef("C:\\UT\\Soldier.kvre|Model").first, "C:/UT/Soldier.kvre");
}

TEST(ModelExtensionRead, WireBitmapsBesideALooseFile) {
  TempDir dir;
  // Wire bitmaps are found by the file's base name, then "Wire", then the section number:
  // Boss.kvre and section 1 give BossWire1.bmp.
  test::WriteFileBytes(dir.Path() / "BossWire1.bmp", WireBmp(4, 2, 12));
  test::WriteFileBytes(dir.Path() / "bosswire2.BMP", WireBmp(8, 8));  // any case on disk
  test::WriteFileBytes(dir.Path() / "BossWire3.bmp", Bytes("not a bitmap"));
  // This bitmap exists on purpose. Without it, the missing wire of section 5 could not be told
  // from a missing file.
  test::WriteFileBytes(dir.Path() / "BossWire5.bmp", WireBmp());
  std::string path = dir.File("Boss.kvre");
  auto m = Read(
      "[Model]\nFormatVersion=2\nPrefix=B\n[Section1]\n[Section2]\n[Section3]\n[Section4]\n"
      "[Section5]\nTalkTexture=Yes\n",
      path);
  ASSERT_EQ(m->Parts.size(), 5u);
  const auto& wire1 = m->Parts[0].Part->Wire;
  ASSERT_TRUE(wire1);
  // The bitmap is held as 24-bit colour after loading, so its pixel is compared with the palette's
  // colour 12 and not with the index.
  EXPECT_EQ(wire1->Format(), PixelFormat::Bits24);
  EXPECT_EQ(wire1->Width(), 4);
  EXPECT_EQ(wire1->Pixel(0, 0), VgaPalette16()[12]);
  ASSERT_TRUE(m->Parts[1].Part->Wire);
  EXPECT_EQ(m->Parts[1].Part->Wire->Width(), 8);
  EXPECT_FALSE(m->Parts[2].Part->Wire);  // damaged: as if missing
  EXPECT_FALSE(m->Parts[3].Part->Wire);  // missing
  EXPECT_FALSE(m->Parts[4].Part->Wire);  // the talk texture has none
}

TEST(ModelExtensionRead, WireBitmapsInsideAnArchive) {
  TempDir dir;
  std::string archive = dir.File("Boss.kvrez");
  // The model text parsed below is the one passed to Read, not this entry. The archive matters as
  // the known path, which sends the search for BossWire1.bmp to the entries of the archive.
  zip::PutEntry(archive, "Boss.kvre", Bytes("[Model]\n"));
  zip::PutEntry(archive, "BossWire1.bmp", WireBmp(16, 16));
  auto m = Read("[Model]\nFormatVersion=2\nPrefix=B\n[Section1]\n[Section2]\n", archive);
  ASSERT_TRUE(m->Parts[0].Part->Wire);
  EXPECT_EQ(m->Parts[0].Part->Wire->Width(), 16);
  EXPECT_FALSE(m->Parts[1].Part->Wire);
}

TEST(ModelDescription, AssignCopiesSectionsAndSharesWires) {
  TempDir dir;
  test::WriteFileBytes(dir.Path() / "BossWire1.bmp", WireBmp());
  auto source = Read(
      "[ModelX]\nFormatVersion=2\nPrefix=Boss\nName=Boss\nMesh=P.M\nScaleY=2\n"
      "Preset1=A;1;2;3;4;5;6\n[Section1]\nName=Head\nMasked=Yes\n[Section2]\nName=Body\n",
      dir.File("Boss.kvre"));
  TModelo copy;
  // A section from before the copy, which Assign must replace and not append to.
  copy.AddPart("Stale", 7, 1, 1, "", "", "", "");
  copy.Assign(*source);
  EXPECT_EQ(copy.Source, source.get());
  EXPECT_EQ(copy.FileRef, source->FileRef);
  EXPECT_EQ(copy.Scale, source->Scale);
  EXPECT_EQ(copy.Presets, source->Presets);
  EXPECT_TRUE(copy.HasMasked);
  ASSERT_EQ(copy.Parts.size(), 2u);
  EXPECT_EQ(copy.Parts[0].Name, "Head");
  // The sections are separate objects, so changing one model's section leaves the other alone,
  // while both point to the same wire bitmap.
  EXPECT_NE(copy.Parts[0].Part.get(), source->Parts[0].Part.get());
  EXPECT_EQ(copy.Parts[0].Part->Flags, source->Parts[0].Part->Flags);
  ASSERT_TRUE(copy.Parts[0].Part->Wire);
  EXPECT_EQ(copy.Parts[0].Part->Wire.get(), source->Parts[0].Part->Wire.get());

  // IndexOfSection goes from a section number to its position in Parts, and SectionOfName from a
  // name to its section number. Both answer -1 when nothing matches, and names are compared with
  // case.
  EXPECT_EQ(copy.IndexOfSection(2), 1);
  EXPECT_EQ(copy.IndexOfSection(9), -1);
  EXPECT_EQ(copy.SectionOfName("Body"), 2);
  EXPECT_EQ(copy.SectionOfName("head"), -1);
  // A second copy overwrites the sections in place: borrowed section pointers stay valid.
  const TModeloPart* head = copy.Parts[0].Part.get();
  auto other = Read("[Model]\nFormatVersion=2\nPrefix=O\n[Section4]\nName=Only\n");
  copy.Assign(*other);
  ASSERT_EQ(copy.Parts.size(), 1u);
  EXPECT_EQ(copy.Parts[0].Part.get(), head);
  EXPECT_EQ(copy.Parts[0].Name, "Only");
  EXPECT_EQ(head->SectionNumber(), 4);
  // The reused object must also lose its old bitmap, as the new section 4 has none.
  EXPECT_FALSE(head->Wire);
  copy.Assign(*source);
  EXPECT_EQ(copy.Parts[0].Part.get(), head);
  ASSERT_EQ(copy.Parts.size(), 2u);
  // The wire bitmap outlives the description it was read with.
  auto wire = copy.Parts[0].Part->Wire;
  source.reset();
  // The two owners are the local pointer and the copy's section. The source has released its
  // share, and the section dropped by the earlier Assign must not hold one either.
  EXPECT_EQ(wire.use_count(), 2);
}

TEST(ModelDescription, Describe) {
  using P = TModeloPart;
  // The size is left out if either side is 0, as in the 0 by 64 row. "Needs" replaces "Allows"
  // when both bits are set. Team faces are mentioned when teams and faces are both allowed, so the
  // first row for section 5 omits them. The LODSet text appears while LODSetWorld is not set, and
  // NoINT has no text.
  struct Case {
    uint32_t flags;
    int width, height;
    std::string want;
  } cases[] = {
      {1, 256, 256, "Section 1, Textures are 256x256, Sets LODSet to Skin"},
      {2 | P::LODSetWorld, 0, 64, "Section 2"},
      {3 | P::LODSetWorld | P::NeedsDefault | P::AllowsTeam | P::NeedsTeam | P::AllowsFace |
           P::NeedsTeamFace,
       0, 0, "Section 3, Needs Default, Needs Teams, Allows Faces, Needs Team Faces"},
      {4 | P::LODSetWorld | P::AllowsTeam | P::AllowsFace | P::NeedsFace, 0, 0,
       "Section 4, Allows Teams, Needs Faces"},
      {5 | P::LODSetWorld | P::NeedsTeamFace | P::AllowsTeam, 0, 0, "Section 5, Allows Teams"},
      {5 | P::OneMipMap | P::Masked | P::Translucent | P::CannotResample | P::TalkTexture |
           P::NoINT,
       64, 64,
       "Section 5, Textures are 64x64, Creates One MipMap, Sets LODSet to Skin, Textures are "
       "masked, Textures are translucent, Textures cannot be resampled, Talk Texture"},
  };
  for (const auto& c : cases) {
    P part;
    part.Flags = c.flags;
    part.Width = c.width;
    part.Height = c.height;
    EXPECT_EQ(part.Describe(), c.want);
  }
}

TEST(ModelExtensionWrite, CanonicalText) {
  // The input is written loosely so that the output shows what is normalised: the section becomes
  // [Model], "x" becomes Yes, a decimal comma becomes a point and omitted sizes and patterns are
  // spelled out. The 3DFile key is not written.
  auto m = Read(
      "[ModelBoss]\nFormatVersion=2\nName=The "
      "Boss\nPrefix=Boss\nGame=unrealtournament\nMesh=B.Boss\n"
      "3DFile=Boss.kvrm\nAMS=Yes\nScaleX=1,5\nOffsetZ=-12.125\nTurn=0.1\nMirrorX=yes\n"
      "Preset1=Top;0;1234.567;;0;0;-1\n"
      "[Section2]\nName=Body\nTeam=need\nFace=x\nDefault=Need\nTeamFace=Need\nMasked=Yes\n"
      "TextureSize=128x64\nFormatTeamFace=%SKIN%TF\n"
      "[Section5]\nName=Talk\nTalkTexture=Yes\nNoINT=Yes\nOneMipMap=Yes\nLODSetWorld=Yes\n"
      "Translucent=Yes\nCannotResample=Yes\n");
  // Placement values carry up to 15 significant digits, so the float nearest to 0.1 shows as
  // 0.100000001490116. Preset numbers are rounded to two decimals, so 1234.567 becomes 1234.57,
  // and the empty field is written as 2000.00.
  std::string want =
      "[Model]\r\nName=The Boss\r\nFormatVersion=2\r\nPrefix=Boss\r\nGame=UnrealTournament\r\n"
      "Mesh=B.Boss\r\nAMS=Yes\r\nScaleX=1.5\r\nScaleY=1\r\nScaleZ=1\r\nOffsetX=0\r\nOffsetY=0\r\n"
      "OffsetZ=-12.125\r\nPitch=0\r\nRoll=0\r\nTurn=0.100000001490116\r\nMirrorX=Yes\r\n"
      "Preset1=Top;0.00;1234.57;2000.00;0.00;0.00;-1.00\r\n"
      "\r\n[Section2]\r\nName=Body\r\nTeam=Need\r\nFace=Yes\r\nDefault=Need\r\nTeamFace=Need\r\n"
      "Masked=Yes\r\nTextureSize=128x64\r\nFormatNoTeamNoFace=%SKIN%%SECTION%\r\n"
      "FormatNoTeamFace=%SKIN%%SECTION%%FACE%\r\nFormatTeamNoFace=%SKIN%%SECTION%T_%TEAM%\r\n"
      "FormatTeamFace=%SKIN%TF\r\n"
      "\r\n[Section5]\r\nName=Talk\r\nNoINT=Yes\r\nOneMipMap=Yes\r\nLODSetWorld=Yes\r\n"
      "TalkTexture=Yes\r\nTranslucent=Yes\r\nCannotResample=Yes\r\nTextureSize=64x64\r\n"
      "FormatNoTeamNoFace=%SKIN%%SECTION%\r\nFormatNoTeamFace=%SKIN%%SECTION%%FACE%\r\n"
      "FormatTeamNoFace=%SKIN%%SECTION%T_%TEAM%\r\nFormatTeamFace=%SKIN%%SECTION%T_%TEAM%%FACE%"
      "\r\n";
  std::string got = CanonicalModelExtension(*m).ToText();
  // Blank lines between sections are the INI writer's layout; compare without them.
  auto withoutBlankLines = [](std::string s) {
    // Removes one line end from a double one and searches again from the start, so a run of blank
    // lines shrinks to nothing while every line keeps its own end.
    for (size_t at; (at = s.find("\r\n\r\n")) != std::string::npos;) s.erase(at, 2);
    return s;
  };
  EXPECT_EQ(withoutBlankLines(got), withoutBlankLines(want));
}

// Leaves out FileRef, MeshFile, Source and the wire bitmaps: they depend on where a model was read
// from, or are not part of the written text.
void ExpectSameModel(const TModelo& a, const TModelo& b) {
  EXPECT_EQ(a.Game, b.Game);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.Prefix, b.Prefix);
  EXPECT_EQ(a.Mesh, b.Mesh);
  EXPECT_EQ(a.AMS, b.AMS);
  EXPECT_EQ(a.MirrorX, b.MirrorX);
  EXPECT_EQ(a.Scale, b.Scale);
  EXPECT_EQ(a.Offset, b.Offset);
  EXPECT_EQ(a.Pitch, b.Pitch);
  EXPECT_EQ(a.Roll, b.Roll);
  EXPECT_EQ(a.Turn, b.Turn);
  EXPECT_EQ(a.TalkTextureIndex, b.TalkTextureIndex);
  EXPECT_EQ(a.HasMasked, b.HasMasked);
  EXPECT_EQ(a.Presets, b.Presets);
  // The loop indexes both lists with the same number, so unequal lengths must end this function
  // first.
  ASSERT_EQ(a.Parts.size(), b.Parts.size());
  for (size_t i = 0; i < a.Parts.size(); ++i) {
    const TModeloPart& p = *a.Parts[i].Part;
    const TModeloPart& q = *b.Parts[i].Part;
    EXPECT_EQ(a.Parts[i].Name, b.Parts[i].Name);
    EXPECT_EQ(p.Flags, q.Flags);
    EXPECT_EQ(p.Width, q.Width);
    EXPECT_EQ(p.Height, q.Height);
    EXPECT_EQ(p.FormatNoTeamNoFace, q.FormatNoTeamNoFace);
    EXPECT_EQ(p.FormatNoTeamFace, q.FormatNoTeamFace);
    EXPECT_EQ(p.FormatTeamNoFace, q.FormatTeamNoFace);
    EXPECT_EQ(p.FormatTeamFace, q.FormatTeamFace);
  }
}

TEST(ModelExtensionWrite, WriteThenReadBackEqual) {
  // The second text is in the old format but is written in the current one. Its TalkTextureIndex
  // of 3 survives because Section3 is the talk texture, from which the current format takes the
  // index. The preset numbers have at most two decimals, so the rounding on writing loses nothing.
  const char* files[] = {
      "[Model]\nFormatVersion=2\nName=A\nPrefix=A\nMesh=P.A\nGame=DeusEx\nScaleX=0.3\nPitch=-90\n"
      "Preset1=Front;0;0;2000;0;0;0\nPreset2=Back;1.25;0;-2000;0;0;12.5\n"
      "[Section1]\nName=Skin\nTeam=Yes\nFace=Need\nTextureSize=512x256\n"
      "[Section5]\nName=Talk\nTalkTexture=Yes\nMasked=Yes\n",
      "[Model]\nName=Old\nPrefix=Old\nMesh=P.O\nTalkTextureIndex=3\nFormatFace=%SKIN%F%FACE%\n"
      "Section1=Head,TEAM,FACE,TEXTUREIS128X128\nSection3=Face,TALKTEXTURE,NOINT\n",
  };
  // With a comma the presets are written as 1,25, which stays readable because the fields are
  // parted by semicolons and the reader accepts both separators.
  for (char separator : {'.', ','}) {
    SetLocaleDecimalSeparator(separator);
    for (const char* text : files) {
      auto original = Read(text);
      TempDir dir;
      std::string path = dir.File("A.kvre");
      WriteModelExtensionFile(*original, path);
      auto back = ReadModelExtensionFile(path, path);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->FileRef, path + "|Model");
      ExpectSameModel(*original, *back);
    }
  }
  SetLocaleDecimalSeparator('.');
}

TEST(ModelExtensionWrite, PresetUsesTheLocaleSeparator) {
  SetLocaleDecimalSeparator(',');
  // Two decimals are always shown and the last is rounded, so -0.126 gives -0,13. Thousands are
  // not grouped, as 1234.57 below shows.
  EXPECT_EQ(FormatPreset({"Top", 1.5f, 0, 2000, 0, 0, -0.126f}),
            "Top;1,50;0,00;2000,00;0,00;0,00;-0,13");
  SetLocaleDecimalSeparator('.');
  EXPECT_EQ(FormatPreset({"Top", 1234.567f, 0, 0, 0, 0, 0}),
            "Top;1234.57;0.00;0.00;0.00;0.00;0.00");
}

// Stands in for the registry with one settable value. The lookup also checks the key it is asked
// for, so a wrong key fails the test even if the folder comes out right.
class FakeRegistry : public Registry {
 public:
  std::optional<std::string> Value;
  std::optional<std::string> ReadClassesRootDefault(const std::string& key) const override {
    EXPECT_EQ(key, "\\unreal\\Shell\\open\\command");
    return Value;
  }
  std::string MapWindowsPath(const std::string& path) const override {
    // Replaces the two characters of a drive, "C:", with a fixed folder and leaves the rest as it
    // is. The forward slashes in the expected results therefore come from GameSystemFolder.
    if (path.size() > 2 && path[1] == ':') return "/wine/drive_c" + path.substr(2);
    return path;
  }
};

TEST(ModelDescription, GameSystemFolder) {
  FakeRegistry registry;
  // The command is cut after its System folder, and quotes and arguments fall away. No value, a
  // lower-case "system" or nothing in front of the folder leads to the default location.
  struct Case {
    std::optional<std::string> value;
    std::string want;
  } cases[] = {
      {std::nullopt, "/wine/drive_c/UnrealTournament/System/"},
      {"C:\\Games\\UT\\System\\UnrealTournament.exe %1", "/wine/drive_c/Games/UT/System/"},
      {"\"C:\\Games\\UT\\System\\UnrealTournament.exe\" \"%1\"", "/wine/drive_c/Games/UT/System/"},
      {"C:\\Games\\UT\\system\\UnrealTournament.exe", "/wine/drive_c/UnrealTournament/System/"},
      {"\\System\\x.exe", "/wine/drive_c/UnrealTournament/System/"},
  };
  for (const auto& c : cases) {
    registry.Value = c.value;
    GameMeshLocation location = GameSystemFolder(kModelGameUnrealTournament, registry, "/prog");
    EXPECT_EQ(location.Folder, c.want) << c.value.value_or("(none)");
    EXPECT_EQ(location.Extension, ".U");
  }
  // For the other game the program folder is used, with a slash added at its end, and the registry
  // value left from the last case has no influence.
  GameMeshLocation other = GameSystemFolder(kModelGameOther, registry, "/prog");
  EXPECT_EQ(other.Folder, "/prog/");
  EXPECT_EQ(other.Extension, ".U");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The project tree borrows the current model's sections; an Assign from a model with fewer
// sections (a rebuild after recompiling the model) must not free the ones it drops.
TEST(ModelAssign, DroppedSectionsStayAliveWithTheModel) {
  TModelo big, small, current;
  for (int n = 1; n <= 3; ++n) {
    auto part = std::make_unique<TModeloPart>();
    // The low bits of Flags are the section number, which SectionNumber reads back at the end.
    part->Flags = static_cast<uint32_t>(n);
    big.Parts.push_back({"S" + std::to_string(n), std::move(part)});
  }
  auto part = std::make_unique<TModeloPart>();
  part->Flags = 1;
  small.Parts.push_back({"S1", std::move(part)});
  current.Assign(big);
  const TModeloPart* first = current.Parts[0].Part.get();
  // Both pointers are taken while all three sections are in use. The second one then refers to a
  // section that the smaller model has no place for.
  const TModeloPart* third = current.Parts[2].Part.get();
  current.Assign(small);
  ASSERT_EQ(current.Parts.size(), 1u);
  EXPECT_EQ(current.Parts[0].Part.get(), first);  // reused in place
  EXPECT_EQ(third->SectionNumber(), 3);           // still alive (checked by the sanitizer build)
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(ModelExtensionRead, TextureSizesBetweenPowersOfTwoGoUp) {
  std::vector<std::string> warnings;
  ModelReadOptions options;
  options.Warnings = &warnings;
  // Each side goes up to the next power of two on its own: 200 to 256 and 100 to 128. The second
  // section already fits and must stay as it is.
  auto m = ReadModelExtension(IniFile::Parse("[Model]\nFormatVersion=2\nPrefix=B\n"
                                             "[Section1]\nName=Body\nTextureSize=200x100\n"
                                             "[Section2]\nName=Head\nTextureSize=128x64\n"),
                              "/m/B.kvre", options);
  ASSERT_EQ(m->Parts.size(), 2u);
  EXPECT_EQ(m->Parts[0].Part->Width, 256);
  EXPECT_EQ(m->Parts[0].Part->Height, 128);
  EXPECT_EQ(m->Parts[1].Part->Width, 128);
  EXPECT_EQ(m->Parts[1].Part->Height, 64);
  // Comparing the whole list also shows that the 128x64 section caused no warning.
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Model extension \"/m/B.kvre\": section \"Body\" has the texture size "
                          "200x100, which is not a power of two; 256x128 is used."});
}

}  // namespace
}  // namespace korvane
