// Model extension generation: the text line by line, wire bitmaps, the overwrite question,
// the compressed model extension, and the catalogue reading the result back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_io.h"
#include "modelcompiler/model_extension_writer.h"
#include "modelcompiler/wire_drawing.h"
#include "models/catalogue.h"
#include "models/mesh_file.h"
#include "models/model_extension_file.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "util/format.h"

namespace korvane {
namespace {

using namespace korvane::test;
namespace fs = std::filesystem;

// Holds no vertex indices, because the wire bitmaps are drawn from the texture coordinates alone.
struct Tri {
  uint8_t Material;
  std::array<TTexCoord, 3> Coords;
};

// One frame with the given vertices, materials (name, kind) and triangles.
TObjeto3D MakeMesh(const std::vector<TVertex>& vertices,
                   const std::vector<std::pair<std::string, int>>& materials,
                   const std::vector<Tri>& triangles) {
  TObjeto3D mesh;
  mesh.AddFrame(TFrame(vertices.begin(), vertices.end()));
  for (const auto& [name, kind] : materials) mesh.AddMaterial(name, kind);
  for (const Tri& t : triangles) {
    TTriangle tri;
    tri.Material = t.Material;
    // Each corner adds its own texture coordinate and keeps the index that AddTexCoord returns, so
    // triangles built here never share one.
    for (int c = 0; c < 3; ++c)
      tri.TexCoord[c] = static_cast<uint16_t>(mesh.AddTexCoord(t.Coords[c]));
    mesh.AddTriangle(tri);
  }
  return mesh;
}

// On the 256-pixel bitmap the corners fall on (0, 0), (256, 0) and (0, 256), so the outline runs
// along the top and left borders and the diagonal between them.
const std::array<TTexCoord, 3> kCornerTriangle = {TTexCoord{0, 1}, TTexCoord{1, 1},
                                                  TTexCoord{0, 0}};

// The box around the vertices is -10 to 30, 0 to 20 and -5 to 5. Its centre is (10, 10, 0), which
// gives the offsets -10, -10 and 0 that later tests expect.
TObjeto3D SoldierMesh() {
  return MakeMesh({{-10, 0, -5}, {30, 20, 5}, {0, 5, 0}},
                  {{"SKIN0", 0}, {"SKIN1", 0}, {"SKIN2", 0}},
                  {{0, kCornerTriangle}, {1, kCornerTriangle}, {2, kCornerTriangle}});
}

// Skin slots count from 0 and sections from 1: the team slots 1 and 2 become sections 2 and 3.
// Face slot 3 lies past the soldier's three materials, so none of their sections gets a face line.
ModelExtensionRequest SoldierRequest() {
  ModelExtensionRequest r;
  r.BasePath = "Soldier";
  r.SourceKind = kSourceGamePackage;
  r.MeshPackage = "Botpack";
  r.MeshName = "Soldier";
  r.Name = "Male Soldier";
  r.FaceSkin = 3;
  r.FixedSkin = -1;
  r.TeamSkin1 = 1;
  r.TeamSkin2 = 2;
  return r;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each step continues two characters on, behind the CR LF just found. An empty line gives an
  // empty string, which Section() needs to find where a section ends.
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  // Text left after the last CR LF would not be in the list, so it is reported here instead of
  // being lost.
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

// The lines from "[SectionN]" up to the next empty line.
std::vector<std::string> Section(const std::vector<std::string>& lines, int number) {
  auto it = std::find(lines.begin(), lines.end(), "[Section" + std::to_string(number) + "]");
  if (it == lines.end()) return {};
  // The last section has no empty line after it; the search then stops at the end of the list and
  // takes the remaining lines. A missing section also gives an empty list, which is why absence is
  // checked with HasSection().
  auto end = std::find(it, lines.end(), "");
  return std::vector<std::string>(it + 1, end);
}

bool HasSection(const std::vector<std::string>& lines, int number) {
  return std::find(lines.begin(), lines.end(), "[Section" + std::to_string(number) + "]") !=
         lines.end();
}

TEST(ModelExtensionGeneration, SoldierExampleLineForLineAndPacked) {
  TempDir home;
  ScriptedDialogs dialogs;
  std::vector<std::string> statuses;
  GenerationResult result =
      GenerateModelExtension(SoldierMesh(), SoldierRequest(), home.Path().string(), dialogs,
                             [&](const std::string& s) { statuses.push_back(s); });
  const std::string folder = (home.Path() / "CustomModels").string() + "/";
  EXPECT_EQ(result.ArchiveFile, folder + "Soldier.kvrez");
  // With compression the single file counted as written is the archive; what was packed into it is
  // not listed here.
  EXPECT_EQ(result.Written, std::vector<std::string>{folder + "Soldier.kvrez"});
  EXPECT_EQ(statuses, (std::vector<std::string>{"Creating wire bitmap files",
                                                "Creating model extension file"}));
  // Nothing existed before, so there was nothing to ask.
  EXPECT_TRUE(dialogs.Messages().empty());

  std::vector<std::string> entries = zip::ListEntries(result.ArchiveFile);
  // Sorted so that the order of the entries within the archive does not matter.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Soldier.kvre", "SoldierWire1.bmp",
                                               "SoldierWire2.bmp", "SoldierWire3.bmp"}));
  // The packed files must not remain beside the archive as loose copies.
  for (const char* loose :
       {"Soldier.kvre", "SoldierWire1.bmp", "SoldierWire2.bmp", "SoldierWire3.bmp"})
    EXPECT_FALSE(fs::exists(folder + loose)) << loose;

