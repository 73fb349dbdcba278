#include <QApplication>

#include "app/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvane");
  QApplication::setApplicationVersion(KORVANE_VERSION);
  korvane::Tmain_unificada window;
  window.show();
  return QApplication::exec();
}
