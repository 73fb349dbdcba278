// The model of a skin package being opened: the installed models that explain its texture
// names, best first and selected, then the others.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "skinimport/skin_package_import.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace korvane {

class ModelCatalogue;

class SkinModelDialog : public QDialog {
  Q_OBJECT

 public:
  SkinModelDialog(const ModelCatalogue& catalogue, const std::vector<ModelScore>& ranking,
                  QWidget* parent);

  // The catalogue position of the chosen model; nothing when none is selected.
  std::optional<size_t> Chosen() const;
  static std::optional<size_t> Ask(const ModelCatalogue& catalogue,
                                   const std::vector<ModelScore>& ranking, QWidget* parent);

  QLabel* Hint = nullptr;
  QTreeWidget* Models = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
};

}  // namespace korvane
