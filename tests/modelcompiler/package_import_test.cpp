// The game package path of the model compiler over packages built byte by byte: listing
// through INT files and straight from the package, the player class defaults, meshes imported
// from a second package, Advanced Model Support, and the TObjeto3D a compile fills.
#include "modelcompiler/package_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "modelcompiler/package_import_generate.h"
#include "platform/byte_reader.h"
#include "platform/files.h"
#include "support/cli_runner.h"
#include "support/package/class_builder.h"
#include "support/package/mesh_builder.h"
#include "support/package/package_builder.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_class_factory.h"

namespace korvane {
namespace {

using test::AddScriptClass;
using test::MeshClass;
using test::MeshShape;
using test::PackageBuilder;
using test::PropertyListWriter;
using test::ScriptedDialogs;
using test::TempDir;

// ---- Package bytes ----

// A mesh export whose class is LodMesh or, when lod is false, the classic Mesh.
int32_t AddMesh(PackageBuilder& b, const std::string& name, MeshShape shape, bool lod) {
  // shape arrives by value, so setting its class here leaves the caller's copy alone. BoyMesh
  // results can be reused and changed per package without one test affecting another.
  shape.Class = lod ? MeshClass::LodMesh : MeshClass::Mesh;
  return test::AddMesh(b, name, shape);
}

// Gives the characters as raw bytes, with no byte order mark and no terminator, so an INT line
// passed through here stands for the plain 8-bit encoding beside the two marked ones.
std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

// Triangle helper for classic meshes.
UTMeshTriangle Tri(int a, int b, int c, int32_t flags, int32_t texture) {
  UTMeshTriangle t;
  t.VertexIndex[0] = a;
  t.VertexIndex[1] = b;
  t.VertexIndex[2] = c;
  // The corners get fixed texture bytes, so expected coordinates can be worked out by hand: U is
  // byte / 255 and V is 1 - byte / 255. The third corner {51, 255} therefore becomes (0.2, 0.0).
  t.UV[0] = {0, 0};
  t.UV[1] = {255, 0};
  t.UV[2] = {51, 255};
  t.PolyFlags = flags;
  t.TextureIndex = texture;
  return t;
}

// A LodMesh of two frames: three special vertices, then four model vertices per frame
// (frame 1 is frame 0 moved by 10 in X); four wedges, two faces, two materials.
MeshShape BoyMesh() {
  MeshShape s;
  for (int f = 0; f < 2; ++f) {
    // Special vertices lie far from the model's own, which stay within 0 to 13. If a reader failed
    // to skip them, a 100 would turn up in the built frames.
    for (int i = 0; i < 3; ++i) s.Vertices.push_back({100, 100, 100});
    for (int i = 0; i < 4; ++i)
      s.Vertices.push_back({float(f * 10 + i), float(i * 2), float(i * 3)});
  }
  // The count includes the special vertices: 3 + 4 = 7 per frame, 14 stored in all. Model vertex 3
  // of frame 1 is therefore stored at 7 + 3 + 3 = 13 and holds (13, 6, 9).
  s.FrameVertexCount = 7;
  s.FrameCount = 2;
  s.SpecialVertexCount = 3;
  // Each wedge is a vertex number and its U and V bytes. The number counts from after the special
  // vertices, so wedge 3 is stored vertex 6 of its frame. Its 51 and 102 become U = 0.2 and V = 1
  // - 0.4 = 0.6.
  s.Wedges = {{0, 0, 0}, {1, 255, 0}, {2, 0, 255}, {3, 51, 102}};
  s.Faces = {{{0, 1, 2}, 0}, {{1, 3, 2}, 1}};
  // Each material is a pair of polygon flags and texture index. The two differ in both fields, so
  // a test can tell whether flags and textures were matched up correctly.
  s.Materials = {{0x102, 0}, {0x2, 1}};
  // A sequence is name, first frame, frame count and rate. Walk covers frames 0 and 1, Breath1
  // just frame 1. They are stored out of alphabetical order to show the page's sorting, and the
  // rate 15.9 shows that the fraction is dropped when packed.
  s.Sequences = {{"Walk", 0, 2, 15.9f}, {"Breath1", 1, 1, 8.0f}};
  return s;
}

// MyPkg.u: class MyBoy (LodMesh Boy, menu name and every slot set), class OldTimer (classic
// Mesh Oldie, nothing but the mesh set), class Ghost (no mesh), class Far (a LodMesh imported
// from OtherPkg), and a non-class export named like a class.
std::vector<uint8_t> MyPkg() {
  PackageBuilder b(69);
  b.Name("None");
  // The meshes must stay the first two exports, in this order. References to exports count from 1,
  // so tests expect MeshRef 1 for Boy and 2 for Oldie; an export added before them would shift
  // both.
  const int32_t boy = AddMesh(b, "Boy", BoyMesh(), true);
  MeshShape old;
  old.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  old.FrameVertexCount = 4;
  old.FrameCount = 1;
  // Texture 1 is shared by two triangles with different flags, which makes the builder settle on
  // one kind of material for it. Textures 0 and 2 are used by no triangle, leaving gaps in the
  // material list.
  old.Triangles = {Tri(0, 1, 2, 0x2, 1), Tri(1, 3, 2, 0x100, 1), Tri(0, 2, 3, 0x4, 3)};
  old.Textures = {0, 0};  // index 3 has no slot
  const int32_t oldie = AddMesh(b, "Oldie", old, false);
  // An import yields a negative reference, unlike the positive ones of exports. That sign is how
  // the class Far points to a mesh held by another package.
  const int32_t far = b.AddImport("Engine", "LodMesh", "FarMesh", b.ImportPackage("OtherPkg"));
  AddScriptClass(b, "MyBoy", [&](PropertyListWriter& p) {
    p.Object("Mesh", boy)
        .Str("MenuName", "My Boy")
        .Str("TeamSkin", "T_boy_")
        .Byte("FaceSkin", 3)
        .Byte("FixedSkin", 0)
        .Byte("TeamSkin1", 1)
        .Byte("TeamSkin2", 2);
  });
  // Without a menu name the class is listed under its own name, and the skin values it leaves out
  // take the importer's defaults: FaceSkin 0, FixedSkin -1, TeamSkin1 1, TeamSkin2 2 and an empty
  // TeamSkin.
  AddScriptClass(b, "OldTimer", [&](PropertyListWriter& p) { p.Object("Mesh", oldie); });
  // Has a menu name but no mesh, so it shows that the mesh, and not the name, decides whether a
  // class is listed.
  AddScriptClass(b, "Ghost", [&](PropertyListWriter& p) { p.Str("MenuName", "Nobody"); });
  AddScriptClass(
      b, "Far", [&](PropertyListWriter& p) { p.Object("Mesh", far).Str("MenuName", "A Far One"); });
  // Its class is Texture, so the INT line that names it must be dropped on the export's class,
  // although the name itself is found in the package.
  b.AddExport(b.ImportClass("Texture"), "Decoy");
  return b.Build();
}

// otherpkg.u (lower case on disk): the LodMesh FarMesh, Advanced Model Support imported and
// its OtherPkgSkinInfo class.
std::vector<uint8_t> OtherPkg(bool withSkinInfo) {
  PackageBuilder b(69);
  b.Name("None");
  MeshShape s = BoyMesh();
  s.Sequences.clear();
  AddMesh(b, "FarMesh", s, true);
  // This import by itself marks the package as using Advanced Model Support. When the skin class
  // is left out, the import remains and the summary reports an unsupported format instead of "No".
  b.ImportPackage("AdvancedModelSupport");
  if (withSkinInfo)
    AddScriptClass(b, "OtherPkgSkinInfo", [&](PropertyListWriter& p) {
      // Values are chosen to differ from the defaults where it matters: the identifier is "X" and
      // not "C". In ChangesWithTeam only element 2 is written, as 0, so the others must keep their
      // default of true, giving {true, true, false, true}.
      p.Str("TalkTextureID", "X")
          .Int("HighestSkinNumber", 5)
          .Bool("bRelaxedSkinRules", true)
          .Int("OldTextureNames", 1)
          .Byte("ChangesWithTeam", 0, 2)
          .Byte("ChangesWithFace", 1);  // element 0, stored without an index
    });
  return b.Build();
}

// The entries are not in caption order, and the meta classes vary in case and in package, so
// listing needs both the sort and a comparison that ignores case. MyBoyVoice is no player class
// and has no export in MyPkg.u either.
const char* kMyPkgInt =
    "[Public]\r\n"
    "Object=(Name=MyPkg.MyBoy,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n"
    "Object=(Name=MyPkg.OldTimer,Class=Class,MetaClass=BOTPACK.TOURNAMENTPLAYER)\r\n"
    "Object=(Name=MyPkg.Ghost,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n"
    "Object=(Name=MyPkg.Decoy,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n"
    "Object=(Name=MyPkg.Far,Class=Class,MetaClass=UnrealShare.UnrealiPlayer)\r\n"
    "Object=(Name=MyPkg.MyBoyVoice,Class=Class,MetaClass=Botpack.VoiceMale)\r\n";

// Every test gets its own folder holding both packages and the INT file, plus an importer with
// recorded dialogs and status lines. Tests may therefore overwrite or move the files freely.
class PackageImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader classes are registered before a package is opened, here and in the test that
    // opens one from memory.
    RegisterReaderClasses();
    test::WriteFileBytes(dir_.Path() / "MyPkg.u", MyPkg());
    // The import calls this package OtherPkg while the file is all lower case, so on a
    // case-sensitive file system it is found only by a search that ignores case.
    test::WriteFileBytes(dir_.Path() / "otherpkg.u", OtherPkg(true));
    // The INT file differs from MyPkg.u in case too, and the importer must still report the
    // package under its name on disk.
    test::WriteFileText(dir_.Path() / "mypkg.int", kMyPkgInt);
  }

