/*
 * Compiles a project in two passes. PlanPackage walks the tree and settles names, palettes, flags,
 * the .int text and the order of all objects; WritePlan then feeds those objects to the package
 * writer in that order. References between objects are numbers fixed during planning, so the two
 * passes must agree exactly on the sequence. Pictures are held in memory or named by file, and in
 * the second case loaded only when asked for.
 */
#include "compiler/compile_plan.h"

#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "compiler/compile_checks.h"
#include "compiler/int_writer.h"
#include "compiler/plan_pictures.h"
#include "compiler/power_of_two.h"
#include "compiler/texture_levels.h"
#include "compiler/texture_names.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/random.h"
#include "project/palettes.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Turns a checker's answer into a failure: an empty optional means no problem, and text becomes
// the exception's message.
void Require(const std::optional<std::string>& problem) {
  if (problem) throw std::runtime_error(*problem);
}

// Palette names are the writer's own, so one the game could not read is shortened (and kept
// unique) rather than refused.
std::string UniquePaletteName(std::string name, std::set<std::string>& used) {
  if (name.size() > kMaxGameNameLength) name.resize(kMaxGameNameLength);
  std::string candidate = name;
  // Names are compared in lower case because the game ignores case. A second "Palette_All" becomes
  // "Palette_All_2", then "_3" and so on; the base is cut further when needed, so the suffix
  // always fits within the length limit.
  for (int n = 2; used.count(LowerCase(candidate)); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    candidate = name.substr(0, std::min(name.size(), kMaxGameNameLength - suffix.size())) + suffix;
  }
  used.insert(LowerCase(candidate));
  return candidate;
}

}  // namespace

// A held picture is handed out as it is. A picture from a file is loaded and processed again on
// every call, since nothing is stored back.
std::shared_ptr<const Bitmap> PictureSource::Get() const {
  if (Held) return Held;
  if (!Section || !Options) throw std::logic_error("PictureSource: a file without its section");
  return ProcessedPicture(LoadTextureImage(File, *Section), *Options);
}

// Lets sources serve as ordered keys. Held pictures compare by pointer, not by content; Options is
// left out, which holds within one plan because all its file sources point at the same request's
// options.
bool PictureSource::operator<(const PictureSource& other) const {
  return std::tie(Held, File, Section) < std::tie(other.Held, other.File, other.Section);
}

