#include "app/preview/preview_view.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>
#include <QWheelEvent>
#include <exception>

#include "platform/dialogs.h"
#include "preview/camera.h"
#include "preview/preview.h"

namespace korvane {

namespace {

PointerState StateOf(const QMouseEvent& event) {
  PointerState s;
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

PreviewView::PreviewView(Preview& preview, Dialogs& dialogs, QWidget* parent)
    : QOpenGLWidget(parent), preview_(preview), dialogs_(dialogs) {
  setObjectName("GLSceneViewer1");
  setMinimumSize(330, 480);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMouseTracking(true);  // LastMouseX/Y follow the pointer also without buttons
  setFocusPolicy(Qt::ClickFocus);
  QSurfaceFormat surface = format();
  surface.setDepthBufferSize(24);
  surface.setSamples(4);
  setFormat(surface);
  cadencer_ = new QTimer(this);
  cadencer_->setObjectName("GLCadencer1");
  cadencer_->setInterval(kCadencerTickMs);
  connect(cadencer_, &QTimer::timeout, this, [this] {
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
  if (!renderer_.Initialized() || !context()) return;
  makeCurrent();
  renderer_.Release();
  doneCurrent();
}

void PreviewView::Guard(const std::function<void()>& body) {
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
    clock_.invalidate();
  }
  update();
}

bool PreviewView::CadencerRunning() const {
  return cadencer_->isActive();
}

void PreviewView::Tick(double seconds) {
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
    failure_ = QString::fromUtf8(error.what());
  }
  disconnect(contextWatch_);
  contextWatch_ =
      connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseGL(); });
}

void PreviewView::paintGL() {
  const qreal ratio = devicePixelRatioF();
  renderer_.Render(preview_.Scene, width(), height(), static_cast<int>(width() * ratio + 0.5),
                   static_cast<int>(height() * ratio + 0.5));
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  preview_.MouseDown(p.x(), p.y());
  event->accept();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const PointerState state = StateOf(*event);
  Guard([&] { preview_.MouseMove(p.x(), p.y(), state); });
  if (state.Left || state.Right) {
    update();
    emit CameraMoved();
  }
  event->accept();
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) preview_.MouseUp();
  event->accept();
}

void PreviewView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0) {
    Guard([&] { preview_.MouseWheel(delta); });
    update();
    emit CameraMoved();
  }
  event->accept();
}

std::optional<OpenGLInfo> PreviewView::Information(QString* error) {
  try {
    if (context() && context()->isValid()) {
      makeCurrent();
      OpenGLInfo info = QueryOpenGLInfo(*context());
      doneCurrent();
      return info;
    }
    QOpenGLContext temporary;
    QOffscreenSurface surface;
    if (!temporary.create()) throw OpenGLError("No OpenGL context could be created");
    surface.setFormat(temporary.format());
    surface.create();
    if (!surface.isValid() || !temporary.makeCurrent(&surface))
      throw OpenGLError("No OpenGL surface could be created");
    OpenGLInfo info = QueryOpenGLInfo(temporary);
    temporary.doneCurrent();
    return info;
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return std::nullopt;
  }
}

}  // namespace korvane