  // Keeps the order of the page, so comparing the result checks the sorting as well as the
  // contents.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& m : import_.Page.Models) out.push_back(m.Caption);
    return out;
  }
  // Looks a model up by caption because sorting fixes its position, not the order in the INT file.
  // With equal captions the first one wins. A missing caption fails the test without stopping it,
  // and -1 is returned.
  int Select(const std::string& caption) {
    for (size_t i = 0; i < import_.Page.Models.size(); ++i)
      if (import_.Page.Models[i].Caption == caption) {
        EXPECT_TRUE(import_.SelectModel(static_cast<int>(i)));
        return static_cast<int>(i);
      }
    // ADD_FAILURE is used because the fatal gtest assertions return from the function without a
    // value and so cannot be used in one that returns an int.
    ADD_FAILURE() << "no model " << caption;
    return -1;
  }

  // Members are destroyed in reverse order, so import_ goes first, while the folder it reads from,
  // the dialogs it reports to and the list its callback fills still exist. Moving import_ up would
  // break that.
  TempDir dir_;
  ScriptedDialogs dialogs_;
  std::vector<std::string> statuses_;
  PackageModelImport import_{dialogs_, [this](const std::string& s) { statuses_.push_back(s); }};
};

// ---- INT files ----

TEST(PackageImportInt, EncodingsAndPlayerLines) {
  const std::string line = "Object=(Name=Pkg.Boy,Class=Class,MetaClass=Botpack.TournamentPlayer)";
  // These three bytes are the UTF-8 byte order mark. They have to be removed in decoding, or the
  // text would start with stray characters.
  std::vector<uint8_t> utf8 = {0xEF, 0xBB, 0xBF};
  utf8.insert(utf8.end(), line.begin(), line.end());
  // FF FE announces UTF-16 with the low byte first, so each ASCII character below is written as
  // itself followed by a zero byte.
  std::vector<uint8_t> utf16 = {0xFF, 0xFE};
  for (char c : line) utf16.insert(utf16.end(), {static_cast<uint8_t>(c), 0});
  // The bytes 01 04 form the unit 0x0401. It comes after the closing parenthesis, so it tests the
  // decoding without disturbing the class path on the line.
  utf16.insert(utf16.end(), {0x01, 0x04});  // a Cyrillic letter: no 8-bit form
  for (const auto& bytes : {Text(line), utf8, utf16})
    EXPECT_EQ(IntPlayerClassPaths(DecodeIntText(bytes)), std::vector<std::string>{"Pkg.Boy"});
  // A character that cannot be represented is replaced by a question mark; decoding goes on and
  // the line remains usable.
  EXPECT_EQ(DecodeIntText(utf16).back(), '?');

  struct Case {
    const char* text;
    std::vector<std::string> paths;
  } cases[] = {
      {"Object=(Name=A.B,Class=Class,MetaClass=botpack.tournamentplayer)", {"A.B"}},
      {"Object=(Name=A.B,Class=Class,MetaClass=UnrealShare.UnrealIPlayer)", {"A.B"}},
      {"Object=(Name=A.B,Class=Class,MetaClass=Botpack.VoiceMale)", {}},
      {"Object=(Class=Class,MetaClass=Botpack.TournamentPlayer)", {}},
      // Fields in another order end at the next field.
      {"Object=(Class=Class,MetaClass=Botpack.TournamentPlayer,Name=A.C)", {"A.C"}},
      {"Object=(Name=A.B,Class=Class,MetaClass=Botpack.TournamentPlayer)\n"
       "Object=(Name=A.C,Class=Class,MetaClass=Botpack.TournamentPlayer)\r"
       "Object=(Name=A.D,Class=Class,MetaClass=Botpack.TournamentPlayer)",
       {"A.B", "A.C", "A.D"}},
      {"", {}},
  };
  // The cases fix the rules of the line parser: the meta class is compared without case, a line
  // without a Name gives no path, and LF and CR each end a line by themselves. An empty text gives
  // an empty list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IntPlayerClassPaths(c.text), c.paths);
  }
}

TEST(PackageImportInt, ClassPathMatchesTopLevelClassExports) {
  RegisterReaderClasses();
  PackageBuilder b(69);
  b.Name("None");
  // The exports are numbered from 0 in the results below: Inner 0, the texture Boy 1, the class in
  // the group 2 and the top-level class 3. The builder's return value is a reference that serves
  // as the outer object of export 2.
  const int32_t group = b.AddExport(b.ImportClass("Package", "Core"), "Inner");
  b.AddExport(b.ImportClass("Texture"), "Boy");  // not a class
  // A class reference of 0 makes the export itself a class, which separates this Boy and the next
  // from the texture of the same name.
  b.AddExport(0, "Boy", {}, group);
  b.AddExport(0, "Boy");
  TUTPackage package;
  package.OpenMemory("MyPkg.u", b.Build());
  // The first part of the path equals the package's own name, so it means the top level. Export 2
  // is passed over although it comes earlier and is also a class called Boy, because it sits in a
  // group.
  EXPECT_EQ(FindPlayerClassExport(package, "MyPkg.Boy", "MyPkg"), 3);
  EXPECT_EQ(FindPlayerClassExport(package, "mypkg.BOY", "MyPkg"), 3);
  // Here the first part is not the package name but matches the group, so the grouped class is the
  // right one.
  EXPECT_EQ(FindPlayerClassExport(package, "Inner.Boy", "MyPkg"), 2);
  // A path with no dot is searched at the top level, and a first part that is neither the package
  // nor a group that holds the class finds nothing.
  EXPECT_EQ(FindPlayerClassExport(package, "Boy", "MyPkg"), 3);
  EXPECT_EQ(FindPlayerClassExport(package, "Other.Boy", "MyPkg"), -1);
}

// ---- Listing ----

