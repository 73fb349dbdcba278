// Real player models compiled from the fixtures and drawn by korvane-cli render: they stand,
// and a model compiled from its package looks as the same model compiled from its Unreal 3D
// files. They skip themselves where neither EGL nor an X server offers OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_io.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNoWine = {"WINEPREFIX=/nonexistent"};

// Set when render found neither EGL nor an X server to draw with.
std::string noOpenGL;

bool IsBackground(Rgb c) {
  return c.R == 192 && c.G == 192 && c.B == 192;
}

struct Drawn {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

Drawn DrawnArea(const Bitmap& picture) {
  Drawn d{picture.Width(), picture.Height(), -1, -1};
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (!IsBackground(picture.Pixel(x, y))) {
        d.Left = std::min(d.Left, x);
        d.Right = std::max(d.Right, x);
        d.Top = std::min(d.Top, y);
        d.Bottom = std::max(d.Bottom, y);
      }
  return d;
}

// Compiles a model into home and draws it through a project of no textures.
Bitmap CompileAndRender(const test::TempDir& home, const std::vector<std::string>& compile,
                        const std::string& prefix) {
  std::vector<std::string> args = {"model-compile"};
  args.insert(args.end(), compile.begin(), compile.end());
  args.insert(args.end(), {"--no-compress", "--home", home.Path().string()});
  test::CliResult made = test::RunCli(args, kNoWine);
  EXPECT_EQ(made.Code, 0) << made.Err;
  const std::string project = home.File(prefix + ".kvr");
  test::WriteFileText(project, "[General]\r\nModel=" + prefix + "\r\n[Groups]\r\n");
  const std::string out = home.File(prefix + ".png");
  test::CliResult shot =
      test::RunCli({"render", project, "-o", out, "--home", home.Path().string()}, kNoWine);
  if (shot.Code == 1 && shot.Err.find("no OpenGL to draw with") != std::string::npos) {
    noOpenGL = shot.Err;
    return Bitmap();
  }
  // A build without the Qt renderer (KORVANE_GUI=OFF) has no render command.
  if (shot.Code == 2 && shot.Err.find("unknown command") != std::string::npos) {
    noOpenGL = "korvane-cli has no render command in this build";
    return Bitmap();
  }
  EXPECT_EQ(shot.Code, 0) << shot.Err;
  if (shot.Code != 0) return Bitmap();
  return ReadImageFile(out);
}

TEST(RenderCliRealModels, TheSkaarjHybridStands) {
  KORVANE_REQUIRE_FIXTURES();
  test::TempDir home;
  const Bitmap picture = CompileAndRender(
      home,
      {(test::SharedFixtures() / "ut99" / "multimesh.int").string(), "--model", "Skaarj Hybrid"},
      "TSkM");
  if (!noOpenGL.empty()) GTEST_SKIP() << noOpenGL;
  ASSERT_FALSE(picture.Empty());
  const Drawn d = DrawnArea(picture);
  ASSERT_GT(d.Width(), 0);
  // Standing: clearly taller than wide, and framed to fill most of the picture's height.
  EXPECT_GT(d.Height(), d.Width() * 3 / 2) << d.Width() << "x" << d.Height();
  EXPECT_GT(d.Height(), picture.Height() * 6 / 10);
  EXPECT_LT(d.Height(), picture.Height() * 95 / 100);
  // The head at the top: the topmost rows are a narrow head, not two feet.
  int left = picture.Width(), right = -1;
  for (int y = d.Top; y < d.Top + d.Height() / 12; ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (!IsBackground(picture.Pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_LT(right - left + 1, d.Width() * 4 / 10) << "the top of the model is not a head";
  EXPECT_LT(std::abs((left + right) / 2 - (d.Left + d.Right) / 2), d.Width() / 5);
}

TEST(RenderCliRealModels, TheSkullLooksTheSameFromItsPackageAndFromItsModelFiles) {
  KORVANE_REQUIRE_FIXTURES();
  test::TempDir fromPackage, fromFiles;
  const Bitmap a = CompileAndRender(
      fromPackage,
      {(test::SharedFixtures() / "ut99" / "HeadHunter.u").string(), "--model", "Skull"}, "Skull");
  const Bitmap b = CompileAndRender(
      fromFiles, {(test::SharedFixtures() / "models" / "Skull_d.3d").string()}, "Skull");
  if (!noOpenGL.empty()) GTEST_SKIP() << noOpenGL;
  ASSERT_FALSE(a.Empty());
  ASSERT_FALSE(b.Empty());
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  const Drawn da = DrawnArea(a), db = DrawnArea(b);
  ASSERT_GT(da.Width(), 50);
  for (int edge : {da.Left - db.Left, da.Right - db.Right, da.Top - db.Top, da.Bottom - db.Bottom})
    EXPECT_LE(std::abs(edge), 3);
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const Rgb p = a.Pixel(x, y), q = b.Pixel(x, y);
      differing += std::max({std::abs(p.R - q.R), std::abs(p.G - q.G), std::abs(p.B - q.B)}) > 24;
    }
  EXPECT_LT(differing, a.Width() * a.Height() / 100) << differing << " pixels differ";
}

}  // namespace
}  // namespace korvane
