// File > "Skin Library...": the library window over the game folder, and the skin chosen in it
// opened through the same path as "Open Skin Package...".
#include <QCoreApplication>
#include <QFileInfo>

#include "app/main_window.h"
#include "app/skin_library_window.h"
#include "app/skin_model_dialog.h"
#include "app/text_codec.h"
#include "project/workspace.h"
#include "skinimport/open_skin_package.h"

namespace korvane {

namespace {

// korvane-cli beside this program (it runs the renderer), else the one on the PATH.
std::string CliProgram() {
  const QString beside = QCoreApplication::applicationDirPath() + "/korvane-cli";
  return QFileInfo(beside).isExecutable() ? QStringToPath(beside) : std::string("korvane-cli");
}

}  // namespace

void Tmain_unificada::SkinLibraryCommand() {
  SkinLibraryWindow::Settings settings;
  settings.GameFolder = workspace_->GameFolder;
  settings.Thumbnails.ProgramFolder = workspace_->ProgramFolder();
  settings.Thumbnails.CacheFolder = ProgramCacheFolder();
  settings.Thumbnails.CliProgram = CliProgram();
  settings.Thumbnails.Width = 128;
  settings.Thumbnails.Height = 160;
  SkinLibraryWindow library(settings, this);
  std::optional<SkinPackageSource> chosen;
  library.OnOpen = [&](const LibrarySkin& skin) {
    chosen = SkinPackageSource{skin.Location.File, skin.Location.Member};
    library.accept();
  };
  library.exec();
  if (chosen) OpenSkinPackageCommand(*chosen);
}

}  // namespace korvane
