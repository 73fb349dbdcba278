// The main window opened on the demo project as from the command line, shown, exposed and
// (when asked) active, for the Qt Test programs that drive the whole program.
#pragma once

#include <QSize>
#include <QtTest/QtTest>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "demo/demo_writer.h"
#include "project/texture_tree.h"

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

// Closes and destroys the window without its save questions: what the test changed is left
// unsaved.
inline void CloseDiscardingEdits(std::unique_ptr<Tmain_unificada>& window) {
  if (!window) return;
  window->Work().ProjectModified = false;
  window->Work().Tree.ForEach([](TreeNode& node) {
    if (node.Texture()) node.Texture()->Modified = false;
  });
  window->close();
  window.reset();
}

}  // namespace korvane::test
