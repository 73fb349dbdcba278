// libtiff, loaded when a TIFF picture is first read or written rather than when the program
// starts: it brings seven compression libraries (one of them C++) that no other command needs.
#pragma once

#include <tiffio.h>

namespace korvane::codecs {

#define KORVANE_TIFF_FUNCTIONS(X)                                                            \
  X(ClientOpenExt) X(Close) X(DefaultStripSize) X(GetField) X(GetFieldDefaulted)             \
  X(GetStrileByteCountWithErr) X(GetStrileOffsetWithErr) X(IsTiled) X(NumberOfStrips)        \
  X(NumberOfTiles) X(OpenOptionsAlloc) X(OpenOptionsFree) X(OpenOptionsSetErrorHandlerExtR)  \
  X(OpenOptionsSetMaxSingleMemAlloc) X(OpenOptionsSetWarningHandlerExtR) X(RGBAImageOK)      \
  X(ReadRGBAImageOriented) X(ReadScanline) X(ScanlineSize) X(SetField) X(TileSize64)         \
  X(VStripSize64) X(WriteScanline)

// One member per function, named without its "TIFF" prefix.
struct TiffLibrary {
#define KORVANE_TIFF_MEMBER(name) decltype(&::TIFF##name) name = nullptr;
  KORVANE_TIFF_FUNCTIONS(KORVANE_TIFF_MEMBER)
#undef KORVANE_TIFF_MEMBER
};

// Throws ImageError naming the library when it cannot be loaded.
const TiffLibrary& Tiff();

}  // namespace korvane::codecs
