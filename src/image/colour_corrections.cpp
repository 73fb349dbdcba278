/*
 * Turns a 0-100 setting into a single blend weight, fills a 24-bit mask the size of the picture
 * with it, and has PaintBlend write the result back over the picture.
 */
#include "image/colour_corrections.h"

#include <algorithm>
#include <cstdlib>

#include "image/paint_blend.h"

namespace korvane {

namespace {

void BlendTowards(Bitmap& image, int setting, Rgb colour, int mode) {
  const int amount = AdjustAmount(setting);
  Bitmap mask(image.Width(), image.Height(), PixelFormat::Bits24);
  std::fill(mask.Pixels().begin(), mask.Pixels().end(), static_cast<uint8_t>(amount));
  PaintBlend(image, mask, colour, mode, image);
}

}  // namespace

int AdjustAmount(int setting) {
  if (setting == 50) return 0;
  // The cast truncates: 75 gives 127.5, so 127. Both 0 and 100 give 255, and settings outside that
  // range stay at 255.
  int amount = static_cast<int>(std::abs(setting - 50) * 255.0 / 50.0);
  return std::min(255, std::max(0, amount));
}

void AdjustBrightness(Bitmap& image, int setting) {
  if (setting == 50) return;
  BlendTowards(image, setting, setting > 50 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}, kPaintBrightness);
}

void AdjustSaturation(Bitmap& image, int setting) {
  if (setting == 50) return;
  BlendTowards(image, setting, setting < 50 ? Rgb{128, 128, 128} : Rgb{0, 0, 255},
               kPaintSaturation);
}

}  // namespace korvane
