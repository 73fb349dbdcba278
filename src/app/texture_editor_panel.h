// The texture editor's panel on the "Skin Editor" page: the picture in a scroll box, the tool
// buttons, Save, Revert and Undo, the zoom list, the colour button and the brush and wire
// sliders. It turns pointer events and clicks into calls on the editor core and paints the
// core's picture; what the rest of the window reruns afterwards it learns from the signals.
#pragma once

#include <functional>

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QToolButton>
#include <QWidget>
#include <optional>

#include "editor/texture_editor.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QSlider;
class QScrollArea;

namespace korvane {

class Dialogs;
class HeaderLabel;
class TModeloPart;
class ValueSlider;
struct TObjetoTextura;

// The drawn icon of a paint tool by its tab index.
QIcon PaintToolIcon(int tool, const QPalette& palette);

// Shows the editor's picture at a scale (each texture pixel a square, no smoothing) with the
// brush outline under the pointer, and reports pointer events on it in texture pixels, with
// any mouse button.
class TexturePicture : public QWidget {
  Q_OBJECT

 public:
  explicit TexturePicture(QWidget* parent);
  // Shows a copy of the bitmap's pixels: call again after every change of the bitmap. The copy
  // keeps a repaint safe when the bitmap is replaced while an event loop runs (a message box
  // in the middle of a texture refresh, an error between a rebuild and its notice).
  void SetPicture(const Bitmap& picture);
  // Screen pixels per texture pixel; the widget takes the scaled size.
  void SetScale(double scale);
  double Scale() const { return scale_; }
  // The outline drawn under the pointer; 0 draws none.
  void SetBrushSize(int size);
  QSize sizeHint() const override { return size(); }
  QSize PictureSize() const { return image_.size(); }
  // A widget position in texture pixels (rounded down).
  QPoint ToTexture(QPointF position) const;

 signals:
  void Pressed(int x, int y, Qt::KeyboardModifiers modifiers);
  void Moved(int x, int y);
  void Released(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Resize();
  // The outline's box on the widget for the pointer at a texture pixel.
  QRectF OutlineBox(QPoint pixel) const;
  void MovePointer(std::optional<QPoint> pixel);

  QImage image_;
  double scale_ = 1;
  int brushSize_ = 0;
  std::optional<QPoint> pointer_;  // texture pixel under the pointer
};

// The paint colour: a click opens the colour dialog; the drop-down offers the named and
// system colours and "Custom Color". Any choice becomes plain red, green and blue bytes.
class PaintColorButton : public QToolButton {
  Q_OBJECT

 public:
  PaintColorButton(Dialogs& dialogs, QWidget* parent);
  Rgb Color() const { return color_; }
  // Shows the colour; emits nothing.
  void SetColor(Rgb color);

 signals:
  void ColorChosen(Rgb color);

 private:
  void Choose(Rgb color);
  void ChooseCustom();

  Dialogs& dialogs_;
  Rgb color_{0, 0, 0};
};

class TextureEditorPanel : public QFrame {
  Q_OBJECT

 public:
  // Messages (a refused save, a revert that cannot read its file) go through dialogs.
  TextureEditorPanel(Dialogs& dialogs, QWidget* parent = nullptr);
  ~TextureEditorPanel() override;

  // A texture node became the selection: the zoom kept, the tool panel shown, the
  // painting rows only for a 24-bit Image, the picture shown. The panel keeps the pointers
  // until the next SetTexture or Clear: call Clear before freeing the texture.
  void SetTexture(TObjetoTextura* texture, const TModeloPart* section);
  // Any other node, or the tree emptied: picture cleared, tool panel hidden, panel disabled.
  void Clear();
  // Shows the current texture again (after its Image was replaced elsewhere).
  void ShowTexture();
  // Paint colour black, brush size 15, intensity 50, zoom "1X", tool "Brush".
  void SetEditorDefaults();

