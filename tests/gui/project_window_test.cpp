// The project in the real window: the model, skin and texture dialogs, the tree's rows, order
// and context menu, the change of selection, save and load, import, refresh and compile.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/options_page.h"
#include "app/select_model_dialog.h"
#include "app/skin_dialogs.h"
#include "app/texture_editor_panel.h"
#include "app/texture_tree_view.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "models/model_extension_file.h"
#include "project/project_controller.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::Tmain_unificada;
using korvane::TModeloPart;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A program folder with two installed models and a few small textures.
struct Home {
  // Program folder and pictures share this one folder. Each test declares its Home before its
  // Session, so the window is destroyed first, while the folder object still exists.
  TempDir Dir;
  Home() {
    fs::create_directories(Dir.Path() / "CustomModels");
    korvane::TModelo soldier;
    soldier.Name = "Soldier";
    soldier.Prefix = "soldier";
    // Numbered against the names' order, so the tree shows its own.
    AddPart(soldier, "Torso", 1 | TModeloPart::AllowsTeam | TModeloPart::AllowsFace);
    // The low number in the flags is the section digit that file names carry: abcd1.bmp goes to
    // Torso, abcd2t_1bighead.bmp to Face and abcd3.bmp to Antenna. No part has number 9, which is
    // what makes abcd9.bmp the skipped file in the import test.
    AddPart(soldier, "Face", 2 | TModeloPart::AllowsTeam | TModeloPart::AllowsFace);
    AddPart(soldier, "Antenna", 3 | TModeloPart::Masked);
    korvane::WriteModelExtensionFile(soldier, Dir.File("CustomModels/Soldier.kvre"));
    korvane::TModelo other;
    // The lower-case first letter is deliberate: a plain byte comparison would put "Soldier" ('S'
    // is 83) before "alpha Trooper" ('a' is 97), so the model dialog's list comes out as expected
    // only if case is ignored.
    other.Name = "alpha Trooper";
    other.Prefix = "alpha";
    AddPart(other, "Body", 1);
    korvane::WriteModelExtensionFile(other, Dir.File("CustomModels/Alpha.kvre"));
    // The names are skin code, section digit, optional t_ with a team number, then the face:
    // abcd2t_1bighead is skin abcd, section 2, team 1, face bighead. Size 16 matches the Width and
    // Height that AddPart gives every part.
    for (const char* name : {"abcd1.bmp", "abcd2t_1bighead.bmp", "abcd9.bmp", "abcd1t_0.bmp"})
      WritePicture(name, 16, 90);
    // WritePicture makes only 24-bit pictures, so the 8-bit one is written here. The selection
    // test relies on it to see the editor without its painting tools.
    korvane::Bitmap paletted(16, 16, korvane::PixelFormat::Bits8);
    korvane::WriteImageFile(Dir.File("abcd3.bmp"), paletted);
  }
  static void AddPart(korvane::TModelo& model, const char* name, uint32_t flags) {
    auto part = std::make_unique<TModeloPart>();
    part->Flags = flags;
    part->Width = part->Height = 16;
    // The four patterns cover the combinations of team and face, and the pictures written by the
    // constructor follow them. Section 2 with team 1 and face bighead takes the last pattern, for
    // example, and differs from it only in the case of the "t".
    part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
    part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
    part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
    part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
    model.Parts.push_back({name, std::move(part)});
  }
  // Writes a 24-bit gradient, replacing a file of the same name; the refresh test uses that to
  // change a picture under an open project. Another size or blue value is enough to make the new
  // picture differ from the old.
  void WritePicture(const std::string& name, int size, uint8_t blue) const {
    korvane::Bitmap b(size, size, korvane::PixelFormat::Bits24);
    // Red and green are the coordinates times 8, cast to a byte. At size 32, the largest used
    // here, the last value is 31 * 8 = 248; beyond 32 the values would wrap round to 0.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        b.SetPixel(x, y, {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), blue});
    korvane::WriteImageFile(Dir.File(name), b);
  }
  // Builds the full path only. The file need not exist, and the tests also use it to name projects
  // that are not saved yet.
  std::string File(const std::string& name) const { return Dir.File(name); }
};

// One window over the home folder and scripted boxes.
struct Session {
  // Folder keeps its own copy of the path. Open runs in the constructor body, when Boxes is
  // already built, since the window is given a pointer to it.
  explicit Session(const Home& home) : Folder(home.Dir.Path().string()) { Open(); }
  // UseDialogs sends message, file, folder and progress boxes to the script, so they return at
  // once with a queued answer. The program's own forms, such as Tfrm_selectmodel, still open as
  // real modal dialogs and have to be driven through WhenModal.
  void Open() {
    Tmain_unificada::Options options;
    options.ProgramFolder = Folder;
    options.UseDialogs = &Boxes;
    Window = std::make_unique<Tmain_unificada>(options);
  }
  void Restart() {
    Window.reset();
    Open();
  }
  Tmain_unificada& W() { return *Window; }
  // This reference and the one from Model belong to the current window and must not be kept after
  // Window is replaced.
  QTreeView& View() { return *Window->SkinPage().ArbolTexturas; }
  korvane::TextureTreeModel& Model() { return Window->TreeItems(); }
  std::string Status() { return Window->statusBar()->currentMessage().toStdString(); }
  // Gives the text of the newest message box, or an empty string when there was none. File dialogs
  // and progress entries stand in Boxes.Log but do not count as messages.
  std::string LastMessage() {
    auto messages = Boxes.Messages();
    return messages.empty() ? std::string() : messages.back().Text;
  }

