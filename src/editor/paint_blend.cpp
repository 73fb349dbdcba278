#include "editor/paint_blend.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Each assignment to a single-precision variable rounds the wider intermediate to float,
// as the original's extended-precision arithmetic did.
inline float F(double v) { return static_cast<float>(v); }

inline uint8_t TruncByte(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

struct Weights {
  float A;
  float OneMinusA;
};

inline uint8_t Mix(uint8_t p, uint8_t c, const Weights& w) {
  return TruncByte(static_cast<double>(p) * w.OneMinusA + static_cast<double>(c) * w.A);
}

template <int Mode>
inline void BlendPixel(const uint8_t* s, uint8_t* t, const Weights& w, const uint8_t colourBgr[3],
                       const Hsv& colourHsv) {
  switch (Mode) {
    case kPaintBrush:
      for (int ch = 0; ch < 3; ++ch) t[ch] = Mix(s[ch], colourBgr[ch], w);
      break;
    case kPaintLighten: {
      double add = 255.0 * w.A;
      for (int ch = 0; ch < 3; ++ch) t[ch] = TruncByte(std::min(s[ch] + add, 255.0));
      break;
    }
    case kPaintDarken: {
      double sub = 255.0 * w.A;
      for (int ch = 0; ch < 3; ++ch) t[ch] = TruncByte(std::max(s[ch] - sub, 0.0));
      break;
    }
    default: {
      Hsv hsv = RgbToHsv(s[2], s[1], s[0]);
      uint8_t tr = s[2], tg = s[1], tb = s[0];
      if (Mode == kPaintTint) {
        hsv.H = colourHsv.H;
        HsvToRgb(hsv, tr, tg, tb);
      } else if (Mode == kPaintBrightness) {
        hsv.S = colourHsv.S;
        hsv.V = colourHsv.V;
        HsvToRgb(hsv, tr, tg, tb);
      } else if (Mode == kPaintSaturation) {
        if (hsv.S != 0) {
          hsv.S = colourHsv.S;
          HsvToRgb(hsv, tr, tg, tb);
        }
      }
      uint8_t p0 = s[0], p1 = s[1], p2 = s[2];
      t[0] = Mix(p0, tb, w);
      t[1] = Mix(p1, tg, w);
      t[2] = Mix(p2, tr, w);
      break;
    }
  }
}

template <int Mode>
void BlendImage(const Bitmap& source, const Bitmap& mask, Rgb colour, Bitmap& target) {
  const uint8_t colourBgr[3] = {colour.B, colour.G, colour.R};
  const Hsv colourHsv = RgbToHsv(colour.R, colour.G, colour.B);
  Weights table[256];
  for (int i = 0; i < 256; ++i) {
    table[i].A = F(i / 255.0);
    table[i].OneMinusA = F(1.0 - static_cast<double>(table[i].A));
  }
  const int width = source.Width();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y);
    uint8_t* t = target.ScanLine(y);
    for (int x = 0; x < width; ++x, s += 3, m += 3, t += 3) {
      uint8_t weight = m[0];
      if (weight == 0) {
        t[0] = s[0];
        t[1] = s[1];
        t[2] = s[2];
        continue;
      }
      if constexpr (Mode != kPaintBrush && Mode != kPaintTint && Mode != kPaintLighten &&
                    Mode != kPaintDarken && Mode != kPaintBrightness && Mode != kPaintSaturation) {
        continue;  // picker and unknown modes write nothing
      } else {
        BlendPixel<Mode>(s, t, table[weight], colourBgr, colourHsv);
      }
    }
  }
}

constexpr int kNoWrite = 1000;

}  // namespace

Hsv RgbToHsv(uint8_t r, uint8_t g, uint8_t b) {
  Hsv out;
  int v = std::max({r, g, b});
  int m = std::min({r, g, b});
  int d = v - m;
  out.V = static_cast<float>(v);
  out.S = v == 0 ? 0.0f : F(static_cast<double>(d) / v);
  if (out.S == 0) {
    out.H = 0;
    return out;
  }
  double h;
  if (r == v) h = 60.0 * (int{g} - int{b}) / d;
  else if (g == v) h = 120.0 + 60.0 * (int{b} - int{r}) / d;
  else h = 240.0 + 60.0 * (int{r} - int{g}) / d;
  out.H = F(h);
  if (out.H < 0) out.H = F(static_cast<double>(out.H) + 360.0);
  return out;
}

void HsvToRgb(const Hsv& hsv, uint8_t& r, uint8_t& g, uint8_t& b) {
  const float v = hsv.V, s = hsv.S;
  if (s == 0) {
    r = g = b = TruncByte(v);
    return;
  }
  float h = hsv.H == 360.0f ? 0.0f : F(static_cast<double>(hsv.H) / 60.0);
  int i = static_cast<int>(h);
  float f = F(static_cast<double>(h) - i);
  float p = F(static_cast<double>(v) * (1.0 - static_cast<double>(s)));
  float q = F(static_cast<double>(v) * (1.0 - static_cast<double>(s) * f));
  float t = F(static_cast<double>(v) * (1.0 - static_cast<double>(s) * (1.0 - static_cast<double>(f))));
  float rf, gf, bf;
  switch (i) {
    case 0: rf = v, gf = t, bf = p; break;
    case 1: rf = q, gf = v, bf = p; break;
    case 2: rf = p, gf = v, bf = t; break;
    case 3: rf = p, gf = q, bf = v; break;
    case 4: rf = t, gf = p, bf = v; break;
    default: rf = v, gf = p, bf = q; break;
  }
  r = TruncByte(rf);
  g = TruncByte(gf);
  b = TruncByte(bf);
}

void PaintBlend(const Bitmap& source, const Bitmap& mask, Rgb colour, int mode, Bitmap& target) {
  if (source.Format() != PixelFormat::Bits24 || mask.Format() != PixelFormat::Bits24 ||
      target.Format() != PixelFormat::Bits24)
    throw ImageError("PaintBlend needs 24-bit bitmaps");
  if (mask.Width() != source.Width() || mask.Height() != source.Height() ||
      target.Width() != source.Width() || target.Height() != source.Height())
    throw ImageError("PaintBlend needs bitmaps of one size");
  switch (mode) {
    case kPaintBrush: BlendImage<kPaintBrush>(source, mask, colour, target); break;
    case kPaintTint: BlendImage<kPaintTint>(source, mask, colour, target); break;
    case kPaintLighten: BlendImage<kPaintLighten>(source, mask, colour, target); break;
    case kPaintDarken: BlendImage<kPaintDarken>(source, mask, colour, target); break;
    case kPaintBrightness: BlendImage<kPaintBrightness>(source, mask, colour, target); break;
    case kPaintSaturation: BlendImage<kPaintSaturation>(source, mask, colour, target); break;
    default: BlendImage<kNoWrite>(source, mask, colour, target); break;
  }
}

}  // namespace korvane
