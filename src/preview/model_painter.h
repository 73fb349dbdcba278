// Painting on the model in the preview: the pointer's path sampled over the model, each
// sample mapped to the texel of the texture its section shows, and the stroke laid down on
// whatever textures it crosses (one stroke, one edit of each). The view supplies which face
// is drawn at a pixel (its face buffer); without one the picker finds it on the CPU.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/model_stroke.h"
#include "preview/model_pick.h"

namespace korvane {

class Preview;
struct TObjetoTextura;

// Which face is drawn at the view's pixels: Capture readies a rectangle (right and bottom
// exclusive), At answers for a pixel in it (ActorIndex -1: nothing).
class FaceSource {
 public:
  virtual ~FaceSource() = default;
  virtual void Capture(int left, int top, int right, int bottom) = 0;
  virtual std::pair<int, size_t> At(int x, int y) const = 0;
};

// Where the brush lies on the model: a circle in view pixels.
struct BrushOutline {
  double X = 0, Y = 0, Radius = 0;
};

class ModelPainter {
 public:
  explicit ModelPainter(Preview& preview);
  ModelPainter(const ModelPainter&) = delete;
  ModelPainter& operator=(const ModelPainter&) = delete;

  // The view's size in logical pixels, and its face buffer (may be null).
  void SetView(int width, int height, FaceSource* faces);

  // Pointer events in view pixels. The settings' brush size is in view pixels: each dab is
  // as many texels as the face under it shows in that width. Press starts a stroke with the tool
  // settings, also off the model (it paints from where the path reaches the model); the picker
  // takes the colour under the pointer instead (false off the model). Move continues the stroke
  // along the path; Release ends it.
  bool Press(double x, double y, const StrokeSettings& settings);
  void Move(double x, double y);
  void Release(double x, double y);
  bool Stroking() const { return stroke_ != nullptr; }
  // The pointer moved without a stroke: the outline follows it.
  void Hover(double x, double y, int brushSize);
  void Leave() { outline_.reset(); }
  const std::optional<BrushOutline>& Outline() const { return outline_; }

  // The texture under the pointer (selected in the tree, shown in the flat editor).
  std::function<void(TObjetoTextura*)> OnTextureTouched;
  // Textures whose pixels changed during the stroke (the model shows them at once).
  std::function<void(const std::vector<TObjetoTextura*>&)> OnPainted;
  // The stroke ended: every texture it touched with its picture before the stroke.
  std::function<void(std::vector<ModelStroke::Touched>&)> OnStrokeFinished;
  std::function<void(Rgb)> OnColourPicked;
  // What the status bar says (why a section cannot be painted); empty clears it.
  std::function<void(const std::string&)> OnStatus;

 private:
  struct Sample {
    TObjetoTextura* Texture = nullptr;
    int Section = 0;
    Texel At;
    double PixelsPerTexel = 0;
    PaintRefusal Refusal = PaintRefusal::NoTexture;
  };
  std::optional<Sample> SampleAt(double x, double y) const;
  void Prepare(double x0, double y0, double x1, double y1);
  void PaintTo(double x, double y);
  void Status(const std::string& text);
  void SetOutline(const std::optional<Sample>& sample, double x, double y, int brushSize);
  // A brush of screenSize view pixels in texels of the face the sample lies on.
  static int TexelSize(const Sample& sample, int screenSize);

  Preview& preview_;
  ModelPicker picker_;
  FaceSource* faces_ = nullptr;
  int width_ = 1, height_ = 1;
  std::unique_ptr<ModelStroke> stroke_;
  double lastX_ = 0, lastY_ = 0;
  std::optional<Sample> last_;
  std::optional<BrushOutline> outline_;
  std::string status_;
  TObjetoTextura* touched_ = nullptr;
};

}  // namespace korvane
