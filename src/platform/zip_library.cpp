/*
 * Fills one process-wide table of libzip function pointers the first time an archive is touched,
 * and hands that same table to each later caller. The library is opened, its symbols are bound by
 * name, and the outcome is kept in a failure text that Zip() checks on every call.
 */
#include "platform/zip_library.h"

#include <mutex>
#include <string>

#include "platform/lazy_library.h"
#include "platform/zip_archive.h"

namespace korvane::zip {

const ZipLibrary& Zip() {
  static ZipLibrary library;
  // Static like the table, so a failed load is remembered: later calls throw the same text again
  // without another attempt.
  static std::string failure;
  static std::once_flag once;
  // Threads that arrive during the first call wait here until the table is filled. The lambda also
  // returns normally on failure, which marks the flag as done.
  std::call_once(once, [] {
    void* handle = OpenLazyLibrary(KORVANE_LIBZIP_SONAME, "ZIP", failure);
    // The pointers stay null here, so the throw below relies on OpenLazyLibrary having filled
    // failure.
    if (!handle) return;
    std::string missing;
    BindLazySymbol(handle, "zip_close", library.close, missing);
    BindLazySymbol(handle, "zip_discard", library.discard, missing);
    BindLazySymbol(handle, "zip_error_fini", library.error_fini, missing);
    BindLazySymbol(handle, "zip_error_init_with_code", library.error_init_with_code, missing);
    BindLazySymbol(handle, "zip_error_strerror", library.error_strerror, missing);
    BindLazySymbol(handle, "zip_fclose", library.fclose, missing);
    BindLazySymbol(handle, "zip_fdopen", library.fdopen, missing);
    BindLazySymbol(handle, "zip_file_add", library.file_add, missing);
    BindLazySymbol(handle, "zip_file_get_error", library.file_get_error, missing);
    BindLazySymbol(handle, "zip_file_replace", library.file_replace, missing);
    BindLazySymbol(handle, "zip_fopen_index", library.fopen_index, missing);
    BindLazySymbol(handle, "zip_fread", library.fread, missing);
    BindLazySymbol(handle, "zip_get_error", library.get_error, missing);
    BindLazySymbol(handle, "zip_get_name", library.get_name, missing);
    BindLazySymbol(handle, "zip_get_num_entries", library.get_num_entries, missing);
    BindLazySymbol(handle, "zip_open", library.open, missing);
    BindLazySymbol(handle, "zip_set_file_compression", library.set_file_compression, missing);
    BindLazySymbol(handle, "zip_source_buffer", library.source_buffer, missing);
    BindLazySymbol(handle, "zip_source_file", library.source_file, missing);
    BindLazySymbol(handle, "zip_source_free", library.source_free, missing);
    BindLazySymbol(handle, "zip_stat_index", library.stat_index, missing);
    BindLazySymbol(handle, "zip_stat_init", library.stat_init, missing);
    // Must come out empty when every symbol was bound, since any text makes Zip() throw.
    failure = MissingSymbolsFailure(KORVANE_LIBZIP_SONAME, "ZIP", missing);
  });
  if (!failure.empty()) throw ZipError(failure);
  return library;
}

}  // namespace korvane::zip
