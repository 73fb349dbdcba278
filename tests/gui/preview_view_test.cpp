// The preview on screen (Xvfb, Mesa): a project over the demo figure's mesh package with a
// solid body, a masked head, solid legs and a talk portrait, built through the preview panel
// and read back from the framebuffer.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QtTest>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/preview/offscreen_render.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/preview/render_frame.h"
#include "demo/demo_figure.h"
#include "demo/demo_package.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "models/model_extension_file.h"
#include "platform/registry.h"
#include "preview/preview.h"
#include "preview/preview_texturing.h"
#include "project/palettes.h"
#include "project/project_commands.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using namespace korvane;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// Each pair of these colours differs by more than 20 in at least one channel. Near accepts 10
// either way, so one pixel can never be counted for two of them. Keep that gap when changing a
// colour or adding one.
constexpr Rgb kBody{200, 30, 30};
constexpr Rgb kLegs{30, 40, 200};
constexpr Rgb kMask{255, 0, 255};  // the head's palette entry 0
constexpr Rgb kHead{0, 160, 0};
constexpr Rgb kTalk{250, 230, 20};
constexpr Rgb kSilver{192, 192, 192};

Bitmap Solid(int size, Rgb color) {
  Bitmap b(size, size, PixelFormat::Bits24);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) b.SetPixel(x, y, color);
  return b;
}

// 8 bits: stripes 16 pixels wide of entry 0 (the mask colour) and entry 1.
Bitmap MaskedStripes(int size) {
  // The column alone picks the entry: x 0 to 15 gives 0, 16 to 31 gives 1, 32 gives 0 again. At
  // size 256 that makes eight stripes of each, so hiding entry 0 removes half of the texture.
  Bitmap b(size, size, PixelFormat::Bits8);
  b.Colors()[0] = kMask;
  b.Colors()[1] = kHead;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) b.SetIndex(x, y, static_cast<uint8_t>((x / 16) % 2));
  return b;
}

// Builds one square section and hands it over to the model, whose Parts list then owns it. Callers
// pass a number from 1 to 4 in flags, joined with Masked or TalkTexture where wanted, and a size
// equal to that of the bitmap written for the section.
void AddPart(TModelo& model, const char* name, uint32_t flags, int size) {
  auto part = std::make_unique<TModeloPart>();
  part->Flags = flags;
  part->Width = part->Height = size;
  part->FormatNoTeamNoFace = "%SKIN%%SECTION%";
  part->FormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
  part->FormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
  part->FormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";
  model.Parts.push_back({name, std::move(part)});
}

// The program folder: the mesh package, the model extension, the textures and the project.
void WriteHome(const TempDir& home) {
  namespace fs = std::filesystem;
  test::WriteFileBytes(home.Path() / kDemoPackageFile, BuildDemoMeshPackage(BuildDemoFigure()));
  TModelo model;
  model.Name = "Test Figure";
  model.Prefix = "testfig";
  model.Mesh = std::string(kDemoPackageName) + "." + kDemoMeshName;
  // The same 4 stands in the Talk part's flags and in the project entry that names talk.bmp; the
  // three have to change together.
  model.TalkTextureIndex = 4;
  // The presets differ only in name and in the third number, the camera's Z. The preset test reads
  // back 2000 and 900, and the first row is expected to be selected at the start.
  model.Presets.push_back({"Front", 0, 0, 2000, 0, 0, 0});
  model.Presets.push_back({"Close", 0, 0, 900, 0, 0, 0});
  // The order of these calls fixes the indices the tests use: body 0, head 1, legs 2, both for
  // scene actors and for CurrentModel.Parts. A part inserted before them would shift every such
  // index.
  AddPart(model, "Body", 1, 256);
  AddPart(model, "Head", 2 | TModeloPart::Masked, 256);
  AddPart(model, "Legs", 3, 256);
  AddPart(model, "Talk", 4 | TModeloPart::TalkTexture, 64);
  fs::create_directories(home.Path() / "CustomModels");
  WriteModelExtensionFile(model, home.File("CustomModels/TestFigure.kvre"));
  WriteImageFile(home.File("body.bmp"), Solid(256, kBody));
  WriteImageFile(home.File("head.bmp"), MaskedStripes(256));
  WriteImageFile(home.File("legs.bmp"), Solid(256, kLegs));
  WriteImageFile(home.File("talk.bmp"), Solid(64, kTalk));
  std::string project = "[General]\r\nModel=testfig\r\n[Groups]\r\nabcd=Red Fox\r\n";
  const char* files[] = {"body.bmp", "head.bmp", "legs.bmp", "talk.bmp"};
  // Sections count from 1 and the array from 0: s = 2 writes the header "[abcd#2#< Default > ()]"
  // with "Filename=head.bmp". The order of the file names must therefore follow the order of the
  // AddPart calls.
  for (int s = 1; s <= 4; ++s)
    project += "[abcd#" + std::to_string(s) + "#< Default > ()]\r\nDescription=< Default >\r\n" +
               "Filename=" + files[s - 1] + "\r\n";
  test::WriteFileText(home.File("testfigSkins_test.kvr"), project);
}

