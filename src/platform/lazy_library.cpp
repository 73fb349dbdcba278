/*
 * Opens a shared library by name and looks up functions in it, reporting failures as text for the
 * caller instead of throwing.
 */
#include "platform/lazy_library.h"

#include <dlfcn.h>

namespace korvane {

void* OpenLazyLibrary(const char* soname, const char* what, std::string& failure) {
  // RTLD_NOW resolves undefined functions here, so one that cannot be resolved fails this call and
  // not a later use.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    failure = std::string("The ") + what + " library " + soname + " cannot be loaded" +
              (error ? std::string(": ") + error : std::string());
  }
  return handle;
}

void* LazySymbol(void* handle, const char* name, std::string& missing) {
  void* symbol = dlsym(handle, name);
  if (!symbol) missing += std::string(missing.empty() ? "" : ", ") + name;
  return symbol;
}

std::string MissingSymbolsFailure(const char* soname, const char* what,
                                  const std::string& missing) {
  if (missing.empty()) return {};
  return std::string("The ") + what + " library " + soname + " lacks " + missing;
}

}  // namespace korvane
