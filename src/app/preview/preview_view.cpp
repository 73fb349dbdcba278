/*
 * Shows the preview scene in an OpenGL widget and turns pointer and wheel input into camera moves
 * or paint strokes. A left press that starts a stroke sets painting_, and moves then go to the
 * painter until that button is released. SceneChanged starts or stops a timer to match the scene's
 * cadencer flag, and its ticks advance Preview by the time measured. Handlers report errors
 * through Guard and request a repaint with update(). ReleaseGL frees the GL objects when the view
 * or its context goes away.
 */
#include "app/preview/preview_view.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "platform/dialogs.h"
#include "preview/camera.h"
#include "preview/model_painter.h"
#include "preview/preview.h"

namespace korvane {

namespace {

PointerState StateOf(const QMouseEvent& event) {
  PointerState s;
  // buttons() is the set held down, which move events need; button() names only the one that
  // changed and is empty for a move.
  const Qt::MouseButtons buttons = event.buttons();
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  s.Left = buttons & Qt::LeftButton;
  s.Right = buttons & Qt::RightButton;
  s.Middle = buttons & Qt::MiddleButton;
  s.Shift = modifiers & Qt::ShiftModifier;
  s.Ctrl = modifiers & Qt::ControlModifier;
  s.Alt = modifiers & Qt::AltModifier;
  return s;
}

}  // namespace

// The view's face buffer as the painter asks for it; falls back to nothing (the painter then
// picks on the CPU) when the driver has no framebuffer for it.
class PreviewView::Faces : public FaceSource {
 public:
  explicit Faces(PreviewView& view) : view_(view) {}
  bool Usable() const { return usable_; }
  void Capture(int left, int top, int right, int bottom) override {
    if (!usable_ || !view_.context()) return;
    // The painter asks for faces from mouse handlers, where Qt has not made the context current as
    // it does for paintGL.
    view_.makeCurrent();
    try {
      buffer_.Capture(*view_.context(), view_.preview_.Scene, view_.width(), view_.height(), left,
                      top, right, bottom);
    } catch (const OpenGLError&) {
      // One failure switches the buffer off for good; PrepareFaces then passes null instead of
      // this object.
      usable_ = false;
    }
    view_.doneCurrent();
  }
  std::pair<int, size_t> At(int x, int y) const override {
    FaceId id = buffer_.At(x, y);
    return {id.ActorIndex, id.Face};
  }
  void Release() {
    if (!view_.context()) return;
    view_.makeCurrent();
    buffer_.Release();
    view_.doneCurrent();
  }

