// The user help: docs/help.html, installed beside the program, opened in the desktop's
// browser at the topic of a help context.
#pragma once

#include <QUrl>
#include <string>

namespace korvane {

inline constexpr int kHelpContents = 10;

// The anchor of a help context ("main-window" for the contents).
QString HelpAnchor(int context);
// The first help.html found: in the program folder, beside the executable (also in its
// docs/ folder and the installed share folders), else in the source tree's docs/ folder.
// Empty when there is none.
QString FindHelpFile(const std::string& programFolder, const QString& executableFolder);
QUrl HelpUrl(const QString& helpFile, int context);

}  // namespace korvane
