/*
 * Maps ids to actions through guarded pointers, so lookups and the id listing treat an action
 * destroyed by its owner as if it were never added.
 */
#include "app/action_registry.h"

#include <QAction>
#include <stdexcept>

namespace korvane {

QAction* ActionRegistry::Add(std::string id, QAction* action) {
  if (id.empty() || !action) throw std::logic_error("An action needs an id and an action.");
  const auto [at, added] = actions_.try_emplace(std::move(id), action);
  if (!added) {
    // Only a live action holds its id. When the stored pointer has gone null, the entry is reused
    // for the new action.
    if (at->second) throw std::logic_error("The action id \"" + at->first + "\" is taken.");
    at->second = action;
  }
  return action;
}

QAction* ActionRegistry::Find(std::string_view id) const {
  const auto at = actions_.find(id);
  return at == actions_.end() ? nullptr : at->second.data();
}

QAction* ActionRegistry::Get(std::string_view id) const {
  if (QAction* action = Find(id)) return action;
  throw std::out_of_range("No action has the id \"" + std::string(id) + "\".");
}

std::vector<std::string> ActionRegistry::Ids() const {
  std::vector<std::string> ids;
  for (const auto& [id, action] : actions_)
    if (action) ids.push_back(id);
  return ids;
}

}  // namespace korvane