  auto kvre = zip::ExtractEntry(result.ArchiveFile, "Soldier.kvre");
  ASSERT_TRUE(kvre);
  // The full text in order. The offsets are the negated centre of the box, a game package gets the
  // scale 1.5, and section 4 is missing because the soldier has three materials and the talk
  // texture keeps number 5.
  const std::vector<std::string> expected = {"[Model]",
                                             "FormatVersion=2",
                                             "Name=Male Soldier",
                                             "Prefix=Soldier",
                                             "Game=UnrealTournament",
                                             "Mesh=Botpack.Soldier",
                                             "ScaleX=1.5",
                                             "ScaleY=1.5",
                                             "ScaleZ=1.5",
                                             "OffsetX=-10.000",
                                             "OffsetY=-10.000",
                                             "OffsetZ=0.000",
                                             "Pitch=0",
                                             "Roll=0",
                                             "Turn=0",
                                             "",
                                             "[Section1]",
                                             "Name=SKIN0",
                                             "",
                                             "[Section2]",
                                             "Name=SKIN1",
                                             "Team=Yes",
                                             "",
                                             "[Section3]",
                                             "Name=SKIN2",
                                             "Team=Yes",
                                             "",
                                             "[Section5]",
                                             "Name=Talk Texture",
                                             "Face=Yes",
                                             "OneMipMap=Yes",
                                             "LODSetWorld=Yes",
                                             "TextureSize=64x64",
                                             "TalkTexture=Yes"};
  EXPECT_EQ(SplitCrLf(std::string(kvre->begin(), kvre->end())), expected);
}

TEST(ModelExtensionGeneration, SkinSlotsAndTeamPattern) {
  TObjeto3D mesh = SoldierMesh();
  ModelExtensionRequest r = SoldierRequest();
  r.TeamSkin = "T_";
  // Slot 1 is now face and team slot at once, so section 2 must carry both lines, and the name
  // pattern is added because TeamSkin is set.
  r.FaceSkin = 1;
  r.MirrorX = true;
  auto lines = ModelExtensionLines(mesh, r);
  // This line appears when the flag is set; the soldier's full text above, made without it, has
  // none.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MirrorX=Yes"), lines.end());
  EXPECT_EQ(Section(lines, 1), std::vector<std::string>{"Name=SKIN0"});
  EXPECT_EQ(Section(lines, 2), (std::vector<std::string>{"Name=SKIN1", "Face=Yes", "Team=Yes",
                                                         "FormatTeamNoFace=T_%TEAM%"}));
  // No face slot (external files): every section allows both.
  r.FaceSkin = -1;
  lines = ModelExtensionLines(mesh, r);
  EXPECT_EQ(Section(lines, 1), (std::vector<std::string>{"Name=SKIN0", "Face=Yes", "Team=Yes",
                                                         "FormatTeamNoFace=T_%TEAM%"}));
}

