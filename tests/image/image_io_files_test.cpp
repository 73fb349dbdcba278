// Formats by extension, the picture dialog's filter, the BMP writer's layout, round trips
// through the writers and readers, and reading and writing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/image_io.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes without a bounds check, so at + 3 must lie inside b. The top byte is cast
// before the shift because it would otherwise be an int, and a value from 0x80 up would run into
// the sign bit.
uint32_t U32At(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16At(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Turns an ImageError into its text so that a test can compare it. Any other exception passes
// through and fails the test, and a call that succeeds gives a fixed text that no test accepts.
std::string ErrorOf(auto&& call) {
  try {
    call();
  } catch (const ImageError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ImageFormats, ChosenByExtensionIgnoringCase) {
  struct Case {
    const char* Extension;
    ImageFormat Format;
  };
  std::vector<Case> cases = {
      {".bmp", ImageFormat::Bmp},     {".RLE", ImageFormat::Bmp},     {".Dib", ImageFormat::Bmp},
      {".jpg", ImageFormat::Jpeg},    {".JPEG", ImageFormat::Jpeg},   {".jpe", ImageFormat::Jpeg},
      {".jfif", ImageFormat::Jpeg},   {".gif", ImageFormat::Gif},     {".tga", ImageFormat::Tga},
      {".win", ImageFormat::Tga},     {".vst", ImageFormat::Tga},     {".vda", ImageFormat::Tga},
      {".icb", ImageFormat::Tga},     {".tif", ImageFormat::Tiff},    {".TIFF", ImageFormat::Tiff},
      {".fax", ImageFormat::Tiff},    {".pcx", ImageFormat::Pcx},     {".pcc", ImageFormat::Pcx},
      {".scr", ImageFormat::Pcx},     {".ppm", ImageFormat::Pnm},     {".pgm", ImageFormat::Pnm},
      {".pbm", ImageFormat::Pnm},     {".pnm", ImageFormat::Pnm},     {".PNG", ImageFormat::Png},
      {".ico", ImageFormat::Unknown}, {".psd", ImageFormat::Unknown}, {"bmp", ImageFormat::Unknown},
      {"", ImageFormat::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageFormatForExtension(c.Extension), c.Format) << c.Extension;

  std::vector<std::string> readable = ReadableExtensions();
  // The same number of extensions as the table above maps to a known format, so a new one has to
  // be added there and counted here.
  EXPECT_EQ(readable.size(), 24u);
  for (const std::string& ext : readable) {
    EXPECT_NE(ImageFormatForExtension(ext), ImageFormat::Unknown) << ext;
    // The dot is part of the extension; the table expects "bmp" without it to be unknown.
    EXPECT_EQ(ext[0], '.');
  }
  EXPECT_STREQ(ImageFormatName(ImageFormat::Jpeg), "JPEG");
  EXPECT_TRUE(CanWriteImageFormat(ImageFormat::Bmp));
  EXPECT_TRUE(CanWriteImageFormat(ImageFormat::Png));
  EXPECT_TRUE(CanWriteImageFormat(ImageFormat::Tga));
  EXPECT_FALSE(CanWriteImageFormat(ImageFormat::Jpeg));
}

TEST(ImageFormats, DialogFilterListsEverythingFirstThenEachKind) {
  std::string filter = PictureDialogFilter();
  std::vector<std::string> parts;
  size_t start = 0;
  // Cuts the filter at each bar. The text after the last bar is not reached by the loop and is
  // added below it, so 18 parts mean 17 bars and none at the end.
  for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(filter.substr(start, bar - start));
  parts.push_back(filter.substr(start));
  ASSERT_EQ(parts.size(), 18u);  // "All pictures" and eight kinds, each a description and patterns
  EXPECT_EQ(parts[0], "All pictures");
  std::string all;
  // The first pattern gets only a star, later ones a semicolon too, which gives "*.bmp;*.rle" and
  // so on in the order of ReadableExtensions.
  for (const std::string& ext : ReadableExtensions()) all += (all.empty() ? "*" : ";*") + ext;
  EXPECT_EQ(parts[1], all);
  EXPECT_EQ(parts[1].rfind("*.bmp;*.rle;*.dib;*.jpg;", 0), 0u);
  EXPECT_EQ(parts[2], "Windows bitmaps (*.bmp;*.rle;*.dib)");
  EXPECT_EQ(parts[3], "*.bmp;*.rle;*.dib");
  // Starts after the "All pictures" pair and steps by two, so i is a description and i + 1 its
  // patterns. The even count checked above keeps i + 1 in range.
  for (size_t i = 2; i < parts.size(); i += 2)
    EXPECT_NE(parts[i].find("(" + parts[i + 1] + ")"), std::string::npos) << parts[i];
}

TEST(BmpWriter, InfoHeaderBottomUpPaddedRowsAndFullPalette) {
  Bitmap image(3, 2, PixelFormat::Bits8);
  image.Colors().resize(3);  // fewer entries than 2^8: the file still gets 256
  image.Colors()[2] = Rgb{10, 20, 30};
  image.SetIndex(0, 0, 2);  // top-left
  image.SetIndex(2, 1, 1);  // bottom-right
  Bytes b = EncodeBmp(image);
  // Comes to 1078: the file header, the info header and 256 entries of four bytes.
  const uint32_t offBits = 14 + 40 + 256 * 4;
  // Each row of three bytes is padded to four, so the file has 1078 + 8 = 1086 bytes. It must stop
  // the test on failure, since fixed offsets are read below.
  ASSERT_EQ(b.size(), offBits + 2 * 4);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32At(b, 2), b.size());
  EXPECT_EQ(U32At(b, 10), offBits);
  EXPECT_EQ(U32At(b, 14), 40u);
  EXPECT_EQ(static_cast<int32_t>(U32At(b, 18)), 3);
  EXPECT_EQ(static_cast<int32_t>(U32At(b, 22)), 2);  // positive: bottom-up
  EXPECT_EQ(U16At(b, 26), 1);
  EXPECT_EQ(U16At(b, 28), 8);
  EXPECT_EQ(U32At(b, 30), 0u);  // no compression
  EXPECT_EQ(U32At(b, 34), 8u);
  EXPECT_EQ(U32At(b, 46), 0u);  // colours used: all
  // The palette starts at 54 and entry 2 lies 2 * 4 bytes further on.
  EXPECT_EQ((Bytes{b[54 + 8], b[55 + 8], b[56 + 8], b[57 + 8]}),
            (Bytes{30, 20, 10, 0}));  // entry 2, BGR0
  // Entry 255 begins at 255 * 4 = 1020 and is one of those missing from the shortened palette.
  EXPECT_EQ((Bytes(b.begin() + 54 + 1020, b.begin() + 54 + 1024)), (Bytes{0, 0, 0, 0}));  // padded
  // Bottom row first, each padded to 4 bytes.
  EXPECT_EQ((Bytes(b.begin() + offBits, b.end())), (Bytes{0, 0, 1, 0, 2, 0, 0, 0}));
}

TEST(BmpWriter, RoundTripsFourEightAndTwentyFourBits) {
  Bitmap one(9, 2, PixelFormat::Bits1);
  one.Colors()[1] = Rgb{255, 255, 255};
  Bitmap four(7, 3, PixelFormat::Bits4);
  Bitmap eight(5, 3, PixelFormat::Bits8);
  Bitmap direct(5, 3, PixelFormat::Bits24);
  for (int i = 0; i < 16; ++i) four.Colors()[i] = Rgb{static_cast<uint8_t>(i * 16), 0, 1};
  for (int i = 0; i < 256; ++i) eight.Colors()[i] = Rgb{0, static_cast<uint8_t>(i), 2};
  // One pair of loops covers the largest width and height, and the conditions keep each bitmap
  // within its own size. The largest 8-bit index is 4 * 60 + 2 = 242, so no value wraps.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) {
      if (y < 2) one.SetIndex(x, y, static_cast<uint8_t>((x + y) & 1));
      if (x < 7) four.SetIndex(x, y, static_cast<uint8_t>((x * 3 + y) % 16));
      if (x < 5) eight.SetIndex(x, y, static_cast<uint8_t>(x * 60 + y));
      if (x < 5) direct.SetPixel(x, y, Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200});
    }

  EXPECT_EQ(DecodeImage(EncodeBmp(eight), ImageFormat::Bmp), eight);
  EXPECT_EQ(DecodeImage(EncodeBmp(direct), ImageFormat::Bmp), direct);
  // 1- and 4-bit bitmaps come back as 8-bit indices over the same colours.
  for (const Bitmap* source : {&one, &four}) {
    Bytes file = EncodeBmp(*source);
    // Offset 28 holds the bits per pixel.
    EXPECT_EQ(U16At(file, 28), 4);  // 1-bit goes out at 4 bits
    Bitmap back = DecodeImage(file, ImageFormat::Bmp);
    ASSERT_EQ(back.Format(), PixelFormat::Bits8);
    for (int y = 0; y < source->Height(); ++y)
      for (int x = 0; x < source->Width(); ++x) {
        EXPECT_EQ(back.Index(x, y), source->Index(x, y));
        EXPECT_EQ(back.Pixel(x, y), source->Pixel(x, y));
      }
  }
  // An empty bitmap has nothing to encode and must be refused, which the file test below relies
  // on.
  EXPECT_THROW(EncodeBmp(Bitmap()), ImageError);
}

TEST(ImageFiles, WriteAndReadByExtension) {
  test::TempDir dir;
  Bitmap image(4, 4, PixelFormat::Bits8);
  image.Colors()[9] = Rgb{1, 2, 3};
  image.SetIndex(1, 2, 9);
  // The upper-case name checks that the writer and the reader both ignore the case of the
  // extension.
  for (const char* name : {"a.bmp", "b.PNG"}) {
    SCOPED_TRACE(name);
    WriteImageFile(dir.File(name), image);
    EXPECT_EQ(ReadImageFile(dir.File(name)), image);
  }
  // Replacing a file leaves only the new one behind.
  Bitmap other(2, 2, PixelFormat::Bits24);
  WriteImageFile(dir.File("a.bmp"), other);
  EXPECT_EQ(ReadImageFile(dir.File("a.bmp")), other);
  // Counts a.bmp and b.PNG. A temporary file left over from writing would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(ImageFiles, FailuresNameTheirReason) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("picture.xyz"), {1, 2, 3});
  // The content begins like a bitmap but the name says PNG. The extension decides, so the PNG
  // reader is the one to complain.
  test::WriteFileBytes(dir.File("fake.png"), {'B', 'M', 0, 0});
  Bitmap image(1, 1, PixelFormat::Bits24);
  // The file exists, so the error can only be about its extension.
  EXPECT_EQ(ErrorOf([&] { ReadImageFile(dir.File("picture.xyz")); }),
            "Unsupported picture format: .xyz");
  // This file does not exist, yet the format is what gets reported, so the extension is checked
  // before the file is opened.
  EXPECT_NE(
      ErrorOf([&] { ReadImageFile(dir.File("noextension")); }).find("Unsupported picture format"),
      std::string::npos);
  EXPECT_NE(
      ErrorOf([&] { ReadImageFile(dir.File("missing.bmp")); }).find("No such file or directory"),
      std::string::npos);
  EXPECT_EQ(ErrorOf([&] { ReadImageFile(dir.File("fake.png")); }), "Not a PNG file");
  EXPECT_NE(ErrorOf([&] {
              WriteImageFile(dir.File("out.jpg"), image);
            }).find("Cannot write JPEG pictures"),
            std::string::npos);
  // The wording is left open, but the failure must arrive as an ImageError, or it would escape
  // ErrorOf.
  EXPECT_NE(ErrorOf([&] { WriteImageFile(dir.File("no/such/folder/out.bmp"), image); }),
            "(no error)");
  // A picture that cannot be encoded leaves the old file as it was.
  test::WriteFileBytes(dir.File("keep.bmp"), {'o', 'l', 'd'});
  EXPECT_NE(ErrorOf([&] { WriteImageFile(dir.File("keep.bmp"), Bitmap()); }), "(no error)");
  // The old bytes survive only if the picture is encoded before the file on disk is touched.
  EXPECT_EQ(test::ReadFileBytes(dir.File("keep.bmp")), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace korvane
