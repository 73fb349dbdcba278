// Painting on the model in the preview, wired to the rest of the window: the texture
// editor's tool settings drive the stroke, the texture under the pointer becomes the tree's
// selection (so the flat editor shows it), the model shows each stroke as it goes, and a
// finished stroke is an edit of every texture it touched.
#include <QCheckBox>
#include <QStatusBar>

#include "app/editor_area.h"
#include "app/main_window.h"
#include "app/preview/preview_panel.h"
#include "app/preview/preview_view.h"
#include "app/text_codec.h"
#include "app/texture_editor_panel.h"
#include "preview/model_painter.h"
#include "preview/preview.h"
#include "project/undo_history.h"
#include "project/workspace.h"

namespace korvane {

namespace {

const QString kPaintOnModelHint =
    "Paint on model: the left button paints; middle drag turns the camera, Shift+middle drag "
    "pans, the wheel zooms (Alt+left drag turns it too).";

}  // namespace

void Tmain_unificada::SelectTextureNode(const TObjetoTextura* texture) {
  TreeNode* found = nullptr;
  workspace_->Tree.ForEach([&](TreeNode& node) {
    if (!found && node.Texture() == texture) found = &node;
  });
  if (!found || found->Selected) return;
  workspace_->Tree.ForEach([&](TreeNode& node) { node.Selected = &node == found; });
  for (TreeNode* up = found->Parent(); up; up = up->Parent()) up->Expanded = true;
  ShowTree(found);
}

void Tmain_unificada::ConnectModelPainting() {
  TextureEditorPanel* editor = EditorPage->EditorPanel;
  PreviewTools->PaintSettings = [editor]() -> std::optional<StrokeSettings> {
    const TextureEditor& e = editor->Editor();
    return StrokeSettings{e.Tool(), e.BrushSize(), e.BrushIntensity(), e.PaintColour()};
  };
  ModelPainter& painter = PreviewTools->Painter();
  painter.OnTextureTouched = [this](TObjetoTextura* texture) {
    Guard([&] { SelectTextureNode(texture); });
  };
  painter.OnPainted = [this, editor](const std::vector<TObjetoTextura*>& textures) {
    preview_->ShowPainted(textures);
    editor->ShowTexture();
  };
  painter.OnStrokeFinished = [this](std::vector<ModelStroke::Touched>& touched) {
    // One step of the undo history, whatever sections the stroke crossed.
    std::vector<PictureChange> changes;
    for (ModelStroke::Touched& t : touched)
      changes.push_back(PictureChange{t.Texture, std::move(t.Before), t.ModifiedBefore});
    RecordPictures(workspace_->History, "Paint Stroke", std::move(changes));
    TextureEdited(false);
  };
  painter.OnColourPicked = [editor](Rgb colour) {
    editor->Editor().SetPaintColour(colour);
    editor->btn_color->SetColor(colour);
  };
  // The camera's buttons change while the left one paints: said when painting starts.
  connect(PreviewTools->cbPaintOnModel, &QCheckBox::toggled, this, [this](bool on) {
    if (on)
      statusBar()->showMessage(kPaintOnModelHint);
    else if (statusBar()->currentMessage() == kPaintOnModelHint)
      statusBar()->clearMessage();
  });
  painter.OnStatus = [this](const std::string& text) {
    if (text.empty())
      statusBar()->clearMessage();
    else
      statusBar()->showMessage(DisplayText(text));
  };
}

}  // namespace korvane
