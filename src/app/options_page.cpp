/*
 * Builds the project options page out of Qt widgets and carries its values to and from a
 * ProjectOptions value. The constructor creates the controls, sets the defaults through
 * ResetOptions and then has ConnectChanges turn the controls' signals into the page's own. Options
 * reads the controls into a fresh value and SetOptions writes one back with signals blocked, so
 * the page keeps no second copy of the values. A further option therefore needs a control, a line
 * in both methods, a blocker in SetOptions and a connection in ConnectChanges.
 */
#include "app/options_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "app/text_codec.h"

namespace korvane {

namespace {

// A caption's position becomes its button id, which Options and SetOptions cast to and from
// PaletteMode, so the order must follow that enumeration.
const char* const kPaletteChoices[] = {"One per texture (default)", "One per skin",
                                       "One for all the package"};

// The parent owns the box and deletes it; the object name makes it reachable through findChild.
QCheckBox* NewCheck(const QString& caption, const QString& name, QWidget* parent) {
  auto* check = new QCheckBox(caption, parent);
  check->setObjectName(name);
  return check;
}

// The validator is a child of the field, so both are destroyed together.
QLineEdit* NewTextField(const QString& name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // These texts go into the installer's manifest, which holds code page 1252 only.
  edit->setValidator(new Cp1252Validator(edit));
  edit->setToolTip("Western European (Windows-1252) characters only");
  return edit;
}

// For example, 50 becomes "50%".
QString Percent(int value) {
  return QString::number(value) + "%";
}

}  // namespace

ProjectOptionsPage::ProjectOptionsPage(FileField::Browser browseBitmap,
                                       FileField::Browser browseReadme, QWidget* parent)
    : QWidget(parent) {
  setObjectName("TabProjectOptions");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  opt_mipmaps = NewCheck("Create just one mipmap", "opt_mipmaps", this);
  // Two lines: the caption is wider than the page.
  opt_optional = NewCheck("Package is optional to clients\n(unknown effect)", "opt_optional", this);
  // The visible caption holds a line break, so assistive tools get the same words on one line.
  opt_optional->setAccessibleName("Package is optional to clients (unknown effect)");
  opt_highres = NewCheck("High-resolution textures", "opt_highres", this);
  opt_highres->setToolTip(
      "Textures larger than their section by a power of two (1024x1024 for 256x256) also get a\n"
      "compressed copy at their full size for clients that show S3TC textures");
  layout->addWidget(opt_mipmaps);
  layout->addWidget(opt_optional);
  layout->addWidget(opt_highres);

  opt_reducepalettes = new QGroupBox("Palettes generation", this);
  opt_reducepalettes->setObjectName("opt_reducepalettes");
  auto* paletteLayout = new QVBoxLayout(opt_reducepalettes);
  paletteLayout->setSpacing(0);
  // The group only tracks the radio buttons and keeps them exclusive; the widgets themselves
  // belong to the group box.
  PaletteChoices = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* choice = new QRadioButton(kPaletteChoices[i], opt_reducepalettes);
    choice->setObjectName(QString("opt_reducepalettes_%1").arg(i));
    // The explicit id makes checkedId return 0, 1 or 2 instead of the negative ids Qt hands out by
    // itself.
    PaletteChoices->addButton(choice, i);
    paletteLayout->addWidget(choice);
  }
  opt_refinepalettes = NewCheck("Refine palettes", "opt_refinepalettes", opt_reducepalettes);
  opt_refinepalettes->setToolTip(
      "Closer colours with less banding; off keeps the original program's palettes");
  paletteLayout->addWidget(opt_refinepalettes);
  layout->addWidget(opt_reducepalettes);

  auto* postprocess = new QGroupBox("Texture postprocess", this);
  postprocess->setObjectName("GroupPostprocess");
  auto* grid = new QGridLayout(postprocess);
  grid->setVerticalSpacing(2);
  // The call also stores the read-out label in the member passed by reference; SetOptions needs
  // both labels, so the sliders must be built before ResetOptions runs.
  tbBrightNess = AddPercentSlider(grid, 0, "Brightness:", "tbBrightNess", Label_brightness,
                                  "Label_brightness");
  tbSaturation =
      AddPercentSlider(grid, 1, "Saturation:", "tbSaturation", LabelSaturation, "LabelSaturation");
  btn_update_postprocess = new QPushButton("Update", postprocess);
  btn_update_postprocess->setObjectName("btn_update_postprocess");
  grid->addWidget(btn_update_postprocess, 2, 0, 1, 3, Qt::AlignRight);
  layout->addWidget(postprocess);

