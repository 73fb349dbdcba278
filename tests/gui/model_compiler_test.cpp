// The model compiler window in a real X server: the game box and its folders, the package
// field's dialog, the panels and enabling rules of both pages, and compiles from a built
// package (through its INT file) and from an Unreal 3D file that end in the catalogue.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QtTest>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "app/modelcompiler/model_compiler_window.h"
#include "app/widgets.h"
#include "platform/byte_reader.h"
#include "platform/registry.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "unrealpackage/ut_mesh_data.h"

#include "support/package/class_builder.h"
#include "support/package/mesh_builder.h"
#include "support/package/package_builder.h"

using korvane::CompilerGame;
using korvane::FileDialogOptions;
using korvane::FindCompilerGameFolder;
using korvane::MsgResult;
using korvane::Tmodelcompiler;
using korvane::Workspace;
using korvane::test::AddScriptClass;
using korvane::test::MeshShape;
using korvane::test::PackageBuilder;
using korvane::test::PropertyListWriter;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// Registry answers from a table; "C:\\..." maps into Drive when one is set.
class TableRegistry : public korvane::Registry {
 public:
  // Keyed by the exact key path, case included. A key that isn't in the table reads as absent.
  std::map<std::string, std::string> Values;
  // Root that stands in for "C:", given without a trailing slash. While it is empty, paths come
  // back unchanged in their Windows form.
  std::string Drive;
  // Looks the key up with find, so asking for a missing key adds nothing to the table and the
  // caller gets nullopt, not an empty string.
  std::optional<std::string> ReadClassesRootDefault(const std::string& key) const override {
    auto it = Values.find(key);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  // Cuts the two characters "C:" off and puts Drive in front, then turns each backslash round:
  // with Drive "/tmp/x/drive_c", "C:\\UT\\System" becomes "/tmp/x/drive_c/UT/System". The prefix
  // test is case-sensitive, so "c:" and other drive letters pass through unmapped.
  std::string MapWindowsPath(const std::string& path) const override {
    if (Drive.empty() || path.rfind("C:", 0) != 0) return path;
    std::string mapped = Drive + path.substr(2);
    for (char& c : mapped)
      if (c == '\\') c = '/';
    return mapped;
  }
};

// Scripted dialogs that also keep what each file dialog was asked for.
class RecordingDialogs : public ScriptedDialogs {
 public:
  // One entry per open dialog in the order of the calls, cancelled ones included, so a test can
  // check titles, filters and folders afterwards.
  std::vector<FileDialogOptions> OpenRequests;
  // The request is kept first; the answer still comes from the script in the base class.
  std::vector<std::string> OpenFiles(const FileDialogOptions& options) override {
    OpenRequests.push_back(options);
    return ScriptedDialogs::OpenFiles(options);
  }
  // Joins title and text as "Compilation: Model compilation finished!", so that one comparison
  // covers both, along with the number and order of the boxes.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Messages()) texts.push_back(box.Title + ": " + box.Text);
    return texts;
  }
};

// ---- A player package: MyPkg.u with two player classes ----

// A mesh export whose class is LodMesh or, when lod is false, the classic Mesh; one texture
// slot.
int32_t AddMesh(PackageBuilder& b, const std::string& name, MeshShape shape, bool lod) {
  // shape is a copy, so the class and texture set here do not reach the caller's mesh. The
  // returned reference is what a class's Mesh property needs.
  shape.Class = lod ? korvane::test::MeshClass::LodMesh : korvane::test::MeshClass::Mesh;
  shape.Textures = {0};
  return korvane::test::AddMesh(b, name, shape);
}

// MyBoy: a LodMesh "Boy" of two frames with sequences; OldTimer: a classic Mesh "Oldie".
std::vector<uint8_t> MyPkg() {
  PackageBuilder b(69);
  // Added before any other name. In Unreal packages the name None ends a property list, so the
  // classes below depend on it.
  b.Name("None");
  MeshShape boy;
  // Vertices are stored frame after frame: vertex i of frame f is (10f + i, 2i, 3i), so vertex 3
  // of frame 1 is (13, 6, 9). That makes 8 in all, which has to equal FrameVertexCount times
  // FrameCount, 4 * 2.
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 4; ++i)
      boy.Vertices.push_back({float(f * 10 + i), float(i * 2), float(i * 3)});
  boy.FrameVertexCount = 4;
  boy.FrameCount = 2;
  // Each wedge is a vertex index with its texture coordinates. The faces below index wedges, not
  // vertices, and end in their material number; with two materials in use the compiled model gets
  // two skins.
  boy.Wedges = {{0, 0, 0}, {1, 255, 0}, {2, 0, 255}, {3, 51, 102}};
  boy.Faces = {{{0, 1, 2}, 0}, {{1, 3, 2}, 1}};
  boy.Materials = {{0, 0}, {0, 1}};
  // Name, first frame, frame count, rate. Walk covers frames 0 and 1, Breath1 only frame 1; the
  // frame chooser test takes its limits from these counts. They are listed unsorted so that the
  // sorting of the sequence box shows.
  boy.Sequences = {{"Walk", 0, 2, 15}, {"Breath1", 1, 1, 15}};
  const int32_t boyRef = AddMesh(b, "Boy", boy, true);
  MeshShape old;
  old.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  old.FrameVertexCount = 3;
  old.FrameCount = 1;
  // The classic mesh has no wedges: its triangles point at vertices directly and carry their own
  // texture coordinates per corner.
  korvane::UTMeshTriangle t;
  t.VertexIndex[0] = 0;
  t.VertexIndex[1] = 1;
  t.VertexIndex[2] = 2;
  t.UV[1] = {255, 0};
  t.UV[2] = {0, 255};
  old.Triangles = {t};
  const int32_t oldRef = AddMesh(b, "Oldie", old, false);
  // The names differ on purpose of the checks: the list shows MenuName "My Boy", while the
  // compiled file and the catalogue prefix come from the mesh name "Boy".
  AddScriptClass(b, "MyBoy", [&](PropertyListWriter& p) {
    p.Object("Mesh", boyRef)
        .Str("MenuName", "My Boy")
        .Str("TeamSkin", "T_boy_")
        .Byte("FaceSkin", 3);
  });
  // Without a MenuName, the model list falls back to the class name, "OldTimer".
  AddScriptClass(b, "OldTimer", [&](PropertyListWriter& p) { p.Object("Mesh", oldRef); });
  return b.Build();
}

