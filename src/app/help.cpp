#include "app/help.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "app/text_codec.h"

namespace korvane {

namespace {

// docs/ of the source tree this program was built from, for runs from a build folder. A
// definition rather than __FILE__, which a compiler cache may make relative.
QString SourceDocsFolder() {
  return QString::fromUtf8(KORVANE_SOURCE_DOCS);
}

}  // namespace

QString HelpAnchor(int context) {
  switch (context) {
    case kHelpContents:
      return "main-window";
    default:
      return {};
  }
}

QString FindHelpFile(const std::string& programFolder, const QString& executableFolder) {
  QStringList candidates;
  if (!programFolder.empty())
    candidates << QDir(PathToQString(programFolder)).filePath("help.html");
  if (!executableFolder.isEmpty()) {
    QDir exe(executableFolder);
    candidates << exe.filePath("help.html") << exe.filePath("docs/help.html")
               << exe.filePath("../share/doc/korvane/help.html")
               << exe.filePath("../share/korvane/help.html");
  }
  candidates << QDir(SourceDocsFolder()).filePath("help.html");
  for (const QString& candidate : candidates) {
    QFileInfo info(candidate);
    if (info.isFile()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

QUrl HelpUrl(const QString& helpFile, int context) {
  QUrl url = QUrl::fromLocalFile(helpFile);
  const QString anchor = HelpAnchor(context);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

}  // namespace korvane
