// Text read from a game file, made fit for a terminal, a tab-separated record or a JSON
// document. Package texts are code page 1252 bytes; output is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::cli {

// Code page 1252 bytes as UTF-8; the five bytes the code page leaves undefined stay their C1
// control characters.
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 (a command-line argument) as code page 1252; nullopt when the text is not UTF-8 or
// holds a character the code page has no byte for.
std::optional<std::string> Utf8ToCp1252(const std::string& text);

// One field of output: UTF-8, every control character written as an escape ("\n", "\t",
// "\r", "\x01") and a backslash doubled, so a record stays one line whatever a file holds and
// reads back unambiguously.
std::string Printable(std::string_view text);
// The same, appended to out.
void AppendPrintable(std::string& out, std::string_view text);

// A message for standard error: the library's "\r\n" line breaks become line breaks, every
// other control character an escape.
std::string PrintableMessage(std::string_view text);

}  // namespace korvane::cli
