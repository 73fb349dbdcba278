#include "platform/zip_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/zip_archive.h"

namespace korvane::zip {

namespace {

template <typename F>
void Bind(void* handle, const char* name, F& function, std::string& missing) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
}

}  // namespace

const ZipLibrary& Zip() {
  static ZipLibrary library;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen(KORVANE_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      failure = std::string("The ZIP library ") + KORVANE_LIBZIP_SONAME +
                " cannot be loaded" + (error ? std::string(": ") + error : std::string());
      return;
    }
    std::string missing;
    Bind(handle, "zip_close", library.close, missing);
    Bind(handle, "zip_discard", library.discard, missing);
    Bind(handle, "zip_error_fini", library.error_fini, missing);
    Bind(handle, "zip_error_init_with_code", library.error_init_with_code, missing);
    Bind(handle, "zip_error_strerror", library.error_strerror, missing);
    Bind(handle, "zip_fclose", library.fclose, missing);
    Bind(handle, "zip_fdopen", library.fdopen, missing);
    Bind(handle, "zip_file_add", library.file_add, missing);
    Bind(handle, "zip_file_get_error", library.file_get_error, missing);
    Bind(handle, "zip_file_replace", library.file_replace, missing);
    Bind(handle, "zip_fopen_index", library.fopen_index, missing);
    Bind(handle, "zip_fread", library.fread, missing);
    Bind(handle, "zip_get_error", library.get_error, missing);
    Bind(handle, "zip_get_name", library.get_name, missing);
    Bind(handle, "zip_get_num_entries", library.get_num_entries, missing);
    Bind(handle, "zip_open", library.open, missing);
    Bind(handle, "zip_set_file_compression", library.set_file_compression, missing);
    Bind(handle, "zip_source_buffer", library.source_buffer, missing);
    Bind(handle, "zip_source_file", library.source_file, missing);
    Bind(handle, "zip_source_free", library.source_free, missing);
    Bind(handle, "zip_stat_index", library.stat_index, missing);
    Bind(handle, "zip_stat_init", library.stat_init, missing);
    if (!missing.empty())
      failure = std::string("The ZIP library ") + KORVANE_LIBZIP_SONAME + " lacks " + missing;
  });
  if (!failure.empty()) throw ZipError(failure);
  return library;
}

}  // namespace korvane::zip
