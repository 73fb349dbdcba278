// Every lossless format that is read is written back in its own format, and reads back as
// the same picture.
#include <gtest/gtest.h>

#include "image/codecs.h"
#include "image/image_io.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// Red follows the column, green the row, and blue jumps from 7 to 200 at column 3. Values wrap at
// 256: column 7 has red 280 - 256 = 24.
Bitmap Colourful(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bits24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 30),
                  static_cast<uint8_t>(x < 3 ? 7 : 200)});
  return b;
}

// Every palette entry has a different colour, so comparing colours also finds a wrong index. Each
// row starts with four pixels of index 17 and then changes with every pixel.
Bitmap Paletted(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bits8);
  for (int i = 0; i < 256; ++i)
    b.Colors()[static_cast<size_t>(i)] =
        Rgb{static_cast<uint8_t>(i), 9, static_cast<uint8_t>(255 - i)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(x < 4 ? 17 : x * 11 + y);
  return b;
}

// Writes a 24-bit and an 8-bit picture under each name and compares the colours pixel by pixel.
TEST(ImageWriters, EveryLosslessFormatReadsBackTheSamePicture) {
  const char* names[] = {"a.bmp", "a.png", "a.tga", "a.pcx", "a.ppm", "a.pnm", "a.tif", "a.tiff"};
  for (const char* name : names) {
    for (const Bitmap& picture : {Colourful(7, 5), Paletted(9, 4)}) {
      test::TempDir dir;
      const std::string path = dir.File(name);
      ASSERT_TRUE(CanWriteImageFormat(ImageFormatForExtension(files::ExtractFileExt(path))))
          << name;
      WriteImageFile(path, picture);
      const Bitmap back = ReadImageFile(path);
      ASSERT_EQ(back.Width(), picture.Width()) << name;
      ASSERT_EQ(back.Height(), picture.Height()) << name;
      for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
          ASSERT_EQ(back.Pixel(x, y), picture.Pixel(x, y)) << name << " at " << x << "," << y;
      // Searching for .p leaves out png, pcx, ppm and pnm, so the 8-bit format is required only
      // for bmp, tga, tif and tiff.
      if (picture.Format() == PixelFormat::Bits8 &&
          std::string(name).find(".p") == std::string::npos) {
        EXPECT_EQ(back.Format(), PixelFormat::Bits8) << name << ": the palette stays";
      }
    }
  }
  EXPECT_FALSE(CanWriteImageFormat(ImageFormat::Jpeg));
  EXPECT_FALSE(CanWriteImageFormat(ImageFormat::Gif));
}

TEST(ImageWriters, ATargaFileKeepsItsCompressionAndOrigin) {
  for (bool rle : {false, true})
    for (bool top : {false, true}) {
      test::TempDir dir;
      const std::string path = dir.File("skin.tga");
      // Puts a file with known settings in place. The next write has a different picture and size
      // and is given no settings, so the layout found afterwards must come from the file being
      // replaced.
      files::AtomicWrite(path, codecs::EncodeTga(Colourful(6, 6), {rle, top}));
      WriteImageFile(path, Colourful(8, 3));
      const std::vector<uint8_t> bytes = files::ReadFileBytes(path);
      const codecs::TgaLayout layout = codecs::TgaLayoutOf(bytes);
      EXPECT_EQ(layout.Rle, rle);
      EXPECT_EQ(layout.TopOrigin, top);
      // The last column of the last row, which a wrongly handled origin would take from another
      // row.
      EXPECT_EQ(ReadImageFile(path).Pixel(7, 2), Colourful(8, 3).Pixel(7, 2));
    }
}

TEST(ImageWriters, GreyMapsStayGrey) {
  Bitmap grey(3, 2, PixelFormat::Bits24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      grey.SetPixel(
          x, y,
          {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(x * 9), static_cast<uint8_t>(x * 9)});
  // Both calls pass the same flag, so the pixels decide: equal channels everywhere give P5 and
  // colour gives P6.
  const auto p5 = codecs::EncodePnm(grey, true);
  EXPECT_EQ(std::string(p5.begin(), p5.begin() + 2), "P5");
  // The header is 11 bytes and each of the 3 * 2 pixels takes one byte, 17 in all.
  EXPECT_EQ(p5.size(), std::string("P5\n3 2\n255\n").size() + 6);
  const auto p6 = codecs::EncodePnm(Colourful(3, 2), true);
  EXPECT_EQ(std::string(p6.begin(), p6.begin() + 2), "P6");
  test::TempDir dir;
  WriteImageFile(dir.File("g.pgm"), grey);
  EXPECT_EQ(ReadImageFile(dir.File("g.pgm")).Pixel(2, 1), grey.Pixel(2, 1));
}

}  // namespace
}  // namespace korvane
