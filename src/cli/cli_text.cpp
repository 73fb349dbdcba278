/*
 * Converts between code page 1252 and UTF-8 and escapes text for output. Printable and
 * PrintableMessage both rest on AppendPrintable, which decodes and escapes byte by byte.
 * Utf8ToCp1252 goes the other way and gives up on the first character it cannot map, instead of
 * substituting one.
 */
#include "cli/cli_text.h"

#include <cstdio>

#include "platform/text_encoding.h"

namespace korvane::cli {

namespace {

bool IsControl(char32_t u) {
  return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

void AppendEscaped(std::string& out, char32_t u) {
  switch (u) {
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      char code[8];
      // Only values below 0xA0 get here, so two hex digits are enough and the text with its
      // terminator takes 5 of the 8 bytes.
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(u));
      out += code;
    }
  }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, FromCp1252(c));
  return out;
}

// The lead byte gives the length and top bits, and each following byte adds six more. C3 A9 starts
// as 3 and becomes (3 << 6) | 0x29 = 0xE9.
std::optional<std::string> Utf8ToCp1252(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t length;
    if (b < 0x80) {
      c = b;
      length = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      length = 4;
    } else {
      return std::nullopt;
    }
    // Keeps the loop below from reading past the end when the last character is cut short.
    if (i + length > text.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    i += length;
    // In these ranges the code page and Unicode agree, so the value is the byte.
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out += static_cast<char>(c);
      continue;
    }
    const char byte = ToCp1252(c);
    if (byte == '?') return std::nullopt;  // c is not "?" itself here
    out += byte;
  }
  return out;
}

std::string Printable(std::string_view text) {
  std::string out;
  AppendPrintable(out, text);
  return out;
}

void AppendPrintable(std::string& out, std::string_view text) {
  // Most names are plain ASCII: nothing to change.
  // A stored backslash is doubled, so that a real newline ("\n") and the two characters
  // backslash and n never print alike.
  size_t plain = 0;
  // Bytes from 0x80 up stop the scan whether char is signed or not: they fail one bound or the
  // other.
  while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7F && text[plain] != '\\')
    ++plain;
  out.append(text.substr(0, plain));
  if (plain == text.size()) return;
  for (unsigned char c : text.substr(plain)) {
    if (c == '\\') {
      out += "\\\\";
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    const char32_t u = korvane::FromCp1252(c);
    if (IsControl(u))
      AppendEscaped(out, u);
    else
      AppendUtf8(out, u);
  }
}

// Only the pair "\r\n" breaks a line; a lone "\r" or "\n" inside a piece is escaped by Printable.
// A message ending in "\r\n" keeps that last break.
std::string PrintableMessage(std::string_view text) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t br = text.find("\r\n", at);
    out += Printable(text.substr(at, br == std::string_view::npos ? br : br - at));
    if (br == std::string_view::npos) return out;
    out += '\n';
    at = br + 2;
  }
}

}  // namespace korvane::cli