  auto* umod = new QGroupBox("UMOD Options", this);
  umod->setObjectName("GroupUmod");
  auto* form = new QFormLayout(umod);
  form->setVerticalSpacing(2);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  umod_productname = NewTextField("umod_productname", umod);
  umod_url = NewTextField("umod_url", umod);
  umod_developer = NewTextField("umod_developer", umod);
  umod_version = NewTextField("umod_version", umod);
  // The callbacks are moved into the two file fields, so the constructor's parameters must not be
  // used after this.
  umod_bitmap = new FileField("umod_bitmap", std::move(browseBitmap), umod);
  umod_readme = new FileField("umod_readme", std::move(browseReadme), umod);
  umod_serversupport = NewCheck("Add Server support", "umod_serversupport", umod);
  form->addRow("Product Name:", umod_productname);
  form->addRow("URL:", umod_url);
  form->addRow("Developer:", umod_developer);
  form->addRow("Version:", umod_version);
  form->addRow("Bitmap (340x82):", umod_bitmap);
  form->addRow("Readme:", umod_readme);
  form->addRow(umod_serversupport);
  layout->addWidget(umod);

  opt_reduced_int = NewCheck("Make a reduced INT file", "opt_reduced_int", this);
  auto* note = new QLabel("(only objects with descriptions)", this);
  note->setObjectName("LabelReducedInt");
  note->setIndent(20);
  layout->addWidget(opt_reduced_int);
  layout->addWidget(note);

  opt_nodownload = NewCheck("Do not allow download from server", "opt_nodownload", this);
  // The box is hidden but still holds its value, so a NoDownload setting given to SetOptions comes
  // back unchanged from Options.
  opt_nodownload->hide();
  layout->addWidget(opt_nodownload);
  layout->addStretch(1);

  // The defaults need every control to exist, and they go in before the page's change signals are
  // connected.
  ResetOptions();
  ConnectChanges();
}

// Sorts the controls by what a change means: whether the project counts as modified, and whether
// the palettes are affected too. The handlers also run when code changes a control, which is why
// SetOptions has to block signals.
void ProjectOptionsPage::ConnectChanges() {
  auto changed = [this] { emit OptionsChanged(true); };
  for (QCheckBox* check : {opt_mipmaps, opt_optional, opt_reduced_int, opt_highres})
    connect(check, &QCheckBox::toggled, this, changed);
  connect(opt_refinepalettes, &QCheckBox::toggled, this, [this] {
    emit OptionsChanged(true);
    emit PaletteModeChanged();
  });
  // The project file does not store these two, so they do not mark it modified.
  for (QCheckBox* check : {umod_serversupport, opt_nodownload})
    connect(check, &QCheckBox::toggled, this, [this] { emit OptionsChanged(false); });
  // Switching the choice reports two toggles, one for the button going off and one for the button
  // going on. Only the second is passed on, so going from 0 to 2 announces one change.
  connect(PaletteChoices, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (!checked) return;
    emit OptionsChanged(true);
    emit PaletteModeChanged();
  });
  // This forwards one signal to another: pressing the button reports no option change by itself.
  connect(btn_update_postprocess, &QPushButton::clicked, this, &ProjectOptionsPage::UpdatePressed);
  for (QSlider* slider : {tbBrightNess, tbSaturation})
    connect(slider, &QSlider::valueChanged, this, changed);
  // The file fields are watched through their inner line edits. textChanged, unlike textEdited,
  // also fires for text set by code.
  for (QLineEdit* edit : {umod_productname, umod_url, umod_developer, umod_version,
                          umod_bitmap->Edit, umod_readme->Edit})
    connect(edit, &QLineEdit::textChanged, this, changed);
}

// Adds one row of caption, slider and percentage to the grid and returns the slider. The label
// goes back through the readout reference, and it stays empty until the slider's value changes or
// SetOptions writes it.
QSlider* ProjectOptionsPage::AddPercentSlider(QGridLayout* grid, int row, const QString& caption,
                                              const QString& name, QLabel*& readout,
                                              const QString& readoutName) {
  // The grid must already be installed on its group box, or there would be no parent widget here.
  QWidget* owner = grid->parentWidget();
  auto* label = new QLabel(caption, owner);
  auto* slider = new QSlider(Qt::Horizontal, owner);
  slider->setObjectName(name);
  slider->setRange(0, 100);
  slider->setPageStep(10);
  slider->setTickInterval(10);
  slider->setTickPosition(QSlider::TicksBelow);
  readout = new QLabel(owner);
  readout->setObjectName(readoutName);
  // Room for the widest text is reserved, so the slider does not change its width when the value
  // goes from 5% to 100%.
  readout->setMinimumWidth(readout->fontMetrics().horizontalAdvance("100%"));
  readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(slider);
  grid->addWidget(label, row, 0);
  grid->addWidget(slider, row, 1);
  grid->addWidget(readout, row, 2);
  QLabel* shown = readout;
  // The label is the connection's context object, so the connection ends when the label is
  // destroyed.
  connect(slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(Percent(v)); });
  return slider;
}