  std::string Folder;
  ScriptedDialogs Boxes;
  // Declared last so that it is destroyed first: the window holds a pointer to Boxes, which has to
  // outlive it.
  std::unique_ptr<Tmain_unificada> Window;
};

// Runs act on the next modal dialog of type D once it is shown (the command that opens it
// runs in between). Fails the test when none shows up.
template <typename D>
void WhenModal(std::function<void(D*)> act) {
  // Arm this before triggering the command: trigger() does not return until the dialog closes, and
  // the timer then fires inside the dialog's own event loop. The timer is on the heap because this
  // function returns long before that; both ways out of the handler dispose of it.
  auto* poll = new QTimer;
  // The time of arming. The ten-second limit below counts from here, not from the moment the
  // command is triggered.
  auto started =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
    // The cast gives null for a dialog of another type, so polling simply goes on while a
    // different one is on top.
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, because act may process events itself (key clicks, QTRY waits, a
      // nested dialog), and a timer still running would then call act a second time on the same
      // dialog.
      poll->stop();
      // Deleted later, not at once, since this code runs inside the timer's own signal and uses
      // what the connected lambda captured.
      poll->deleteLater();
      // Focus moves (and leaves fields) only in the active window.
      dialog->activateWindow();
      // If the window does not become active in time, act is skipped and the dialog stays open
      // until the five-second guard below rejects it.
      if (QTest::qWaitForWindowActive(dialog)) act(dialog);
      // A failed check must not leave the command waiting on its dialog.
      if (QTest::currentTestFailed() && dialog->isVisible()) dialog->reject();
      // The command may destroy its dialog as soon as it returns; the QPointer then turns null and
      // the delayed check does nothing.
      QPointer<D> left = dialog;
      // Covers an act that returned without closing its dialog, which would block the command for
      // good. The dialog is rejected only if it is still the topmost modal one, so a box opened
      // above it is not disturbed.
      QTimer::singleShot(5000, [left] {
        if (left && left->isVisible() && QApplication::activeModalWidget() == left) {
          qWarning("%s was left open", D::staticMetaObject.className());
          left->reject();
        }
      });
    } else if (std::chrono::steady_clock::now() - *started > std::chrono::seconds(10)) {
      // Nothing of type D came up within ten seconds. Whatever other dialog is modal gets
      // rejected, so that a command blocked on it returns and the run can go on.
      poll->stop();
      poll->deleteLater();
      qWarning("no %s was shown", D::staticMetaObject.className());
      if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
    }
  });
  poll->start(10);
}

// With KORVANE_SCREENSHOTS set to a folder, the widget is saved there as name.png to be looked at.
void Screenshot(QWidget* widget, const char* name) {
  const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS");
  if (!folder.isEmpty()) widget->grab().save(folder + "/" + name + ".png");
}

// The tree as indented captions, depth-first.
QStringList TreeLines(const QAbstractItemModel& model, const QModelIndex& parent = {},
                      int depth = 0) {
  QStringList lines;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    // Two spaces for each depth: the project at depth 0 has none, a skin 2, a section 4 and a
    // texture 6. The expected lists in the tests are written with these indents.
    lines << QString(depth * 2, ' ') + index.data().toString();
    lines << TreeLines(model, index, depth + 1);
  }
  return lines;
}

// Returns the first row with exactly this caption, depth-first below parent, or an invalid index.
// Captions can repeat: with default textures in both Torso and Antenna, "< Default > ()" finds the
// one in Torso. To reach a later one, start from its section.
QModelIndex Find(const QAbstractItemModel& model, const QString& caption,
                 const QModelIndex& parent = {}) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    if (index.data().toString() == caption) return index;
    // A row's children are searched before its next sibling, which gives the same order as
    // TreeLines.
    if (QModelIndex found = Find(model, caption, index); found.isValid()) return found;
  }
  return {};
}

// "New Project..." choosing the Soldier model in the real dialog, named file.
void NewProject(Session& s, const std::string& file, bool byDoubleClick = false) {
  // Everything is prepared before the trigger at the end: first the act for the model dialog, then
  // the answer for the save dialog that follows it. Queued later, they would come too late, as
  // trigger() returns only when the whole command is over.
  WhenModal<korvane::Tfrm_selectmodel>([byDoubleClick](korvane::Tfrm_selectmodel* dialog) {
    QTreeWidget* list = dialog->ListView1;
    // value(0) gives null when the model is not in the list. The QVERIFY below then leaves only
    // this lambda, and WhenModal rejects the dialog because the test has failed.
    QTreeWidgetItem* soldier = list->findItems("Soldier", Qt::MatchExactly).value(0);
    QVERIFY(soldier);
    // visualItemRect is in viewport coordinates, which is why the clicks go to list->viewport()
    // and not to the list itself.
    const QPoint at = list->visualItemRect(soldier).center();
    if (byDoubleClick) {
      // The single click selects the row as a user's first click would; the double click then has
      // to accept the dialog without the OK button.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      dialog->btn_ok->click();
    }
  });
  s.Boxes.SaveAnswers.push_back(file);
  s.W().Action("file.new")->trigger();
}