TEST(ModelExtensionGeneration, ExternalFileKeys) {
  // The second value is the kind of material: 2 is masked, 3 translucent, 4 modulated and 1
  // two-sided. They are out of order so that a section cannot pass by its position.
  TObjeto3D mesh = MakeMesh({{0, 0, 0}}, {{"head", 2}, {"Body", 3}, {"Glow", 4}, {"Cape", 1}}, {});
  ModelExtensionRequest r;
  // Only the last extension is removed, so the first dot stays and the prefix is "my.boy".
  r.BasePath = "/models/my.boy.3ds";
  r.WithMeshFile = true;
  r.Name = "Boy";
  struct Case {
    int kind;
    const char* pitch;
  } cases[] = {{kSource3DStudio, "Pitch=90"},
               {kSourceMilkShape, "Pitch=0"},
               {kSourcePainter3D, "Pitch=0"},
               {kSourceUnreal3D, "Pitch=90"}};
  for (const auto& c : cases) {
    r.SourceKind = c.kind;
    auto lines = ModelExtensionLines(mesh, r);
    // The 14 lines up to Turn are the fixed head: the mesh file takes the place of the package
    // mesh and the scale is 1.0. Four preset lines follow at 14 to 17, then the empty line at 18.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 14);
    EXPECT_EQ(head,
              (std::vector<std::string>{"[Model]", "FormatVersion=2", "Name=Boy", "Prefix=my.boy",
                                        "3DFile=my.boy.kvrm", "ScaleX=1.0", "ScaleY=1.0",
                                        "ScaleZ=1.0", "OffsetX=0.000", "OffsetY=0.000",
                                        "OffsetZ=0.000", c.pitch, "Roll=0", "Turn=0"}))
        << c.kind;
    // Then the four presets framing the model, and the sections.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(lines[static_cast<size_t>(14 + i)].rfind("Preset" + std::to_string(i + 1) + "=", 0),
                0u);
    EXPECT_EQ(lines[18], "");
  }
  // The request still has the source kind of the last pass, Unreal 3D; the section lines checked
  // here describe materials. "head" is written in capitals.
  auto lines = ModelExtensionLines(mesh, r);
  EXPECT_EQ(Section(lines, 1),
            (std::vector<std::string>{"Name=HEAD", "Face=Yes", "Team=Yes", "Masked=Yes"}));
  EXPECT_EQ(Section(lines, 2).back(), "Translucent=Yes");
  EXPECT_EQ(Section(lines, 3).back(), "Modulated=Yes");
  EXPECT_EQ(Section(lines, 4).back(), "TwoSided=Yes");
  EXPECT_TRUE(HasSection(lines, 5));  // four materials: the talk section
}

TEST(ModelExtensionGeneration, SectionsAndBitmapsByMaterial) {
  // 0 weapon with triangles, 1 empty name with triangles, 2 without triangles, 3, 4 plain.
  TObjeto3D mesh =
      MakeMesh({{0, 0, 0}}, {{"SKIN0.WEAP", 8}, {"", 0}, {"LONELY", 0}, {"A", 0}, {"B", 0}},
               {{0, kCornerTriangle},
                {1, kCornerTriangle},
                {3, kCornerTriangle},
                {4, kCornerTriangle},
                {kNoMaterial, kCornerTriangle}});
  // The soldier's slots now fall on other materials: team slot 1 is the one with the empty name,
  // team slot 2 is LONELY and face slot 3 is A.
  ModelExtensionRequest r = SoldierRequest();
  r.BasePath = "Odd";
  r.UseCompression = false;
  TempDir home;
  ScriptedDialogs dialogs;
  GenerationResult result = GenerateModelExtension(mesh, r, home.Path().string(), dialogs);
  const std::string folder = result.ModelFolder;
  EXPECT_FALSE(fs::exists(folder + "OddWire1.bmp"));  // weapon
  EXPECT_TRUE(fs::exists(folder + "OddWire2.bmp"));   // drawn although it gets no section
  EXPECT_FALSE(fs::exists(folder + "OddWire3.bmp"));  // no triangles
  EXPECT_TRUE(fs::exists(folder + "OddWire4.bmp"));
  EXPECT_TRUE(fs::exists(folder + "OddWire5.bmp"));
  // Bitmaps carry the number of their material, so skipped materials leave gaps: 2, 4 and 5. The
  // extension file comes last, and the triangle without a material draws nothing.
  EXPECT_EQ(result.Written,
            (std::vector<std::string>{folder + "OddWire2.bmp", folder + "OddWire4.bmp",
                                      folder + "OddWire5.bmp", folder + "Odd.kvre"}));
  auto lines = SplitCrLf(ReadFileText(folder + "Odd.kvre"));
  // A weapon material and a material with an empty name get no section, but the others keep their
  // numbers.
  EXPECT_FALSE(HasSection(lines, 1));
  EXPECT_FALSE(HasSection(lines, 2));
  EXPECT_EQ(Section(lines, 3), (std::vector<std::string>{"Name=LONELY", "Team=Yes"}));
  EXPECT_EQ(Section(lines, 4), (std::vector<std::string>{"Name=A", "Face=Yes"}));
  EXPECT_EQ(Section(lines, 5),
            std::vector<std::string>{"Name=B"});  // five materials: no talk section
  // The fifth material and the talk texture would both use number 5, so the header must occur
  // exactly once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Section5]"), 1);
}

