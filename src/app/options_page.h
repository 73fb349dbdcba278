// The "Project Options" page: mipmaps, palettes, brightness and saturation, the installer's
// fields and the INT file choice. What the options do belongs to the compiler; how they are
// stored, to the project file.
#pragma once

#include <QWidget>

#include "app/widgets.h"
#include "project/project_options.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace korvane {

class ProjectOptionsPage : public QWidget {
  Q_OBJECT

 public:
  ProjectOptionsPage(FileField::Browser browseBitmap, FileField::Browser browseReadme,
                     QWidget* parent);

  // 0 "One per texture", 1 "One per skin", 2 "One for all the package".
  int PaletteIndex() const;
  void SetPaletteIndex(int index);
  // The defaults a new project starts with.
  void ResetOptions();
  // The page's values, and the page set from values (signals of the controls blocked, so
  // nothing runs as if the user had changed them).
  ProjectOptions Options() const;
  void SetOptions(const ProjectOptions& options);

  QCheckBox* opt_mipmaps = nullptr;
  QCheckBox* opt_optional = nullptr;
  QGroupBox* opt_reducepalettes = nullptr;
  QButtonGroup* PaletteChoices = nullptr;
  QSlider* tbBrightNess = nullptr;
  QLabel* Label_brightness = nullptr;
  QSlider* tbSaturation = nullptr;
  QLabel* LabelSaturation = nullptr;
  QPushButton* btn_update_postprocess = nullptr;
  QLineEdit* umod_productname = nullptr;
  QLineEdit* umod_url = nullptr;
  QLineEdit* umod_developer = nullptr;
  QLineEdit* umod_version = nullptr;
  FileField* umod_bitmap = nullptr;
  FileField* umod_readme = nullptr;
  QCheckBox* umod_serversupport = nullptr;
  QCheckBox* opt_reduced_int = nullptr;
  QCheckBox* opt_nodownload = nullptr;
  // Beyond the original page: the compressed chain from larger sources, refined palettes.
  QCheckBox* opt_highres = nullptr;
  QCheckBox* opt_refinepalettes = nullptr;

 signals:
  // The user changed an option; every option but "Add Server support" is part of the project.
  void OptionsChanged(bool projectChanged);
  // The user chose another palette mode or turned refinement on or off (after
  // OptionsChanged), or pressed "Update": the palettes are generated again and the preview
  // redrawn.
  void PaletteModeChanged();
  void UpdatePressed();

 private:
  void ConnectChanges();
  QSlider* AddPercentSlider(QGridLayout* grid, int row, const QString& caption, const QString& name,
                            QLabel*& readout, const QString& readoutName);
};

}  // namespace korvane
