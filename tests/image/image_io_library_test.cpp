// The readers built on libjpeg, libpng, giflib and libtiff, on small files that the libraries
// themselves write here, and the PNG writer through our own reader.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "image/image_io.h"
#include "image_checks.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ExpectImageError;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::Row;

// Compares channel by channel, because JPEG is lossy and decoded colours come back only close to
// the ones encoded. A difference of exactly tolerance still passes.
void ExpectNear(Rgb actual, Rgb expected, int tolerance) {
  EXPECT_NEAR(actual.R, expected.R, tolerance);
  EXPECT_NEAR(actual.G, expected.G, tolerance);
  EXPECT_NEAR(actual.B, expected.B, tolerance);
}

// ---------------------------------------------------------------- PNG

struct PngShape {
  // The defaults describe a single 8-bit RGB pixel, so a case names only what differs. Rows must
  // hold Height entries, each long enough for one packed row: 4 pixels of 2 bits take one byte,
  // one 16-bit RGB pixel takes six.
  int Width = 1;
  int Height = 1;
  int ColourType = PNG_COLOR_TYPE_RGB;
  int BitDepth = 8;
  bool Interlaced = false;
  std::vector<png_color> Palette = {};
  std::vector<Bytes> Rows = {};  // packed as the file stores them
};

