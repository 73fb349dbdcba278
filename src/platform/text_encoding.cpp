/*
 * Converts whole files between their stored encoding and code page 1252 text, one byte per
 * character. Decoding picks the encoding from the leading mark; in a marked file characters pass
 * through a code point to ToCp1252, and encoding goes back through FromCp1252. The encoding that
 * comes with the decoded text has to be handed to EncodeTextFile for the file to keep its format.
 */
#include "platform/text_encoding.h"

namespace korvane {

namespace {

// Unicode code points of bytes 0x80..0x9F of code page 1252 (0 where the byte is unused).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string FromUtf16(std::string_view bytes, bool littleEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // Reads two bytes, so i + 1 must be inside bytes: AC 20 gives 0x20AC in little endian, 20 AC
  // gives it in big endian.
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<uint32_t>(littleEndian ? a | (b << 8) : (a << 8) | b);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t c = unit(i);
    // A high surrogate counts as a pair only when a whole low surrogate follows. The extra step
    // over that second unit makes a pair one "?" instead of two.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      i += 2;
      c = 0x10000;  // outside 1252 whatever it is
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    out += ToCp1252(c);
  }
  if (i < bytes.size()) out += '?';
  return out;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // 0x20AC becomes E2 82 AC. Three bytes are enough for whatever FromCp1252 returns.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char ToCp1252(uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<char>(codePoint);
  // Unused bytes map to the code point of the same number, so 0x81 survives a round trip. Their 0
  // in the table cannot match code point 0, which has already returned above.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == codePoint || (kCp1252High[i] == 0 && codePoint == 0x80u + i))
      return static_cast<char>(0x80 + i);
  return '?';
}

uint32_t FromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] != 0) return kCp1252High[byte - 0x80];
  return byte;
}

uint32_t DecodeUtf8(std::string_view text, size_t& pos) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  // C0 and C1 could only start overlong forms, so they count as single bytes, like stray
  // continuation bytes.
  int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (length > 1 && pos + length <= text.size()) {
    // The mask keeps the lead's payload bits: for E2 82 AC it is 0x0F, leaving 2, and two shifts
    // by six bits give 0x20AC.
    uint32_t value = lead & (0x7F >> length);
    bool valid = true;
    for (int i = 1; i < length && valid; ++i) {
      unsigned char c = static_cast<unsigned char>(text[pos + i]);
      valid = (c & 0xC0) == 0x80;
      value = (value << 6) | (c & 0x3F);
    }
    if (valid) {
      pos += length;
      return value;
    }
  }
  // Only the lead is consumed after a failed sequence, so the bytes behind it are tried again as
  // possible leads.
  ++pos;
  return lead;
}

DecodedText DecodeTextFile(std::string_view bytes) {
  DecodedText out;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    out.Encoding = TextEncoding::Utf16Le;
    out.Text = FromUtf16(bytes.substr(2), true);
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
             static_cast<unsigned char>(bytes[1]) == 0xFF) {
    out.Encoding = TextEncoding::Utf16Be;
    out.Text = FromUtf16(bytes.substr(2), false);
  } else if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    out.Encoding = TextEncoding::Utf8Bom;
    bytes.remove_prefix(kUtf8Bom.size());
    out.Text.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) {
      const size_t start = pos;
      // The distance pos moved tells a stray byte from a decoded character, which the value alone
      // cannot: a lone E9 and the pair C3 A9 both give 0xE9.
      const uint32_t c = DecodeUtf8(bytes, pos);
      // A byte that is no UTF-8 is most likely 1252 text already: it stays as it is.
      out.Text += pos - start == 1 ? bytes[start] : ToCp1252(c);
    }
  } else {
    out.Text = std::string(bytes);
  }
  return out;
}

std::string EncodeTextFile(std::string_view text, TextEncoding encoding) {
  std::string out;
  switch (encoding) {
    case TextEncoding::Ansi:
      // Text that begins with the bytes of a mark would read back in another encoding; the
      // UTF-8 mark keeps it the same text.
      if (text.starts_with(kUtf8Bom) || text.starts_with("\xFF\xFE") ||
          text.starts_with("\xFE\xFF"))
        return EncodeTextFile(text, TextEncoding::Utf8Bom);
      return std::string(text);
    case TextEncoding::Utf8Bom:
      out = kUtf8Bom;
      for (char c : text) AppendUtf8(out, FromCp1252(static_cast<unsigned char>(c)));
      return out;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
      const bool le = encoding == TextEncoding::Utf16Le;
      out = le ? "\xFF\xFE" : "\xFE\xFF";
      for (char c : text) {
        const uint32_t u = FromCp1252(static_cast<unsigned char>(c));
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += le ? lo : hi;
        out += le ? hi : lo;
      }
      return out;
    }
  }
  return out;
}

}  // namespace korvane
