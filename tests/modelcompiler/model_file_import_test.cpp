// The external model file path: format by extension, information and mesh reading through
// the import, the material order list, the adjustment and the compile step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model_file_builders.h"
#include "modelcompiler/model_file_import.h"
#include "platform/zip_archive.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using namespace korvane::test;
namespace fs = std::filesystem;

// Triangle i uses material i, so its material index after an adjustment shows where that original
// material went. All corners share vertex 0 and texture coordinate 0, since geometry plays no part
// here. Kinds start at 0, so any other kind must have come from the name. The index is cast to
// uint8_t, so more than 256 names would wrap.
TObjeto3D WithMaterials(const std::vector<std::string>& names) {
  TObjeto3D mesh;
  mesh.AddFrame({{0, 0, 0}});
  mesh.AddTexCoord({0, 0});
  for (size_t i = 0; i < names.size(); ++i) {
    mesh.AddMaterial(names[i], 0);
    mesh.AddTriangle({{0, 0, 0}, {0, 0, 0}, static_cast<uint8_t>(i)});
  }
  return mesh;
}

// Joins text and slot with "#", so one string comparison checks both. The placeholder entry's own
// text ends in "#0", which is why it reads "Unused material #0#0" in the expectations.
std::vector<std::string> Texts(const std::vector<MaterialSlot>& list) {
  std::vector<std::string> texts;
  for (const auto& e : list) texts.push_back(e.Text + "#" + std::to_string(e.Slot));
  return texts;
}

// A material with an empty name and kind 0 comes out as ":0".
std::vector<std::string> NamesAndKinds(const TObjeto3D& mesh) {
  std::vector<std::string> out;
  for (const auto& m : mesh.Materials()) out.push_back(m.Name + ":" + std::to_string(m.Value));
  return out;
}

// Upper and lower case count as equal, and only the file name's own extension decides: the dot in
// "dir.3ds/file" belongs to the folder, so that path has no known format.
TEST(ModelFileImport, FormatByExtension) {
  struct Case {
    const char* path;
    int kind;
  } cases[] = {
      {"a.3ds", kSource3DStudio},  {"A.3DS", kSource3DStudio},    {"b.ms3d", kSourceMilkShape},
      {"c.P3d", kSourcePainter3D}, {"boy_d.3d", kSourceUnreal3D}, {"boy_A.3D", kSourceUnreal3D},
      {"x.obj", kSourceNone},      {"noext", kSourceNone},        {"dir.3ds/file", kSourceNone}};
  for (const auto& c : cases) EXPECT_EQ(SourceKindForFile(c.path), c.kind) << c.path;
}

// The key is the upper-cased text before the first dot, so "Skin0.Mask.x" gives SKIN0 and an empty
// name gives an empty key.
TEST(ModelFileImport, MaterialKeysAndKinds) {
  EXPECT_EQ(MaterialKey("head.twos"), "HEAD");
  EXPECT_EQ(MaterialKey("Skin0.Mask.x"), "SKIN0");
  EXPECT_EQ(MaterialKey(""), "");
  // With two suffixes the later one wins in both cases here: "a.mask.weap" is 8 and "a.tran.twos"
  // is 1. Extra letters after a suffix don't matter ("a.maskx" is 2), but the dot does ("amask" is
  // 0).
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"a", 0},           {"a.weap", 8},      {"a.TWOS", 1},  {"a.tran", 3}, {"a.mask", 2},
               {"a.mask.weap", 8}, {"a.tran.twos", 1}, {"a.maskx", 2}, {"amask", 0}};
  for (const auto& c : cases) EXPECT_EQ(MaterialKindOfName(c.name), c.kind) << c.name;
}

