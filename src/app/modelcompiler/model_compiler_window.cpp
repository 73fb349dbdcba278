/*
 * Builds the two-page compiler dialog and leads each user action through the import object that
 * does the work. Controls are filled from that import's state: package_ holds the package page's
 * state, external_ that of the model file page, and both pages load into the same mesh_. Handlers
 * run their step through RunStep, which turns exceptions into an error box, and then refresh the
 * page. Both compile paths end in RebuildCatalogue and record a written extension in
 * modelWritten_, which RunModelCompiler returns. The pages are built before the imports exist, so
 * nothing may fire a handler that uses an import until the constructor has made them.
 */
#include "app/modelcompiler/model_compiler_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "app/application.h"
#include "app/qt_dialogs.h"
#include "app/text_codec.h"
#include "app/widgets.h"
#include "modelcompiler/model_file_import.h"
#include "modelcompiler/package_import.h"
#include "modelcompiler/package_import_generate.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "preview/preview_mesh.h"
#include "project/workspace.h"
#include "unrealpackage/ut_class_factory.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// One game's row. DefaultFolder has no "\System" part, because FindCompilerGameFolder appends it
// for the rows that have a Key.
struct GameEntry {
  const char* Caption;
  const char* Key;  // null: no registry lookup
  const char* DefaultFolder;
  bool UseIntFiles;
};

// The rows must stay in the order of CompilerGame: the enum value indexes this table, and the game
// box, filled from it row by row, has its current index cast back to the enum.
constexpr GameEntry kGames[] = {
    {"Unreal Tournament", "\\unreal\\Shell\\open\\command", "C:\\UnrealTournament", true},
    {"DeusEx", "\\deusex\\Shell\\open\\command", "C:\\DeusEx", false},
    {"Klingon Honor Guard", "\\khg\\Shell\\open\\command", "C:\\Klingon Honor Guard", false},
    {"Other", nullptr, "C:", false},
};

QLabel* Label(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

QCheckBox* CheckBox(const QString& text, const char* name, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// The range also limits later setValue calls, since a spin box clamps what it is given.
// LoadModelFile narrows the range for ed_meshnumber; the two frame fields keep 0 to 9999.
QSpinBox* NumberField(const char* name, QWidget* parent) {
  auto* field = new QSpinBox(parent);
  field->setObjectName(name);
  field->setRange(0, 9999);  // at most four digits
  field->setValue(0);
  return field;
}

// A list for reading only: it is disabled and takes no selection, so no handler has to deal with
// its rows.
QListWidget* SummaryList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setEnabled(false);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  return list;
}

// Replaces the whole list. The lines are code page 1252 bytes and have to be decoded before Qt can
// show them.
void FillList(QListWidget* list, const std::vector<std::string>& lines) {
  list->clear();
  for (const std::string& line : lines) list->addItem(FromCp1252(line));
}

// The first "\System\" of a command line, ignoring case (Windows paths do).
size_t FindSystemFolder(const std::string& command) {
  // The position found in the lowered copy is used to cut the original command, so this relies on
  // LowerCase keeping every character at its place.
  return LowerCase(command).find("\\system\\");
}

}  // namespace

// Example: the command "C:\Games\UT\System\Game.exe" "%1", with its quotes, is cut before
// "\System\" to a leading quote and C:\Games\UT. The quote is erased and the suffix appended,
// which gives C:\Games\UT\System. A row without a Key returns early and so gets no suffix.
CompilerGameFolder FindCompilerGameFolder(CompilerGame game, const Registry& registry) {
  const GameEntry& entry = kGames[static_cast<int>(game)];
  CompilerGameFolder result;
  result.UseIntFiles = entry.UseIntFiles;
  if (!entry.Key) {
    result.Folder = entry.DefaultFolder;
    return result;
  }
  // A missing key, or a command without "\System\", leaves Folder empty, and the default below
  // takes over.
  if (std::optional<std::string> command = registry.ReadClassesRootDefault(entry.Key)) {
    const size_t at = FindSystemFolder(*command);
    if (at != std::string::npos) result.Folder = command->substr(0, at);
    // Handlers usually quote the executable's path.
    if (!result.Folder.empty() && result.Folder.front() == '"') result.Folder.erase(0, 1);
  }
  // Tested after the quote is removed, so a command with nothing but a quote before "\System\"
  // also falls back to the default.
  if (result.Folder.empty()) result.Folder = entry.DefaultFolder;
  result.Folder += "\\System";
  return result;
}

