// Small controls the windows share: a lowered header line, a slider that shows its value,
// and a file field with a browse button.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QDialog;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace korvane {

// A lowered panel carrying a caption, as the window's section headers look.
class HeaderLabel : public QLabel {
  Q_OBJECT

 public:
  HeaderLabel(const QString& caption, QWidget* parent);
};

// A horizontal slider with its caption and, beside it, its value as text.
class ValueSlider : public QWidget {
  Q_OBJECT

 public:
  ValueSlider(const QString& caption, int minimum, int maximum, int value, QWidget* parent);

  int Value() const;
  void SetValue(int value);

  QSlider* Slider = nullptr;
  QLabel* ValueLabel = nullptr;
};

// A text field holding a file path and a "..." button that opens a file dialog.
class FileField : public QWidget {
  Q_OBJECT

 public:
  // browse gets the current text and returns the chosen path, or nothing when cancelled.
  using Browser = std::function<std::optional<QString>(const QString& current)>;
  FileField(const QString& name, Browser browse, QWidget* parent);

  QString Text() const;
  void SetText(const QString& text);

  QLineEdit* Edit = nullptr;
  QToolButton* Button = nullptr;

 private:
  Browser browse_;
};

// The "Ok" (default) and "Cancel" buttons under a dialog's list, at the right: they accept
// and reject; Ok waits for a selection (by keyboard as well as by click), and a double-click
// on a row accepts.
struct ListDialogButtons {
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
};
ListDialogButtons AddListDialogButtons(QDialog* dialog, QVBoxLayout* layout, QTreeWidget* list);

}  // namespace korvane
