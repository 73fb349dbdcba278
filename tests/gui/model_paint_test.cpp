// Painting on the model in the real window: the demo project open, "Paint on model" ticked,
// a drag across the figure's chest in the "Front" preset paints the body texture there and
// nowhere else, the flat editor follows, Undo brings the texture back, and with the toggle
// off the left button orbits as before.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest/QtTest>
#include <memory>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/texture_editor_panel.h"
#include "demo/demo_figure.h"
#include "demo/demo_writer.h"
#include "preview/model_pick.h"
#include "preview/preview.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "support/demo_window.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using namespace korvane;

namespace {

// Delivers the event with sendEvent, so the widget's handler has finished when this returns and a
// test can check the result on the next line. button is the one that changed and buttons the ones
// held afterwards: a left press passes LeftButton twice, a move passes NoButton with LeftButton
// held, and a release passes LeftButton with NoButton held.
void SendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
  QApplication::sendEvent(w, &event);
}

// Looks the rectangle up by box name and side in a freshly built figure, so the tests hold no
// texel numbers of their own. It is returned by value. Callers treat X1 and Y1 as just past the
// last texel.
DemoRect TorsoFront() {
  for (const DemoPanel& p : BuildDemoFigure().Panels)
    if (p.Box == "torso" && p.Side == DemoSide::Front) return p.Rect;
  return {};
}

}  // namespace

