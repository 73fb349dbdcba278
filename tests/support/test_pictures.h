// Pictures for measuring colour reduction and block compression, and the PSNR that
// compares them: a blurred plasma (smooth gradients everywhere, like a photograph), and a
// flat-shaded skin (areas of few colours with soft shading and hard edges, like skin art).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "image/bitmap.h"
#include "image/quantize.h"

namespace korvane::test {

// Diamond-square plasma per channel on a size x size grid (size a power of two), then a box
// blur of the given radius, wrapping at the edges. The same seed gives the same picture.
inline Bitmap PlasmaPicture(int size, unsigned seed, int blurRadius = 2) {
  std::mt19937 rng(seed);
  Bitmap out(size, size, PixelFormat::Bits24);
  std::vector<double> grid(static_cast<size_t>(size) * size);
  auto at = [&](int x, int y) -> double& {
    return grid[static_cast<size_t>((y + size) % size) * size +
                static_cast<size_t>((x + size) % size)];
  };
  for (int channel = 0; channel < 3; ++channel) {
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    at(0, 0) = 128;
    double spread = 110;
    for (int step = size; step > 1; step /= 2, spread *= 0.55) {
      const int half = step / 2;
      for (int y = 0; y < size; y += step)
        for (int x = 0; x < size; x += step)
          at(x + half, y + half) =
              (at(x, y) + at(x + step, y) + at(x, y + step) + at(x + step, y + step)) / 4 +
              spread * noise(rng);
      for (int y = 0; y < size; y += half)
        for (int x = (y / half) % 2 == 0 ? half : 0; x < size; x += step)
          at(x, y) = (at(x - half, y) + at(x + half, y) + at(x, y - half) + at(x, y + half)) / 4 +
                     spread * noise(rng);
    }
    std::vector<double> blurred(grid.size());
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double sum = 0;
        for (int dy = -blurRadius; dy <= blurRadius; ++dy)
          for (int dx = -blurRadius; dx <= blurRadius; ++dx) sum += at(x + dx, y + dy);
        blurred[static_cast<size_t>(y) * size + x] =
            sum / ((2 * blurRadius + 1) * (2 * blurRadius + 1));
      }
    for (int y = 0; y < size; ++y) {
      uint8_t* row = out.ScanLine(y);
      for (int x = 0; x < size; ++x) {
        const double v = std::clamp(blurred[static_cast<size_t>(y) * size + x], 0.0, 255.0);
        row[3 * x + (2 - channel)] = static_cast<uint8_t>(std::lround(v));
      }
    }
  }
  return out;
}

// Bands of a few flat colours (cloth, skin, metal) crossed by hard seams, each area shaded
// by a gentle vertical light, with a few thin dark detail lines.
inline Bitmap FlatShadedSkinPicture(int size) {
  const Rgb areas[] = {{150, 40, 30},   {220, 180, 150}, {60, 70, 90},
                       {200, 200, 210}, {40, 90, 40},    {120, 90, 60}};
  Bitmap out(size, size, PixelFormat::Bits24);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int area = ((x * 6 / size) + (y * 3 / size) * 2 + ((x + y) * 4 / size)) % 6;
      const double light =
          0.75 + 0.25 * std::sin(3.14159 * y / size) + 0.05 * std::cos(6.28318 * x * 3 / size);
      const bool line = (x % (size / 8)) == 0 || (y % (size / 4)) == size / 16;
      Rgb c = areas[area];
      auto shade = [&](uint8_t v) {
        return static_cast<uint8_t>(std::clamp(line ? v * 0.3 : v * light, 0.0, 255.0));
      };
      out.SetPixel(x, y, Rgb{shade(c.R), shade(c.G), shade(c.B)});
    }
  return out;
}

// A small picture of many colours: red along x, green along y, salt shifting red and blue,
// so pictures of different salts differ.
inline Bitmap GradientPicture(int w, int h, int salt = 0) {
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 Rgb{static_cast<uint8_t>(x * 16 + salt), static_cast<uint8_t>(y * 16),
                     static_cast<uint8_t>(salt * 3)});
  return b;
}

// A masked texture as a paint program leaves it: art reduced to 255 colours with error
// diffusion, moved up one entry, and index 0 (magenta, the holes) in rings about the middle.
inline Bitmap MaskedRingsPicture(const Bitmap& art) {
  const int w = art.Width(), h = art.Height();
  const Palette colours = OctreePalette(art, 255);
  const Bitmap reduced = ReduceFloydSteinberg(art, colours);
  Bitmap out(w, h, PixelFormat::Bits8);
  out.Colors()[0] = Rgb{255, 0, 255};
  for (size_t i = 0; i < colours.size(); ++i) out.Colors()[i + 1] = colours[i];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 2, dy = y - h / 2;
      const bool hole = (dx * dx + dy * dy) / (w * 2) % 7 == 3;
      out.SetIndex(x, y, hole ? 0 : static_cast<uint8_t>(1 + reduced.Index(x, y)));
    }
  return out;
}

// Peak signal-to-noise ratio in dB of b against a over the three colour channels (any
// formats, same size); 99 for identical pictures.
inline double Psnr(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const Rgb p = a.Pixel(x, y), q = b.Pixel(x, y);
      const double dr = p.R - q.R, dg = p.G - q.G, db = p.B - q.B;
      sum += dr * dr + dg * dg + db * db;
    }
  const double mse = sum / (3.0 * a.Width() * a.Height());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace korvane::test
