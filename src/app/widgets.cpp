/*
 * Builds small composite controls from Qt widgets and wires their signals, so that callers deal
 * with one value, one path or one pair of buttons. The child widgets hold the state: the getters
 * and setters read and write them directly, and the connections made in the constructors keep the
 * visible parts in step. Children are given a parent on creation, which deletes them with it.
 */
#include "app/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

HeaderLabel::HeaderLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setMargin(2);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ValueSlider::ValueSlider(const QString& caption, int minimum, int maximum, int value,
                         QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  auto* label = new QLabel(caption, this);
  Slider = new QSlider(Qt::Horizontal, this);
  Slider->setRange(minimum, maximum);
  Slider->setValue(value);
  ValueLabel = new QLabel(QString::number(value), this);
  // Room for three digits from the start, so the slider beside it does not change width when the
  // value goes from 9 to 100.
  ValueLabel->setMinimumWidth(ValueLabel->fontMetrics().horizontalAdvance("000"));
  ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(Slider);
  layout->addWidget(label);
  layout->addWidget(Slider, 1);
  layout->addWidget(ValueLabel);
  // valueChanged also fires when SetValue changes the value, so the label follows code as well as
  // the mouse.
  connect(Slider, &QSlider::valueChanged, ValueLabel,
          [this](int v) { ValueLabel->setText(QString::number(v)); });
}

int ValueSlider::Value() const {
  return Slider->value();
}

void ValueSlider::SetValue(int value) {
  Slider->setValue(value);
}

// The child object names derive from name: "skin" gives "skin_edit" and "skin_browse".
FileField::FileField(const QString& name, Browser browse, QWidget* parent)
    : QWidget(parent), browse_(std::move(browse)) {
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  Edit = new QLineEdit(this);
  Edit->setObjectName(name + "_edit");
  Button = new QToolButton(this);
  Button->setObjectName(name + "_browse");
  Button->setText("...");
  Button->setToolTip("Browse");
  layout->addWidget(Edit, 1);
  layout->addWidget(Button);
  connect(Button, &QToolButton::clicked, this, [this] {
    if (!browse_) return;
    // A cancelled browse returns nothing and leaves the text as it was.
    if (auto chosen = browse_(Edit->text())) Edit->setText(*chosen);
  });
}

QString FileField::Text() const {
  return Edit->text();
}

void FileField::SetText(const QString& text) {
  Edit->setText(text);
}

ListDialogButtons AddListDialogButtons(QDialog* dialog, QVBoxLayout* layout, QTreeWidget* list) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  ListDialogButtons buttons;
  buttons.Ok = new QPushButton("Ok", dialog);
  buttons.Ok->setObjectName("btn_ok");
  buttons.Ok->setDefault(true);
  buttons.Cancel = new QPushButton("Cancel", dialog);
  buttons.Cancel->setObjectName("btn_cancel");
  row->addWidget(buttons.Ok);
  row->addWidget(buttons.Cancel);
  layout->addLayout(row);
  QObject::connect(buttons.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(buttons.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The lambda outlives this function's local buttons, so it captures a copy of the pointer.
  QPushButton* ok = buttons.Ok;
  auto follow = [ok, list] { ok->setEnabled(!list->selectedItems().isEmpty()); };
  QObject::connect(list, &QTreeWidget::itemSelectionChanged, ok, follow);
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, dialog, [dialog](QTreeWidgetItem* item) {
    if (item) dialog->accept();
  });
  // No signal reports the selection the list already has, so Ok's first state is set by hand.
  follow();
  return buttons;
}

}  // namespace korvane