// Both entries name a player MetaClass, which is what gets them into the model list; the voice
// class in packagesThatListNothingKeepThePanelsHidden is left out.
const char* kMyPkgInt =
    "[Public]\r\n"
    "Object=(Name=MyPkg.MyBoy,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n"
    "Object=(Name=MyPkg.OldTimer,Class=Class,MetaClass=Botpack.TournamentPlayer)\r\n";

// ---- An Unreal 3D pair: gun_d.3d and gun_a.3d ----

// Two triangles on textures 0 and 1, a weapon triangle on texture 2; two frames.
void WriteUnreal3D(const TempDir& dir) {
  korvane::ByteWriter d;
  d.WriteWord(3);  // triangles
  d.WriteWord(4);  // vertices
  // Fills the header up to 48 bytes: two counts of 2 bytes and these 44. The triangles start right
  // after it.
  for (int i = 0; i < 44; ++i) d.WriteByte(0);
  struct Tri {
    uint16_t V[3];
    uint8_t Type, Texture;
  } tris[] = {{{0, 1, 2}, 0, 0}, {{1, 3, 2}, 0, 1}, {{0, 1, 3}, 8, 2}};
  // Each record takes 16 bytes: three vertex words (6), type and a zero byte (2), three coordinate
  // pairs (6), texture and a zero byte (2). The reader relies on this fixed size, so no field may
  // be dropped.
  for (const Tri& t : tris) {
    for (uint16_t v : t.V) d.WriteWord(v);
    d.WriteByte(t.Type);
    d.WriteByte(0);
    for (uint8_t uv : {0, 0, 255, 0, 0, 255}) d.WriteByte(uv);
    d.WriteByte(t.Texture);
    d.WriteByte(0);
  }
  // The two files belong together by name: same base, then _d for the triangles and _a for the
  // frames. The tests choose either one and get the whole model.
  korvane::test::WriteFileBytes(dir.Path() / "gun_d.3d", d.Take());
  korvane::ByteWriter a;
  a.WriteWord(2);   // frames
  // Bytes per frame: 4 vertices, each packed into 4 bytes. It has to agree with the vertex count
  // in gun_d.3d.
  a.WriteWord(16);  // frame size
  // The second frame is the first moved by one along x: vertex 3 is (3, 3, 1) in frame 0 and (4,
  // 3, 1) in frame 1.
  for (int f = 0; f < 2; ++f)
    for (int v = 0; v < 4; ++v)
      a.WriteUInt32(korvane::test::PackVertex({float(v + f), float(v), 1}));
  korvane::test::WriteFileBytes(dir.Path() / "gun_a.3d", a.Take());
}

// Keeps the order on screen, so comparing the result also checks sorting and reordering.
QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// One window over its own program folder, registry and dialogs.
struct Session {
  // Every session finds MyPkg.u in Files, so a test only adds the INT file it needs. It is not put
  // in Home, which matters for the note about the preview in compilesAPlayerModelFromAnIntFile.
  Session() : Work(Home.Path().string()) {
    korvane::test::WriteFileBytes(Files.Path() / "MyPkg.u", MyPkg());
  }
  // Tests that depend on registry entries fill Registry before this call, because the window
  // already has a game chosen when it opens.
  Tmodelcompiler& Open() {
    Window = std::make_unique<Tmodelcompiler>(Work, Boxes, Registry);
    Window->show();
    return *Window;
  }
  // Chooses a file through the field's browse button, as the user does.
  void Browse(korvane::FileField* field, const std::filesystem::path& file) {
    // The answer has to be queued before the click: the click runs the scripted dialog and the
    // reading of the file before it returns.
    Boxes.OpenAnswers.push_back({file.string()});
    QTest::mouseClick(field->Button, Qt::LeftButton);
  }
  // Asks whether the widget would be seen if the window were, whatever the state of the window
  // itself. A widget on a tab page that is not current counts as hidden, so the page has to be
  // chosen first.
  bool Shown(const QWidget* widget) const { return widget->isVisibleTo(Window.get()); }

