#include "image/paint_blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

// Each assignment to a single-precision variable rounds the wider intermediate to float,
// as the original's extended-precision arithmetic did.
inline float F(double v) {
  return static_cast<float>(v);
}

inline uint8_t TruncByte(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The weights a and 1 - a are floats of at least 2^-8 with 24-bit mantissas, so both are whole
// multiples of 2^-32 and p*(1 - a) + C*a needs at most 41 bits: the double arithmetic is exact,
// and the same sums in 32.32 fixed point truncate to the very same bytes.
struct WeightForm {
  uint64_t A;          // a * 2^32
  uint64_t OneMinusA;  // (1 - a) * 2^32, the single-precision 1 - a
  uint8_t Floor255A;   // Lighten adds trunc(255a) to a whole channel value
  uint8_t Ceil255A;    // Darken: trunc(p - 255a) = p - ceil(255a) while positive
};

std::array<WeightForm, 256> MakeWeightForms() {
  std::array<WeightForm, 256> forms{};
  for (int i = 0; i < 256; ++i) {
    const float a = F(i / 255.0);
    const float oneMinusA = F(1.0 - static_cast<double>(a));
    const double scaled = 255.0 * static_cast<double>(a);
    forms[i].A = static_cast<uint64_t>(std::ldexp(static_cast<double>(a), 32));
    forms[i].OneMinusA = static_cast<uint64_t>(std::ldexp(static_cast<double>(oneMinusA), 32));
    forms[i].Floor255A = static_cast<uint8_t>(std::floor(scaled));
    forms[i].Ceil255A = static_cast<uint8_t>(std::ceil(scaled));
  }
  return forms;
}

const std::array<WeightForm, 256>& WeightForms() {
  static const std::array<WeightForm, 256> forms = MakeWeightForms();
  return forms;
}

inline uint8_t Mix(uint32_t p, uint64_t colourTimesA, const WeightForm& w) {
  const uint64_t sum = (p * w.OneMinusA + colourTimesA) >> 32;
  return static_cast<uint8_t>(std::min<uint64_t>(sum, 255));
}

inline uint8_t MixColour(uint32_t p, uint32_t c, const WeightForm& w) {
  return Mix(p, c * w.A, w);
}

constexpr bool IsChannelMode(int mode) {
  return mode == kPaintBrush || mode == kPaintLighten || mode == kPaintDarken;
}

// Modes whose result per channel depends only on that channel's value, the colour and the weight.
template <int Mode>
inline uint8_t BlendChannel(uint32_t p, uint64_t colourTimesA, const WeightForm& w) {
  if constexpr (Mode == kPaintBrush) {
    return Mix(p, colourTimesA, w);
  } else if constexpr (Mode == kPaintLighten) {
    return static_cast<uint8_t>(std::min<uint32_t>(p + w.Floor255A, 255));
  } else {
    return static_cast<uint8_t>(p > w.Ceil255A ? p - w.Ceil255A : 0);
  }
}

// The colour conversion of one pixel for the modes that go through hue, saturation and value.
template <int Mode>
inline void HsvTarget(const uint8_t* s, const Hsv& colourHsv, uint8_t& tr, uint8_t& tg,
                      uint8_t& tb) {
  Hsv hsv = RgbToHsv(s[2], s[1], s[0]);
  tr = s[2], tg = s[1], tb = s[0];
  if constexpr (Mode == kPaintTint) {
    hsv.H = colourHsv.H;
    HsvToRgb(hsv, tr, tg, tb);
  } else if constexpr (Mode == kPaintBrightness) {
    hsv.S = colourHsv.S;
    hsv.V = colourHsv.V;
    HsvToRgb(hsv, tr, tg, tb);
  } else {
    if (hsv.S != 0) {
      hsv.S = colourHsv.S;
      HsvToRgb(hsv, tr, tg, tb);
    }
  }
}

// Scratch space kept per thread so that a call allocates nothing: per-weight tables of the 256
// results of each channel, filled on first use and kept while the mode and colour stay (the
// editor composites every pointer move with the same ones), and a small cache of the
// hue/saturation/value results of recent pixel colours.
struct Scratch {
  uint8_t Tables[256][3][256];
  uint64_t TableKey[256] = {};   // what each table was filled for, 0 for nothing
  uint32_t CacheKey[4096] = {};  // colour + 1, 0 for empty
  uint8_t CacheValue[4096][3] = {};
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

inline uint64_t TableKey(int mode, Rgb colour) {
  // Lighten and Darken do not read the colour.
  const uint64_t c =
      mode == kPaintBrush ? (uint64_t{colour.R} << 16 | uint64_t{colour.G} << 8 | colour.B) : 0;
  return (static_cast<uint64_t>(mode + 16) << 24 | c) + 1;
}

template <int Mode>
const uint8_t* ChannelTable(Scratch& scratch, int weight, uint64_t key,
                            const uint32_t colourBgr[3]) {
  uint8_t(&table)[3][256] = scratch.Tables[weight];
  if (scratch.TableKey[weight] == key) return &table[0][0];
  const WeightForm& w = WeightForms()[weight];
  for (int ch = 0; ch < 3; ++ch) {
    if constexpr (Mode == kPaintBrush) {
      // p*(1 - a) + C*a for p = 0, 1, ... by repeated addition of the exact fixed-point step.
      uint64_t sum = colourBgr[ch] * w.A;
      for (int p = 0; p < 256; ++p, sum += w.OneMinusA)
        table[ch][p] = static_cast<uint8_t>(std::min<uint64_t>(sum >> 32, 255));
    } else {
      for (uint32_t p = 0; p < 256; ++p) table[ch][p] = BlendChannel<Mode>(p, 0, w);
    }
  }
  scratch.TableKey[weight] = key;
  return &table[0][0];
}

// Pixels from x on whose weight equals the weight at x, at most width - x.
inline int RunLength(const uint8_t* m, int x, int width) {
  const uint8_t weight = m[3 * x];
  int end = x + 1;
  while (end < width && m[3 * end] == weight) ++end;
  return end - x;
}

// Byte stores may alias anything, so the loops work on restrict-qualified locals.
inline void ApplyTable(const uint8_t* __restrict s, uint8_t* __restrict t, size_t pixels,
                       const uint8_t* __restrict table) {
  for (size_t i = 0; i < 3 * pixels; i += 3) {
    const uint8_t b = s[i], g = s[i + 1], r = s[i + 2];
    t[i] = table[b];
    t[i + 1] = table[256 + g];
    t[i + 2] = table[512 + r];
  }
}

template <int Mode>
void BlendRows(const Bitmap& source, const Bitmap& mask, Rgb colour, Bitmap& target) {
  const auto& forms = WeightForms();
  const uint32_t colourBgr[3] = {colour.B, colour.G, colour.R};
  const Hsv colourHsv = RgbToHsv(colour.R, colour.G, colour.B);
  Scratch& scratch = ThreadScratch();
  const uint64_t tableKey = TableKey(Mode, colour);
  constexpr bool kConverts =
      Mode == kPaintTint || Mode == kPaintBrightness || Mode == kPaintSaturation;
  if constexpr (kConverts) std::fill(std::begin(scratch.CacheKey), std::end(scratch.CacheKey), 0);
  const int width = source.Width();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y);
    uint8_t* t = target.ScanLine(y);
    for (int x = 0; x < width;) {
      const size_t i = 3 * static_cast<size_t>(x);
      const uint8_t weight = m[i];
      const int run = RunLength(m, x, width);
      x += run;
      if (weight == 0) {
        if (t != s) std::memcpy(t + i, s + i, 3 * static_cast<size_t>(run));
        continue;
      }
      if constexpr (IsChannelMode(Mode)) {
        const uint8_t* table = ChannelTable<Mode>(scratch, weight, tableKey, colourBgr);
        if (t == s) {
          // In place: each pixel is read before it is written.
          for (size_t j = i; j < i + 3 * static_cast<size_t>(run); j += 3) {
            t[j] = table[t[j]];
            t[j + 1] = table[256 + t[j + 1]];
            t[j + 2] = table[512 + t[j + 2]];
          }
        } else {
          ApplyTable(s + i, t + i, static_cast<size_t>(run), table);
        }
      } else if constexpr (kConverts) {
        const WeightForm& w = forms[weight];
        for (size_t j = i; j < i + 3 * static_cast<size_t>(run); j += 3) {
          const uint8_t b = s[j], g = s[j + 1], r = s[j + 2];
          const uint32_t key = (uint32_t{b} | uint32_t{g} << 8 | uint32_t{r} << 16) + 1;
          const uint32_t slot = (key * 2654435761u) >> 20;
          uint8_t* hsv = scratch.CacheValue[slot];
          if (scratch.CacheKey[slot] != key) {
            HsvTarget<Mode>(s + j, colourHsv, hsv[2], hsv[1], hsv[0]);
            scratch.CacheKey[slot] = key;
          }
          t[j] = MixColour(b, hsv[0], w);
          t[j + 1] = MixColour(g, hsv[1], w);
          t[j + 2] = MixColour(r, hsv[2], w);
        }
      }
      // Picker and unknown modes write nothing where the weight is above 0.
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
  if (r == v)
    h = 60.0 * (int{g} - int{b}) / d;
  else if (g == v)
    h = 120.0 + 60.0 * (int{b} - int{r}) / d;
  else
    h = 240.0 + 60.0 * (int{r} - int{g}) / d;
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
  float t =
      F(static_cast<double>(v) * (1.0 - static_cast<double>(s) * (1.0 - static_cast<double>(f))));
  float rf, gf, bf;
  switch (i) {
    case 0:
      rf = v, gf = t, bf = p;
      break;
    case 1:
      rf = q, gf = v, bf = p;
      break;
    case 2:
      rf = p, gf = v, bf = t;
      break;
    case 3:
      rf = p, gf = q, bf = v;
      break;
    case 4:
      rf = t, gf = p, bf = v;
      break;
    default:
      rf = v, gf = p, bf = q;
      break;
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
    case kPaintBrush:
      BlendRows<kPaintBrush>(source, mask, colour, target);
      break;
    case kPaintTint:
      BlendRows<kPaintTint>(source, mask, colour, target);
      break;
    case kPaintLighten:
      BlendRows<kPaintLighten>(source, mask, colour, target);
      break;
    case kPaintDarken:
      BlendRows<kPaintDarken>(source, mask, colour, target);
      break;
    case kPaintBrightness:
      BlendRows<kPaintBrightness>(source, mask, colour, target);
      break;
    case kPaintSaturation:
      BlendRows<kPaintSaturation>(source, mask, colour, target);
      break;
    default:
      BlendRows<kNoWrite>(source, mask, colour, target);
      break;
  }
}

}  // namespace korvane
