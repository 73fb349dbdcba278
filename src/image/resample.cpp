#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

constexpr double kSupport = 3.0;

// Four floats in one SSE register (GCC and Clang vector extension).
typedef float Float4 __attribute__((vector_size(16)));

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

double Lanczos3(double x) {
  x = std::fabs(x);
  return x < kSupport ? Sinc(x) * Sinc(x / kSupport) : 0.0;
}

// The source pixels one target pixel (column or row) reads, with normalised weights.
struct Contributors {
  std::vector<int> Start;      // first source index per target index
  std::vector<int> Count;      // source indices per target index
  std::vector<float> Weights;  // Count[i] weights per target index, packed
  std::vector<size_t> Offset;  // where target index i's weights begin
};

Contributors MakeContributors(int sourceSize, int targetSize) {
  Contributors c;
  c.Start.resize(targetSize);
  c.Count.resize(targetSize);
  c.Offset.resize(targetSize);
  double scale = static_cast<double>(targetSize) / sourceSize;
  // Shrinking widens the kernel so that every source pixel still contributes.
  double stretch = scale < 1.0 ? scale : 1.0;
  double support = kSupport / stretch;
  std::vector<double> w;
  for (int i = 0; i < targetSize; ++i) {
    // Pixel centres line up: target centre i + 0.5 falls on source position (i + 0.5) / scale,
    // so source pixel j (centre j + 0.5) sits at distance j - centre below.
    double centre = (i + 0.5) / scale - 0.5;
    int first = static_cast<int>(std::ceil(centre - support));
    int last = static_cast<int>(std::floor(centre + support));
    // Pixels beyond the edges do not exist: they are left out and the rest renormalised.
    if (first < 0) first = 0;
    if (last > sourceSize - 1) last = sourceSize - 1;
    w.clear();
    double sum = 0.0;
    for (int j = first; j <= last; ++j) {
      double v = Lanczos3((j - centre) * stretch);
      w.push_back(v);
      sum += v;
    }
    c.Offset[i] = c.Weights.size();
    if (w.empty() || std::fabs(sum) < 1e-9) {
      // Cannot happen for the Lanczos3 lobes, but never divide by nothing.
      int nearest = static_cast<int>(std::lround(centre));
      c.Start[i] = nearest < 0 ? 0 : (nearest >= sourceSize ? sourceSize - 1 : nearest);
      c.Count[i] = 1;
      c.Weights.push_back(1.0f);
      continue;
    }
    // Trim zero weights at both ends (the kernel's zeros at whole-number distances).
    int lo = 0, hi = static_cast<int>(w.size()) - 1;
    while (lo < hi && w[lo] == 0.0) ++lo;
    while (hi > lo && w[hi] == 0.0) --hi;
    c.Start[i] = first + lo;
    c.Count[i] = hi - lo + 1;
    for (int k = lo; k <= hi; ++k) c.Weights.push_back(static_cast<float>(w[k] / sum));
  }
  return c;
}

// One row of blue, green, red bytes as vectors of floats. The fourth lane is never read.
void WidenRow(const uint8_t* row, int width, Float4* out) {
  int x = 0;
#ifdef __SSE2__
  // Four bytes at a time (the fourth is the next pixel's blue), so all but the last pixel.
  const __m128i zero = _mm_setzero_si128();
  for (; x + 1 < width; ++x) {
    uint32_t bytes;
    std::memcpy(&bytes, row + 3 * x, 4);
    const __m128i wide = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
    out[x] = reinterpret_cast<Float4>(_mm_cvtepi32_ps(wide));
  }
#endif
  for (; x < width; ++x)
    out[x] = Float4{static_cast<float>(row[3 * x]), static_cast<float>(row[3 * x + 1]),
                    static_cast<float>(row[3 * x + 2]), 0.0f};
}

// Target pixel x of one row of the horizontal pass.
Float4 HorizontalSum(const Contributors& c, const Float4* line, int x) {
  const float* w = c.Weights.data() + c.Offset[x];
  const Float4* p = line + c.Start[x];
  Float4 acc = {0, 0, 0, 0};
  for (int k = 0, n = c.Count[x]; k < n; ++k) acc += w[k] * p[k];
  return acc;
}

uint8_t ToByte(float v) {
  v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
  // Adding and taking away 1.5 * 2^23 rounds to the nearest integer, ties to even, in the
  // default rounding mode, without a library call.
  constexpr float kRound = 12582912.0f;
  return static_cast<uint8_t>(static_cast<int>((v + kRound) - kRound));
}

}  // namespace