// Entry 0 is kept for SKIN or SKIN0. When neither exists, a placeholder holds that position and
// the other keys start at slot 1, in the order they first appear.
TEST(ModelFileImport, MaterialOrderList) {
  struct Case {
    std::vector<std::string> materials;
    std::vector<std::string> list;
  } cases[] = {
      // SKIN takes the first entry wherever it is in the file.
      {{"Body", "Head", "SKIN"}, {"SKIN#0", "BODY#1", "HEAD#2"}},
      // Same key: one entry.
      {{"Head", "head.twos"}, {"Unused material #0#0", "HEAD#1"}},
      {{"SKIN0", "SKIN1.WEAP", "SKIN1"}, {"SKIN0#0", "SKIN1#1"}},
      {{}, {"Unused material #0#0"}},
      {{"A", "B", "C"}, {"Unused material #0#0", "A#1", "B#2", "C#3"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(BuildMaterialOrderList(WithMaterials(c.materials))), c.list);
}

// Head and head.twos share the key HEAD, so triangles 0 and 1 both end at position 1. The merged
// material gets kind 1 from the second name although the first has no suffix.
TEST(ModelFileImport, AdjustingMergesKeysAndFollowsTheOrder) {
  TObjeto3D mesh = WithMaterials({"Head", "head.twos", "SKIN1.WEAP", "SKIN"});
  // A triangle without a material must pass through the remapping unchanged, which the last
  // element of the index list below checks.
  mesh.AddTriangle({{0, 0, 0}, {0, 0, 0}, kNoMaterial});
  std::vector<MaterialSlot> order = BuildMaterialOrderList(mesh);
  EXPECT_EQ(Texts(order), (std::vector<std::string>{"SKIN#0", "HEAD#1", "SKIN1#2"}));
  AdjustMaterials(mesh, order);
  EXPECT_EQ(NamesAndKinds(mesh), (std::vector<std::string>{"SKIN:0", "HEAD:1", "SKIN1:8"}));
  std::vector<int> materials;
  for (const auto& t : mesh.Triangles()) materials.push_back(t.Material);
  EXPECT_EQ(materials, (std::vector<int>{1, 1, 2, 0, kNoMaterial}));

  // Moved by the user: the weapon first, SKIN last.
  mesh = WithMaterials({"Head", "head.twos", "SKIN1.WEAP", "SKIN"});
  // The entries keep their Slot values (2, 1, 0) while their positions change. The position in the
  // list decides the new material index: SKIN, now last, moves triangle 3 to material 2.
  std::vector<MaterialSlot> moved = {order[2], order[1], order[0]};
  AdjustMaterials(mesh, moved);
  EXPECT_EQ(NamesAndKinds(mesh), (std::vector<std::string>{"SKIN1:8", "HEAD:1", "SKIN:0"}));
  EXPECT_EQ(mesh.Triangle(3).Material, 2);
  EXPECT_EQ(mesh.Triangle(2).Material, 0);
}

TEST(ModelFileImport, AdjustingWithoutASkinMaterial) {
  // Every key takes a slot from 1 on, one more position than there are materials.
  TObjeto3D mesh = WithMaterials({"Head", "Body"});
  // The list is placeholder, HEAD, BODY. The placeholder becomes a real material with an empty
  // name at position 0, so the triangle of Head moves from 0 to 1 and that of Body from 1 to 2.
  std::vector<MaterialSlot> order = BuildMaterialOrderList(mesh);
  AdjustMaterials(mesh, order);
  EXPECT_EQ(NamesAndKinds(mesh), (std::vector<std::string>{":0", "HEAD:0", "BODY:0"}));
  EXPECT_EQ(mesh.Triangle(0).Material, 1);
  EXPECT_EQ(mesh.Triangle(1).Material, 2);
  // A triangle naming material 2 of two had none, and still has none at position 2.
  mesh = WithMaterials({"Head", "Body"});
  // Index 2 has to be judged against the two materials present before the adjustment. Afterwards
  // position 2 is BODY, so a triangle left at 2 would silently gain that material.
  mesh.AddTriangle({{0, 0, 0}, {0, 0, 0}, 2});
  AdjustMaterials(mesh, BuildMaterialOrderList(mesh));
  EXPECT_EQ(mesh.Triangle(2).Material, kNoMaterial);
  // Two materials of one key with the list reordered still share one entry.
  mesh = WithMaterials({"Head", "Body", "head.mask"});
  order = BuildMaterialOrderList(mesh);
  // Turns placeholder, HEAD, BODY into placeholder, BODY, HEAD. The first and third materials both
  // follow HEAD to position 2, and the kind 2 comes from "head.mask".
  std::swap(order[1], order[2]);
  AdjustMaterials(mesh, order);
  EXPECT_EQ(NamesAndKinds(mesh), (std::vector<std::string>{":0", "BODY:0", "HEAD:2"}));
  EXPECT_EQ(mesh.Triangle(2).Material, 2);
}

// Sources are written to dir and compiled output goes below home, so the two never mix. A test
// loads a file, reads one mesh or frame into mesh, and then may compile it, in that order.
class ImportTest : public ::testing::Test {
 protected:
  // Returns the full path as text, ready to be passed to LoadModelFile.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(dir.Path() / name, bytes);
    return dir.File(name);
  }
  TempDir dir;
  TempDir home;
  ScriptedDialogs dialogs;
  std::vector<std::string> statuses;
  // Declared after dialogs and statuses because it uses both: members are built in declaration
  // order and destroyed in reverse, so the callback never outlives the vector it fills.
  ExternalModelImport import{dialogs, [this](const std::string& s) { statuses.push_back(s); }};
  // Owned by the test, not by the importer: GetMeshData fills it and CompileExternalModel rewrites
  // its materials in place.
  TObjeto3D mesh;
};

// A file refused for its format gives false and one error box rather than an exception, and leaves
// no source kind set.
TEST_F(ImportTest, RefusedFilesShowTheirMessage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"model.obj", {1}, "Unknown file format."},
      {"bad.ms3d", Bytes("MS3D00000x...."), "bad.ms3d is not a valid MilkShape 3D file."},
      {"bad.p3d", Bytes("Voodoo Binary File\r\n"), "bad.p3d is not a valid Painter 3D file."},
      {"plain.3d",
       {0, 0},
       "plain.3d is not an Unreal 3D model file: its name must end in _d.3d or _a.3d."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialogs object is shared by all the cases, so old messages have to go before exactly one
    // is expected.
    dialogs.Log.clear();
    std::string path = Write(c.name, c.bytes);
    EXPECT_FALSE(import.LoadModelFile(path));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Title, "ERROR");
    EXPECT_EQ(dialogs.Messages()[0].Icon, MsgIcon::Error);
    const std::string text = dialogs.Messages()[0].Text;
    // Only the end of the text is compared, so whatever precedes it, such as a temporary folder,
    // doesn't matter. The min keeps the unsigned subtraction from wrapping when the text is
    // shorter than expected; the comparison then simply fails.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.message.size())), c.message);
    EXPECT_EQ(import.SourceKind(), kSourceNone);
  }
  // Reading a mesh with nothing loaded throws instead of opening a box.
  EXPECT_THROW(import.GetMeshData(0, mesh), ModelFileError);
}

