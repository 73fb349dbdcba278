/*
 * Paints the demo skins' textures pixel by pixel. PaintDemoTexture lays a dark ground, walks the
 * figure's panels and hands each one of the wanted material to the body, head or legs painter,
 * which picks a pattern by box name and side. Those cut the panel's rectangle into percentages
 * with Part and draw through Painter, which clips, shades and adds grain. Later calls cover
 * earlier ones, so the order of the drawing calls is part of the picture. PaintDemoPortrait uses
 * the same tools on a fixed layout, without the figure.
 */
#include "demo/demo_textures.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace korvane {

namespace {

// The sum is an int, so it is clamped before it is narrowed: 245 + 18 gives 255 and does not wrap
// to 7.
Rgb Shade(Rgb c, int delta) {
  auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::clamp(v + delta, 0, 255)); };
  return {ch(c.R), ch(c.G), ch(c.B)};
}

// percentB runs from 0 to 100, and the division drops the fraction: 255 mixed half with 0 gives
// 127.
Rgb Mix(Rgb a, Rgb b, int percentB) {
  auto ch = [&](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>((x * (100 - percentB) + y * percentB) / 100);
  };
  return {ch(a.R, b.R), ch(a.G, b.G), ch(a.B, b.B)};
}

// A small fixed grain so flat areas do not look like plastic; the same pixel always gets the
// same grain, so the textures are the same on every run.
int Grain(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // The top byte modulo 9 is 0 to 8, so the grain runs from -4 to 4.
  return static_cast<int>((h >> 24) % 9) - 4;
}

class Painter {
 public:
  explicit Painter(Bitmap& bitmap) : b_(bitmap) {}

  // Rectangle with X1/Y1 exclusive, clipped to the bitmap; a light-to-dark fall from top to
  // bottom and the grain.
  void Fill(const DemoRect& r, Rgb c, int fall = 12) {
    // The fall is measured from r.Y0 even when the top is clipped. With fall 12 and height 100 the
    // first row gets +6 and the last 6 - 11 = -5, before the grain.
    const int h = std::max(1, r.Y1 - r.Y0);
    for (int y = std::max(0, r.Y0); y < std::min(b_.Height(), r.Y1); ++y)
      for (int x = std::max(0, r.X0); x < std::min(b_.Width(), r.X1); ++x)
        b_.SetPixel(x, y, Shade(c, fall / 2 - fall * (y - r.Y0) / h + Grain(x, y)));
  }
  // Ellipse inside the box, right and bottom edges exclusive.
  void Ellipse(const DemoRect& r, Rgb c) {
    // The centre falls between two pixels when the size is even: a box from 0 to 4 has centre 1.5
    // and radius 2, so pixels 0 and 3 both lie 0.75 out.
    const double cx = (r.X0 + r.X1 - 1) / 2.0, cy = (r.Y0 + r.Y1 - 1) / 2.0;
    const double rx = std::max(0.5, (r.X1 - r.X0) / 2.0), ry = std::max(0.5, (r.Y1 - r.Y0) / 2.0);
    for (int y = std::max(0, r.Y0); y < std::min(b_.Height(), r.Y1); ++y)
      for (int x = std::max(0, r.X0); x < std::min(b_.Width(), r.X1); ++x) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) b_.SetPixel(x, y, Shade(c, Grain(x, y)));
      }
  }
  // One pixel wide and inside the box. The corners are painted twice, but with no fall and a grain
  // fixed by position they come out the same.
  void Frame(const DemoRect& r, Rgb c) {
    Fill({r.X0, r.Y0, r.X1, r.Y0 + 1}, c, 0);
    Fill({r.X0, r.Y1 - 1, r.X1, r.Y1}, c, 0);
    Fill({r.X0, r.Y0, r.X0 + 1, r.Y1}, c, 0);
    Fill({r.X1 - 1, r.Y0, r.X1, r.Y1}, c, 0);
  }

 private:
  Bitmap& b_;
};

// A part of a rectangle given in percent of its width and height.
DemoRect Part(const DemoRect& r, int left, int top, int right, int bottom) {
  // Edges are rounded down to whole pixels, so parts that share a percentage meet without gap or
  // overlap. A thin part can vanish: in a height of 10, 34 and 39 percent both give 3.
  const int w = r.X1 - r.X0, h = r.Y1 - r.Y0;
  return {r.X0 + w * left / 100, r.Y0 + h * top / 100, r.X0 + w * right / 100,
          r.Y0 + h * bottom / 100};
}

bool IsUpright(DemoSide s) {
  return s != DemoSide::Top && s != DemoSide::Bottom;
}

