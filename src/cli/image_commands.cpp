// korvane-cli image info | convert | reduce.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "image/image_io.h"
#include "image/palette_refine.h"
#include "image/quantize.h"
#include "platform/files.h"
#include "util/format.h"

namespace korvane::cli {

namespace {

// Goes by the extension alone and never opens the file, which lets RequireWritable judge an output
// that does not exist yet.
ImageFormat FormatOf(const std::string& path) {
  return ImageFormatForExtension(files::ExtractFileExt(path));
}

// Output pictures are checked before any work is done: a wrong name is a command-line mistake.
void RequireWritable(const std::string& path) {
  if (!CanWriteImageFormat(FormatOf(path)))
    throw UsageError("the output picture must end in .bmp or .png: \"" + path + "\"");
}

int Info(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("usage: korvane-cli image info FILE");
  const std::string& path = args[0];
  Bitmap image = ReadImageFile(path);
  std::printf("format: %s\n", ImageFormatName(FormatOf(path)));
  std::printf("width: %d\n", image.Width());
  std::printf("height: %d\n", image.Height());
  std::printf("bits per pixel: %d\n", image.BitsPerPixel());
  // A picture without a palette prints 0, so the output has the same five lines for every picture.
  std::printf("palette: %zu\n", image.IsPaletted() ? image.Colors().size() : size_t{0});
  return kExitOk;
}

int Convert(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("usage: korvane-cli image convert IN OUT");
  RequireWritable(args[1]);
  WriteImageFile(args[1], ReadImageFile(args[0]));
  return kExitOk;
}

// Checks all arguments and the output name before it reads the input, then builds one palette and
// dithers the picture to it.
int Reduce(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  int colors = 256;
  bool refine = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (a == "--no-refine") {
      refine = false;
      continue;
    }
    // Both spellings leave their text in value for the shared check below; the other arguments
    // have used continue by then. "--colors=64" is cut after its nine-character prefix, leaving
    // "64".
    if (a == "--colors") {
      if (i + 1 >= args.size()) throw UsageError("--colors needs a number");
      value = args[++i];
    } else if (a.rfind("--colors=", 0) == 0) {
      // The length test lets a lone "-" through as a file name.
      value = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option \"" + a + "\"");
    } else {
      files.push_back(a);
      continue;
    }
    // Parses straight into colors, so the last --colors given wins. 2 and 256 are accepted, 1 and
    // 257 are not.
    if (!ParseInteger(value, colors) || colors < 2 || colors > 256)
      throw UsageError("--colors must be a whole number from 2 to 256, not \"" + value + "\"");
  }
  if (files.size() != 2)
    throw UsageError("usage: korvane-cli image reduce IN OUT [--colors N] [--no-refine]");
  RequireWritable(files[1]);
  Bitmap image = ReadImageFile(files[0]);
  // Passed to OptimisedPalette, which may fill it. If it does, the dithering below uses that
  // search together with the palette; if it stays empty, the overload without a search is called.
  std::optional<PaletteSearch> search;
  // A refined palette comes with the gentler diffusion it was tuned for; --no-refine keeps the
  // classic octree and weights, the bytes the compiler's default makes.
  const Diffusion diffusion = refine ? Diffusion::EdgeAware : Diffusion::Full;
  // The palette and the dithering must be given the same diffusion, as the palette is made for it.
  Palette palette = OptimisedPalette({&image}, colors, refine, search, diffusion);
  WriteImageFile(files[1],
                 search ? ReduceFloydSteinberg(image, palette, 0, *search, diffusion)
                        : ReduceFloydSteinberg(image, palette, 0, diffusion),
                 PngEffort::Quick);
  return kExitOk;
}

}  // namespace

// Each command gets the arguments after its own name, so its args[0] is its first file or option.
// The empty test must come first, because both args[0] and begin() + 1 need an element.
int RunImage(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("image needs a command: info, convert or reduce");
  const std::string& cmd = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "info") return Info(rest);
  if (cmd == "convert") return Convert(rest);
  if (cmd == "reduce") return Reduce(rest);
  throw UsageError("unknown image command \"" + cmd + "\"");
}

}  // namespace korvane::cli
