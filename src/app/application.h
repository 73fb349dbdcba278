// The Qt application of the desktop program. An error that escapes an event handler is
// shown in a message box and the program goes on.
#pragma once

#include <QApplication>
#include <exception>

namespace korvane {

class Dialogs;

class KorvaneApplication : public QApplication {
  Q_OBJECT

 public:
  KorvaneApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The default error display: a box with the error's message.
void ShowErrorBox(Dialogs& dialogs, const std::exception& error);
void ShowErrorBox(Dialogs& dialogs, const char* message);

// Runs an event handler's body; an error it raises ends the command and is shown.
template <typename Body>
void RunGuarded(Dialogs& dialogs, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    ShowErrorBox(dialogs, error);
  }
}

}  // namespace korvane
