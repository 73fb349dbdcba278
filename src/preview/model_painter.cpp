/*
 * Turns pointer events over the 3D view into brush segments on the textures under the path. Press,
 * Move, Release and Hover first call Prepare, which refreshes the picker and the face buffer,
 * because SampleAt reads both. SampleAt finds the face, its texel and the on-screen size of a
 * texel; PaintTo joins successive samples into segments of the current ModelStroke. Changed
 * textures are reported after compositing, and Release hands over the finished stroke. The last
 * position and last sample carry the path from one event to the next.
 */
#include "preview/model_painter.h"

#include <algorithm>
#include <cmath>

#include "models/model_description.h"
#include "preview/preview.h"
#include "project/texture_tree.h"

namespace korvane {

namespace {

// Screen samples along the path at most this far apart (pixels).
constexpr double kSampleSpacing = 1.0;
// Two samples on one texture further apart than this (texels, beyond the brush size) lie
// across a seam of the texture: they are not joined by a line.
constexpr int kSeamTexels = 16;
// The largest brush in texels, as on the flat picture.
constexpr int kMaxBrushTexels = 512;

}  // namespace

ModelPainter::ModelPainter(Preview& preview) : preview_(preview) {}

// The face source is kept as a plain pointer and not owned, so it has to outlive its use here or
// be replaced by another call.
void ModelPainter::SetView(int width, int height, FaceSource* faces) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  faces_ = faces;
}

void ModelPainter::Prepare(double x0, double y0, double x1, double y1) {
  picker_.Prepare(preview_.Scene, width_, height_);
  if (!faces_) return;
  // The rectangle covers each pixel the path can touch; the + 1 makes the exclusive edges include
  // the last one. A path from x = 10.4 to 12.9 captures 10 up to 13, which is pixels 10, 11 and
  // 12.
  faces_->Capture(static_cast<int>(std::floor(std::min(x0, x1))),
                  static_cast<int>(std::floor(std::min(y0, y1))),
                  static_cast<int>(std::floor(std::max(x0, x1))) + 1,
                  static_cast<int>(std::floor(std::max(y0, y1))) + 1);
}