// Runs a context-menu command on the node with the caption.
void OnNode(Session& s, const QString& caption, QAction* command) {
  // Stands in for the context menu: it sets PopupNode, the node that the tree commands work on,
  // and triggers the command without opening the menu.
  const QModelIndex node = Find(s.Model(), caption);
  // QVERIFY2 returns from this helper only. The test is marked failed, but its caller still runs
  // on, so later lines can report follow-up failures.
  QVERIFY2(node.isValid(), qPrintable(caption));
  s.W().SkinPage().PopupNode = node;
  command->trigger();
}

// Takes the names by value because it turns them into full paths in place. All of them go in as
// one answer, as if chosen together in a single file dialog.
void Import(Session& s, const Home& home, std::vector<std::string> names) {
  for (auto& name : names) name = home.File(name);
  s.Boxes.OpenAnswers.push_back(names);
  s.W().Action("textures.import")->trigger();
}

// Goes through the view's selection model, so the window reacts as it does to a click on the row.
// ClearAndSelect drops the previous selection.
void Select(Session& s, const QString& caption) {
  const QModelIndex node = Find(s.Model(), caption);
  QVERIFY2(node.isValid(), qPrintable(caption));
  s.View().selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

// Each test makes its own Home and Session, so project, pictures and scripted answers are not
// carried from one to the next. Only the data folder set in initTestCase is shared. Answers have
// to be queued before the command that asks for them.
class ProjectWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before the first test, so the environment is in place before any window
  // is made.
  void initTestCase() {
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
  }

  void ModelDialogListsTheCatalogueSorted() {
    Home home;
    Session s(home);
    QStringList names;
    // Starts as true, so the check after the command cannot pass when the dialog never came up and
    // the act never ran.
    bool okAtFirst = true;
    WhenModal<korvane::Tfrm_selectmodel>([&](korvane::Tfrm_selectmodel* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Select Model"));
      QCOMPARE(dialog->size(), QSize(465, 243));
      QCOMPARE(dialog->ListView1->headerItem()->text(0), QString("Model Name"));
      for (int i = 0; i < dialog->ListView1->topLevelItemCount(); ++i)
        names << dialog->ListView1->topLevelItem(i)->text(0);
      okAtFirst = dialog->btn_ok->isEnabled();
      Screenshot(dialog, "select_model");
      dialog->btn_cancel->click();
    });
    s.W().Action("file.new")->trigger();
    QCOMPARE(names, QStringList({"alpha Trooper", "Soldier"}));
    QVERIFY(!okAtFirst);
    QVERIFY(s.Boxes.Log.empty());  // cancelled before the save dialog
    QVERIFY(!s.W().Action("file.save")->isEnabled());
  }

  void NewProjectThroughTheDialogs() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkinsRed.kvr"), true);
    // The prefix in the title is the model's own, "soldier" from Home, followed by "Skins"; entry
    // 0 is the save dialog, as the model dialog is real and is not logged.
    QCOMPARE(s.Boxes.Log.at(0).Title,
             std::string("Creating Korvane Project (prefix must be \"soldierSkins\")"));
    QCOMPARE(s.W().windowTitle(), QString("Korvane v2.5 beta 5 - (Soldier) soldierSkinsRed.kvr"));
    QCOMPARE(TreeLines(s.Model()), QStringList({"soldierSkinsRed (soldier)"}));
    QVERIFY(s.W().Action("file.save")->isEnabled());
    QVERIFY(s.W().Action("compile.umod")->isEnabled());
    QVERIFY(s.W().findChild<QTabWidget*>("PageControl")->isEnabled());
    // Creating a project opens it in memory only; the file first appears with a save.
    QVERIFY(!fs::exists(home.File("soldierSkinsRed.kvr")));

    // A refused name leaves the open project as it was.
    NewProject(s, home.File("mySkins.kvr"));
    // "mySkins" does not begin with "soldierSkins", so the command stops after the save dialog.
    QCOMPARE(s.LastMessage(), std::string("Filename prefix is incorrect. Will not create."));
    QCOMPARE(TreeLines(s.Model()), QStringList({"soldierSkinsRed (soldier)"}));
  }

  void SkinDialogMakesASkinWithItsSections() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    QSize size;
    WhenModal<korvane::Tfrm_newgroup>([&](korvane::Tfrm_newgroup* dialog) {
      size = dialog->size();
      QCOMPARE(dialog->windowTitle(), QString("New Skin"));
      // displayText shows the mask's blanks, four of them for a four-character code; text() leaves
      // them out.
      QCOMPARE(dialog->edt_code->displayText(), QString("____"));
      QTest::keyClicks(dialog->edt_description, "Red Fox");
      QTest::keyClick(dialog->edt_description, Qt::Key_Tab);
      QTRY_VERIFY(dialog->edt_code->hasFocus());
      QTest::keyClicks(dialog->edt_code, "rf");
      QCOMPARE(dialog->edt_code->displayText(), QString("rf__"));
      QTest::keyClick(dialog->edt_code, Qt::Key_Tab);  // leaving it half-filled is refused
      // The log is checked for entries first, because back() on an empty log is undefined. The
      // wait is needed as the refusal follows a change of focus.
      QTRY_VERIFY(!s.Boxes.Log.empty() && s.Boxes.Log.back().Kind == "message");
      QTRY_VERIFY(dialog->edt_code->hasFocus());
      dialog->edt_code->setText("rfox");
      Screenshot(dialog, "new_skin");
      dialog->btn_ok->click();
    });
    OnNode(s, "soldierSkins_a (soldier)", s.W().Action("tree.new_skin"));
    QCOMPARE(size, QSize(301, 104));
    QCOMPARE(s.LastMessage(),
             std::string("Invalid input value.  Use escape key to abandon changes"));
    // A new skin gets a row for every section of the model, in the order of its Parts, even with
    // no textures yet.
    QCOMPARE(TreeLines(s.Model()), QStringList({"soldierSkins_a (soldier)", "  Red Fox (rfox)",
                                                "    Torso", "    Face", "    Antenna"}));
    QVERIFY(s.View().isExpanded(Find(s.Model(), "Red Fox (rfox)")));
    QVERIFY(s.W().Work().ProjectModified);

    // Edit: the dialog comes filled from the caption; an empty code field takes the description.
    WhenModal<korvane::Tfrm_newgroup>([](korvane::Tfrm_newgroup* dialog) {
      QCOMPARE(dialog->edt_description->text(), QString("Red Fox"));
      QCOMPARE(dialog->edt_code->text(), QString("rfox"));
      // With the code left empty it is made from the description: "Al" becomes "al" and is filled
      // up with x to four characters, giving "alxx".
      dialog->edt_description->setText("Al");
      dialog->edt_code->clear();
      dialog->btn_ok->click();
    });
    OnNode(s, "Red Fox (rfox)", s.W().Action("tree.edit_skin"));
    QVERIFY(Find(s.Model(), "Al (alxx)").isValid());

    // Queued first, since the delete command asks for confirmation before it returns. Deleting the
    // skin takes its section rows with it.
    s.Boxes.Answers.push_back(korvane::MsgResult::Yes);
    OnNode(s, "Al (alxx)", s.W().Action("tree.delete_skin"));
    QCOMPARE(TreeLines(s.Model()), QStringList({"soldierSkins_a (soldier)"}));
  }

  void TextureDialogValidatesAndAddsInTreeOrder() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp"});
    // A plain QModelIndex is not adjusted when rows change. It is safe to use only until the add
    // command below inserts a row, so the second round looks Torso up again.
    const QModelIndex torso = Find(s.Model(), "Torso");
    QStringList teams;
    WhenModal<korvane::Tfrm_newtexture>([&](korvane::Tfrm_newtexture* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("New Texture"));
      QCOMPARE(dialog->size(), QSize(376, 125));
      for (int i = 0; i < dialog->cb_team->count(); ++i) teams << dialog->cb_team->itemText(i);
      // The refusal goes to the scripted boxes and returns at once, so the click comes back here
      // with the dialog still open.
      dialog->btn_ok->click();  // no bitmap yet: stays open
      QCOMPARE(s.LastMessage(), std::string("Please select a texture file."));
      QVERIFY(dialog->isVisible());
      s.Boxes.OpenAnswers.push_back({home.File("abcd1t_0.bmp")});
      dialog->btn_browse->click();
      QCOMPARE(dialog->edt_bitmap->text(), QString::fromStdString(home.File("abcd1t_0.bmp")));
      QCOMPARE(s.Boxes.Log.back().Title, std::string("Select Texture file"));
      // Refused whatever the case of the "t". By the model's name patterns a face "t_0" without a
      // team would give the same file name as team 0 without a face.
      QTest::keyClicks(dialog->cb_face->lineEdit(), "t_x");
      dialog->btn_ok->click();
      QCOMPARE(s.LastMessage(), std::string("Faces cannot start with \"T_\"."));
      dialog->cb_face->lineEdit()->clear();
      // Captions use angle brackets for the team and round ones for the code, so neither kind may
      // be part of a face; typed here, only "Big Head" remains.
      QTest::keyClicks(dialog->cb_face->lineEdit(), "<Big> (Head)");  // brackets are ignored
      QCOMPARE(dialog->cb_face->currentText(), QString("Big Head"));
      dialog->cb_team->setCurrentText("<Red Team>");
      Screenshot(dialog, "new_texture");
      dialog->btn_ok->click();
    });
    s.W().SkinPage().PopupNode = torso;
    s.W().Action("tree.add_texture")->trigger();
    QCOMPARE(teams, QStringList({"< Default >", "<Blue Team>", "<Gold Team>", "<Green Team>",
                                 "<Red Team>"}));
    // Team textures after the default one, whatever their faces.
    QCOMPARE(TreeLines(s.Model()),
             QStringList({"soldierSkins_a (soldier)", "  abcd (abcd)", "    Torso",
                          "      < Default > ()", "      <Red Team>Big Head (t_0bighead)",
                          "    Face", "    Antenna"}));
    TreeLinesMatchTheCoreOrder(s);

    // A refused duplicate brings the dialog back with what was typed.
    const size_t boxes = s.Boxes.Messages().size();
    bool reopened = false;
    WhenModal<korvane::Tfrm_newtexture>([&](korvane::Tfrm_newtexture* dialog) {
      s.Boxes.OpenAnswers.push_back({home.File("abcd1t_0.bmp")});
      dialog->btn_browse->click();
      dialog->cb_team->setCurrentText("<Red Team>");
      dialog->cb_face->setEditText("Big Head");
      // Armed inside the first act, right before OK is clicked. The type is the same, so if events
      // were processed in between, the timer would take the dialog still open for the new one.
      WhenModal<korvane::Tfrm_newtexture>([&](korvane::Tfrm_newtexture* again) {
        reopened = true;
        QCOMPARE(again->edt_bitmap->text(), QString::fromStdString(home.File("abcd1t_0.bmp")));
        QCOMPARE(again->cb_team->currentText(), QString("<Red Team>"));
        QCOMPARE(again->cb_face->currentText(), QString("Big Head"));
        // Rejecting ends the command; accepting the same values again would only repeat the
        // refusal.
        again->reject();
      });
      dialog->btn_ok->click();
    });
    s.W().SkinPage().PopupNode = Find(s.Model(), "Torso");
    s.W().Action("tree.add_texture")->trigger();
    // Checks that the inner act really ran; without it a dialog that never came back would show up
    // only as a warning.
    QVERIFY(reopened);
    QCOMPARE(s.Boxes.Messages().size(), boxes + 1);  // the refusal
    TreeLinesMatchTheCoreOrder(s);

    // Edit mode: the bitmap is fixed and the face list offers the skin's faces.
    WhenModal<korvane::Tfrm_newtexture>([](korvane::Tfrm_newtexture* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Edit Texture"));
      QVERIFY(!dialog->edt_bitmap->isEnabled());
      QCOMPARE(dialog->cb_team->currentText(), QString("<Red Team>"));
      QCOMPARE(dialog->cb_face->currentText(), QString("Big Head"));
      dialog->cb_face->setEditText("Big Hat");
      dialog->cb_team->setCurrentText("<Blue Team>");
      dialog->btn_ok->click();
    });
    OnNode(s, "<Red Team>Big Head (t_0bighead)", s.W().Action("tree.edit_texture"));
    // The code follows both fields: Blue Team has number 1 and the face loses its space and
    // capitals, so "t_0bighead" becomes "t_1bighat".
    QVERIFY(Find(s.Model(), "<Blue Team>Big Hat (t_1bighat)").isValid());

    s.Boxes.Answers.push_back(korvane::MsgResult::Yes);
    OnNode(s, "<Blue Team>Big Hat (t_1bighat)", s.W().Action("tree.delete_texture"));
    QVERIFY(!Find(s.Model(), "<Blue Team>Big Hat (t_1bighat)").isValid());
    QVERIFY(fs::exists(home.File("abcd1t_0.bmp")));  // deleting a texture keeps its file
  }

  void ContextMenuShowsTheItemsOfTheNodesLevel() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp"});
    s.W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.W()));
    korvane::SkinEditorPage& editor = s.W().SkinPage();
    // One case for each level of the tree, from project through skin and section to texture.
    const struct {
      const char* Caption;
      QStringList Shown;
    } cases[] = {
        {"soldierSkins_a (soldier)", {"New Skin..."}},
        {"abcd (abcd)", {"Edit Skin...", "Delete Skin"}},
        {"Torso", {"Add Texture..."}},
        {"< Default > ()", {"Edit Texture Description...", "Delete Texture"}},
    };
    for (const auto& c : cases) {
      const QModelIndex node = Find(s.Model(), c.Caption);
      // The signal is emitted directly with a position in viewport coordinates, the ones
      // visualRect gives, so no real right click is needed.
      emit s.View().customContextMenuRequested(s.View().visualRect(node).center());
      QTRY_VERIFY(editor.PopupArbol->isVisible());
      QCOMPARE(editor.PopupNode, QPersistentModelIndex(node));
      QStringList shown;
      // The menu holds the commands of all levels and hides those that do not fit the node, so
      // only the visible ones are compared.
      for (QAction* item : editor.PopupArbol->actions())
        if (item->isVisible()) shown << item->text();
      QCOMPARE(shown, c.Shown);
      // Closed before the next case; otherwise the wait for a visible menu would be satisfied by
      // this one.
      editor.PopupArbol->hide();
    }
    // Empty space below the rows: nothing opens.
    emit s.View().customContextMenuRequested(QPoint(5, s.View().viewport()->height() - 3));
    QVERIFY(!editor.PopupArbol->isVisible());
    // The node of the last case must be forgotten too, or a command could still act on it.
    QVERIFY(!editor.PopupNode.isValid());
  }

  void TextureRowsShowSwatchAndFace() {
    QCOMPARE(korvane::TextureRowOf("<Red Team>Big Head (t_0bighead)").Face,
             std::string("Big Head"));
    // The index is not the number in the file name: Red Team is t_0 there but has index 1 here,
    // because 0 means no team.
    QCOMPARE(korvane::TextureRowOf("<Red Team>Big Head (t_0bighead)").TeamIndex, 1);
    QCOMPARE(korvane::TextureRowOf("< Default > ()").Face, std::string("(default)"));
    QCOMPARE(korvane::TextureRowOf("< Default > ()").TeamIndex, 0);
    QCOMPARE(korvane::TextureRowOf("Plain (x)").Face, std::string("Plain"));

    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp", "abcd1t_0.bmp"});
    s.W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.W()));
    // A selected row is painted with the highlight colour, which would spoil the comparisons with
    // the plain background.
    s.View().selectionModel()->clear();
    const QImage shot = s.View().viewport()->grab().toImage();
    const QRect red = s.View().visualRect(Find(s.Model(), "<Red Team> (t_0)"));
    const QRect plain = s.View().visualRect(Find(s.Model(), "< Default > ()"));
    const int h = red.height();
    const QColor background = s.View().palette().color(QPalette::Base);
    const int l = red.left(), t = red.top();
    // The swatch covers (L+2, T+2) up to, not including, (L+H-4, B-2).
    QCOMPARE(shot.pixelColor(l + 2, t + 2), QColor(255, 0, 0));
    // With a row 20 high the swatch spans x from l+2 to l+15 and y from t+2 to t+17. These checks
    // take its last corner pixel, then one pixel just outside on the right, left and bottom.
    QCOMPARE(shot.pixelColor(l + h - 5, t + h - 3), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(l + h - 4, t + h / 2), background);
    QCOMPARE(shot.pixelColor(l + 1, t + h / 2), background);
    QCOMPARE(shot.pixelColor(l + 2, t + h - 2), background);
    // This point would lie inside the swatch if the default texture had one.
    QCOMPARE(shot.pixelColor(plain.left() + 4, plain.top() + plain.height() / 2), background);
    Select(s, "<Red Team> (t_0)");
    Screenshot(&s.W(), "main_window");
  }

  void SelectionShowsTheTextureInEditorAndStatusBar() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp", "abcd3.bmp"});
    korvane::TextureEditorPanel& editor = *s.W().SkinPage().EditorPanel;
    Select(s, "< Default > ()");
    QCOMPARE(s.Status(), home.File("abcd1.bmp") + " (16x16)");
    QVERIFY(editor.isEnabled());
    QVERIFY(!editor.ToolPanel->isHidden());
    QVERIFY(s.W().Action("tool.brush")->isEnabled());
    QVERIFY(!editor.PaintingRow->isHidden());
    QCOMPARE(editor.ImageEditor->sizeHint(), QSize(16, 16));

    // An 8-bit texture of a masked section: shown, with the wire slider but no painting tools.
    const QModelIndex antenna = Find(s.Model(), "Antenna");
    // Reached through its section, because the caption "< Default > ()" also belongs to Torso's
    // texture and Select would find that one first.
    s.View().selectionModel()->setCurrentIndex(s.Model().index(0, 0, antenna),
                                               QItemSelectionModel::ClearAndSelect);
    QCOMPARE(s.Status(), home.File("abcd3.bmp") + " (16x16)");
    QVERIFY(!s.W().Action("tool.brush")->isEnabled());
    QVERIFY(editor.PaintingRow->isHidden());
    QVERIFY(!editor.tbWire->isHidden());

    Select(s, "Torso");
    // A section has no picture to show, so the status bar describes the part instead; Parts[0] is
    // Torso, the first one added in Home.
    QCOMPARE(s.Status(), s.W().Work().CurrentModel.Parts[0].Part->Describe());
    QVERIFY(!editor.isEnabled());
    QVERIFY(editor.ToolPanel->isHidden());
    Select(s, "abcd (abcd)");
    QCOMPARE(s.Status(), std::string());

    // Deleting the texture shown clears the editor.
    Select(s, "< Default > ()");
    // Answers the confirmation. The editor must let go of the texture here, as it is about to
    // disappear from the tree.
    s.Boxes.Answers.push_back(korvane::MsgResult::Yes);
    OnNode(s, "< Default > ()", s.W().Action("tree.delete_texture"));
    QVERIFY(!editor.isEnabled());
    QVERIFY(editor.ToolPanel->isHidden());
    QCOMPARE(s.Status(), std::string());
  }

  void EditorSignalsRegeneratePalettes() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp"});
    Select(s, "< Default > ()");
    // Refers straight into the tree, so it is valid only while the node stays; none of the cases
    // below adds or removes one.
    korvane::TObjetoTextura& texture =
        *s.Model().Node(Find(s.Model(), "< Default > ()"))->Texture();
    korvane::TextureEditorPanel& editor = *s.W().SkinPage().EditorPanel;
    // Each signal must lead to new palettes, but only Saved(true) marks the project as modified.
    const struct {
      std::function<void()> Emit;
      bool Marks;
    } cases[] = {{[&] { emit editor.Reverted(); }, false},
                 {[&] { emit editor.Saved(false); }, false},
                 {[&] { emit editor.Saved(true); }, true},
                 // A stroke marks its texture only: the project file is what it was.
                 {[&] { emit editor.Edited(); }, false}};
    for (const auto& c : cases) {
      // Both are reset for every case, so that neither a mark nor a palette left by the previous
      // signal can satisfy the checks.
      s.W().Work().ProjectModified = false;
      texture.Processed.reset();
      c.Emit();
      // Made aside: the window takes input meanwhile, and the result comes soon after.
      QVERIFY(s.W().isEnabled());
      // Compared without waiting: the mark is set while the signal is handled, and only the
      // palettes come later.
      QCOMPARE(s.W().Work().ProjectModified, c.Marks);
      QTRY_VERIFY(texture.Processed);
    }
  }

  void ImportByFileNames() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp", "abcd2t_1bighead.bmp", "abcd9.bmp"});
    QCOMPARE(TreeLines(s.Model()),
             QStringList({"soldierSkins_a (soldier)", "  abcd (abcd)", "    Torso",
                          "      < Default > ()", "    Face",
                          "      <Blue Team>bighead (t_1bighead)", "    Antenna"}));
    // The import ends with its summary, naming the file it skipped.
    QCOMPARE(s.Boxes.Messages().size(), size_t{1});
    QCOMPARE(s.LastMessage(), std::string("Imported 2 of 3 texture files.\r\n\r\nSkipped:\r\n"
                                          "abcd9.bmp: the model has no section 9"));
    QCOMPARE(s.Boxes.Log.back().Title, std::string("NOTE"));
    // The last three entries, in order: the file dialog, the progress box and the summary.
    QCOMPARE(s.Boxes.Log.at(s.Boxes.Log.size() - 3).Title, std::string("Select Texture file"));
    QCOMPARE(s.Boxes.Log.at(s.Boxes.Log.size() - 2).Text, std::string("Importing textures..."));
    QVERIFY(!s.Boxes.ProgressOpen && !s.Boxes.Busy);
    QVERIFY(s.W().Work().ProjectModified);
    QVERIFY(s.View().isExpanded(Find(s.Model(), "Face")));
    // Palettes are made aside for what came in.
    QTRY_VERIFY(s.W().Controller().PalettesCurrent());
    s.W().Work().Tree.ForEach([](korvane::TreeNode& node) {
      // A failed QVERIFY leaves only this lambda, for this node; the walk goes on, but the test
      // still counts as failed.
      if (node.Texture()) QVERIFY(node.Texture()->Processed);
    });

    // An empty optional plays the user cancelling the folder dialog; only the dialog's title and
    // text are of interest here.
    s.Boxes.FolderAnswers.push_back(std::nullopt);
    s.W().Action("textures.export_templates")->trigger();
    QCOMPARE(s.Boxes.Log.back().Title, std::string("Exporting Template Textures"));
    QVERIFY(s.Boxes.Log.back().Text.ends_with("|Select save directory"));
  }

  void SaveThenLoadRestoresTheTree() {
    Home home;
    QStringList before;
    {
      // The inner scope destroys the first window before the second one opens, so whatever the
      // second shows has to come from what was stored.
      Session s(home);
      NewProject(s, home.File("soldierSkins_a.kvr"));
      Import(s, home, {"abcd1.bmp", "abcd2t_1bighead.bmp", "abcd3.bmp"});
      // A changed setting, checked again after loading, shows that the options travel with the
      // project as well as the tree.
      s.W().OptionsPanel().tbBrightNess->setValue(70);
      before = TreeLines(s.Model());
      s.W().Action("file.save")->trigger();
      QVERIFY(!s.W().Work().ProjectModified);
      QVERIFY(fs::exists(home.File("soldierSkins_a.kvr")));
    }
    Session s(home);
    QCOMPARE(s.W().Action("file.recent")->menu()->actions().size(), 1);
    s.W().Action("file.recent")->menu()->actions()[0]->trigger();
    QCOMPARE(TreeLines(s.Model()), before);
    QCOMPARE(s.W().windowTitle(), QString("Korvane v2.5 beta 5 - (Soldier) soldierSkins_a.kvr"));
    QCOMPARE(s.W().OptionsPanel().tbBrightNess->value(), 70);
    QVERIFY(!s.W().Work().ProjectModified);
    QVERIFY(s.W().Action("compile.files")->isEnabled());
    // The project node is selected and everything is expanded.
    QCOMPARE(s.View().currentIndex().data().toString(), QString("soldierSkins_a (soldier)"));
    QVERIFY(s.View().isExpanded(Find(s.Model(), "Antenna")));
    QVERIFY(s.Boxes.Messages().empty());
  }

  void RefreshPicksUpAChangedFile() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd1.bmp"});
    // Drops the import summary, so that the message count at the end covers the refresh alone.
    s.Boxes.Log.clear();
    Select(s, "< Default > ()");
    QCOMPARE(s.W().findChild<QTimer*>("TimerRefrescoTexturas")->interval(), 3000);
    QVERIFY(s.W().findChild<QTimer*>("TimerRefrescoTexturas")->isActive());

    home.WritePicture("abcd1.bmp", 32, 10);
    // The picture was written only moments ago, and a coarse file clock could give both versions
    // the same time. Two seconds more make the change visible for certain.
    fs::last_write_time(home.File("abcd1.bmp"),
                        fs::last_write_time(home.File("abcd1.bmp")) + std::chrono::seconds(2));
    // Called directly, so the test does not have to wait for the three-second timer.
    s.W().RefreshTimerTick();
    QCOMPARE(s.Status(), home.File("abcd1.bmp") + " (32x32)");  // shown again
    QCOMPARE(s.W().Editor().ImageEditor->sizeHint(), QSize(32, 32));
    const korvane::TObjetoTextura& texture =
        *s.Model().Node(Find(s.Model(), "< Default > ()"))->Texture();
    // Waiting for any palette would not do, since the one from the import may still be there;
    // width 32 instead of 16 tells the new one apart.
    QTRY_VERIFY(texture.Processed && texture.Processed->Width() == 32);  // palettes made again

    fs::remove(home.File("abcd1.bmp"));
    // Two ticks with the file gone: the second must not repeat the warning.
    s.W().RefreshTimerTick();
    s.W().RefreshTimerTick();
    auto messages = s.Boxes.Messages();
    QCOMPARE(messages.size(), size_t{1});  // warned once
    QCOMPARE(messages[0].Text,
             "The texture file \"" + home.File("abcd1.bmp") + "\" has been deleted!");
    QCOMPARE(messages[0].Title, std::string("WARNING"));
  }

  void CompileWritesThePackageBesideTheProject() {
    Home home;
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    // A texture in every section, so the completeness check has nothing to ask.
    Import(s, home, {"abcd1.bmp", "abcd2t_1bighead.bmp", "abcd3.bmp"});
    // Clears the import summary, leaving the compile message as the only one to count.
    s.Boxes.Log.clear();
    s.W().Action("compile.files")->trigger();
    QVERIFY(fs::exists(home.File("soldierSkins_a.utx")));
    QVERIFY(fs::exists(home.File("soldierSkins_a.int")));
    auto messages = s.Boxes.Messages();
    QCOMPARE(messages.size(), size_t{1});
    QCOMPARE(messages[0].Text, "Project compiled!\r\n\r\nFiles written in " +
                                   home.Dir.Path().string() +
                                   ":\r\nsoldierSkins_a.utx\r\nsoldierSkins_a.int");
    QCOMPARE(messages[0].Title, std::string("Compilation"));
    QVERIFY(messages[0].Icon == korvane::MsgIcon::Information);
    QVERIFY(s.W().isEnabled());
    QVERIFY(!s.Boxes.Busy);
  }

  void AnUnreadableFileIsSkippedAndTheImportGoesOn() {
    Home home;
    // Listed first in the import below, so the two good files count as imported only if the
    // command goes on past the failure.
    korvane::test::WriteFileText(home.Dir.Path() / "abcd2.bmp", "not a picture");
    Session s(home);
    NewProject(s, home.File("soldierSkins_a.kvr"));
    Import(s, home, {"abcd2.bmp", "abcd1.bmp", "abcd3.bmp"});
    auto messages = s.Boxes.Messages();
    QCOMPARE(messages.size(), size_t{1});
    QCOMPARE(messages[0].Title, std::string("NOTE"));
    // rfind with position 0 matches only at the start of the text. The reason after the colon is
    // left open here; the next check asks only that it contains the full path.
    QVERIFY(messages[0].Text.rfind("Imported 2 of 3 texture files.\r\n\r\nSkipped:\r\nabcd2.bmp: ",
                                   0) == 0);
    QVERIFY(messages[0].Text.find(home.File("abcd2.bmp")) != std::string::npos);
    QVERIFY(Find(s.Model(), "< Default > ()").isValid());
    QVERIFY(Find(s.Model(), "< Default > ()").isValid());
    QTRY_VERIFY(s.Model().Node(Find(s.Model(), "< Default > ()"))->Texture()->Processed);
  }

 private:
  // Writes the project's own tree in the format of TreeLines and compares the two, which catches a
  // row inserted in the view at another place than in the data. It relies on the project node
  // having level 0, just as TreeLines starts at depth 0.
  static void TreeLinesMatchTheCoreOrder(Session& s) {
    QStringList core;
    s.W().Work().Tree.ForEach([&](korvane::TreeNode& node) {
      core << QString(node.Level() * 2, ' ') + QString::fromStdString(node.Caption());
    });
    QCOMPARE(TreeLines(s.Model()), core);
  }

  // Lives as long as the test object, so the folder named in the environment stays there for all
  // tests.
  TempDir data_;
};

// Supplies main with a QApplication and runs the private slots in order. The .moc include after it
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ProjectWindowTest)
#include "project_window_test.moc"