CompilePlan PlanPackage(const CompileRequest& request) {
  CompilePlan plan;
  plan.PackageName = files::ChangeFileExt(files::ExtractFileName(request.ProjectFile), "");
  Require(PackageNameProblem(plan.PackageName));
  CompiledFiles& out = plan.Files;
  ProjectPictures pictures =
      request.PicturesFromFiles ? MeasurePictures(request.Tree) : HeldPictures(request.Tree);
  // The checks need only sizes, so they come before MakePalettes and a refused project throws
  // before any palettes are made from files.
  out.Notes =
      CheckBeforeCompiling(request.Tree, request.Model, request.Options, request.UserDialogs,
                           [&](const TObjetoTextura& t) { return pictures.SizeOf(t); });
  if (request.PicturesFromFiles)
    MakePalettes(request.Tree, request.Options, request.UserDialogs, pictures);
  out.Utx = files::ChangeFileExt(request.ProjectFile, ".utx");
  out.Int = files::ChangeFileExt(request.ProjectFile, ".int");
  out.Umod = files::ChangeFileExt(request.ProjectFile, ".umod");
  ClockRandom random;
  // Drawn once and kept in the plan, so every texture of the package carries the same pair.
  plan.InternalTime = {random.Next(0x7FFFFFFF), random.Next(0x7FFFFFFF)};
  plan.OnlyFirstMipMap = request.Options.OnlyFirstMipMap;

  // Export references count from 1 in the order the objects are written.
  auto add = [&plan](PlannedObject::Kind kind, size_t index) {
    plan.Objects.push_back({kind, index});
    return static_cast<int32_t>(plan.Objects.size());
  };
  std::vector<PlacedIntLine> intLines;
  IntSettings intSettings{request.Options.ReducedInt, request.Model.AMS};
  IntSkinState skinState;
  const PaletteMode mode = request.Options.ReducePalettes;
  // Both sides are indexes, the key into pictures.Palettes and the value into plan.Palettes. They
  // differ because palettes are planned in the order textures first use them.
  std::map<size_t, size_t> plannedPalette;  // the pictures' palette -> planned palette
  std::set<std::string> paletteNames;
  int32_t groupRef = 0;
  std::string skinCode, skinDescription, sectionText = "1";
  const TModeloPart* section = nullptr;
  bool firstTexture = false;

  for (TreeNode* node : request.Tree.Nodes()) {
    switch (node->Level()) {
      case 1:
        skinCode = SkinCodeOfCaption(node->Caption());
        skinDescription = SkinDescriptionOfCaption(node->Caption());
        Require(NameLengthProblem("skin code", skinCode));
        // What earlier .int lines left behind must not carry over into the next skin.
        skinState = IntSkinState{};
        plan.Skins.push_back(skinCode);
        groupRef = add(PlannedObject::Kind::Group, plan.Skins.size() - 1);
        firstTexture = true;
        break;
      case 2:
        section = node->Part();
        sectionText = section ? std::to_string(section->SectionNumber()) : "0";
        break;
      case 3: {
        const TObjetoTextura* t = node->Texture();
        if (!t) break;
        if (!section)
          throw std::runtime_error("The texture " + node->Caption() +
                                   " is on a section the model does not have.");
        const auto picture = pictures.Pictures.find(t);
        const auto palette = pictures.PaletteOf.find(t);
        // Both lookups are needed: the picture gives the size, and the palette index is used for
        // the planned palette below.
        if (picture == pictures.Pictures.end() || palette == pictures.PaletteOf.end())
          throw std::runtime_error(
              "The texture file \"" + t->Filename +
              "\" is missing or could not be read, so the texture cannot be compiled.");
        const KnownPicture& known = picture->second;
        PlannedTexture planned;
        planned.Name = MakeTextureName(request.Model, skinCode, sectionText, t->Identifier);
        Require(NameLengthProblem("texture name", planned.Name));
        planned.GroupRef = groupRef;
        planned.Section = section;
        // The source keeps pointers to the section and to the request's options, so the model and
        // the request must outlive the use of the plan.
        if (request.PicturesFromFiles)
          planned.Picture = {nullptr, t->Filename, section, &request.Options};
        else
          planned.Picture.Held = t->Processed;
        planned.PicturePixels = static_cast<int64_t>(known.Width) * known.Height;
        // The same test as in CheckBeforeCompiling; the two must stay alike, or a picture is
        // checked under one rule and written under another.
        planned.HighRes =
            request.Options.HighResTextures && HighResMultiple(known.Width, known.Height, *section);
        planned.OneLevel = section->Has(TModeloPart::OneMipMap) || request.Options.OnlyFirstMipMap;

        // The first texture to use a palette plans it just ahead of itself. A skin with two
        // textures sharing one palette gives group 1, palette 2, textures 3 and 4.
        if (auto made = plannedPalette.find(palette->second); made != plannedPalette.end()) {
          planned.PaletteIndex = made->second;
        } else {
          // A picture with its own palette names it after its texture, except in the
          // one-per-texture mode, where palettes are numbered: the third planned is "Palette3".
          const bool ownPalette = known.Paletted && mode != PaletteMode::OnePerTexture;
          const std::string number = std::to_string(plan.Palettes.size() + 1);
          std::string name = ownPalette                           ? "Palette_" + planned.Name
                             : mode == PaletteMode::OnePerTexture ? "Palette" + number
                             : mode == PaletteMode::OnePerSkin    ? "Palette_" + skinCode
                                                                  : std::string("Palette_All");
          planned.PaletteIndex = plan.Palettes.size();
          // The colours are moved out, which works because plannedPalette lets each palette get
          // here once. A palette shared between skins stays in the group of the skin that used it
          // first.
          plan.Palettes.push_back({UniquePaletteName(name, paletteNames), 0, groupRef,
                                   std::move(pictures.Palettes[palette->second])});
          plan.Palettes.back().Ref = add(PlannedObject::Kind::PaletteObject, planned.PaletteIndex);
          plannedPalette[palette->second] = planned.PaletteIndex;
        }

        IntLineInput in{t->Description, t->Identifier, firstTexture, skinDescription,
                        section->Has(TModeloPart::NoINT)};
        auto line =
            MakeIntLine(in, plan.PackageName, planned.Name, intSettings, skinState, &planned.Notes);
        // The line is made even for a texture marked kNoIntLine, so its notes are still collected;
        // only the line itself is dropped.
        if (line && t->IntLine != kNoIntLine) intLines.push_back({*line, t->IntLine});
        plan.Textures.push_back(std::move(planned));
        add(PlannedObject::Kind::Texture, plan.Textures.size() - 1);
        firstTexture = false;
        break;
      }
      default:
        break;
    }
  }

  // Bit 0x1 is set unless downloading is turned off, and 0x2 marks a client-optional package: a
  // downloadable, optional one gets 0x3.
  plan.PackageFlags =
      (request.Options.NoDownload ? 0u : 0x1u) | (request.Options.ClientOptional ? 0x2u : 0u);
  plan.PackageGuid = NewGuid();
  plan.Int = BuildIntFile(intLines);
  return plan;
}