  // Members are built in this order and Work takes its folder from Home, so Home has to stay above
  // Work.
  TempDir Home;   // program folder
  TempDir Files;  // where the user's packages and models are
  TableRegistry Registry;
  RecordingDialogs Boxes;
  Workspace Work;
  // Declared last so that it is destroyed first, while the Work, Boxes and Registry it was built
  // with still exist.
  std::unique_ptr<Tmodelcompiler> Window;
};

}  // namespace

// Qt Test runs each private slot as a test of its own, and every test builds its own Session or
// registry, so none depends on what another left behind.
class ModelCompilerTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnThePackagePage();
  // The _data suffix ties this to the slot of the same name: it supplies the rows, and that slot
  // runs once for each.
  void gameFolderFromTheRegistry_data();
  void gameFolderFromTheRegistry();
  void gameBoxSetsFolderAndIntFiles();
  void packageDialogOpensInTheGameFolder();
  void packageDialogFilterFollowsIntFiles();
  void compilesAPlayerModelFromAnIntFile();
  void packagesThatListNothingKeepThePanelsHidden();
  void compiledPackageListsItsMeshes();
  void frameChooserFollowsTheSequence();
  void compilesAnExternalModelFile();
  void packageFieldOpensModelFilesOnTheExternalPage();
  void externalFilesThatCannotBeRead();
  void runsModallyAndTellsWhetherAModelWasWritten();
  void finishClosesWithoutCompiling();
};

void ModelCompilerTest::opensOnThePackagePage() {
  Session s;
  Tmodelcompiler& w = s.Open();
  QCOMPARE(w.windowTitle(), QString("Model Compiler"));
  QCOMPARE(w.StatusText(), std::string("Select model file or UT package."));
  QCOMPARE(w.PageControl1->currentIndex(), 0);
  QCOMPARE(w.PageControl1->tabText(0), QString("Unreal Engine Mesh"));
  QVERIFY(w.PageControl1->isTabVisible(1));  // model files compile from the window too
  QCOMPARE(w.PageControl1->tabText(1), QString("External model file"));
  // A disabled box takes no clicks but can still be changed in code, which is how
  // gameBoxSetsFolderAndIntFiles switches games.
  QVERIFY(!w.cb_game->isEnabled());
  QCOMPARE(w.cb_game->currentText(), QString("Unreal Tournament"));
  QCOMPARE(w.cb_game->count(), 4);
  QVERIFY(w.cbUseIntFiles->isChecked());
  QVERIFY(w.cbUseCompression->isChecked());
  QVERIFY(!w.cbMirrorX->isChecked());
  // The braced list needs a single element type, hence the cast of the check box to QWidget*.
  for (QWidget* hidden : {w.pnl_modellist, w.pnl_model, w.pnl_frame, (QWidget*)w.cbAnimated,
                          w.pnl_data, w.pnl_materials})
    QVERIFY2(!s.Shown(hidden), qPrintable(hidden->objectName()));
  QVERIFY(!w.grp_absoluteframe->isEnabled());
  QVERIFY(!w.lb_summary->isEnabled());
  QVERIFY(w.width() >= 490 && w.height() >= 375);
}

void ModelCompilerTest::gameFolderFromTheRegistry_data() {
  // The number is both the CompilerGame value and the index into the key table of the test below.
  QTest::addColumn<int>("game");
  QTest::addColumn<QString>("value");  // empty: no key
  QTest::addColumn<QString>("folder");
  QTest::addColumn<bool>("useIntFiles");
  QTest::newRow("no key") << 0 << ""
                          << "C:\\UnrealTournament\\System" << true;
  // What follows the System folder, program name and arguments alike, is cut off.
  QTest::newRow("command line") << 0 << "C:\\Games\\UT\\System\\UnrealTournament.exe %1"
                                << "C:\\Games\\UT\\System" << true;
  // The opening quote must not end up in the folder.
  QTest::newRow("quoted") << 0 << "\"D:\\UT\\System\\UnrealTournament.exe\" \"%1\""
                          << "D:\\UT\\System" << true;
  QTest::newRow("lower case") << 0 << "c:\\ut\\system\\unrealtournament.exe"
                              << "c:\\ut\\System" << true;
  // A command without a System folder counts as no answer, so the result is the default folder and
  // not "C:\\UT".
  QTest::newRow("no System folder") << 0 << "C:\\UT\\UnrealTournament.exe"
                                    << "C:\\UnrealTournament\\System" << true;
  QTest::newRow("DeusEx") << 1 << "E:\\DX\\System\\DeusEx.exe"
                          << "E:\\DX\\System" << false;
  QTest::newRow("DeusEx, no key") << 1 << ""
                                  << "C:\\DeusEx\\System" << false;
  QTest::newRow("Klingon Honor Guard") << 2 << ""
                                       << "C:\\Klingon Honor Guard\\System" << false;
  // This game has no key to read, so its folder is just the drive.
  QTest::newRow("Other") << 3 << ""
                         << "C:" << false;
}

