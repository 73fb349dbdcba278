/*
 * Loads the library and binds its functions on the first call; later calls reuse the same table or
 * the same stored failure.
 */
#include "image/tiff_library.h"

#include <mutex>
#include <string>

#include "image/codecs.h"
#include "platform/lazy_library.h"

namespace korvane::codecs {

const TiffLibrary& Tiff() {
  static TiffLibrary library;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = OpenLazyLibrary(KORVANE_LIBTIFF_SONAME, "TIFF", failure);
    if (!handle) return;
    std::string missing;
#define KORVANE_TIFF_BIND(name) BindLazySymbol(handle, "TIFF" #name, library.name, missing);
    KORVANE_TIFF_FUNCTIONS(KORVANE_TIFF_BIND)
#undef KORVANE_TIFF_BIND
    failure = MissingSymbolsFailure(KORVANE_LIBTIFF_SONAME, "TIFF", missing);
  });
  // Thrown outside call_once, since an exception inside would leave the flag unset and the next
  // call would load again.
  if (!failure.empty()) throw ImageError(failure);
  return library;
}

}  // namespace korvane::codecs