 private:
  PreviewView& view_;
  FacePickBuffer buffer_;
  bool usable_ = true;
};

PreviewView::PreviewView(Preview& preview, Dialogs& dialogs, QWidget* parent)
    : QOpenGLWidget(parent), preview_(preview), dialogs_(dialogs) {
  setObjectName("GLSceneViewer1");
  setMinimumSize(330, 480);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMouseTracking(true);  // LastMouseX/Y follow the pointer also without buttons
  setFocusPolicy(Qt::ClickFocus);
  // The format has to be set before the widget creates its context, as later changes would not
  // reach it.
  QSurfaceFormat surface = format();
  surface.setDepthBufferSize(24);
  surface.setSamples(4);
  setFormat(surface);
  cadencer_ = new QTimer(this);
  cadencer_->setObjectName("GLCadencer1");
  cadencer_->setInterval(kCadencerTickMs);
  connect(cadencer_, &QTimer::timeout, this, [this] {
    // Measured time, not the nominal interval, drives the animation, so late ticks do not slow it
    // down: 40 ms pass as 0.04. A clock that is not running yet gives 0.
    const double seconds = clock_.isValid() ? clock_.restart() / 1000.0 : 0.0;
    if (!clock_.isValid()) clock_.start();
    Tick(seconds);
  });
}

PreviewView::~PreviewView() {
  // The base class destroys the context after this destructor has run; its notice must not
  // reach a half-destroyed view.
  disconnect(contextWatch_);
  ReleaseGL();
}

void PreviewView::ReleaseGL() {
  // The face buffer goes first and regardless of the renderer's state, since the check below
  // returns early if the renderer never initialized or was already released.
  if (faces_) faces_->Release();
  if (!renderer_.Initialized() || !context()) return;
  makeCurrent();
  renderer_.Release();
  doneCurrent();
}

void PreviewView::SetModelPainting(ModelPainter* painter,
                                   std::function<std::optional<StrokeSettings>()> settings) {
  painter_ = painter;
  paintSettings_ = std::move(settings);
  // The face source is created once and kept when the painter or the settings hook is replaced.
  if (!faces_) faces_ = std::make_unique<Faces>(*this);
}

bool PreviewView::PaintingApplies(const QMouseEvent& event) const {
  // Holding Alt leaves the drag to the camera. The settings hook is asked last, and an empty
  // answer means there is nothing to paint with.
  return painter_ && paintSettings_ && preview_.PanelEnabled &&
         !(event.modifiers() & Qt::AltModifier) && paintSettings_().has_value();
}

void PreviewView::PrepareFaces() {
  // Runs before every painter call that takes a position, because the view may have been resized
  // or the face buffer switched off since the last one.
  painter_->SetView(width(), height(), faces_ && faces_->Usable() ? faces_.get() : nullptr);
}

void PreviewView::DrawBrushOutline() {
  if (!painter_ || !painter_->Outline()) return;
  const BrushOutline& o = *painter_->Outline();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // The 3 pixel dark ring under the 1 pixel light one leaves a dark rim on both sides, visible on
  // light and dark models alike.
  painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
  painter.drawEllipse(QPointF(o.X, o.Y), o.Radius, o.Radius);
  painter.setPen(QPen(QColor(255, 255, 255, 230), 1));
  painter.drawEllipse(QPointF(o.X, o.Y), o.Radius, o.Radius);
}

void PreviewView::Guard(const std::function<void()>& body) {
  // Qt does not support exceptions passing through its event handlers, so they end here in a
  // dialog.
  try {
    body();
  } catch (const std::exception& error) {
    dialogs_.MessageBox(error.what(), "Korvane", MsgIcon::Error);
  }
}

void PreviewView::SceneChanged() {
  const bool run = preview_.Scene.GLCadencer1.Enabled;
  if (run && !cadencer_->isActive()) {
    clock_.start();
    cadencer_->start();
  } else if (!run && cadencer_->isActive()) {
    cadencer_->stop();
    // An invalid clock keeps the pause from counting as elapsed time when the animation resumes.
    clock_.invalidate();
  }
  update();
}

bool PreviewView::CadencerRunning() const {
  return cadencer_->isActive();
}

void PreviewView::Tick(double seconds) {
  // The flag may have been cleared since the timer started; SceneChanged then stops the timer and
  // no time is passed on.
  if (!preview_.Scene.GLCadencer1.Enabled) {
    SceneChanged();
    return;
  }
  preview_.Progress(seconds);
  update();
}

void PreviewView::initializeGL() {
  // A widget moved to another window gets a new context; the old one released the textures
  // as it went (aboutToBeDestroyed).
  failure_.clear();
  try {
    renderer_.Initialize(*context());
  } catch (const std::exception& error) {
    // The error is kept as text. The renderer stays uninitialized, so Render draws nothing.
    failure_ = QString::fromUtf8(error.what());
  }
  // Drops the watch on the previous context, so only the current one can trigger a release.
  disconnect(contextWatch_);
  contextWatch_ =
      connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseGL(); });
}