// Returns -1 while no button is checked.
int ProjectOptionsPage::PaletteIndex() const {
  return PaletteChoices->checkedId();
}

// An index without a button leaves the choice as it is. Signals are not blocked here, so a real
// change is announced just like a click, unlike in SetOptions.
void ProjectOptionsPage::SetPaletteIndex(int index) {
  if (QAbstractButton* choice = PaletteChoices->button(index)) choice->setChecked(true);
}

void ProjectOptionsPage::ResetOptions() {
  SetOptions(ProjectOptions{});
}

ProjectOptions ProjectOptionsPage::Options() const {
  ProjectOptions options;
  options.OnlyFirstMipMap = opt_mipmaps->isChecked();
  // With no button checked the index is -1, which the lower bound turns into mode 0.
  options.ReducePalettes = static_cast<PaletteMode>(std::max(0, PaletteIndex()));
  options.ClientOptional = opt_optional->isChecked();
  options.ReducedInt = opt_reduced_int->isChecked();
  options.Brightness = tbBrightNess->value();
  options.Saturation = tbSaturation->value();
  // The fields hold Unicode while the options hold code page 1252 bytes; SetOptions makes the
  // opposite conversion with FromCp1252.
  options.UmodProductName = ToCp1252OrThrow(umod_productname->text());
  options.UmodUrl = ToCp1252OrThrow(umod_url->text());
  options.UmodDeveloper = ToCp1252OrThrow(umod_developer->text());
  options.UmodVersion = ToCp1252OrThrow(umod_version->text());
  options.UmodBitmap = QStringToPath(umod_bitmap->Text());
  options.UmodReadme = QStringToPath(umod_readme->Text());
  options.ServerSupport = umod_serversupport->isChecked();
  options.NoDownload = opt_nodownload->isChecked();
  options.HighResTextures = opt_highres->isChecked();
  options.RefinePalettes = opt_refinepalettes->isChecked();
  return options;
}

void ProjectOptionsPage::SetOptions(const ProjectOptions& options) {
  // Each blocker restores its control's earlier state when the method returns, including when a
  // conversion throws. The file fields are blocked at their inner edits, because those are what
  // ConnectChanges listens to.
  const QSignalBlocker blockers[] = {
      QSignalBlocker(opt_mipmaps),        QSignalBlocker(opt_optional),
      QSignalBlocker(PaletteChoices),     QSignalBlocker(opt_reduced_int),
      QSignalBlocker(tbBrightNess),       QSignalBlocker(tbSaturation),
      QSignalBlocker(umod_productname),   QSignalBlocker(umod_url),
      QSignalBlocker(umod_developer),     QSignalBlocker(umod_version),
      QSignalBlocker(umod_bitmap->Edit),  QSignalBlocker(umod_readme->Edit),
      QSignalBlocker(umod_serversupport), QSignalBlocker(opt_nodownload),
      QSignalBlocker(opt_highres),        QSignalBlocker(opt_refinepalettes)};
  opt_mipmaps->setChecked(options.OnlyFirstMipMap);
  opt_optional->setChecked(options.ClientOptional);
  // A mode without a matching button leaves the earlier choice checked.
  if (QAbstractButton* choice = PaletteChoices->button(static_cast<int>(options.ReducePalettes))) {
    // The blocker on the group does not cover the button's own signals. The group still unchecks
    // the previous button, since Qt does that by a direct call and not through a signal.
    const QSignalBlocker blockChoice(choice);
    choice->setChecked(true);
  }
  opt_reduced_int->setChecked(options.ReducedInt);
  // The slider limits the value to 0 to 100, and the read-outs below use the slider's value: a
  // stored 130 shows as "100%" and is returned as 100.
  tbBrightNess->setValue(options.Brightness);
  tbSaturation->setValue(options.Saturation);
  // The read-outs follow the sliders even while their signals are blocked.
  Label_brightness->setText(Percent(tbBrightNess->value()));
  LabelSaturation->setText(Percent(tbSaturation->value()));
  umod_productname->setText(FromCp1252(options.UmodProductName));
  umod_url->setText(FromCp1252(options.UmodUrl));
  umod_developer->setText(FromCp1252(options.UmodDeveloper));
  umod_version->setText(FromCp1252(options.UmodVersion));
  umod_bitmap->SetText(PathToQString(options.UmodBitmap));
  umod_readme->SetText(PathToQString(options.UmodReadme));
  umod_serversupport->setChecked(options.ServerSupport);
  opt_nodownload->setChecked(options.NoDownload);
  opt_highres->setChecked(options.HighResTextures);
  opt_refinepalettes->setChecked(options.RefinePalettes);
}

}  // namespace korvane