TEST(ModelExtensionGeneration, NoTrianglesNoBitmaps) {
  TObjeto3D mesh;
  ModelExtensionRequest r = SoldierRequest();
  r.UseCompression = false;
  TempDir home;
  ScriptedDialogs dialogs;
  GenerationResult result = GenerateModelExtension(mesh, r, home.Path().string(), dialogs);
  // Without materials there is no bitmap to draw, but the extension file is still written.
  EXPECT_EQ(result.Written, std::vector<std::string>{result.ModelFolder + "Soldier.kvre"});
  auto lines = SplitCrLf(ReadFileText(result.ExtensionFile));
  // No frame: the box starts at +-2^31 and its centre is 0.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "OffsetX=0.000"), lines.end());
  // The talk section does not depend on the mesh: no material takes number 5, so it is there.
  EXPECT_TRUE(HasSection(lines, 5));
}

TEST(ModelExtensionGeneration, OffsetUsesTheLocaleSeparator) {
  // The Y values are chosen for rounding: the centre of 1 and 1.0625 is 1.03125, which is written
  // with three decimals as -1.031.
  TObjeto3D mesh = MakeMesh({{-10, 1, 2}, {30, 1.0625f, 2}}, {}, {});
  for (char separator : {'.', ','}) {
    SetLocaleDecimalSeparator(separator);
    auto lines = ModelExtensionLines(mesh, SoldierRequest());
    // Set back right after the lines are made, before a check can fail, so that later tests run
    // with the point.
    SetLocaleDecimalSeparator('.');
    std::string s(1, separator);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OffsetX=-10" + s + "000"), lines.end())
        << separator;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OffsetY=-1" + s + "031"), lines.end())
        << separator;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OffsetZ=-2" + s + "000"), lines.end())
        << separator;
    // The scale keeps its point under both separators; only the computed offsets follow the
    // locale.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ScaleX=1.5"), lines.end());
  }
}

TEST(ModelExtensionGeneration, AdvancedModelSupport) {
  TObjeto3D mesh = MakeMesh({{0, 0, 0}}, {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}}, {});
  ModelExtensionRequest r = SoldierRequest();
  r.Ams.AMS = true;
  r.Ams.TalkTextureID = "P";
  // One flag for each of four slots: A and C change with the team, B with the face and D with
  // neither.
  r.Ams.ChangesWithTeam = {true, false, true, false};
  r.Ams.ChangesWithFace = {false, true, false, false};
  auto lines = ModelExtensionLines(mesh, r);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AMS=Yes"), lines.end());
  // The flags decide the Team and Face lines, while the four name patterns are written for a
  // section whatever its flags are.
  EXPECT_EQ(Section(lines, 1),
            (std::vector<std::string>{"Name=A", "Team=Yes", "FormatNoTeamNoFace=%SKIN%%SECTION0%",
                                      "FormatNoTeamFace=%SKIN%%SECTION0%%FACE%",
                                      "FormatTeamNoFace=%SKIN%%SECTION0%T_%TEAM%",
                                      "FormatTeamFace=%SKIN%%SECTION0%T_%TEAM%%FACE%"}));
  EXPECT_EQ(Section(lines, 2)[1], "Face=Yes");
  // D has no flag set: its name and the four patterns make five lines.
  EXPECT_EQ(Section(lines, 4).size(), 5u);
  // The talk texture always allows face and team here, and its patterns have the given identifier
  // "P" where the other sections have %SECTION0%.
  const std::vector<std::string> talk = {"Name=Talk Texture",
                                         "Face=Yes",
                                         "Team=Yes",
                                         "OneMipMap=Yes",
                                         "LODSetWorld=Yes",
                                         "TextureSize=64x64",
                                         "TalkTexture=Yes",
                                         "FormatNoTeamNoFace=%SKIN%P",
                                         "FormatNoTeamFace=%SKIN%P%FACE%",
                                         "FormatTeamNoFace=%SKIN%PT_%TEAM%",
                                         "FormatTeamFace=%SKIN%PT_%TEAM%%FACE%"};
  EXPECT_EQ(Section(lines, 5), talk);

  // Old texture names remove the patterns from the material sections, but the talk section keeps
  // its own.
  r.Ams.OldTextureNames = 1;
  lines = ModelExtensionLines(mesh, r);
  EXPECT_EQ(Section(lines, 1), (std::vector<std::string>{"Name=A", "Team=Yes"}));
  EXPECT_EQ(Section(lines, 2), (std::vector<std::string>{"Name=B", "Face=Yes"}));
  EXPECT_EQ(Section(lines, 5), talk);

  // The skin-info class speaks of four slots: a fifth material gets no team or face line.
  TObjeto3D five = MakeMesh({{0, 0, 0}}, {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}}, {});
  lines = ModelExtensionLines(five, r);
  // The request still asks for old names, so no pattern lines follow. As the fifth material takes
  // number 5, there is no talk section either.
  EXPECT_EQ(Section(lines, 5), std::vector<std::string>{"Name=E"});
}