void ModelCompilerTest::gameFolderFromTheRegistry() {
  QFETCH(int, game);
  QFETCH(QString, value);
  QFETCH(QString, folder);
  QFETCH(bool, useIntFiles);
  // Indexed by game. The last entry only fills the place of "Other", whose row has no value and so
  // never stores anything under it.
  static const char* keys[] = {"\\unreal\\Shell\\open\\command", "\\deusex\\Shell\\open\\command",
                               "\\khg\\Shell\\open\\command", ""};
  TableRegistry registry;
  // With no value the table stays empty, so the lookup reports a missing key rather than one with
  // empty content.
  if (!value.isEmpty()) registry.Values[keys[game]] = value.toStdString();
  const auto found = FindCompilerGameFolder(static_cast<CompilerGame>(game), registry);
  QCOMPARE(QString::fromStdString(found.Folder), folder);
  QCOMPARE(found.UseIntFiles, useIntFiles);
}

void ModelCompilerTest::gameBoxSetsFolderAndIntFiles() {
  Session s;
  s.Registry.Values["\\unreal\\Shell\\open\\command"] =
      "C:\\Games\\UT\\System\\UnrealTournament.exe %1";
  s.Registry.Values["\\deusex\\Shell\\open\\command"] = "E:\\DX\\System\\DeusEx.exe";
  Tmodelcompiler& w = s.Open();
  QCOMPARE(w.GameFolder(), std::string("C:\\Games\\UT\\System"));
  // Drive is not set in this session, so the dialog gets the Windows path as it stands.
  QCOMPARE(w.PackageDialogOptions().InitialDir, std::string("C:\\Games\\UT\\System"));

  w.cb_game->setCurrentIndex(1);
  QCOMPARE(w.GameFolder(), std::string("E:\\DX\\System"));
  QVERIFY(!w.cbUseIntFiles->isChecked());
  w.cb_game->setCurrentIndex(3);
  QCOMPARE(w.GameFolder(), std::string("C:"));
  QVERIFY(!w.cbUseIntFiles->isChecked());
  // Going back ticks the box again: each change of game sets it, it is not just cleared once.
  w.cb_game->setCurrentIndex(0);
  QVERIFY(w.cbUseIntFiles->isChecked());
}

void ModelCompilerTest::packageDialogOpensInTheGameFolder() {
  Session s;
  // From here on "C:" paths lead into a folder of this test. It does not exist yet, which the
  // first check needs.
  s.Registry.Drive = s.Files.File("drive_c");
  s.Registry.Values["\\unreal\\Shell\\open\\command"] = "C:\\UT\\System\\UnrealTournament.exe";
  Tmodelcompiler& w = s.Open();
  const std::string mapped = s.Files.File("drive_c") + "/UT/System";
  // Not on this machine: the mapped folder all the same (the dialog falls back by itself).
  QCOMPARE(w.PackageDialogOptions().InitialDir, mapped);
  // A game installed outside Wine: the program's game folder, its System folder in any case.
  s.Work.GameFolder = s.Files.File("Game");
  // Lower case on purpose: the result must carry the spelling found on disk, since "System" would
  // be another folder on a case-sensitive file system.
  std::filesystem::create_directories(s.Files.Path() / "Game" / "system");
  QCOMPARE(w.PackageDialogOptions().InitialDir, s.Files.File("Game") + "/system");
  // The game in the Wine prefix comes first.
  std::filesystem::create_directories(mapped);
  // The window is still the same one: the folder is worked out anew on each call, so folders
  // created after opening count.
  QCOMPARE(w.PackageDialogOptions().InitialDir, mapped);
  // After a choice the dialog opens where the chosen file is.
  w.fe_package->SetText(QString::fromStdString(s.Files.File("mypkg.int")));
  // The file itself was never written; its path alone decides the folder.
  QCOMPARE(w.PackageDialogOptions().InitialDir, s.Files.Path().string() + "/");
}

void ModelCompilerTest::packageDialogFilterFollowsIntFiles() {
  Session s;
  Tmodelcompiler& w = s.Open();
  s.Boxes.OpenAnswers.push_back({});  // cancelled
  QTest::mouseClick(w.fe_package->Button, Qt::LeftButton);
  // The box decides which package type comes first in the filter, *.int or *.u. The model files
  // and "All files" entries stay in both.
  w.cbUseIntFiles->setChecked(false);
  s.Boxes.OpenAnswers.push_back({});
  QTest::mouseClick(w.fe_package->Button, Qt::LeftButton);
  QCOMPARE(s.Boxes.OpenRequests.size(), size_t{2});
  QCOMPARE(s.Boxes.OpenRequests[0].Title, std::string("Select package file"));
  const std::string models = "All models (*_d.3d;*.3ds;*.ms3d;*.p3d)|*_d.3d;*.3ds;*.ms3d;*.p3d|";
  QCOMPARE(s.Boxes.OpenRequests[0].Filter,
           "UT Package Definitions (*.int)|*.int|" + models + "All files (*.*)|*.*");
  // No registry entry and no Drive here, so this is the default folder of the first game,
  // unmapped.
  QCOMPARE(s.Boxes.OpenRequests[0].InitialDir, std::string("C:\\UnrealTournament\\System"));
  QCOMPARE(s.Boxes.OpenRequests[1].Filter,
           "UT Compiled Packages (*.u)|*.u|" + models + "All files (*.*)|*.*");
  // A cancelled dialog changes nothing.
  QVERIFY(w.fe_package->Text().isEmpty());
  QVERIFY(!s.Shown(w.pnl_modellist));
  QVERIFY(s.Boxes.Messages().empty());
}

