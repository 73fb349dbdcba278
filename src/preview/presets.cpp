/*
 * Keeps a model's camera presets and the list that shows them in step: row i names Presets[i], so
 * adding, renaming and removing touch both at the same index. These edits stay in memory on the
 * model passed in. Only the two saves reach the model extension, through a callback given to
 * EditModelExtension, and they update the model and its catalogue entry after that call has
 * returned. The preset save takes its values back from the written section, the placement save
 * straight from the player object.
 */
#include "preview/presets.h"

#include <vector>

#include "models/catalogue.h"
#include "models/model_extension_file.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "util/format.h"

namespace korvane {

namespace {

// Null for -1 (no selection) or an index past the end. The pointer leads into the Presets vector,
// so it must not be kept across an insertion or removal.
TCameraPreset* PresetAt(TModelo& model, int index) {
  if (index < 0 || index >= static_cast<int>(model.Presets.size())) return nullptr;
  return &model.Presets[static_cast<size_t>(index)];
}

// The reverse of ApplyPreset. The name is left alone, so the same copy serves a new preset and the
// overwriting of an existing one.
void TakeView(TCameraPreset& preset, const PreviewScene& scene) {
  preset.CameraX = scene.GLCamera.Position.X;
  preset.CameraY = scene.GLCamera.Position.Y;
  preset.CameraZ = scene.GLCamera.Position.Z;
  preset.TargetX = scene.DummyCubeTarget.Position.X;
  preset.TargetY = scene.DummyCubeTarget.Position.Y;
  preset.TargetZ = scene.DummyCubeTarget.Position.Z;
}

// The preset line separates its fields with ";": a name holding one would be read back as
// the wrong numbers and make the model extension unreadable.
bool AcceptableName(const std::string& name, Dialogs& dialogs) {
  if (name.find(';') == std::string::npos) return true;
  dialogs.MessageBox("A preset name cannot contain \";\".", "ERROR", MsgIcon::Error);
  return false;
}

// Keys count from 1 while the vector counts from 0: Presets[0] is stored under "Preset1".
std::string PresetKey(int number) {
  return "Preset" + std::to_string(number);
}

}  // namespace

void FillPresetList(SelectionList& rows, const TModelo& model) {
  rows.Clear();
  for (const TCameraPreset& preset : model.Presets) rows.Items.push_back(preset.Name);
}

void ApplyPreset(PreviewScene& scene, const TModelo& model, int index) {
  // Callers apply index 0 without asking whether there are presets; with none, the scene keeps its
  // view.
  if (index < 0 || index >= static_cast<int>(model.Presets.size())) return;
  const TCameraPreset& p = model.Presets[static_cast<size_t>(index)];
  scene.GLCamera.Position = {p.CameraX, p.CameraY, p.CameraZ};
  scene.DummyCubeTarget.Position = {p.TargetX, p.TargetY, p.TargetZ};
}

bool CanRemovePreset(const SelectionList& rows) {
  return rows.Count() > 1;
}

void NewPreset(SelectionList& rows, TModelo& model, const PreviewScene& scene, Dialogs& dialogs) {
  const std::string proposed = "Preset#" + std::to_string(rows.Count() + 1);
  std::optional<std::string> answer = dialogs.InputBox("New Preset", "Preset Name:", proposed);
  // The order matters: the optional is tested before it is read, and the separator check comes
  // last because it can open a message box.
  if (!answer || answer->empty() || !AcceptableName(*answer, dialogs)) return;
  TCameraPreset preset;
  preset.Name = *answer;
  TakeView(preset, scene);
  // Row and preset are both appended, so the new one is last in each: with 3 rows now, Selected
  // becomes 2.
  rows.Items.push_back(preset.Name);
  model.Presets.push_back(preset);
  rows.Selected = rows.Count() - 1;
}

void RenamePreset(SelectionList& rows, TModelo& model, Dialogs& dialogs) {
  if (!rows.HasSelection()) return;
  TCameraPreset* preset = PresetAt(model, rows.Selected);
  if (!preset) return;
  std::optional<std::string> answer =
      dialogs.InputBox("Preset Rename", "Preset Name:", rows.SelectedText());
  if (!answer || answer->empty() || !AcceptableName(*answer, dialogs)) return;
  rows.Items[static_cast<size_t>(rows.Selected)] = *answer;
  preset->Name = *answer;
}

void SetPresetWithCurrentValues(const SelectionList& rows, TModelo& model,
                                const PreviewScene& scene) {
  if (!rows.HasSelection()) return;
  if (TCameraPreset* preset = PresetAt(model, rows.Selected)) TakeView(*preset, scene);
}

void RemovePreset(SelectionList& rows, TModelo& model, PreviewScene& scene) {
  // Both sides are checked before either is erased; erasing only one would shift every later row
  // against its preset.
  if (!rows.HasSelection() || !PresetAt(model, rows.Selected)) return;
  const size_t i = static_cast<size_t>(rows.Selected);
  model.Presets.erase(model.Presets.begin() + static_cast<std::ptrdiff_t>(i));
  rows.Items.erase(rows.Items.begin() + static_cast<std::ptrdiff_t>(i));
  rows.Selected = rows.Items.empty() ? -1 : 0;
  ApplyPreset(scene, model, 0);
}

void SavePresets(TModelo& model, const std::string& programFolder) {
  const std::string modelFile = SplitFileRef(model.FileRef).first;
  const std::vector<TCameraPreset> presets = model.Presets;
  std::vector<TCameraPreset> stored;
  EditModelExtension(model.FileRef, programFolder, [&](IniFile& ini, const std::string& section) {
    // The count ends at the first empty key. With 5 stored and 3 in the model, present is 5:
    // Preset1 to Preset3 are rewritten, Preset4 and Preset5 emptied.
    int present = 0;
    while (!ini.ReadString(section, PresetKey(present + 1)).empty()) ++present;
    const int written = static_cast<int>(presets.size());
    for (int j = 0; j < written; ++j)
      ini.WriteString(section, PresetKey(j + 1), FormatPreset(presets[static_cast<size_t>(j)]));
    // Keys beyond the new list stay, empty: the reader stops at the first empty one.
    for (int k = written + 1; k <= present; ++k) ini.WriteString(section, PresetKey(k), "");
    // Read after the writes, so the result carries the stored rounding: a coordinate of 12.344
    // comes back as 12.34.
    stored = ReadPresets(ini, section, modelFile);
  });
  // Reached only when the edit did not throw, which is what keeps the old presets after an error.
  // Source may be null.
  if (model.Source) model.Source->Presets = stored;
  model.Presets = stored;
}

void SaveDefaultPosition(TModelo& model, const std::string& modelId, const SceneObject& player,
                         const std::string& programFolder) {
  // The section is chosen by modelId, not by model.FileRef; Preview passes the id of the model it
  // last loaded.
  EditModelExtension(modelId, programFolder, [&](IniFile& ini, const std::string& section) {
    const std::pair<const char*, float> values[] = {
        {"ScaleX", player.Scale.X},     {"ScaleY", player.Scale.Y},
        {"ScaleZ", player.Scale.Z},     {"OffsetX", player.Position.X},
        {"OffsetY", player.Position.Y}, {"OffsetZ", player.Position.Z},
        {"Pitch", player.PitchAngle},   {"Roll", player.RollAngle},
        {"Turn", player.TurnAngle},
    };
    for (const auto& [key, value] : values)
      ini.WriteString(section, key, FormatLocale("%1.5f", {value}));
  });
  // The placement only: the model's presets, and the list showing them, stay as they are.
  for (TModelo* target : {model.Source, &model}) {
    if (!target) continue;
    // These are the player's own values, not the five-decimal texts just written.
    target->Scale = player.Scale;
    target->Offset = player.Position;
    target->Pitch = player.PitchAngle;
    target->Roll = player.RollAngle;
    target->Turn = player.TurnAngle;
  }
}

}  // namespace korvane
