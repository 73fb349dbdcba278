#include "image/variance_split.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace korvane {

namespace {

constexpr int kSide = 33;  // 32 levels per channel plus a zero plane for the running sums

struct Moment {
  double W = 0, R = 0, G = 0, B = 0, Q = 0;  // count, sums, sum of squares
  Moment& operator+=(const Moment& o) {
    W += o.W, R += o.R, G += o.G, B += o.B, Q += o.Q;
    return *this;
  }
  Moment& operator-=(const Moment& o) {
    W -= o.W, R -= o.R, G -= o.G, B -= o.B, Q -= o.Q;
    return *this;
  }
};

// A box of cells (lo, hi] on each axis.
struct Box {
  int Lo[3], Hi[3];
};

class Moments {
 public:
  Moments() : cells_(kSide * kSide * kSide) {}
  Moment& At(int r, int g, int b) {
    return cells_[(static_cast<size_t>(r) * kSide + g) * kSide + b];
  }
  const Moment& At(int r, int g, int b) const {
    return cells_[(static_cast<size_t>(r) * kSide + g) * kSide + b];
  }

  void Add(int r, int g, int b) {
    Moment& m = At((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
    m.W += 1, m.R += r, m.G += g, m.B += b, m.Q += r * r + g * g + b * b;
  }
  // Every cell becomes the sum of the cells up to it on all three axes.
  void Accumulate() {
    for (int r = 1; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g)
        for (int b = 1; b < kSide; ++b) {
          Moment m = At(r, g, b);
          m += At(r - 1, g, b);
          m += At(r, g - 1, b);
          m += At(r, g, b - 1);
          m -= At(r - 1, g - 1, b);
          m -= At(r - 1, g, b - 1);
          m -= At(r, g - 1, b - 1);
          m += At(r - 1, g - 1, b - 1);
          At(r, g, b) = m;
        }
  }
  // The moments inside a box, by inclusion and exclusion of the eight corners.
  Moment Of(const Box& x) const {
    Moment m = At(x.Hi[0], x.Hi[1], x.Hi[2]);
    m -= At(x.Lo[0], x.Hi[1], x.Hi[2]);
    m -= At(x.Hi[0], x.Lo[1], x.Hi[2]);
    m -= At(x.Hi[0], x.Hi[1], x.Lo[2]);
    m += At(x.Lo[0], x.Lo[1], x.Hi[2]);
    m += At(x.Lo[0], x.Hi[1], x.Lo[2]);
    m += At(x.Hi[0], x.Lo[1], x.Lo[2]);
    m -= At(x.Lo[0], x.Lo[1], x.Lo[2]);
    return m;
  }

 private:
  std::vector<Moment> cells_;
};

double Variance(const Moment& m) {
  return m.W > 0 ? m.Q - (m.R * m.R + m.G * m.G + m.B * m.B) / m.W : 0.0;
}

double Spread(const Moment& m) {
  return m.W > 0 ? (m.R * m.R + m.G * m.G + m.B * m.B) / m.W : 0.0;
}

// Splits box into itself and out at the plane that leaves the least variance; false when no
// plane divides its pixels.
bool Cut(const Moments& moments, Box& box, Box& out) {
  const Moment whole = moments.Of(box);
  double best = 0;
  int bestAxis = -1, bestAt = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (int at = box.Lo[axis] + 1; at < box.Hi[axis]; ++at) {
      Box lower = box;
      lower.Hi[axis] = at;
      const Moment low = moments.Of(lower);
      Moment high = whole;
      high -= low;
      if (low.W == 0 || high.W == 0) continue;
      // Least variance left is most spread explained.
      const double score = Spread(low) + Spread(high);
      if (score > best) {
        best = score;
        bestAxis = axis;
        bestAt = at;
      }
    }
  if (bestAxis < 0) return false;
  out = box;
  out.Lo[bestAxis] = bestAt;
  box.Hi[bestAxis] = bestAt;
  return true;
}

}  // namespace

Palette VarianceSplitPalette(const std::vector<const Bitmap*>& images, int maxColors) {
  if (images.empty()) throw ImageError("Invalid bitmap list");
  if (maxColors < 1 || maxColors > 256)
    throw ImageError("A palette holds 1 to 256 colours, not " + std::to_string(maxColors));
  Moments moments;
  for (const Bitmap* image : images) {
    if (!image) throw ImageError("Invalid bitmap list");
    for (int y = 0; y < image->Height(); ++y) {
      if (image->Format() == PixelFormat::Bits24) {
        const uint8_t* p = image->ScanLine(y);
        for (int x = 0; x < image->Width(); ++x, p += 3) moments.Add(p[2], p[1], p[0]);
      } else {
        for (int x = 0; x < image->Width(); ++x) {
          const Rgb c = image->Pixel(x, y);
          moments.Add(c.R, c.G, c.B);
        }
      }
    }
  }
  moments.Accumulate();

  std::vector<Box> boxes = {Box{{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}}};
  std::vector<double> variance = {Variance(moments.Of(boxes[0]))};
  while (static_cast<int>(boxes.size()) < maxColors) {
    // The box with the most variance is cut next; ties go to the earliest.
    size_t next = 0;
    for (size_t k = 1; k < boxes.size(); ++k)
      if (variance[k] > variance[next]) next = k;
    if (variance[next] <= 0) break;
    Box out{};
    if (!Cut(moments, boxes[next], out)) {
      variance[next] = 0;
      continue;
    }
    boxes.push_back(out);
    variance[next] = Variance(moments.Of(boxes[next]));
    variance.push_back(Variance(moments.Of(out)));
  }

  Palette palette;
  for (const Box& box : boxes) {
    const Moment m = moments.Of(box);
    if (m.W <= 0) continue;
    auto mean = [&m](double sum) { return static_cast<uint8_t>(std::lround(sum / m.W)); };
    palette.push_back(Rgb{mean(m.R), mean(m.G), mean(m.B)});
  }
  palette.resize(static_cast<size_t>(maxColors), Rgb{});
  return palette;
}

}  // namespace korvane
