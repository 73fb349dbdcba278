// The window's commands by id ("file.save", "compile.install", "view.zoom_in"...), so menus,
// tool bars, shortcuts and tests reach an action by what it does instead of by a member
// pointer of the window. Ids are dotted lower-case words: the menu (or area) and the command.
#pragma once

#include <QPointer>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;

namespace korvane {

class ActionRegistry {
 public:
  // Registers action under id and returns it. Throws std::logic_error when the id is taken or
  // empty: a second action under one id would leave the first unreachable.
  QAction* Add(std::string id, QAction* action);
  // nullptr when no live action has the id.
  QAction* Find(std::string_view id) const;
  // Throws std::out_of_range naming the id when none has it.
  QAction* Get(std::string_view id) const;
  // Every registered id, sorted.
  std::vector<std::string> Ids() const;

 private:
  // Actions belong to their widgets; a destroyed one reads as absent.
  std::map<std::string, QPointer<QAction>, std::less<>> actions_;
};

}  // namespace korvane
