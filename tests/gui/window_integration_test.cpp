// The whole program in a real X server: the demo written into a program folder, the main
// window started with its project as on the command line, the preview drawing it, the model
// compiler from the menu, new skins reaching the preview, and the window closing cleanly.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QtTest>
#include <chrono>
#include <functional>
#include <memory>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/modelcompiler/model_compiler_window.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/skin_dialogs.h"
#include "app/texture_tree_view.h"
#include "demo/demo_writer.h"
#include "support/demo_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::Tmain_unificada;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// Runs act on the next modal dialog of type D once it is up; a dialog that never comes fails
// the test through the flag left false.
template <typename D>
void WhenModal(std::function<void(D*)> act, bool* ran) {
  // The timer has no parent, so both branches below must end in deleteLater. Its ticks need a
  // running event loop, which the modal dialog supplies while trigger() is blocked; WhenModal
  // therefore has to be called before the action that opens the dialog.
  auto* poll = new QTimer;
  const auto started = std::chrono::steady_clock::now();
  QObject::connect(poll, &QTimer::timeout, [poll, act, started, ran] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, because act may process events and another tick would run it a
      // second time.
      poll->stop();
      poll->deleteLater();
      *ran = true;
      act(dialog);
      // A dialog that act left open is dismissed, so that the blocked caller returns and its
      // checks can run.
      if (dialog->isVisible()) dialog->reject();
    } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      poll->stop();
      poll->deleteLater();
      // After ten seconds, a modal dialog of another type is rejected so the test fails instead of
      // hanging.
      if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
    }
  });
  poll->start(10);
}

// Grey 192 with a tolerance of 2 in each channel: 190 to 194 passes, 189 or 195 does not.
bool IsSilver(QRgb pixel) {
  return std::abs(qRed(pixel) - 192) <= 2 && std::abs(qGreen(pixel) - 192) <= 2 &&
         std::abs(qBlue(pixel) - 192) <= 2;
}

// Pixels of the view's middle third that are not the background.
int FigurePixels(const QImage& image) {
  // Integer thirds: a height of 600 scans rows 200 to 399. Silver pixels on the model itself count
  // as background too.
  int n = 0;
  for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
    for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x)
      n += IsSilver(image.pixel(x, y)) ? 0 : 1;
  return n;
}

