/*
 * Chooses a codec by file extension, not by looking at the contents, and joins the file layer to
 * the decoders and encoders. One table of extension groups drives the lookup, the list of readable
 * extensions and the dialog filter. Reading goes from path to format to bytes to DecodeImage;
 * writing encodes the whole picture in memory before the target is written. File errors and reads
 * past the end of the data leave here as image errors.
 */
#include "image/image_io.h"

#include <string>

#include "image/codecs.h"
#include "platform/byte_reader.h"
#include "platform/files.h"
#include "util/strings.h"

namespace korvane {

namespace {

struct ExtensionGroup {
  ImageFormat Format;
  const char* Description;
  std::vector<const char*> Extensions;
};

// In the order the picture dialog lists them.
const std::vector<ExtensionGroup>& ExtensionGroups() {
  // Extensions are kept in lower case with their dot, because the lookup lowercases its input and
  // compares whole strings; an upper-case entry would never match. The first match wins, so an
  // extension belongs in one group only.
  static const std::vector<ExtensionGroup> groups = {
      {ImageFormat::Bmp, "Windows bitmaps", {".bmp", ".rle", ".dib"}},
      {ImageFormat::Jpeg, "JPEG images", {".jpg", ".jpeg", ".jpe", ".jfif"}},
      {ImageFormat::Gif, "CompuServe GIF images", {".gif"}},
      {ImageFormat::Tga, "Truevision Targa images", {".tga", ".win", ".vst", ".vda", ".icb"}},
      {ImageFormat::Tiff, "TIFF images", {".tif", ".tiff", ".fax"}},
      {ImageFormat::Pcx, "ZSoft Paintbrush images", {".pcx", ".pcc", ".scr"}},
      {ImageFormat::Pnm, "Portable any-maps", {".ppm", ".pgm", ".pbm", ".pnm"}},
      {ImageFormat::Png, "Portable network graphics", {".png"}},
  };
  return groups;
}

std::string UnsupportedFormat(const std::string& path) {
  std::string ext = files::ExtractFileExt(path);
  if (ext.empty())
    return "Unsupported picture format: the file name \"" + path + "\" has no extension";
  return "Unsupported picture format: " + ext;
}

// Pictures are never this big; the limit keeps a mistaken path (a disk image) from being
// read whole.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{1} << 30;

}  // namespace

namespace codecs {

void CheckImageSize(int64_t width, int64_t height, const char* formatName,
                    const ImageLimits& limits) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0)
    throw ImageError(std::string("Invalid ") + formatName + " picture size " + size);
  // The two side tests come before the product, so only sides within MaxDimension reach the
  // multiplication. Both limits are inclusive: a side equal to MaxDimension passes.
  if (width > limits.MaxDimension || height > limits.MaxDimension ||
      width * height > limits.MaxPixels)
    throw ImageError(std::string(formatName) + " picture too large (" + size + ")");
}

Bitmap MakePaletted(int width, int height, const Palette& colors) {
  Bitmap image(width, height, PixelFormat::Bits8);
  // Writes only the entries given; the rest keep what the new bitmap's palette starts with.
  for (size_t i = 0; i < colors.size() && i < 256; ++i) image.Colors()[i] = colors[i];
  return image;
}

const Palette& GreyPalette() {
  // Built once, on the first call, under the language's thread-safe static initialisation; after
  // that every caller shares the same object.
  static const Palette grey = [] {
    Palette p(256);
    for (int i = 0; i < 256; ++i) {
      uint8_t v = static_cast<uint8_t>(i);
      p[i] = Rgb{v, v, v};
    }
    return p;
  }();
  return grey;
}

}  // namespace codecs

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Bmp:
      return "BMP";
    case ImageFormat::Pcx:
      return "PCX";
    case ImageFormat::Tga:
      return "TGA";
    case ImageFormat::Pnm:
      return "PNM";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Gif:
      return "GIF";
    case ImageFormat::Tiff:
      return "TIFF";
    case ImageFormat::Unknown:
      break;
  }
  return "unknown";
}

// Expects the leading dot: ".JPG" gives Jpeg, while "jpg" or an empty string gives Unknown.
ImageFormat ImageFormatForExtension(std::string_view extension) {
  std::string ext = LowerCase(extension);
  for (const auto& group : ExtensionGroups())
    for (const char* e : group.Extensions)
      if (ext == e) return group.Format;
  return ImageFormat::Unknown;
}

std::vector<std::string> ReadableExtensions() {
  std::vector<std::string> all;
  for (const auto& group : ExtensionGroups())
    for (const char* e : group.Extensions) all.emplace_back(e);
  return all;
}

std::string PictureDialogFilter() {
  // Joins the extensions as wildcards: .tif, .tiff and .fax become "*.tif;*.tiff;*.fax".
  auto patterns = [](const std::vector<const char*>& extensions) {
    std::string list;
    for (const char* e : extensions) {
      if (!list.empty()) list += ';';
      list += '*';
      list += e;
    }
    return list;
  };
  std::vector<const char*> every;
  for (const auto& group : ExtensionGroups())
    every.insert(every.end(), group.Extensions.begin(), group.Extensions.end());
  std::string filter = "All pictures|" + patterns(every);
  // Labels and patterns alternate, separated by bars, so a description must not contain one. The
  // GIF group adds "|CompuServe GIF images (*.gif)|*.gif".
  for (const auto& group : ExtensionGroups()) {
    std::string list = patterns(group.Extensions);
    filter += std::string("|") + group.Description + " (" + list + ")|" + list;
  }
  return filter;
}

