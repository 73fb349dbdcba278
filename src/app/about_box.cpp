/*
 * Builds the whole about box in its constructor: the icon stands left of three text lines, with
 * the OK button below. The widgets belong to the dialog, and the nested layouts are owned by the
 * layout they are added to. Object names let code find the parts.
 */
#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_icon.h"
#include "project/workspace.h"

namespace korvane {

Tfrm_AboutBox::Tfrm_AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("frm_AboutBox");
  setWindowTitle("About");
  auto* icon = new QLabel(this);
  icon->setObjectName("ProgramIcon");
  icon->setPixmap(ProgramIcon().pixmap(64, 64));
  auto* product = new QLabel("Korvane", this);
  product->setObjectName("ProductName");
  QFont bold = product->font();
  bold.setBold(true);
  // Scales from the default font, so a 10 point default gives a 15 point name.
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  product->setFont(bold);
  auto* version = new QLabel(QStringLiteral("Version ") + kVersionText, this);
  version->setObjectName("Version");
  auto* comments = new QLabel("Player skins for Unreal Tournament", this);
  comments->setObjectName("Comments");

  auto* text = new QVBoxLayout;
  text->addWidget(product);
  text->addWidget(version);
  text->addWidget(comments);
  text->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(text, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // Holds the dialog at its layout's preferred size, so the user can't resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace korvane