TEST_F(PackageImport, ListsPlayerClassesOfAnIntFile) {
  // An assertion that ends the test is needed here, since the checks below index into the list and
  // would read past its end if the listing had failed.
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  // Ghost has no mesh and Decoy is no class; sorted by caption ignoring case.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A Far One", "My Boy", "OldTimer"}));
  EXPECT_EQ(import_.State.SourceKind, 5);
  EXPECT_EQ(import_.State.PackageFile, dir_.File("MyPkg.u"));
  const TMeshItem& boy = import_.Page.Models[1].Item;
  EXPECT_EQ(boy.MeshRef, 1);
  EXPECT_EQ(boy.FaceSkin, 3);
  EXPECT_EQ(boy.FixedSkin, 0);
  EXPECT_EQ(boy.TeamSkin1, 1);
  EXPECT_EQ(boy.TeamSkin2, 2);
  EXPECT_EQ(boy.TeamSkin, "T_boy_");
  const TMeshItem& old = import_.Page.Models[2].Item;
  EXPECT_EQ(old.MeshRef, 2);
  EXPECT_EQ(old.FaceSkin, 0);
  EXPECT_EQ(old.FixedSkin, -1);
  EXPECT_EQ(old.TeamSkin1, 1);
  EXPECT_EQ(old.TeamSkin2, 2);
  EXPECT_EQ(old.TeamSkin, "");
  // "A Far One" sorts first and its mesh is an import, hence the negative reference. Listing keeps
  // it as it is; the second package is opened when the model is read.
  EXPECT_LT(import_.Page.Models[0].Item.MeshRef, 0);

  // The first entry was read at once.
  EXPECT_EQ(import_.Page.SelectedModel, 0);
  EXPECT_TRUE(import_.ModelRead());
  EXPECT_TRUE(import_.Page.ModelListVisible);
  EXPECT_TRUE(import_.Page.ModelPanelVisible);
  EXPECT_TRUE(import_.Page.PageEnabled);
  EXPECT_FALSE(dialogs_.Busy);
  // The full history is compared, so a status that is missing, repeated or out of order fails the
  // test, not just a wrong final one.
  EXPECT_EQ(statuses_, (std::vector<std::string>{kStatusSelectModelFile, kStatusReadingPackage,
                                                 kStatusSelectModel, kStatusSelectFrame}));
  EXPECT_TRUE(dialogs_.Messages().empty());
}

// A long INT file naming the same classes again and again lists each line as the short one
// does (the listing reads every class once; a benchmark keeps the time).
TEST_F(PackageImport, LongIntFileListsEveryLine) {
  // Each round adds five lines, of which two can be listed: MyBoy and OldTimer. Ghost lacks a
  // mesh, the voice has another meta class, and the Nobody names differ each time, so every one of
  // them is a new name that is not in the package.
  std::string text = "[Public]\r\n";
  for (int i = 0; i < 20000; ++i) {
    text += "Object=(Name=MyPkg.MyBoy,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n";
    text += "Object=(Name=MyPkg.Nobody" + std::to_string(i) +
            ",Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n";
    text += "Object=(Name=MyPkg.Ghost,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n";
    text += "Object=(Name=MyPkg.OldTimer,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n";
    text += "Object=(Name=MyPkg.MyBoyVoice,Class=Class,MetaClass=Botpack.VoiceMale)\r\n";
  }
  // The INT text is handed over as bytes. The path still serves to find MyPkg.u beside it, but the
  // shorter mypkg.int on disk is not what gets listed.
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int"),
                                        std::vector<uint8_t>(text.begin(), text.end())));
  // Repeated lines are not merged: 20000 rounds with two listed lines give 40000 entries. Sorting
  // puts all the "My Boy" entries before the first "OldTimer".
  ASSERT_EQ(import_.Page.Models.size(), 40000u);
  EXPECT_EQ(import_.Page.Models.front().Caption, "My Boy");
  EXPECT_EQ(import_.Page.Models.back().Caption, "OldTimer");
  EXPECT_EQ(import_.Page.Models.front().Item.MeshRef, 1);
  EXPECT_EQ(import_.Page.Models.back().Item.MeshRef, 2);
}

TEST_F(PackageImport, ListsEveryMeshWithoutIntFiles) {
  // Without INT files the package's mesh exports are listed under their own names. FarMesh is
  // missing because it is only imported, and the player classes are not consulted.
  import_.Page.UseIntFiles = false;
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("MyPkg.u")));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Boy", "Oldie"}));
  // Boy too shows the default values here. The FaceSkin 3 and "T_boy_" of the class MyBoy must not
  // reach an entry that was made from the mesh alone.
  for (const auto& m : import_.Page.Models) {
    EXPECT_EQ(m.Item.FaceSkin, 0);
    EXPECT_EQ(m.Item.FixedSkin, -1);
    EXPECT_EQ(m.Item.TeamSkin1, 1);
    EXPECT_EQ(m.Item.TeamSkin2, 2);
    EXPECT_EQ(m.Item.TeamSkin, "");
  }
  EXPECT_EQ(import_.Page.Models[1].Item.MeshRef, 2);
}

TEST_F(PackageImport, ListingMessages) {
  // There is no voices.u, yet the expected message is about the missing model and not about the
  // package: the lines are checked before the package is looked for.
  test::WriteFileText(dir_.Path() / "voices.int",
                      "Object=(Name=MyPkg.V,Class=Class,MetaClass=Botpack.VoiceMale)\r\n");
  test::WriteFileText(dir_.Path() / "ghosts.int",
                      "Object=(Name=Ghosts.Ghost,Class=Class,MetaClass=Botpack.TournamentPlayer)");
  // Gives ghosts.int a package of its own name. The class Ghost is found in it but has no mesh, so
  // the listing ends with a different note than for a file without player lines.
  std::filesystem::copy_file(dir_.Path() / "MyPkg.u", dir_.Path() / "Ghosts.u");
  test::WriteFileText(dir_.Path() / "Broken.int", kMyPkgInt);
  test::WriteFileText(dir_.Path() / "Broken.u", "not a package at all");
  // Its lines name MyPkg, which exists in this folder, but the expected message asks for Lonely.u.
  // The package is chosen by the name of the INT file and not by the paths inside it.
  test::WriteFileText(dir_.Path() / "Lonely.int", kMyPkgInt);
  PackageBuilder classesOnly(69);
  AddScriptClass(classesOnly, "Lonely", [](PropertyListWriter&) {});
  test::WriteFileBytes(dir_.Path() / "NoMeshes.u", classesOnly.Build());

  struct Case {
    const char* file;
    bool useInt;
    std::string title, text;
    MsgIcon icon;
  } cases[] = {
      {"voices.int", true, "NOTE", kMsgNoModelObject, MsgIcon::None},
      {"ghosts.int", true, "NOTE", kMsgNoMeshObjects, MsgIcon::None},
      {"Broken.int", true, "ERROR", kMsgNotAPackage, MsgIcon::Error},
      {"Broken.u", false, "ERROR", kMsgNotAPackage, MsgIcon::Error},
      {"Lonely.int", true, "ERROR",
       "Package file Lonely.u not found in: " + dir_.File("") +
           " (the package of the INT file Lonely.int)",
       MsgIcon::Error},
      {"NoMeshes.u", false, "NOTE", kMsgNoMeshObjects, MsgIcon::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // New dialogs and a new importer for each case, so that exactly one message can be expected
    // and nothing from an earlier case shows in the page.
    ScriptedDialogs dialogs;
    PackageModelImport import(dialogs);
    import.Page.UseIntFiles = c.useInt;
    EXPECT_FALSE(import.ListPackageModels(dir_.File(c.file)));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Title, c.title);
    EXPECT_EQ(dialogs.Messages()[0].Text, c.text);
    EXPECT_EQ(dialogs.Messages()[0].Icon, c.icon);
    // A refused listing leaves the page usable: nothing listed or read, controls enabled again and
    // the busy state cleared, so the user can choose another file.
    EXPECT_TRUE(import.Page.Models.empty());
    EXPECT_FALSE(import.Page.ModelListVisible);
    EXPECT_FALSE(import.ModelRead());
    EXPECT_TRUE(import.Page.PageEnabled);
    EXPECT_FALSE(dialogs.Busy);
  }
  // An INT file named without its folder: the message names the folder that was searched.
  const auto previous = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back right after the call and
  // before any assertion. A failing ASSERT returns at once and would otherwise leave later tests
  // in this folder.
  std::filesystem::current_path(dir_.Path());
  ScriptedDialogs dialogs;
  PackageModelImport import(dialogs);
  EXPECT_FALSE(import.ListPackageModels("Lonely.int"));
  std::filesystem::current_path(previous);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "Package file Lonely.u not found in: " +
                files::IncludeTrailingSeparator(std::filesystem::absolute(dir_.Path()).string()) +
                " (the package of the INT file Lonely.int)");
}

