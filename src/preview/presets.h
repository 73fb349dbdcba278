// Camera presets and the model's default placement: the preset list's commands on the
// current model, and the two saves into the model extension (loose ".kvre" or inside its
// ".kvrez"), which also update the catalogue entry the model was copied from.
#pragma once

#include <string>

#include "models/model_description.h"
#include "preview/scene.h"
#include "preview/selection_list.h"

namespace korvane {

class Dialogs;

// One row per preset of the model, in order; nothing selected.
void FillPresetList(SelectionList& rows, const TModelo& model);

// Camera and target to the preset's values; nothing when index has no preset.
void ApplyPreset(PreviewScene& scene, const TModelo& model, int index);
// "Remove" is offered only while more than one row is left.
bool CanRemovePreset(const SelectionList& rows);

// "New...": asks for a name (proposing "Preset#" + row count + 1); Cancel or an empty answer
// adds nothing; otherwise a row and a preset with the current view, which becomes selected.
void NewPreset(SelectionList& rows, TModelo& model, const PreviewScene& scene, Dialogs& dialogs);
// "Rename...": the selected row and its preset take the answer; Cancel or empty changes nothing.
void RenamePreset(SelectionList& rows, TModelo& model, Dialogs& dialogs);
// "Set with Current values": the selected preset takes the current camera and target.
void SetPresetWithCurrentValues(const SelectionList& rows, TModelo& model,
                                const PreviewScene& scene);
// "Remove": drops the selected preset and row, then selects and applies row 0.
void RemovePreset(SelectionList& rows, TModelo& model, PreviewScene& scene);

// "Save this presets": writes Preset1 ... PresetN of model.FileRef's section, empties the
// keys beyond them that were there, and reads the presets back (two decimals) into the model
// and its catalogue entry. Throws with the file's or archive's error; the model and the entry
// then keep their values.
void SavePresets(TModelo& model, const std::string& programFolder);

// "Save" of the default position: the nine placement keys from player (five decimals) into
// the model section of modelId; the values then go into the catalogue entry and the model.
// The model keeps its presets (unsaved preset edits stay). Throws as SavePresets.
void SaveDefaultPosition(TModelo& model, const std::string& modelId, const SceneObject& player,
                         const std::string& programFolder);

}  // namespace korvane