void ModelCompilerTest::compilesAPlayerModelFromAnIntFile() {
  Session s;
  // The INT file is "mypkg" and the package "MyPkg.u": the package has to be found although the
  // case differs.
  korvane::test::WriteFileText(s.Files.Path() / "mypkg.int", kMyPkgInt);
  Tmodelcompiler& w = s.Open();
  s.Browse(w.fe_package, s.Files.Path() / "mypkg.int");

  QCOMPARE(Items(w.lv_models), (QStringList{"My Boy", "OldTimer"}));
  QCOMPARE(w.lv_models->currentRow(), 0);
  QVERIFY(s.Shown(w.pnl_modellist));
  QVERIFY(s.Shown(w.pnl_model));
  QVERIFY(!s.Shown(w.pnl_frame));
  QVERIFY(w.TabUnrealMesh->isEnabled());
  QCOMPARE(w.ed_description->text(), QString("My Boy"));
  QCOMPARE(Items(w.lb_summary), (QStringList{"Unreal LodMesh model", "Faces = 2", "Frames    = 2",
                                             "Advanced Model Support: No"}));
  QCOMPARE(w.StatusText(), std::string("Select the frame and press the \"Compile\" button."));
  QVERIFY(!s.Boxes.Busy);

  // Another model of the list is read at once.
  QTest::mouseClick(w.lv_models->viewport(), Qt::LeftButton, {},
                    w.lv_models->visualItemRect(w.lv_models->item(1)).center());
  QCOMPARE(w.lv_models->currentRow(), 1);
  QCOMPARE(w.ed_description->text(), QString("OldTimer"));
  QCOMPARE(Items(w.lb_summary).mid(0, 2), (QStringList{"Unreal Mesh model", "Triangles = 1"}));
  // Choosing the row in code loads the model just as the click did, so the fields follow the
  // selection and not the mouse.
  w.lv_models->setCurrentRow(0);
  QCOMPARE(w.ed_description->text(), QString("My Boy"));

  // The keys land after the text already there, giving "My Boy Deluxe", the name the catalogue
  // must show later.
  QTest::keyClicks(w.ed_description, " Deluxe");
  QTest::mouseClick(w.btn_compile, Qt::LeftButton);
  // The package lies outside the game's and the program's folders: the preview finds it only
  // where it was compiled from, and the message says so.
  QCOMPARE(s.Boxes.MessageTexts().size(), size_t{1});
  const std::string finished = s.Boxes.MessageTexts()[0];
  const std::string note =
      "Compilation: Model compilation finished!\r\n\r\nThe preview finds the "
      "mesh package MyPkg.u only in " +
      s.Files.File("") + ", the folder";
  // Only the start is compared; the advice further on is looked for separately below.
  QCOMPARE(finished.substr(0, note.size()), note);
  QVERIFY(finished.find("set the game folder in Edit > Preferences and copy MyPkg.u") !=
          std::string::npos);
  QCOMPARE(w.StatusText(),
           std::string("End of compilation, press the \"Finish\" button to leave."));
  QVERIFY(w.TabUnrealMesh->isEnabled());
  QVERIFY(w.ModelWritten());
  // Named after the mesh, not the description. The ending is .kvrez because compression is ticked
  // by default; without it the external test gets .kvre.
  QVERIFY(std::filesystem::exists(s.Home.Path() / "CustomModels" / "Boy.kvrez"));

  // The catalogue was rebuilt: the new model is there for "New Project...".
  const korvane::TModelo* model = s.Work.Catalogue.FindByPrefix("Boy");
  QVERIFY(model);
  QCOMPARE(model->Name, std::string("My Boy Deluxe"));
  QCOMPARE(model->Mesh, std::string("MyPkg.Boy"));
  QCOMPARE(model->Parts.size(), size_t{3});  // two skins and the talk texture

  // The model stays selected and compiles again; the archive holds what the user may have
  // saved since, so it is replaced only when the user says so.
  // With the package in the program folder the preview finds it: no note.
  std::filesystem::copy_file(s.Files.Path() / "MyPkg.u", s.Home.Path() / "MyPkg.u");
  // Queued before the click, since the overwrite question comes up while the click is still being
  // handled.
  s.Boxes.Answers.push_back(MsgResult::Yes);
  QTest::mouseClick(w.btn_compile, Qt::LeftButton);
  // The log was not cleared, so this counts the first compile's message, the question and the
  // second finish.
  QCOMPARE(s.Boxes.Messages().size(), size_t{3});
  QCOMPARE(s.Boxes.Messages()[1].Text, std::string("The KVRE file already exists, overwrite?"));
  QCOMPARE(s.Boxes.Messages()[2].Text, std::string("Model compilation finished!"));
  QVERIFY(s.Work.Catalogue.FindByPrefix("Boy"));
}

