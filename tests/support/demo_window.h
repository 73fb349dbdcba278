// The main window opened on the demo project as from the command line, shown, exposed and
// (when asked) active, for the Qt Test programs that drive the whole program.
#pragma once

#include <QSize>
#include <QtTest/QtTest>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "demo/demo_writer.h"

namespace korvane::test {

// nullptr when the window never showed up (or never became active).
inline std::unique_ptr<Tmain_unificada> OpenDemoWindow(const DemoOutput& demo, Dialogs& dialogs,
                                                       const std::string& registryPrefix,
                                                       QSize size, bool activate) {
  Tmain_unificada::Options options;
  options.ProgramFolder = demo.ProgramFolder;
  options.UseDialogs = &dialogs;
  options.ProjectFile = demo.Project;
  options.RegistryPrefix = registryPrefix;
  auto window = std::make_unique<Tmain_unificada>(options);
  window->resize(size);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  if (activate) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
  }
  window->OpenStartupProject();
  return window;
}

}  // namespace korvane::test
