// Reading and writing picture files. Readers are chosen by the file name's extension;
// every reader works on a bounded buffer and fails with ImageError and a clear message on a
// damaged or truncated file. Paletted pictures of 8 bits or fewer keep their palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/bitmap.h"

namespace korvane {

enum class ImageFormat { Unknown, Bmp, Pcx, Tga, Pnm, Jpeg, Png, Gif, Tiff };

const char* ImageFormatName(ImageFormat format);  // "BMP", "PCX", ...
// By extension (dot included, any case): ".bmp", ".rle", ".dib", ".jpg", ...
ImageFormat ImageFormatForExtension(std::string_view extension);
// The picture dialog's filter: "All pictures|*.bmp;*.jpg;...|Windows bitmaps (*.bmp ...)|..."
std::string PictureDialogFilter();
// Every readable extension, dot included, lower case.
std::vector<std::string> ReadableExtensions();

// Decoding from memory (format given) and from a file (format from the extension); a picture
// beyond limits is refused from its header. Textures pass kTextureLimits.
Bitmap DecodeImage(std::span<const uint8_t> bytes, ImageFormat format,
                   const ImageLimits& limits = {});
Bitmap ReadImageFile(const std::string& path, const ImageLimits& limits = {});

// Windows bitmap, uncompressed, bottom-up, at 4, 8 or 24 bits per pixel (the bitmap's own
// format; 1-bit bitmaps are written at 4 bits).
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap);
// How hard PNG compression works: Small for the user's own documents and exports, Fast for
// working pictures the program writes in bulk (a new project's pictures), where a file up to
// a third larger is worth writing two (paletted) to seven (true colour) times faster. Quick
// sits between them for a picture a command makes as its whole job (`image reduce`): a
// dithered 8-bit picture comes out 1 to 11 % larger than Small makes it, still smaller than
// other tools' on most pictures, and is written about three times faster.
enum class PngEffort { Small, Fast, Quick };
// PNG at 8 bits with palette, or 24 bits RGB (4- and 1-bit bitmaps go out as 8-bit).
std::vector<uint8_t> EncodePng(const Bitmap& bitmap, PngEffort effort = PngEffort::Small);
// The same with one palette index fully transparent (a masked texture's index 0).
std::vector<uint8_t> EncodePngWithTransparentIndex(const Bitmap& bitmap, int index,
                                                   PngEffort effort = PngEffort::Small);
// Writes in the format of the extension when it can encode it without loss (all read formats
// but JPEG and GIF; a Targa file keeps its compression and row order); throws ImageError
// otherwise. Atomic: the old file stays whole until the new one is complete.
// effort: how a PNG file is compressed.
void WriteImageFile(const std::string& path, const Bitmap& bitmap,
                    PngEffort effort = PngEffort::Small);
bool CanWriteImageFormat(ImageFormat format);

}  // namespace korvane
