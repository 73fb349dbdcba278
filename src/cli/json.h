// A JSON document built in memory and written in one piece: objects keep their keys in the
// order they were set, so the output is stable. Texts are given as code page 1252 bytes (as
// read from a package) and written as UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvane::cli {

class Json {
 public:
  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool v) : value_(v) {}
  Json(int v) : value_(static_cast<int64_t>(v)) {}
  Json(int64_t v) : value_(v) {}
  Json(uint32_t v) : value_(static_cast<int64_t>(v)) {}
  // Written as the shortest text that reads back as the same float; null when not finite.
  Json(float v) : value_(v) {}
  Json(std::string v) : value_(std::move(v)) {}
  Json(const char* v) : value_(std::string(v)) {}

  // Text that is UTF-8 already (a file name from the command line).
  static Json Utf8(std::string text);
  static Json Object();
  static Json Array();

  // On an object: sets key (replacing an earlier value of the key) and returns the value.
  Json& Set(const std::string& key, Json value);
  // On an array: appends and returns the new element.
  Json& Push(Json value);

  // The document, indented by two spaces, ending with a line break.
  std::string Dump() const;

 private:
  struct Members {
    std::vector<std::pair<std::string, Json>> Items;
  };
  struct Elements {
    std::vector<Json> Items;
  };
  struct Utf8Text {
    std::string Text;
  };
  void Write(std::string& out, int indent) const;

  std::variant<std::nullptr_t, bool, int64_t, float, std::string, Utf8Text,
               std::shared_ptr<Members>, std::shared_ptr<Elements>>
      value_ = nullptr;
};

}  // namespace korvane::cli
