#include "editor/texture_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "image/image_io.h"
#include "image/paint_blend.h"
#include "image/resample.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"

namespace korvane {

namespace {

constexpr int kMinBrushSize = 1, kMaxBrushSize = 512;
constexpr int kMinIntensity = 1, kMaxIntensity = 100;

void FillRect(Bitmap& bitmap, int left, int top, int right, int bottom, uint8_t grey) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.Width());
  bottom = std::min(bottom, bitmap.Height());
  if (left >= right) return;
  for (int y = top; y < bottom; ++y)
    std::memset(bitmap.ScanLine(y) + 3 * static_cast<size_t>(left), grey,
                3 * static_cast<size_t>(right - left));
}

// Each pixel of a row repeated Factor times; byte stores may alias anything, hence restrict.
template <int Factor>
void ZoomRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x, in += 3)
    for (int k = 0; k < Factor; ++k, out += 3) std::memcpy(out, in, 3);
}

// target = source at factor times the size, each pixel a factor-by-factor square: the plain
// stretch for whole factors, done row by row into a buffer that is reused.
void ZoomInto(const Bitmap& source, int factor, Bitmap& target) {
  const int width = source.Width() * factor, height = source.Height() * factor;
  if (target.Width() != width || target.Height() != height ||
      target.Format() != PixelFormat::Bits24)
    target = Bitmap(width, height, PixelFormat::Bits24);
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  for (int y = 0; y < source.Height(); ++y) {
    uint8_t* first = target.ScanLine(y * factor);
    if (factor == 2)
      ZoomRow<2>(source.ScanLine(y), first, source.Width());
    else
      ZoomRow<4>(source.ScanLine(y), first, source.Width());
    for (int k = 1; k < factor; ++k) std::memcpy(target.ScanLine(y * factor + k), first, rowBytes);
  }
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// The w-by-h rectangle at (x, y) of a 24-bit bitmap, inside it.
Bitmap CopyRect(const Bitmap& source, int x, int y, int w, int h) {
  Bitmap out(w, h, PixelFormat::Bits24);
  for (int row = 0; row < h; ++row)
    std::memcpy(out.ScanLine(row), source.ScanLine(y + row) + 3 * static_cast<size_t>(x),
                3 * static_cast<size_t>(w));
  return out;
}

}  // namespace

uint8_t BrushGrey(int intensity) {
  // intensity * 2.55 rounded, with the factor held slightly below 2.55: halves round down
  // (50 gives 127), everything else to the nearest. The exact products are multiples of 0.05,
  // so whole arithmetic says the same without depending on how the product is rounded.
  const int grey = (std::clamp(intensity, 0, 100) * 255 + 49) / 100;
  return static_cast<uint8_t>(grey);
}

void FillEllipse(Bitmap& bitmap, int x1, int y1, int x2, int y2, uint8_t grey) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const int64_t w = x2 - x1, h = y2 - y1;
  if (w <= 0 || h <= 0) return;
  // Pixel (x, y) is inside when its centre is: with a = 2x + 1 - x1 - x2 and b likewise,
  // (a / w)^2 + (b / h)^2 <= 1, kept in integers.
  const int64_t limit = w * w * h * h;
  const int top = std::max(y1, 0), bottom = std::min(y2, bitmap.Height());
  const int left = std::max(x1, 0), right = std::min(x2, bitmap.Width());
  for (int y = top; y < bottom; ++y) {
    const int64_t b = 2 * int64_t{y} + 1 - y1 - y2;
    const int64_t rest = limit - b * b * w * w;
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = left; x < right; ++x) {
      const int64_t a = 2 * int64_t{x} + 1 - x1 - x2;
      if (a * a * h * h <= rest) std::memset(row + 3 * static_cast<size_t>(x), grey, 3);
    }
  }
}

void StampDab(Bitmap& mask, int x, int y, int size, uint8_t grey) {
  if (size < 3) {
    FillRect(mask, x, y, x + size, y + size, grey);
    return;
  }
  const double half = size / 2.0;
  FillEllipse(
      mask, static_cast<int>(std::nearbyint(x - half)), static_cast<int>(std::nearbyint(y - half)),
      static_cast<int>(std::nearbyint(x + half)), static_cast<int>(std::nearbyint(y + half)), grey);
}

TextureEditor::TextureEditor(Dialogs& dialogs) : dialogs_(dialogs) {}

void TextureEditor::SetTexture(TObjetoTextura* texture, const TModeloPart* section) {
  texture_ = texture;
  section_ = section;
  stroking_ = false;
  strokeMask_ = Bitmap();
  zoom_ = 1;
  ShowTexture();
}

