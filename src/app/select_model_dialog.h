// "Select Model": the installed models by name, for a new project.
#pragma once

#include <QDialog>
#include <optional>

class QPushButton;
class QTreeWidget;

namespace korvane {

class ModelCatalogue;

class Tfrm_selectmodel : public QDialog {
  Q_OBJECT

 public:
  Tfrm_selectmodel(const ModelCatalogue& catalogue, QWidget* parent);

  // The catalogue position of the chosen model; nothing when none is selected.
  std::optional<size_t> Chosen() const;
  // Shows the dialog; the chosen entry, or nothing when cancelled.
  static std::optional<size_t> Ask(const ModelCatalogue& catalogue, QWidget* parent);

  QTreeWidget* ListView1 = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
};

}  // namespace korvane
