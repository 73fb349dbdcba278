/*
 * Builds two small dialogs in code and returns what was typed as plain strings, in code page 1252
 * or, for the bitmap, as a file path. The skin dialog runs from start to finish in Ask: construct,
 * SetValues, exec, Values. The texture dialog must be filled by Prepare before use; it keeps
 * pointers to the caller's section and face history and works on them when the team changes. Both
 * override accept, so input that is refused leaves the dialog open. An event filter also watches
 * the skin code field, to catch a partly filled code when the user moves on.
 */
#include "app/skin_dialogs.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/text_codec.h"
#include "platform/dialogs.h"

namespace korvane {

namespace {

// Face names end up in captions, where "<", ">", "(" and ")" would break the format, and in
// the INT file, where a double quote would.
class FaceValidator : public Cp1252Validator {
 public:
  using Cp1252Validator::Cp1252Validator;
  // Answers Invalid rather than Intermediate, so the line edit refuses the keystroke instead of
  // holding the character until Ok.
  State validate(QString& input, int& pos) const override {
    // The test below 128 must come before the cast to char: U+013C would otherwise be cut to 0x3C,
    // which is "<", and a harmless letter refused.
    for (QChar c : input)
      if (c.unicode() < 128 && IsForbiddenFaceCharacter(static_cast<char>(c.unicode())))
        return Invalid;
    return Cp1252Validator::validate(input, pos);
  }
};

QPushButton* NewButton(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// Text that cannot be converted comes back as an empty string, without a message.
std::string EditText(const QString& text) {
  // The validators keep the fields within code page 1252.
  return ToCp1252(text).value_or(std::string());
}

}  // namespace

Tfrm_newgroup::Tfrm_newgroup(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName("frm_newgroup");
  setWindowTitle("New Skin");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  auto* form = new QFormLayout;
  form->setContentsMargins(0, 0, 0, 0);
  form->setVerticalSpacing(3);
  edt_description = new QLineEdit(this);
  edt_description->setObjectName("edt_description");
  edt_description->setValidator(new Cp1252Validator(edt_description));
  edt_code = new QLineEdit(this);
  edt_code->setObjectName("edt_code");
  // Four positions, each a letter or digit when filled; blanks show as "_".
  edt_code->setInputMask(kCodeMask);
  edt_code->setMaximumWidth(60);
  // The filter lets the dialog see the field's focus events without a QLineEdit subclass.
  edt_code->installEventFilter(this);
  form->addRow("Skin Description:", edt_description);
  form->addRow("Skin 4 letter code:", edt_code);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok = NewButton("Ok", "btn_ok", this);
  btn_ok->setDefault(true);
  btn_cancel = NewButton("Cancel", "btn_cancel", this);
  // Cancel must not take the focus: leaving a half-filled code would be refused first.
  btn_cancel->setFocusPolicy(Qt::NoFocus);
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  layout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(301, 104);
  // Four spaces stand for an empty code, the same form in which Values returns a field nobody has
  // typed in.
  SetValues({"", "    "});
}

// Fills both fields and picks the kind of code field that suits the value: "ab 1" keeps the mask,
// while "ab-1" fails the test on "-" and is shown in a plain field.
void Tfrm_newgroup::SetValues(const SkinDialogValues& values) {
  edt_description->setText(FromCp1252(values.Description));
  // A code the mask cannot show (made by an import from any file name) is shown as it is.
  const bool maskable = std::all_of(values.Code.begin(), values.Code.end(), [](char c) {
    return c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  // The mask has to be settled before the text, because it decides which characters the field
  // accepts. Removing it also removes its length limit, so the limit of four is set again next.
  edt_code->setInputMask(maskable ? kCodeMask : "");
  edt_code->setMaxLength(4);
  edt_code->setText(FromCp1252(values.Code));
  edt_code->setCursorPosition(0);
  edt_description->setFocus();
}

SkinDialogValues Tfrm_newgroup::Values() const {
  SkinDialogValues values;
  values.Description = EditText(edt_description->text());
  // With the mask on, displayText keeps the blanks in place and text would drop them: a field
  // showing "a_1_" gives "a 1 ", not "a1". Without the mask an underscore is a real character, so
  // the text is taken unchanged.
  values.Code = edt_code->inputMask().isEmpty()
                    ? EditText(edt_code->text())
                    : EditText(edt_code->displayText().replace('_', ' '));
  return values;
}

std::optional<SkinDialogValues> Tfrm_newgroup::Ask(Dialogs& dialogs, QWidget* parent,
                                                   const SkinDialogValues& initial, bool editing) {
  Tfrm_newgroup dialog(dialogs, parent);
  dialog.setWindowTitle(editing ? "Edit Skin" : "New Skin");
  dialog.SetValues(initial);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Values();
}

// Counts the positions that are neither "_" nor a space: "ab__" gives 2 and is partly filled,
// while "____" (0) and "abcd" (4) are not. An empty code therefore passes.
bool Tfrm_newgroup::CodePartlyFilled() const {
  const QString shown = edt_code->displayText();
  const auto filled = shown.size() - shown.count('_') - shown.count(' ');
  return filled > 0 && filled < 4;
}

void Tfrm_newgroup::RefuseCode() {
  // While the message is open the focus moves about; the flag keeps eventFilter from queueing
  // another refusal for that.
  refusing_ = true;
  dialogs_.MessageBox(kInvalidCode, "Korvane", MsgIcon::Error);
  refusing_ = false;
  edt_code->setFocus(Qt::OtherFocusReason);
}

bool Tfrm_newgroup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_code && event->type() == QEvent::FocusIn) {
    // An empty code is typed from its first position, wherever the cursor was.
    QTimer::singleShot(0, this, [this] {
      // Runs once the event that brought the focus is over, since a mouse click places the cursor
      // after FocusIn and would undo this.
      if (edt_code->displayText().count('_') == 4) edt_code->setCursorPosition(0);
    });
  }
  if (watched == edt_code && event->type() == QEvent::FocusOut && !refusing_) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Only the user moving on within the dialog leaves the field.
    const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    // Delayed until the focus change is complete; RefuseCode opens a message box and then takes
    // the focus back, which should not happen inside the change itself.
    if (leaving && CodePartlyFilled()) QTimer::singleShot(0, this, [this] { RefuseCode(); });
  }
  return QDialog::eventFilter(watched, event);
}

void Tfrm_newgroup::accept() {
  // Enter in the code field closes without leaving it first.
  if (edt_code->hasFocus() && CodePartlyFilled()) {
    RefuseCode();
    return;
  }
  QDialog::accept();
}

Tfrm_newtexture::Tfrm_newtexture(Dialogs& dialogs, Browser browse, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), browse_(std::move(browse)) {
  setObjectName("frm_newtexture");
  setWindowTitle("New Texture");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(8);
  auto* form = new QFormLayout;
  form->setContentsMargins(0, 0, 0, 0);
  form->setVerticalSpacing(4);

  auto* bitmapRow = new QHBoxLayout;
  bitmapRow->setSpacing(2);
  edt_bitmap = new QLineEdit(this);
  edt_bitmap->setObjectName("edt_bitmap");
  btn_browse = new QToolButton(this);
  btn_browse->setObjectName("btn_browse");
  btn_browse->setText("...");
  btn_browse->setToolTip("Select Texture file");
  bitmapRow->addWidget(edt_bitmap, 1);
  bitmapRow->addWidget(btn_browse);
  form->addRow("Texture Bitmap:", bitmapRow);

  cb_team = new QComboBox(this);
  cb_team->setObjectName("cb_team");
  form->addRow("Team:", cb_team);
  cb_face = new QComboBox(this);
  cb_face->setObjectName("cb_face");
  cb_face->setEditable(true);
  // Typed names are not added to the list by Enter; its entries come from the face history through
  // ShowFaces.
  cb_face->setInsertPolicy(QComboBox::NoInsert);
  cb_face->lineEdit()->setValidator(new FaceValidator(cb_face));
  form->addRow("Face Name:", cb_face);
  layout->addLayout(form, 1);

  auto* buttons = new QVBoxLayout;
  btn_ok = NewButton("Ok", "btn_ok", this);
  btn_ok->setDefault(true);
  btn_cancel = NewButton("Cancel", "btn_cancel", this);
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_browse, &QToolButton::clicked, this, [this] {
    // Without a browser function the button does nothing, and a cancelled choice leaves the field
    // as it was.
    if (!browse_) return;
    if (auto file = browse_(Bitmap())) edt_bitmap->setText(PathToQString(*file));
  });
  connect(cb_team, &QComboBox::currentIndexChanged, this, [this] {
    // faces_ is null until Prepare has run, and with the face field disabled there is no list to
    // renew.
    if (!faces_ || !cb_face->isEnabled()) return;
    GatherFaces(section_, *faces_);
    ShowFaces();
  });
  setFixedSize(376, 125);
}