TEST_F(PackageImport, DamagedPlayerClassEndsTheListingWithTheReadersError) {
  PackageBuilder b(69);
  b.Name("None");
  // The package itself is well formed and opens; only the data of its class export cannot be read.
  // That is why an exception is expected here, where a file that is no package gives a message.
  b.AddExport(0, "Broken", {0x05, 0x7F});
  test::WriteFileBytes(dir_.Path() / "Broken.u", b.Build());
  test::WriteFileText(dir_.Path() / "Broken.int",
                      "Object=(Name=Broken.Broken,Class=Class,MetaClass=Botpack.TournamentPlayer)");
  EXPECT_THROW(import_.ListPackageModels(dir_.File("Broken.int")), std::exception);
  // The exception passes through the importer to the caller, so the page, the busy state and the
  // use count of the package stream must all be restored while it unwinds.
  EXPECT_TRUE(import_.Page.PageEnabled);
  EXPECT_FALSE(dialogs_.Busy);
  EXPECT_FALSE(import_.ModelRead());
  EXPECT_EQ(import_.Package.StreamUseCount(), 0);
}

TEST_F(PackageImport, OversizedIntFileIsRefusedUnread) {
  // One byte over the limit is enough to be refused. A text of spaces within the limit would name
  // no class and end in a note, so the FileError shows that the size was checked first.
  std::vector<uint8_t> huge(kMaxIntFileSize + 1, ' ');
  EXPECT_THROW(import_.ListPackageModels(dir_.File("mypkg.int"), huge), FileError);
  EXPECT_TRUE(import_.Page.PageEnabled);
  EXPECT_FALSE(dialogs_.Busy);
}

// ---- Reading the selected model ----

TEST_F(PackageImport, LodMeshSummaryAndFrameChooser) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  // Listing has already read "A Far One" from OtherPkg.u. Choosing another model must replace that
  // whole state, including the mesh package, the skin values and the sequences.
  Select("My Boy");
  const PackageImportState& s = import_.State;
  EXPECT_EQ(s.MeshName, "Boy");
  EXPECT_EQ(s.MeshPackage, "MyPkg");
  EXPECT_EQ(s.MeshClass, PackageMeshClass::LodMesh);
  EXPECT_EQ(s.FaceSkin, 3);
  EXPECT_EQ(s.TeamSkin, "T_boy_");
  // The 7 still includes the 3 special vertices. Both numbers are kept, because wedges count from
  // after the special ones while frames are spaced by the full count.
  EXPECT_EQ(s.FrameVertexCount, 7);
  EXPECT_EQ(s.SpecialVertexCount, 3);
  ASSERT_EQ(s.Wedges.size(), 4u);
  EXPECT_FLOAT_EQ(s.Wedges[3].UV.U, 0.2f);
  EXPECT_FLOAT_EQ(s.Wedges[3].UV.V, 0.6f);
  EXPECT_EQ(import_.Page.Summary,
            (std::vector<std::string>{"Unreal LodMesh model", "Faces = 2", "Frames    = 2",
                                      "Advanced Model Support: No"}));
  EXPECT_EQ(import_.Page.Description, "My Boy");
  EXPECT_TRUE(import_.Page.Animated);
  // Sorted by name, Breath1 chosen.
  ASSERT_EQ(import_.Page.SequenceChoices.size(), 2u);
  EXPECT_EQ(import_.Page.SequenceChoices[0].Name, "Breath1");
  EXPECT_EQ(import_.Page.SelectedSequence, 0);
  // The relative limit follows the chosen sequence and the absolute one the mesh: Breath1 has one
  // frame, so 0, while the mesh has two, so 1.
  EXPECT_EQ(import_.Page.RelativeFrameMax, 0);
  EXPECT_EQ(import_.Page.AbsoluteFrameMax, 1);
  // A frame number left from one sequence may not exist in the next, so changing the sequence must
  // put it back to 0. Entry 1 is Walk, whose two frames raise the limit to 1.
  import_.Page.RelativeFrame = "7";
  import_.SelectSequence(1);
  EXPECT_EQ(import_.Page.RelativeFrame, "0");
  EXPECT_EQ(import_.Page.RelativeFrameMax, 1);
  EXPECT_EQ(FrameMaxLabel(import_.Page.RelativeFrameMax), "(max. 1)");
}

TEST_F(PackageImport, MeshImportedFromASecondPackageWithAdvancedModelSupport) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  // Although this model was read during listing, it is selected again, and the test goes on to
  // show that each selection reads the mesh package from disk anew.
  Select("A Far One");
  const PackageImportState& s = import_.State;
  EXPECT_EQ(s.MeshName, "FarMesh");
  EXPECT_EQ(s.MeshPackage, "OtherPkg");  // as the import names it, whatever the file's case
  EXPECT_EQ(s.MeshFile, dir_.File("otherpkg.u"));
  EXPECT_EQ(s.Wedges.size(), 4u);
  ASSERT_EQ(import_.Page.SequenceChoices.size(), 1u);
  EXPECT_EQ(import_.Page.SequenceChoices[0].Name, kAllFramesSequence);
  EXPECT_EQ(import_.Page.SequenceChoices[0].FrameCount, 2);
  EXPECT_EQ(import_.Page.RelativeFrameMax, 1);
  EXPECT_EQ(import_.Page.Summary.back(), "Advanced Model Support: Yes");
  EXPECT_TRUE(s.AMS);
  EXPECT_EQ(s.TalkTextureID, "X");
  EXPECT_EQ(s.HighestSkinNumber, 5);
  EXPECT_TRUE(s.bRelaxedSkinRules);
  EXPECT_EQ(s.OldTextureNames, 1);
  // Four switches start as true for teams and false for faces. The package stores 0 for team
  // element 2 and 1 for face element 0, and just those two values differ from the defaults.
  EXPECT_EQ(s.ChangesWithTeam, (std::array<bool, 4>{true, true, false, true}));
  EXPECT_EQ(s.ChangesWithFace, (std::array<bool, 4>{true, false, false, false}));
  // The output takes its file name from the mesh and its display name from the menu name, so the
  // two may differ for one model.
  PackageModelOutput out = import_.Output();
  EXPECT_EQ(out.BasePath, "FarMesh");
  EXPECT_EQ(out.MeshPackage, "OtherPkg");
  EXPECT_EQ(out.Name, "A Far One");
  EXPECT_TRUE(out.AMS);
  EXPECT_EQ(out.OldTextureNames, 1);

  // Without the skin information class the format is unknown and AMS stays off.
  test::WriteFileBytes(dir_.Path() / "otherpkg.u", OtherPkg(false));
  Select("A Far One");
  EXPECT_EQ(import_.Page.Summary.back(), "Advanced Model Support: unsupported format!");
  EXPECT_FALSE(import_.State.AMS);
  // Back to "C", not the "X" of the previous read: the skin values have to be reset before each
  // read, or one model's settings would carry over to the next.
  EXPECT_EQ(import_.State.TalkTextureID, "C");
}