// Builds a filter of caption|pattern pairs in which the INT or compiled package pair comes first.
std::string PackageFileFilter(bool useIntFiles) {
  // The model files are offered too: choosing one there opens it on the external page.
  const std::string models(kModelFileFilter);
  // Keeps just the first caption|pattern pair by cutting at the second '|'. For example
  // "A|*.a|B|*.b" has bars at 1, 5 and 7, so the first five characters, "A|*.a", remain. With
  // fewer than two bars the search ends at npos and the whole text is kept.
  const std::string allModels = models.substr(0, models.find('|', models.find('|') + 1));
  return std::string(useIntFiles ? "UT Package Definitions (*.int)|*.int|"
                                 : "UT Compiled Packages (*.u)|*.u|") +
         allModels + "|All files (*.*)|*.*";
}

Tmodelcompiler::Tmodelcompiler(Workspace& workspace, Dialogs& dialogs, const Registry& registry,
                               QWidget* parent)
    : QDialog(parent), workspace_(workspace), dialogs_(dialogs), registry_(registry) {
  RegisterReaderClasses();  // packages are read by class name
  setObjectName("modelcompiler");
  setWindowTitle("Model Compiler");
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Building the pages creates the controls that the rest of the constructor uses, such as cb_game
  // and cbUseIntFiles, so it has to come before ApplyGameFolder.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  TabUnrealMesh = BuildPackagePage();
  TabExternalModel = BuildExternalPage();
  PageControl1->addTab(TabUnrealMesh, "Unreal Engine Mesh");
  PageControl1->addTab(TabExternalModel, "External model file");
  PageControl1->setCurrentIndex(0);
  layout->addWidget(PageControl1, 1);

  auto* buttonBar = new QWidget(this);
  buttonBar->setObjectName("pnl_buttons");
  auto* buttons = new QHBoxLayout(buttonBar);
  buttons->setContentsMargins(8, 6, 8, 6);
  buttons->addStretch(1);
  btn_finish = new QPushButton("Finish", buttonBar);
  btn_finish->setObjectName("btn_finish");
  // Push buttons in a QDialog are auto-default unless told otherwise, and Return would then press
  // one. Here Return in a file field has to load the file, not close the window or start a
  // compile, so the other push buttons are set the same way.
  btn_finish->setAutoDefault(false);
  buttons->addWidget(btn_finish);
  layout->addWidget(buttonBar);
  connect(btn_finish, &QPushButton::clicked, this, &QDialog::accept);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusText1 = new QLabel(StatusBar1);
  StatusText1->setObjectName("StatusText1");
  StatusBar1->addWidget(StatusText1, 1);
  layout->addWidget(StatusBar1);

  auto status = [this](const std::string& text) { SetStatus(text); };
  // Has to exist before ApplyGameFolder runs below: that can toggle cbUseIntFiles, whose handler
  // writes to package_->Page.
  package_ = std::make_unique<PackageModelImport>(dialogs_, status);
  // Where the game and the preview find packages: an imported mesh is looked for there too,
  // and a new model whose mesh package the preview would miss gets a note.
  const std::string meshFolder = MeshPackageFolder(
      kModelGameUnrealTournament, workspace_.GameFolder, registry_, workspace_.ProgramFolder());
  package_->MeshPackageFolders = {meshFolder};
  // The folder is captured by value because the note is asked for long after the constructor's
  // local variable is gone. It is the same folder the import searches, so the note and the search
  // agree.
  package_->FinishedNote = [this, meshFolder](const PackageModelOutput& out) {
    return MeshPackageReachNote(meshFolder, workspace_.ProgramFolder(), out.MeshPackage,
                                out.SourceFolder);
  };
  external_ = std::make_unique<ExternalModelImport>(dialogs_, status);

  // The box already stands at index 0 once it has been filled, so this call emits no change. That
  // is why ApplyGameFolder is called directly, and the signal is connected only afterwards.
  cb_game->setCurrentIndex(static_cast<int>(CompilerGame::UnrealTournament));
  ApplyGameFolder();
  connect(cb_game, &QComboBox::currentIndexChanged, this, [this] { ApplyGameFolder(); });

  // A fixed border at the design size, or larger when the fonts need it.
  const QSize hint = sizeHint();
  // Each dimension is decided on its own: a hint of 520 by 360 gives a window of 520 by 375.
  setFixedSize(std::max(490, hint.width()), std::max(375, hint.height()));
  // Centres on the parent's screen, so the dialog opens on the monitor the user is working on. The
  // available geometry leaves out areas such as task bars. Without a screen the position is left
  // to the window system.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Defined here because the header only forward declares the two import classes, and unique_ptr
// needs their complete types to delete them.
Tmodelcompiler::~Tmodelcompiler() = default;

// The page is created without a parent; addTab in the constructor gives it to the tab widget. The
// model list and the model panel start hidden, and ShowPackagePage reveals them as the import's
// state allows.
QWidget* Tmodelcompiler::BuildPackagePage() {
  auto* page = new QWidget;
  page->setObjectName("TabUnrealMesh");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);

  auto* top = new QGridLayout;
  top->addWidget(Label("Game:", page), 0, 0);
  cb_game = new QComboBox(page);
  cb_game->setObjectName("cb_game");
  for (const GameEntry& game : kGames) cb_game->addItem(game.Caption);
  // The user cannot change the game, so the choice stays at what the constructor sets unless code
  // changes the box.
  cb_game->setEnabled(false);
  top->addWidget(cb_game, 0, 1);
  cbUseIntFiles = CheckBox("Use INT files", "cbUseIntFiles", true, page);
  top->addWidget(cbUseIntFiles, 0, 2);
  top->addWidget(Label("Package file:", page), 1, 0);
  fe_package = new FileField(
      "fe_package",
      [this](const QString&) -> std::optional<QString> {
        std::optional<std::string> chosen = dialogs_.OpenFile(PackageDialogOptions());
        if (!chosen) return std::nullopt;
        OpenPackageField(*chosen);
        return std::nullopt;  // the text is set already
      },
      page);
  top->addWidget(fe_package, 1, 1, 1, 2);
  top->setColumnStretch(1, 1);
  layout->addLayout(top);
  connect(fe_package->Edit, &QLineEdit::returnPressed, this,
          [this] { OpenPackageField(QStringToPath(fe_package->Text())); });
  // CheckBox has set the initial tick before this connection exists, which matters because
  // package_ is still null while the page is being built.
  connect(cbUseIntFiles, &QCheckBox::toggled, this,
          [this](bool on) { package_->Page.UseIntFiles = on; });

  pnl_modellist = new QWidget(page);
  pnl_modellist->setObjectName("pnl_modellist");
  auto* listLayout = new QHBoxLayout(pnl_modellist);
  listLayout->setContentsMargins(0, 0, 0, 0);
  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(Label("Select model:", pnl_modellist));
  lv_models = new QListWidget(pnl_modellist);
  lv_models->setObjectName("lv_models");
  lv_models->setSelectionMode(QAbstractItemView::SingleSelection);
  lv_models->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_models->setMinimumWidth(150);
  listColumn->addWidget(lv_models, 1);
  listLayout->addLayout(listColumn, 2);
  // Refilling the list and setting its row in ShowPackagePage fire this signal too. The showing_
  // test keeps such changes from starting another read, and row is -1 when the list loses its
  // current entry.
  connect(lv_models, &QListWidget::currentRowChanged, this, [this](int row) {
    if (showing_ || row < 0) return;
    package_->Page.SelectedModel = row;
    ReadSelectedModel();
  });

  pnl_model = new QWidget(pnl_modellist);
  pnl_model->setObjectName("pnl_model");
  auto* model = new QGridLayout(pnl_model);
  model->setContentsMargins(0, 0, 0, 0);
  model->addWidget(Label("Description:", pnl_model), 0, 0);
  ed_description = new QLineEdit(pnl_model);
  ed_description->setObjectName("ed_description");
  // TakeDescription still converts the text when compiling, and its result decides whether the
  // compile goes on.
  ed_description->setValidator(new Cp1252Validator(ed_description));
  model->addWidget(ed_description, 0, 1, 1, 2);
  lb_summary = SummaryList("lb_summary", pnl_model);
  model->addWidget(lb_summary, 1, 0, 1, 3);
  cbMirrorX = CheckBox("Mirror X", "cbMirrorX", false, pnl_model);
  model->addWidget(cbMirrorX, 2, 0, 1, 2);
  cbUseCompression = CheckBox("Use compression", "cbUseCompression", true, pnl_model);
  model->addWidget(cbUseCompression, 3, 0, 1, 2);
  btn_compile = new QPushButton("Compile...", pnl_model);
  btn_compile->setObjectName("btn_compile");
  btn_compile->setAutoDefault(false);
  model->addWidget(btn_compile, 3, 2);
  model->setColumnStretch(1, 1);
  connect(btn_compile, &QPushButton::clicked, this, [this] { CompilePackageModel(); });

  // The frame chooser is never shown; its values count all the same.
  pnl_frame = new QWidget(pnl_model);
  pnl_frame->setObjectName("pnl_frame");
  auto* frame = new QGridLayout(pnl_frame);
  frame->setContentsMargins(0, 0, 0, 0);
  cbAbsoluteFrame = CheckBox("Use Absolute Frame number", "cbAbsoluteFrame", false, pnl_frame);
  frame->addWidget(cbAbsoluteFrame, 0, 0, 1, 2);
  grp_relativeframe = new QWidget(pnl_frame);
  grp_relativeframe->setObjectName("grp_relativeframe");
  auto* relative = new QGridLayout(grp_relativeframe);
  relative->setContentsMargins(0, 0, 0, 0);
  relative->addWidget(Label("Animation Sequence:", grp_relativeframe), 0, 0);
  cb_sequence = new QComboBox(grp_relativeframe);
  cb_sequence->setObjectName("cb_sequence");
  relative->addWidget(cb_sequence, 0, 1, 1, 2);
  relative->addWidget(Label("Frame number:", grp_relativeframe), 1, 0);
  ed_relativeframe = NumberField("ed_relativeframe", grp_relativeframe);
  relative->addWidget(ed_relativeframe, 1, 1);
  lbl_relativemax = Label("(max. 0)", grp_relativeframe);
  lbl_relativemax->setObjectName("lbl_relativemax");
  relative->addWidget(lbl_relativemax, 1, 2);
  frame->addWidget(grp_relativeframe, 1, 0);
  grp_absoluteframe = new QWidget(pnl_frame);
  grp_absoluteframe->setObjectName("grp_absoluteframe");
  auto* absolute = new QGridLayout(grp_absoluteframe);
  absolute->setContentsMargins(0, 0, 0, 0);
  absolute->addWidget(Label("Absolute Frame number:", grp_absoluteframe), 0, 0);
  ed_absoluteframe = NumberField("ed_absoluteframe", grp_absoluteframe);
  absolute->addWidget(ed_absoluteframe, 0, 1);
  lbl_absolutemax = Label("(max. 0)", grp_absoluteframe);
  lbl_absolutemax->setObjectName("lbl_absolutemax");
  absolute->addWidget(lbl_absolutemax, 0, 2);
  // Set by hand to match the unticked box: the handler below acts only on a change, so it would
  // not establish the starting state.
  grp_absoluteframe->setEnabled(false);
  frame->addWidget(grp_absoluteframe, 1, 1);
  model->addWidget(pnl_frame, 4, 0, 1, 3);
  pnl_frame->hide();
  connect(cbAbsoluteFrame, &QCheckBox::toggled, this, [this](bool on) {
    grp_absoluteframe->setEnabled(on);
    grp_relativeframe->setEnabled(!on);
  });
  // ShowFrameChooser clears and refills this same box. Without the showing_ test that refill would
  // come back here and select a sequence again; index is -1 when the box is emptied.
  connect(cb_sequence, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_ || index < 0) return;
    package_->SelectSequence(index);
    ShowFrameChooser();
  });

  cbAnimated = CheckBox("Animated (all frames)", "cbAnimated", true, pnl_model);
  model->addWidget(cbAnimated, 5, 0, 1, 3);
  // Hidden from the user but still in use: ShowPackagePage sets it from the import's state and
  // TakePackageOptions reads it back, so it carries the value through to the compile.
  cbAnimated->hide();

  listLayout->addWidget(pnl_model, 3);
  pnl_model->hide();
  layout->addWidget(pnl_modellist, 1);
  pnl_modellist->hide();
  layout->addStretch(0);
  return page;
}