// Keeps section and faces as plain pointers without owning them, so both must stay alive for as
// long as the dialog can be used.
void Tfrm_newtexture::Prepare(const TextureDialogSetup& setup, TreeNode* section,
                              FaceHistory& faces) {
  section_ = section;
  faces_ = &faces;
  setWindowTitle(FromCp1252(setup.Title));
  edt_bitmap->setText(PathToQString(setup.Bitmap));
  edt_bitmap->setEnabled(setup.BitmapEnabled);
  btn_browse->setEnabled(setup.BitmapEnabled);

  {
    // Refilling the list would otherwise emit currentIndexChanged and gather faces for a
    // half-filled team list, as faces_ is already set here.
    const QSignalBlocker quiet(cb_team);
    cb_team->clear();
    for (const std::string& team : setup.Teams) cb_team->addItem(FromCp1252(team));
    cb_team->setCurrentIndex(setup.TeamIndex);
  }
  cb_team->setEnabled(setup.TeamsEnabled);

  ShowFaces();
  cb_face->setEnabled(setup.FaceEnabled);
  if (setup.FaceEnabled && setup.FaceIndex >= 0 && setup.FaceIndex < cb_face->count())
    cb_face->setCurrentIndex(setup.FaceIndex);
  else
    cb_face->setCurrentIndex(-1);
  // Must follow the index: selecting an entry in an editable combo box overwrites the text being
  // edited.
  cb_face->setEditText(setup.FaceEnabled ? FromCp1252(setup.Face) : QString());
  (setup.BitmapEnabled ? static_cast<QWidget*>(edt_bitmap) : cb_team)->setFocus();
}

