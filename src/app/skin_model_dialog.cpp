/*
 * Offers every installed model for a skin package, those in the ranking first, and returns the
 * chosen index into catalogue.Entries. The ranking also decides the start: a clear winner is
 * selected in advance, while a tie at the top changes the hint and leaves the list unselected. The
 * ranking is shown in the order it arrives, so the caller must pass it best first. Ask builds the
 * dialog, runs it and reads Chosen while the rows still exist.
 */
#include "app/skin_model_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "app/text_codec.h"
#include "app/widgets.h"
#include "models/catalogue.h"

namespace korvane {

SkinModelDialog::SkinModelDialog(const ModelCatalogue& catalogue,
                                 const std::vector<ModelScore>& ranking, QWidget* parent)
    : QDialog(parent) {
  setObjectName("frm_skinmodel");
  setWindowTitle("Model of the Skin Package");
  auto* layout = new QVBoxLayout(this);
  const bool tied = TiedAtTop(ranking) > 1;
  Hint = new QLabel(
      tied ? "Several models explain the package's texture names equally well. Choose one."
           : "The model that explains the most texture names is selected; you may choose another.",
      this);
  Hint->setObjectName("Hint");
  Hint->setWordWrap(true);
  layout->addWidget(Hint);

  Models = new QTreeWidget(this);
  Models->setObjectName("Models");
  Models->setHeaderLabels({"Model Name", "Prefix", "Textures explained"});
  Models->setRootIsDecorated(false);
  Models->setSelectionMode(QAbstractItemView::SingleSelection);
  Models->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Models->header()->setStretchLastSection(false);
  Models->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  Models->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  Models->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  std::set<size_t> listed;
  // Adds one row and notes its entry as listed. The entry is used as an index without a range
  // check, so a ranking must come from this same catalogue.
  auto add = [&](size_t entry, int explained) {
    const TModelo& model = *catalogue.Entries[entry];
    auto* item = new QTreeWidgetItem(
        Models, {FromCp1252(model.Name), FromCp1252(model.Prefix), QString::number(explained)});
    // Rows follow the ranking, not the catalogue, so the index travels with the row for Chosen to
    // read.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(entry));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    listed.insert(entry);
    return item;
  };
  // The rest follow in catalogue order with 0 explained. With four entries and a ranking of 2 then
  // 0, the rows are 2, 0, 1, 3.
  for (const ModelScore& score : ranking) add(score.Entry, score.Explained);
  for (size_t i = 0; i < catalogue.Entries.size(); ++i)
    if (!listed.count(i)) add(i, 0);
  layout->addWidget(Models, 1);

  const ListDialogButtons buttons = AddListDialogButtons(this, layout, Models);
  btn_ok = buttons.Ok;
  btn_cancel = buttons.Cancel;
  // A tie is the user's to settle: nothing is chosen for them.
  if (!tied && Models->topLevelItemCount() > 0) Models->setCurrentItem(Models->topLevelItem(0));
  resize(520, 260);
}

std::optional<size_t> SkinModelDialog::Chosen() const {
  const auto selected = Models->selectedItems();
  // This is the state a tied ranking starts in, until the user picks a row.
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<size_t>(selected.front()->data(0, Qt::UserRole).toULongLong());
}

std::optional<size_t> SkinModelDialog::Ask(const ModelCatalogue& catalogue,
                                           const std::vector<ModelScore>& ranking,
                                           QWidget* parent) {
  SkinModelDialog dialog(catalogue, ranking, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

}  // namespace korvane