// With KORVANE_SCREENSHOTS=DIR set, the pictures checked are kept there to look at.
void Keep(const QImage& image, const char* name) {
  // An unset variable and an empty one both read as an empty array, and then nothing is written.
  const QByteArray folder = qgetenv("KORVANE_SCREENSHOTS");
  if (!folder.isEmpty())
    image.save(QString::fromLocal8Bit(folder) + "/korvane_preview_" + name + ".png");
}

// Each channel is judged by itself and alpha is ignored. Against kBody, (209, 25, 38) passes with
// differences of 9, 5 and 8, while (211, 30, 30) fails on red alone.
bool Near(QRgb pixel, Rgb c, int tolerance = 10) {
  return std::abs(qRed(pixel) - c.R) <= tolerance && std::abs(qGreen(pixel) - c.G) <= tolerance &&
         std::abs(qBlue(pixel) - c.B) <= tolerance;
}

// A null area means the whole picture, and any other is first cut to the picture, so pixel() is
// never asked for a point outside. ProjectedBounds returns a null rectangle for an actor without
// points, which here counts over everything; check isEmpty() first where that matters. The loops
// use <= because QRect's right and bottom are the last pixels inside.
int CountNear(const QImage& image, Rgb c, const QRect& area = {}) {
  const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += Near(image.pixel(x, y), c) ? 1 : 0;
  return n;
}

// Counts pixels that are not exactly equal, with no tolerance. Pictures of unequal size count as
// wholly different, which also keeps the loop from reading outside b.
int Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

// Where an actor's shown pose falls on a width x height view.
QRect ProjectedBounds(const PreviewScene& scene, int actorIndex, int width, int height) {
  RenderFrame frame;
  PrepareRenderFrame(scene, width, height, frame);
  // The bounds start inside out so that the first point sets all four. If the actor has no point
  // they stay that way, which the x1 < x0 test below turns into a null rectangle.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (size_t i = 0; i < frame.Count; ++i) {
    const ActorDrawItem& item = frame.Actors[i];
    if (item.ActorIndex != actorIndex) continue;
    // Applied from right to left: the actor's own placement, then the camera, then the projection.
    const Matrix4 m = frame.Projection * frame.View * item.World;
    // Positions is a flat list of x, y, z; the p + 2 bound skips an incomplete triple at the end.
    for (size_t p = 0; p + 2 < item.Positions.size(); p += 3) {
      const Vector3f ndc =
          m.TransformPoint({item.Positions[p], item.Positions[p + 1], item.Positions[p + 2]});
      // Maps -1..1 to pixels and turns Y over, since it grows upwards in the projection and
      // downwards in an image. On a 300 x 400 view, (0, 0) lands at (150, 200) and Y = 1 on the
      // top row.
      const double sx = (ndc.X + 1) / 2 * width, sy = (1 - ndc.Y) / 2 * height;
      x0 = std::min(x0, sx);
      x1 = std::max(x1, sx);
      y0 = std::min(y0, sy);
      y1 = std::max(y1, sy);
    }
  }
  if (x1 < x0) return {};
  // Rounds outwards so that partly covered edge pixels are included: 10.3 to 20.2 becomes columns
  // 10 to 21.
  return QRect(QPoint(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0))),
               QPoint(static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))));
}

