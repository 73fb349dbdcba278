/*
 * Lists skins in a grid and fills in their pictures while a worker thread reads and draws. Start
 * launches the worker, which touches no widget: it posts ShowList, then a ShowPicture for each
 * result and finally WorkDone to the window's thread as queued calls. Each run carries a
 * generation number, and calls from an earlier run are dropped by comparing it. skins_, entries_
 * and items_ share one index, also stored in each grid item, and jobs_ maps a job number to a skin
 * and view. Filtering hides items instead of removing them, which keeps these indexes valid.
 */
#include "app/skin_library_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/text_codec.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "skinlibrary/skin_library.h"
#include "util/strings.h"

namespace korvane {

namespace {

constexpr const char* kAllModels = "All models";
constexpr const char* kTeamNames[4] = {"Red", "Blue", "Green", "Gold"};

QString Text(const std::string& cp1252) {
  return DisplayText(cp1252);
}

QString Escaped(const std::string& cp1252) {
  return Text(cp1252).toHtmlEscaped();
}

// What stands in a grid cell until the picture is drawn, or for good when it cannot be.
QIcon Placeholder(int width, int height, const QString& text) {
  QPixmap pixmap(width, height);
  pixmap.fill(QColor(60, 60, 60));
  QPainter painter(&pixmap);
  painter.setPen(QColor(200, 200, 200));
  painter.drawText(pixmap.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
  return QIcon(pixmap);
}

// Names a view by its team, else by its face, else by the skin. Team 1 gives "Blue team"; a team
// outside 0 to 3 goes on to the face, where a missing description is replaced by the key.
std::string ViewName(const LibrarySkin& skin, const ThumbnailView& view) {
  if (view.Team >= 0 && view.Team < 4) return std::string(kTeamNames[view.Team]) + " team";
  for (const LibraryFace& f : skin.Faces)
    if (f.Key == view.Face) return f.Description.empty() ? f.Key : f.Description;
  return skin.Description.empty() ? skin.Code : skin.Description;
}

// Finds the text anywhere in a field, ignoring case; an empty text matches every skin. One
// matching face is enough to keep the whole skin.
bool Matches(const LibrarySkin& s, const std::string& text) {
  if (text.empty()) return true;
  const std::string wanted = LowerCase(text);
  auto has = [&](const std::string& field) {
    return LowerCase(field).find(wanted) != std::string::npos;
  };
  if (has(s.Description) || has(s.Code) || has(s.Package) || has(s.ModelName)) return true;
  for (const LibraryFace& f : s.Faces)
    if (has(f.Description) || has(f.Key)) return true;
  return false;
}

}  // namespace

SkinLibraryWindow::SkinLibraryWindow(Settings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
  setObjectName("SkinLibrary");
  setWindowTitle("Skin Library");
  resize(900, 640);
  ModelFilter = new QComboBox(this);
  ModelFilter->setObjectName("ModelFilter");
  ModelFilter->addItem(kAllModels);
  TextFilter = new QLineEdit(this);
  TextFilter->setObjectName("TextFilter");
  TextFilter->setPlaceholderText("Filter by description, code, face or package");
  TextFilter->setClearButtonEnabled(true);
  ArchivesButton = new QPushButton("Add Archives...", this);
  ArchivesButton->setObjectName("AddArchives");
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Model:", this));
  top->addWidget(ModelFilter);
  top->addWidget(TextFilter, 1);
  top->addWidget(ArchivesButton);

  Grid = new QListWidget(this);
  Grid->setObjectName("SkinGrid");
  Grid->setViewMode(QListView::IconMode);
  Grid->setResizeMode(QListView::Adjust);
  Grid->setMovement(QListView::Static);
  Grid->setUniformItemSizes(true);
  Grid->setWordWrap(true);
  const int w = settings_.Thumbnails.Width, h = settings_.Thumbnails.Height;
  Grid->setIconSize(QSize(w, h));
  // A cell is wider and taller than its picture to leave room for the text: a 128 by 160 picture
  // gets a cell of 152 by 220.
  Grid->setGridSize(QSize(std::max(w + 24, 150), h + 60));
  Grid->setSpacing(4);

  Status = new QLabel(this);
  Status->setObjectName("LibraryStatus");
  OpenButton = new QPushButton("Open as Project", this);
  OpenButton->setObjectName("OpenAsProject");
  OpenButton->setEnabled(false);
  auto* close = new QPushButton("Close", this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Status, 1);
  bottom->addWidget(OpenButton);
  bottom->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Grid, 1);
  layout->addLayout(bottom);

  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenSelected(); });
  connect(Grid, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { OpenSelected(); });
  connect(Grid, &QListWidget::itemSelectionChanged, this, [this] {
    const auto selected = Grid->selectedItems();
    // An item hidden by the filter can still be selected, so being visible is tested as well. The
    // item's user data is its position in skins_.
    OpenButton->setEnabled(
        !selected.isEmpty() && !selected.front()->isHidden() &&
        skins_[selected.front()->data(Qt::UserRole).toULongLong()].ModelInstalled());
  });
  connect(ModelFilter, &QComboBox::currentTextChanged, this, [this] { ApplyFilter(); });
  connect(TextFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(ArchivesButton, &QPushButton::clicked, this, [this] { AskArchives(); });
  Start();
}

