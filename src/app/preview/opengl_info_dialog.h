// "OpenGL Information...": the driver's vendor, renderer, version, the context's buffers and
// the list of extensions.
#pragma once

#include <QDialog>

#include "app/preview/preview_renderer.h"

namespace korvane {

class OpenGLInfoDialog : public QDialog {
  Q_OBJECT

 public:
  OpenGLInfoDialog(const OpenGLInfo& info, QWidget* parent = nullptr);
};

}  // namespace korvane
