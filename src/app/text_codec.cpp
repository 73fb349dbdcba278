/*
 * Converts between Qt's Unicode strings and the bytes used outside the interface: code page 1252
 * for text, and the system's file name encoding for paths. Decoding 1252 cannot fail, while
 * encoding can, so ToCp1252 returns an optional and ToCp1252OrThrow turns a failure into an
 * exception naming the characters. Paths must keep to their own pair of functions, since the two
 * encodings differ outside ASCII.
 */
#include "app/text_codec.h"

#include <QFile>
#include <QStringDecoder>
#include <array>

namespace korvane {

namespace {

// Code points of bytes 0x80 to 0x9F. The five bytes the code page leaves undefined map to
// the control characters of the same value, as Windows itself converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the byte equals the code point; the rest is searched in the table. U+20AC
// sits at index 0 and becomes 0x80, while U+0080 is not in the table and has no byte.
std::optional<char> EncodeChar(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == code) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    // char may be signed, and a negative value would miss the range test and spoil the index.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0)
      text.append(QChar(kHighControls[byte - 0x80]));
    else
      text.append(QChar(static_cast<char16_t>(byte)));
  }
  return text;
}

std::optional<std::string> ToCp1252(const QString& text, QString* unsupported) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  bool ok = true;
  // Whole code points, so a character stored as a surrogate pair is reported once and not as two
  // halves.
  for (char32_t code : text.toUcs4()) {
    if (auto byte = EncodeChar(code)) {
      bytes.push_back(*byte);
      continue;
    }
    ok = false;
    // With nowhere to report, the first failure settles the result. Otherwise the loop goes on and
    // collects each bad character once, adding to what the caller's string already holds.
    if (!unsupported) break;
    QString character = QString::fromUcs4(&code, 1);
    if (!unsupported->contains(character)) unsupported->append(character);
  }
  if (!ok) return std::nullopt;
  return bytes;
}

QString UnsupportedCharactersMessage(const QString& unsupported) {
  return QStringLiteral(
             "The text contains characters that the game's files cannot hold: %1\n"
             "Use only Western European (Windows-1252) characters.")
      .arg(unsupported);
}

std::string ToCp1252OrThrow(const QString& text) {
  QString unsupported;
  auto bytes = ToCp1252(text, &unsupported);
  if (!bytes) throw TextEncodingError(UnsupportedCharactersMessage(unsupported).toStdString());
  return *bytes;
}

// For bytes of unknown encoding: UTF-8 is tried before 1252, as 1252 would accept anything. C3 A9
// reads as one "é"; a lone E9 is invalid UTF-8 and becomes "é" through the fallback.
QString DisplayText(std::string_view bytes) {
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Stateless, so bytes cut off at the end count as an error rather than pending input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!decoder.hasError()) return text;
  return FromCp1252(bytes);
}

QString PathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string QStringToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QValidator::State Cp1252Validator::validate(QString& input, int&) const {
  // Tests the optional and not the string in it, so empty text is acceptable.
  return ToCp1252(input) ? Acceptable : Invalid;
}

}  // namespace korvane
