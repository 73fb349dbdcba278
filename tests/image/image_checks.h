// Checks the picture reader tests share: the colours they draw with, rows read back, and
// errors that must name what is wrong.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"

namespace korvane::test {

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// The palette indices of row y.
inline std::vector<uint8_t> Row(const Bitmap& image, int y) {
  std::vector<uint8_t> row;
  for (int x = 0; x < image.Width(); ++x) row.push_back(image.Index(x, y));
  return row;
}

// The colours of row y.
inline std::vector<Rgb> RowColours(const Bitmap& image, int y) {
  std::vector<Rgb> row;
  for (int x = 0; x < image.Width(); ++x) row.push_back(image.Pixel(x, y));
  return row;
}

// Decoding the bytes ends in an ImageError whose message contains fragment.
inline void ExpectImageError(const std::vector<uint8_t>& bytes, ImageFormat format,
                             const std::string& fragment) {
  try {
    DecodeImage(bytes, format);
    ADD_FAILURE() << "no error; expected one containing \"" << fragment << "\"";
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
  }
}

}  // namespace korvane::test
