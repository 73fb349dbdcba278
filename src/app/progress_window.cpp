#include "app/progress_window.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace korvane {

Tfrm_mensaje::Tfrm_mensaje(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
  setObjectName("frm_mensaje");
  setFixedSize(339, 63);
  // Input to the other windows waits until the work is done (the box itself takes none).
  setWindowModality(Qt::ApplicationModal);
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 4);
  Message = new QLabel(panel);
  Message->setObjectName("Mensaje");
  Message->setAlignment(Qt::AlignCenter);
  Message->setWordWrap(true);
  layout->addWidget(Message, 1);
  Bar = new QProgressBar(panel);
  Bar->setObjectName("ProgressBar");
  Bar->setRange(0, 100);
  Bar->setTextVisible(false);
  Bar->setMaximumHeight(12);
  Bar->hide();
  layout->addWidget(Bar);
}

void Tfrm_mensaje::SetMessage(const QString& message) {
  Message->setText(message);
}

void Tfrm_mensaje::ShowBar(bool visible) {
  Bar->setVisible(visible);
}

void Tfrm_mensaje::SetPosition(int position, int maximum) {
  Bar->setRange(0, maximum > 0 ? maximum : 100);
  Bar->setValue(position);
}

void Tfrm_mensaje::Popup() {
  QRect area;
  if (owner_ && owner_->isVisible())
    area = QRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size());
  else if (QScreen* screen = this->screen())
    area = screen->availableGeometry();
  if (area.isValid()) move(area.center() - rect().center());
  // The owner may be disabled for the work; the box still paints as an active one.
  setEnabled(true);
  show();
  raise();
}

}  // namespace korvane