void ModelCompilerTest::packagesThatListNothingKeepThePanelsHidden() {
  Session s;
  korvane::test::WriteFileText(s.Files.Path() / "mypkg.int", kMyPkgInt);
  korvane::test::WriteFileText(
      s.Files.Path() / "voices.int",
      "Object=(Name=Voices.Male,Class=Class,MetaClass=Botpack.VoiceMale)\r\n");
  // Lists the classes of MyPkg, yet the error comes from broken.u: the package is sought by the
  // name of the INT file, not by the names inside it.
  korvane::test::WriteFileText(s.Files.Path() / "broken.int", kMyPkgInt);
  korvane::test::WriteFileText(s.Files.Path() / "broken.u", "not a package at all");
  Tmodelcompiler& w = s.Open();
  // A good package first, so that the panels are on screen and their hiding can be seen.
  s.Browse(w.fe_package, s.Files.Path() / "mypkg.int");
  QVERIFY(s.Shown(w.pnl_model));

  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"voices.int", "NOTE: The package does not have any model object."},
      {"broken.int", "ERROR: The file is not an Unreal package."},
  };
  for (const Case& c : cases) {
    // Leaves only this file's message for the comparison.
    s.Boxes.Log.clear();
    s.Browse(w.fe_package, s.Files.Path() / c.file);
    QCOMPARE(s.Boxes.MessageTexts(), std::vector<std::string>{c.message});
    // Choosing another package starts over: both panels hidden, the page usable.
    QVERIFY2(!s.Shown(w.pnl_modellist), c.file);
    QVERIFY(!s.Shown(w.pnl_model));
    QVERIFY(w.TabUnrealMesh->isEnabled());
    QVERIFY(!s.Boxes.Busy);
  }
  QVERIFY(!w.ModelWritten());
}

void ModelCompilerTest::compiledPackageListsItsMeshes() {
  Session s;
  Tmodelcompiler& w = s.Open();
  // Has to come before browsing, because the package is now chosen directly. The list then shows
  // the meshes by their own names, "Boy" and "Oldie", instead of the player classes.
  w.cbUseIntFiles->setChecked(false);
  s.Browse(w.fe_package, s.Files.Path() / "MyPkg.u");
  QCOMPARE(Items(w.lv_models), (QStringList{"Boy", "Oldie"}));
  QCOMPARE(w.ed_description->text(), QString("Boy"));
  QVERIFY(s.Shown(w.pnl_model));
  QVERIFY(s.Boxes.Messages().empty());
}

void ModelCompilerTest::frameChooserFollowsTheSequence() {
  Session s;
  korvane::test::WriteFileText(s.Files.Path() / "mypkg.int", kMyPkgInt);
  Tmodelcompiler& w = s.Open();
  s.Browse(w.fe_package, s.Files.Path() / "mypkg.int");
  // Sorted, "Breath1" chosen; the absolute frame goes up to the last frame of the mesh.
  QCOMPARE(w.cb_sequence->count(), 2);
  QCOMPARE(w.cb_sequence->itemText(0), QString("Breath1"));
  QCOMPARE(w.cb_sequence->currentText(), QString("Breath1"));
  // The limit is the frame count less one: Breath1 has one frame, so 0; the mesh has two, so 1 for
  // the absolute frame.
  QCOMPARE(w.lbl_relativemax->text(), QString("(max. 0)"));
  QCOMPARE(w.lbl_absolutemax->text(), QString("(max. 1)"));
  QVERIFY(w.cbAnimated->isChecked());

  w.ed_relativeframe->setValue(1);
  // Index 1 is Walk with two frames, so the limit rises to 1, and the relative frame starts again
  // at 0.
  w.cb_sequence->setCurrentIndex(1);
  QCOMPARE(w.lbl_relativemax->text(), QString("(max. 1)"));
  QCOMPARE(w.ed_relativeframe->value(), 0);

  // Exactly one of the two groups can be used at a time, and the box switches between them.
  w.cbAbsoluteFrame->setChecked(true);
  QVERIFY(w.grp_absoluteframe->isEnabled());
  QVERIFY(!w.grp_relativeframe->isEnabled());
  w.cbAbsoluteFrame->setChecked(false);
  QVERIFY(!w.grp_absoluteframe->isEnabled());
  QVERIFY(w.grp_relativeframe->isEnabled());

  // A frame the mesh does not have is refused with a message, nothing is written.
  w.cbAbsoluteFrame->setChecked(true);
  // The field takes a number beyond the limit of 1 shown next to it; the check comes with the
  // compile.
  w.ed_absoluteframe->setValue(7);
  QTest::mouseClick(w.btn_compile, Qt::LeftButton);
  QCOMPARE(s.Boxes.Messages().size(), size_t{1});
  QCOMPARE(s.Boxes.Messages()[0].Title, std::string("ERROR"));
  QVERIFY(!w.ModelWritten());
  QVERIFY(w.TabUnrealMesh->isEnabled());
}