Bitmap ResampleLanczos3(const Bitmap& source, int width, int height) {
  if (source.Empty()) throw ImageError("Cannot resample an empty image");
  if (width <= 0 || height <= 0)
    throw ImageError("Cannot resample to " + std::to_string(width) + "x" + std::to_string(height));
  // A tall source stretched very wide would make an intermediate of gigabytes (and an output
  // of as many), so such a size is refused like an oversized bitmap.
  if (static_cast<int64_t>(width) * source.Height() > kMaxImagePixels)
    throw ImageError("Cannot resample " + std::to_string(source.Width()) + "x" +
                     std::to_string(source.Height()) + " to " + std::to_string(width) + "x" +
                     std::to_string(height) + ": the intermediate image is too large");
  Bitmap out(width, height, PixelFormat::Bits24);
  const Bitmap converted = source.IsPaletted() ? source.ConvertedTo24() : Bitmap();
  const Bitmap& src = source.IsPaletted() ? converted : source;
  const int sw = src.Width(), sh = src.Height();

  // Horizontal pass into rows of floats, so that rounding happens once, after the vertical
  // pass. A pixel is one vector of four floats (blue, green, red, unused). Only the rows the
  // vertical pass still needs are kept, in a ring: a whole intermediate image of a large
  // source is megabytes of fresh pages for every level of a chain.
  Contributors hc = MakeContributors(sw, width);
  Contributors vc = MakeContributors(sh, height);
  int ringRows = 1, maxCount = 1;
  for (int y = 0, end = 0; y < height; ++y) {
    end = std::max(end, vc.Start[y] + vc.Count[y]);
    ringRows = std::max(ringRows, end - vc.Start[y]);
    maxCount = std::max(maxCount, vc.Count[y]);
  }
  std::vector<Float4> ring(static_cast<size_t>(ringRows) * width);
  std::vector<Float4> line(static_cast<size_t>(sw));
  auto horizontalRow = [&](int y, Float4* dst) {
    WidenRow(src.ScanLine(y), sw, line.data());
    int x = 0;
    // Four target pixels at a time, so that four sums are in flight instead of one chain of
    // dependent adds: their common length together, then each one's last terms. Each sum
    // still adds its terms in the same order, so the floats come out the same.
    for (; x + 4 <= width; x += 4) {
      const int n = std::min(std::min(hc.Count[x], hc.Count[x + 1]),
                             std::min(hc.Count[x + 2], hc.Count[x + 3]));
      const float *w0 = hc.Weights.data() + hc.Offset[x],
                  *w1 = hc.Weights.data() + hc.Offset[x + 1],
                  *w2 = hc.Weights.data() + hc.Offset[x + 2],
                  *w3 = hc.Weights.data() + hc.Offset[x + 3];
      const Float4 *p0 = line.data() + hc.Start[x], *p1 = line.data() + hc.Start[x + 1],
                   *p2 = line.data() + hc.Start[x + 2], *p3 = line.data() + hc.Start[x + 3];
      Float4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
      for (int k = 0; k < n; ++k) {
        a0 += w0[k] * p0[k];
        a1 += w1[k] * p1[k];
        a2 += w2[k] * p2[k];
        a3 += w3[k] * p3[k];
      }
      for (int k = n; k < hc.Count[x]; ++k) a0 += w0[k] * p0[k];
      for (int k = n; k < hc.Count[x + 1]; ++k) a1 += w1[k] * p1[k];
      for (int k = n; k < hc.Count[x + 2]; ++k) a2 += w2[k] * p2[k];
      for (int k = n; k < hc.Count[x + 3]; ++k) a3 += w3[k] * p3[k];
      dst[x] = a0;
      dst[x + 1] = a1;
      dst[x + 2] = a2;
      dst[x + 3] = a3;
    }
    for (; x < width; ++x) dst[x] = HorizontalSum(hc, line.data(), x);
  };

  // Vertical pass: each target row is a weighted sum of intermediate rows, taken a few
  // pixels at a time so that the sums stay in registers.
  std::vector<const Float4*> rows(static_cast<size_t>(maxCount));
  int computed = 0;  // intermediate rows made so far
  for (int y = 0; y < height; ++y) {
    const float* w = vc.Weights.data() + vc.Offset[y];
    const int n = vc.Count[y], first = vc.Start[y];
    for (; computed < first + n; ++computed)
      horizontalRow(computed, ring.data() + static_cast<size_t>(computed % ringRows) * width);
    for (int k = 0; k < n; ++k)
      rows[k] = ring.data() + static_cast<size_t>((first + k) % ringRows) * width;
    uint8_t* dst = out.ScanLine(y);
    auto store = [dst](int x, Float4 v) {
      dst[3 * x] = ToByte(v[0]);
      dst[3 * x + 1] = ToByte(v[1]);
      dst[3 * x + 2] = ToByte(v[2]);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      Float4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
      for (int k = 0; k < n; ++k) {
        const Float4* in = rows[k] + x;
        a0 += w[k] * in[0];
        a1 += w[k] * in[1];
        a2 += w[k] * in[2];
        a3 += w[k] * in[3];
      }
      store(x, a0);
      store(x + 1, a1);
      store(x + 2, a2);
      store(x + 3, a3);
    }
    for (; x < width; ++x) {
      Float4 acc = {0, 0, 0, 0};
      for (int k = 0; k < n; ++k) acc += w[k] * rows[k][x];
      store(x, acc);
    }
  }
  return out;
}

Bitmap StretchNearest(const Bitmap& source, int width, int height) {
  if (source.Empty()) throw ImageError("Cannot stretch an empty image");
  if (width <= 0 || height <= 0)
    throw ImageError("Cannot stretch to " + std::to_string(width) + "x" + std::to_string(height));
  Bitmap out(width, height, source.Format());
  out.Colors() = source.Colors();
  const int64_t sw = source.Width(), sh = source.Height();
  std::vector<int> column(width);
  for (int x = 0; x < width; ++x) column[x] = static_cast<int>(x * sw / width);
  for (int y = 0; y < height; ++y) {
    int sy = static_cast<int>(y * sh / height);
    if (source.Format() == PixelFormat::Bits24) {
      const uint8_t* in = source.ScanLine(sy);
      uint8_t* dst = out.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = in + 3 * static_cast<size_t>(column[x]);
        dst[3 * x] = p[0];
        dst[3 * x + 1] = p[1];
        dst[3 * x + 2] = p[2];
      }
    } else {
      for (int x = 0; x < width; ++x) out.SetIndex(x, y, source.Index(column[x], sy));
    }
  }
  return out;
}

}  // namespace korvane