// libpng hands over the file in many pieces. Each is appended to the byte vector registered as the
// io pointer, so the pieces end up in file order.
extern "C" void AppendPng(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// Memory needs no flushing, but the callback must exist: given a null one, libpng falls back to
// its stdio flush, which would treat the io pointer as a FILE.
extern "C" void FlushNothing(png_structp) {}

// Takes shape by value because libpng wants non-const pointers to the palette and the rows. An
// error from libpng is reported as a test failure and gives back an empty vector.
Bytes WritePngWithLibpng(PngShape shape) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error callback set, libpng reports a fatal error by jumping back here, where setjmp
  // then returns nonzero. Both structures are released on that path, as they are on the normal
  // one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  // Must come before the first write call, since it decides where the bytes go.
  png_set_write_fn(png, &out, AppendPng, FlushNothing);
  png_set_IHDR(png, info, shape.Width, shape.Height, shape.BitDepth, shape.ColourType,
               shape.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette picture must have its PLTE chunk set before png_write_info, which writes the chunks
  // that precede the pixels.
  if (!shape.Palette.empty())
    png_set_PLTE(png, info, shape.Palette.data(), static_cast<int>(shape.Palette.size()));
  png_write_info(png, info);
  // The pointers refer into shape.Rows, which must stay unchanged until png_write_image returns.
  // libpng takes the row count from the header, so there must be one pointer for each of Height
  // rows.
  std::vector<png_bytep> rows;
  for (Bytes& r : shape.Rows) rows.push_back(r.data());
  // Writes the whole picture, including the seven passes of an Adam7 file, so callers give plain
  // full rows even when Interlaced is set.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Each case is one row high. The cases fix which bitmap format a PNG kind becomes: palette and
// grey give 8 bits, colour gives 24, and samples of 16 bits keep their high byte.
TEST(PngReader, ColourTypesAndDepths) {
  struct Case {
    const char* Name;
    PngShape Shape;
    PixelFormat Format;
    std::vector<Rgb> Pixels;  // first row
  };
  std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Packed pixels start at the high bits: 0b00011011 holds the indices 0, 1, 2, 3, so red, green,
  // blue, white, and 0b101 in one-bit grey gives white, black, white. The 16-bit grey 0x8000
  // becomes 0x80, which is 128. The alpha values are 0, so a reader that blended instead of
  // dropping alpha would change the colours.
  std::vector<Case> cases = {
      {"2-bit palette",
       {.Width = 4,
        .ColourType = PNG_COLOR_TYPE_PALETTE,
        .BitDepth = 2,
        .Palette = palette,
        .Rows = {{0b00011011}}},
       PixelFormat::Bits8,
       {kRed, kGreen, kBlue, kWhite}},
      {"1-bit grey",
       {.Width = 3, .ColourType = PNG_COLOR_TYPE_GRAY, .BitDepth = 1, .Rows = {{0b10100000}}},
       PixelFormat::Bits8,
       {kWhite, kBlack, kWhite}},
      {"16-bit grey",
       {.Width = 1, .ColourType = PNG_COLOR_TYPE_GRAY, .BitDepth = 16, .Rows = {{0x80, 0x00}}},
       PixelFormat::Bits8,
       {{128, 128, 128}}},
      {"grey and alpha",
       {.Width = 1, .ColourType = PNG_COLOR_TYPE_GRAY_ALPHA, .Rows = {{77, 0}}},
       PixelFormat::Bits8,
       {{77, 77, 77}}},
      {"RGBA, alpha dropped",
       {.Width = 1, .ColourType = PNG_COLOR_TYPE_RGBA, .Rows = {{10, 20, 30, 0}}},
       PixelFormat::Bits24,
       {{10, 20, 30}}},
      {"16-bit RGB",
       {.Width = 1,
        .ColourType = PNG_COLOR_TYPE_RGB,
        .BitDepth = 16,
        .Rows = {{0xFF, 0, 0x10, 0, 0, 0}}},
       PixelFormat::Bits24,
       {{255, 16, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bitmap image = DecodeImage(WritePngWithLibpng(c.Shape), ImageFormat::Png);
    ASSERT_EQ(image.Format(), c.Format);
    // Stops the test on a wrong width, because the loop below uses the decoded width to index
    // c.Pixels.
    ASSERT_EQ(image.Width(), c.Shape.Width);
    for (int x = 0; x < image.Width(); ++x) EXPECT_EQ(image.Pixel(x, 0), c.Pixels[x]) << "x " << x;
  }
}

// An 8x8 picture has pixels in all seven Adam7 passes. Comparing indices and not colours shows
// that the reader keeps the file's palette order.
TEST(PngReader, PaletteKeepsItsIndicesAndInterlacingIsUndone) {
  PngShape shape{.Width = 8,
                 .Height = 8,
                 .ColourType = PNG_COLOR_TYPE_PALETTE,
                 .Interlaced = true,
                 .Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  for (int y = 0; y < 8; ++y) {
    Bytes row;
    // Neighbouring pixels and neighbouring rows always differ, so pixels put back in the wrong
    // place show up. For example x 5, y 4 gives 9 % 3 = 0.
    for (int x = 0; x < 8; ++x) row.push_back(static_cast<uint8_t>((x + y) % 3));
    shape.Rows.push_back(row);
  }
  Bitmap image = DecodeImage(WritePngWithLibpng(shape), ImageFormat::Png);
  ASSERT_EQ(image.Format(), PixelFormat::Bits8);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(Row(image, y), shape.Rows[y]);
  EXPECT_EQ(image.Colors()[2], kBlue);
  // The file defines three colours, but an 8-bit bitmap still has a full table of 256.
  EXPECT_EQ(image.Colors().size(), 256u);
}

// Encodes one bitmap of each depth and decodes it again. The 8-bit and 24-bit pictures must
// compare equal as whole bitmaps; the 4-bit one changes format, so its indices and a palette entry
// are compared one by one.
TEST(PngWriter, RoundTripsEightAndTwentyFourBits) {
  Bitmap paletted(5, 3, PixelFormat::Bits8);
  paletted.Colors()[0] = kRed;
  paletted.Colors()[200] = kBlue;
  Bitmap nibbles(5, 3, PixelFormat::Bits4);
  nibbles.Colors()[15] = kGreen;
  Bitmap direct(5, 3, PixelFormat::Bits24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // The indices are 0, 50, 100, 150 and 200, so the two colours set above are the first and
      // last columns.
      paletted.SetIndex(x, y, static_cast<uint8_t>(x * 50));
      // x + y is at most 6, so only the top left pixel meets the condition and gets 15, the
      // highest 4-bit index. The others hold their x.
      nibbles.SetIndex(x, y, static_cast<uint8_t>((x + y) % 16 == 0 ? 15 : x));
      direct.SetPixel(x, y, Rgb{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 80), 7});
    }

  Bytes png8 = EncodePng(paletted);
  // The offset is 8 bytes of signature, 4 of chunk length, 4 of chunk type, then 4 each of width
  // and height, which makes 24. The colour type is the next byte.
  EXPECT_EQ(png8[24], 8);  // IHDR bit depth
  EXPECT_EQ(png8[25], PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(DecodeImage(png8, ImageFormat::Png), paletted);

  Bitmap back4 = DecodeImage(EncodePng(nibbles), ImageFormat::Png);
  ASSERT_EQ(back4.Format(), PixelFormat::Bits8);  // 4-bit goes out as 8-bit
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back4.Index(x, y), nibbles.Index(x, y));
  EXPECT_EQ(back4.Colors()[15], kGreen);

  Bytes png24 = EncodePng(direct);
  EXPECT_EQ(png24[25], PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(DecodeImage(png24, ImageFormat::Png), direct);

  // A default-constructed bitmap has nothing to encode, and the writer must report that as an
  // ImageError.
  EXPECT_THROW(EncodePng(Bitmap()), ImageError);
}

// The effort setting may change the compressed bytes but not the picture. Each output is compared
// with the source and with the decoded result of the default effort, both with and without a
// transparent index.
TEST(PngWriter, FastEffortKeepsEveryPixel) {
  Bitmap paletted(64, 48, PixelFormat::Bits8);
  Bitmap direct(64, 48, PixelFormat::Bits24);
  for (int i = 0; i < 256; ++i)
    paletted.Colors()[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The 256 palette entries all differ, so a wrong index also means a wrong colour.
      paletted.SetIndex(x, y, static_cast<uint8_t>((x * 7 + y * 13) % 256));
      direct.SetPixel(x, y,
                      Rgb{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5),
                          static_cast<uint8_t>(x ^ y)});
    }
  struct Case {
    const char* what;
    // Held by reference, so the bitmaps above must outlive the cases.
    const Bitmap& picture;
    // Below zero means no transparency and selects EncodePng. Index 0 is a real transparent index,
    // so the choice has to test for less than zero and not for zero.
    int transparentIndex;
  } cases[] = {{"paletted", paletted, -1},
               {"paletted, index 0 transparent", paletted, 0},
               {"true colour", direct, -1}};
  for (const Case& c : cases) {
    const Bytes small = c.transparentIndex < 0
                            ? EncodePng(c.picture)
                            : EncodePngWithTransparentIndex(c.picture, c.transparentIndex);
    for (PngEffort effort : {PngEffort::Fast, PngEffort::Quick}) {
      const Bytes other = c.transparentIndex < 0 ? EncodePng(c.picture, effort)
                                                 : EncodePngWithTransparentIndex(
                                                       c.picture, c.transparentIndex, effort);
      // This holds for the transparent case too: marking an index transparent must leave the
      // decoded indices and palette as they were.
      EXPECT_EQ(DecodeImage(other, ImageFormat::Png), c.picture) << c.what;
      EXPECT_EQ(DecodeImage(other, ImageFormat::Png), DecodeImage(small, ImageFormat::Png))
          << c.what;
    }
  }
}

TEST(PngReader, DamagedFilesGiveClearErrors) {
  Bytes good = EncodePng(Bitmap(4, 4, PixelFormat::Bits24));
  // The signature and the whole IHDR chunk take 8 + 25 = 33 bytes, so 40 bytes end inside the next
  // chunk's 8-byte header.
  Bytes cut(good.begin(), good.begin() + 40);
  Bytes badCrc = good;
  // The CRC follows 8 bytes of signature, 4 of length, 4 of type and 13 of data, so it starts at
  // offset 29.
  badCrc[29] ^= 0xFF;  // IHDR's CRC
  // A wide IHDR with a correct CRC: refused before anything is allocated.
  PngShape wideShape{
      .Width = 100000, .ColourType = PNG_COLOR_TYPE_GRAY, .BitDepth = 1, .Rows = {Bytes(12500, 0)}};
  // 100000 one-bit pixels pack into 12500 bytes, so a small file can state this width correctly.
  // The error must therefore be about the size and not about damage.
  Bytes wide = WritePngWithLibpng(wideShape);
  // Eight bytes, as many as a PNG signature has, so the input is wrong by content and not merely
  // short.
  ExpectImageError({'G', 'I', 'F', '8', '9', 'a', 0, 0}, ImageFormat::Png, "Not a PNG file");
  ExpectImageError(cut, ImageFormat::Png, "Truncated PNG file");
  ExpectImageError(badCrc, ImageFormat::Png, "Damaged PNG file");
  ExpectImageError(wide, ImageFormat::Png, "PNG picture too large (100000x1)");
}

// ---------------------------------------------------------------- JPEG

Bytes WriteJpegWithLibjpeg(int width, int height, bool grey, const std::vector<uint8_t>& samples,
                           bool progressive = false) {
  // samples holds the rows from top to bottom without padding, one byte a pixel for grey and three
  // for RGB. It must cover width * height pixels, as nothing here checks its length.
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // errors. The standard one ends the process on a fatal error, so this helper must be given valid
  // sizes and samples.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and grows it as needed. The pointer and the size are final only
  // after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. Quality and progressive mode
  // adjust those defaults and must come after this call but before jpeg_start_compress.
  jpeg_set_defaults(&info);
  // The highest quality keeps the loss small, which the tests with tolerances depend on.
  jpeg_set_quality(&info, 100, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const int rowSize = width * info.input_components;
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own. With 16
  // RGB pixels a row is 48 bytes, and row 2 starts at byte 96.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + info.next_scanline * rowSize;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied before the buffer is freed. jpeg_destroy_compress leaves a memory destination's buffer
  // to the caller.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// 16x8: left half red, right half blue.
Bytes TwoColourJpeg() {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // Columns 0 to 7 are red and 8 to 15 blue, so the border falls between two blocks of 8x8
      // pixels.
      Rgb c = x < 8 ? kRed : kBlue;
      rgb.insert(rgb.end(), {c.R, c.G, c.B});
    }
  return WriteJpegWithLibjpeg(16, 8, false, rgb);
}

TEST(JpegReader, ColourAndGreyPictures) {
  Bitmap colour = DecodeImage(TwoColourJpeg(), ImageFormat::Jpeg);
  ASSERT_EQ(colour.Format(), PixelFormat::Bits24);
  EXPECT_EQ(colour.Width(), 16);
  EXPECT_EQ(colour.Height(), 8);
  // The sampled pixels lie away from the border at x 8, where reduced colour resolution can mix
  // red and blue.
  ExpectNear(colour.Pixel(2, 3), kRed, 8);
  ExpectNear(colour.Pixel(13, 5), kBlue, 8);

  // A grey JPEG becomes an 8-bit bitmap whose index is the grey level, so the index may be
  // slightly off 90 while palette entry 90 must be exactly that grey.
  Bitmap grey = DecodeImage(WriteJpegWithLibjpeg(8, 8, true, std::vector<uint8_t>(64, 90)),
                            ImageFormat::Jpeg);
  ASSERT_EQ(grey.Format(), PixelFormat::Bits8);
  EXPECT_NEAR(grey.Index(4, 4), 90, 2);
  EXPECT_EQ(grey.Colors()[90], (Rgb{90, 90, 90}));
}

// libjpeg's standard handler would exit the program on these files, so the reader has to turn its
// fatal errors into an ImageError.
TEST(JpegReader, DamagedFilesGiveErrorsInsteadOfEndingTheProgram) {
  Bytes good = TwoColourJpeg();
  // The start marker takes 2 bytes and the JFIF segment 18, so the file stops before any frame
  // header.
  Bytes cut(good.begin(), good.begin() + 20);
  // The frame header's height and width patched to 60000 x 60000.
  Bytes huge = good;
  for (size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // After the two marker bytes come 2 of length and 1 of precision, so the height is at
      // offsets 5 and 6 and the width at 7 and 8, high byte first. 0xEA60 is 60000.
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
      break;
    }
  // A start marker followed at once by an end marker: a well-formed beginning with no picture in
  // it.
  Bytes noFrame = {0xFF, 0xD8, 0xFF, 0xD9};
  ExpectImageError({0x89, 'P', 'N', 'G'}, ImageFormat::Jpeg, "Not a JPEG file");
  ExpectImageError(cut, ImageFormat::Jpeg, "Damaged JPEG file: ");
  ExpectImageError(noFrame, ImageFormat::Jpeg, "Damaged JPEG file: ");
  ExpectImageError(huge, ImageFormat::Jpeg, "JPEG picture too large (60000x60000)");
}

// ---------------------------------------------------------------- GIF

extern "C" int AppendGif(GifFileType* gif, const GifByteType* data, int size) {
  // giflib returns the pointer given to EGifOpen in UserData. The callback must report the full
  // size, since a smaller count tells giflib that the write failed.
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// Position and size are in screen pixels. Each row holds one palette index per byte, Width of
// them, and Rows is in display order even for an interlaced frame.
struct GifFrame {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  bool Interlaced = false;
  std::vector<Bytes> Rows = {};  // top to bottom
};

// Builds the file in the order the format needs: screen descriptor with the shared palette, then
// the frames, then the trailer. The number of colours must be a power of two, because
// GifMakeMapObject gives null for other counts.
Bytes WriteGifWithGiflib(int screenW, int screenH, int background, const std::vector<Rgb>& colours,
                         const std::vector<GifFrame>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  std::vector<GifColorType> entries;
  for (Rgb c : colours) entries.push_back(GifColorType{c.R, c.G, c.B});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
  EGifPutScreenDesc(gif, screenW, screenH, 8, background, map);
  for (const GifFrame& f : frames) {
    // The null colour map makes the frame use the screen's palette.
    EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlaced, nullptr);
    std::vector<int> order;
    if (f.Interlaced) {
      // giflib stores lines in the order it receives them, so interlacing is done here: every 8th
      // row from 0, every 8th from 4, every 4th from 2, every 2nd from 1. Ten rows go out as 0, 8,
      // 4, 2, 6, 1, 3, 5, 7, 9.
      for (int start : {0, 4, 2, 1})
        for (int y = start; y < f.Height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
          order.push_back(y);
    } else {
      for (int y = 0; y < f.Height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // A copy, because EGifPutLine takes a non-const pointer and the frames are const.
      Bytes row = f.Rows[y];
      EGifPutLine(gif, row.data(), f.Width);
    }
  }
  // Closing writes the trailer through AppendGif, so out is complete only after this.
  EGifCloseFile(gif, &error);
  // giflib made its own copy of the map for the screen, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

TEST(GifReader, FirstFrameOnItsScreenWithThePalette) {
  std::vector<Rgb> colours = {kRed, kGreen, kBlue, kWhite};
  GifFrame first{.Left = 1, .Top = 1, .Width = 2, .Height = 2, .Rows = {{0, 1}, {3, 0}}};
  // Covers the whole screen with index 1, so reading it by mistake would replace every expected
  // row below.
  GifFrame second{.Width = 4, .Height = 3, .Rows = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
  Bitmap image =
      DecodeImage(WriteGifWithGiflib(4, 3, 2, colours, {first, second}), ImageFormat::Gif);
  ASSERT_EQ(image.Format(), PixelFormat::Bits8);
  ASSERT_EQ(image.Width(), 4);
  ASSERT_EQ(image.Height(), 3);
  // The screen's background colour (2) around the frame; the second frame is not read.
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{2, 2, 2, 2}));
  // The 2x2 frame sits at column 1, row 1. Its row {0, 1} therefore lands between two background
  // pixels.
  EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{2, 0, 1, 2}));
  EXPECT_EQ(Row(image, 2), (std::vector<uint8_t>{2, 3, 0, 2}));
  EXPECT_EQ(image.Colors()[3], kWhite);
  // The file's palette ends at index 3, and the entries after it are black.
  EXPECT_EQ(image.Colors()[4], kBlack);
}

// Row y holds index y, so a misplaced row names itself. All 16 colours are red, which leaves only
// the indices to tell rows apart, and ten rows are enough to use all four passes.
TEST(GifReader, InterlacedRowsComeBackInOrder) {
  GifFrame frame{.Width = 1, .Height = 10, .Interlaced = true};
  for (int y = 0; y < 10; ++y) frame.Rows.push_back({static_cast<uint8_t>(y)});
  Bitmap image = DecodeImage(WriteGifWithGiflib(1, 10, 0, std::vector<Rgb>(16, kRed), {frame}),
                             ImageFormat::Gif);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(image.Index(0, y), y);
}

TEST(GifReader, DamagedFilesGiveClearErrors) {
  GifFrame frame{.Width = 8, .Height = 8, .Rows = std::vector<Bytes>(8, Bytes(8, 1))};
  Bytes good = WriteGifWithGiflib(8, 8, 0, {kRed, kBlue}, {frame});
  // The file ends with a block terminator and a one-byte trailer, so removing eight bytes also
  // takes compressed pixel data.
  Bytes cut(good.begin(), good.end() - 8);
  // A screen and a palette but no frame, properly closed.
  Bytes empty = WriteGifWithGiflib(8, 8, 0, {kRed, kBlue}, {});
  // An 8000x8000 frame in a file of a few dozen bytes.
  Bytes claims = good;
  // The header takes 6 bytes, the screen descriptor 7 and the two-colour palette 6. Starting after
  // them keeps a palette byte from being taken for the frame's 0x2C marker.
  for (size_t i = 13 + 6; i + 9 < claims.size(); ++i)
    if (claims[i] == 0x2C) {
      // After the marker come left and top, 2 bytes each, so the width is at 5 and the height at
      // 7, low byte first. 0x1F40 is 8000.
      claims[i + 5] = 0x40, claims[i + 6] = 0x1F, claims[i + 7] = 0x40, claims[i + 8] = 0x1F;
      break;
    }
  ExpectImageError({'G', 'I', 'X'}, ImageFormat::Gif, "Not a GIF file");
  // The signature is right but the screen descriptor breaks off after one byte. Only the mention
  // of GIF is fixed, not the exact wording.
  ExpectImageError({'G', 'I', 'F', '8', '9', 'a', 1}, ImageFormat::Gif, "GIF");
  ExpectImageError(cut, ImageFormat::Gif, "Truncated GIF file");
  ExpectImageError(empty, ImageFormat::Gif, "The GIF file holds no picture");
  ExpectImageError(claims, ImageFormat::Gif, "Truncated GIF file");
}

// ---------------------------------------------------------------- TIFF

struct TiffShape {
  // The defaults give one uncompressed 8-bit RGB pixel stored in strips.
  int Width = 1;
  int Height = 1;
  int Bits = 8;
  int Samples = 3;
  int Photometric = PHOTOMETRIC_RGB;
  int Compression = COMPRESSION_NONE;
  // A tiled picture must fit in one tile, so neither side may exceed this, and TIFF wants a
  // multiple of 16.
  int Tile = 0;                                           // tile size, 0 for strips
  // Either all empty or all with 2^Bits entries of 16 bits, since libtiff reads that many from
  // each: 256 for 8-bit pixels and 16 for 4-bit ones.
  std::vector<uint16_t> Red = {}, Green = {}, Blue = {};  // colour map
  std::vector<Bytes> Rows = {};                           // packed as stored
};

// Writes through a temporary file and returns its bytes, so the tests can decode from memory or
// damage the bytes first.
Bytes WriteTiffWithLibtiff(const TiffShape& s) {
  test::TempDir dir;
  std::string path = dir.File("t.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.Height);
  // Set before the colour map, because libtiff works out the map's length from the bits per
  // sample.
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.Bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.Samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.Photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, s.Compression);
  if (!s.Red.empty())
    TIFFSetField(tif, TIFFTAG_COLORMAP, s.Red.data(), s.Green.data(), s.Blue.data());
  if (s.Tile) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.Tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, s.Tile);
    // One tile holding the whole (small) picture, top-left aligned.
    Bytes tile(static_cast<size_t>(TIFFTileSize(tif)), 0);
    // The length of a tile row in bytes, rounded up. A 16-pixel tile with one 8-bit sample gives
    // 16, so a 2-pixel row fills the first two bytes and the rest stays zero.
    size_t rowBytes = (static_cast<size_t>(s.Tile) * s.Bits * s.Samples + 7) / 8;
    for (int y = 0; y < s.Height; ++y)
      std::copy(s.Rows[y].begin(), s.Rows[y].end(), tile.begin() + y * rowBytes);
    TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0);
  } else {
    // Two rows a strip makes a three-row picture span two strips, the last one only half filled.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    for (int y = 0; y < s.Height; ++y) {
      // A copy, because TIFFWriteScanline takes a non-const buffer.
      Bytes row = s.Rows[y];
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
  }
  // Closing writes the directory and the last data, so the file must be closed before it is read
  // back.
  TIFFClose(tif);
  return test::ReadFileBytes(path);
}

// Uncompressed strips after a directory at the start of the file, as many writers lay it
// out (libtiff puts the directory last, so a cut file of its own has no directory at all).
Bytes DirectoryFirstTiff(int width, int height, int samples, int rowsPerStrip) {
  // II marks little-endian numbers, 42 is TIFF's fixed number, and the directory starts at offset
  // 8, right after this header.
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](unsigned v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // Rounded up: 32 rows in strips of 4 give 8 strips.
  const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  // Used for every strip, the last one too, so height should be a multiple of rowsPerStrip.
  const uint32_t stripBytes = static_cast<uint32_t>(width * samples * rowsPerStrip);
  const uint32_t entries = 9;
  // Header, entry count, nine entries of 12 bytes and the link to the next directory: 8 + 2 + 108
  // + 4 = 122. The count must match the entry calls below or every later offset is wrong.
  const uint32_t tables = 8 + 2 + entries * 12 + 4;
  // With several strips, an offset and a byte count of 4 bytes each per strip come before the
  // pixels. For 8 strips that is 64 bytes, so the pixels start at 186.
  const uint32_t data = tables + (strips > 1 ? 8u * static_cast<uint32_t>(strips) : 0u);
  // An entry is 12 bytes. In a little-endian file a 16-bit value may be written as 32 bits here,
  // as its bytes still come first. Entries must stay in ascending tag order.
  auto entry = [&](unsigned tag, unsigned type, uint32_t count, uint32_t value) {
    put16(tag), put16(type), put32(count), put32(value);
  };
  put16(entries);
  entry(256, 3, 1, static_cast<uint32_t>(width));
  entry(257, 3, 1, static_cast<uint32_t>(height));
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, samples == 1 ? 1 : 2);
  // A single value is stored in the entry itself, while several are stored elsewhere and the entry
  // holds their position. With 8 strips the offsets are at 122 and the byte counts at 122 + 32 =
  // 154.
  entry(273, 4, static_cast<uint32_t>(strips), strips == 1 ? data : tables);
  entry(277, 3, 1, static_cast<uint32_t>(samples));
  entry(278, 3, 1, static_cast<uint32_t>(rowsPerStrip));
  entry(279, 4, static_cast<uint32_t>(strips), strips == 1 ? stripBytes : tables + 4u * strips);
  // Zero says that no further directory follows.
  put32(0);
  // Offsets first, then byte counts, in the order the two entries point to them. With 4 grey rows
  // of 32 pixels a strip, the first two offsets are 186 and 314.
  for (int i = 0; strips > 1 && i < strips; ++i)
    put32(data + stripBytes * static_cast<uint32_t>(i));
  for (int i = 0; strips > 1 && i < strips; ++i) put32(stripBytes);
  for (uint32_t i = 0; i < stripBytes * static_cast<uint32_t>(strips); ++i)
    out.push_back(static_cast<uint8_t>(i * 7));
  return out;
}

// The frame header's width and height patched (both 16 bits, big-endian).
Bytes WithJpegFrameSize(Bytes jpeg, int width, int height) {
  // Looks for the first baseline or progressive frame header and changes only its size fields, in
  // this function's own copy. Without a match the bytes come back unchanged.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8), jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8), jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  return jpeg;
}

// The multiplication comes before the division and the result is rounded down, so 100 bytes keep
// 66.
Bytes CutToTwoThirds(const Bytes& whole) {
  return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
}

// libtiff and libjpeg fill what a cut file lacks with grey and carry on; the reader does not.
TEST(ImageReaders, CutJpegAndTiffPicturesAreDamaged) {
  // Noise, so the entropy-coded data is most of the file.
  std::vector<uint8_t> noise(64 * 64 * 3);
  // Takes bits 13 to 20 of the product as the byte, so the noise is the same on every run. For i =
  // 1 that is 187.
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  Bytes jpeg = WriteJpegWithLibjpeg(64, 64, false, noise);
  Bytes progressive = WriteJpegWithLibjpeg(64, 64, false, noise, true);
  struct Case {
    const char* Name;
    Bytes Whole;
    ImageFormat Format;
    // Empty means that the loop makes the damaged bytes by cutting Whole.
    Bytes Damaged;
  };
  const std::vector<Case> cases = {
      {"jpeg", jpeg, ImageFormat::Jpeg, CutToTwoThirds(jpeg)},
      {"progressive jpeg", progressive, ImageFormat::Jpeg, CutToTwoThirds(progressive)},
      // Whole files, properly ended, whose frame claims far more than their scans hold.
      {"jpeg frame larger than its scan", jpeg, ImageFormat::Jpeg,
       WithJpegFrameSize(jpeg, 1024, 1024)},
      {"progressive jpeg frame larger than its scans", progressive, ImageFormat::Jpeg,
       WithJpegFrameSize(progressive, 64, 1024)},
      {"grey tiff, one strip", DirectoryFirstTiff(32, 32, 1, 32), ImageFormat::Tiff, {}},
      {"grey tiff, strips", DirectoryFirstTiff(32, 32, 1, 4), ImageFormat::Tiff, {}},
      {"rgb tiff, one strip", DirectoryFirstTiff(32, 32, 3, 32), ImageFormat::Tiff, {}},
      {"rgb tiff, strips", DirectoryFirstTiff(32, 32, 3, 4), ImageFormat::Tiff, {}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The undamaged file must load first, so that the error below can only come from the damage.
    EXPECT_NO_THROW(DecodeImage(c.Whole, c.Format));
    const Bytes cut = c.Damaged.empty() ? CutToTwoThirds(c.Whole) : c.Damaged;
    EXPECT_THROW(DecodeImage(cut, c.Format), TruncatedImageError);
    std::string path = dir.File(c.Format == ImageFormat::Jpeg ? "cut.jpg" : "cut.tif");
    test::WriteFileBytes(path, cut);
    // Decoding from memory gives a TruncatedImageError, but reading from a path must give an
    // ImageError that names the file. The first handler therefore counts as a failure.
    try {
      ReadImageFile(path);
      ADD_FAILURE() << "a cut picture loaded";
    } catch (const TruncatedImageError&) {
      ADD_FAILURE() << "the message does not name the file";
    } catch (const ImageError& e) {
      EXPECT_EQ(std::string(e.what()), path + " is damaged: the picture data ends early");
    }
  }
}

TEST(TiffReader, PaletteAndGreyStripsStayEightBit) {
  std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
  // TIFF colour maps have 16 bits a channel, so full intensity is 0xFFFF and must come back as
  // 255. Entry 1 is red, 2 green and 3 blue.
  red[1] = 0xFFFF, green[2] = 0xFFFF, blue[3] = 0xFFFF;
  Bitmap palette8 = DecodeImage(WriteTiffWithLibtiff({.Width = 3,
                                                      .Height = 3,
                                                      .Samples = 1,
                                                      .Photometric = PHOTOMETRIC_PALETTE,
                                                      .Compression = COMPRESSION_LZW,
                                                      .Red = red,
                                                      .Green = green,
                                                      .Blue = blue,
                                                      .Rows = {{1, 2, 3}, {3, 2, 1}, {0, 0, 0}}}),
                                ImageFormat::Tiff);
  ASSERT_EQ(palette8.Format(), PixelFormat::Bits8);
  EXPECT_EQ(Row(palette8, 0), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Row(palette8, 1), (std::vector<uint8_t>{3, 2, 1}));
  EXPECT_EQ(palette8.Colors()[1], kRed);
  EXPECT_EQ(palette8.Colors()[3], kBlue);

  // A 4-bit picture has 16 map entries, which still include the three colours set above.
  std::vector<uint16_t> r16(red.begin(), red.begin() + 16), g16(green.begin(), green.begin() + 16),
      b16(blue.begin(), blue.begin() + 16);
  Bitmap palette4 = DecodeImage(WriteTiffWithLibtiff({.Width = 3,
                                                      .Bits = 4,
                                                      .Samples = 1,
                                                      .Photometric = PHOTOMETRIC_PALETTE,
                                                      .Red = r16,
                                                      .Green = g16,
                                                      .Blue = b16,
                                                      .Rows = {{0x21, 0x30}}}),
                                ImageFormat::Tiff);
  // The high half of a byte is the left pixel: 0x21, 0x30 gives 2, 1, 3, and the last half byte is
  // padding.
  EXPECT_EQ(Row(palette4, 0), (std::vector<uint8_t>{2, 1, 3}));
  EXPECT_EQ(palette4.Colors()[2], kGreen);

  // 1-bit, 0 is white.
  Bitmap fax = DecodeImage(WriteTiffWithLibtiff({.Width = 3,
                                                 .Bits = 1,
                                                 .Samples = 1,
                                                 .Photometric = PHOTOMETRIC_MINISWHITE,
                                                 .Rows = {{0b01000000}}}),
                           ImageFormat::Tiff);
  ASSERT_EQ(fax.Format(), PixelFormat::Bits8);
  // The stored bits are 0, 1, 0. With white as the minimum, the first pixel is white and the
  // second black, the reverse of ordinary grey.
  EXPECT_EQ(fax.Pixel(0, 0), kWhite);
  EXPECT_EQ(fax.Pixel(1, 0), kBlack);
}

// Covers RGB strips and a tiled palette picture. The tiled one comes back as 24-bit colours,
// unlike the palette pictures in strips of the test above, so it is checked by colour and not by
// index.
TEST(TiffReader, OtherKindsGoThroughRgbaToTwentyFourBits) {
  Bitmap rgb =
      DecodeImage(WriteTiffWithLibtiff(
                      {.Width = 2,
                       .Height = 3,
                       .Compression = COMPRESSION_ADOBE_DEFLATE,
                       .Rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 1, 2, 3}, {9, 9, 9, 8, 8, 8}}}),
                  ImageFormat::Tiff);
  ASSERT_EQ(rgb.Format(), PixelFormat::Bits24);
  EXPECT_EQ(rgb.Pixel(0, 0), kRed);
  EXPECT_EQ(rgb.Pixel(1, 0), kGreen);
  EXPECT_EQ(rgb.Pixel(0, 1), kBlue);
  EXPECT_EQ(rgb.Pixel(1, 2), (Rgb{8, 8, 8}));  // top row first

  std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
  blue[7] = 0xFFFF;
  Bitmap tiled = DecodeImage(WriteTiffWithLibtiff({.Width = 2,
                                                   .Height = 2,
                                                   .Samples = 1,
                                                   .Photometric = PHOTOMETRIC_PALETTE,
                                                   .Tile = 16,
                                                   .Red = red,
                                                   .Green = green,
                                                   .Blue = blue,
                                                   .Rows = {{7, 0}, {0, 7}}}),
                             ImageFormat::Tiff);
  ASSERT_EQ(tiled.Format(), PixelFormat::Bits24);
  EXPECT_EQ(tiled.Pixel(0, 0), kBlue);
  // Index 0 has no colour set in the map, so it reads as black.
  EXPECT_EQ(tiled.Pixel(1, 0), kBlack);
  EXPECT_EQ(tiled.Pixel(1, 1), kBlue);
}

TEST(TiffReader, DamagedFilesGiveClearErrors) {
  // Each row is 64 * 3 = 192 bytes.
  Bytes good = WriteTiffWithLibtiff(
      {.Width = 64, .Height = 64, .Rows = std::vector<Bytes>(64, Bytes(192, 5))});
  Bytes cut(good.begin(), good.begin() + good.size() / 2);  // the directory is at the end
  // The header is valid, but it places the directory at 0xFFFF, far beyond these 8 bytes.
  Bytes noDirectory = {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0};
  // The byte order mark is right, but the 42 that must follow it is missing.
  ExpectImageError({'I', 'I', 0, 0}, ImageFormat::Tiff, "Not a TIFF file");
  ExpectImageError(cut, ImageFormat::Tiff, "Damaged TIFF file: ");
  ExpectImageError(noDirectory, ImageFormat::Tiff, "Damaged TIFF file: ");
}

}  // namespace
}  // namespace korvane
