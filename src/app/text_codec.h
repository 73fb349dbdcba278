// Text at the edge between the core and Qt. The core keeps 8-bit text in code page 1252, as
// the game's files do; file paths are the system's bytes (UTF-8).
#pragma once

#include <QString>
#include <QValidator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane {

class TextEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QString FromCp1252(std::string_view bytes);
// nullopt when the text holds characters code page 1252 has no byte for; those characters
// (each once, in order) go to unsupported when given.
std::optional<std::string> ToCp1252(const QString& text, QString* unsupported = nullptr);
// As ToCp1252, but refuses with TextEncodingError naming the characters.
std::string ToCp1252OrThrow(const QString& text);
// The message shown when text cannot be stored in code page 1252.
QString UnsupportedCharactersMessage(const QString& unsupported);

// Messages may carry file paths, which are UTF-8: text that is valid UTF-8 with non-ASCII
// characters is shown as UTF-8, anything else as code page 1252.
QString DisplayText(std::string_view bytes);

QString PathToQString(const std::string& path);
std::string QStringToPath(const QString& path);

// Refuses input that code page 1252 cannot hold, so a game file never gets UTF-8.
class Cp1252Validator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace korvane
