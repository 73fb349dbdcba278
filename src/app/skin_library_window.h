// File > "Skin Library...": every skin the game folder offers (and those of archives added),
// each drawn on its model, filtered by model and text; double-click or "Open as Project"
// opens one as a new project. The list is read and the pictures drawn in the background, so
// the window answers at once however many skins there are.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "skinlibrary/skin_thumbnails.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace korvane {

struct SkinLibrary;

class SkinLibraryWindow : public QDialog {
  Q_OBJECT

 public:
  struct Settings {
    std::string GameFolder;
    ThumbnailSettings Thumbnails;  // its ProgramFolder holds the models
  };
  explicit SkinLibraryWindow(Settings settings, QWidget* parent = nullptr);
  // Stops the background work and waits for it.
  ~SkinLibraryWindow() override;

  // Told when the user opens a skin; the window closes afterwards.
  std::function<void(const LibrarySkin&)> OnOpen;

  // Adds the skins of these archives (.zip, .umod) to the list.
  void AddArchives(const std::vector<std::string>& archives);
  const std::vector<LibrarySkin>& Skins() const { return skins_; }
  // Whether the list is still being read or pictures are still being drawn.
  bool Working() const { return working_; }
  // The thumbnail file of each view of a skin drawn so far ("" while not drawn).
  std::vector<std::string> Pictures(size_t skin) const;

  QComboBox* ModelFilter = nullptr;
  QLineEdit* TextFilter = nullptr;
  QListWidget* Grid = nullptr;
  QPushButton* OpenButton = nullptr;
  QPushButton* ArchivesButton = nullptr;
  QLabel* Status = nullptr;

 private:
  struct Entry {
    std::vector<ThumbnailView> Views;
    std::vector<std::string> Pictures;
  };
  void Start();
  void Stop();
  void ShowList(std::shared_ptr<SkinLibrary> library, unsigned generation);
  void ShowPicture(size_t job, const std::string& picture, unsigned generation);
  void WorkDone(unsigned generation);
  void ApplyFilter();
  void UpdateTip(size_t skin);
  void OpenSelected();
  void AskArchives();

  Settings settings_;
  std::vector<std::string> archives_;
  std::vector<LibrarySkin> skins_;
  std::vector<Entry> entries_;
  std::vector<std::pair<size_t, size_t>> jobs_;  // (skin, view) of each thumbnail job
  std::vector<QListWidgetItem*> items_;
  size_t drawn_ = 0;
  bool working_ = false;
  unsigned generation_ = 0;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace korvane
