#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/main_window.h"
#include "app/text_codec.h"
#include "project/app_config.h"
#include "util/format.h"

namespace {

// The user's decimal separator for numbers the program shows; "." when it is not one byte.
char DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point.front().unicode() < 0x80) return point.front().toLatin1();
  return '.';
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "korvane: %s\n", message.c_str());
  QMessageBox::critical(nullptr, "Korvane", korvane::DisplayText(message));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Help needs no display, so it is answered before Qt starts.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(korvane::CommandLineUsage().c_str(), stdout);
      return 0;
    }
  }
  korvane::KorvaneApplication app(argc, argv);
  korvane::SetLocaleDecimalSeparator(DecimalSeparator());

  // Qt has taken its own options out of argv.
  const std::vector<std::string> args(argv + 1, argv + argc);
  korvane::CommandLine commandLine;
  try {
    commandLine = korvane::ParseCommandLine(args);
  } catch (const korvane::CommandLineError& error) {
    std::fprintf(stderr, "korvane: %s\n%s", error.what(), korvane::CommandLineUsage().c_str());
    return 2;
  }

  korvane::Tmain_unificada::Options options;
  options.UpdateExtensions = commandLine.UpdateExtensions;
  try {
    options.ProgramFolder =
        korvane::ResolveProgramFolder(korvane::ProgramFolderSourcesFromEnvironment(
            commandLine.Home, korvane::QStringToPath(QCoreApplication::applicationDirPath())));
  } catch (const std::exception& error) {
    return Fail(error.what(), 1);
  }

  if (!commandLine.ProjectFile.empty()) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(commandLine.ProjectFile, error);
    options.ProjectFile = error ? commandLine.ProjectFile : absolute.lexically_normal().string();
  }

  korvane::Tmain_unificada window(options);
  window.ShowAsLastTime();
  // From the event loop, so the load's progress window paints over a window already shown.
  QTimer::singleShot(0, &window, [&window] { window.OpenStartupProject(); });
  return QApplication::exec();
}
