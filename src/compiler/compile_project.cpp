#include "compiler/compile_project.h"

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "compiler/compile_checks.h"
#include "compiler/compressed_chain.h"
#include "compiler/int_writer.h"
#include "compiler/power_of_two.h"
#include "compiler/texture_levels.h"
#include "compiler/texture_names.h"
#include "compiler/umod_sources.h"
#include "compiler/utx_writer.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "platform/random.h"
#include "project/compiled_files.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "project/workspace.h"
#include "util/game_names.h"
#include "util/strings.h"

namespace korvane {

namespace {

std::string InstallTarget(const std::string& gameFolder, const std::string& subfolder,
                          const std::string& file) {
  std::string folder = files::ResolveInFolder(gameFolder, subfolder)
                           .value_or(files::JoinPath(gameFolder, subfolder));
  return files::JoinPath(folder, files::ExtractFileName(file));
}

void Require(const std::optional<std::string>& problem) {
  if (problem) throw std::runtime_error(*problem);
}

// Palette names are the writer's own, so one the game could not read is shortened (and kept
// unique) rather than refused.
std::string UniquePaletteName(std::string name, std::set<std::string>& used) {
  if (name.size() > kMaxGameNameLength) name.resize(kMaxGameNameLength);
  std::string candidate = name;
  for (int n = 2; used.count(LowerCase(candidate)); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    candidate = name.substr(0, std::min(name.size(), kMaxGameNameLength - suffix.size())) + suffix;
  }
  used.insert(LowerCase(candidate));
  return candidate;
}

// Every other spelling of name in folder (the game may load any of them) goes once the new
// file is in place.
void RemoveOtherSpellings(const std::string& target) {
  const std::string folder = files::ExtractFilePath(target), name = files::ExtractFileName(target);
  for (const std::string& entry : files::ScanFolder(folder))
    if (entry != name && SameText(entry, name)) files::DeleteFile(files::JoinPath(folder, entry));
}

// Both files land in the game's folders under temporary names first; only then are both
// renamed into place, so a failure leaves the earlier pair as it was. Returns where they went.
std::vector<std::string> InstallTargets(const CompileRequest& request) {
  if (request.GameFolder.empty()) return {};
  return {InstallTarget(request.GameFolder, "Textures",
                        files::ChangeFileExt(request.ProjectFile, ".utx")),
          InstallTarget(request.GameFolder, "System",
                        files::ChangeFileExt(request.ProjectFile, ".int"))};
}

std::vector<std::string> Install(const PackageBuild& build, const CompileRequest& request) {
  const std::string& gameFolder = request.GameFolder;
  const std::string utx = InstallTarget(gameFolder, "Textures", build.Files.Utx);
  const std::string intFile = InstallTarget(gameFolder, "System", build.Files.Int);
  // A link to a file elsewhere is replaced by the real file: the game folder must hold what
  // the game loads, and installing must never write over a file outside it.
  auto links = [&](const std::string& path) {
    return files::LinkPointsInside(path, gameFolder) ? files::Links::Follow : files::Links::Replace;
  };
  files::StagedFiles staged;
  build.StageUtx(staged, utx, links(utx));
  staged.Write(intFile, build.Int, links(intFile));
  staged.Commit(CompileJournalOf(request.ProjectFile));
  RemoveOtherSpellings(utx);
  RemoveOtherSpellings(intFile);
  return {utx, intFile};
}

// The files beside the project share one folder: it is named once, then the file names, so
// the lines stay short. Paths elsewhere (the game's folders) are given whole.
std::vector<std::string> WrittenFileLines(const CompiledFiles& files, bool umod) {
  const std::string folder = files::ExcludeTrailingSeparator(files::ExtractFilePath(files.Utx));
  std::vector<std::string> lines{"Files written in " + folder + ":",
                                 files::ExtractFileName(files.Utx),
                                 files::ExtractFileName(files.Int)};
  if (umod) lines.push_back(files::ExtractFileName(files.Umod));
  return lines;
}

// Each group of lines follows the message after a blank line.
std::string WithNotes(std::string message, const std::vector<std::string>& notes) {
  if (notes.empty()) return message;
  message += "\r\n";
  for (const std::string& note : notes) message += "\r\n" + note;
  return message;
}
std::string WithNotes(std::string message, std::initializer_list<std::vector<std::string>> groups) {
  for (const std::vector<std::string>& group : groups)
    message = WithNotes(std::move(message), group);
  return message;
}

}  // namespace

UmodRequirementUrls RequirementUrlsOf(const Workspace& ws) {
  UmodRequirementUrls urls;
  urls.ProductUrl = ws.UmodRequirement.ProductUrl;
  urls.VersionUrl = ws.UmodRequirement.VersionUrl;
  urls.DeveloperUrl = ws.UmodRequirement.DeveloperUrl;
  return urls;
}

std::string PackageNameOf(const std::string& projectFile) {
  return files::ChangeFileExt(files::ExtractFileName(projectFile), "");
}

PackageBuild BuildPackageFiles(const CompileRequest& request) {
  const std::string packageName = PackageNameOf(request.ProjectFile);
  Require(PackageNameProblem(packageName));
  PackageBuild build;
  CompiledFiles& out = build.Files;
  out.Notes =
      CheckBeforeCompiling(request.Tree, request.Model, request.Options, request.UserDialogs);
  out.Utx = files::ChangeFileExt(request.ProjectFile, ".utx");
  out.Int = files::ChangeFileExt(request.ProjectFile, ".int");
  out.Umod = files::ChangeFileExt(request.ProjectFile, ".umod");

  ClockRandom random;
  const uint32_t time0 = random.Next(0x7FFFFFFF), time1 = random.Next(0x7FFFFFFF);
  build.Package = std::make_unique<UtxWriter>(packageName);
  UtxWriter& writer = *build.Package;
  std::vector<std::string> intLines;
  IntSettings intSettings{request.Options.ReducedInt, request.Model.AMS};
  IntSkinState skinState;

  // The compressed chains first, all at once, so every core can share them; then the
  // palettized levels, a batch at a time as the walk reaches them (TextureLevels). Textures
  // sharing a processed picture share its chain.
  std::vector<TextureLevels::Texture> toWrite;
  std::map<const TObjetoTextura*, const CompressedChain*> chainOf;
  std::vector<CompressedChain> chains;
  {
    std::map<std::tuple<const Bitmap*, bool, bool>, size_t> known;
    std::vector<std::pair<const TObjetoTextura*, size_t>> owners;
    std::vector<ChainSource> sources;
    const TModeloPart* part = nullptr;
    for (TreeNode* node : request.Tree.Nodes()) {
      if (node->Level() == 2) part = node->Part();
      const TObjetoTextura* t = node->Texture();
      if (node->Level() != 3 || !t || !part || !t->Processed || !t->Palette) continue;
      const bool highRes = request.Options.HighResTextures && HighResMultiple(*t->Processed, *part);
      toWrite.push_back({t, part, highRes});
      if (!highRes) continue;
      ChainSource source{t->Processed.get(), part->Has(TModeloPart::Masked),
                         part->Has(TModeloPart::OneMipMap) || request.Options.OnlyFirstMipMap};
      auto [it, added] =
          known.try_emplace({source.Image, source.Masked, source.OneLevel}, sources.size());
      if (added) sources.push_back(source);
      owners.emplace_back(t, it->second);
    }
    chains = ComputeAside(request.UserDialogs, [&] { return BuildCompressedChains(sources); });
    for (const auto& [t, index] : owners) chainOf[t] = &chains[index];
  }
  TextureLevels levels(toWrite, request.Options.OnlyFirstMipMap, request.UserDialogs);
  size_t nextToWrite = 0;

  const PaletteMode mode = request.Options.ReducePalettes;
  std::map<int, int32_t> paletteExports;  // palette group -> export reference
  std::set<std::string> paletteNames;
  int paletteCounter = 0;
  int32_t groupRef = 0;
  std::string skinCode, skinDescription, sectionText = "1", sectionName;
  const TModeloPart* section = nullptr;
  bool firstTexture = false;

  for (TreeNode* node : request.Tree.Nodes()) {
    switch (node->Level()) {
      case 1:
        skinCode = SkinCodeOfCaption(node->Caption());
        skinDescription = SkinDescriptionOfCaption(node->Caption());
        Require(NameLengthProblem("skin code", skinCode));
        skinState = IntSkinState{};
        groupRef = writer.AddGroup(skinCode);
        firstTexture = true;
        break;
      case 2:
        section = node->Part();
        sectionName = node->Caption();
        sectionText = section ? std::to_string(section->SectionNumber()) : "0";
        break;
      case 3: {
        const TObjetoTextura* t = node->Texture();
        if (!t) break;
        request.UserDialogs.SetProgress(static_cast<int>(nextToWrite),
                                        static_cast<int>(toWrite.size()));
        request.UserDialogs.ProcessEvents();
        if (!section)
          throw std::runtime_error("The texture " + node->Caption() +
                                   " is on a section the model does not have.");
        if (!t->Processed || !t->Palette)
          throw std::runtime_error(
              "The texture file \"" + t->Filename +
              "\" is missing or could not be read, so the texture cannot be compiled.");
        const std::string textureName =
            MakeTextureName(request.Model, skinCode, sectionText, t->Identifier);
        Require(NameLengthProblem("texture name", textureName));
        auto chain = chainOf.find(t);
        const size_t k = nextToWrite++;
        if (k >= toWrite.size() || toWrite[k].Source != t)
          throw std::logic_error("WritePackageFiles: textures out of step");
        const Levels* made = levels.Get(k);
        if (std::string note = PowerOfTwoNote(textureName, made->Fitted, made->Size); !note.empty())
          out.Notes.push_back(note);

        auto known = paletteExports.find(t->PaletteGroup);
        int32_t paletteRef;
        if (known != paletteExports.end()) {
          paletteRef = known->second;
        } else {
          ++paletteCounter;
          const bool ownPalette = t->Image && t->Image->Format() == PixelFormat::Bits8 &&
                                  mode != PaletteMode::OnePerTexture;
          std::string name = ownPalette ? "Palette_" + textureName
                             : mode == PaletteMode::OnePerTexture
                                 ? "Palette" + std::to_string(paletteCounter)
                             : mode == PaletteMode::OnePerSkin ? "Palette_" + skinCode
                                                               : std::string("Palette_All");
          paletteRef =
              writer.AddPalette(UniquePaletteName(name, paletteNames), groupRef, *t->Palette);
          paletteExports[t->PaletteGroup] = paletteRef;
        }

        IntLineInput in{t->Description, t->Identifier, firstTexture, skinDescription,
                        section->Has(TModeloPart::NoINT)};
        if (auto line =
                MakeIntLine(in, packageName, textureName, intSettings, skinState, &out.Notes))
          intLines.push_back(*line);

        UtxTextureInfo info;
        info.WriteLodSet = !section->Has(TModeloPart::LODSetWorld);
        info.PaletteRef = paletteRef;
        info.MipZero = made->MipZero;
        info.InternalTime[0] = time0;
        info.InternalTime[1] = time1;
        if (chain != chainOf.end()) info.Compressed = chain->second;
        writer.AddTexture(textureName, groupRef, info, made->Mips);
        levels.Written(k);
        firstTexture = false;
        break;
      }
      default:
        break;
    }
  }

  uint32_t flags =
      (request.Options.NoDownload ? 0u : 0x1u) | (request.Options.ClientOptional ? 0x2u : 0u);
  build.PackageFlags = flags;
  build.PackageGuid = NewGuid();
  build.Int = BuildIntFile(intLines);
  return build;
}

CompiledFiles WritePackageFiles(const CompileRequest& request) {
  FinishInterruptedCompile(request.ProjectFile, InstallTargets(request));
  PackageBuild build = BuildPackageFiles(request);
  files::StagedFiles staged;
  build.StageUtx(staged, build.Files.Utx);
  staged.Write(build.Files.Int, build.Int);
  staged.Commit(CompileJournalOf(request.ProjectFile));
  return build.Files;
}

CompileOutcome CompileProject(const CompileRequest& request, CompileTarget target) {
  Require(PackageNameProblem(PackageNameOf(request.ProjectFile)));
  FinishInterruptedCompile(request.ProjectFile, InstallTargets(request));
  if (!CheckProjectComplete(request.Tree, request.UserDialogs)) return CompileOutcome::Stopped;
  Dialogs& dialogs = request.UserDialogs;
  if (request.SetWindowEnabled) request.SetWindowEnabled(false);
  struct Restore {
    const CompileRequest& r;
    ~Restore() {
      if (r.SetWindowEnabled) r.SetWindowEnabled(true);
    }
  } restore{request};
  // The bar counts the textures as the walk writes them.
  int textures = 0;
  request.Tree.ForEach([&](TreeNode& node) { textures += node.Level() == 3 && node.Texture(); });
  LongWork work(dialogs, "Compiling project " + files::ExtractFileName(request.ProjectFile) + "...",
                textures);

  PackageBuild build = BuildPackageFiles(request);
  const CompiledFiles& compiled = build.Files;
  files::StagedFiles staged;
  RunAside(dialogs, [&] {
    build.StageUtx(staged, compiled.Utx);
    staged.Write(compiled.Int, build.Int);
  });
  switch (target) {
    case CompileTarget::Umod: {
      const ProjectOptions& o = request.Options;
      UmodOptions umod;
      umod.ProductName = o.UmodProductName;
      umod.Url = o.UmodUrl;
      umod.Developer = o.UmodDeveloper;
      umod.Version = o.UmodVersion;
      umod.BitmapFile = o.UmodBitmap;
      umod.ReadmeFile = o.UmodReadme;
      umod.ServerSupport = o.ServerSupport;
      umod.Requirement = request.RequirementUrls;
      const std::string base = PackageNameOf(request.ProjectFile);
      const std::string folder = files::ExtractFilePath(request.ProjectFile);
      UmodSource readme, bitmap;
      if (!umod.ReadmeFile.empty())
        readme = ReadUmodReadme(umod.ReadmeFile, folder, request.ChosenFiles);
      if (!umod.BitmapFile.empty())
        bitmap = ReadUmodBitmap(umod.BitmapFile, folder, request.ChosenFiles);
      auto entries = ComputeAside(dialogs, [&] {
        auto made =
            UmodFileEntries(base, {}, std::vector<uint8_t>(build.Int.begin(), build.Int.end()),
                            umod, &readme.Data, &bitmap.Data);
        // The package goes into the archive from the file just staged, a piece at a time.
        const std::optional<std::string> utx = staged.TemporaryOf(compiled.Utx);
        if (!utx) throw std::logic_error("the package was not staged before its UMOD archive");
        made[0].SourceFile = *utx;
        made[0].SourceSize = static_cast<size_t>(std::filesystem::file_size(*utx));
        staged.Write(compiled.Umod, [&](const files::StagedFiles::Sink& sink) {
          WriteUmodArchive(base, umod, made, sink);
        });
        staged.Commit(CompileJournalOf(request.ProjectFile));
        return made;
      });
      // The archive is given away: every file in it is named, with where it came from.
      std::vector<std::string> lines{"The archive holds:", "System\\Manifest.ini",
                                     "System\\Manifest.int"};
      for (const UmodEntry& e : entries) {
        const UmodSource* source = e.Name == "Help\\" + base + ".bmp" ? &bitmap
                                   : e.Name.rfind("Help\\", 0) == 0   ? &readme
                                                                      : nullptr;
        lines.push_back(source ? e.Name + " (from " + source->Path + ")" : e.Name);
      }
      dialogs.MessageBox(WithNotes("Project compiled and UMOD created!",
                                   {WrittenFileLines(compiled, true), lines, compiled.Notes}),
                         "Compilation", MsgIcon::None);
      return CompileOutcome::Compiled;
    }
    case CompileTarget::Install: {
      RunAside(dialogs, [&] { staged.Commit(CompileJournalOf(request.ProjectFile)); });
      std::string failure;
      std::vector<std::string> installed{"Installed as:"};
      try {
        for (const std::string& path :
             ComputeAside(dialogs, [&] { return Install(build, request); }))
          installed.push_back(path);
      } catch (const std::exception& e) {
        failure = e.what();
      }
      if (!failure.empty()) {
        dialogs.MessageBox(WithNotes("Project compiled, but it could not be installed: " + failure,
                                     {WrittenFileLines(compiled, false), compiled.Notes}),
                           "Compilation", MsgIcon::Warning);
        return CompileOutcome::NotInstalled;
      }
      dialogs.MessageBox(WithNotes("Project compiled and installed under " + request.GameFolder,
                                   {WrittenFileLines(compiled, false), installed, compiled.Notes}),
                         "Compilation", MsgIcon::None);
      return CompileOutcome::Compiled;
    }
    case CompileTarget::Files:
      break;
  }
  RunAside(dialogs, [&] { staged.Commit(CompileJournalOf(request.ProjectFile)); });
  dialogs.MessageBox(
      WithNotes("Project compiled!", {WrittenFileLines(compiled, false), compiled.Notes}),
      "Compilation", MsgIcon::Information);
  return CompileOutcome::Compiled;
}

}  // namespace korvane