std::optional<ModelPainter::Sample> ModelPainter::SampleAt(double x, double y) const {
  std::optional<ModelHit> hit;
  if (faces_) {
    auto [actor, face] =
        faces_->At(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    // The face buffer has already decided which face is visible, so the picker just works out
    // where on that face the point lies.
    if (actor >= 0) hit = picker_.HitOnFace(actor, face, x, y);
  } else {
    hit = picker_.Pick(x, y);
  }
  if (!hit) return std::nullopt;
  Sample sample;
  sample.Section = hit->ActorIndex + 1;
  sample.Texture = preview_.ShownTexture(sample.Section);
  sample.Refusal = PaintRefusalOf(sample.Texture);
  // Leave before the image is touched: a refused texture may have none to read. Such a sample
  // keeps its default texel and a PixelsPerTexel of 0.
  if (sample.Refusal != PaintRefusal::None) return sample;
  const Bitmap& image = *sample.Texture->Image;
  sample.At = TexelAt(hit->U, hit->V, image.Width(), image.Height());
  // How large a texel looks here: the face's area on screen over its area in the texture.
  if (auto corners = picker_.ScreenCorners(hit->ActorIndex, hit->Face)) {
    const auto& c = *corners;
    // Both this and the texel figure are twice a triangle's area, so the factor cancels in the
    // ratio. With 400 on screen over 100 in the texture, the root gives 2 pixels per texel.
    const double screen = std::abs((c[1][0] - c[0][0]) * (c[2][1] - c[0][1]) -
                                   (c[2][0] - c[0][0]) * (c[1][1] - c[0][1]));
    const float* uv =
        preview_.Scene.Actors[static_cast<size_t>(hit->ActorIndex)].Mesh.TexCoords.data() +
        hit->Face * 6;
    const double texels =
        std::abs((uv[2] - uv[0]) * (uv[5] - uv[1]) - (uv[4] - uv[0]) * (uv[3] - uv[1])) *
        image.Width() * image.Height();
    // A face without area in the texture leaves the scale at 0, which TexelSize and SetOutline
    // treat as unknown.
    if (texels > 0) sample.PixelsPerTexel = std::sqrt(screen / texels);
  }
  return sample;
}

void ModelPainter::Status(const std::string& text) {
  // PaintTo may report the same refusal for many samples in a row; the listener hears of a text
  // just once until it changes.
  if (text == status_) return;
  status_ = text;
  if (OnStatus) OnStatus(text);
}

int ModelPainter::TexelSize(const Sample& sample, int screenSize) {
  // The brush keeps its size on screen: a far camera paints more texels per dab.
  if (!(sample.PixelsPerTexel > 0)) return std::clamp(screenSize, 1, kMaxBrushTexels);
  // A brush of 8 pixels covers 16 texels where a texel shows half a pixel wide, and 2 texels where
  // it shows 4 pixels wide.
  const double texels = screenSize / sample.PixelsPerTexel;
  return static_cast<int>(std::clamp(std::lround(texels), 1L, static_cast<long>(kMaxBrushTexels)));
}

void ModelPainter::SetOutline(const std::optional<Sample>& sample, double x, double y,
                              int brushSize) {
  if (!sample || sample->Refusal != PaintRefusal::None || !(sample->PixelsPerTexel > 0)) {
    outline_.reset();
    return;
  }
  outline_ = BrushOutline{x, y, std::max(1.0, brushSize / 2.0)};
}

bool ModelPainter::Press(double x, double y, const StrokeSettings& settings) {
  // A stroke still open at this point is dropped without OnStrokeFinished being called.
  stroke_.reset();
  last_.reset();
  Prepare(x, y, x, y);
  std::optional<Sample> sample = SampleAt(x, y);
  const bool paintable = sample && sample->Refusal == PaintRefusal::None;
  if (sample && !paintable)
    Status(PaintRefusalText(sample->Refusal, preview_.SectionName(sample->Section)));
  else
    Status({});
  if (paintable) {
    touched_ = sample->Texture;
    if (OnTextureTouched) OnTextureTouched(touched_);
  }
  // The picker returns before a stroke is created, so the Move and Release that follow do nothing.
  if (settings.Tool == EditorTool::Picker) {
    if (!paintable) return false;
    if (OnColourPicked) OnColourPicked(sample->Texture->Image->Pixel(sample->At.X, sample->At.Y));
    return true;
  }
  // The stroke starts even off the model: it paints from where the pointer reaches it.
  stroke_ = std::make_unique<ModelStroke>(settings);
  lastX_ = x;
  lastY_ = y;
  SetOutline(sample, x, y, settings.Size);
  if (!paintable) return true;
  // Start and end are the same texel, so a click without movement still leaves a dab.
  stroke_->Segment(*sample->Texture, sample->At.X, sample->At.Y, sample->At.X, sample->At.Y,
                   TexelSize(*sample, settings.Size));
  last_ = sample;
  std::vector<TObjetoTextura*> changed = stroke_->Composite();
  if (OnPainted && !changed.empty()) OnPainted(changed);
  return true;
}

// Needs a running stroke, which Move and Release check before calling.
void ModelPainter::PaintTo(double x, double y) {
  Prepare(lastX_, lastY_, x, y);
  const double dx = x - lastX_, dy = y - lastY_;
  // At least one step, so a pointer that has not moved is still sampled. A move of 2.5 pixels
  // takes 3 steps of about 0.83; the loop starts at 1 because the previous event already sampled
  // the starting point.
  const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / kSampleSpacing)));
  const int size = stroke_->Settings().Size;
  std::optional<Sample> sample;
  for (int i = 1; i <= steps; ++i) {
    const double sx = lastX_ + dx * i / steps, sy = lastY_ + dy * i / steps;
    sample = SampleAt(sx, sy);
    if (!sample) {
      last_.reset();  // off the model: the stroke goes on where it comes back
      continue;
    }
    if (sample->Refusal != PaintRefusal::None) {
      Status(PaintRefusalText(sample->Refusal, preview_.SectionName(sample->Section)));
      last_.reset();
      continue;
    }
    if (sample->Texture != touched_) {
      touched_ = sample->Texture;
      if (OnTextureTouched) OnTextureTouched(touched_);
    }
    Texel from = sample->At;
    const int texels = TexelSize(*sample, size);
    // Joining needs the same texture and a gap on each axis within the larger of the brush and
    // kSeamTexels. With a 4-texel brush a gap of 16 is joined, while 17 starts a separate dab
    // instead of drawing a streak across the texture.
    if (last_ && last_->Texture == sample->Texture &&
        std::abs(last_->At.X - from.X) <= std::max(texels, kSeamTexels) &&
        std::abs(last_->At.Y - from.Y) <= std::max(texels, kSeamTexels))
      from = last_->At;
    stroke_->Segment(*sample->Texture, from.X, from.Y, sample->At.X, sample->At.Y, texels);
    last_ = sample;
  }
  lastX_ = x;
  lastY_ = y;
  SetOutline(sample, x, y, size);
  // Compositing once after the whole path, not per sample, gives listeners a single update per
  // event.
  std::vector<TObjetoTextura*> changed = stroke_->Composite();
  if (OnPainted && !changed.empty()) OnPainted(changed);
}

void ModelPainter::Move(double x, double y) {
  if (stroke_) PaintTo(x, y);
}

void ModelPainter::Release(double x, double y) {
  if (!stroke_) return;
  PaintTo(x, y);
  std::vector<ModelStroke::Touched> touched = stroke_->Finish();
  // The stroke is cleared before the callback, so Stroking() is already false when the listener
  // runs.
  stroke_.reset();
  last_.reset();
  if (OnStrokeFinished && !touched.empty()) OnStrokeFinished(touched);
}

void ModelPainter::Hover(double x, double y, int brushSize) {
  Prepare(x, y, x, y);
  SetOutline(SampleAt(x, y), x, y, brushSize);
}

}  // namespace korvane
