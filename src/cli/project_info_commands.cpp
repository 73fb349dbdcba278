// korvane-cli project info: a project loaded as the window loads it, one line per skin,
// section and texture with the texture file's state, then the completeness check's findings:
// its reasons, then one "needs" line per missing texture.
#include <cstdio>
#include <filesystem>

#include "cli/cli_project.h"
#include "cli/commands.h"
#include "cli/console_dialogs.h"
#include "cli/program_folder.h"
#include "compiler/project_gaps.h"
#include "models/model_description.h"
#include "platform/registry.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "util/format.h"

namespace korvane::cli {

namespace {

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero would pass
// that test too, so n > 0 shuts it out.
bool PowerOfTwo(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

// ok, missing, unreadable (reason), wrong size, not a power of two.
std::string TextureState(const TObjetoTextura& texture, const TModeloPart* part) {
  // The order matters: the first fault found is the one told, and the image is dereferenced only
  // after the three checks that it is there. RunProject compares the result with "ok" and with the
  // prefix "wrong size", so those words must stay in step with it.
  if (texture.Missing) return "missing";
  if (!texture.LoadError.empty()) return "unreadable (" + texture.LoadError + ")";
  if (!texture.Image) return "unreadable";
  const Bitmap& image = *texture.Image;
  const std::string size = Format("%dx%d", {image.Width(), image.Height()});
  // Without a part there is no size to compare with, and only the power of two test remains.
  if (part && WrongSize(image, *part))
    return "wrong size (" + size +
           Format(", the section takes %dx%d", {part->Width, part->Height}) +
           (part->Has(TModeloPart::CannotResample) ? ", not resizable)"
                                                   : ", resized when compiled)");
  if (!PowerOfTwo(image.Width()) || !PowerOfTwo(image.Height()))
    return "not a power of two (" + size + ")";
  return "ok";
}

}  // namespace

int RunProject(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  // Taken out first, so that --home may stand anywhere and the count below sees just the
  // subcommand and the file.
  const std::string home = TakeHomeOption(args);
  if (args.empty() || args[0] != "info") throw UsageError("project takes the subcommand info");
  if (args.size() != 2) throw UsageError("project info takes one project file (.kvr)");
  const std::string project = std::filesystem::absolute(args[1]).lexically_normal().string();

  Workspace ws(CliProgramFolder(home));
  WineRegistry registry;
  ConsoleDialogs dialogs;
  if (!OpenProject(ws, registry, dialogs, project)) return kExitFailure;

  // Cleared by the first texture that cannot be used and never set again; the listing still runs
  // to its end.
  bool usable = true;
  for (TreeNode* node : ws.Tree.Nodes()) {
    const std::string& caption = node->Caption();
    switch (node->Level()) {
      case 1:
        std::printf("skin\t%s\t%s\n", SkinCodeOfCaption(caption).c_str(),
                    SkinDescriptionOfCaption(caption).c_str());
        break;
      case 2:
        // A section node without a part is listed with number 0.
        std::printf("section\t%d\t%s\n", node->Part() ? node->Part()->SectionNumber() : 0,
                    caption.c_str());
        break;
      case 3:
        if (const TObjetoTextura* t = node->Texture()) {
          // The size a texture must have comes from the section node above it; null here turns the
          // size check off.
          const TModeloPart* part = node->Parent() ? node->Parent()->Part() : nullptr;
          const std::string state = TextureState(*t, part);
          // A wrong size is tolerated when the section allows resampling. part is not null there,
          // since TextureState gives that state only when it was handed a part.
          usable &= state == "ok" ||
                    (state.rfind("wrong size", 0) == 0 && !part->Has(TModeloPart::CannotResample));
          const char* team = Team(TeamOfIdentifier(t->Identifier)).Tag;
          std::printf("texture\t%s\t%s\t%s\t%s\n", team,
                      FaceNameOfDescription(t->Description).c_str(), t->Filename.c_str(),
                      ConsoleText(state).c_str());
        }
        break;
      default:
        break;
    }
  }
  const ProjectGaps gaps = FindProjectGaps(ws.Tree);
  if (gaps.Complete()) {
    std::printf("complete\n");
  } else {
    std::printf("incomplete\n");
    for (const ProjectGap& gap : gaps.Gaps) std::printf("%s\n", ConsoleText(gap.Text()).c_str());
    for (const MissingTexture& m : gaps.Missing)
      std::printf("needs\t%s\t%s\n", ConsoleText(m.Place).c_str(), ConsoleText(m.Wanted).c_str());
  }
  const bool complete = gaps.Complete();
  // The printed verdict covers the completeness check alone; the exit code also needs every listed
  // texture to be usable.
  return complete && usable ? kExitOk : kExitFailure;
}

}  // namespace korvane::cli
