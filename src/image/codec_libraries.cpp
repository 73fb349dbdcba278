/*
 * Opens each picture library on first use and hands out a table of its functions. The four
 * accessors pass Load a soname, a label and a binder, whose body is the library's function list
 * expanded into one BindLazySymbol call per name. Load keeps the table and the failure text, so a
 * library that failed to load is not tried again and later calls throw the same message.
 */
#include "image/codec_libraries.h"

#include <mutex>
#include <string>

#include "image/codecs.h"
#include "platform/lazy_library.h"

namespace korvane::codecs {

namespace {

// Opens the library once and binds its functions; every later call answers the same.
template <typename Library, typename Bind>
const Library& Load(const char* soname, const char* what, Bind bind) {
  // Each instantiation has its own statics, so the libraries load and fail independently. Threads
  // that arrive during the first load wait in call_once until binding has ended.
  static Library library;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [&] {
    void* handle = OpenLazyLibrary(soname, what, failure);
    if (!handle) return;
    std::string missing;
    bind(handle, library, missing);
    failure = MissingSymbolsFailure(soname, what, missing);
  });
  if (!failure.empty()) throw ImageError(failure);
  return library;
}

// KORVANE_JPEG_BIND(read_header) looks up "jpeg_read_header" and binds it to library.read_header.
// The names handle, library and missing must exist where the macro is expanded.
#define KORVANE_BIND(prefix, name) BindLazySymbol(handle, #prefix #name, library.name, missing);
#define KORVANE_JPEG_BIND(name) KORVANE_BIND(jpeg_, name)
#define KORVANE_PNG_BIND(name) KORVANE_BIND(png_, name)
#define KORVANE_GIF_BIND(name) KORVANE_BIND(, name)
#define KORVANE_TIFF_BIND(name) KORVANE_BIND(TIFF, name)

}  // namespace

const JpegLibrary& Jpeg() {
  return Load<JpegLibrary>(KORVANE_LIBJPEG_SONAME, "JPEG",
                           [](void* handle, JpegLibrary& library, std::string& missing) {
                             KORVANE_JPEG_FUNCTIONS(KORVANE_JPEG_BIND)
                           });
}

const PngLibrary& Png() {
  return Load<PngLibrary>(KORVANE_LIBPNG_SONAME, "PNG",
                          [](void* handle, PngLibrary& library, std::string& missing) {
                            KORVANE_PNG_FUNCTIONS(KORVANE_PNG_BIND)
                          });
}

const GifLibrary& Gif() {
  return Load<GifLibrary>(KORVANE_LIBGIF_SONAME, "GIF",
                          [](void* handle, GifLibrary& library, std::string& missing) {
                            KORVANE_GIF_FUNCTIONS(KORVANE_GIF_BIND)
                          });
}

const TiffLibrary& Tiff() {
  return Load<TiffLibrary>(KORVANE_LIBTIFF_SONAME, "TIFF",
                           [](void* handle, TiffLibrary& library, std::string& missing) {
                             KORVANE_TIFF_FUNCTIONS(KORVANE_TIFF_BIND)
                           });
}

}  // namespace korvane::codecs