// Panels are nested to match the order of work: pnl_data appears once a file is loaded, and
// pnl_materials inside it once a mesh has been read. The compile button sits in the inner panel,
// so it can be reached only when mesh_ has been filled from this page.
QWidget* Tmodelcompiler::BuildExternalPage() {
  auto* page = new QWidget;
  page->setObjectName("TabExternalModel");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);

  auto* top = new QHBoxLayout;
  top->addWidget(Label("Model file:", page));
  fe_modelfile = new FileField(
      "fe_modelfile",
      [this](const QString&) -> std::optional<QString> {
        std::optional<std::string> chosen = dialogs_.OpenFile(ModelFileDialogOptions());
        if (!chosen) return std::nullopt;
        // LoadModelFile does not touch the field, so the path is put there first. The empty result
        // then tells the field that there is no further text to set.
        fe_modelfile->SetText(PathToQString(*chosen));
        LoadModelFile(*chosen);
        return std::nullopt;
      },
      page);
  top->addWidget(fe_modelfile, 1);
  layout->addLayout(top);
  connect(fe_modelfile->Edit, &QLineEdit::returnPressed, this,
          [this] { LoadModelFile(QStringToPath(fe_modelfile->Text())); });

  pnl_data = new QWidget(page);
  pnl_data->setObjectName("pnl_data");
  auto* dataGrid = new QGridLayout(pnl_data);
  dataGrid->setContentsMargins(0, 0, 0, 0);
  lb_datasummary = SummaryList("lb_datasummary", pnl_data);
  lb_datasummary->setMaximumHeight(70);
  dataGrid->addWidget(lb_datasummary, 0, 0, 1, 4);
  dataGrid->addWidget(Label("Selected Mesh/Frame number:", pnl_data), 1, 0);
  ed_meshnumber = NumberField("ed_meshnumber", pnl_data);
  dataGrid->addWidget(ed_meshnumber, 1, 1);
  lbl_meshmax = Label("(max. 0)", pnl_data);
  lbl_meshmax->setObjectName("lbl_meshmax");
  dataGrid->addWidget(lbl_meshmax, 1, 2);
  btn_getmeshdata = new QPushButton("Get Mesh Data...", pnl_data);
  btn_getmeshdata->setObjectName("btn_getmeshdata");
  btn_getmeshdata->setAutoDefault(false);
  dataGrid->addWidget(btn_getmeshdata, 1, 3);
  connect(btn_getmeshdata, &QPushButton::clicked, this, [this] { GetMeshData(); });

  pnl_materials = new QWidget(pnl_data);
  pnl_materials->setObjectName("pnl_materials");
  auto* materials = new QGridLayout(pnl_materials);
  materials->setContentsMargins(0, 0, 0, 0);
  materials->addWidget(
      Label("Materials list (weapon materials will not generate sections, put them\nat the end):",
            pnl_materials),
      0, 0, 1, 3);
  lb_materials = new QListWidget(pnl_materials);
  lb_materials->setObjectName("lb_materials");
  lb_materials->setSelectionMode(QAbstractItemView::SingleSelection);
  materials->addWidget(lb_materials, 1, 0, 2, 2);
  btn_materialup = new QToolButton(pnl_materials);
  btn_materialup->setObjectName("btn_materialup");
  btn_materialup->setArrowType(Qt::UpArrow);
  btn_materialup->setToolTip("Move the material up");
  materials->addWidget(btn_materialup, 1, 2, Qt::AlignBottom);
  btn_materialdown = new QToolButton(pnl_materials);
  btn_materialdown->setObjectName("btn_materialdown");
  btn_materialdown->setArrowType(Qt::DownArrow);
  btn_materialdown->setToolTip("Move the material down");
  materials->addWidget(btn_materialdown, 2, 2, Qt::AlignTop);
  materials->addWidget(Label("Description:", pnl_materials), 3, 0);
  ed_extdescription = new QLineEdit(pnl_materials);
  ed_extdescription->setObjectName("ed_extdescription");
  ed_extdescription->setValidator(new Cp1252Validator(ed_extdescription));
  materials->addWidget(ed_extdescription, 3, 1);
  btn_compileexternal = new QPushButton("Compile...", pnl_materials);
  btn_compileexternal->setObjectName("btn_compileexternal");
  btn_compileexternal->setAutoDefault(false);
  materials->addWidget(btn_compileexternal, 3, 2);
  materials->setColumnStretch(1, 1);
  dataGrid->addWidget(pnl_materials, 2, 0, 1, 4);
  pnl_materials->hide();
  connect(btn_materialup, &QToolButton::clicked, this, [this] { MoveMaterialUp(); });
  connect(btn_materialdown, &QToolButton::clicked, this, [this] { MoveMaterialDown(); });
  connect(btn_compileexternal, &QPushButton::clicked, this, [this] { CompileExternalModel(); });

  layout->addWidget(pnl_data, 1);
  pnl_data->hide();
  layout->addStretch(0);
  return page;
}

