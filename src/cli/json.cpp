/*
 * Builds a tree of JSON values in memory and turns it into text in one pass. Set and Push grow a
 * container and hand back the stored element, so nested parts can be filled in place. Dump then
 * walks the tree through the recursive Write, which chooses its output by the type the variant
 * holds. Texts and keys are converted to UTF-8 and then escaped, while values made by Utf8 are
 * only escaped.
 */
#include "cli/json.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "cli/cli_text.h"
#include "util/format.h"

namespace korvane::cli {

namespace {

void WriteUtf8String(std::string& out, const std::string& text) {
  out += '"';
  // The bytes are read as unsigned so that those of multi-byte characters, 0x80 and up, do not
  // compare as less than 0x20 and get escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void WriteString(std::string& out, const std::string& text) {
  WriteUtf8String(out, Cp1252ToUtf8(text));
}

}  // namespace

Json Json::Utf8(std::string text) {
  Json j;
  j.value_ = Utf8Text{std::move(text)};
  return j;
}

Json Json::Object() {
  Json j;
  // Copies of a Json share this container: a Set through one copy shows in the others. A container
  // must not be put inside itself, or Write would never end.
  j.value_ = std::make_shared<Members>();
  return j;
}

Json Json::Array() {
  Json j;
  j.value_ = std::make_shared<Elements>();
  return j;
}

// A key that is set again keeps its first position. The returned reference lasts only until the
// next new key, which can make the vector move its items.
Json& Json::Set(const std::string& key, Json value) {
  auto* members = std::get_if<std::shared_ptr<Members>>(&value_);
  if (!members) throw std::logic_error("Json::Set on a value that is not an object");
  for (auto& [name, item] : (*members)->Items)
    if (name == key) return item = std::move(value);
  (*members)->Items.emplace_back(key, std::move(value));
  return (*members)->Items.back().second;
}

Json& Json::Push(Json value) {
  auto* elements = std::get_if<std::shared_ptr<Elements>>(&value_);
  if (!elements) throw std::logic_error("Json::Push on a value that is not an array");
  (*elements)->Items.push_back(std::move(value));
  return (*elements)->Items.back();
}

std::string Json::Dump() const {
  std::string out;
  Write(out, 0);
  out += '\n';
  return out;
}

// The caller has already written the indentation or key before this value, so only later lines are
// indented: at indent 2, members start at column 4 and the closing bracket at 2.
void Json::Write(std::string& out, int indent) const {
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  const std::string outer(static_cast<size_t>(indent), ' ');
  if (std::holds_alternative<std::nullptr_t>(value_)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&value_)) {
    out += *b ? "true" : "false";
  } else if (const int64_t* i = std::get_if<int64_t>(&value_)) {
    out += std::to_string(*i);
  } else if (const float* f = std::get_if<float>(&value_)) {
    // JSON has no notation for infinity or NaN.
    out += std::isfinite(*f) ? FormatShortest(*f) : "null";
  } else if (const std::string* s = std::get_if<std::string>(&value_)) {
    WriteString(out, *s);
  } else if (const Utf8Text* u = std::get_if<Utf8Text>(&value_)) {
    WriteUtf8String(out, u->Text);
  } else if (const auto* m = std::get_if<std::shared_ptr<Members>>(&value_)) {
    if ((*m)->Items.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    for (size_t n = 0; n < (*m)->Items.size(); ++n) {
      out += inner;
      WriteString(out, (*m)->Items[n].first);
      out += ": ";
      (*m)->Items[n].second.Write(out, indent + 2);
      out += n + 1 < (*m)->Items.size() ? ",\n" : "\n";
    }
    out += outer + "}";
  } else if (const auto* a = std::get_if<std::shared_ptr<Elements>>(&value_)) {
    if ((*a)->Items.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (size_t n = 0; n < (*a)->Items.size(); ++n) {
      out += inner;
      (*a)->Items[n].Write(out, indent + 2);
      out += n + 1 < (*a)->Items.size() ? ",\n" : "\n";
    }
    out += outer + "]";
  }
}

}  // namespace korvane::cli
