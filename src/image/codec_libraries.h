// The picture libraries, loaded when a picture of their kind is first read or written rather
// than when the program starts: most commands read none, and libtiff alone brings seven
// compression libraries (one of them C++). Each table holds one member per function used,
// named without the library's prefix.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace korvane::codecs {

// One function per line: clang-format reflows lists of calls on a line differently each pass.
#define KORVANE_JPEG_FUNCTIONS(X) \
  X(CreateDecompress)             \
  X(destroy_decompress)           \
  X(finish_decompress)            \
  X(mem_src)                      \
  X(read_header)                  \
  X(read_scanlines)               \
  X(start_decompress)             \
  X(std_error)

// Functions reached through libpng's macros must be listed by the name the macro calls:
// png_jmpbuf, for one, expands to png_set_longjmp_fn, so callers use set_longjmp_fn directly.
#define KORVANE_PNG_FUNCTIONS(X) \
  X(create_info_struct)          \
  X(create_read_struct)          \
  X(create_write_struct)         \
  X(destroy_read_struct)         \
  X(destroy_write_struct)        \
  X(error)                       \
  X(get_IHDR)                    \
  X(get_PLTE)                    \
  X(get_error_ptr)               \
  X(get_io_ptr)                  \
  X(get_rowbytes)                \
  X(longjmp)                     \
  X(read_image)                  \
  X(read_info)                   \
  X(read_update_info)            \
  X(set_IHDR)                    \
  X(set_PLTE)                    \
  X(set_bgr)                     \
  X(set_compression_level)       \
  X(set_expand_gray_1_2_4_to_8)  \
  X(set_filter)                  \
  X(set_interlace_handling)      \
  X(set_longjmp_fn)              \
  X(set_packing)                 \
  X(set_read_fn)                 \
  X(set_strip_16)                \
  X(set_strip_alpha)             \
  X(set_tRNS)                    \
  X(set_write_fn)                \
  X(sig_cmp)                     \
  X(write_end)                   \
  X(write_info)                  \
  X(write_row)

#define KORVANE_GIF_FUNCTIONS(X) \
  X(DGifCloseFile)               \
  X(DGifGetExtension)            \
  X(DGifGetExtensionNext)        \
  X(DGifGetImageDesc)            \
  X(DGifGetLine)                 \
  X(DGifGetRecordType)           \
  X(DGifOpen)                    \
  X(GifErrorString)              \
  X(EGifCloseFile)               \
  X(EGifGCBToExtension)          \
  X(EGifOpen)                    \
  X(EGifPutExtension)            \
  X(EGifPutExtensionBlock)       \
  X(EGifPutExtensionLeader)      \
  X(EGifPutExtensionTrailer)     \
  X(EGifPutImageDesc)            \
  X(EGifPutLine)                 \
  X(EGifPutScreenDesc)           \
  X(EGifSetGifVersion)           \
  X(GifFreeMapObject)            \
  X(GifMakeMapObject)

// ClientOpenExt and the OpenOptions functions are what let each open picture carry its own error
// handler and allocation limit instead of sharing process-wide ones.
#define KORVANE_TIFF_FUNCTIONS(X)     \
  X(ClientOpenExt)                    \
  X(Close)                            \
  X(DefaultStripSize)                 \
  X(GetField)                         \
  X(GetFieldDefaulted)                \
  X(GetStrileByteCountWithErr)        \
  X(GetStrileOffsetWithErr)           \
  X(IsTiled)                          \
  X(NumberOfStrips)                   \
  X(NumberOfTiles)                    \
  X(OpenOptionsAlloc)                 \
  X(OpenOptionsFree)                  \
  X(OpenOptionsSetErrorHandlerExtR)   \
  X(OpenOptionsSetMaxSingleMemAlloc)  \
  X(OpenOptionsSetWarningHandlerExtR) \
  X(RGBAImageOK)                      \
  X(ReadRGBAImageOriented)            \
  X(ReadScanline)                     \
  X(ScanlineSize)                     \
  X(SetField)                         \
  X(TileSize64)                       \
  X(VStripSize64)                     \
  X(WriteScanline)

// For the pair jpeg_ and std_error this expands to a member std_error whose type is that of
// &::jpeg_std_error. decltype does not evaluate its operand, so the library's header supplies the
// type while the program gains no link-time reference to the function. The semicolon belongs to
// the macro, because the lists put nothing between their entries.
#define KORVANE_LIBRARY_MEMBER(prefix, name) decltype(&::prefix##name) name = nullptr;
#define KORVANE_JPEG_MEMBER(name) KORVANE_LIBRARY_MEMBER(jpeg_, name)
#define KORVANE_PNG_MEMBER(name) KORVANE_LIBRARY_MEMBER(png_, name)
// The prefix is empty because giflib's functions begin in different ways (DGif, EGif, Gif), so
// these members keep their full names.
#define KORVANE_GIF_MEMBER(name) KORVANE_LIBRARY_MEMBER(, name)
#define KORVANE_TIFF_MEMBER(name) KORVANE_LIBRARY_MEMBER(TIFF, name)

// Members start null, so a table is usable only once its pointers have been filled in. Callers get
// one through Jpeg(), which hands it out as const.
struct JpegLibrary {
  KORVANE_JPEG_FUNCTIONS(KORVANE_JPEG_MEMBER)
};
struct PngLibrary {
  KORVANE_PNG_FUNCTIONS(KORVANE_PNG_MEMBER)
};
struct GifLibrary {
  KORVANE_GIF_FUNCTIONS(KORVANE_GIF_MEMBER)
};
struct TiffLibrary {
  KORVANE_TIFF_FUNCTIONS(KORVANE_TIFF_MEMBER)
};

// Each throws ImageError naming the library when it cannot be loaded.
const JpegLibrary& Jpeg();
// The PNG callbacks call this again from inside libpng to reach the table, and PngState keeps a
// pointer to it until its destructor has run. The table must therefore stay at one address for as
// long as a reader or writer exists.
const PngLibrary& Png();
const GifLibrary& Gif();
// DecodeTiff and EncodeTiff copy Close and OpenOptionsFree out of this table as deleters, so those
// functions must remain callable until the smart pointers are gone.
const TiffLibrary& Tiff();

}  // namespace korvane::codecs