// Drawn from back to front: skin, then hair, then the eye whites before the irises that lie inside
// them.
void PaintFace(Painter& p, const DemoRect& r, const DemoSkinStyle& s) {
  p.Fill(r, s.Skin);
  p.Fill(Part(r, 0, 0, 100, 24), s.Hair);
  p.Fill(Part(r, 0, 24, 8, 45), s.Hair);
  p.Fill(Part(r, 92, 24, 100, 45), s.Hair);
  p.Fill(Part(r, 18, 34, 44, 39), Shade(s.Hair, 10), 0);  // brows
  p.Fill(Part(r, 56, 34, 82, 39), Shade(s.Hair, 10), 0);
  p.Ellipse(Part(r, 20, 42, 42, 54), {245, 245, 240});
  p.Ellipse(Part(r, 58, 42, 80, 54), {245, 245, 240});
  p.Ellipse(Part(r, 27, 44, 36, 53), {40, 70, 110});
  p.Ellipse(Part(r, 64, 44, 73, 53), {40, 70, 110});
  p.Fill(Part(r, 46, 50, 54, 66), Shade(s.Skin, -25), 0);  // nose
  p.Fill(Part(r, 32, 74, 68, 79), {130, 50, 50}, 0);       // mouth
  p.Fill(Part(r, 34, 79, 66, 81), Shade(s.Skin, -30), 0);
}

// rfind(prefix, 0) == 0 tests for a prefix, so a box name may carry any ending after it. A box
// that matches no test is painted as a glove.
void PaintBody(Painter& p, const DemoPanel& panel, const DemoSkinStyle& s) {
  const DemoRect& r = panel.Rect;
  if (panel.Box == "torso") {
    if (panel.Side == DemoSide::Bottom) return p.Fill(r, s.Cloth);
    p.Fill(r, s.Armour);
    if (panel.Side == DemoSide::Top) return p.Fill(Part(r, 30, 20, 70, 80), s.Skin);
    p.Fill(Part(r, 0, 84, 100, 100), s.Cloth);  // the shirt below the plate
    if (panel.Side == DemoSide::Front) {
      p.Fill(Part(r, 8, 6, 92, 80), Shade(s.Armour, 18));
      // The darker ellipse drawn inside this one leaves a ring of Accent.
      p.Ellipse(Part(r, 36, 16, 64, 44), s.Accent);
      p.Ellipse(Part(r, 42, 22, 58, 38), Shade(s.Armour, -30));
      p.Fill(Part(r, 8, 56, 92, 62), s.Accent, 0);
      // Comes last, since the stripe above spans the same width and would cover the frame's sides.
      p.Frame(Part(r, 8, 6, 92, 80), Shade(s.Armour, -45));
    } else if (panel.Side == DemoSide::Back) {
      p.Fill(Part(r, 44, 0, 56, 84), s.Accent);
      p.Fill(Part(r, 16, 20, 84, 30), Shade(s.Armour, -30), 0);
    } else {
      // The same height as the front stripe, so it runs on round the edge.
      p.Fill(Part(r, 0, 56, 100, 62), s.Accent, 0);
    }
  } else if (panel.Box.rfind("upperarm", 0) == 0) {
    p.Fill(r, s.Armour);
    if (IsUpright(panel.Side)) p.Fill(Part(r, 0, 0, 100, 30), s.Accent);
  } else if (panel.Box.rfind("forearm", 0) == 0) {
    p.Fill(r, s.Cloth);
    if (IsUpright(panel.Side)) p.Fill(Part(r, 0, 70, 100, 100), Shade(s.Boots, 20));
  } else {
    p.Fill(r, s.Boots);  // gloves
    if (IsUpright(panel.Side)) p.Fill(Part(r, 0, 0, 100, 20), Shade(s.Boots, 30), 0);
  }
}

void PaintHead(Painter& p, const DemoPanel& panel, const DemoSkinStyle& s) {
  const DemoRect& r = panel.Rect;
  if (panel.Box == "neck") return p.Fill(r, Shade(s.Skin, -15));
  switch (panel.Side) {
    case DemoSide::Front:
      return PaintFace(p, r, s);
    case DemoSide::Back:
      p.Fill(r, s.Hair);
      return p.Fill(Part(r, 0, 85, 100, 100), Shade(s.Skin, -20));
    case DemoSide::Left:
    case DemoSide::Right:
      p.Fill(r, s.Skin);
      p.Fill(Part(r, 0, 0, 100, 36), s.Hair);
      // The back half keeps more hair; which half is the back depends on the side.
      p.Fill(panel.Side == DemoSide::Right ? Part(r, 50, 36, 100, 80) : Part(r, 0, 36, 50, 80),
             s.Hair);
      // The ear spans 40 to 58 percent, across the hair's edge at 50, so it comes after the hair.
      return p.Ellipse(Part(r, 40, 40, 58, 66), Shade(s.Skin, -28));  // ear
    case DemoSide::Top:
      return p.Fill(r, s.Hair, 0);
    case DemoSide::Bottom:
      return p.Fill(r, Shade(s.Skin, -35), 0);
  }
}

