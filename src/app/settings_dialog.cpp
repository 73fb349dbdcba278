/*
 * Lets the user edit the game folder, the animation option and three URLs, and hands them back as
 * a settings value. The folder field is the centre: the list of found installations and the Browse
 * button both write into it, and its change signal refreshes the note beneath. The same folder
 * check feeds that note and decides whether OK may close the dialog. Nothing is stored here; the
 * caller reads Values once the dialog has been accepted.
 */
#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/text_codec.h"
#include "platform/dialogs.h"

namespace korvane {

// Builds the form from the current settings and wires it up at the end. The widgets belong to
// their Qt parents, so the member pointers need no deleting and stay valid as long as the dialog
// does.
SettingsDialog::SettingsDialog(Dialogs& dialogs, const GameSettings& current, QWidget* parent,
                               const std::vector<GameFolderCandidate>& found)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName("SettingsDialog");
  setWindowTitle("Settings");
  auto* layout = new QVBoxLayout(this);

  auto* game = new QGroupBox("Unreal Tournament", this);
  auto* gameLayout = new QFormLayout(game);
  auto* folderRow = new QHBoxLayout;
  edt_gamefolder = new QLineEdit(PathToQString(current.GameFolder), game);
  edt_gamefolder->setObjectName("edt_gamefolder");
  edt_gamefolder->setMinimumWidth(360);
  btn_browse = new QPushButton("Browse...", game);
  btn_browse->setObjectName("btn_browse");
  folderRow->addWidget(edt_gamefolder, 1);
  folderRow->addWidget(btn_browse);
  gameLayout->addRow("Game folder:", folderRow);
  GameFolderNote = new QLabel(game);
  GameFolderNote->setObjectName("GameFolderNote");
  GameFolderNote->setWordWrap(true);
  gameLayout->addRow(QString(), GameFolderNote);
  FoundFolders = new QListWidget(game);
  FoundFolders->setObjectName("FoundFolders");
  for (const GameFolderCandidate& candidate : found) {
    auto* item = new QListWidgetItem(
        PathToQString(candidate.Folder) + "  (" + QString::fromStdString(candidate.Source) +
            (candidate.Native ? ", native Linux)" : ", Windows under Wine)"),
        FoundFolders);
    // The visible text carries the source and the platform as well, so the bare path is kept
    // separately for the selection handler.
    item->setData(Qt::UserRole, PathToQString(candidate.Folder));
    item->setToolTip(PathToQString(candidate.Folder));
  }
  // A few rows: the list scrolls rather than growing the dialog off the screen.
  FoundFolders->setMaximumHeight(FoundFolders->sizeHintForRow(0) > 0
                                     ? FoundFolders->sizeHintForRow(0) * 4 +
                                           2 * FoundFolders->frameWidth()
                                     : 80);
  auto* foundLabel =
      new QLabel(found.empty() ? "No installation was found in the usual places." : "Found:", game);
  foundLabel->setObjectName("FoundFoldersLabel");
  gameLayout->addRow(foundLabel, FoundFolders);
  FoundFolders->setVisible(!found.empty());
  // The item is null when the list loses its current row; the typed folder is then left alone.
  connect(FoundFolders, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) edt_gamefolder->setText(item->data(Qt::UserRole).toString());
  });
  cb_loadanimations = new QCheckBox("Load Animations", game);
  cb_loadanimations->setObjectName("cb_loadanimations");
  cb_loadanimations->setChecked(current.LoadAnimations);
  gameLayout->addRow(QString(), cb_loadanimations);
  layout->addWidget(game);

  auto* umod = new QGroupBox("UMOD requirement", this);
  auto* umodLayout = new QFormLayout(umod);
  // Each row holds the address of a member pointer, so the loop below both creates the field and
  // stores it in its member. The values are references into the settings passed in, which is fine
  // because the table doesn't outlive the constructor.
  const struct {
    QLineEdit** Target;
    const char* Caption;
    const char* Name;
    const std::string& Value;
  } urls[] = {{&edt_producturl, "Product URL:", "edt_producturl", current.Umod.ProductUrl},
              {&edt_versionurl, "Version URL:", "edt_versionurl", current.Umod.VersionUrl},
              {&edt_developerurl, "Developer URL:", "edt_developerurl", current.Umod.DeveloperUrl}};
  for (const auto& url : urls) {
    *url.Target = new QLineEdit(FromCp1252(url.Value), umod);
    (*url.Target)->setObjectName(url.Name);
    umodLayout->addRow(url.Caption, *url.Target);
  }
  layout->addWidget(umod);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btn_ok = buttons->button(QDialogButtonBox::Ok);
  btn_ok->setObjectName("btn_ok");
  layout->addWidget(buttons);

  // OK goes through this class's accept and its folder check, while Cancel goes straight to
  // QDialog and works whatever is in the fields.
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btn_browse, &QPushButton::clicked, this, &SettingsDialog::Browse);
  connect(edt_gamefolder, &QLineEdit::textChanged, this, &SettingsDialog::ShowFolderNote);
  // The folder was filled in before the signal was connected, so the first note has to be asked
  // for explicitly.
  ShowFolderNote();
}

// Reads the fields as they stand, without checking the folder, so it also serves while the user is
// still typing. A URL that can't be converted to code page 1252 comes back empty.
GameSettings SettingsDialog::Values() const {
  GameSettings values;
  values.GameFolder = QStringToPath(edt_gamefolder->text().trimmed());
  // Drops trailing slashes, so "/games/ut//" becomes "/games/ut". The size test keeps a lone "/"
  // from turning into an empty path.
  while (values.GameFolder.size() > 1 && values.GameFolder.back() == '/')
    values.GameFolder.pop_back();
  values.LoadAnimations = cb_loadanimations->isChecked();
  values.Umod.ProductUrl = ToCp1252(edt_producturl->text().trimmed()).value_or("");
  values.Umod.VersionUrl = ToCp1252(edt_versionurl->text().trimmed()).value_or("");
  values.Umod.DeveloperUrl = ToCp1252(edt_developerurl->text().trimmed()).value_or("");
  return values;
}

// An empty problem text means the folder is acceptable. Otherwise the reason is shown and the
// function returns without calling the base class, which keeps the dialog open with everything
// typed so far.
void SettingsDialog::accept() {
  const std::string problem = GameFolderProblem(Values().GameFolder);
  if (!problem.empty()) {
    dialogs_.MessageBox(problem +
                            " Choose the folder Unreal Tournament is installed in (it holds "
                            "the System and Textures folders).",
                        "Settings", MsgIcon::Warning);
    edt_gamefolder->setFocus();
    return;
  }
  QDialog::accept();
}

void SettingsDialog::Browse() {
  const std::string start = Values().GameFolder;
  // Cancelling leaves the field untouched. A chosen folder that differs from the old text also
  // refreshes the note, through textChanged.
  if (auto folder = dialogs_.ChooseFolder("Select the Unreal Tournament folder", start))
    edt_gamefolder->setText(PathToQString(*folder));
}

// Runs at every change of the folder text, so the check behind it is repeated for each character
// typed. It just informs: OK stays enabled, and accept does the refusing.
void SettingsDialog::ShowFolderNote() {
  const std::string folder = Values().GameFolder;
  const std::string problem = GameFolderProblem(folder);
  if (!problem.empty())
    GameFolderNote->setText(FromCp1252(problem));
  else
    GameFolderNote->setText(IsNativeGameFolder(folder) ? "A native Linux installation."
                                                       : "A Windows installation.");
}

}  // namespace korvane