void ModelCompilerTest::compilesAnExternalModelFile() {
  Session s;
  WriteUnreal3D(s.Files);
  Tmodelcompiler& w = s.Open();
  // The page exists behind its hidden tab.
  w.PageControl1->setCurrentIndex(1);
  // The frame file is chosen here although the filter offers *_d.3d; the summary still needs both
  // files, triangles from gun_d.3d and frames from gun_a.3d.
  s.Browse(w.fe_modelfile, s.Files.Path() / "gun_a.3d");
  QCOMPARE(s.Boxes.OpenRequests.back().Title, std::string("Select model file"));
  QCOMPARE(s.Boxes.OpenRequests.back().Filter,
           std::string("All models (*_d.3d;*.3ds;*.ms3d;*.p3d)|*_d.3d;*.3ds;*.ms3d;*.p3d|"
                       "Unreal 3D (*_d.3d)|*_d.3d|3DStudio (*.3ds)|*.3ds|"
                       "MilkShape3D (*.ms3d)|*.ms3d|Painter3D (*.p3d)|*.p3d"));

  QVERIFY(s.Shown(w.pnl_data));
  QVERIFY(!s.Shown(w.pnl_materials));
  QCOMPARE(Items(w.lb_datasummary),
           (QStringList{"Unreal3D model", "Triangles = 3", "Frames    = 2"}));
  QCOMPARE(w.lbl_meshmax->text(), QString("(max. 1)"));
  QVERIFY(w.ed_meshnumber->isEnabled());
  QVERIFY(w.btn_getmeshdata->isEnabled());

  w.ed_meshnumber->setValue(1);
  QTest::mouseClick(w.btn_getmeshdata, Qt::LeftButton);
  QVERIFY(s.Shown(w.pnl_materials));
  // One entry for each texture number the triangles use, 0 to 2. The weapon triangle's SKIN2 is
  // listed too, though it makes no section later.
  QCOMPARE(Items(w.lb_materials), (QStringList{"SKIN0", "SKIN1", "SKIN2"}));
  // The file name without its _a ending.
  QCOMPARE(w.ed_extdescription->text(), QString("gun"));
  QCOMPARE(w.StatusText(), std::string("Reorder the materials and press the \"Compile\" button."));

  // Up on the first entry and down on the last change nothing; others swap.
  w.lb_materials->setCurrentRow(0);
  QTest::mouseClick(w.btn_materialup, Qt::LeftButton);
  QCOMPARE(Items(w.lb_materials), (QStringList{"SKIN0", "SKIN1", "SKIN2"}));
  w.lb_materials->setCurrentRow(2);
  QTest::mouseClick(w.btn_materialdown, Qt::LeftButton);
  QCOMPARE(Items(w.lb_materials), (QStringList{"SKIN0", "SKIN1", "SKIN2"}));
  w.lb_materials->setCurrentRow(1);
  QTest::mouseClick(w.btn_materialup, Qt::LeftButton);
  QCOMPARE(Items(w.lb_materials), (QStringList{"SKIN1", "SKIN0", "SKIN2"}));
  // The selection moves with the entry, so pressing the button again would go on moving the same
  // material.
  QCOMPARE(w.lb_materials->currentRow(), 0);

  w.cbUseCompression->setChecked(false);
  w.ed_extdescription->setText("Gun Man");
  QTest::mouseClick(w.btn_compileexternal, Qt::LeftButton);
  QCOMPARE(s.Boxes.MessageTexts(),
           std::vector<std::string>{"Compilation: Model compilation finished!"});
  QCOMPARE(w.StatusText(),
           std::string("End of compilation, press the \"Finish\" button to leave."));
  QVERIFY(w.ModelWritten());
  QVERIFY(std::filesystem::exists(s.Home.Path() / "CustomModels" / "gun.kvre"));
  // The prefix comes from the file name, while the name shown is the description typed above.
  const korvane::TModelo* model = s.Work.Catalogue.FindByPrefix("gun");
  QVERIFY(model);
  QCOMPARE(model->Name, std::string("Gun Man"));
  // The weapon material makes no section; the order chosen puts SKIN1 first.
  QVERIFY(model->Parts.size() >= 2);
  QCOMPARE(model->Parts[0].Name, std::string("SKIN1"));
  QCOMPARE(model->Parts[1].Name, std::string("SKIN0"));

  // Compiling again without compression asks before replacing the model extension.
  s.Boxes.Answers.push_back(MsgResult::No);
  QTest::mouseClick(w.btn_compileexternal, Qt::LeftButton);
  // Entry 0 is still the finish message of the first compile.
  QCOMPARE(s.Boxes.Messages()[1].Text, std::string("The KVRE file already exists, overwrite?"));
}