// The partner's name follows the letter case of the chosen file: Boy_D.3D asks for Boy_A.3D, and
// boy_a.3d asks for boy_d.3d.
TEST_F(ImportTest, MissingUnrealPartnerIsNamedWithItsFolder) {
  struct Case {
    const char* write;
    const char* choose;
    std::string message;
  } cases[] = {
      {"Boy_D.3D", "Boy_D.3D",
       "Unreal 3D animation file Boy_A.3D not found in: {dir} (it goes with Boy_D.3D)"},
      {"boy_a.3d", "boy_a.3d",
       "Unreal 3D data file boy_d.3d not found in: {dir} (it goes with boy_a.3d)"},
      {"", "gone_d.3d", "Unreal 3D data file gone_d.3d not found in: {dir}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choose);
    TempDir folder;
    // An empty name writes nothing, so the chosen file itself is the missing one and the message
    // has no "it goes with" part.
    if (*c.write) test::WriteFileBytes(folder.Path() / c.write, {0, 0});
    ScriptedDialogs boxes;
    ExternalModelImport one(boxes);
    EXPECT_FALSE(one.LoadModelFile(folder.File(c.choose)));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Title, "ERROR");
    std::string message = c.message;
    // The folder is known only at run time, so it replaces the 5 characters of "{dir}" here.
    message.replace(message.find("{dir}"), 5, folder.File(""));
    EXPECT_EQ(boxes.Messages()[0].Text, message);
  }
}

