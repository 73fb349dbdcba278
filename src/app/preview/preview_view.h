// The 3D view of the preview (GLSceneViewer1): draws Preview's scene, hands mouse and wheel
// input to Preview's handlers, and runs the cadencer on a timer while the scene's cadencer
// is enabled.
#pragma once

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/preview/face_pick_buffer.h"
#include "app/preview/preview_renderer.h"
#include "editor/model_stroke.h"

class QTimer;

namespace korvane {

class Dialogs;
class ModelPainter;
class Preview;

class PreviewView : public QOpenGLWidget {
  Q_OBJECT

 public:
  // The milliseconds between two cadencer ticks (the actors' own intervals decide the pace):
  // 30 frames a second keep a playing animation smooth and leave a software renderer most
  // of a core.
  static constexpr int kCadencerTickMs = 33;

  PreviewView(Preview& preview, Dialogs& dialogs, QWidget* parent = nullptr);
  ~PreviewView() override;

  // After anything changed the scene: repaints, and starts or stops the cadencer timer as
  // the scene's cadencer says.
  void SceneChanged();
  bool CadencerRunning() const;
  // Frames drawn since the view was made: the view draws only when something changed.
  long FramesDrawn() const { return framesDrawn_; }
  // One cadencer tick of the given length, as the timer runs it.
  void Tick(double seconds);

  // The driver's description; makes the view's context current (or a short-lived one when
  // the view has not been shown yet). nullopt with the reason when there is no OpenGL.
  std::optional<OpenGLInfo> Information(QString* error = nullptr);
  // Why the view draws nothing (no OpenGL 2 functions); empty when it draws.
  const QString& FailureText() const { return failure_; }

  // Painting on the model: while settings() answers (a painting tool, "Paint on model"
  // checked), the left button paints through painter instead of orbiting (Alt+left still
  // orbits) and the brush outline follows the pointer.
  void SetModelPainting(ModelPainter* painter,
                        std::function<std::optional<StrokeSettings>()> settings);
  // Which face the view draws at a pixel, through its face buffer (the context is made
  // current for it); nullopt when the driver offers no framebuffer for it.
  class Faces;

 signals:
  // The camera moved by mouse or wheel.
  void CameraMoved();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Runs a handler; an error it raises is shown in a box and the view goes on.
  void Guard(const std::function<void()>& body);
  void ReleaseGL();
  bool PaintingApplies(const QMouseEvent& event) const;
  void PrepareFaces();
  void DrawBrushOutline();

  Preview& preview_;
  Dialogs& dialogs_;
  PreviewRenderer renderer_;
  QTimer* cadencer_ = nullptr;
  QElapsedTimer clock_;
  QString failure_;
  QMetaObject::Connection contextWatch_;

  ModelPainter* painter_ = nullptr;
  std::function<std::optional<StrokeSettings>()> paintSettings_;
  std::unique_ptr<Faces> faces_;
  bool painting_ = false;
  long framesDrawn_ = 0;
};

}  // namespace korvane