// Delivers the event before returning, so a test can look at the result on its next line. The
// argument button is the one that caused the event and buttons are those held afterwards: a drag's
// move has none and Left, its release has Left and none.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, modifiers);
  QApplication::sendEvent(w, &event);
}

// A workspace with the project loaded and the panel showing it.
struct Session {
  explicit Session(const TempDir& home)
      : Work(home.Path().string()),
        Registry(home.File("no-wine")),
        ThePreview(Work, Boxes, Registry) {
    // Configuration and catalogue come before the load, because the project names its model only
    // by the prefix "testfig" and leaves the description to the extension file.
    Work.ReadConfiguration();
    Work.RebuildCatalogue();
    ProjectHooks hooks;
    hooks.GeneratePalettes = [this] { RegeneratePalettes(Work, Boxes); };
    // The result is only recorded here. A QVERIFY in a constructor would merely return from it, so
    // init() checks Loaded where a failure stops the test.
    Loaded = LoadProject(Work, Boxes, hooks, home.File("testfigSkins_test.kvr"));
    Panel = std::make_unique<PreviewPanel>(Work, Boxes, ThePreview);
    // A fixed size keeps the figure large enough for the pixel thresholds the tests use.
    Panel->resize(520, 700);
    Panel->show();
  }
  PreviewView* View() const { return Panel->View(); }
  QImage Grab() const {
    // One common format without alpha lets pictures be compared pixel by pixel, including those
    // drawn offscreen.
    QImage image = View()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    return image;
  }
  // Lets the cadencer run for a while.
  static void Wait(int ms) { QTest::qWait(ms); }

  // Members are built in this order and destroyed in reverse. ThePreview is constructed from
  // Boxes, Work and Registry, and Panel from ThePreview, so each must stay below what it is given.
  ScriptedDialogs Boxes;
  Workspace Work;
  WineRegistry Registry;
  Preview ThePreview;
  std::unique_ptr<PreviewPanel> Panel;
  bool Loaded = false;
};

}  // namespace