void Tmodelcompiler::SetStatus(const std::string& text) {
  StatusText1->setText(DisplayText(text));
  // Long steps run inside their handler; the status line still shows where they are.
  StatusText1->repaint();
}

std::string Tmodelcompiler::StatusText() const {
  return QStringToPath(StatusText1->text());
}

// ---- Game folder ----

void Tmodelcompiler::ApplyGameFolder() {
  // A combo box without a current entry reports -1, which would index outside the games table; the
  // first game is used instead.
  int index = cb_game->currentIndex();
  if (index < 0) index = 0;
  const CompilerGameFolder found =
      FindCompilerGameFolder(static_cast<CompilerGame>(index), registry_);
  gameFolder_ = found.Folder;
  // Reaches the import through the toggled signal, which fires only when the tick really changes.
  cbUseIntFiles->setChecked(found.UseIntFiles);
}

// Tries the registry's folder first, then the main program's game folder, the latter for Unreal
// Tournament only. If neither exists, the mapped path is returned all the same, so callers must
// not assume that the folder is there.
std::string Tmodelcompiler::PackageInitialFolder() const {
  const std::string mapped = registry_.MapWindowsPath(gameFolder_);
  if (files::DirectoryExists(mapped)) return mapped;
  // A game installed outside Wine: the main program's game folder, when it has a System folder.
  if (cb_game->currentIndex() == static_cast<int>(CompilerGame::UnrealTournament) &&
      !workspace_.GameFolder.empty()) {
    // For example a GameFolder of /games/ut is tried as /games/ut/System.
    const std::string system = files::ResolvePath(workspace_.GameFolder + "/System");
    if (files::DirectoryExists(system)) return system;
  }
  return mapped;
}