TEST_F(PackageImport, ImportedMeshThatCannotBeReached) {
  struct Case {
    const char* packageName;
    bool writeFile;
    std::string message;
  } cases[] = {
      {"Missing", false,
       "Mesh package Missing.u not found in: {inner}, {empty}, {dir} (the model's mesh "
       "Missing.FarMesh is stored in it)"},
      {"../OtherPkg", true,
       "The mesh FarMesh is imported from \"../OtherPkg\", which names no "
       "package file."},
      {"sub\\OtherPkg", true,
       "The mesh FarMesh is imported from \"sub\\OtherPkg\", which names "
       "no package file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packageName);
    PackageBuilder b(69);
    b.Name("None");
    const int32_t far = b.AddImport("Engine", "LodMesh", "FarMesh", b.ImportPackage(c.packageName));
    AddScriptClass(b, "Far", [&](PropertyListWriter& p) { p.Object("Mesh", far); });
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "inner");
    test::WriteFileBytes(dir.Path() / "inner" / "Pkg.u", b.Build());
    // This file makes "../OtherPkg" a path that would lead from inner to a real package, so the
    // refusal must rest on the name and not on a file that is missing.
    test::WriteFileBytes(dir.Path() / "OtherPkg.u", OtherPkg(true));
    test::WriteFileText(dir.Path() / "inner" / "Pkg.int",
                        "Object=(Name=Pkg.Far,Class=Class,MetaClass=Botpack.TournamentPlayer)");
    ScriptedDialogs dialogs;
    PackageModelImport import(dialogs);
    // Every folder named once, in the order searched.
    std::filesystem::create_directories(dir.Path() / "empty");
    // Names that lead elsewhere are refused before any folder is searched.
    import.MeshPackageFolders = {dir.File("empty"), dir.File("inner"), dir.File(""),
                                 dir.File("empty/")};
    // Listing succeeds because the class and its mesh reference can be read. Only the automatic
    // reading of the first model fails, which leaves one message and no model.
    EXPECT_TRUE(import.ListPackageModels((dir.Path() / "inner" / "Pkg.int").string()));
    EXPECT_FALSE(import.ModelRead());
    EXPECT_FALSE(import.Page.ModelPanelVisible);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].Title, "ERROR");
    // The folders exist only inside the loop, so the expected text carries markers that are filled
    // in here. The package's own folder comes first, then the given ones in order, with repeats
    // dropped even when one is written with a trailing slash.
    std::string message = c.message;
    for (auto [key, folder] : {std::pair{"{inner}", dir.File("inner/")},
                               {"{dir}", dir.File("")},
                               {"{empty}", dir.File("empty/")}})
      if (size_t at = message.find(key); at != std::string::npos)
        message.replace(at, std::string(key).size(), folder);
    // Just the beginning is compared, which leaves the message free to say more after the expected
    // part.
    EXPECT_EQ(dialogs.Messages()[0].Text.substr(0, message.size()), message);
    EXPECT_TRUE(import.Page.PageEnabled);
  }
}

// The game finds an imported package in its System folder, so the import does too.
TEST_F(PackageImport, ImportedMeshPackageFoundInAGameFolder) {
  TempDir game;
  // Moving the file away leaves nothing to find beside MyPkg.u, and the upper-case name shows that
  // the other folders are searched without regard to case as well.
  std::filesystem::rename(dir_.Path() / "otherpkg.u", game.Path() / "OTHERPKG.U");
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  EXPECT_FALSE(import_.SelectModel(0));  // "A Far One"
  EXPECT_EQ(dialogs_.Messages().back().Text,
            "Mesh package OtherPkg.u not found in: " + dir_.File("") +
                " (the model's mesh OtherPkg.FarMesh is stored in it)");
  // The folders are consulted on each selection, so adding one is enough and the models need not
  // be listed again.
  import_.MeshPackageFolders = {game.Path().string()};
  Select("A Far One");
  EXPECT_TRUE(import_.ModelRead());
  EXPECT_EQ(import_.State.MeshFile, game.File("OTHERPKG.U"));
  // The source folder is that of the package with the mesh, not that of MyPkg.u, where the player
  // class was listed.
  EXPECT_EQ(import_.Output().SourceFolder, game.File(""));
}

TEST_F(PackageImport, MeshNotFoundAndInvalidClass) {
  PackageBuilder b(69);
  b.Name("None");
  // Here the package is found but has no mesh of this name. The message therefore names the file
  // that was searched, unlike the one for a missing package.
  const int32_t gone = b.AddImport("Engine", "LodMesh", "Gone", b.ImportPackage("OtherPkg"));
  const int32_t vert = b.AddExport(b.ImportClass("VertMesh"), "Verty");
  AddScriptClass(b, "Lost", [&](PropertyListWriter& p) { p.Object("Mesh", gone); });
  test::WriteFileBytes(dir_.Path() / "Odd.u", b.Build());
  test::WriteFileText(dir_.Path() / "Odd.int",
                      "Object=(Name=Odd.Lost,Class=Class,MetaClass=Botpack.TournamentPlayer)");
  EXPECT_TRUE(import_.ListPackageModels(dir_.File("Odd.int")));
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Text, std::string(kMsgMeshNotFound) +
                                             "\r\n\r\nThe LodMesh Gone was looked for in " +
                                             dir_.File("otherpkg.u") + ".");
  EXPECT_EQ(dialogs_.Messages()[0].Title, "ERROR");

  // A listed entry whose class only ends in "mesh" has no vertex data to take.
  import_.Page.Models = {{"Verty", TMeshItem{0, -1, 1, 2, vert, "", "", "", {}}}};
  import_.Page.SelectedModel = 0;
  EXPECT_FALSE(import_.ReadSelectedModel());
  EXPECT_EQ(dialogs_.Messages().back().Text, kMsgInvalidMesh);
  TObjeto3D mesh;
  // After a failed read there is no model to compile, so the call must return false even though
  // the entry is still selected.
  EXPECT_FALSE(import_.CompilePackageModel(mesh, {}, {}));
}

// ---- Compiling ----

TEST_F(PackageImport, LodMeshBecomesAnimatedTObjeto3D) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  Select("My Boy");
  TObjeto3D mesh;
  ASSERT_TRUE(import_.BuildModel(mesh));
  ASSERT_EQ(mesh.Frames().size(), 2u);
  ASSERT_EQ(mesh.Frame(0).size(), 4u);  // one vertex per wedge; special vertices skipped
  // Wedge 3 points to model vertex 3. Frame 0 gives (3, 6, 9), and frame 1 adds 10 to X.
  EXPECT_EQ(mesh.Vertex(0, 3), (TVertex{3, 6, 9}));
  EXPECT_EQ(mesh.Vertex(1, 3), (TVertex{13, 6, 9}));
  EXPECT_EQ(mesh.TexCoords().size(), 4u);
  // V is turned over: the wedge bytes (255, 0) become (1, 1), and (0, 255) become (0, 0).
  EXPECT_EQ(mesh.TexCoord(1), (TTexCoord{1, 1}));
  EXPECT_EQ(mesh.TexCoord(2), (TTexCoord{0, 0}));
  ASSERT_EQ(mesh.Triangles().size(), 2u);
  // With one built vertex and one texture coordinate per wedge, the same wedge numbers serve as
  // both index lists. The last value is the texture index of the face's material.
  EXPECT_EQ(mesh.Triangle(1), (TTriangle{{1, 3, 2}, {1, 3, 2}, 1}));
  // 0x102 is masked; 0x2 without the two-sided bit is ordinary.
  EXPECT_EQ(mesh.Materials(),
            (std::vector<TaggedName>{{"SKIN0", kMaterialMasked}, {"SKIN1", kMaterialOrdinary}}));
  ASSERT_EQ(mesh.Animations().size(), 2u);
  EXPECT_EQ(mesh.Animation(0).Name, "Walk");
  EXPECT_EQ(mesh.Animation(0).Value, TObjeto3D::PackSequence(0, 2, 15));
  // Breath1 frame 0 is frame 1 of the mesh.
  EXPECT_EQ(mesh.CurrentFrame(), 1u);

  // Mirroring is applied while building, so the model need not be read again. X changes sign, and
  // since that turns each face inside out, the corners are reversed as well: {1, 3, 2} becomes {2,
  // 3, 1}.
  import_.Page.MirrorX = true;
  ASSERT_TRUE(import_.BuildModel(mesh));
  EXPECT_EQ(mesh.Vertex(1, 3), (TVertex{-13, 6, 9}));
  EXPECT_EQ(mesh.Triangle(1), (TTriangle{{2, 3, 1}, {2, 3, 1}, 1}));
}

