// The main window's tool bar and the editor's keyboard shortcuts: the paint tools, the
// texture's Save, Revert and Undo, and the project commands, each with its caption beside
// its icon and its shortcut in the tooltip.
#include <QAction>
#include <QActionGroup>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/texture_editor_panel.h"

namespace korvane {

namespace {

// Fills the tool bar and registers the window-wide shortcuts, once, while the window is being
// built. It must run after the menus and the layout exist, because it looks up project commands by
// id and reads the editor panel's buttons. The actions made here go into actions_ under an id, and
// their triggers are passed on to the editor panel. UpdateToolBar later finds them again through
// paintTools_ and those ids to enable or disable them.
void ShowShortcutInTooltip(QAction* action, const QString& hint) {
  const QKeySequence key = action->shortcut();
  // Hint "Brush" with key B gives "Brush (B)". The text is fixed at this call, so the shortcut has
  // to be set first.
  action->setToolTip(key.isEmpty() ? hint
                                   : hint + " (" + key.toString(QKeySequence::NativeText) + ")");
}

}  // namespace

void Tmain_unificada::CreateToolBar() {
  TextureEditorPanel* editor = EditorPage->EditorPanel;
  ToolBarMain = addToolBar("Tools");
  ToolBarMain->setObjectName("ToolBarMain");
  ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBarMain->setIconSize(QSize(16, 16));

  paintTools_ = new QActionGroup(this);
  paintTools_->setExclusive(true);
  const char* const keys[] = {"B", "T", "L", "D", "P"};
  const char* const names[] = {"Brush", "Tint", "Lighten", "Darken", "Picker"};
  // The index is the tool's number everywhere: for its icon, for SelectTool and for its place in
  // paintTools_. Both arrays must keep the same order.
  for (int i = 0; i < 5; ++i) {
    QAction* tool = ToolBarMain->addAction(PaintToolIcon(i, palette()), names[i]);
    tool->setObjectName(QString("act_") + names[i]);
    // "Brush" is registered as "tool.brush", while its object name stays "act_Brush".
    actions_.Add("tool." + QString(names[i]).toLower().toStdString(), tool);
    tool->setCheckable(true);
    tool->setShortcut(QKeySequence(keys[i]));
    ShowShortcutInTooltip(tool, i == 4 ? QString("Picker (hold Alt with any tool)") : names[i]);
    paintTools_->addAction(tool);
    connect(tool, &QAction::triggered, this, [editor, i] { editor->SelectTool(i); });
  }
  paintTools_->actions().front()->setChecked(true);
  // When the editor changes tool itself, only the check mark follows. setChecked does not emit
  // triggered, so SelectTool is not called back. The index must lie within the group, 0 to 4.
  connect(editor, &TextureEditorPanel::ToolChanged, this,
          [this](int index) { paintTools_->actions().at(index)->setChecked(true); });

  ToolBarMain->addSeparator();
  const struct {
    const char* Id;
    const char* Caption;
    const char* Name;
    QStyle::StandardPixmap Icon;
    QToolButton* Button;
    QKeySequence Key;
  } buttons[] = {
      {"texture.save", "Save", "act_savetexture", QStyle::SP_DialogSaveButton, editor->btn_save,
       QKeySequence("Ctrl+S")},
      {"texture.revert",
       "Revert",
       "act_reverttexture",
       QStyle::SP_BrowserReload,
       editor->btn_revert,
       {}},
      {"texture.undo", "Undo", "act_undotexture", QStyle::SP_ArrowBack, editor->btn_undo, {}},
  };
  for (const auto& b : buttons) {
    QAction* action = ToolBarMain->addAction(style()->standardIcon(b.Icon), b.Caption);
    action->setObjectName(b.Name);
    action->setShortcut(b.Key);
    ShowShortcutInTooltip(action, b.Button->toolTip());
    QToolButton* button = b.Button;
    // Clicking the panel's own button keeps one path for both, and a disabled button ignores the
    // click. A button hidden inside its window is skipped. The pointer is captured by value
    // because the array is gone when the action fires.
    connect(action, &QAction::triggered, this, [button] {
      if (button->isVisibleTo(button->window())) button->click();
    });
    actions_.Add(b.Id, action);
  }

  ToolBarMain->addSeparator();
  const struct {
    const char* Id;
    QStyle::StandardPixmap Icon;
  } commands[] = {
      {"file.new", QStyle::SP_FileIcon},       {"file.open", QStyle::SP_DialogOpenButton},
      {"file.save", QStyle::SP_DriveFDIcon},   {"textures.import", QStyle::SP_FileDialogNewFolder},
      {"compile.files", QStyle::SP_MediaPlay}, {"compile.install", QStyle::SP_DialogApplyButton}};
  for (const auto& c : commands) {
    QAction* command = Action(c.Id);
    command->setIcon(style()->standardIcon(c.Icon));
    ToolBarMain->addAction(command);
    ShowShortcutInTooltip(command, command->iconText());
  }
  // Short captions on the bar; the menu keeps the full ones.
  const struct {
    const char* Id;
    const char* Caption;
  } shortCaptions[] = {{"compile.files", "Compile"}, {"compile.install", "Install"}};
  for (const auto& c : shortCaptions) {
    QAction* command = Action(c.Id);
    // From here iconText() returns the short caption, so the tooltip is made again from the full
    // text. remove() works on a copy and leaves the menu's text alone.
    command->setIconText(c.Caption);
    ShowShortcutInTooltip(command, command->text().remove("..."));
  }

  // Brush size from the keyboard, anywhere in the window.
  const struct {
    const char* Key;
    int Steps;
    const char* Name;
    const char* Id;
  } sizes[] = {{"[", -1, "act_brushsmaller", "brush.smaller"},
               {"]", 1, "act_brushlarger", "brush.larger"}};
  for (const auto& s : sizes) {
    auto* action = new QAction(this);
    action->setObjectName(s.Name);
    action->setShortcut(QKeySequence(s.Key));
    const int steps = s.Steps;
    connect(action, &QAction::triggered, this, [editor, steps] { editor->StepBrushSize(steps); });
    // These actions sit on no menu or bar here; adding them to the window is what makes their keys
    // work.
    addAction(action);
    actions_.Add(s.Id, action);
  }
  // Nothing to paint until a project shows a texture.
  UpdateToolBar();
}

// The paint tools follow EditableTexture alone; the three texture commands also need the editor
// panel enabled. A disabled action's shortcut does nothing either.
void Tmain_unificada::UpdateToolBar() {
  const bool texture = EditorPage->EditorPanel->isEnabled();
  for (QAction* tool : paintTools_->actions()) tool->setEnabled(EditableTexture);
  for (const char* id : {"texture.save", "texture.revert", "texture.undo"})
    Action(id)->setEnabled(texture && EditableTexture);
}

}  // namespace korvane