// Rebuilds the list from the history without losing what is typed: clear empties the edit field
// too, so the text is saved first and put back last. A name not in the list gets index -1 but
// keeps its text.
void Tfrm_newtexture::ShowFaces() {
  if (!faces_) return;
  const QString text = cb_face->currentText();
  const QSignalBlocker quiet(cb_face);
  cb_face->clear();
  for (const std::string& face : faces_->Faces) cb_face->addItem(FromCp1252(face));
  cb_face->setCurrentIndex(cb_face->findText(text, Qt::MatchExactly));
  cb_face->setEditText(text);
}

std::string Tfrm_newtexture::Bitmap() const {
  return QStringToPath(edt_bitmap->text());
}

std::string Tfrm_newtexture::TeamText() const {
  return EditText(cb_team->currentText());
}

std::string Tfrm_newtexture::FaceText() const {
  // A disabled face field counts as empty, whatever text it may hold.
  return cb_face->isEnabled() ? EditText(cb_face->currentText()) : std::string();
}

void Tfrm_newtexture::accept() {
  if (auto refusal = ValidateTextureDialog(Bitmap(), FaceText())) {
    dialogs_.MessageBox(*refusal, "ERROR", MsgIcon::None);
    return;
  }
  QDialog::accept();
}

}  // namespace korvane
