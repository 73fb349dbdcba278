/*
 * Lists the catalogue's models by name in a modal dialog and returns the pick as an index into
 * catalogue.Entries. The constructor copies the names into rows and keeps no reference to the
 * catalogue, so the index means something only while Entries keeps its order. Ask does the whole
 * round: it builds the dialog on the stack, runs it, and reads Chosen before the dialog and its
 * rows are destroyed.
 */
#include "app/select_model_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/text_codec.h"
#include "app/widgets.h"
#include "models/catalogue.h"

namespace korvane {

Tfrm_selectmodel::Tfrm_selectmodel(const ModelCatalogue& catalogue, QWidget* parent)
    : QDialog(parent) {
  setObjectName("frm_selectmodel");
  setWindowTitle("Select Model");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setColumnCount(1);
  ListView1->setHeaderLabels({"Model Name"});
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->header()->setSectionsClickable(false);
  ListView1->header()->setStretchLastSection(true);

  // Sorted by text ignoring case, as the platform's list sorts.
  std::vector<std::pair<QString, size_t>> names;
  for (size_t i = 0; i < catalogue.Entries.size(); ++i)
    names.emplace_back(FromCp1252(catalogue.Entries[i]->Name), i);
  // Stable, so names that differ only in case, or not at all, stay in catalogue order.
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
  });
  for (const auto& [name, position] : names) {
    auto* item = new QTreeWidgetItem(ListView1, {name});
    // After sorting, the row number no longer matches the catalogue, so each row carries its own
    // index. Entries "beta", "Alpha" become the rows "Alpha" with 1 and "beta" with 0.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(position));
  }
  layout->addWidget(ListView1, 1);

  const ListDialogButtons buttons = AddListDialogButtons(this, layout, ListView1);
  btn_ok = buttons.Ok;
  btn_cancel = buttons.Cancel;
  setFixedSize(465, 243);
}

std::optional<size_t> Tfrm_selectmodel::Chosen() const {
  const auto selected = ListView1->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<size_t>(selected.front()->data(0, Qt::UserRole).toULongLong());
}

std::optional<size_t> Tfrm_selectmodel::Ask(const ModelCatalogue& catalogue, QWidget* parent) {
  Tfrm_selectmodel dialog(catalogue, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

}  // namespace korvane