TEST_F(PackageImport, RemappedLodMeshTakesItsFramesInTheCurrentOrder) {
  struct Case {
    int32_t previous;
    std::string summary;
    std::vector<float> frame1;  // X of the three wedges in frame 1
  } cases[] = {
      {5, "Vertex remap: applied", {10, 13, 11}},
      // Entry 4 lies outside frames of 4: the frames are read as stored (4 per frame).
      {4,
       "The vertex remap is not applied: it names vertex 4, but the previous frames held 4 "
       "vertices.",
       {10, 11, 12}},
  };
  for (const Case& c : cases) {
    PackageBuilder b(69);
    b.Name("None");
    MeshShape shape = test::RemappedLodMesh();
    // The remap names vertices of the previous frames. Vertex 4 exists when those held 5 (0 to 4)
    // but not when they held 4 (0 to 3), so this one number decides whether the remap is used.
    shape.PreviousFrameVertexCount = c.previous;
    AddMesh(b, "Remapped", shape, true);
    test::WriteFileBytes(dir_.Path() / "Remapped.u", b.Build());
    import_.Page.UseIntFiles = false;
    ASSERT_TRUE(import_.ListPackageModels(dir_.File("Remapped.u")));
    Select("Remapped");
    EXPECT_EQ(import_.Page.Summary,
              (std::vector<std::string>{"Unreal LodMesh model", "Faces = 1", "Frames    = 2",
                                        c.summary, "Advanced Model Support: No"}));
    TObjeto3D mesh;
    // A remap that is not applied is reported in the summary and does not stop the model from
    // being built.
    ASSERT_TRUE(import_.BuildModel(mesh));
    ASSERT_EQ(mesh.Frames().size(), 2u);
    for (size_t w = 0; w < 3; ++w) EXPECT_EQ(mesh.Vertex(1, w).X, c.frame1[w]) << c.summary;
  }
}

TEST_F(PackageImport, ClassicMeshMaterialsAndMirroring) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  Select("OldTimer");
  EXPECT_EQ(import_.Page.Summary,
            (std::vector<std::string>{"Unreal Mesh model", "Triangles = 3", "Frames    = 1",
                                      "Advanced Model Support: No"}));
  TObjeto3D mesh;
  ASSERT_TRUE(import_.BuildModel(mesh));
  ASSERT_EQ(mesh.Frames().size(), 1u);
  EXPECT_EQ(mesh.Frame(0).size(), 4u);
  // Classic meshes keep texture coordinates per corner, so nothing is shared: corner c of triangle
  // t is number 3 * t + c. Number 5 is the last corner of triangle 1, with bytes (51, 255) and so
  // (0.2, 0.0).
  EXPECT_EQ(mesh.TexCoords().size(), 9u);  // three per triangle
  EXPECT_EQ(mesh.TexCoord(5), (TTexCoord{0.2f, 0.0f}));
  EXPECT_EQ(mesh.Triangle(2), (TTriangle{{0, 2, 3}, {6, 7, 8}, 3}));
  // Texture 1 is used masked and two-sided: masked wins. Texture 3 has no slot and counts.
  EXPECT_EQ(mesh.Materials(),
            (std::vector<TaggedName>{
                {"", 0}, {"SKIN1", kMaterialMasked}, {"", 0}, {"SKIN3", kMaterialTranslucent}}));
  EXPECT_TRUE(mesh.Animations().empty());
  EXPECT_EQ(mesh.CurrentFrame(), 0u);

  import_.Page.MirrorX = true;
  ASSERT_TRUE(import_.BuildModel(mesh));
  // The texture coordinates are reversed together with the vertices, so each corner keeps its own
  // place on the texture.
  EXPECT_EQ(mesh.Triangle(2), (TTriangle{{3, 2, 0}, {8, 7, 6}, 3}));
  EXPECT_EQ(mesh.Vertex(0, 1), (TVertex{-1, 0, 0}));
}

// The import state filled by hand: slot kinds, unread frames and damaged indices.
class PackageImportState_ : public PackageImport {
 protected:
  // Sets up a small valid mesh of the given kind, from which each case then changes one thing.
  // Skeletal meshes share the wedges and faces of the LodMesh branch.
  void UseMesh(PackageMeshClass kind) {
    PackageImportState& s = import_.State;
    // Clearing comes first, so that triangles, wedges or damaged values from the previous case
    // cannot take part in this one.
    s.ClearMesh();
    s.MeshName = "M";
    s.MeshClass = kind;
    s.FrameVertexCount = 3;
    s.FrameCount = 2;
    // Two frames of three vertices need exactly 6 positions, so removing a single one is already
    // too few.
    s.Vertices.assign(6, UTMeshVector{1, 2, 3});
    if (kind == PackageMeshClass::Mesh) {
      PackageMeshTriangle t;
      t.VertexIndex[0] = 0;
      t.VertexIndex[1] = 1;
      t.VertexIndex[2] = 2;
      t.TextureIndex = 2;
      s.MeshTriangles = {t};
    } else {
      s.Wedges = {{0, {}}, {1, {}}, {2, {}}};
      s.Faces = {{{0, 1, 2}, 0}};
      s.MeshMaterials = {{0, 2}};
    }
    import_.Page.Animated = kind != PackageMeshClass::SkeletalMesh;
    // The frame choice lives in the page and not in the mesh state, so it is reset separately.
    // Cases change the sequence and the frame numbers, which would otherwise carry over.
    import_.Page.SequenceChoices = {{"Run", 0, 2, 10}};
    import_.Page.SelectedSequence = 0;
    import_.Page.RelativeFrame = "0";
    import_.Page.UseAbsoluteFrame = false;
  }
  std::string Refusal() {
    TObjeto3D mesh;
    // Earlier messages are dropped so that exactly one can be expected from this build.
    dialogs_.Log.clear();
    EXPECT_FALSE(import_.BuildModel(mesh));
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    // The empty text makes the caller's comparison fail in the ordinary way when no message came,
    // instead of reading from an empty list.
    return dialogs_.Messages().empty() ? "" : dialogs_.Messages()[0].Text;
  }
};

TEST_F(PackageImportState_, ImportedSlotsGetNoMaterial) {
  UseMesh(PackageMeshClass::Mesh);
  // Both meshes use texture 2, whose slot holds the negative reference of an import. Such a
  // texture gets no material name, while a slot of 0 does not prevent one, as the classic mesh
  // OldTimer shows.
  import_.State.TextureSlots = {0, 0, -4};
  TObjeto3D mesh;
  ASSERT_TRUE(import_.BuildModel(mesh));
  EXPECT_EQ(mesh.Materials(), (std::vector<TaggedName>{{"", 0}}));
  EXPECT_FALSE(mesh.HasMaterial(0));

  UseMesh(PackageMeshClass::LodMesh);
  import_.State.TextureSlots = {0, 0, -4};
  ASSERT_TRUE(import_.BuildModel(mesh));
  EXPECT_EQ(mesh.Materials().size(), 1u);
  // The face still carries its texture index though no material is listed for it. Its material 0
  // was resolved to texture 2.
  EXPECT_EQ(mesh.Triangle(0).Material, 2);
}