// The worker uses this window and its stop_ flag, so it has to end before the members are
// destroyed.
SkinLibraryWindow::~SkinLibraryWindow() {
  Stop();
}

// Raises the flag, waits for the worker and lowers the flag for the next run. The wait blocks the
// calling thread, but cannot deadlock on the worker's calls to the window, because those are
// queued rather than waited for.
void SkinLibraryWindow::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  stop_ = false;
}

// Reads everything again, the game folder and the archives added earlier included.
void SkinLibraryWindow::AddArchives(const std::vector<std::string>& archives) {
  archives_.insert(archives_.end(), archives.begin(), archives.end());
  Start();
}

std::vector<std::string> SkinLibraryWindow::Pictures(size_t skin) const {
  return skin < entries_.size() ? entries_[skin].Pictures : std::vector<std::string>{};
}

void SkinLibraryWindow::Start() {
  // The previous thread must be joined first: assigning to a std::thread that is still joinable
  // ends the program.
  Stop();
  const unsigned generation = ++generation_;
  working_ = true;
  Status->setText("Reading the skins...");
  // The worker gets copies of the folder, archives and settings, so later changes to the members
  // do not race with it.
  worker_ = std::thread([this, generation, game = settings_.GameFolder, archives = archives_,
                         thumbnails = settings_.Thumbnails] {
    // Its own catalogue: the window's may be rebuilt meanwhile.
    ModelCatalogue catalogue;
    catalogue.SkipBroken = true;
    TModelo current;
    // If the catalogue cannot be built, the skins are still read, with the catalogue as the
    // failure left it.
    try {
      RebuildCatalogue(catalogue, current, thumbnails.ProgramFolder, false);
    } catch (const std::exception&) {
    }
    auto library = std::make_shared<SkinLibrary>(ReadGameSkins(game, catalogue));
    if (!archives.empty()) {
      SkinLibrary more = ReadArchiveSkins(archives, catalogue);
      library->Skins.insert(library->Skins.end(), more.Skins.begin(), more.Skins.end());
      library->Notes.insert(library->Notes.end(), more.Notes.begin(), more.Notes.end());
    }
    // The jobs must be numbered in the same order as in ShowList, skin by skin and view by view,
    // because ShowPicture finds its skin by job number alone.
    std::vector<ThumbnailJob> jobs;
    for (const LibrarySkin& s : library->Skins)
      for (const ThumbnailView& v : ViewsOf(s)) jobs.push_back({s, v});
    // Posted before drawing starts; queued calls arrive in order, so the list is in place before
    // its first picture.
    QMetaObject::invokeMethod(
        this, [this, library, generation] { ShowList(library, generation); }, Qt::QueuedConnection);
    if (stop_) return;
    try {
      MakeThumbnails(
          thumbnails, jobs,
          [this, generation](size_t job, const std::string& picture, const std::string&) {
            QMetaObject::invokeMethod(
                this, [this, job, picture, generation] { ShowPicture(job, picture, generation); },
                Qt::QueuedConnection);
          },
          &stop_);
    } catch (const std::exception&) {
      // No renderer: the skins stay listed with their placeholders.
    }
    QMetaObject::invokeMethod(
        this, [this, generation] { WorkDone(generation); }, Qt::QueuedConnection);
  });
}

void SkinLibraryWindow::ShowList(std::shared_ptr<SkinLibrary> library, unsigned generation) {
  // A newer run has started since this was posted, so its list would be out of date.
  if (generation != generation_) return;
  skins_ = library->Skins;
  entries_.clear();
  jobs_.clear();
  items_.clear();
  drawn_ = 0;
  Grid->clear();
  const int w = settings_.Thumbnails.Width, h = settings_.Thumbnails.Height;
  const QIcon waiting = Placeholder(w, h, "drawing...");
  const QIcon noModel = Placeholder(w, h, "model not installed");
  std::set<QString> models;
  for (size_t i = 0; i < skins_.size(); ++i) {
    const LibrarySkin& s = skins_[i];
    Entry entry;
    entry.Views = ViewsOf(s);
    entry.Pictures.resize(entry.Views.size());
    // Two skins with two views and one view give (0,0), (0,1), (1,0); job 2 is then the first view
    // of skin 1.
    for (size_t v = 0; v < entry.Views.size(); ++v) jobs_.push_back({i, v});
    entries_.push_back(std::move(entry));
    QString text = Text(s.Description.empty() ? s.Code : s.Description) + "\n" + Text(s.ModelName);
    if (!s.ModelInstalled()) text += "\nmodel not installed";
    // Passing Grid to the constructor inserts the item and gives the grid ownership; items_ only
    // borrows the pointers until Grid->clear.
    auto* item = new QListWidgetItem(s.ModelInstalled() ? waiting : noModel, text, Grid);
    item->setData(Qt::UserRole, static_cast<qulonglong>(i));
    items_.push_back(item);
    models.insert(Text(s.ModelName));
    // Comes last in the loop, as the tip reads skins_, entries_ and items_ at this index.
    UpdateTip(i);
  }
  const QString chosen = ModelFilter->currentText();
  // Refilling the list would run ApplyFilter on every change of text. It is run once below, after
  // the user's model has been chosen again if it is still listed.
  ModelFilter->blockSignals(true);
  ModelFilter->clear();
  ModelFilter->addItem(kAllModels);
  for (const QString& m : models) ModelFilter->addItem(m);
  ModelFilter->setCurrentText(models.count(chosen) ? chosen : QString(kAllModels));
  ModelFilter->blockSignals(false);
  ApplyFilter();
  Status->setText(QString("%1 skins; drawing their pictures...").arg(skins_.size()));
  if (!library->Notes.empty()) Status->setToolTip(Text(library->Notes.front()));
}