TEST(ModelExtensionGeneration, OverwriteQuestionWithoutCompression) {
  TempDir home;
  ModelExtensionRequest r = SoldierRequest();
  r.UseCompression = false;
  const std::string kvre = (home.Path() / "CustomModels" / "Soldier.kvre").string();
  fs::create_directories(home.Path() / "CustomModels");
  // The known content "old" shows later whether the file was touched.
  WriteFileText(kvre, "old");

  ScriptedDialogs no;
  // Each run gets its own dialogs object, so its message list counts the questions of that run
  // alone.
  no.Answers = {MsgResult::No};
  GenerationResult refused = GenerateModelExtension(SoldierMesh(), r, home.Path().string(), no);
  ASSERT_EQ(no.Messages().size(), 1u);
  EXPECT_EQ(no.Messages()[0].Text, "The KVRE file already exists, overwrite?");
  EXPECT_EQ(no.Messages()[0].Title, "Warning");
  EXPECT_EQ(no.Messages()[0].Icon, MsgIcon::Warning);
  EXPECT_EQ(no.Messages()[0].Buttons, MsgButtons::YesNo);
  EXPECT_FALSE(refused.ExtensionWritten);
  EXPECT_EQ(ReadFileText(kvre), "old");
  // A refusal writes nothing at all: the bitmaps of the old model stay as they were.
  EXPECT_FALSE(fs::exists(home.Path() / "CustomModels" / "SoldierWire1.bmp"));

  ScriptedDialogs yes;
  yes.Answers = {MsgResult::Yes};
  EXPECT_TRUE(GenerateModelExtension(SoldierMesh(), r, home.Path().string(), yes).ExtensionWritten);
  // Nine characters are the header "[Model]" and its CR LF.
  EXPECT_EQ(ReadFileText(kvre).substr(0, 9), "[Model]\r\n");

  // With compression the loose file holds what the user saved just as well: the same question.
  WriteFileText(kvre, "old");
  r.UseCompression = true;
  ScriptedDialogs keep;
  keep.Answers = {MsgResult::No};
  GenerationResult kept = GenerateModelExtension(SoldierMesh(), r, home.Path().string(), keep);
  ASSERT_EQ(keep.Messages().size(), 1u);
  EXPECT_EQ(keep.Messages()[0].Text, "The KVRE file already exists, overwrite?");
  EXPECT_FALSE(kept.ExtensionWritten);
  EXPECT_EQ(ReadFileText(kvre), "old");
  // Refusing with compression must not leave an archive beside the loose file either.
  EXPECT_FALSE(fs::exists(kept.ArchiveFile));

  ScriptedDialogs replace;
  replace.Answers = {MsgResult::Yes};
  GenerationResult packed = GenerateModelExtension(SoldierMesh(), r, home.Path().string(), replace);
  EXPECT_FALSE(fs::exists(kvre));  // the archive replaces it, so the catalogue lists the new one
  auto entry = zip::ExtractEntry(packed.ArchiveFile, "Soldier.kvre");
  ASSERT_TRUE(entry);
  // An entry has no line handling of its own, so the seven bytes of the header are compared
  // directly.
  EXPECT_EQ(std::string(entry->begin(), entry->begin() + 7), "[Model]");

  // And back to loose files: the question again, then the archive gives way.
  r.UseCompression = false;
  // Only the archive exists at this point, so the question must also be asked when the earlier
  // model is a packed one.
  ScriptedDialogs loose;
  loose.Answers = {MsgResult::Yes};
  EXPECT_TRUE(
      GenerateModelExtension(SoldierMesh(), r, home.Path().string(), loose).ExtensionWritten);
  EXPECT_EQ(loose.Messages().size(), 1u);
  EXPECT_TRUE(fs::exists(kvre));
  EXPECT_FALSE(fs::exists(packed.ArchiveFile));
}

TEST(ModelExtensionGeneration, AFailedWriteLeavesTheEarlierFiles) {
  TempDir home;
  ModelExtensionRequest r = SoldierRequest();
  r.UseCompression = false;
  const fs::path folder = home.Path() / "CustomModels";
  fs::create_directories(folder);
  // An earlier bitmap with known content: it must survive although the failing run has a new one
  // with the same name.
  WriteFileText((folder / "SoldierWire1.bmp").string(), "old wire");
  // The model extension's own name is taken by a folder: its write fails after the bitmaps.
  fs::create_directories(folder / "Soldier.kvre");
  ScriptedDialogs dialogs;
  // The name of the extension is already taken, so the question may come up; the answer Yes lets
  // the run go on to the write that fails.
  dialogs.Answers = {MsgResult::Yes};
  EXPECT_THROW(GenerateModelExtension(SoldierMesh(), r, home.Path().string(), dialogs),
               std::exception);
  // After the failure the folder must look as it did before: the old bitmap is unchanged and the
  // new ones are not there, even though the bitmaps come before the extension file.
  EXPECT_EQ(ReadFileText((folder / "SoldierWire1.bmp").string()), "old wire");
  EXPECT_FALSE(fs::exists(folder / "SoldierWire2.bmp"));
  EXPECT_FALSE(fs::exists(folder / "SoldierWire3.bmp"));
}

