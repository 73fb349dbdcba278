// The model compiler window: a modal dialog that turns a player model of a game package (or
// an external model file) into a model extension in the program folder's CustomModels/, then
// rebuilds the catalogue so the model can be used at once.
//
// The main window opens it with RunModelCompiler(this, workspace, dialogs) from its
// "Model Compiler..." item; the catalogue is already rebuilt when that returns.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "models/mesh_container.h"
#include "platform/dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QLineEdit;

namespace korvane {

class ExternalModelImport;
class FileField;
class PackageModelImport;
class Registry;
class Workspace;

// The games of the "Game:" box, in its order.
enum class CompilerGame { UnrealTournament, DeusEx, KlingonHonorGuard, Other };

struct CompilerGameFolder {
  std::string Folder;  // Windows form, e.g. "C:\\UnrealTournament\\System"
  bool UseIntFiles = false;
};

// The folder the package chooser opens in for a game, from the classes-root key of the game's
// link handler: the command cut before "\System\" (any letter case), else the game's usual
// folder, then "\System" appended. "Other" gives "C:".
CompilerGameFolder FindCompilerGameFolder(CompilerGame game, const Registry& registry);

// The package field's filter for INT files or compiled packages, then the model files of the
// external page, then all files.
std::string PackageFileFilter(bool useIntFiles);

class Tmodelcompiler : public QDialog {
  Q_OBJECT

 public:
  Tmodelcompiler(Workspace& workspace, Dialogs& dialogs, const Registry& registry,
                 QWidget* parent = nullptr);
  ~Tmodelcompiler() override;

  // The game box's change handler.
  void ApplyGameFolder();
  const std::string& GameFolder() const { return gameFolder_; }
  // What the package field's browse button asks the file dialog for.
  FileDialogOptions PackageDialogOptions() const;
  FileDialogOptions ModelFileDialogOptions() const;

  // A file chosen or typed in the package field: a package is listed; a model file (by its
  // extension) moves to the external page and is loaded there.
  void OpenPackageField(const std::string& file);
  // The package page's steps, as the controls run them.
  void ListPackageModels(const std::string& file);
  void ReadSelectedModel();
  void CompilePackageModel();
  // The external page's steps.
  void LoadModelFile(const std::string& path);
  void GetMeshData();
  void MoveMaterialUp();
  void MoveMaterialDown();
  void CompileExternalModel();

  // True once a model extension was written by this window.
  bool ModelWritten() const { return modelWritten_; }
  std::string StatusText() const;

  // Package page.
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabUnrealMesh = nullptr;
  QComboBox* cb_game = nullptr;
  QCheckBox* cbUseIntFiles = nullptr;
  FileField* fe_package = nullptr;
  QWidget* pnl_modellist = nullptr;
  QListWidget* lv_models = nullptr;
  QWidget* pnl_model = nullptr;
  QLineEdit* ed_description = nullptr;
  QListWidget* lb_summary = nullptr;
  QCheckBox* cbMirrorX = nullptr;
  QCheckBox* cbUseCompression = nullptr;
  QPushButton* btn_compile = nullptr;
  QWidget* pnl_frame = nullptr;
  QCheckBox* cbAbsoluteFrame = nullptr;
  QWidget* grp_relativeframe = nullptr;
  QComboBox* cb_sequence = nullptr;
  QSpinBox* ed_relativeframe = nullptr;
  QLabel* lbl_relativemax = nullptr;
  QWidget* grp_absoluteframe = nullptr;
  QSpinBox* ed_absoluteframe = nullptr;
  QLabel* lbl_absolutemax = nullptr;
  QCheckBox* cbAnimated = nullptr;
  // External page.
  QWidget* TabExternalModel = nullptr;
  FileField* fe_modelfile = nullptr;
  QWidget* pnl_data = nullptr;
  QListWidget* lb_datasummary = nullptr;
  QSpinBox* ed_meshnumber = nullptr;
  QLabel* lbl_meshmax = nullptr;
  QPushButton* btn_getmeshdata = nullptr;
  QWidget* pnl_materials = nullptr;
  QListWidget* lb_materials = nullptr;
  QToolButton* btn_materialup = nullptr;
  QToolButton* btn_materialdown = nullptr;
  QLineEdit* ed_extdescription = nullptr;
  QPushButton* btn_compileexternal = nullptr;
  // Bottom.
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusText1 = nullptr;
  QPushButton* btn_finish = nullptr;

 private:
  QWidget* BuildPackagePage();
  QWidget* BuildExternalPage();
  void SetStatus(const std::string& text);
  // Runs one step with its page disabled (and the hourglass when asked); an error ends the
  // step and is shown with the page usable again. False after an error.
  bool RunStep(QWidget* page, bool hourglass, const std::function<void()>& body);
  // The field's text in code page 1252, or a message and false.
  bool TakeDescription(const QLineEdit* field, std::string& text);
  // Shows the package page's state after a step of the import.
  void ShowPackagePage();
  void ShowFrameChooser();
  void ShowMaterialOrder(int selected);
  // Takes the options the user set on the package page into the import.
  bool TakePackageOptions();
  void RebuildCatalogue();
  std::string PackageInitialFolder() const;

  Workspace& workspace_;
  Dialogs& dialogs_;
  const Registry& registry_;
  TObjeto3D mesh_;
  std::unique_ptr<PackageModelImport> package_;
  std::unique_ptr<ExternalModelImport> external_;
  std::string gameFolder_;
  bool modelWritten_ = false;
  bool showing_ = false;  // set while controls are filled from the import's state
};

// Shows the model compiler modally over parent; true when a model extension was written (the
// catalogue is then rebuilt already). The registry is the Wine prefix's.
bool RunModelCompiler(QWidget* parent, Workspace& workspace, Dialogs& dialogs);
bool RunModelCompiler(QWidget* parent, Workspace& workspace, Dialogs& dialogs,
                      const Registry& registry);

}  // namespace korvane
