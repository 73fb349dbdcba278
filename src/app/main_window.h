#pragma once

#include <QMainWindow>

namespace korvane {

// The program's main window.
class Tmain_unificada : public QMainWindow {
  Q_OBJECT

 public:
  explicit Tmain_unificada(QWidget* parent = nullptr);
};

}  // namespace korvane
