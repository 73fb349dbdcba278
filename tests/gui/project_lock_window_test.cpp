// Two windows on one project, the save question over many edited textures, and the title's
// "*" after a reload, in real windows over the demo project.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QtTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/texture_editor_panel.h"
#include "demo/demo_writer.h"
#include "image/image_io.h"
#include "platform/files.h"
#include "project/project_lock.h"
#include "project/texture_tree.h"
#include "support/demo_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using namespace korvane;

namespace {

std::vector<TObjetoTextura*> Textures(Tmain_unificada& w) {
  std::vector<TObjetoTextura*> found;
  w.Work().Tree.ForEach([&](TreeNode& node) {
    if (node.Level() == 3 && node.Texture() && node.Texture()->Image)
      found.push_back(node.Texture());
  });
  return found;
}

}  // namespace

class ProjectLockWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    home_ = std::make_unique<test::TempDir>();
    demo_ = WriteDemo((home_->Path() / "program").string());
  }

  void cleanup() { home_.reset(); }

  // The lock is per window: a second window of this process opening the project is asked,
  // and shows its answer in the title; the first one's lock goes when it closes.
  void ASecondWindowOnALockedProjectIsAsked() {
    test::ScriptedDialogs first, second;
    auto one = test::OpenDemoWindow(demo_, first, "/nonexistent", QSize(1280, 720), false);
    QVERIFY(one);
    const std::string lockFile = LockFileOf(demo_.Project);
    QVERIFY(files::FileExists(lockFile));
    const std::optional<LockOwner> holder = ParseLockLine(files::ReadFileText(lockFile));
    QVERIFY(holder);
    QCOMPARE(holder->Pid, static_cast<int64_t>(QCoreApplication::applicationPid()));

    second.Answers.push_back(MsgResult::Yes);  // Open Read-Only
    auto two = test::OpenDemoWindow(demo_, second, "/nonexistent", QSize(1280, 720), false);
    QVERIFY(two);
    const std::vector<test::ShownBox> boxes = second.Messages();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].Title, std::string("Project in Use"));
    QCOMPARE(boxes[0].Buttons, MsgButtons::ReadOnlyAnywayCancel);
    QVERIFY(boxes[0].Text.starts_with(
        "The project \"" + demo_.Project +
        "\" is open in another Korvane window: " + DescribeLockOwner(*holder) + "."));
    QVERIFY(two->Work().ReadOnly());
    QVERIFY(two->windowTitle().endsWith(" [read-only]"));
    QVERIFY(!one->windowTitle().contains("read-only"));

    // Save in the read-only window says so and writes nothing.
    const std::string before = files::ReadFileText(demo_.Project);
    second.Answers.push_back(MsgResult::No);
    two->Action("file.save")->trigger();
    QCOMPARE(second.Messages().back().Title, std::string("Save Project"));
    QCOMPARE(files::ReadFileText(demo_.Project), before);

    // The first window closed normally: its lock goes, the read-only window had none.
    QVERIFY(one->close());
    QVERIFY(!files::FileExists(lockFile));
    QVERIFY(two->close());
    QVERIFY(!files::FileExists(lockFile));
  }

  // Save Project with eight edited textures asks once, in a real box listing all of them.
  void SavingAsksOnceListingEveryEditedTexture() {
    Tmain_unificada::Options options;
    options.ProgramFolder = demo_.ProgramFolder;
    options.ProjectFile = demo_.Project;
    options.RegistryPrefix = "/nonexistent";
    Tmain_unificada w(options);  // its own Qt boxes
    w.resize(1280, 720);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenStartupProject();
    std::vector<TObjetoTextura*> textures = Textures(w);
    QVERIFY2(textures.size() >= 8, qPrintable(QString::number(textures.size())));
    textures.resize(8);
    for (TObjetoTextura* t : textures) {
      Bitmap& picture = t->Image.Edit();
      picture.SetPixel(0, 0, {1, 2, 3});
      t->Modified = true;
    }
    int shown = 0;
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->property("seen").toBool()) return;
      box->setProperty("seen", true);
      ++shown;
      text = box->text() + box->detailedText();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == "Save All") button->click();
    });
    poll.start(20);
    w.Action("file.save")->trigger();
    poll.stop();
    QCOMPARE(shown, 1);
    for (const TObjetoTextura* t : textures) {
      QVERIFY(!t->Modified);
      QCOMPARE(ReadImageFile(t->Filename).Pixel(0, 0), (Rgb{1, 2, 3}));
    }
    QVERIFY(text.startsWith("These textures have unsaved changes:"));
    QCOMPARE(text.count('\n'), 8 + 2);
    QTRY_VERIFY(!w.windowTitle().endsWith("*"));
  }

  // The title's "*" says whether anything differs from the files: a reload with nothing
  // unsaved takes it away, as does a stroke's texture reloaded over its edits.
  void TheTitleMarkGoesAfterAReload() {
    test::ScriptedDialogs boxes;
    auto w = test::OpenDemoWindow(demo_, boxes, "/nonexistent", QSize(1280, 720), true);
    QVERIFY(w);
    const QString caption = w->windowTitle();
    QVERIFY(!caption.endsWith("*"));
    TObjetoTextura* texture = Textures(*w).front();
    w->SelectTextureNode(texture);
    TextureEditorPanel& panel = w->Editor();
    QTest::mouseClick(panel.ImageEditor, Qt::LeftButton, {}, QPoint(30, 30));
    QTRY_COMPARE(w->windowTitle(), caption + "*");
    QVERIFY(texture->Modified);
    QVERIFY(!w->Work().ProjectModified);

    // The file changed on disk; reloading it over the edits leaves nothing unsaved.
    Bitmap other = ReadImageFile(texture->Filename);
    other.SetPixel(1, 1, {9, 9, 9});
    WriteImageFile(texture->Filename, other);
    boxes.Answers.push_back(MsgResult::Yes);
    w->Action("textures.refresh")->trigger();
    QVERIFY(!texture->Modified);
    QTRY_COMPARE(w->windowTitle(), caption);

    // Undoing the reload brings the edits back, and the mark with them.
    w->Action("edit.undo")->trigger();
    QVERIFY(texture->Modified);
    QTRY_COMPARE(w->windowTitle(), caption + "*");
    w->Action("edit.redo")->trigger();
    QTRY_COMPARE(w->windowTitle(), caption);
  }

 private:
  test::TempDir data_;
  std::unique_ptr<test::TempDir> home_;
  DemoOutput demo_;
};

QTEST_MAIN(ProjectLockWindowTest)
#include "project_lock_window_test.moc"
