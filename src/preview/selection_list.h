// The state of a list or drop-down box of the preview's tool column, without the widget: its
// rows and the selected row (-1 for none).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct SelectionList {
  std::vector<std::string> Items;
  int Selected = -1;

  void Clear() {
    Items.clear();
    Selected = -1;
  }
  int Count() const { return static_cast<int>(Items.size()); }
  bool HasSelection() const { return Selected >= 0 && Selected < Count(); }
  // The selected row's text; empty when nothing is selected.
  std::string SelectedText() const {
    return HasSelection() ? Items[static_cast<size_t>(Selected)] : std::string();
  }
  bool Contains(std::string_view text) const {
    for (const auto& item : Items)
      if (item == text) return true;
    return false;
  }
};

}  // namespace korvane
