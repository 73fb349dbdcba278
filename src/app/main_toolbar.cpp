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

// Builds the window's tool bar and keeps its buttons in step with the editor. Paint tools call the
// editor panel directly, and the panel's ToolChanged signal moves the check mark back. Save,
// Revert and Undo click the panel's own buttons, while the project commands are the menu's actions
// placed on the bar as well. UpdateToolBar then greys the texture actions by the state of the
// panel and the selected texture.
void ShowShortcutInTooltip(QAction* action, const QString& hint) {
  // Reads the shortcut as it is now, so callers set the shortcut first. With Ctrl+S the hint gains
  // " (Ctrl+S)"; without a shortcut it stays bare.
  const QKeySequence key = action->shortcut();
  action->setToolTip(key.isEmpty() ? hint
                                   : hint + " (" + key.toString(QKeySequence::NativeText) + ")");
}

}  // namespace

// Runs after CreateMenus and CreateLayout, because it dereferences the mnu_ actions and the editor
// panel they create.
void Tmain_unificada::CreateToolBar() {
  TextureEditorPanel* editor = EditorPage->EditorPanel;
  ToolBarMain = addToolBar("Tools");
  // saveState and restoreState find a tool bar by its object name, so changing it loses the stored
  // position.
  ToolBarMain->setObjectName("ToolBarMain");
  ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBarMain->setIconSize(QSize(16, 16));

  PaintToolActions = new QActionGroup(this);
  PaintToolActions->setExclusive(true);
  // The position in both arrays is the tool's index for SelectTool and ToolChanged, so the order
  // must match the editor's; index 4 is the Picker.
  const char* const keys[] = {"B", "T", "L", "D", "P"};
  const char* const names[] = {"Brush", "Tint", "Lighten", "Darken", "Picker"};
  for (int i = 0; i < 5; ++i) {
    QAction* tool = ToolBarMain->addAction(PaintToolIcon(i, palette()), names[i]);
    tool->setObjectName(QString("act_") + names[i]);
    tool->setCheckable(true);
    tool->setShortcut(QKeySequence(keys[i]));
    ShowShortcutInTooltip(tool, i == 4 ? QString("Picker (hold Alt with any tool)") : names[i]);
    PaintToolActions->addAction(tool);
    connect(tool, &QAction::triggered, this, [editor, i] { editor->SelectTool(i); });
  }
  PaintToolActions->actions().front()->setChecked(true);
  // setChecked does not emit triggered, so following the editor's choice here does not call
  // SelectTool again.
  connect(editor, &TextureEditorPanel::ToolChanged, this,
          [this](int index) { PaintToolActions->actions().at(index)->setChecked(true); });

  ToolBarMain->addSeparator();
  const struct {
    QAction** Target;
    const char* Caption;
    const char* Name;
    QStyle::StandardPixmap Icon;
    QToolButton* Button;
    QKeySequence Key;
  } buttons[] = {
      {&act_savetexture, "Save", "act_savetexture", QStyle::SP_DialogSaveButton, editor->btn_save,
       QKeySequence("Ctrl+S")},
      {&act_reverttexture, "Revert", "act_reverttexture", QStyle::SP_BrowserReload,
       editor->btn_revert, {}},
      {&act_undotexture, "Undo", "act_undotexture", QStyle::SP_ArrowBack, editor->btn_undo, {}},
  };
  for (const auto& b : buttons) {
    QAction* action = ToolBarMain->addAction(style()->standardIcon(b.Icon), b.Caption);
    action->setObjectName(b.Name);
    action->setShortcut(b.Key);
    ShowShortcutInTooltip(action, b.Button->toolTip());
    // The lambda outlives the local table, so it captures the button pointer instead of the row b.
    QToolButton* button = b.Button;
    // Going through click() keeps the button's own rules: a disabled button ignores it, and one
    // hidden within the window is skipped.
    connect(action, &QAction::triggered, this, [button] {
      if (button->isVisibleTo(button->window())) button->click();
    });
    *b.Target = action;
  }

  ToolBarMain->addSeparator();
  mnu_newproject->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  mnu_loadproject->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  mnu_saveproject->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
  mnu_importtextures->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  mnu_compile->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  mnu_compileinstall->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  for (QAction* command : {mnu_newproject, mnu_loadproject, mnu_saveproject, mnu_importtextures,
                           mnu_compile, mnu_compileinstall}) {
    ToolBarMain->addAction(command);
    ShowShortcutInTooltip(command, command->iconText());
  }
  // Short captions on the bar; the menu keeps the full ones.
  const struct {
    QAction* Command;
    const char* Caption;
  } shortCaptions[] = {{mnu_compile, "Compile"}, {mnu_compileinstall, "Install"}};
  // Runs after the loop above to replace its tooltips. text() returns a copy, so removing the dots
  // leaves the menu's caption alone.
  for (const auto& c : shortCaptions) {
    c.Command->setIconText(c.Caption);
    ShowShortcutInTooltip(c.Command, c.Command->text().remove("..."));
  }

  // Brush size from the keyboard, anywhere in the window.
  const struct {
    const char* Key;
    int Steps;
    const char* Name;
  } sizes[] = {{"[", -1, "act_brushsmaller"}, {"]", 1, "act_brushlarger"}};
  for (const auto& s : sizes) {
    auto* action = new QAction(this);
    action->setObjectName(s.Name);
    action->setShortcut(QKeySequence(s.Key));
    const int steps = s.Steps;
    connect(action, &QAction::triggered, this, [editor, steps] { editor->StepBrushSize(steps); });
    // A shortcut works only once its action belongs to a widget; these two are on no bar or menu,
    // so the window itself holds them.
    addAction(action);
  }
}

void Tmain_unificada::UpdateToolBar() {
  const bool texture = EditorPage->EditorPanel->isEnabled();
  // The paint tools depend on EditableTexture alone; the three texture actions also need the panel
  // enabled.
  for (QAction* tool : PaintToolActions->actions()) tool->setEnabled(EditableTexture);
  for (QAction* action : {act_savetexture, act_reverttexture, act_undotexture})
    action->setEnabled(texture && EditableTexture);
}

}  // namespace korvane