TEST(ModelExtensionGeneration, ExistingArchiveIsUpdated) {
  TempDir home;
  fs::create_directories(home.Path() / "CustomModels");
  const std::string archive = (home.Path() / "CustomModels" / "Soldier.kvrez").string();
  // An entry that does not belong to the model must be kept, while the entry with the model's own
  // name must be replaced.
  zip::PutEntry(archive, "Readme.txt", {'h', 'i'});
  zip::PutEntry(archive, "Soldier.kvre", {'o', 'l', 'd'});
  ScriptedDialogs dialogs;
  dialogs.Answers = {MsgResult::Yes};
  GenerationResult result =
      GenerateModelExtension(SoldierMesh(), SoldierRequest(), home.Path().string(), dialogs);
  std::vector<std::string> entries = zip::ListEntries(archive);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Readme.txt", "Soldier.kvre", "SoldierWire1.bmp",
                                               "SoldierWire2.bmp", "SoldierWire3.bmp"}));
  EXPECT_EQ(*zip::ExtractEntry(archive, "Readme.txt"), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_NE(*zip::ExtractEntry(archive, "Soldier.kvre"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The result names the four entries that this run put in. The archive itself has five, because
  // the readme was there before.
  EXPECT_EQ(result.ArchiveEntries.size(), 4u);
  EXPECT_FALSE(fs::exists(home.Path() / "CustomModels" / "Soldier.kvre"));
}

TEST(ModelExtensionGeneration, UnusableBaseNamesAreRefused) {
  // None of these leaves a usable file name: empty, the parent folder, a path that ends with a
  // separator, the current folder, and a name with a line break in it.
  for (const char* base : {"", "..", "/models/", "dir/.", "bad\nname"}) {
    EXPECT_THROW(ModelExtensionBaseName(base), ModelGenerationError) << base;
  }
  // A backslash separates folders just as a slash does, on whatever platform the test runs, and
  // the extension is dropped.
  EXPECT_EQ(ModelExtensionBaseName("C:\\Models\\boy.3ds"), "boy");
  // Only the last part of the path is used, so the folders before it cannot lead the output out of
  // the model folder.
  EXPECT_EQ(ModelExtensionBaseName("../../etc/Soldier"), "Soldier");
}

TEST(ModelExtensionGeneration, LineBreaksInValuesCannotAddKeys) {
  TObjeto3D mesh = MakeMesh({{0, 0, 0}}, {{"Head\r\n[Section9]", 0}}, {});
  ModelExtensionRequest r = SoldierRequest();
  r.Name = "Evil\r\nMesh=Other.Mesh";
  r.MeshName = "Soldier\n";
  auto lines = ModelExtensionLines(mesh, r);
  // CR and LF are each replaced by one space: the pair gives two spaces here, and the single LF
  // after the mesh name gives one. The text stays in the value and no new line starts.
  EXPECT_EQ(lines[2], "Name=Evil  Mesh=Other.Mesh");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Mesh=Botpack.Soldier "), lines.end());
  // The material name is also put in capitals, and its bracketed part stays within the Name line
  // instead of opening section 9.
  EXPECT_EQ(Section(lines, 1), std::vector<std::string>{"Name=HEAD  [SECTION9]"});
  EXPECT_FALSE(HasSection(lines, 9));
}

// ---- wire bitmaps ----

TEST(WireDrawing, PixelOfATextureCoordinate) {
  // The pixel is (U * 256, (1 - V) * 256), cut to an integer. U = 1 therefore gives 256, one past
  // the last column of the bitmap.
  EXPECT_EQ(WirePixel({1, 0}), (WirePoint{256, 256}));  // outside the drawable area
  EXPECT_EQ(WirePixel({0.5f, 0.5f}), (WirePoint{128, 128}));
  EXPECT_EQ(WirePixel({0, 1}), (WirePoint{0, 0}));
  EXPECT_EQ(WirePixel({0.999f, 0.001f}), (WirePoint{255, 255}));
  // -0.001 * 256 is -0.256, which is cut to 0; rounding down would give -1, outside the bitmap.
  EXPECT_EQ(WirePixel({-0.001f, 1.001f}), (WirePoint{0, 0}));  // toward zero
  // Huge values are limited to 2^28 = 268,435,456, so that they still fit an int. With V = -1e30,
  // 1 - V is positive, so both limits have a plus sign.
  EXPECT_EQ(WirePixel({1e30f, -1e30f}), (WirePoint{268435456, 268435456}));
}

TEST(WireDrawing, LinesLeaveOutTheirEndPoint) {
  Bitmap b(8, 8, PixelFormat::Bits24);
  DrawLine(b, {1, 1}, {4, 1}, kWireLine);
  DrawLine(b, {6, 6}, {6, 6}, kWireLine);  // no length: nothing
  // Drawn from x = 1 towards x = 4: the pixels are 1, 2 and 3, and the end point stays free.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(b.Pixel(x, 1) == kWireLine, x >= 1 && x <= 3) << x;
  EXPECT_NE(b.Pixel(6, 6), kWireLine);
  // A steep line: one pixel per row, rounded to the nearest column.
  Bitmap s(8, 8, PixelFormat::Bits24);
  DrawLine(s, {0, 0}, {2, 4}, kWireLine);
  // x grows by half a pixel per row: 0, 0.5, 1 and 1.5 become 0, 1, 1 and 2, so halves go up.
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {1, 2}, {2, 3}})
    EXPECT_EQ(s.Pixel(x, y), kWireLine) << x << y;
  EXPECT_NE(s.Pixel(2, 4), kWireLine);
  // Lines far outside are clipped without being walked.
  Bitmap c(8, 8, PixelFormat::Bits24);
  // The line is 2^29 pixels long but crosses the bitmap in row 3, so exactly the eight pixels
  // there must be set.
  DrawLine(c, {-268435456, 3}, {268435456, 3}, kWireLine);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(c.Pixel(x, 3), kWireLine);
  // x stays between -50 and -10 along the whole line, so it never reaches the bitmap, although its
  // rows do pass the bitmap's height.
  DrawLine(c, {-50, -50}, {-10, 200}, kWireLine);
  for (int x = 0; x < 8; ++x) EXPECT_NE(c.Pixel(x, 0), kWireLine);
}

