// The catalogue of installed models and the file operations on compressed model extensions.
//
// How the main window uses it: it owns one ModelCatalogue and one TModelo CurrentModel for
// the whole run, and calls
//     RebuildCatalogue(catalogue, currentModel, programFolder, updateExtensions);
// at start-up and after each model compilation. A ModelExtensionError from it means the scan
// stopped at a malformed file: show e.what() (start-up goes on with the entries found so far).
// After every call, including one that threw, show catalogue.Notes once if it is not empty
// (archives that could not be read, sections refused, update-mode failures).
// Projects find their model with FindByPrefixIgnoringCase; New Project lists Entries; a chosen
// entry goes into CurrentModel with CurrentModel.Assign(*entry). Never keep a TModelo* of the
// catalogue across a rebuild: CurrentModel.Source is the one pointer the rebuild re-points
// (or clears when its prefix is gone).
// Presets and placement are written back with EditModelExtension(CurrentModel.FileRef, ...);
// inside its callback ReadPresets(ini, section, path) gives the presets as stored, for the
// entry (CurrentModel.Source, when set) and CurrentModel.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/model_description.h"
#include "platform/ini_file.h"

namespace korvane {

class ModelCatalogue {
 public:
  // In the order the scan found their files; prefixes unique (letter case counts).
  std::vector<std::unique_ptr<TModelo>> Entries;
  // What the last rebuild skipped or could not do, one line each, for the user.
  std::vector<std::string> Notes;
  // A rebuild notes a model extension with a malformed number or preset line and goes on,
  // instead of stopping there (commands that need only some model).
  bool SkipBroken = false;

  // The entry with exactly this prefix, or nullptr.
  TModelo* FindByPrefix(std::string_view prefix) const;
  // The last entry whose prefix equals this one ignoring case, or nullptr (project loading).
  TModelo* FindByPrefixIgnoringCase(std::string_view prefix) const;
  bool Empty() const { return Entries.empty(); }
};

// The folders and the temporary file, all below the program folder given by the caller.
std::string ModelFolder(const std::string& programFolder);         // ".../CustomModels/"
std::string TemporaryModelFile(const std::string& programFolder);  // ".../temp$$$.kvre"

// The model extension files of a scan, in scan order: the program folder's own files, then the
// model folder and every folder below it, depth first; each folder in the order Windows lists
// it (names compared ignoring case).
std::vector<std::string> ListModelExtensionFiles(const std::string& programFolder);

// Scans the folders and replaces every entry of the catalogue, then refreshes currentModel by
// its prefix (Assign from the new entry) or clears its Source when the prefix is gone. In
// update mode loose files are rewritten in the canonical form when their model section is not
// named "Model", and packed into ".kvrez" archives. Unless catalogue.SkipBroken is set, throws
// ModelExtensionError when a file has a malformed number or preset line: the entries read before it
// stay and currentModel is not refreshed (its Source is cleared).
void RebuildCatalogue(ModelCatalogue& catalogue, TModelo& currentModel,
                      const std::string& programFolder, bool updateMode);

// Writes the archive's entry base name + ".kvre" to the temporary file and returns its path;
// nullopt (no file written) when the archive has no such entry. Throws ZipError for an
// unreadable archive.
std::optional<std::string> ExtractModelFile(const std::string& archive,
                                            const std::string& programFolder);
// Puts the temporary file into the archive as base name + ".kvre" (replacing that entry),
// then deletes the temporary file.
void StoreModelFile(const std::string& archive, const std::string& programFolder);

// Applies edits to the model section named in fileRef ("path|section"), in the ".kvre" itself
// or inside its ".kvrez". edit receives the INI text and the section name; the file is saved
// only after edit returns. Throws with a clear message when the file, the archive or its
// entry is missing or cannot be written; the model file then keeps its old content.
void EditModelExtension(const std::string& fileRef, const std::string& programFolder,
                        const std::function<void(IniFile& ini, const std::string& section)>& edit);

}  // namespace korvane