void SkinLibraryWindow::ShowPicture(size_t job, const std::string& picture, unsigned generation) {
  if (generation != generation_ || job >= jobs_.size()) return;
  const auto [skin, view] = jobs_[job];
  // Counts finished jobs, including those that produced no picture.
  ++drawn_;
  if (picture.empty()) return;
  entries_[skin].Pictures[view] = picture;
  // The first view is the picture in the grid; the others appear only in the tooltip. A file that
  // cannot be loaded leaves the placeholder in place.
  if (view == 0) {
    QPixmap pixmap(QString::fromStdString(picture));
    if (!pixmap.isNull()) items_[skin]->setIcon(QIcon(pixmap));
  }
  UpdateTip(skin);
}

void SkinLibraryWindow::WorkDone(unsigned generation) {
  if (generation != generation_) return;
  working_ = false;
  Status->setText(QString("%1 skins").arg(skins_.size()));
}

// Builds the tip as rich text, which is why names are escaped: a "<" in one would be read as
// markup. Views start at 1, since the grid already shows view 0, and are half size: 128 by 160
// becomes 64 by 80. A view not drawn yet shows just its name.
void SkinLibraryWindow::UpdateTip(size_t i) {
  const LibrarySkin& s = skins_[i];
  QString tip = "<b>" + Escaped(s.Description.empty() ? s.Code : s.Description) + "</b> (" +
                Escaped(s.Code) + ")<br>" + Escaped(s.ModelName) + " &middot; " +
                Escaped(s.Package) + "<br>" + Escaped(s.State());
  const Entry& entry = entries_[i];
  QString views;
  for (size_t v = 1; v < entry.Views.size(); ++v) {
    views += "<td align=center>";
    if (!entry.Pictures[v].empty())
      views += "<img src=\"" + QString::fromStdString(entry.Pictures[v]).toHtmlEscaped() +
               "\" width=" + QString::number(settings_.Thumbnails.Width / 2) +
               " height=" + QString::number(settings_.Thumbnails.Height / 2) + "><br>";
    views += Escaped(ViewName(s, entry.Views[v])) + "</td>";
  }
  if (!views.isEmpty()) tip += "<table><tr>" + views + "</tr></table>";
  items_[i]->setToolTip(tip);
}

void SkinLibraryWindow::ApplyFilter() {
  const QString model = ModelFilter->currentText();
  // Characters the code page lacks match nothing a package can hold.
  const std::string text = ToCp1252(TextFilter->text()).value_or("\x01");
  for (size_t i = 0; i < items_.size(); ++i) {
    const bool modelFits = model == kAllModels || Text(skins_[i].ModelName) == model;
    items_[i]->setHidden(!modelFits || !Matches(skins_[i], text));
  }
}

void SkinLibraryWindow::OpenSelected() {
  const auto selected = Grid->selectedItems();
  if (selected.isEmpty() || selected.front()->isHidden()) return;
  const LibrarySkin& skin = skins_[selected.front()->data(Qt::UserRole).toULongLong()];
  if (!skin.ModelInstalled() || !OnOpen) return;
  // Copied because skin refers into skins_, which a new list would replace while the handler runs.
  const LibrarySkin chosen = skin;
  // Ends the background drawing before the handler takes over.
  Stop();
  OnOpen(chosen);
}

void SkinLibraryWindow::AskArchives() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, "Add Skin Archives", QString(), "Skin Archives (*.zip *.umod);;All Files (*)");
  std::vector<std::string> chosen;
  for (const QString& f : files) chosen.push_back(f.toStdString());
  // Cancelling the file dialog gives no files, and the list is then not read again.
  if (!chosen.empty()) AddArchives(chosen);
}

}  // namespace korvane
