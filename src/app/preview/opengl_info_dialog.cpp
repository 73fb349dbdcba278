/*
 * Shows the properties of an OpenGL context as a form of named values above a list of its
 * extensions. Everything is turned into text in the constructor and the OpenGLInfo is not kept, so
 * an open dialog does not follow later changes.
 */
#include "app/preview/opengl_info_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Makes the text selectable so that it can be copied, and wraps it so that a long driver string
// does not widen the dialog. The object name lets a label be found with findChild.
QLabel* Value(const std::string& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text.c_str()), parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

}  // namespace

OpenGLInfoDialog::OpenGLInfoDialog(const OpenGLInfo& info, QWidget* parent) : QDialog(parent) {
  setObjectName("OpenGLInfoDialog");
  setWindowTitle("OpenGL Information");
  auto* layout = new QVBoxLayout(this);
  // Created without a parent; addLayout below hands it to the dialog's layout.
  auto* form = new QFormLayout;
  form->addRow("Vendor:", Value(info.Vendor, "Vendor", this));
  form->addRow("Renderer:", Value(info.Renderer, "Renderer", this));
  form->addRow("Version:", Value(info.Version, "Version", this));
  form->addRow("Shading language:", Value(info.ShadingLanguageVersion, "ShadingLanguage", this));
  form->addRow("Profile:", Value(info.Profile, "Profile", this));
  // Reads, for example, "double-buffered, depth 24 bits, stencil 8 bits, 4 samples per pixel".
  const std::string buffers =
      std::string(info.DoubleBuffered ? "double-buffered" : "single-buffered") + ", depth " +
      std::to_string(info.DepthBits) + " bits, stencil " + std::to_string(info.StencilBits) +
      " bits, " + std::to_string(info.Samples) + " samples per pixel";
  form->addRow("Buffers:", Value(buffers, "Buffers", this));
  form->addRow("Largest texture:",
               Value(std::to_string(info.MaxTextureSize) + " pixels", "MaxTextureSize", this));
  layout->addLayout(form);
  layout->addWidget(
      new QLabel(QString("Extensions (%1):").arg(static_cast<int>(info.Extensions.size())), this));
  auto* extensions = new QListWidget(this);
  extensions->setObjectName("Extensions");
  for (const std::string& name : info.Extensions)
    extensions->addItem(QString::fromUtf8(name.c_str()));
  // The stretch of 1 gives spare height to the list when the dialog grows.
  layout->addWidget(extensions, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role in Qt, so the box emits rejected, not accepted, when it is pressed.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(480, 520);
}

}  // namespace korvane