// A file already named in the field outranks the game's folder, provided its own folder exists.
// The name is passed on even when the folder does not exist.
FileDialogOptions Tmodelcompiler::PackageDialogOptions() const {
  FileDialogOptions options;
  options.Title = "Select package file";
  options.Filter = PackageFileFilter(cbUseIntFiles->isChecked());
  options.InitialDir = PackageInitialFolder();
  const std::string current = QStringToPath(fe_package->Text());
  if (!current.empty()) {
    const std::string folder = files::ExtractFilePath(current);
    if (!folder.empty() && files::DirectoryExists(folder)) options.InitialDir = folder;
    options.FileName = current;
  }
  return options;
}

// With an empty field, or one whose folder is missing, InitialDir keeps its default value; this
// page has no game folder to fall back on.
FileDialogOptions Tmodelcompiler::ModelFileDialogOptions() const {
  FileDialogOptions options;
  options.Title = "Select model file";
  options.Filter = kModelFileFilter;
  const std::string current = QStringToPath(fe_modelfile->Text());
  if (!current.empty()) {
    const std::string folder = files::ExtractFilePath(current);
    if (!folder.empty() && files::DirectoryExists(folder)) options.InitialDir = folder;
    options.FileName = current;
  }
  return options;
}

// ---- Package page ----