  TextureEditor& Editor() { return editor_; }
  // What "Undo" does: the window's undo history when set, else the editor's one-step undo.
  std::function<void()> UndoHandler;
  // The picture's scale: the zoom list's factor, or what "Fit" computes.
  double ZoomFactor() const { return ImageEditor->Scale(); }
  // Picks a zoom entry by its text ("Fit", "1/2X", "2X", ...); unknown texts are ignored.
  void SetZoomText(const QString& text);
  // One entry closer (steps above 0) or farther, keeping the texture pixel under anchor (a
  // point of the scroll box's viewport) in place.
  void StepZoom(int steps, QPoint anchor);
  // The tool by its tab index, as a click on its button.
  void SelectTool(int index);
  // Ctrl+plus / Ctrl+minus: one entry closer or farther, around the pointer while it is over
  // the picture's box, else around the box's middle.
  void ZoomFromKeyboard(int steps);
  // "[" and "]": the brush size about a tenth smaller or larger.
  void StepBrushSize(int steps);
  // The brush sizes the slider offers, in texels on the flat picture.
  static constexpr int kMaxBrushSize = 512;

  HeaderLabel* Header = nullptr;
  QScrollArea* ScrollBoxEditor = nullptr;
  TexturePicture* ImageEditor = nullptr;
  QWidget* ToolPanel = nullptr;
  QWidget* PaintingRow = nullptr;
  QButtonGroup* PaintTools = nullptr;
  QToolButton* btn_save = nullptr;
  QToolButton* btn_revert = nullptr;
  QToolButton* btn_undo = nullptr;
  QComboBox* cb_zoom = nullptr;
  PaintColorButton* btn_color = nullptr;
  ValueSlider* sb_brushsize = nullptr;
  ValueSlider* sb_brushintensity = nullptr;
  QSlider* tbWire = nullptr;
  QLabel* WireValue = nullptr;

 signals:
  // A stroke finished or Undo exchanged the images (the texture is marked Modified): rerun
  // palette generation, redraw the preview's textures, mark the project modified.
  void Edited();
  // The texture file was written: rerun palette generation; renamed: the texture points at a
  // new file, which marks the project modified.
  void Saved(bool renamed);
  // The texture was read back from its file: rerun palette generation and redraw the
  // preview's textures; the project is not marked modified.
  void Reverted();
  // A stroke in progress changed the image: the preview may show it at once.
  void StrokeChanged();
  // The tool changed (a click, a shortcut).
  void ToolChanged(int index);

 private:
  void BuildTools();
  void PictureChanged();
  void UpdateScrollBars();
  // The picture's scale from the zoom list (and the viewport for "Fit").
  void ApplyZoom();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The picture's pointer events, in texture pixels (also outside the picture: a stroke that
  // starts beside it paints where it crosses it).
  void PicturePressed(QPoint texel, Qt::KeyboardModifiers modifiers);
  void PictureMoved(QPoint texel);
  void PictureReleased(QPoint texel);
  // Middle drag, and a drag with Space held, move the picture in its box. True when the
  // event was taken for that.
  bool PanEvent(QEvent* event);
  // A press, move or release on the box beside the picture, handed on as the picture's own.
  bool BesidePictureEvent(QEvent* event);
  // Space held over the box turns the left button into panning, as in paint programs.
  bool SpaceEvent(QObject* watched, QEvent* event);
  // Where the pointer is over the picture's box (its viewport's coordinates), if it is.
  void TrackPointer(QObject* watched, QEvent* event);
  void ShowPanCursor();
  void SetEditable(bool editable);
  // Runs a handler; an error it raises is shown as a message, and the panel goes on.
  template <typename F>
  void Guarded(F&& handler);

  Dialogs& dialogs_;
  TextureEditor editor_;
  // The pointer's last global position while a pan goes on.
  std::optional<QPoint> panFrom_;
  bool spaceHeld_ = false;
  std::optional<QPoint> pointerInBox_;
};

}  // namespace korvane