TEST_F(PackageImportState_, RefusedFramesAndDamagedIndices) {
  struct Case {
    const char* what;
    PackageMeshClass kind;
    std::function<void(PackageModelImport&)> change;
    std::string message;
  } cases[] = {
      {"relative frame beyond the sequence", PackageMeshClass::Mesh,
       [](PackageModelImport& m) { m.Page.RelativeFrame = "2"; },
       "Frame 2 is not in the animation sequence Run, which has frames 0 to 1."},
      {"sequence beyond the frames", PackageMeshClass::Mesh,
       [](PackageModelImport& m) {
         // A relative frame can lie inside its sequence and still be past the mesh: first frame 1
         // plus relative frame 1 is frame 2, but only 0 and 1 exist.
         m.Page.SequenceChoices[0].FirstFrame = 1;
         m.Page.RelativeFrame = "1";
       },
       "Frame 1 of the animation sequence Run is frame 2, beyond the 2 frames of the mesh M."},
      {"absolute frame beyond the frames", PackageMeshClass::Mesh,
       [](PackageModelImport& m) {
         m.Page.UseAbsoluteFrame = true;
         m.Page.AbsoluteFrame = "2";
       },
       "Frame 2 is not a frame of the mesh M, which has frames 0 to 1."},
      {"skeletal frame other than 0", PackageMeshClass::SkeletalMesh,
       [](PackageModelImport& m) { m.Page.RelativeFrame = "1"; },
       "The SkeletalMesh M holds a single pose; only frame 0 can be compiled."},
      {"triangle vertex beyond the frame", PackageMeshClass::Mesh,
       [](PackageModelImport& m) { m.State.MeshTriangles[0].VertexIndex[1] = 3; },
       "Triangle 0 of the mesh M uses vertex 3, but a frame has only 3 vertices."},
      {"texture index beyond a byte", PackageMeshClass::Mesh,
       [](PackageModelImport& m) { m.State.MeshTriangles[0].TextureIndex = 256; },
       "Triangle 0 of the mesh M uses texture 256; a model can use textures 0 to 255."},
      {"too few positions for the frames", PackageMeshClass::LodMesh,
       [](PackageModelImport& m) { m.State.Vertices.resize(5); },
       "The mesh M holds 5 vertex positions, too few for 2 frames of 3 vertices."},
      {"wedge past its frame", PackageMeshClass::LodMesh,
       [](PackageModelImport& m) { m.State.SpecialVertexCount = 1; },
       "Wedge 2 of the mesh M uses vertex 2, which is not in its vertex data."},
      {"face wedge beyond the wedges", PackageMeshClass::LodMesh,
       [](PackageModelImport& m) { m.State.Faces[0].WedgeIndex[2] = 9; },
       "Face 0 of the mesh M uses wedge 9, but the mesh has 3 wedges."},
      {"face material beyond the materials", PackageMeshClass::LodMesh,
       [](PackageModelImport& m) { m.State.Faces[0].MaterialIndex = 1; },
       "Face 0 of the mesh M uses material 1, but the mesh has 1 materials."},
      {"no vertices", PackageMeshClass::LodMesh,
       [](PackageModelImport& m) { m.State.FrameVertexCount = 0; }, "The mesh M has no vertices."},
      {"skeletal wedge beyond the points", PackageMeshClass::SkeletalMesh,
       [](PackageModelImport& m) { m.State.Wedges[0].VertexIndex = 6; },
       "Wedge 0 of the mesh M uses vertex 6, which is not in its vertex data."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseMesh(c.kind);
    // The change follows UseMesh, which would undo it. Limits are the smallest that fail: with 1
    // special vertex, wedge 2 reaches stored vertex 3 of a frame holding 0 to 2, while a skeletal
    // wedge is measured against all 6 points.
    c.change(import_);
    EXPECT_EQ(Refusal(), c.message);
  }
  // Sequences longer than the frames keep the frames there are; one past them is left out.
  UseMesh(PackageMeshClass::LodMesh);
  // Jump starts at frame 1 and claims 5 frames, but only one is left, so its count becomes 1. Gone
  // starts at frame 2, past the end, and is dropped. Run fits and stays whole.
  import_.State.Sequences = {{"Jump", 1, 5, 10}, {"Gone", 2, 1, 10}, {"Run", 0, 2, 10}};
  TObjeto3D animated;
  ASSERT_TRUE(import_.BuildModel(animated));
  EXPECT_EQ(animated.Animations(),
            (std::vector<TaggedName>{{"Jump", TObjeto3D::PackSequence(1, 1, 10)},
                                     {"Run", TObjeto3D::PackSequence(0, 2, 10)}}));

  // The state still claims two frames here, but a skeletal mesh is a single pose, so one frame is
  // built.
  UseMesh(PackageMeshClass::SkeletalMesh);
  TObjeto3D mesh;
  EXPECT_TRUE(import_.BuildModel(mesh));
  EXPECT_EQ(mesh.Frames().size(), 1u);
}

TEST_F(PackageImport, CompileHandsTheModelToTheGenerator) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  Select("My Boy");
  // The description typed by the user replaces the menu name in the output; the file name still
  // comes from the mesh.
  import_.Page.Description = "Boy Wonder";
  import_.Page.UseCompression = false;
  // Listing and selecting have already added their statuses. Clearing them lets the comparison
  // below cover the compile alone.
  statuses_.clear();
  int generated = 0, rebuilt = 0;
  TObjeto3D mesh;
  ASSERT_TRUE(import_.CompilePackageModel(
      mesh,
      [&](const TObjeto3D& m, const PackageModelOutput& out) {
        ++generated;
        EXPECT_EQ(&m, &mesh);
        EXPECT_EQ(m.Triangles().size(), 2u);
        EXPECT_EQ(out.BasePath, "Boy");
        EXPECT_EQ(out.SourceKind, 5);
        EXPECT_EQ(out.MeshPackage, "MyPkg");
        EXPECT_EQ(out.MeshName, "Boy");
        EXPECT_EQ(out.Name, "Boy Wonder");
        EXPECT_FALSE(out.UseCompression);
        EXPECT_EQ(out.FaceSkin, 3);
        EXPECT_EQ(out.FixedSkin, 0);
        EXPECT_EQ(out.TeamSkin1, 1);
        EXPECT_EQ(out.TeamSkin2, 2);
        EXPECT_EQ(out.TeamSkin, "T_boy_");
        EXPECT_FALSE(out.AMS);
        // Checked inside the generator because the page is disabled only while the compile runs;
        // afterwards it must be enabled again.
        EXPECT_FALSE(import_.Page.PageEnabled);
        // True means that something was written. It leads to the rebuild of the model list and the
        // closing message.
        return true;
      },
      [&] { ++rebuilt; }));
  EXPECT_EQ(generated, 1);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(statuses_, (std::vector<std::string>{kStatusCompiling, kStatusReloadingModels,
                                                 kStatusCompilationEnded}));
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Text, kMsgCompilationFinished);
  EXPECT_EQ(dialogs_.Messages()[0].Title, "Compilation");
  EXPECT_TRUE(import_.Page.PageEnabled);
  EXPECT_FALSE(dialogs_.Busy);
  // It can be compiled again; a note goes under the closing message.
  import_.FinishedNote = [](const PackageModelOutput& out) { return "Note on " + out.MeshPackage; };
  // Both callbacks may be empty. With no generator the compile still counts as finished, so the
  // closing message and its note appear.
  EXPECT_TRUE(import_.CompilePackageModel(mesh, {}, {}));
  EXPECT_EQ(dialogs_.Messages().back().Text,
            std::string(kMsgCompilationFinished) + "\r\n\r\nNote on MyPkg");
}

TEST_F(PackageImport, NothingWrittenIsNotCalledFinished) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  Select("My Boy");
  TObjeto3D mesh;
  // The count is compared with an earlier one, since this test does not depend on how many
  // messages came before. The call returns true because declining to overwrite is no failure.
  const size_t before = dialogs_.Messages().size();
  // The user kept the existing model extension: the generator wrote nothing.
  EXPECT_TRUE(import_.CompilePackageModel(
      mesh, [](const TObjeto3D&, const PackageModelOutput&) { return false; }, {}));
  EXPECT_EQ(dialogs_.Messages().size(), before);
  EXPECT_TRUE(import_.Page.PageEnabled);
  EXPECT_FALSE(dialogs_.Busy);
}