bool Tmodelcompiler::RunStep(QWidget* page, bool hourglass, const std::function<void()>& body) {
  // Disabling the page disables its controls, so no second step can be started from them while
  // this one runs. Exceptions end here, so callers learn of a failure from the return value or
  // from a flag that the body sets as its last act.
  page->setEnabled(false);
  if (hourglass) dialogs_.SetBusyCursor(true);
  auto end = [&] {
    if (hourglass) dialogs_.SetBusyCursor(false);
    page->setEnabled(true);
  };
  try {
    body();
  } catch (const std::exception& error) {
    // The cursor and page are restored before the box opens, because the box waits for the user
    // and the hourglass would stay up behind it.
    end();
    ShowErrorBox(dialogs_, error);
    return false;
  }
  end();
  return true;
}

// On failure text is left untouched, so a rejected description does not overwrite the one the
// import already holds.
bool Tmodelcompiler::TakeDescription(const QLineEdit* field, std::string& text) {
  QString unsupported;
  std::optional<std::string> bytes = ToCp1252(field->text(), &unsupported);
  if (!bytes) {
    dialogs_.MessageBox(UnsupportedCharactersMessage(unsupported).toStdString(), "ERROR",
                        MsgIcon::Error);
    return false;
  }
  text = std::move(*bytes);
  return true;
}

// ---- Package page ----

void Tmodelcompiler::OpenPackageField(const std::string& file) {
  // Whatever is not recognised as a model file counts as a package, whether it was chosen in the
  // dialog or typed.
  if (SourceKindForFile(file) == kSourceNone) {
    fe_package->SetText(PathToQString(file));
    ListPackageModels(file);
    return;
  }
  // A model file belongs to the external page: it moves there, the package field keeps its text.
  PageControl1->setCurrentWidget(TabExternalModel);
  fe_modelfile->SetText(PathToQString(file));
  LoadModelFile(file);
}

// The import disables the page and shows the hourglass itself; the page shows its state
// after each step, also after an error.
void Tmodelcompiler::ListPackageModels(const std::string& file) {
  if (file.empty()) return;
  // The toggled handler reports only changes, so a box that was never clicked would not have
  // passed on its state. Copying it here makes the import use what the user sees.
  package_->Page.UseIntFiles = cbUseIntFiles->isChecked();
  RunStep(TabUnrealMesh, false, [&] { package_->ListPackageModels(file); });
  ShowPackagePage();
}

// Reads the model at Page.SelectedModel, which the list's row handler sets just before calling
// this.
void Tmodelcompiler::ReadSelectedModel() {
  RunStep(TabUnrealMesh, false, [&] { package_->ReadSelectedModel(); });
  ShowPackagePage();
}

bool Tmodelcompiler::TakePackageOptions() {
  PackagePageState& page = package_->Page;
  // Comes first so that a description that cannot be converted cancels the compile before any
  // option in the page state has been changed.
  if (!TakeDescription(ed_description, page.Description)) return false;
  page.MirrorX = cbMirrorX->isChecked();
  page.UseCompression = cbUseCompression->isChecked();
  page.UseAbsoluteFrame = cbAbsoluteFrame->isChecked();
  // This is -1 when the model has no sequences to choose from.
  page.SelectedSequence = cb_sequence->currentIndex();
  // Frame numbers are kept as text in the page state: 12 in the field becomes "12" here, and
  // ShowFrameChooser parses it back to 12.
  page.RelativeFrame = std::to_string(ed_relativeframe->value());
  page.AbsoluteFrame = std::to_string(ed_absoluteframe->value());
  page.Animated = cbAnimated->isChecked();
  return true;
}

