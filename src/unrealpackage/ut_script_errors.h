// Failures of the script code walker.
#pragma once

#include <stdexcept>
#include <string>

namespace korvane {

// Temporary until the package library's exception classes land.
class EUnknownUTOpcode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EInvalidUTNativeIndex : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Script code nested deeper than the walker follows.
class EUTScriptTooDeep : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace korvane
