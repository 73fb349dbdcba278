// The borderless "please wait" box long operations show: a message and an optional bar.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace korvane {

class Tfrm_mensaje : public QWidget {
  Q_OBJECT

 public:
  explicit Tfrm_mensaje(QWidget* owner);

  void SetMessage(const QString& message);
  void ShowBar(bool visible);
  // The bar runs from 0 to maximum (100 unless a caller says otherwise).
  void SetPosition(int position, int maximum = 100);
  // Shows the box centred over its owner.
  void Popup();

  QLabel* Message = nullptr;
  QProgressBar* Bar = nullptr;

 private:
  QWidget* owner_;
};

}  // namespace korvane
