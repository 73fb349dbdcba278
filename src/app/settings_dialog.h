// Edit > Preferences: the game folder (checked before it is taken), "Load Animations" and the
// addresses a UMOD installer names for the game it requires.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "project/app_config.h"
#include "project/game_folders.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvane {

class Dialogs;

struct GameSettings {
  std::string GameFolder;
  bool LoadAnimations = true;
  UmodRequirementAddresses Umod;
};

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Messages (a folder that is not the game's) go through dialogs. found: the game folders
  // the search found, offered in a list; choosing one puts it in the folder field.
  SettingsDialog(Dialogs& dialogs, const GameSettings& current, QWidget* parent,
                 const std::vector<GameFolderCandidate>& found = {});

  GameSettings Values() const;

  QLineEdit* edt_gamefolder = nullptr;
  QPushButton* btn_browse = nullptr;
  QLabel* GameFolderNote = nullptr;
  QListWidget* FoundFolders = nullptr;
  QCheckBox* cb_loadanimations = nullptr;
  QLineEdit* edt_producturl = nullptr;
  QLineEdit* edt_versionurl = nullptr;
  QLineEdit* edt_developerurl = nullptr;
  QPushButton* btn_ok = nullptr;

 public slots:
  // OK: a folder that is not the game's is reported and the dialog stays open.
  void accept() override;

 private:
  void Browse();
  void ShowFolderNote();

  Dialogs& dialogs_;
};

}  // namespace korvane