void Tmodelcompiler::CompilePackageModel() {
  if (!TakePackageOptions()) return;
  RunStep(TabUnrealMesh, false, [&] {
    // The writer gets a pointer to this and fills it while the import runs, so it has to be
    // declared before generate and live until the compile returns.
    GenerationResult result;
    const PackageModelGenerator generate = PackageModelExtensionWriter(
        workspace_.ProgramFolder(), dialogs_, [this](const std::string& s) { SetStatus(s); },
        &result);
    // The catalogue rebuild is handed over as a callback, so the import decides at which point of
    // the compile it happens.
    const bool compiled =
        package_->CompilePackageModel(mesh_, generate, [this] { RebuildCatalogue(); });
    // Only ever set to true: a later compile that fails does not hide that an earlier one wrote an
    // extension.
    if (compiled && result.ExtensionWritten) modelWritten_ = true;
  });
  ShowPackagePage();
}

// Copies the import's state into the controls. Because it also runs after a failed step, it must
// cope with an empty model list and with no selected model.
void Tmodelcompiler::ShowPackagePage() {
  const PackagePageState& page = package_->Page;
  showing_ = true;
  // RunStep has just enabled the page again; the import's own state has the last word here.
  TabUnrealMesh->setEnabled(page.PageEnabled);
  // This can fire the toggled handler, which does not test showing_. That is harmless, as it
  // writes the same value back.
  cbUseIntFiles->setChecked(page.UseIntFiles);

  // The list is refilled only when its entries changed: a step may run from the list's own
  // selection change.
  bool same = lv_models->count() == static_cast<int>(page.Models.size());
  for (int i = 0; same && i < lv_models->count(); ++i)
    same = lv_models->item(i)->text() == FromCp1252(page.Models[static_cast<size_t>(i)].Caption);
  if (!same) {
    lv_models->clear();
    for (const PackageModelEntry& entry : page.Models)
      lv_models->addItem(FromCp1252(entry.Caption));
  }
  // An index outside the list, such as -1 for no selection, leaves the current row as it is.
  if (page.SelectedModel >= 0 && page.SelectedModel < lv_models->count())
    lv_models->setCurrentRow(page.SelectedModel);
  pnl_modellist->setVisible(page.ModelListVisible);

  ed_description->setText(FromCp1252(page.Description));
  FillList(lb_summary, page.Summary);
  cbMirrorX->setChecked(page.MirrorX);
  cbUseCompression->setChecked(page.UseCompression);
  cbAnimated->setChecked(page.Animated);
  // Cleared before ShowFrameChooser, which sets and clears the flag itself. It is a plain bool and
  // not a counter, so a call made inside this block would drop the guard too early.
  showing_ = false;
  ShowFrameChooser();
  pnl_model->setVisible(page.ModelPanelVisible);
}

// Refills the hidden frame controls from the page state, both after each step and when another
// sequence is selected, since the relative maximum is taken from that state as well.
void Tmodelcompiler::ShowFrameChooser() {
  const PackagePageState& page = package_->Page;
  showing_ = true;
  cb_sequence->clear();
  for (const PackageMeshSequence& sequence : page.SequenceChoices)
    cb_sequence->addItem(FromCp1252(sequence.Name));
  cb_sequence->setCurrentIndex(page.SelectedSequence);
  int relative = 0, absolute = 0;
  ParseInteger(page.RelativeFrame, relative);
  ParseInteger(page.AbsoluteFrame, absolute);
  // The field clamps to its own range of 0 to 9999, so a stored 12000 would show as 9999.
  ed_relativeframe->setValue(relative);
  lbl_relativemax->setText(QString::fromStdString(FrameMaxLabel(page.RelativeFrameMax)));
  ed_absoluteframe->setValue(absolute);
  lbl_absolutemax->setText(QString::fromStdString(FrameMaxLabel(page.AbsoluteFrameMax)));
  // The toggled handler runs in spite of showing_, and it has to: it switches which of the two
  // frame groups is enabled.
  cbAbsoluteFrame->setChecked(page.UseAbsoluteFrame);
  showing_ = false;
}

// Both compile paths come here from inside a RunStep body. The notes are read after the rebuild,
// so they describe the new catalogue, and no box appears when there are none.
void Tmodelcompiler::RebuildCatalogue() {
  RunGuarded(dialogs_, [&] { workspace_.RebuildCatalogue(); });
  if (const std::string notes = workspace_.CatalogueNotes(); !notes.empty())
    dialogs_.MessageBox(notes, "WARNING", MsgIcon::Warning);
}

// ---- External page ----