// The demo is written once, but each test gets a new window from init() and loses it in cleanup().
// Points to press come from Chest(), which projects the mesh through the current camera, and
// results are read straight from the texture's Image and the scene's positions.
class ModelPaintTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qputenv("WINEPREFIX", "");
    // XDG_DATA_HOME is the base folder for a user's data on Linux. It is pointed at a temporary
    // folder here, before init() opens the first window, so that code following the standard
    // leaves the real user's data alone.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path().string()));
    demo_ = WriteDemo((home_.Path() / "program").string());
  }

  void init() {
    window_ = test::OpenDemoWindow(demo_, boxes_, home_.File("no-wine"), {1100, 760}, true);
    QVERIFY(window_);
    panel_ = &window_->PreviewControls();
    // Chest() works out screen points from the scene as it stands at the call, so the pose must
    // hold still between that call and the mouse events.
    panel_->btn_animationstopped->setChecked(true);
    Preview& preview = window_->ThePreview();
    // The preset is found by its caption and its row number is what ApplyPreset takes, so a
    // reordered list still gives the front view.
    for (int row = 0; row < panel_->presets->count(); ++row)
      if (panel_->presets->item(row)->text() == "Front") preview.ApplyPreset(row);
    TextureEditor& editor = window_->Editor().Editor();
    editor.SetTool(EditorTool::Brush);
    editor.SetBrushSize(3);
    editor.SetBrushIntensity(100);
    editor.SetPaintColour({255, 0, 0});
    panel_->View()->update();
    // update() merely schedules a paint. Running the event loop for 50 ms gives it time to happen
    // before the test sends its events.
    QTest::qWait(50);
  }

  void cleanup() {
    // Both flags are cleared before close(), because the tests leave real edits behind and the
    // window should not close with them marked as unsaved work.
    window_->Work().ProjectModified = false;
    for (TObjetoTextura* t : {window_->ThePreview().ShownTexture(1)})
      if (t) t->Modified = false;
    window_->close();
    // The window goes before the log and the answers are emptied, so anything its closing adds to
    // them is cleared as well and the next test starts with none.
    window_.reset();
    boxes_.Log.clear();
    boxes_.Answers.clear();
  }

  void ADragAcrossTheChestPaintsTheBodyTextureThereAndUndoRestoresIt() {
    Preview& preview = window_->ThePreview();
    PreviewView* view = panel_->View();
    TObjetoTextura* body = preview.ShownTexture(1);
    QVERIFY(body && body->Image);
    // Held by value, because the stroke changes the texture's picture. It serves both the texel by
    // texel count and the check after Undo.
    const Bitmap before = *body->Image;
    const Vector3f camera = preview.Scene.GLCamera.Position;

    panel_->cbPaintOnModel->setChecked(true);
    // The two points lie 16 pixels apart on one line. With 16 steps each move advances one pixel:
    // step 4 lands at a + 4. The loop stops at step 15 and the release supplies the last point, b.
    const QPointF a = Chest(-8), b = Chest(8);
    QElapsedTimer clock;
    SendMouse(view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    constexpr int moves = 16;
    qint64 handling = 0, drawing = 0;
    for (int i = 1; i < moves; ++i) {
      clock.start();
      SendMouse(view, QEvent::MouseMove, a + (b - a) * i / moves, Qt::NoButton, Qt::LeftButton);
      handling += clock.nsecsElapsed();
      clock.start();
      // repaint() draws at once, where update() would leave it to the event loop, so the drawing
      // time falls inside this clock reading. The sums are in nanoseconds: dividing by 1e6 gives
      // milliseconds, and by 15 the mean for one move.
      view->repaint();
      drawing += clock.nsecsElapsed();
    }
    SendMouse(view, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    qInfo("pointer move to picture: %.2f ms handling the move, %.2f ms drawing (view %dx%d)",
          handling / 1e6 / (moves - 1), drawing / 1e6 / (moves - 1), view->width(), view->height());

    QCOMPARE(preview.Scene.GLCamera.Position, camera);  // painting does not orbit
    QVERIFY(body->Modified);
    QCOMPARE(window_->Editor().Editor().Texture(),
             body);  // the flat editor follows
    const DemoRect torso = TorsoFront();
    int red = 0, outside = 0;
    for (int y = 0; y < before.Height(); ++y)
      for (int x = 0; x < before.Width(); ++x) {
        // Unchanged texels are skipped, so the two counters split just the changed ones. A changed
        // texel at X1 or Y1 already counts as outside.
        if (body->Image->Pixel(x, y) == before.Pixel(x, y)) continue;
        const bool in = x >= torso.X0 && x < torso.X1 && y >= torso.Y0 && y < torso.Y1;
        (in ? red : outside) += 1;
      }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    QCOMPARE(outside, 0);

    // One step of the history: undone, the texture is as it was, unmodified; redone, painted.
    const Bitmap painted = *body->Image;
    // The press, 15 moves and the release must form a single history entry, since one click below
    // has to bring back the whole picture. Undo goes through the editor's button and redo through
    // the window's action, so both ways in must reach the same history.
    QCOMPARE(window_->Action("edit.undo")->text(), QString("Undo Paint Stroke"));
    window_->Editor().btn_undo->click();
    QVERIFY(body->Image->Pixels() == before.Pixels());
    QVERIFY(!body->Modified);
    window_->Action("edit.redo")->trigger();
    QVERIFY(body->Image->Pixels() == painted.Pixels());
    QVERIFY(body->Modified);
  }

  // While the left button paints, the middle one (and Alt+left) turns the camera and
  // Shift+middle pans; none of them paints, and the status bar says which does what.
  void WhilePaintingTheMiddleButtonMovesTheCamera() {
    Preview& preview = window_->ThePreview();
    PreviewView* view = panel_->View();
    // setChecked() emits toggled only when the state changes. Unticking first makes sure the next
    // line is a real change, whatever state the box started in, so the message is shown anew.
    panel_->cbPaintOnModel->setChecked(false);
    panel_->cbPaintOnModel->setChecked(true);
    QVERIFY(window_->statusBar()->currentMessage().contains("middle drag turns the camera"));
    TObjetoTextura* body = preview.ShownTexture(1);
    const Bitmap before = *body->Image;
    const struct {
      const char* Name;
      Qt::MouseButton Button;
      Qt::KeyboardModifiers Modifiers;
      bool Pans;
    } drags[] = {{"middle", Qt::MiddleButton, {}, false},
                 {"Shift+middle", Qt::MiddleButton, Qt::ShiftModifier, true},
                 {"Alt+left", Qt::LeftButton, Qt::AltModifier, false}};
    for (const auto& d : drags) {
      // Camera and target are read again for each row because the drag before has moved one of
      // them. The start point is recomputed for the same reason, while the picture is compared
      // with the one from before the loop.
      const Vector3f camera = preview.Scene.GLCamera.Position;
      const Vector3f target = preview.Scene.DummyCubeTarget.Position;
      const QPointF a = Chest(-8);
      SendMouse(view, QEvent::MouseButtonPress, a, d.Button, d.Button, d.Modifiers);
      // Five moves of 8 pixels end at a + 40, which is also where the release comes, so the
      // release adds no distance.
      for (int i = 1; i <= 5; ++i)
        SendMouse(view, QEvent::MouseMove, a + QPointF(8 * i, 0), Qt::NoButton, d.Button,
                  d.Modifiers);
      SendMouse(view, QEvent::MouseButtonRelease, a + QPointF(40, 0), d.Button, Qt::NoButton,
                d.Modifiers);
      // A pan moves what the camera looks at; an orbit moves the camera round it.
      QVERIFY2(!(preview.Scene.DummyCubeTarget.Position == target) == d.Pans, d.Name);
      // For the pan row Pans is true, so the camera's own Position must stay equal while the
      // target's changes. For the two orbit rows both expectations are reversed.
      QVERIFY2(!(preview.Scene.GLCamera.Position == camera) == !d.Pans, d.Name);
      QVERIFY2(body->Image->Pixels() == before.Pixels(), d.Name);
    }
  }

  void WithTheToggleOffTheLeftButtonOrbits() {
    Preview& preview = window_->ThePreview();
    PreviewView* view = panel_->View();
    TObjetoTextura* body = preview.ShownTexture(1);
    const Bitmap before = *body->Image;
    const Vector3f camera = preview.Scene.GLCamera.Position;
    panel_->cbPaintOnModel->setChecked(false);
    const QPointF a = Chest(-8);
    SendMouse(view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
      SendMouse(view, QEvent::MouseMove, a + QPointF(8 * i, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, a + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
    // The same 40 pixel drag that would paint with the box ticked must now move the camera, and
    // the next line checks that it left the pixels alone.
    QVERIFY(!(preview.Scene.GLCamera.Position == camera));
    QVERIFY(body->Image->Pixels() == before.Pixels());

    // The M key toggles painting.
    view->setFocus();
    // The box was unticked above, so finding it ticked afterwards shows that the key flipped it.
    // The key goes to the window while the view has the focus.
    QTest::keyClick(window_.get(), Qt::Key_M);
    QVERIFY(panel_->cbPaintOnModel->isChecked());
  }

 private:
  // A point on the chest's front in view pixels, dx to the viewer's right of its middle.
  QPointF Chest(double dx) {
    Preview& preview = window_->ThePreview();
    PreviewView* view = panel_->View();
    ModelPicker picker;
    // Prepared afresh on each call with the view's present size and scene, so the result stays on
    // the chest after an orbit or a pan.
    picker.Prepare(preview.Scene, view->width(), view->height());
    const SceneActor& body = preview.Scene.Actors[kDemoBody];
    const DemoRect torso = TorsoFront();
    double sx = 0, sy = 0;
    int n = 0;
    for (size_t face = 0; face < body.Mesh.FaceCount; ++face) {
      const float* uv = body.Mesh.TexCoords.data() + face * 6;
      // A face has six floats, u and v for each of three corners, hence the stride of 6. The mean
      // of the corners is the face's centre, and the texel under it decides whether the face
      // belongs to the torso's front.
      Texel t = TexelAt((uv[0] + uv[2] + uv[4]) / 3, (uv[1] + uv[3] + uv[5]) / 3, 256, 256);
      if (t.X < torso.X0 || t.X >= torso.X1 || t.Y < torso.Y0 || t.Y >= torso.Y1) continue;
      auto c = *picker.ScreenCorners(kDemoBody, face);
      // Corners count once for each face that uses them. Two triangles sharing a diagonal, with x
      // of 100, 100, 140 and 140, 140, 100, sum to 720 over 6 corners, giving the middle, 120.
      for (const auto& corner : c) sx += corner[0], sy += corner[1], ++n;
    }
    // With no matching face the division below would be by zero, so the point (0, 0) is returned
    // instead.
    if (n == 0) return {};
    return {sx / n + dx, sy / n};
  }

  // Members are destroyed in reverse order, so window_ goes before the dialogs and folders it was
  // opened with. Keep it declared after them.
  test::TempDir home_, data_;
  DemoOutput demo_;
  test::ScriptedDialogs boxes_;
  std::unique_ptr<Tmain_unificada> window_;
  PreviewPanel* panel_ = nullptr;
};

QTEST_MAIN(ModelPaintTest)
#include "model_paint_test.moc"