void PreviewView::paintGL() {
  ++framesDrawn_;
  const qreal ratio = devicePixelRatioF();
  // Adding 0.5 rounds to the nearest device pixel: a width of 333 at a ratio of 1.5 gives 500. The
  // outline follows because Render clears the picture.
  renderer_.Render(preview_.Scene, width(), height(), static_cast<int>(width() * ratio + 0.5),
                   static_cast<int>(height() * ratio + 0.5));
  DrawBrushOutline();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Preview hears of every press, including those that go on to paint.
  preview_.MouseDown(p.x(), p.y());
  if (event->button() == Qt::LeftButton && PaintingApplies(*event)) {
    const StrokeSettings settings = *paintSettings_();
    Guard([&] {
      PrepareFaces();
      // The half pixel aims at the pixel's centre. What Press returns decides whether the
      // following moves paint.
      painting_ = painter_->Press(p.x() + 0.5, p.y() + 0.5, settings);
    });
    update();
  }
  event->accept();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  PointerState state = StateOf(*event);
  // A drag across the whole view turns the model half round.
  state.OrbitDegreesPerPixel = 180.0 / std::max(1, width());
  if (painting_) {
    // The right button still pans while the left one paints; the stroke follows the model.
    if (state.Right) Guard([&] { preview_.MouseMove(p.x(), p.y(), state); });
    // MouseMove is skipped here unless the right button is down, so the last pointer position is
    // stored by hand.
    preview_.LastMouseX = p.x();
    preview_.LastMouseY = p.y();
    Guard([&] {
      PrepareFaces();
      painter_->Move(p.x() + 0.5, p.y() + 0.5);
    });
    update();
    if (state.Right) emit CameraMoved();
    event->accept();
    return;
  }
  // With the left button down a painting press found nothing: no orbit either.
  const bool paintMode = state.Left && !state.Alt && painter_ && PaintingApplies(*event);
  if (!paintMode) Guard([&] { preview_.MouseMove(p.x(), p.y(), state); });
  // The brush outline follows the pointer only while neither the left nor the right button is
  // held.
  if (painter_ && paintSettings_ && !state.Left && !state.Right) {
    if (std::optional<StrokeSettings> settings = paintSettings_()) {
      Guard([&] {
        PrepareFaces();
        painter_->Hover(p.x() + 0.5, p.y() + 0.5, settings->Size);
      });
      update();
    } else if (painter_->Outline()) {
      // The settings have gone since the outline was last shown, so it is removed.
      painter_->Leave();
      update();
    }
  }
  // Plain hovering and a left drag in paint mode do not turn the camera, so they send no signal.
  if ((state.Left && !paintMode) || state.Right || state.Middle) {
    update();
    emit CameraMoved();
  }
  event->accept();
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
  if (painting_ && event->button() == Qt::LeftButton) {
    // Cleared before the painter runs, so an error in Release cannot leave the view stuck in a
    // stroke.
    painting_ = false;
    const QPoint p = event->position().toPoint();
    Guard([&] {
      PrepareFaces();
      painter_->Release(p.x() + 0.5, p.y() + 0.5);
    });
    update();
  }
  // buttons() no longer includes the released button; MouseUp therefore waits until the last one
  // is up.
  if (event->buttons() == Qt::NoButton) preview_.MouseUp();
  event->accept();
}

void PreviewView::leaveEvent(QEvent* event) {
  if (painter_ && painter_->Outline()) {
    painter_->Leave();
    update();
  }
  QOpenGLWidget::leaveEvent(event);
}

void PreviewView::wheelEvent(QWheelEvent* event) {
  // Qt gives 120 for a usual wheel notch, so one notch up reaches Preview as -120. Purely
  // horizontal scrolling gives 0 and is ignored.
  const int delta = event->angleDelta().y();
  if (delta != 0) {
    // Wheel up brings the camera closer, as in other 3D and paint programs.
    Guard([&] { preview_.MouseWheel(-delta); });
    update();
    emit CameraMoved();
  }
  event->accept();
}

std::optional<OpenGLInfo> PreviewView::Information(QString* error) {
  try {
    // The view's own context is preferred. Before it exists, a temporary one on an offscreen
    // surface answers instead.
    if (context() && context()->isValid()) {
      makeCurrent();
      OpenGLInfo info = QueryOpenGLInfo(*context());
      doneCurrent();
      return info;
    }
    QOpenGLContext temporary;
    QOffscreenSurface surface;
    if (!temporary.create()) throw OpenGLError("No OpenGL context could be created");
    // The surface takes the format the context actually received, so the two are compatible.
    surface.setFormat(temporary.format());
    surface.create();
    if (!surface.isValid() || !temporary.makeCurrent(&surface))
      throw OpenGLError("No OpenGL surface could be created");
    OpenGLInfo info = QueryOpenGLInfo(temporary);
    temporary.doneCurrent();
    return info;
  } catch (const std::exception& e) {
    // The caller may pass null if the empty result is enough.
    if (error) *error = QString::fromUtf8(e.what());
    return std::nullopt;
  }
}

}  // namespace korvane
