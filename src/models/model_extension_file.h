// The model extension file (".kvre", an INI text): reading it into a TModelo in both its
// formats (version 2 with one INI section per model section, version 1 with "SectionN" lines),
// and writing a description back in the canonical form.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "models/model_description.h"
#include "platform/ini_file.h"

namespace korvane {

// A malformed number or preset line: the file yields nothing and the catalogue scan stops.
class ModelExtensionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Key of the model section naming the folder a game package model was compiled from (a key
// of this program's own; other readers pass over it).
inline constexpr const char* kSourceFolderKey = "KorvaneSourceFolder";

inline constexpr const char* kDefaultFormatNoTeamNoFace = "%SKIN%%SECTION%";
inline constexpr const char* kDefaultFormatNoTeamFace = "%SKIN%%SECTION%%FACE%";
inline constexpr const char* kDefaultFormatTeamNoFace = "%SKIN%%SECTION%T_%TEAM%";
inline constexpr const char* kDefaultFormatTeamFace = "%SKIN%%SECTION%T_%TEAM%%FACE%";

// The register of known prefixes: true when a model with exactly this prefix is already known.
using PrefixTaken = std::function<bool(const std::string& prefix)>;

struct ModelReadOptions {
  PrefixTaken IsPrefixTaken;  // empty: no prefix is taken
  // Sections refused while reading (numbers above 15) are described here when given.
  std::vector<std::string>* Warnings = nullptr;
};

// Name of the model section (the first whose name begins with "model", any case), exactly as
// spelled in the file.
std::optional<std::string> FindModelSection(const IniFile& ini);

// Reads a description. knownPath is the ".kvre" or ".kvrez" the model is known by: it goes
// into FileRef, anchors 3DFile and locates the wire bitmaps. nullptr when the file has no
// model section or its prefix is taken. Throws ModelExtensionError for a malformed number or
// preset line; the message names knownPath.
std::unique_ptr<TModelo> ReadModelExtension(const IniFile& ini, const std::string& knownPath,
                                            const ModelReadOptions& options = {});
// The same from an INI file on disk (for an archive, the extracted temporary copy). Throws
// IniError when the file exists but cannot be read.
std::unique_ptr<TModelo> ReadModelExtensionFile(const std::string& iniPath,
                                                const std::string& knownPath,
                                                const ModelReadOptions& options = {});

// Preset1, Preset2, ... of a section, up to the first missing or empty key; the single preset
// "Front" (0, 0, 2000, 0, 0, 0) when there is none. Throws ModelExtensionError.
std::vector<TCameraPreset> ReadPresets(const IniFile& ini, std::string_view section,
                                       const std::string& knownPath);
TCameraPreset DefaultPreset();
// "%s;%.2f;%.2f;%.2f;%.2f;%.2f;%.2f" with the user's decimal separator.
std::string FormatPreset(const TCameraPreset& preset);

// The canonical form: section "Model" (current format, no 3DFile) and one "SectionN" per
// section, numbers in general notation with the user's decimal separator.
IniFile CanonicalModelExtension(const TModelo& model);
// Written atomically: the old file stays whole until the new one is complete.
void WriteModelExtensionFile(const TModelo& model, const std::string& path,
                             files::Links links = files::Links::Follow);

}  // namespace korvane