void TextureEditor::Clear() {
  texture_ = nullptr;
  section_ = nullptr;
  stroking_ = false;
  strokeMask_ = Bitmap();
  zoom_ = 1;
  wireSource_.reset();
  wireStretched_ = Bitmap();
  ShowTexture();
}

bool TextureEditor::EditableTexture() const {
  return texture_ && texture_->Image && !texture_->Image->Empty() &&
         texture_->Image->Format() == PixelFormat::Bits24;
}

void TextureEditor::SetBrushSize(int size) {
  brushSize_ = std::clamp(size, kMinBrushSize, kMaxBrushSize);
}

void TextureEditor::SetBrushIntensity(int intensity) {
  brushIntensity_ = std::clamp(intensity, kMinIntensity, kMaxIntensity);
}

void TextureEditor::SetZoom(int factor) {
  if (factor != 1 && factor != 2 && factor != 4) return;
  zoom_ = factor;
  ShowTexture();
}

void TextureEditor::SetWireOverlay(int percent) {
  wireOverlay_ = std::clamp(percent, 0, 100);
  ShowTexture();
}

void TextureEditor::Press(int x, int y) {
  if (!EditableTexture()) return;
  const Bitmap& image = *texture_->Image;
  if (tool_ == EditorTool::Picker) {
    const int ix = ToImage(x), iy = ToImage(y);
    if (ix < 0 || iy < 0 || ix >= image.Width() || iy >= image.Height()) return;
    paintColour_ = image.Pixel(ix, iy);
    if (OnColourPicked) OnColourPicked(paintColour_);
    return;
  }
  texture_->Previous.Assign(image);
  strokeMask_ = Bitmap(image.Width(), image.Height(), PixelFormat::Bits24);
  lastX_ = ToImage(x);
  lastY_ = ToImage(y);
  Dab(x, y);
  Composite();
  stroking_ = true;
}

void TextureEditor::Move(int x, int y) {
  if (!stroking_) return;
  DabsTo(ToImage(x), ToImage(y));
  Composite();
}

void TextureEditor::Release(int x, int y) {
  if (!stroking_) return;
  DabsTo(ToImage(x), ToImage(y));
  Composite();
  stroking_ = false;
  // The rectangle the stroke's mask covers: all that changed.
  const Bitmap& mask = strokeMask_;
  int left = mask.Width(), top = mask.Height(), right = -1, bottom = -1;
  for (int row = 0; row < mask.Height(); ++row) {
    const uint8_t* line = mask.ScanLine(row);
    for (int col = 0; col < mask.Width(); ++col)
      if (line[3 * static_cast<size_t>(col)] != 0) {
        left = std::min(left, col);
        right = std::max(right, col);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
  }
  // A drag that never crossed the picture changed nothing: no edit to record or mark.
  if (right < left || bottom < top) return;
  const bool modifiedBefore = texture_->Modified;
  texture_->Modified = true;
  if (OnStroke && texture_->Previous)
    OnStroke(left, top,
             CopyRect(*texture_->Previous, left, top, right - left + 1, bottom - top + 1),
             modifiedBefore);
  Notify(OnEdited);
}

void TextureEditor::Dab(int pictureX, int pictureY) {
  StampDab(strokeMask_, ToImage(pictureX), ToImage(pictureY), brushSize_,
           BrushGrey(brushIntensity_));
}

void TextureEditor::DabsTo(int imageX, int imageY) {
  // A fast pointer reports far-apart positions: dabs along the segment, at most a quarter
  // of the brush apart, make the stroke a line. Dabs overwrite, so the overlap counts once.
  const double dx = imageX - lastX_, dy = imageY - lastY_;
  const double spacing = std::max(1.0, brushSize_ / 4.0);
  const int steps = static_cast<int>(std::ceil(std::hypot(dx, dy) / spacing));
  const uint8_t grey = BrushGrey(brushIntensity_);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    StampDab(strokeMask_, static_cast<int>(std::lround(lastX_ + dx * t)),
             static_cast<int>(std::lround(lastY_ + dy * t)), brushSize_, grey);
  }
  if (steps == 0) StampDab(strokeMask_, imageX, imageY, brushSize_, grey);
  lastX_ = imageX;
  lastY_ = imageY;
}