// The caller's format is taken at its word, so a file with the wrong extension goes to the wrong
// decoder. Of the exceptions a decoder throws, only ReadError is translated; an ImageError passes
// through as it is.
Bitmap DecodeImage(std::span<const uint8_t> bytes, ImageFormat format, const ImageLimits& limits) {
  try {
    switch (format) {
      case ImageFormat::Bmp:
        return codecs::DecodeBmp(bytes, limits);
      case ImageFormat::Pcx:
        return codecs::DecodePcx(bytes, limits);
      case ImageFormat::Tga:
        return codecs::DecodeTga(bytes, limits);
      case ImageFormat::Pnm:
        return codecs::DecodePnm(bytes, limits);
      case ImageFormat::Jpeg:
        return codecs::DecodeJpeg(bytes, limits);
      case ImageFormat::Png:
        return codecs::DecodePng(bytes, limits);
      case ImageFormat::Gif:
        return codecs::DecodeGif(bytes, limits);
      case ImageFormat::Tiff:
        return codecs::DecodeTiff(bytes, limits);
      case ImageFormat::Unknown:
        break;
    }
  } catch (const ReadError&) {
    // Every read past the end of a file's bytes lands here.
    throw TruncatedImageError(ImageFormatName(format));
  }
  throw ImageError("Unsupported picture format");
}

Bitmap ReadImageFile(const std::string& path, const ImageLimits& limits) {
  // The format is settled first, so an unsupported extension is refused without opening the file.
  ImageFormat format = ImageFormatForExtension(files::ExtractFileExt(path));
  if (format == ImageFormat::Unknown) throw ImageError(UnsupportedFormat(path));
  std::vector<uint8_t> bytes;
  try {
    bytes = files::ReadFileBytes(path, kMaxPictureFileBytes);
  } catch (const FileError& e) {
    // Rethrown as ImageError with the same text, so that callers handle one kind of failure for
    // both a file that cannot be read and one that cannot be decoded.
    throw ImageError(e.what());
  }
  try {
    return DecodeImage(bytes, format, limits);
  } catch (const TruncatedImageError&) {
    // DecodeImage sees only bytes, so the path can be added only here. Other decoding errors go on
    // without it.
    throw ImageError(path + " is damaged: the picture data ends early");
  }
}

std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap) {
  return codecs::EncodeBmp(bitmap);
}

std::vector<uint8_t> EncodePng(const Bitmap& bitmap, PngEffort effort) {
  // -1 means that no palette entry is written transparent.
  return codecs::EncodePng(bitmap, -1, effort);
}

std::vector<uint8_t> EncodePngWithTransparentIndex(const Bitmap& bitmap, int index,
                                                   PngEffort effort) {
  return codecs::EncodePng(bitmap, index, effort);
}

bool CanWriteImageFormat(ImageFormat format) {
  // JPEG would lose detail and GIF colours: those are written as PNG beside them instead.
  return format != ImageFormat::Unknown && format != ImageFormat::Jpeg &&
         format != ImageFormat::Gif;
}

// Encoding finishes before AtomicWrite is called, so a picture that fails to encode leaves an
// existing file untouched.
void WriteImageFile(const std::string& path, const Bitmap& bitmap, PngEffort effort) {
  ImageFormat format = ImageFormatForExtension(files::ExtractFileExt(path));
  if (format == ImageFormat::Unknown) throw ImageError(UnsupportedFormat(path));
  if (!CanWriteImageFormat(format))
    throw ImageError(std::string("Cannot write ") + ImageFormatName(format) +
                     " pictures without losing detail; save as .png");
  std::vector<uint8_t> bytes;
  switch (format) {
    case ImageFormat::Bmp:
      bytes = codecs::EncodeBmp(bitmap);
      break;
    case ImageFormat::Tga: {
      // A picture written over a Targa file keeps its compression and row order.
      // Only an old regular file is looked into: a FIFO there would wait for a writer.
      std::vector<uint8_t> header;
      try {
        header = files::ReadFileStart(path, 18);
      } catch (const FileError&) {
      }
      // A file that is missing, unreadable or shorter than 18 bytes ends up as an empty header,
      // for which TgaLayoutOf gives its defaults: no run-length encoding, first row at the bottom.
      if (header.size() < 18) header.clear();
      bytes = codecs::EncodeTga(bitmap, codecs::TgaLayoutOf(header));
      break;
    }
    case ImageFormat::Pcx:
      bytes = codecs::EncodePcx(bitmap);
      break;
    case ImageFormat::Pnm:
      // Only .pgm, in any letter case, sets preferGrey; .ppm, .pbm and .pnm pass false.
      bytes = codecs::EncodePnm(bitmap, LowerCase(files::ExtractFileExt(path)) == ".pgm");
      break;
    case ImageFormat::Tiff:
      bytes = codecs::EncodeTiff(bitmap);
      break;
    default:
      // Only Png gets this far, since the checks above have refused Unknown, Jpeg and Gif. A
      // format newly allowed by CanWriteImageFormat needs its own case, or it would be written as
      // PNG data under its own extension. The effort setting matters only here.
      bytes = codecs::EncodePng(bitmap, -1, effort);
      break;
  }
  try {
    files::AtomicWrite(path, bytes);
  } catch (const FileError& e) {
    throw ImageError(e.what());
  }
}

}  // namespace korvane