void PaintLegs(Painter& p, const DemoPanel& panel, const DemoSkinStyle& s) {
  const DemoRect& r = panel.Rect;
  if (panel.Box == "pelvis") {
    p.Fill(r, s.Cloth);
    if (!IsUpright(panel.Side)) return;
    p.Fill(Part(r, 0, 0, 100, 30), Shade(s.Accent, -40));  // belt
    if (panel.Side == DemoSide::Front) p.Fill(Part(r, 42, 2, 58, 28), s.Accent);
  } else if (panel.Box.rfind("thigh", 0) == 0) {
    p.Fill(r, s.Cloth);
    if (IsUpright(panel.Side)) p.Fill(Part(r, 0, 0, 100, 6), Shade(s.Cloth, -25), 0);
  } else if (panel.Box.rfind("shin", 0) == 0) {
    p.Fill(r, s.Boots);
    if (!IsUpright(panel.Side)) return;
    p.Fill(Part(r, 0, 0, 100, 35), s.Cloth);
    if (panel.Side == DemoSide::Front) p.Fill(Part(r, 12, 4, 88, 30), s.Armour);  // knee pad
    p.Fill(Part(r, 0, 35, 100, 40), Shade(s.Boots, 35), 0);
  } else {
    p.Fill(r, s.Boots);
    if (panel.Side == DemoSide::Bottom)
      p.Fill(r, Shade(s.Boots, -25), 0);
    else if (IsUpright(panel.Side))
      p.Fill(Part(r, 0, 75, 100, 100), Shade(s.Boots, -25), 0);
  }
}

}  // namespace

// The colours are given by position, in the field order of DemoSkinStyle: Armour, Accent, Cloth,
// Boots, Skin, Hair, Backdrop.
DemoSkinStyle DemoStyleSteel() {
  return {{64, 112, 170},  {232, 188, 48}, {58, 62, 74}, {44, 34, 28},
          {226, 182, 150}, {74, 48, 32},   {40, 60, 96}};
}

DemoSkinStyle DemoStyleDesert() {
  return {{186, 158, 108}, {104, 118, 58}, {146, 118, 80}, {92, 60, 36},
          {168, 118, 86},  {30, 26, 26},   {150, 110, 60}};
}

DemoSkinStyle DemoStyleRedTeam() {
  DemoSkinStyle s = DemoStyleSteel();
  s.Armour = {176, 36, 36};
  s.Accent = {236, 232, 220};
  return s;
}

Bitmap PaintDemoTexture(const DemoFigure& figure, int material, const DemoSkinStyle& style) {
  Bitmap b(kDemoTextureSize, kDemoTextureSize, PixelFormat::Bits24);
  Painter p(b);
  // Stays visible wherever no panel of this material lies.
  p.Fill({0, 0, kDemoTextureSize, kDemoTextureSize}, {36, 36, 40}, 0);
  for (const DemoPanel& panel : figure.Panels) {
    if (panel.Material != material) continue;
    if (material == kDemoBody)
      PaintBody(p, panel, style);
    else if (material == kDemoHead)
      PaintHead(p, panel, style);
    else
      PaintLegs(p, panel, style);
  }
  return b;
}

Bitmap PaintDemoPortrait(const DemoSkinStyle& style) {
  constexpr int n = kDemoPortraitSize;
  Bitmap b(n, n, PixelFormat::Bits24);
  Painter p(b);
  p.Fill({0, 0, n, n}, style.Backdrop, 40);
  // The box reaches below the bitmap's 64 rows; clipping leaves about the upper half of the
  // ellipse.
  p.Ellipse({6, 50, 58, 80}, style.Armour);          // shoulders
  p.Fill({26, 40, 38, 54}, Shade(style.Skin, -15));  // neck
  p.Ellipse({16, 8, 48, 50}, style.Hair);            // hair behind the face
  const DemoRect face{18, 12, 46, 48};
  p.Ellipse(face, style.Skin);
  p.Fill(Part(face, 10, 0, 90, 22), style.Hair, 0);
  p.Ellipse(Part(face, 18, 40, 42, 54), {245, 245, 240});
  p.Ellipse(Part(face, 58, 40, 82, 54), {245, 245, 240});
  p.Ellipse(Part(face, 25, 42, 37, 53), {40, 70, 110});
  p.Ellipse(Part(face, 63, 42, 75, 53), {40, 70, 110});
  p.Fill(Part(face, 46, 52, 54, 66), Shade(style.Skin, -25), 0);
  p.Fill(Part(face, 34, 74, 66, 79), {130, 50, 50}, 0);
  p.Frame({0, 0, n, n}, Mix(style.Backdrop, {0, 0, 0}, 50));
  return b;
}

}  // namespace korvane