// The two names differ in case, Boy_D.3D and boy_a.3d, and must still be matched as a pair. The
// model name "boy" takes the spelling of the file that was chosen.
TEST_F(ImportTest, UnrealPairChosenByEitherFile) {
  // The final 1 is the texture number, which later appears as the material SKIN1.
  U3DTriangle t{{0, 1, 2}, 2, {0, 0, 255, 0, 0, 255}, 1};
  Write("Boy_D.3D", U3DData(3, {t}));
  std::string anim = Write("boy_a.3d", U3DAnimation({{0, 0, 0}, {U3DPack(8, 8, 4), 0, 0}}));
  ASSERT_TRUE(import.LoadModelFile(anim));
  EXPECT_EQ(import.SourceKind(), kSourceUnreal3D);
  EXPECT_EQ(import.ModelFile(), dir.File("boy"));
  EXPECT_EQ(import.Summary(),
            (std::vector<std::string>{"Unreal3D model", "Triangles = 1", "Frames    = 2"}));
  EXPECT_TRUE(import.ChooserEnabled());
  // Frames are chosen from 0, so two frames give a maximum of 1.
  EXPECT_EQ(import.MaximumLabel(), "(max. 1)");
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Loading model information", "Reading Unreal3D model information",
                          "Select the mesh/frame and press the \"Get Mesh Data\" button."}));
  EXPECT_EQ(dialogs.ProcessEventsCalls, 1);

  // Cleared so that the next comparison sees only the messages of GetMeshData.
  statuses.clear();
  import.GetMeshData(1, mesh);
  // The packed 8, 8, 4 of the second frame must arrive as -1, -1, 1: x and y change sign, and z
  // has a different scale.
  EXPECT_EQ(mesh.Vertex(0, 0), (TVertex{-1, -1, 1}));
  EXPECT_EQ(import.Description(), "boy");
  EXPECT_EQ(Texts(import.MaterialOrder()),
            (std::vector<std::string>{"Unused material #0#0", "SKIN1#1"}));
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Reading mesh", "Reading Unreal3D mesh", "Obtaining materials list",
                          "Reorder the materials and press the \"Compile\" button."}));
  // Index 2 is one past the maximum.
  EXPECT_THROW(import.GetMeshData(2, mesh), ModelFileError);
}

// The second value of each triangle sets the kind of its material, so SKIN1 gets 8. It stays in
// the mesh but gets neither a wire bitmap nor a section.
TEST_F(ImportTest, WeaponMaterialGetsNoSectionAfterCompiling) {
  U3DTriangle body{{0, 1, 2}, 0, {0, 0, 255, 0, 0, 255}, 0};
  U3DTriangle weapon{{0, 1, 2}, 8, {0, 0, 255, 0, 0, 255}, 1};
  Write("gun_d.3d", U3DData(3, {body, weapon}));
  Write("gun_a.3d", U3DAnimation({{0, 0, 0}}));
  ASSERT_TRUE(import.LoadModelFile(dir.File("gun_d.3d")));
  // With a single frame there is nothing to choose.
  EXPECT_FALSE(import.ChooserEnabled());
  import.GetMeshData(0, mesh);
  EXPECT_EQ(Texts(import.MaterialOrder()), (std::vector<std::string>{"SKIN0#0", "SKIN1#1"}));
  GenerationResult result =
      import.CompileExternalModel(mesh, {"Gun", false, false}, home.Path().string());
  EXPECT_EQ(NamesAndKinds(mesh), (std::vector<std::string>{"SKIN0:0", "SKIN1:8"}));
  // The file names take their spelling from the source file, "gun", and not from the "Gun" passed
  // to the compile step. The extension file is written last.
  EXPECT_EQ(result.Written, (std::vector<std::string>{result.ModelFolder + "gunWire1.bmp",
                                                      result.ModelFolder + "gun.kvrm",
                                                      result.ModelFolder + "gun.kvre"}));
  std::string text = ReadFileText(result.ExtensionFile);
  // Sections count from 1 and materials from 0, so Section1 describes material 0.
  EXPECT_NE(text.find("[Section1]\r\nName=SKIN0\r\nFace=Yes\r\nTeam=Yes\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[Section2]"), std::string::npos);
  EXPECT_NE(text.find("3DFile=gun.kvrm\r\n"), std::string::npos);
  EXPECT_NE(text.find("Pitch=90\r\n"), std::string::npos);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Model compilation finished!");
  EXPECT_EQ(dialogs.Messages()[0].Title, "Compilation");
  EXPECT_EQ(statuses.back(), "End of compilation, press the \"Finish\" button to leave.");
}

