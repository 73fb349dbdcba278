/*
 * Walks the texture tree once in its own order, keeping the latest skin and section as context for
 * the textures under them. Each texture's package name is built and compared with those before it,
 * then its picture's size is held against its section. Problems the game could not live with are
 * thrown; the milder ones become notes, and a wrong size is shown as a warning too. Nothing in the
 * tree is changed.
 */
#include "compiler/compile_checks.h"

#include <map>
#include <stdexcept>

#include "compiler/power_of_two.h"
#include "compiler/texture_names.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "project/project_options.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/format.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

std::vector<std::string> CheckBeforeCompiling(const ArbolTexturas& tree, const TModelo& model,
                                              const ProjectOptions& options, Dialogs& dialogs,
                                              const PictureSizeOf& sizeOf) {
  std::vector<std::string> notes;
  std::map<std::string, std::string> entryOfName;  // lower-case name -> the entry that has it
  std::string skinCode, skinCaption, sectionName;
  const TModeloPart* section = nullptr;
  for (TreeNode* node : tree.Nodes()) {
    if (node->Level() == 1) {
      skinCode = SkinCodeOfCaption(node->Caption());
      skinCaption = node->Caption();
      continue;
    }
    if (node->Level() == 2) {
      section = node->Part();
      sectionName = node->Caption();
      continue;
    }
    const TObjetoTextura* t = node->Texture();
    // A texture without a section or a picture is refused by the walk that writes.
    if (node->Level() != 3 || !t || !section) continue;
    const std::string entry = skinCaption + " / " + sectionName + " / " + node->Caption();
    const std::string name =
        MakeTextureName(model, skinCode, std::to_string(section->SectionNumber()), t->Identifier);
    // The game finds objects by name ignoring case.
    auto [known, added] = entryOfName.try_emplace(LowerCase(name), entry);
    // try_emplace leaves the earlier entry in place, so known still names the first texture and
    // the message can point at both.
    if (!added)
      throw std::runtime_error(
          "The textures " + known->second + " and " + entry + " would both be named " + name +
          " in the package, and the game keeps only one of them. Change a face name, or the "
          "model's naming patterns so that each section names its textures apart.");
    // The description keeps the face as typed; the name keeps what the game reads in a name.
    const std::string face = ParseTextureIdentifier(t->Identifier).Face;
    // Any difference means the face holds characters that cannot stay in an object name. This is
    // only noted, since the texture still compiles under the changed name.
    if (GameNamePart(face) != face)
      notes.push_back("The face \"" + FaceNameOfDescription(t->Description) + "\" is named " +
                      name +
                      " in the package: the game reads only letters, digits and \"_\" in a name.");
    // A texture whose size is unknown is passed over here without a word; PlanPackage is where an
    // unreadable picture stops the compile.
    const std::optional<std::pair<int, int>> size = sizeOf(*t);
    if (!size) continue;
    const auto [w, h] = *size;
    const bool highRes = options.HighResTextures && HighResMultiple(w, h, *section);
    if (!FitShowsMessage(w, h, *section, highRes)) continue;
    // One bad side is enough: 256x200 is refused here, while 128x128 in a 256x256 section goes on
    // to the warning below and keeps its size.
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h))
      throw std::runtime_error(
          Format("The texture %s (%s) is %dx%d: the game needs sides that are powers of two, and "
                 "its section is marked as No Resizable in the model, so it cannot be resampled. "
                 "Resize the picture to %dx%d and load it again.",
                 {name, entry, w, h, section->Width, section->Height}));
    dialogs.MessageBox(*SizeRefusal(w, h, sectionName, *section), "WARNING", MsgIcon::Warning);
    notes.push_back(Format(
        "The texture %s is %dx%d, not the %dx%d of its section, which may not be resampled: it was "
        "kept at %dx%d.",
        {name, w, h, section->Width, section->Height, w, h}));
  }
  return notes;
}

}  // namespace korvane
