#include "editor/model_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/paint_blend.h"
#include "project/texture_tree.h"

namespace korvane {

PaintRefusal PaintRefusalOf(const TObjetoTextura* texture) {
  if (!texture) return PaintRefusal::NoTexture;
  if (texture->Missing || !texture->Image || texture->Image->Empty()) return PaintRefusal::Missing;
  if (texture->Image->Format() != PixelFormat::Bits24) return PaintRefusal::Paletted;
  return PaintRefusal::None;
}

std::string PaintRefusalText(PaintRefusal refusal, const std::string& section) {
  switch (refusal) {
    case PaintRefusal::NoTexture:
      return "The section " + section + " has no texture in this skin: nothing to paint on.";
    case PaintRefusal::Missing:
      return "The texture of section " + section + " could not be loaded: it cannot be painted.";
    case PaintRefusal::Paletted:
      return "The texture of section " + section +
             " is kept at 8 bits with its palette: it cannot be painted.";
    case PaintRefusal::None:
      break;
  }
  return {};
}

void StampSegment(Bitmap& mask, int x0, int y0, int x1, int y1, int size, uint8_t grey) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = std::hypot(dx, dy);
  // A brush of 15 spaces its dabs at most 3.75 apart: from x = 0 to 10 that takes 3 steps, so the
  // dabs fall at 0, 3, 7 and 10.
  const double spacing = std::max(1.0, size / 4.0);
  const int steps = static_cast<int>(std::ceil(length / spacing));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0 : double(i) / steps;
    StampDab(mask, static_cast<int>(std::lround(x0 + dx * t)),
             static_cast<int>(std::lround(y0 + dy * t)), size, grey);
  }
}

ModelStroke::ModelStroke(const StrokeSettings& settings) : settings_(settings) {}

// The pointer is good until the next texture is added, which may move the vector's entries. The
// image must be loaded, which Segment checks first.
ModelStroke::Entry* ModelStroke::EntryFor(TObjetoTextura& texture) {
  for (Entry& e : touched_)
    if (e.Texture == &texture) return &e;
  Entry e;
  e.Texture = &texture;
  e.Before = texture.Image;  // shared until the first composite copies the picture
  e.ModifiedBefore = texture.Modified;
  e.Mask = Bitmap(texture.Image->Width(), texture.Image->Height(), PixelFormat::Bits24);
  touched_.push_back(std::move(e));
  return &touched_.back();
}

PaintRefusal ModelStroke::Segment(TObjetoTextura& texture, int x0, int y0, int x1, int y1) {
  return Segment(texture, x0, y0, x1, y1, settings_.Size);
}

PaintRefusal ModelStroke::Segment(TObjetoTextura& texture, int x0, int y0, int x1, int y1,
                                  int size) {
  const PaintRefusal refusal = PaintRefusalOf(&texture);
  if (refusal != PaintRefusal::None || settings_.Tool == EditorTool::Picker) return refusal;
  Entry* e = EntryFor(texture);
  // The picture was replaced under the stroke (a file reloaded): it starts afresh.
  if (e->Before->Width() != texture.Image->Width() ||
      e->Before->Height() != texture.Image->Height()) {
    e->Before = texture.Image;
    e->Mask = Bitmap(texture.Image->Width(), texture.Image->Height(), PixelFormat::Bits24);
  }
  StampSegment(e->Mask, x0, y0, x1, y1, std::max(1, size), BrushGrey(settings_.Intensity));
  e->Dirty = true;
  return PaintRefusal::None;
}

std::vector<TObjetoTextura*> ModelStroke::Composite() {
  std::vector<TObjetoTextura*> changed;
  for (Entry& e : touched_) {
    if (!e.Dirty) continue;
    e.Dirty = false;
    if (PaintRefusalOf(e.Texture) != PaintRefusal::None) continue;
    // The source is the picture before the stroke, not the last result, so repeated composites do
    // not build up. The tool's number is passed as the blend mode, so the two sets of values must
    // agree.
    PaintBlend(*e.Before, e.Mask, settings_.Colour, static_cast<int>(settings_.Tool),
               e.Texture->Image.Edit());
    changed.push_back(e.Texture);
  }
  return changed;
}

std::vector<ModelStroke::Touched> ModelStroke::Finish() {
  // Segments stamped since the last composite would otherwise be missing from the picture.
  Composite();
  std::vector<Touched> out;
  for (Entry& e : touched_) {
    e.Texture->Modified = true;
    out.push_back({e.Texture, std::move(e.Before), e.ModifiedBefore});
  }
  touched_.clear();
  return out;
}

// Modified needs no restoring here, as within this class only Finish sets it.
void ModelStroke::Cancel() {
  for (Entry& e : touched_)
    if (e.Texture->Image && e.Before) e.Texture->Image = e.Before;
  touched_.clear();
}

bool ModelStroke::Touches(const TObjetoTextura* texture) const {
  return std::any_of(touched_.begin(), touched_.end(),
                     [&](const Entry& e) { return e.Texture == texture; });
}

}  // namespace korvane