TEST_F(ImportTest, ReorderedMilkShapeMaterialsAndCompilingTwice) {
  MS3DTriangle t{{0, 1, 2}, {0, 1, 0}, {0, 0, 1}};
  // The groups give triangles 0, 1 and 2 the materials 0, 1 and 2. Triangle 3 is in no group and
  // must end without a material.
  std::string path = Write("Knight.ms3d", FileMS3D({0, 0, 0, 1, 0, 0, 0, 1, 0}, {t, t, t, t},
                                                   {{"a", {0}, 0}, {"b", {1}, 1}, {"c", {2}, 2}},
                                                   {"Head", "head.twos", "Body.mask"}));
  ASSERT_TRUE(import.LoadModelFile(path));
  EXPECT_EQ(import.Summary()[2], "Frames    = 30 (cannot select in this version)");
  import.GetMeshData(0, mesh);
  EXPECT_EQ(Texts(import.MaterialOrder()),
            (std::vector<std::string>{"Unused material #0#0", "HEAD#1", "BODY#2"}));
  // Moves past either end, or with the index -1, return false and leave the list as it was.
  EXPECT_FALSE(import.MoveMaterialUp(0));
  EXPECT_FALSE(import.MoveMaterialDown(2));
  EXPECT_FALSE(import.MoveMaterialDown(-1));
  EXPECT_TRUE(import.MoveMaterialUp(2));  // BODY above HEAD
  EXPECT_EQ(Texts(import.MaterialOrder()),
            (std::vector<std::string>{"Unused material #0#0", "BODY#2", "HEAD#1"}));
  // The second round gets the mesh already merged and reordered by the first. Names, kinds and
  // triangle indices must come out the same, not be shifted again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) dialogs.Answers = {MsgResult::Yes};  // the archive of round 0 exists
    import.CompileExternalModel(mesh, {"Knight", true, false}, home.Path().string());
    EXPECT_EQ(NamesAndKinds(mesh), (std::vector<std::string>{":0", "BODY:2", "HEAD:1"}));
    std::vector<int> materials;
    for (const auto& tri : mesh.Triangles()) materials.push_back(tri.Material);
    EXPECT_EQ(materials, (std::vector<int>{2, 2, 1, kNoMaterial}));
  }
  // Bitmap numbers are the material position plus 1: BODY at 1 gives Wire2 and HEAD at 2 gives
  // Wire3. The placeholder at 0 gets no Wire1.
  std::vector<std::string> entries = zip::ListEntries(home.File("CustomModels/Knight.kvrez"));
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Knight.kvre", "Knight.kvrm", "KnightWire2.bmp",
                                               "KnightWire3.bmp"}));
}