int Differences(const QImage& a, const QImage& b) {
  // Pictures of different sizes count as wholly different, as they have no common pixels to
  // compare.
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

class WindowIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once, before the first init(). The environment must be set before a window
  // opens, and the demo written here is shared by the tests.
  void initTestCase() {
    qputenv("WINEPREFIX", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    demo_ = korvane::WriteDemo((home_.Path() / "program").string());
  }

  // Runs before each test and gives it a new window. If the check fails, Qt Test skips the test
  // body but still calls cleanup(), hence the null test there.
  void init() {
    window_ =
        korvane::test::OpenDemoWindow(demo_, boxes_, home_.File("no-wine"), {1100, 760}, false);
    QVERIFY(window_);
  }

  void cleanup() {
    if (window_) {
      window_->Work().ProjectModified = false;  // no save question on close
      window_->close();
      window_.reset();
    }
    // boxes_ outlives the window, so old messages and unused answers would otherwise reach the
    // next test.
    boxes_.Log.clear();
    boxes_.Answers.clear();
  }

  void StartupProjectIsPreviewed() {
    Tmain_unificada& w = *window_;
    QCOMPARE(w.Work().ProjectFile, demo_.Project);
    QVERIFY(w.Work().PreviewMeshLoaded);
    QVERIFY(w.PreviewControls().ToolColumn->isEnabled());
    std::string shown;
    for (const auto& box : boxes_.Messages()) shown += box.Title + ": " + box.Text + "\n";
    QVERIFY2(shown.empty(), shown.c_str());
    QVERIFY2(w.PreviewControls().View()->FailureText().isEmpty(),
             qPrintable(w.PreviewControls().View()->FailureText()));

    // Sorted, so the check does not depend on the order in the list.
    QStringList skins = Items(w.PreviewControls().skin_selection);
    skins.sort();
    QCOMPARE(skins, QStringList({"Desert Ranger (dsrt)", "Steel Guard (stel)"}));

    // At rest, so only the change of skin changes the picture.
    w.PreviewControls().animseq_selection->setCurrentIndex(0);
    const QImage first = Grab();
    // A 900x600 picture needs more than 10800 figure pixels out of the 60000 in its middle third.
    QVERIFY2(FigurePixels(first) > first.width() * first.height() / 50,
             "the middle of the view shows no model");
    QComboBox* list = w.PreviewControls().skin_selection;
    // Picks whichever entry is not current, since setting the same index again would signal no
    // change.
    list->setCurrentIndex(list->currentIndex() == 0 ? 1 : 0);
    const QImage second = Grab();
    QVERIFY(FigurePixels(second) > 0);
    QVERIFY(Differences(first, second) > first.width() * first.height() / 100);
  }

  void NewSkinBecomesThePreviewedOne() {
    Tmain_unificada& w = *window_;
    bool ran = false;
    WhenModal<korvane::Tfrm_newgroup>(
        [](korvane::Tfrm_newgroup* dialog) {
          dialog->edt_description->setText("Night Owl");
          dialog->edt_code->setText("nowl");
          dialog->btn_ok->click();
        },
        &ran);
    const QModelIndex root = w.TreeItems().index(0, 0);
    QVERIFY(root.isValid());
    // No popup menu is opened here, so the test sets the node itself before it triggers the
    // action.
    w.SkinPage().PopupNode = root;
    w.Action("tree.new_skin")->trigger();
    QVERIFY(ran);
    QCOMPARE(w.PreviewControls().skin_selection->count(), 3);
    QCOMPARE(w.PreviewControls().skin_selection->currentText(), QString("Night Owl (nowl)"));
  }

  void ModelCompilerOpensInAdvancedMode() {
    Tmain_unificada& w = *window_;
    QVERIFY(!w.Action("file.model_compiler")->isVisible());
    w.Action("file.advanced_mode")->trigger();
    QVERIFY(w.Action("file.model_compiler")->isVisible());
    bool ran = false;
    WhenModal<korvane::Tmodelcompiler>(
        [](korvane::Tmodelcompiler* dialog) {
          QTest::mouseClick(dialog->btn_finish, Qt::LeftButton);
        },
        &ran);
    w.Action("file.model_compiler")->trigger();
    // trigger() returns only after the modal dialog has closed, so the flag is final here.
    QVERIFY(ran);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // The catalogue was rebuilt under the open project: its model is the catalogue's again.
    QVERIFY(w.Work().CurrentModel.Source);
    QCOMPARE(w.Work().CurrentModel.Source, w.Work().Catalogue.FindByPrefix(korvane::kDemoPrefix));
    QVERIFY(w.PreviewControls().ToolColumn->isEnabled());
    QVERIFY(FigurePixels(Grab()) > 0);
  }

  void ClosingFreesEverything() {
    Tmain_unificada& w = *window_;
    w.Work().ProjectModified = true;
    // The answer is queued first because the question comes up inside close().
    boxes_.Answers.push_back(korvane::MsgResult::No);
    QVERIFY(w.close());
    // Destroyed inside the test, so a crash in the destructor is reported against it; boxes_ can
    // still be read afterwards.
    window_.reset();
    QCOMPARE(boxes_.Messages().back().Text, std::string("Save the project?"));
  }

 private:
  // RGB32 makes every pixel opaque, so Differences compares colour alone.
  QImage Grab() const {
    return window_->PreviewControls().View()->grabFramebuffer().convertToFormat(
        QImage::Format_RGB32);
  }

  // Members are destroyed in reverse order: window_ goes first, while the dialogs and folders it
  // was given still exist.
  TempDir data_;
  TempDir home_;
  korvane::DemoOutput demo_;
  ScriptedDialogs boxes_;
  std::unique_ptr<Tmain_unificada> window_;
};

QTEST_MAIN(WindowIntegrationTest)
#include "window_integration_test.moc"