void Tmodelcompiler::LoadModelFile(const std::string& path) {
  if (path.empty()) return;
  bool loaded = false;
  // The materials belong to the mesh read before. They stay hidden until GetMeshData succeeds, so
  // an old list cannot be compiled while another file is being loaded.
  pnl_materials->hide();
  // An exception leaves loaded at false, so a load that throws and one that returns false both end
  // in the hidden panel below.
  RunStep(TabExternalModel, true, [&] { loaded = external_->LoadModelFile(path); });
  pnl_data->setVisible(loaded);
  if (!loaded) {
    lb_datasummary->clear();
    return;
  }
  FillList(lb_datasummary, external_->Summary());
  // The lower bound of 0 keeps the range valid if the maximum is negative: -1 gives 0 to 0.
  ed_meshnumber->setRange(0, std::max(0, external_->Maximum()));
  ed_meshnumber->setValue(0);
  lbl_meshmax->setText(QString::fromStdString(external_->MaximumLabel()));
  const bool choose = external_->ChooserEnabled();
  ed_meshnumber->setEnabled(choose);
  btn_getmeshdata->setEnabled(choose);
  // With a choice to make, the user picks a number and presses the button. Otherwise the mesh is
  // read at once, with the 0 just set in the field. Focus can be given here because RunStep has
  // enabled the page again.
  if (choose)
    ed_meshnumber->setFocus();
  else
    GetMeshData();
}

void Tmodelcompiler::GetMeshData() {
  bool read = false;
  pnl_materials->hide();
  RunStep(TabExternalModel, true, [&] {
    external_->GetMeshData(ed_meshnumber->value(), mesh_);
    // Reached only if the read did not throw; otherwise the materials panel stays hidden.
    read = true;
  });
  if (!read) return;
  ShowMaterialOrder(0);
  ed_extdescription->setText(FromCp1252(external_->Description()));
  pnl_materials->show();
}

// Refilling loses the selection, so the caller passes the row to select afterwards. With an empty
// list the row 0 passed by GetMeshData selects nothing.
void Tmodelcompiler::ShowMaterialOrder(int selected) {
  lb_materials->clear();
  for (const MaterialSlot& slot : external_->MaterialOrder())
    lb_materials->addItem(FromCp1252(slot.Text));
  if (selected >= 0 && selected < lb_materials->count()) lb_materials->setCurrentRow(selected);
}

void Tmodelcompiler::MoveMaterialUp() {
  const int row = lb_materials->currentRow();
  // The selection follows the material: moving row 2 up selects row 1, so repeated clicks keep
  // moving the same entry. Without a selected entry row is -1, and nothing is redrawn unless the
  // import reports a move.
  if (external_->MoveMaterialUp(row)) ShowMaterialOrder(row - 1);
}

void Tmodelcompiler::MoveMaterialDown() {
  const int row = lb_materials->currentRow();
  // The mirror of moving up: row 2 becomes row 3 and stays selected.
  if (external_->MoveMaterialDown(row)) ShowMaterialOrder(row + 1);
}

void Tmodelcompiler::CompileExternalModel() {
  ExternalCompileOptions options;
  if (!TakeDescription(ed_extdescription, options.Name)) return;
  // The generator reads the package page's boxes for both paths.
  options.MirrorX = cbMirrorX->isChecked();
  options.UseCompression = cbUseCompression->isChecked();
  bool compiled = false;
  RunStep(TabExternalModel, true, [&] {
    // If this throws, the rest of the body is skipped, so the catalogue is not rebuilt and the
    // status never announces the end.
    const GenerationResult result =
        external_->CompileExternalModel(mesh_, options, workspace_.ProgramFolder());
    compiled = true;
    // Noted before the catalogue is rebuilt, so the caller still hears of the extension if the
    // rebuild fails.
    if (result.ExtensionWritten) modelWritten_ = true;
    SetStatus(kStatusReloadingModels);
    RebuildCatalogue();
    SetStatus(kStatusCompilationEnded);
  });
}

bool RunModelCompiler(QWidget* parent, Workspace& workspace, Dialogs& dialogs,
                      const Registry& registry) {
  Tmodelcompiler window(workspace, dialogs, registry, parent);
  // Message boxes belong over the compiler window while it is open.
  auto* boxes = dynamic_cast<QtDialogs*>(&dialogs);
  // Gives the boxes their former parent back on every way out, exceptions included. It is declared
  // after window and so destroyed before it, which means the boxes never keep a pointer to a
  // destroyed window.
  struct Reparent {
    QtDialogs* Boxes;
    QWidget* Parent;
    ~Reparent() {
      if (Boxes) Boxes->SetParent(Parent);
    }
  } restore{boxes, parent};
  if (boxes) boxes->SetParent(&window);
  // The dialog's result is ignored: an extension counts as written whether the user pressed Finish
  // or closed the window.
  window.exec();
  return window.ModelWritten();
}

bool RunModelCompiler(QWidget* parent, Workspace& workspace, Dialogs& dialogs) {
  // The window keeps only a reference to the registry. That holds because the call below does not
  // return until the window is gone.
  const WineRegistry registry;
  return RunModelCompiler(parent, workspace, dialogs, registry);
}

}  // namespace korvane
