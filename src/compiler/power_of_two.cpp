/*
 * Rounds picture sides to powers of two and words the note about it. A picture whose sides both
 * fit already is left alone, even when its section has another size.
 */
#include "compiler/power_of_two.h"

#include "image/resample.h"
#include "models/model_description.h"
#include "util/format.h"

namespace korvane {

bool IsPowerOfTwo(int v) {
  // v & (v - 1) clears the lowest set bit, leaving 0 only when there was just one; zero and
  // negatives are ruled out first.
  return v > 0 && (v & (v - 1)) == 0;
}

int NextPowerOfTwo(int v) {
  // Stopping at 1 << 30 keeps the shift within int.
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

int NearestPowerOfTwo(int v) {
  if (v <= 1) return 1;
  const int up = NextPowerOfTwo(v), down = up == v ? v : up / 2;
  // 95 is 31 from 64 and 33 from 128, so it goes down; 96 is 32 from both and goes up.
  return v - down < up - v ? down : up;
}

void ConformToPowerOfTwo(Bitmap& image, const TModeloPart& section) {
  const int w = image.Width(), h = image.Height();
  if (IsPowerOfTwo(w) && IsPowerOfTwo(h)) return;
  int tw = NearestPowerOfTwo(w), th = NearestPowerOfTwo(h);
  if (IsPowerOfTwo(section.Width) && IsPowerOfTwo(section.Height)) {
    tw = section.Width;
    th = section.Height;
  }
  image = image.Format() == PixelFormat::Bits8 ? StretchNearest(image, tw, th)
                                               : ResampleLanczos3(image, tw, th);
}

std::string PowerOfTwoNote(const std::string& label, std::pair<int, int> before,
                           std::pair<int, int> after) {
  if (before == after) return {};
  return Format(
      "The texture %s is %dx%d, which the game cannot address; it was resampled to %dx%d.",
      {label, before.first, before.second, after.first, after.second});
}

}  // namespace korvane
