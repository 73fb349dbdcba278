// korvane-cli image info | convert | reduce, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/image_io.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

namespace korvane {
namespace {

using test::CliResult;
using test::RunCli;

// A 64x64 8-bit picture using four colours.
Bitmap FourColourPicture() {
  // Only four palette entries are set, but the palette keeps its full length, which is why image
  // info reports 256 for this picture.
  Bitmap image(64, 64, PixelFormat::Bits8);
  image.Colors()[0] = Rgb{255, 0, 0};
  image.Colors()[1] = Rgb{0, 255, 0};
  image.Colors()[2] = Rgb{0, 0, 255};
  image.Colors()[3] = Rgb{255, 255, 255};
  // Tiles of 16x16 pixels, coloured along the diagonals: pixel (40, 20) gets (2 + 1) % 4 = 3,
  // white, and pixel (48, 16) gets (3 + 1) % 4 = 0, red.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.SetIndex(x, y, static_cast<uint8_t>((x / 16 + y / 16) % 4));
  return image;
}

// Each pixel has its own colour, 32 * 16 = 512 in all, so reducing to 256 or fewer has to merge
// some. The peaks 31 * 8 = 248 and 15 * 16 = 240 still fit a byte.
Bitmap Gradient() {
  Bitmap image(32, 16, PixelFormat::Bits24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      image.SetPixel(x, y, Rgb{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 16), 90});
  return image;
}

// 2x1, 8 bits, the palette at the end: indices 1 and 2.
std::vector<uint8_t> SmallPcx() {
  // The header fields left at zero matter too: the minimum corner is (0, 0) and yMax is 0, so the
  // size is 1 - 0 + 1 = 2 wide and 0 - 0 + 1 = 1 high.
  std::vector<uint8_t> b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8;
  b[8] = 1;   // xMax
  b[65] = 1;  // planes
  b[66] = 2;  // bytes per line
  // Run-length coding marks a run by setting the two top bits of a byte. 1 and 2 have neither, so
  // each stands for one pixel.
  b.push_back(1);
  b.push_back(2);
  // This marker must come directly before the 768 palette bytes that end the file.
  b.push_back(0x0C);
  // Red rises and blue falls with the index, so each entry is unique and a shifted or swapped
  // palette shows: entry 2 is (2, 0, 253).
  for (int i = 0; i < 256; ++i)
    b.insert(b.end(), {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)});
  return b;
}

TEST(ImageCli, InfoPrintsFormatSizeDepthAndPalette) {
  test::TempDir dir;
  WriteImageFile(dir.File("skin.png"), FourColourPicture());
  WriteImageFile(dir.File("photo.bmp"), Gradient());
  CliResult png = RunCli({"image", "info", dir.File("skin.png")});
  EXPECT_EQ(png.Code, 0) << png.Err;
  // The whole output is compared, so a new, renamed or reordered line in image info fails here.
  EXPECT_EQ(png.Out, "format: PNG\nwidth: 64\nheight: 64\nbits per pixel: 8\npalette: 256\n");
  EXPECT_EQ(png.Err, "");
  CliResult bmp = RunCli({"image", "info", dir.File("photo.bmp")});
  EXPECT_EQ(bmp.Out, "format: BMP\nwidth: 32\nheight: 16\nbits per pixel: 24\npalette: 0\n");
}

// Comparing indices as well as colours catches a conversion that goes through 24 bits and builds a
// new palette, even if the picture would look the same.
TEST(ImageCli, ConvertKeepsEightBitPicturesEightBit) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("in.pcx"), SmallPcx());
  CliResult r = RunCli({"image", "convert", dir.File("in.pcx"), dir.File("out.bmp")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  Bitmap back = ReadImageFile(dir.File("out.bmp"));
  // Index and Colors below presuppose an 8-bit picture, so the test ends here when the format is
  // another.
  ASSERT_EQ(back.Format(), PixelFormat::Bits8);
  EXPECT_EQ(back.Index(0, 0), 1);
  EXPECT_EQ(back.Index(1, 0), 2);
  EXPECT_EQ(back.Colors()[2], (Rgb{2, 0, 253}));

  WriteImageFile(dir.File("photo.bmp"), Gradient());
  ASSERT_EQ(RunCli({"image", "convert", dir.File("photo.bmp"), dir.File("photo.png")}).Code, 0);
  // A 24-bit picture must come through BMP to PNG with every pixel unchanged.
  EXPECT_EQ(ReadImageFile(dir.File("photo.png")), Gradient());
}

TEST(ImageCli, ReduceWritesEightBitsWithAtMostTheColoursAsked) {
  test::TempDir dir;
  WriteImageFile(dir.File("photo.bmp"), Gradient());
  struct Case {
    std::vector<std::string> Options;
    const char* Output;
    size_t MaxColours;
  };
  // The cases cover the default limit, both spellings of the option (separate value and =value)
  // and both output formats.
  std::vector<Case> cases = {
      {{}, "default.bmp", 256},
      {{"--colors", "16"}, "sixteen.png", 16},
      {{"--colors=2"}, "two.bmp", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    std::vector<std::string> args = {"image", "reduce", dir.File("photo.bmp"), dir.File(c.Output)};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    CliResult r = RunCli(args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    Bitmap out = ReadImageFile(dir.File(c.Output));
    ASSERT_EQ(out.Format(), PixelFormat::Bits8);
    EXPECT_EQ(out.Width(), 32);
    // Counts the indices the pixels use, not the palette's length, which may be larger than the
    // number of colours asked for.
    std::set<uint8_t> used;
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) used.insert(out.Index(x, y));
    EXPECT_LE(used.size(), c.MaxColours);
    // Guards against a picture flattened to one colour. With --colors=2 the two bounds together
    // demand exactly two.
    EXPECT_GE(used.size(), 2u);
  }
}

TEST(ImageCli, ReduceRefinesThePaletteUnlessAskedNotTo) {
  test::TempDir dir;
  const Bitmap picture = test::PlasmaPicture(64, 3);
  WriteImageFile(dir.File("plasma.bmp"), picture);
  ASSERT_EQ(RunCli({"image", "reduce", dir.File("plasma.bmp"), dir.File("refined.bmp")}).Code, 0);
  ASSERT_EQ(
      RunCli({"image", "reduce", dir.File("plasma.bmp"), dir.File("plain.bmp"), "--no-refine"})
          .Code,
      0);
  const Bitmap plain = ReadImageFile(dir.File("plain.bmp"));
  // The expected picture is computed with the library itself, so --no-refine is pinned to a plain
  // octree palette of 256 colours and default dithering.
  EXPECT_EQ(plain, ReduceFloydSteinberg(picture, OctreePalette(picture, 256)));
  // A refined palette is dithered with the edge-aware diffusion it was tuned for.
  const Diffusion gentle = Diffusion::EdgeAware;
  // The same diffusion goes to the palette search and to the dithering; using another in either
  // place would give a picture that differs from the command's.
  EXPECT_EQ(
      ReadImageFile(dir.File("refined.bmp")),
      ReduceFloydSteinberg(picture, OptimisedPalette({&picture}, 256, true, gentle), 1, gentle));
  // A higher signal-to-noise ratio means closer to the source, so refinement has to pay off and
  // not merely change the result.
  EXPECT_GT(test::Psnr(picture, ReadImageFile(dir.File("refined.bmp"))),
            test::Psnr(picture, plain));
}

TEST(ImageCli, WrongCommandLinesExitWithTwo) {
  test::TempDir dir;
  // The input is real and readable, so the exit code 2 below can come only from the arguments.
  WriteImageFile(dir.File("in.bmp"), Gradient());
  std::string in = dir.File("in.bmp");
  std::string out = dir.File("out.png");
  // 1 and 257 lie just outside the accepted range of 2 to 256. An output name ending in .jpg also
  // counts as a wrong command line, unlike an unsupported input, which exits with 1.
  std::vector<std::vector<std::string>> cases = {
      {"image"},
      {"image", "frob"},
      {"image", "info"},
      {"image", "info", in, in},
      {"image", "convert", in},
      {"image", "convert", in, dir.File("out.jpg")},
      {"image", "reduce", in},
      {"image", "reduce", in, out, "--colors"},
      {"image", "reduce", in, out, "--colors", "1"},
      {"image", "reduce", in, out, "--colors", "257"},
      {"image", "reduce", in, out, "--colors", "many"},
      {"image", "reduce", in, out, "--fast"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += " " + a;
    SCOPED_TRACE(line);
    CliResult r = RunCli(args);
    EXPECT_EQ(r.Code, 2);
    // rfind from position 0 matches only at the very start, so the message has to begin with the
    // program's name.
    EXPECT_EQ(r.Err.rfind("korvane-cli: ", 0), 0u) << r.Err;
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ImageCli, UnreadableOrDamagedInputExitsWithOneAndSaysWhy) {
  test::TempDir dir;
  std::string missing = dir.File("missing.bmp");
  CliResult r = RunCli({"image", "info", missing});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "korvane-cli: Cannot read " + missing + ": No such file or directory\n");

  // The BM signature is right but the file stops after five bytes, so it is reported as damaged
  // and not as an unknown format.
  test::WriteFileBytes(dir.File("cut.bmp"), {'B', 'M', 1, 2, 3});
  r = RunCli({"image", "convert", dir.File("cut.bmp"), dir.File("out.png")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err,
            "korvane-cli: " + dir.File("cut.bmp") + " is damaged: the picture data ends early\n");
  // A failed read must not leave an empty or partial output file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));

  // The message names the suffix .txt.
  test::WriteFileText(dir.File("notes.txt"), "hello");
  r = RunCli({"image", "reduce", dir.File("notes.txt"), dir.File("out.bmp")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "korvane-cli: Unsupported picture format: .txt\n");
}

}  // namespace
}  // namespace korvane
