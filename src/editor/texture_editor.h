// The texture editor without its window: paint strokes blended into the selected texture's
// working image, the colour picker, the one-step undo, save and revert, and the picture the
// window shows (the image with the wire overlay, zoomed). The window turns pointer events and
// button clicks into calls and paints Picture(); the hooks tell its owner what to rerun.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/bitmap.h"
#include "image/shared_bitmap.h"

namespace korvane {

class Dialogs;
class TModeloPart;
struct TObjetoTextura;

// The tool tabs, in tab order; the first four are PaintBlend's modes.
enum class EditorTool : int { Brush = 0, Tint = 1, Lighten = 2, Darken = 3, Picker = 4 };

// The stroke mask's grey level for a brush intensity of 1 to 100: 50 gives 127, 100 gives 255.
uint8_t BrushGrey(int intensity);
// Paints (grey, grey, grey) into the 24-bit bitmap over the pixels the platform's filled
// ellipse in the box (x1, y1)-(x2, y2) covers: those whose centres lie inside the ellipse
// inscribed in the box, the right and bottom edges excluded. Clipped to the bitmap.
void FillEllipse(Bitmap& bitmap, int x1, int y1, int x2, int y2, uint8_t grey);
// One dab of a brush of the given size at image pixel (x, y): below 3 the size-by-size square
// whose top-left pixel is (x, y), otherwise a disc centred on the point. Overwrites.
void StampDab(Bitmap& mask, int x, int y, int size, uint8_t grey);

class TextureEditor {
 public:
  explicit TextureEditor(Dialogs& dialogs);
  TextureEditor(const TextureEditor&) = delete;
  TextureEditor& operator=(const TextureEditor&) = delete;

  // A texture node became the selection: the zoom goes back to 1 and the texture is shown.
  // section is the texture's section (for Revert's conversion); may be null. The editor keeps
  // both pointers until the next SetTexture or Clear: call Clear before freeing the texture.
  void SetTexture(TObjetoTextura* texture, const TModeloPart* section);
  // Any other node, or the tree emptied: nothing shown, nothing edited.
  void Clear();
  TObjetoTextura* Texture() const { return texture_; }
  // A texture is selected and its Image is held at 24 bits per pixel.
  bool EditableTexture() const;

  // Tool settings; setters clamp to the controls' ranges.
  EditorTool Tool() const { return tool_; }
  void SetTool(EditorTool tool) { tool_ = tool; }
  int BrushSize() const { return brushSize_; }
  void SetBrushSize(int size);
  int BrushIntensity() const { return brushIntensity_; }
  void SetBrushIntensity(int intensity);
  Rgb PaintColour() const { return paintColour_; }
  void SetPaintColour(Rgb colour) { paintColour_ = colour; }
  // Zoom factor 1, 2 or 4 (other values are refused); both setters show the texture again.
  int Zoom() const { return zoom_; }
  void SetZoom(int factor);
  int WireOverlay() const { return wireOverlay_; }
  void SetWireOverlay(int percent);

  // Pointer events at a position on the shown (zoomed) picture, any mouse button. A move
  // paints the whole segment from the previous position.
  void Press(int x, int y);
  void Move(int x, int y);
  void Release(int x, int y);
  bool Stroking() const { return stroking_; }
  const Bitmap& StrokeMask() const { return strokeMask_; }
  // Picture position to image pixel: divided by the zoom, the remainder dropped.
  int ToImage(int pictureCoordinate) const { return pictureCoordinate / zoom_; }

  // "Save": writes Image to its file in its own format (see SaveTextureFile: JPEG and GIF
  // pictures are offered as a PNG beside them). True when written.
  bool Save();
  // "Revert": Previous takes the current image (so Undo brings the edits back), then Image is
  // read again from its file. A file that cannot be read is reported and Image stays.
  bool Revert();
  // "Undo": exchanges Image and Previous; a second Undo redoes. False when there is nothing
  // to exchange (no Previous, or a stroke in progress).
  bool Undo();

  // Rebuilds Picture() from Image: 24 bits, the wire blended in at WireOverlay() percent,
  // zoomed. Image itself never changes by showing.
  void ShowTexture();
  // The picture to paint; empty when nothing is shown.
  const Bitmap& Picture() const { return zoom_ == 1 ? shown_ : zoomed_; }

  // Picture() was rebuilt (also after a change of EditableTexture()).
  std::function<void()> OnPictureChanged;
  // A stroke finished or an undo exchanged the images: the texture is marked Modified; the
  // owner reruns palette generation, redraws the preview's textures and marks the project
  // modified.
  std::function<void()> OnEdited;
  // The file was written: the owner reruns palette generation; renamed: the texture now points
  // at another file (a PNG written for a picture in a format Korvane does not write), which
  // changes the project.
  std::function<void(bool renamed)> OnSaved;
  // The image was read back from its file: the owner reruns palette generation and redraws
  // the preview's textures (the project itself is not marked modified).
  std::function<void()> OnReverted;
  // A finished stroke, before OnEdited: the rectangle at (x, y) it changed, with the pixels it
  // had there, and the texture's Modified flag before it (for the undo history).
  std::function<void(int x, int y, Bitmap before, bool modifiedBefore)> OnStroke;
  // Revert replaced the whole picture; before: the one it had, with its Modified flag.
  std::function<void(SharedBitmap before, bool modifiedBefore)> OnPictureReplaced;
  // The picker took a colour from the image.
  std::function<void(Rgb)> OnColourPicked;

 private:
  void Dab(int pictureX, int pictureY);
  // Dabs from the stroke's last image position to this one.
  void DabsTo(int imageX, int imageY);
  void Composite();
  void BuildWire(int width, int height);
  static void Notify(const std::function<void()>& hook) {
    if (hook) hook();
  }

  Dialogs& dialogs_;
  TObjetoTextura* texture_ = nullptr;
  const TModeloPart* section_ = nullptr;
  EditorTool tool_ = EditorTool::Brush;
  int brushSize_ = 15;
  int brushIntensity_ = 50;
  Rgb paintColour_{0, 0, 0};
  int zoom_ = 1;
  int wireOverlay_ = 0;

  bool stroking_ = false;
  bool compositing_ = false;
  int lastX_ = 0, lastY_ = 0;  // the stroke's last position, in image pixels
  Bitmap strokeMask_;

  Bitmap shown_;   // the texture's size, 24 bits, wire blended in
  Bitmap zoomed_;  // shown_ zoomed when the zoom is above 1
  // The wire stretched to the texture's size, kept while wire and size stay.
  std::shared_ptr<const Bitmap> wireSource_;
  Bitmap wireStretched_;
  // Blend results by wire and texture value for the overlay percentage wireTableFor_.
  std::vector<uint8_t> wireTable_;
  int wireTableFor_ = -1;
};

}  // namespace korvane
