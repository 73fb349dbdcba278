// Block encodings that reproduce a block exactly when its pixels are exactly what some block
// decodes to (a block decoded from a package is): a picture opened from a compressed chain
// and compressed again then gives the same pixels, and a second trip the same bytes, where a
// least-squares fit would drift a little every time.
#pragma once

#include <cstdint>

namespace korvane {

// The 8-byte colour block whose decoding (DecodeDxtColourBlock) is exactly the colours of the
// 16 pixels (red, green, blue, alpha; rows of 4). fourAlways: the colour block of a DXT5
// block (always four colours); when the colours of all 16 do not fit, those of the pixels
// whose alpha is not 0 may (a clear pixel's colour is never seen). Otherwise a DXT1 block: four
// colours, or three and index 3 for exactly the pixels whose alpha is below 128 (the transparent
// texels of DXT1), never index 3 for a pixel that shows. False, out untouched, when no block fits.
bool FitColourBlockExactly(const uint8_t* rgba, bool fourAlways, uint8_t* out);

// The 8-byte DXT5 alpha block whose decoding (DecodeDxt5AlphaBlock) is exactly the alpha of
// the 16 pixels; false, out untouched, when none is found.
bool FitAlphaBlockExactly(const uint8_t* rgba, uint8_t* out);

}  // namespace korvane
