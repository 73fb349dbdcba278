// Windows-made text files: ANSI (code page 1252), UTF-8 with a byte order mark, or "Unicode"
// (UTF-16, little or big endian, with a mark). The core keeps code page 1252 bytes; these turn
// a file's bytes into them and back into the file's own encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

enum class TextEncoding { Ansi, Utf8Bom, Utf16Le, Utf16Be };

struct DecodedText {
  TextEncoding Encoding = TextEncoding::Ansi;
  std::string Text;  // code page 1252
};

// The encoding by its byte order mark (none: ANSI, bytes kept); characters 1252 cannot hold
// become "?", as do broken UTF-16 pairs and a dangling last byte; bytes of a UTF-8 file that
// are no UTF-8 stay as they are.
DecodedText DecodeTextFile(std::string_view bytes);
// 1252 text in the given encoding, with its byte order mark.
std::string EncodeTextFile(std::string_view text, TextEncoding encoding);

// One code point as a 1252 byte ("?" when it has none), and back.
char ToCp1252(uint32_t codePoint);
uint32_t FromCp1252(unsigned char byte);
// Appends the code point (below 0x10000) as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
// One UTF-8 sequence at text[pos], advancing pos; a byte that starts no valid sequence
// stands for itself.
uint32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace korvane
