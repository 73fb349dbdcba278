// The about box: product name, version and an OK button.
#pragma once

#include <QDialog>

namespace korvane {

class Tfrm_AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit Tfrm_AboutBox(QWidget* parent = nullptr);
};

}  // namespace korvane