// Returns the filled writer with the .int text and flags beside it. Notes are added to the build's
// own copy of the file list, so the plan stays unchanged.
PackageBuild WritePlan(const CompilePlan& plan, const CompileRequest& request) {
  PackageBuild build;
  build.Files = plan.Files;
  build.Package = std::make_unique<UtxWriter>(plan.PackageName);
  UtxWriter& writer = *build.Package;
  // The textures' levels go out of memory as soon as they are placed: the package grows on
  // disk, next to where it will be written.
  writer.KeepDataInFile(files::ExtractFilePath(plan.Files.Utx));
  Dialogs& dialogs = request.UserDialogs;
  TextureLevels levels(plan, dialogs);
  const int textures = static_cast<int>(plan.Textures.size());
  for (size_t n = 0; n < plan.Objects.size(); ++n) {
    const PlannedObject& object = plan.Objects[n];
    int32_t ref = 0;
    switch (object.What) {
      case PlannedObject::Kind::Group:
        ref = writer.AddGroup(plan.Skins[object.Index]);
        break;
      case PlannedObject::Kind::PaletteObject: {
        const PlannedPalette& p = plan.Palettes[object.Index];
        ref = writer.AddPalette(p.Name, p.GroupRef, p.Colours);
        break;
      }
      case PlannedObject::Kind::Texture: {
        const size_t k = object.Index;
        const PlannedTexture& t = plan.Textures[k];
        dialogs.SetProgress(static_cast<int>(k), textures);
        dialogs.ProcessEvents();
        const Levels* made = levels.Get(k);
        if (std::string note = PowerOfTwoNote(t.Name, made->Fitted, made->Size); !note.empty())
          build.Files.Notes.push_back(note);
        build.Files.Notes.insert(build.Files.Notes.end(), t.Notes.begin(), t.Notes.end());
        UtxTextureInfo info;
        info.WriteLodSet = !t.Section->Has(TModeloPart::LODSetWorld);
        info.PaletteRef = plan.Palettes[t.PaletteIndex].Ref;
        info.MipZero = made->MipZero;
        info.InternalTime[0] = plan.InternalTime[0];
        info.InternalTime[1] = plan.InternalTime[1];
        if (made->Chain) info.Compressed = &*made->Chain;
        ref = writer.AddTexture(t.Name, t.GroupRef, info, made->Mips);
        // Told only after AddTexture, since info and the mips passed to it point into what levels
        // holds for this texture.
        levels.Written(k);
        break;
      }
    }
    // Group and palette references were handed out as position in plan.Objects plus one, so the
    // object at index 2 must come back as 3. Any other number would leave textures pointing at the
    // wrong objects.
    if (ref != static_cast<int32_t>(n + 1))
      throw std::logic_error("WritePlan: the objects went out of the planned order");
  }
  build.PackageFlags = plan.PackageFlags;
  build.PackageGuid = plan.PackageGuid;
  build.Int = plan.Int;
  return build;
}

}  // namespace korvane