TEST(WireDrawing, SavedBitmapAlongAKnownEdge) {
  TempDir home;
  ScriptedDialogs dialogs;
  ModelExtensionRequest r = SoldierRequest();
  r.UseCompression = false;
  TObjeto3D mesh =
      MakeMesh({{0, 0, 0}}, {{"SKIN0", 0}},
               {{0, {TTexCoord{0.25f, 0.75f}, TTexCoord{0.75f, 0.75f}, TTexCoord{0.25f, 0.25f}}}});
  GenerationResult result = GenerateModelExtension(mesh, r, home.Path().string(), dialogs);
  const std::string path = result.ModelFolder + "SoldierWire1.bmp";
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // Stops the test before byte 28 is read from a file that is too short.
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(bytes[28], 4);  // bits per pixel in the file header
  // The file header has 14 bytes, the info header 40 and the 16 colours four each. At four bits
  // per pixel a row of 256 pixels takes 128 bytes, and there are 256 rows.
  EXPECT_EQ(bytes.size(), 14u + 40 + 16 * 4 + 128 * 256);
  Bitmap wire = ReadImageFile(path);
  ASSERT_EQ(wire.Width(), 256);
  ASSERT_EQ(wire.Height(), 256);
  // Corners (64, 64), (192, 64), (64, 192): the top edge, the left edge, the diagonal.
  for (int x = 64; x <= 192; ++x) EXPECT_EQ(wire.Pixel(x, 64), kWireLine) << x;
  for (int y = 64; y <= 192; ++y) EXPECT_EQ(wire.Pixel(64, y), kWireLine) << y;
  for (int k = 0; k <= 128; ++k) EXPECT_EQ(wire.Pixel(192 - k, 64 + k), kWireLine) << k;
  EXPECT_EQ(wire.Pixel(63, 64), kWireBackground);
  // One row below the top edge and inside the triangle: edges are one pixel thick and the area is
  // not filled.
  EXPECT_EQ(wire.Pixel(100, 65), kWireBackground);
  EXPECT_EQ(wire.Pixel(0, 0), kWireBackground);
  EXPECT_EQ(wire.Pixel(255, 255), kWireBackground);
}

// ---- round trip ----