void ModelCompilerTest::packageFieldOpensModelFilesOnTheExternalPage() {
  Session s;
  WriteUnreal3D(s.Files);
  Tmodelcompiler& w = s.Open();
  const std::filesystem::path model = s.Files.Path() / "gun_d.3d";
  s.Browse(w.fe_package, model);
  QCOMPARE(w.PageControl1->currentWidget(), w.TabExternalModel);
  QCOMPARE(w.fe_modelfile->Text(), QString::fromStdString(model.string()));
  QVERIFY(s.Shown(w.pnl_data));
  QCOMPARE(Items(w.lb_datasummary),
           (QStringList{"Unreal3D model", "Triangles = 3", "Frames    = 2"}));
  QVERIFY(!s.Shown(w.pnl_modellist));
  QVERIFY(s.Boxes.Messages().empty());

  // Typed into the field and confirmed with Enter, the same; a package stays on its page.
  Session t;
  WriteUnreal3D(t.Files);
  Tmodelcompiler& v = t.Open();
  v.fe_package->SetText(QString::fromStdString((t.Files.Path() / "gun_a.3d").string()));
  QTest::keyClick(v.fe_package->Edit, Qt::Key_Return);
  QCOMPARE(v.PageControl1->currentWidget(), v.TabExternalModel);
  QVERIFY(t.Shown(v.pnl_data));
  // The external page is current after the model file, so the package field has to be brought back
  // before its button can be clicked. The check below then shows that a package does not switch
  // pages.
  v.PageControl1->setCurrentIndex(0);
  v.cbUseIntFiles->setChecked(false);
  t.Browse(v.fe_package, t.Files.Path() / "MyPkg.u");
  QCOMPARE(v.PageControl1->currentWidget(), v.TabUnrealMesh);
  QVERIFY(t.Shown(v.pnl_modellist));
}

void ModelCompilerTest::externalFilesThatCannotBeRead() {
  Session s;
  WriteUnreal3D(s.Files);
  korvane::test::WriteFileText(s.Files.Path() / "notes.txt", "hello");
  // Six bytes of a 48-byte header, with believable counts of 3 triangles and 4 vertices, so the
  // file fails for its length.
  korvane::test::WriteFileBytes(s.Files.Path() / "short_d.3d", {3, 0, 4, 0, 0, 0});
  // The partner file exists, so a missing half of the pair cannot be the cause of the error.
  korvane::test::WriteFileBytes(s.Files.Path() / "short_a.3d", {1, 0, 16, 0});
  Tmodelcompiler& w = s.Open();
  w.PageControl1->setCurrentIndex(1);
  struct Case {
    std::string file, title;
    std::string text;  // start of the message
    bool dataShown;
  } cases[] = {
      {"notes.txt", "ERROR", "Unknown file format.", false},
      // Its header is cut short: refused as soon as it is chosen, before any data is shown.
      {"short_d.3d", "Korvane", s.Files.File("short_d.3d") + ": the file ends early", false},
  };
  for (const Case& c : cases) {
    // Loads a good model before each case, so that the data panel is visible and must be taken
    // away by the bad file.
    s.Browse(w.fe_modelfile, s.Files.Path() / "gun_d.3d");
    QVERIFY(s.Shown(w.pnl_data));
    s.Boxes.Log.clear();
    s.Browse(w.fe_modelfile, s.Files.Path() / c.file);
    const auto boxes = s.Boxes.Messages();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].Title, c.title);
    // Compares the beginning only, so wording after it may differ.
    QVERIFY2(boxes[0].Text.rfind(c.text, 0) == 0, boxes[0].Text.c_str());
    QCOMPARE(s.Shown(w.pnl_data), c.dataShown);
    QVERIFY(!s.Shown(w.pnl_materials));
    QVERIFY(w.TabExternalModel->isEnabled());
    QVERIFY(!s.Boxes.Busy);
  }
}

void ModelCompilerTest::runsModallyAndTellsWhetherAModelWasWritten() {
  // A fresh session each round, so the model compiled in the second cannot be left over from the
  // first.
  for (bool compile : {false, true}) {
    Session s;
    korvane::test::WriteFileText(s.Files.Path() / "mypkg.int", kMyPkgInt);
    // RunModelCompiler does not return until its window closes, so the clicks are queued
    // beforehand and run inside its event loop.
    QTimer::singleShot(0, [&] {
      // The window is created inside the call, so the test can reach it only as the active modal
      // widget.
      auto* w = qobject_cast<Tmodelcompiler*>(QApplication::activeModalWidget());
      QVERIFY(w);
      if (compile) {
        s.Boxes.OpenAnswers.push_back({s.Files.File("mypkg.int")});
        QTest::mouseClick(w->fe_package->Button, Qt::LeftButton);
        QTest::mouseClick(w->btn_compile, Qt::LeftButton);
      }
      // Needed in both rounds: closing the window is what lets the call below return.
      QTest::mouseClick(w->btn_finish, Qt::LeftButton);
    });
    // The result tells whether a model was written, not how the window was closed, as Finish is
    // pressed either way.
    QCOMPARE(korvane::RunModelCompiler(nullptr, s.Work, s.Boxes, s.Registry), compile);
    QCOMPARE(s.Work.Catalogue.FindByPrefix("Boy") != nullptr, compile);
  }
}

void ModelCompilerTest::finishClosesWithoutCompiling() {
  Session s;
  Tmodelcompiler& w = s.Open();
  QTest::mouseClick(w.btn_finish, Qt::LeftButton);
  // Finish accepts the dialog even when nothing was compiled, so a caller has to ask ModelWritten
  // instead of the dialog result.
  QCOMPARE(w.result(), int(QDialog::Accepted));
  QVERIFY(!w.isVisible());
  QVERIFY(!w.ModelWritten());
}

// Supplies main with a QApplication, which the widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ModelCompilerTest)
#include "model_compiler_test.moc"
