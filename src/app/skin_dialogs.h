// The skin dialog "New Skin" (description and a masked four-letter code) and the texture
// dialog "New Texture"/"Edit Texture" (bitmap file, team, face). They only collect input;
// the core's skin commands decide what it means.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "project/skin_commands.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvane {

class Dialogs;

class Tfrm_newgroup : public QDialog {
  Q_OBJECT

 public:
  Tfrm_newgroup(Dialogs& dialogs, QWidget* parent);

  void SetValues(const SkinDialogValues& values);
  // The code with its blanks as spaces, as the four-position field holds it.
  SkinDialogValues Values() const;
  // Shows the dialog filled with initial, titled "Edit Skin" when editing; nullopt when
  // cancelled.
  static std::optional<SkinDialogValues> Ask(Dialogs& dialogs, QWidget* parent,
                                             const SkinDialogValues& initial, bool editing = false);

  QLineEdit* edt_description = nullptr;
  QLineEdit* edt_code = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  static constexpr const char* kCodeMask = "NNNN;_";
  static constexpr const char* kInvalidCode =
      "Invalid input value.  Use escape key to abandon changes";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void accept() override;

 private:
  // Some but not all four positions filled.
  bool CodePartlyFilled() const;
  void RefuseCode();

  Dialogs& dialogs_;
  bool refusing_ = false;
};

class Tfrm_newtexture : public QDialog {
  Q_OBJECT

 public:
  // browse opens the picture dialog with the current path; nothing when cancelled.
  using Browser = std::function<std::optional<std::string>(const std::string& current)>;
  Tfrm_newtexture(Dialogs& dialogs, Browser browse, QWidget* parent);

  // Fills the dialog for one use. section: the section node it works on; faces: the run's
  // face list, which a change of team gathers into again.
  void Prepare(const TextureDialogSetup& setup, TreeNode* section, FaceHistory& faces);
  std::string Bitmap() const;
  std::string TeamText() const;
  std::string FaceText() const;

  QLineEdit* edt_bitmap = nullptr;
  QToolButton* btn_browse = nullptr;
  QComboBox* cb_team = nullptr;
  QComboBox* cb_face = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

 protected:
  void accept() override;

 private:
  void ShowFaces();

  Dialogs& dialogs_;
  Browser browse_;
  TreeNode* section_ = nullptr;
  FaceHistory* faces_ = nullptr;
};

}  // namespace korvane