TEST(ModelExtensionGeneration, CatalogueReadsTheResultBack) {
  // The same checks run for loose files and for the archive, because the catalogue must read the
  // same model from both.
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    TempDir home;
    ScriptedDialogs dialogs;
    ModelCatalogue catalogue;
    TModelo current;
    ModelExtensionRequest r = SoldierRequest();
    r.UseCompression = compress;
    std::vector<std::string> statuses;
    GenerationResult result = GenerateModelExtensionAndRebuild(
        SoldierMesh(), r, home.Path().string(), dialogs, catalogue, current, false,
        [&](const std::string& s) { statuses.push_back(s); });
    // The catalogue is reloaded last, after the files are in place, so it can find the new model.
    EXPECT_EQ(statuses.back(), "Reloading models...");
    TModelo* model = catalogue.FindByPrefix("Soldier");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Name, "Male Soldier");
    EXPECT_EQ(model->Mesh, "Botpack.Soldier");
    EXPECT_EQ(model->Game, 1);
    EXPECT_EQ(model->Scale, (Vector3f{1.5f, 1.5f, 1.5f}));
    // These numbers have passed through the text file, so they also check that the written offsets
    // can be parsed.
    EXPECT_EQ(model->Offset, (Vector3f{-10, -10, 0}));
    // Three materials and the talk texture make four parts. The position in the list is not the
    // section number: part 3 is section 5.
    ASSERT_EQ(model->Parts.size(), 4u);
    EXPECT_EQ(model->Parts[0].Name, "SKIN0");
    EXPECT_FALSE(model->Parts[0].Part->Has(TModeloPart::AllowsTeam));
    EXPECT_TRUE(model->Parts[1].Part->Has(TModeloPart::AllowsTeam));
    EXPECT_EQ(model->Parts[3].Part->SectionNumber(), 5);
    EXPECT_TRUE(model->Parts[3].Part->Has(TModeloPart::TalkTexture | TModeloPart::AllowsFace));
    EXPECT_EQ(model->Parts[3].Part->Width, 64);
    // This index is the section number 5, not the position 3 in the list of parts.
    EXPECT_EQ(model->TalkTextureIndex, 5);
    ASSERT_TRUE(model->Parts[0].Part->Wire);
    // (0, 0) is a corner of the drawn triangle. (100, 100) lies inside it, because the diagonal
    // runs where x + y = 256.
    EXPECT_EQ(model->Parts[0].Part->Wire->Pixel(0, 0), kWireLine);
    EXPECT_EQ(model->Parts[0].Part->Wire->Pixel(100, 100), kWireBackground);
    EXPECT_EQ(files::ExtractFileName(model->ModelFilePath()),
              compress ? "Soldier.kvrez" : "Soldier.kvre");
    EXPECT_EQ(result.ExtensionWritten, true);
  }
}

TEST(ModelExtensionGeneration, ExternalModelReadsBackWithItsMeshFile) {
  TempDir home;
  ScriptedDialogs dialogs;
  TObjeto3D mesh = MakeMesh({{0, 0, 0}, {2, 4, 6}}, {{"HEAD", 2}}, {{0, kCornerTriangle}});
  ModelExtensionRequest r;
  // The folder in front is not part of the prefix, which must read back as "boy".
  r.BasePath = (home.Path() / "boy").string();
  r.SourceKind = kSourceUnreal3D;
  r.WithMeshFile = true;
  r.UseCompression = false;
  r.Name = "Boy";
  GenerationResult result = GenerateModelExtension(mesh, r, home.Path().string(), dialogs);
  std::unique_ptr<TModelo> model =
      ReadModelExtensionFile(result.ExtensionFile, result.ExtensionFile);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->Prefix, "boy");
  EXPECT_EQ(model->MeshFile, result.ModelFolder + "boy.kvrm");
  EXPECT_EQ(model->Pitch, 90);
  // Centred as shown: stood up, the file's Z is the view's Y and its Y the view's -Z.
  EXPECT_EQ(model->Offset, (Vector3f{-1, -3, 2}));
  ASSERT_EQ(model->Presets.size(), 4u);
  EXPECT_EQ(model->Presets[0].Name, "Front");
  TObjeto3D back;
  // Decoding the written mesh file must give the frames and triangles of the source again, so
  // nothing is lost on the way.
  DecodeMeshFile(files::ReadFileBytes(model->MeshFile), model->MeshFile, back);
  EXPECT_EQ(back.Frames(), mesh.Frames());
  EXPECT_EQ(back.Triangles(), mesh.Triangles());
  // The one material and the talk texture. HEAD has kind 2, which makes it masked, and since the
  // request names no face slot it allows both face and team.
  ASSERT_EQ(model->Parts.size(), 2u);
  EXPECT_TRUE(model->Parts[0].Part->Has(TModeloPart::Masked | TModeloPart::AllowsTeam |
                                        TModeloPart::AllowsFace));
  EXPECT_TRUE(model->HasMasked);
}

}  // namespace
}  // namespace korvane
