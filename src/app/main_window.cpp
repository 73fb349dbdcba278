#include "app/main_window.h"

namespace korvane {

Tmain_unificada::Tmain_unificada(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Korvane");
  resize(1024, 720);
}

}  // namespace korvane
