#include "app/application.h"

#include <QMessageBox>

#include "app/text_codec.h"
#include "platform/dialogs.h"

namespace korvane {

KorvaneApplication::KorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Korvane");
  // No display name: Qt would add " — Korvane" to every window and box title.
  setApplicationVersion(KORVANE_VERSION);
}

bool KorvaneApplication::notify(QObject* receiver, QEvent* event) {
  // Last line of defence: handlers guard their own bodies.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    QMessageBox::critical(activeWindow(), "Korvane", DisplayText(error.what()));
  }
  return false;
}

void ShowErrorBox(Dialogs& dialogs, const std::exception& error) {
  ShowErrorBox(dialogs, error.what());
}

void ShowErrorBox(Dialogs& dialogs, const char* message) {
  dialogs.MessageBox(message, "Korvane", MsgIcon::Error);
}

}  // namespace korvane