TEST_F(ImportTest, PainterMeshesAndRecreatedMaterials) {
  P3DMesh m0;
  m0.Vertices = {"0,0,0", "1,0,0", "0,1,0"};
  m0.TexCoords = {"0.75, 0.25"};
  // Indices in these strings count from 1: "3,0,1" takes the third vertex and the only texture
  // coordinate.
  m0.Triangles = {{"1,0,1", "2,0,1", "3,0,1"}};
  P3DMesh m1 = m0;
  // A second triangle tells the meshes apart: the summary counts 1 for the first mesh, while
  // reading mesh 1 must give 2.
  m1.Triangles.push_back(m1.Triangles[0]);
  std::string path = Write("thing.p3d", Bytes(FileP3D({m0, m1})));
  ASSERT_TRUE(import.LoadModelFile(path));
  EXPECT_EQ(import.Summary(),
            (std::vector<std::string>{"Painter3D model", "Triangles = 1", "Meshes    = 2"}));
  EXPECT_EQ(import.Maximum(), 1);
  import.GetMeshData(1, mesh);
  EXPECT_EQ(mesh.Triangles().size(), 2u);
  EXPECT_EQ(NamesAndKinds(mesh),
            (std::vector<std::string>{"SKIN0:0", "SKIN1:0", "SKIN2:0", "SKIN3:0"}));
  EXPECT_EQ(mesh.Triangle(0).Material, 1);  // U 0.75, V 1 - 0.25
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Recreating materials for Painter3D model"),
            statuses.end());
  GenerationResult result =
      import.CompileExternalModel(mesh, {"Thing", false, false}, home.Path().string());
  // The list order has no effect and the recreated materials stay.
  EXPECT_EQ(NamesAndKinds(mesh),
            (std::vector<std::string>{"SKIN0:0", "SKIN1:0", "SKIN2:0", "SKIN3:0"}));
  // Wire2 belongs to material 1, the one the triangles use.
  EXPECT_TRUE(fs::exists(result.ModelFolder + "thingWire2.bmp"));
  EXPECT_NE(ReadFileText(result.ExtensionFile).find("Pitch=0\r\n"), std::string::npos);
}

TEST_F(ImportTest, ThreeDStudioMeshChooser) {
  Mesh3DS a;
  a.Vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  a.UVs = {0, 0, 1, 0, 0, 1};
  a.Faces = {0, 1, 2};
  // Only face 0 is in the group. The copy below keeps this list but has two faces, so its second
  // face has no material.
  a.Groups = {{"skin", {0}}};
  Mesh3DS b = a;
  b.Faces = {0, 1, 2, 2, 1, 0};
  std::string path = Write("two.3ds", File3DS({a, b}));
  ASSERT_TRUE(import.LoadModelFile(path));
  EXPECT_EQ(import.Summary(),
            (std::vector<std::string>{"3DStudio model", "Triangles = 1", "Meshes    = 2"}));
  import.GetMeshData(1, mesh);
  EXPECT_EQ(mesh.Triangles().size(), 2u);
  EXPECT_EQ(mesh.Triangle(1).Material, kNoMaterial);
  // The lower-case "skin" still gives the key SKIN and takes slot 0, so no placeholder is needed.
  EXPECT_EQ(Texts(import.MaterialOrder()), (std::vector<std::string>{"SKIN#0"}));
}

// Unlike a refused format, a file that breaks off while being read throws ModelFileError. The text
// must contain the full path, and no source kind may remain set.
TEST_F(ImportTest, TruncatedFileEndsWithItsName) {
  auto bytes = File3DS({});
  bytes.resize(bytes.size() - 2);
  std::string path = Write("cut.3ds", bytes);
  try {
    import.LoadModelFile(path);
    FAIL() << "no error";
  } catch (const ModelFileError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(import.SourceKind(), kSourceNone);
}

TEST_F(ImportTest, RealSkullModels) {
  KORVANE_REQUIRE_FIXTURES();
  const fs::path models = SharedFixtures() / "models";
  ASSERT_TRUE(import.LoadModelFile((models / "Skull_a.3d").string()));
  // The last of 30 frames, counted from 0, is read next to exercise the upper limit.
  EXPECT_EQ(import.Maximum(), 29);
  import.GetMeshData(29, mesh);
  EXPECT_NO_THROW(mesh.CheckInvariants());
  GenerationResult result =
      import.CompileExternalModel(mesh, {"Skull", false, false}, home.Path().string());
  EXPECT_EQ(result.Written.back(), result.ModelFolder + "Skull.kvre");

  ExternalModelImport ms(dialogs);
  ASSERT_TRUE(ms.LoadModelFile((models / "Skull.ms3d").string()));
  // Reads into the mesh that still holds the compiled model, so the check that follows also covers
  // reuse of a filled mesh.
  ms.GetMeshData(0, mesh);
  EXPECT_NO_THROW(mesh.CheckInvariants());
  EXPECT_FALSE(ms.MaterialOrder().empty());
}

}  // namespace
}  // namespace korvane