void TextureEditor::Composite() {
  // A composite that starts while another runs (window events let through by a hook) returns.
  if (compositing_) return;
  if (!EditableTexture() || !texture_->Previous) return;
  const Bitmap& previous = *texture_->Previous;
  // A picture shared with other textures (the same file) is copied before the first dab.
  Bitmap& image = texture_->Image.Edit();
  // The image may have been replaced under the stroke (a file reloaded): nothing to blend.
  if (previous.Width() != image.Width() || previous.Height() != image.Height() ||
      previous.Format() != PixelFormat::Bits24 || strokeMask_.Width() != image.Width() ||
      strokeMask_.Height() != image.Height())
    return;
  compositing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{compositing_};
  PaintBlend(previous, strokeMask_, paintColour_, static_cast<int>(tool_), image);
  ShowTexture();
}

bool TextureEditor::Save() {
  if (!texture_ || !texture_->Image) return false;
  const std::string before = texture_->Filename;
  if (!SaveTextureFile(*texture_, dialogs_)) return false;
  const bool renamed = texture_->Filename != before;
  if (OnSaved) OnSaved(renamed);
  return true;
}

bool TextureEditor::Revert() {
  if (!texture_ || !texture_->Image) return false;
  stroking_ = false;
  // Previous holds the current picture (shared, not copied), so Undo brings the edits back.
  texture_->Previous = texture_->Image;
  const Bitmap& image = *texture_->Image;
  Bitmap reloaded;
  try {
    reloaded = ReadImageFile(texture_->Filename, kTextureLimits);
    if (section_)
      ConvertForSection(reloaded, *section_);
    else if (image.Format() == PixelFormat::Bits24)
      reloaded.SetFormat(PixelFormat::Bits24);
  } catch (const std::exception& e) {
    dialogs_.MessageBox(
        "The texture file " + Quoted(texture_->Filename) + " could not be read: " + e.what(),
        "ERROR", MsgIcon::Error);
    return false;
  }
  // The texture gets a picture of its own: other textures sharing the old one keep it.
  SharedBitmap before = texture_->Image;
  const bool modifiedBefore = texture_->Modified;
  texture_->Image = SharedBitmap(std::move(reloaded));
  texture_->Modified = false;
  if (OnPictureReplaced) OnPictureReplaced(std::move(before), modifiedBefore);
  ShowTexture();
  Notify(OnReverted);
  return true;
}

bool TextureEditor::Undo() {
  if (!texture_ || !texture_->Previous || stroking_) return false;
  std::swap(texture_->Image, texture_->Previous);
  ShowTexture();
  texture_->Modified = true;
  Notify(OnEdited);
  return true;
}

void TextureEditor::BuildWire(int width, int height) {
  const std::shared_ptr<const Bitmap>& wire = texture_->Wire;
  if (wireSource_ == wire && wireStretched_.Width() == width && wireStretched_.Height() == height)
    return;
  wireStretched_ = StretchNearest(wire->ConvertedTo24(), width, height);
  wireSource_ = wire;
}

void TextureEditor::ShowTexture() {
  if (!texture_ || !texture_->Image || texture_->Image->Empty()) {
    shown_ = Bitmap();
    zoomed_ = Bitmap();
    Notify(OnPictureChanged);
    return;
  }
  const Bitmap& image = *texture_->Image;
  if (image.Format() == PixelFormat::Bits24)
    shown_ = image;  // reuses the buffer when the size stays
  else
    shown_ = image.ConvertedTo24();
  const std::shared_ptr<const Bitmap>& wire = texture_->Wire;
  if (wireOverlay_ > 0 && wire && !wire->Empty()) {
    BuildWire(shown_.Width(), shown_.Height());
    if (wireTableFor_ != wireOverlay_) {
      // channel = trunc(wire * (1 - c) + texture * c) with c = (100 - P) / 100, for every
      // pair of values at once: the slider moves far less often than the picture is shown.
      const double c = (100 - wireOverlay_) / 100.0;
      wireTable_.resize(256 * 256);
      for (int w = 0; w < 256; ++w)
        for (int t = 0; t < 256; ++t)
          wireTable_[w << 8 | t] = static_cast<uint8_t>(std::min(w * (1 - c) + t * c, 255.0));
      wireTableFor_ = wireOverlay_;
    }
    const uint8_t* table = wireTable_.data();
    const size_t rowBytes = 3 * static_cast<size_t>(shown_.Width());
    for (int y = 0; y < shown_.Height(); ++y) {
      const uint8_t* __restrict w = wireStretched_.ScanLine(y);
      uint8_t* __restrict t = shown_.ScanLine(y);
      for (size_t i = 0; i < rowBytes; ++i) t[i] = table[w[i] << 8 | t[i]];
    }
  }
  if (zoom_ > 1)
    ZoomInto(shown_, zoom_, zoomed_);
  else
    zoomed_ = Bitmap();
  Notify(OnPictureChanged);
}

}  // namespace korvane
