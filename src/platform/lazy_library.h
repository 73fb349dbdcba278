// Shared libraries opened on first use rather than when the program starts: most commands
// never need them, and loading them with everything they bring along would otherwise be a
// large part of every command's start-up.
#pragma once

#include <string>

namespace korvane {

// Opens the library once; on failure returns nullptr with failure set to "The <what> library
// <soname> cannot be loaded: <reason>".
void* OpenLazyLibrary(const char* soname, const char* what, std::string& failure);

// Looks a function up; a missing one is added to missing (names separated by ", ").
void* LazySymbol(void* handle, const char* name, std::string& missing);

template <typename F>
void BindLazySymbol(void* handle, const char* name, F& function, std::string& missing) {
  function = reinterpret_cast<F>(LazySymbol(handle, name, missing));
}

// "The <what> library <soname> lacks <missing>", or empty when nothing is missing.
std::string MissingSymbolsFailure(const char* soname, const char* what, const std::string& missing);

}  // namespace korvane