TEST_F(PackageImport, GeneratedModelExtension) {
  ASSERT_TRUE(import_.ListPackageModels(dir_.File("mypkg.int")));
  Select("My Boy");
  // Without compression the extension is a loose text file, which can be compared in full below.
  import_.Page.UseCompression = false;
  TempDir home;
  GenerationResult result;
  TObjeto3D mesh;
  ASSERT_TRUE(import_.CompilePackageModel(
      mesh, PackageModelExtensionWriter(home.Path().string(), dialogs_, {}, &result), {}));
  ASSERT_TRUE(result.ExtensionWritten);
  // The offsets come from the chosen frame, frame 1, alone. Its X runs from 10 to 13, so the
  // middle is 11.5, and scaled by 1.5 it gives OffsetZ -17.250. Likewise Y gives 3 * 1.5 = 4.500
  // and Z gives 4.5 * 0.75 = 3.375.
  EXPECT_EQ(test::ReadFileText(result.ExtensionFile),
            "[Model]\r\nFormatVersion=2\r\nName=My Boy\r\nPrefix=Boy\r\n"
            "Game=UnrealTournament\r\nMesh=MyPkg.Boy\r\n"
            // Shown as the game shows it: mirrored for the change of handedness, stood up
            // facing the viewer, in the mesh's proportions (its scale is 1, 1, 1: stored Z
            // counts half), centred, and framed by four presets.
            "MirrorX=Yes\r\nKorvaneSourceFolder=" +
                std::filesystem::absolute(dir_.Path()).lexically_normal().string() +
                "/\r\n"
                "ScaleX=1.5000\r\nScaleY=1.5000\r\nScaleZ=0.7500\r\n"
                "OffsetX=4.500\r\nOffsetY=-3.375\r\nOffsetZ=-17.250\r\n"
                "Pitch=90\r\nRoll=90\r\nTurn=0\r\n"
                "Preset1=Front;0.00;0.00;55.40;0.00;0.00;0.00\r\n"
                "Preset2=Side;34.40;0.00;0.00;0.00;0.00;0.00\r\n"
                "Preset3=Back;0.00;0.00;-55.40;0.00;0.00;0.00\r\n"
                "Preset4=Head;0.00;2.36;20.85;0.00;2.36;0.00\r\n"
                "\r\n[Section1]\r\nName=SKIN0\r\nMasked=Yes\r\n"
                "\r\n[Section2]\r\nName=SKIN1\r\nTeam=Yes\r\nFormatTeamNoFace=T_boy_%TEAM%\r\n"
                "\r\n[Section5]\r\nName=Talk Texture\r\nFace=Yes\r\nOneMipMap=Yes\r\n"
                "LODSetWorld=Yes\r\nTextureSize=64x64\r\nTalkTexture=Yes\r\n");

  // The imported mesh with Advanced Model Support, mirrored.
  Select("A Far One");
  import_.Page.MirrorX = true;
  const ModelExtensionRequest request = PackageModelRequest(import_.Output());
  // The mesh stays in its game package and is named by a Mesh line, so no separate mesh file goes
  // with the extension.
  EXPECT_FALSE(request.WithMeshFile);
  EXPECT_EQ(request.SourceKind, kSourceGamePackage);
  EXPECT_TRUE(request.Ams.AMS);
  EXPECT_EQ(request.Ams.HighestSkinNumber, 5);
  ASSERT_TRUE(import_.BuildModel(mesh));
  const std::vector<std::string> lines = ModelExtensionLines(mesh, request);
  for (const char* line : {"Mesh=OtherPkg.FarMesh", "AMS=Yes", "FormatTeamNoFace=%SKIN%XT_%TEAM%"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  // The user's mirror: the mesh is kept as stored, so the preview negates nothing.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "MirrorX=Yes"), lines.end());
}

// ---- korvane-cli model-compile ----

class PackageImportCli : public PackageImport {
 protected:
  // The base SetUp has to run first, since the probe lists the INT file it writes. Skipping in
  // SetUp also keeps the test body from running.
  void SetUp() override {
    PackageImport::SetUp();
    test::CliResult probe = test::RunCli({"model-compile", dir_.File("mypkg.int")});
    if (probe.Err.find("not available yet") != std::string::npos ||
        probe.Err.find("unknown command") != std::string::npos)
      GTEST_SKIP() << "korvane-cli does not pass INT files and packages to "
                      "RunModelCompilePackage yet";
  }
  // Puts the command before the arguments and sends all output to a temporary home folder, so the
  // tests do not write into the user's own. home_ is shared within a test, so a second run meets
  // the files of the first.
  test::CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "model-compile");
    args.insert(args.end(), {"--home", home_.Path().string()});
    return test::RunCli(args);
  }
  TempDir home_;
};

TEST_F(PackageImportCli, ListsAndCompiles) {
  test::CliResult list = Run({dir_.File("mypkg.int")});
  ASSERT_EQ(list.Code, 0) << list.Err;
  // Each line is caption, tab, mesh. An imported mesh carries its package name, while one stored
  // in the listed package stands alone.
  EXPECT_EQ(list.Out, "A Far One\tOtherPkg.FarMesh\nMy Boy\tBoy\nOldTimer\tOldie\n");
  test::CliResult direct = Run({dir_.File("MyPkg.u")});
  EXPECT_EQ(direct.Out, "Boy\tBoy\nOldie\tOldie\n");

  // The model name is matched without case. The description is given as UTF-8, where C3 9C is one
  // letter, and the file stores it as the single byte DC.
  test::CliResult made = Run({dir_.File("mypkg.int"), "--model", "my boy", "--no-compress",
                              "--description", "Boy \xC3\x9C"});
  ASSERT_EQ(made.Code, 0) << made.Err;
  const std::string folder = (home_.Path() / "CustomModels").string() + "/";
  EXPECT_EQ(made.Out,
            folder + "BoyWire1.bmp\n" + folder + "BoyWire2.bmp\n" + folder + "Boy.kvre\n");
  const std::string kvre = test::ReadFileText(folder + "Boy.kvre");
  EXPECT_NE(kvre.find("Name=Boy \xDC\r\n"), std::string::npos);  // code page 1252
  EXPECT_NE(kvre.find("Mesh=MyPkg.Boy\r\n"), std::string::npos);
  // The package is neither in a game folder nor in the program folder.
  EXPECT_NE(made.Err.find("The preview finds the mesh package MyPkg.u only in " + dir_.File("")),
            std::string::npos)
      << made.Err;

  // A second run asks before replacing the loose model extension.
  test::CliResult again = Run({dir_.File("mypkg.int"), "--model", "Boy", "--no-compress"});
  EXPECT_EQ(again.Code, 1);
  EXPECT_NE(again.Err.find("The KVRE file already exists, overwrite?"), std::string::npos);
  EXPECT_EQ(Run({dir_.File("mypkg.int"), "--model", "Boy", "--no-compress", "--yes"}).Code, 0);

  // Compression is on unless switched off, so the result is one packed file in place of the loose
  // extension and its bitmaps.
  test::CliResult packed = Run({dir_.File("mypkg.int"), "--model", "A Far One", "--mirror"});
  ASSERT_EQ(packed.Code, 0) << packed.Err;
  EXPECT_EQ(packed.Out, folder + "FarMesh.kvrez\n");
}

TEST_F(PackageImportCli, ListingListsAndProblemsShowWhenCompiling) {
  // The first model's mesh lives in a package that is not there.
  std::filesystem::remove(dir_.Path() / "otherpkg.u");
  // The mesh name comes from the import entry in MyPkg.u, so listing prints the same lines with
  // the second package gone and reports no error.
  test::CliResult list = Run({dir_.File("mypkg.int")});
  EXPECT_EQ(list.Code, 0) << list.Err;
  EXPECT_EQ(list.Out, "A Far One\tOtherPkg.FarMesh\nMy Boy\tBoy\nOldTimer\tOldie\n");
  EXPECT_EQ(list.Err.find("ERROR"), std::string::npos) << list.Err;

  test::CliResult far = Run({dir_.File("mypkg.int"), "--model", "A Far One"});
  EXPECT_EQ(far.Code, 1);
  EXPECT_NE(far.Err.find("ERROR"), std::string::npos) << far.Err;
  EXPECT_NE(far.Err.find("Mesh package OtherPkg.u not found in: "), std::string::npos) << far.Err;
  // A model whose mesh is stored in MyPkg.u itself is not held back by the missing package of
  // another.
  EXPECT_EQ(Run({dir_.File("mypkg.int"), "--model", "My Boy"}).Code, 0);
}

TEST_F(PackageImportCli, Failures) {
  struct Case {
    std::vector<std::string> args;
    // Exit code 1 stands for a model or file that could not be found, 2 for arguments that cannot
    // be used, such as an unknown option or a description with a letter outside the code page.
    int code;
    std::string err;
  } cases[] = {
      {{dir_.File("mypkg.int"), "--model", "Nobody"},
       1,
       "has no model \"Nobody\" (models: A Far One, My Boy, OldTimer)"},
      {{dir_.File("absent.int")}, 1, "absent.int"},
      {{dir_.File("mypkg.int"), "--frobnicate"}, 2, "unknown option \"--frobnicate\""},
      {{dir_.File("mypkg.int"), "--model", "Boy", "--description", "\xE4\xB8\xAD"},
       2,
       "code page 1252"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    test::CliResult r = Run(c.args);
    EXPECT_EQ(r.Code, c.code);
    // Only the telling part of the message is searched for, as the text around it may contain
    // paths that differ from run to run.
    EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
  }
}

}  // namespace
}  // namespace korvane
