// A stroke painted on the 3D model rather than on the flat texture: its dabs land on
// whichever texture lies under the pointer, so one stroke may cross a seam onto another
// section's texture. Each texture touched keeps its own stroke mask and the picture it had
// before the stroke, and is composited from that picture as the flat editor does (a dab
// overwrites the mask; going over a spot twice counts once), so the whole stroke is one
// edit of every texture it touched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/texture_editor.h"
#include "image/bitmap.h"

namespace korvane {

struct TObjetoTextura;

// Why a texture under the pointer cannot be painted.
enum class PaintRefusal { None, NoTexture, Missing, Paletted };
PaintRefusal PaintRefusalOf(const TObjetoTextura* texture);
// The status bar's words for a refusal on a section ("Body").
std::string PaintRefusalText(PaintRefusal refusal, const std::string& section);

struct StrokeSettings {
  EditorTool Tool = EditorTool::Brush;
  int Size = 15;
  int Intensity = 50;
  Rgb Colour;
};

// Dabs along the segment from (x0, y0) to (x1, y1), both ends included, at most a quarter of
// the brush size apart (one texel at the least).
void StampSegment(Bitmap& mask, int x0, int y0, int x1, int y1, int size, uint8_t grey);

class ModelStroke {
 public:
  explicit ModelStroke(const StrokeSettings& settings);
  ModelStroke(const ModelStroke&) = delete;
  ModelStroke& operator=(const ModelStroke&) = delete;

  const StrokeSettings& Settings() const { return settings_; }

  // Dabs the segment between two texels of one texture (a single dab when they are equal).
  // Refused (nothing painted) when the texture cannot be painted, or for the picker.
  PaintRefusal Segment(TObjetoTextura& texture, int x0, int y0, int x1, int y1);
  // The same with a brush of another size in texels (the settings' size is the brush on
  // screen when the stroke is painted on the model).
  PaintRefusal Segment(TObjetoTextura& texture, int x0, int y0, int x1, int y1, int size);
  // Blends every texture dabbed since the last call from its picture before the stroke, and
  // answers those textures.
  std::vector<TObjetoTextura*> Composite();

  struct Touched {
    TObjetoTextura* Texture = nullptr;
    SharedBitmap Before;          // the texture's Image before the stroke
    bool ModifiedBefore = false;  // and its Modified flag
  };
  // Ends the stroke: the last composite, every touched texture marked Modified, and what
  // each held before (for undo).
  std::vector<Touched> Finish();
  // Ends the stroke putting every texture back as it was.
  void Cancel();
  bool Empty() const { return touched_.empty(); }
  // The stroke has dabbed this texture.
  bool Touches(const TObjetoTextura* texture) const;

 private:
  struct Entry {
    TObjetoTextura* Texture = nullptr;
    SharedBitmap Before;
    bool ModifiedBefore = false;
    Bitmap Mask;
    bool Dirty = false;
  };
  Entry* EntryFor(TObjetoTextura& texture);

  StrokeSettings settings_;
  std::vector<Entry> touched_;
};

}  // namespace korvane
