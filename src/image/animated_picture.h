// Animated pictures to share: frames of one size over one palette, shown in turn and looping
// for ever, written as a GIF (through giflib) or an animated PNG (frames through libpng,
// gathered into the animation's chunks). After the first frame only the rectangle that
// changed is stored, over what stays, which keeps a model turning on a plain background small.
#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

struct AnimatedPicture {
  Palette Colours;             // at most 256 entries
  std::vector<Bitmap> Frames;  // 8 bits, all of one size; indices below Colours.size()
  int DelayMs = 100;           // per frame
};

// Frames (any format, all of one size) over one palette of at most 256 colours made over
// all of them (the octree palette) and mapped to it without dithering, so what stands still
// stays the same from frame to frame. Throws ImageError for no frames or differing sizes.
AnimatedPicture PaletteAnimation(const std::vector<Bitmap>& frames, int delayMs);

// Throw ImageError for no frames, frames of differing sizes or formats, or a picture library
// that cannot be loaded. GIF delays are in hundredths of a second (at least 2).
std::vector<uint8_t> EncodeAnimatedGif(const AnimatedPicture& picture);
std::vector<uint8_t> EncodeAnimatedPng(const AnimatedPicture& picture);

}  // namespace korvane