// The fixture files are written once, while every test gets a new Session that loads them again.
// Changes a test makes to the model or scene in memory therefore end with it. Most checks project
// an actor with ProjectedBounds and then count colours inside that area of a grabbed picture, so
// they don't depend on fixed pixel positions of the figure.
class PreviewViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { WriteHome(home_); }

  void init() {
    session_ = std::make_unique<Session>(home_);
    QVERIFY(session_->Loaded);
    // The window must be on screen before the preview is initialized, since an OpenGL widget gets
    // its context only once it is shown. A failure in init() makes Qt Test skip the test function.
    QVERIFY(QTest::qWaitForWindowExposed(session_->Panel.get()));
    session_->Panel->InitializePreview();
    QVERIFY2(session_->View()->FailureText().isEmpty(),
             qPrintable(session_->View()->FailureText()));
  }

  void cleanup() { session_.reset(); }

  void InitializingBuildsThePanelWithItsLists() {
    Session& s = *session_;
    QVERIFY(s.ThePreview.PanelEnabled);
    QVERIFY(s.Panel->ToolColumn->isEnabled());
    QCOMPARE(s.Panel->skin_selection->count(), 1);
    QCOMPARE(s.Panel->skin_selection->currentText(), QString("Red Fox (abcd)"));
    QCOMPARE(s.Panel->presets->count(), 2);
    QCOMPARE(s.Panel->presets->currentRow(), 0);
    // "Breath1" plays from the start.
    QCOMPARE(s.Panel->animseq_selection->itemText(0), QString("None"));
    QCOMPARE(s.Panel->animseq_selection->currentText(), QString("Breath1"));
    QVERIFY(s.View()->CadencerRunning());
    bool progress = false;
    for (const auto& box : s.Boxes.Log)
      progress |= box.Kind == "progress" && box.Text == "Initializing preview...";
    QVERIFY(progress);
    // The texts are joined so that a failure prints what the dialogs said; an empty string means
    // that no message came up.
    std::string shown;
    for (const auto& box : s.Boxes.Messages()) shown += box.Title + ": " + box.Text + "\n";
    QVERIFY2(shown.empty(), shown.c_str());
  }

  void ModelCoversItsRegionInTheSkinsColours() {
    Session& s = *session_;
    s.Panel->animseq_selection->setCurrentIndex(0);  // rest frame, nothing moves
    const QImage image = s.Grab();
    Keep(image, "model");
    const int w = s.View()->width(), h = s.View()->height();
    QCOMPARE(image.size(), QSize(w, h));
    const QRect body = ProjectedBounds(s.ThePreview.Scene, 0, w, h);
    const QRect legs = ProjectedBounds(s.ThePreview.Scene, 2, w, h);
    QVERIFY(!body.isEmpty() && !legs.isEmpty());
    QVERIFY2(body.width() > 40 && body.height() > 40, "the figure is too small to check");
    // Each section in its own colour, inside the area its faces project to.
    const int bodyInside = CountNear(image, kBody, body.adjusted(-2, -2, 2, 2));
    // A tenth is enough because the figure fills only part of its bounding box and other sections
    // may cover it.
    QVERIFY2(bodyInside > body.width() * body.height() / 10,
             qPrintable(QString::number(bodyInside)));
    // Equal counts over the picture and over the area prove that no pixel of this colour lies
    // outside it. The margin of 2 pixels allows for edge rounding.
    QCOMPARE(CountNear(image, kBody), bodyInside);
    const int legsInside = CountNear(image, kLegs, legs.adjusted(-2, -2, 2, 2));
    QVERIFY(legsInside > legs.width() * legs.height() / 10);
    QCOMPARE(CountNear(image, kLegs), legsInside);
    // Silver all round, and the talk portrait as a 64 x 64 sprite centred at (32, 32).
    const QRect model = body.united(legs).united(ProjectedBounds(s.ThePreview.Scene, 1, w, h));
    QVERIFY(Near(image.pixel(w - 3, h - 3), kSilver, 1));
    QVERIFY(Near(image.pixel(model.right() + 4, model.center().y()), kSilver, 1));
    QVERIFY(Near(image.pixel(32, 32), kTalk));
    // The sprite covers pixels 0 to 63 each way, so 2 and 61 lie just inside two opposite corners
    // and 70 lies just outside.
    QVERIFY(Near(image.pixel(2, 2), kTalk));
    QVERIFY(Near(image.pixel(61, 61), kTalk));
    QVERIFY(!Near(image.pixel(70, 32), kTalk));
    QVERIFY(!Near(image.pixel(32, 70), kTalk));
  }

  void EnableMaskingHidesTheMaskColour() {
    Session& s = *session_;
    s.Panel->animseq_selection->setCurrentIndex(0);
    const QImage masked = s.Grab();
    s.Panel->cbEnableMasking->setChecked(false);
    QVERIFY(!s.ThePreview.EnableMasking);
    const QImage plain = s.Grab();
    Keep(masked, "masked");
    Keep(plain, "unmasked");
    const QRect head = ProjectedBounds(s.ThePreview.Scene, 1, plain.width(), plain.height());
    // Unmasked, the head shows both stripe colours; masked, only the second one is left and
    // the silver behind comes through.
    QVERIFY(CountNear(plain, kMask, head) > 50);
    QVERIFY(CountNear(plain, kHead, head) > 50);
    QCOMPARE(CountNear(masked, kMask, head), 0);
    QVERIFY(CountNear(masked, kHead, head) > 50);
    QVERIFY(CountNear(masked, kSilver, head) > CountNear(plain, kSilver, head));
    s.Panel->cbEnableMasking->setChecked(true);
    QCOMPARE(CountNear(s.Grab(), kMask, head), 0);
  }

  void TranslucentSectionsShowWhatLiesBehind() {
    Session& s = *session_;
    s.Panel->animseq_selection->setCurrentIndex(0);
    // The flag is changed only in the loaded model; the refresh click is what carries it into the
    // scene.
    s.Work.CurrentModel.Parts[2].Part->Flags |= TModeloPart::Translucent;
    s.Panel->btn_refresh->click();
    QCOMPARE(s.ThePreview.Scene.PlayerChildren().back(), 2);  // drawn after the opaque ones
    const QImage image = s.Grab();
    Keep(image, "translucent");
    const QRect legs = ProjectedBounds(s.ThePreview.Scene, 2, image.width(), image.height());
    const int solid = CountNear(image, kLegs, legs);
    int bluish = 0;
    for (int y = legs.top(); y <= legs.bottom(); ++y)
      for (int x = legs.left(); x <= legs.right(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Counts legs blended with something lighter behind. An even mix of kLegs and kSilver is
        // about (111, 116, 196): blue leads red by 85 and red is above 60, so it counts. Plain
        // kLegs fails on its red of 30, and plain silver because its blue equals its red.
        bluish += qBlue(p) > qRed(p) + 30 && qRed(p) > kLegs.R + 30 ? 1 : 0;
      }
    QVERIFY(bluish > legs.width() * legs.height() / 10);
    // Without masking the section is opaque again; only where many of its faces overlap did
    // the translucent one come as close to the texture's colour.
    s.Panel->cbEnableMasking->setChecked(false);
    const int opaque = CountNear(s.Grab(), kLegs, legs);
    QVERIFY(opaque > legs.width() * legs.height() / 10);
    // Compares the same area before and after: with 8000 opaque pixels, fewer than 2000 may have
    // matched the full colour while translucent.
    QVERIFY2(solid * 4 < opaque, qPrintable(QString("%1 of %2").arg(solid).arg(opaque)));
  }

  void LeftDragOrbitsTheCamera() {
    Session& s = *session_;
    s.Panel->animseq_selection->setCurrentIndex(0);
    PreviewView* view = s.View();
    const QImage before = s.Grab();
    // Taken by value, so the drag can't change the position it is compared with.
    const Vector3f camera = s.ThePreview.Scene.GLCamera.Position;
    const QPoint start(view->width() / 2, view->height() / 2);
    SendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 6; ++step)
      SendMouse(view, QEvent::MouseMove, start + QPoint(10 * step, 0), Qt::NoButton,
                Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::LeftButton,
              Qt::NoButton);
    const Vector3f moved = s.ThePreview.Scene.GLCamera.Position;
    QVERIFY(!(moved == camera));
    // Length measures from the origin, so this holds only while the camera circles that point.
    QVERIFY(std::abs(Length(moved) - Length(camera)) < 1.0);  // an orbit keeps the distance
    const QImage after = s.Grab();
    Keep(after, "orbit");
    QVERIFY(Differences(before, after) > 500);
    // Wheel up is closer (the model grows), wheel down farther.
    const QRect body = ProjectedBounds(s.ThePreview.Scene, 0, view->width(), view->height());
    // Sends one wheel step (120 is Qt's value for a usual notch) and returns the body's new
    // bounds. Their height stands for closeness: the nearer the camera, the taller the body.
    auto notch = [&](int delta) {
      QWheelEvent wheel(QPointF(start), QPointF(view->mapToGlobal(start)), QPoint(),
                        QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &wheel);
      return ProjectedBounds(s.ThePreview.Scene, 0, view->width(), view->height());
    };
    QVERIFY(notch(120).height() > body.height());
    // This step only takes back the one above; the next goes past the starting distance, which
    // makes the comparison with body valid.
    notch(-120);
    QVERIFY(notch(-120).height() < body.height());
  }

  void NoneStopsTheAnimation() {
    Session& s = *session_;
    const int run = s.Panel->animseq_selection->findText("Run");
    // findText gives -1 for a missing text, and row 0 is "None", so only a value above 0 is a real
    // sequence.
    QVERIFY(run > 0);
    s.Panel->animseq_selection->setCurrentIndex(run);
    QVERIFY(s.View()->CadencerRunning());
    Session::Wait(120);
    const QImage a = s.Grab();
    Session::Wait(170);
    const QImage b = s.Grab();
    QVERIFY(Differences(a, b) > 100);

    s.Panel->animseq_selection->setCurrentIndex(0);
    QVERIFY(!s.View()->CadencerRunning());
    QVERIFY(!s.ThePreview.Scene.GLCadencer1.Enabled);
    const QImage c = s.Grab();
    Session::Wait(250);
    // Exact equality is wanted: a single changed pixel after 250 ms would mean that something
    // still moves.
    QCOMPARE(Differences(c, s.Grab()), 0);

    // "Stopped" holds a chosen sequence still until it is released.
    s.Panel->btn_animationstopped->setChecked(true);
    s.Panel->animseq_selection->setCurrentIndex(run);
    QVERIFY(!s.View()->CadencerRunning());
    s.Panel->btn_animationstopped->setChecked(false);
    QVERIFY(s.View()->CadencerRunning());
  }

  void PresetsFromTheListAndItsMenu() {
    Session& s = *session_;
    QListWidget* list = s.Panel->presets;
    s.Panel->presets->setCurrentRow(1);
    emit list->itemDoubleClicked(list->item(1));
    QCOMPARE(s.ThePreview.Scene.GLCamera.Position.Z, 900.0f);
    // The answer must be queued first, because trigger() runs the command, including its question
    // for a name, before it returns.
    s.Boxes.InputAnswers.push_back(std::string("Mine"));
    s.Panel->popuppresets_new->trigger();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentItem()->text(), QString("Mine"));
    // A new preset takes the camera as it stands, here the 900 set by the double click.
    QCOMPARE(s.Work.CurrentModel.Presets.back().CameraZ, 900.0f);
    s.Panel->popuppresets_remove->trigger();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 0);
    // Removing the current preset selects the first row and also applies it, so the camera is back
    // at 2000.
    QCOMPARE(s.ThePreview.Scene.GLCamera.Position.Z, 2000.0f);
  }

  void KeysPlaceTheModelOnlyWhileAllowed() {
    Session& s = *session_;
    s.Panel->SetAdvancedMode(true);
    QVERIFY(s.Panel->btn_defaultposition->isVisible());
    QVERIFY(s.Panel->StatusBarPreview->isVisible());
    // The keys go to the presets list and not to the view, so this also checks that the panel
    // handles keys while one of its children has them. The first press must change nothing, the
    // same press after the menu command moves the model by 0.5.
    QTest::keyClick(s.Panel->presets, 'X', Qt::ShiftModifier);
    QCOMPARE(s.ThePreview.Scene.Player.Position.X, 0.0f);
    s.Panel->mnu_allowkeys->trigger();
    QVERIFY(s.ThePreview.AllowKeys);
    QTest::keyClick(s.Panel->presets, 'X', Qt::ShiftModifier);
    QCOMPARE(s.ThePreview.Scene.Player.Position.X, 0.5f);
    QCOMPARE(s.Panel->StatusPanels[1]->text(), QString("Position=(0.5 0.0 0.0)"));
    QTest::keyClick(s.Panel->presets, 'a');
    QVERIFY(s.ThePreview.Scene.DummyCubeVisible.ShowAxes);
    const QImage axes = s.Grab();
    Keep(axes, "axes");
    // The body can't be mistaken for the axis: its red of 200 is 55 away from 255, far beyond the
    // tolerance.
    QVERIFY(CountNear(axes, Rgb{255, 0, 0}) > 20);
  }

  void OpenGLInformationNamesTheDriver() {
    QString error;
    const auto info = session_->View()->Information(&error);
    QVERIFY2(info.has_value(), qPrintable(error));
    QVERIFY(!info->Vendor.empty());
    QVERIFY(!info->Renderer.empty());
    QVERIFY(!info->Version.empty());
    QVERIFY(!info->Extensions.empty());
  }

  // For every kind of material the offscreen picture (korvane-cli render) is the window's.
  void OffscreenPictureEqualsTheViewForEveryMaterialKind() {
    Session& s = *session_;
    s.Panel->animseq_selection->setCurrentIndex(0);
    struct Kind {
      const char* Name;
      bool Masked, Translucent;
    } kinds[] = {{"opaque", false, false},
                 {"masked", true, false},
                 {"translucent", false, true},
                 // Modulated and two-sided sections are drawn as ordinary ones.
                 {"modulated", false, false},
                 {"two-sided", false, false}};
    for (const Kind& kind : kinds) {
      SectionSlot slot;
      slot.Present = slot.Loaded = true;
      slot.Masked = kind.Masked;
      slot.Translucent = kind.Translucent;
      // The striped bitmap is the only one with a palette, so Paletted follows Masked.
      slot.Paletted = kind.Masked;
      slot.Image =
          std::make_shared<const Bitmap>(kind.Masked ? MaskedStripes(256) : Solid(256, kBody));
      bool last = false;
      // Replaces the head's material straight in the scene. Both renderings below use this same
      // scene, and a refresh in between could put the loaded texture back.
      s.ThePreview.Scene.Actor(1).Material = MaterialForSlot(slot, true, last);
      const QImage window = s.Grab();
      const QImage offscreen =
          RenderPreviewImage(s.ThePreview.Scene, window.width(), window.height())
              .convertToFormat(QImage::Format_RGB32);
      Keep(offscreen, kind.Name);
      int differing = 0, largest = 0;
      for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
          const QRgb a = window.pixel(x, y), b = offscreen.pixel(x, y);
          // A pixel's difference is that of its worst channel. Up to 3 is taken as rounding, and
          // beyond that at most one pixel in 500 may differ, for example 240 of a 300 x 400
          // picture.
          const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
          largest = std::max(largest, d);
          differing += d > 3 ? 1 : 0;
        }
      QVERIFY2(differing <= window.width() * window.height() / 500,
               qPrintable(QString("%1: %2 pixels differ, by up to %3")
                              .arg(kind.Name)
                              .arg(differing)
                              .arg(largest)));
    }
  }

  void OffscreenPictureMatchesTheView() {
    Session& s = *session_;
    s.Panel->animseq_selection->setCurrentIndex(0);
    const QImage picture = RenderPreviewImage(s.ThePreview.Scene, 300, 400);
    Keep(picture, "offscreen");
    QCOMPARE(picture.size(), QSize(300, 400));
    // The bounds are projected for 300 x 400, the size of the picture and not of the window;
    // bounds for another size would not fit it.
    const QRect body = ProjectedBounds(s.ThePreview.Scene, 0, 300, 400);
    QVERIFY(CountNear(picture, kBody, body) > body.width() * body.height() / 10);
    QVERIFY(Near(picture.pixel(32, 32), kTalk));
    QVERIFY(Near(picture.pixel(298, 398), kSilver, 1));
  }

 private:
  // Declared before the session so that the folder outlives it, even if cleanup() has not run.
  TempDir home_;
  std::unique_ptr<Session> session_;
};

QTEST_MAIN(PreviewViewTest)
#include "preview_view_test.moc"
