/*
 * Writes the complete demo into one folder. WriteDemo checks the folder, then writes the mesh
 * package, the model extension and the texture files, and last builds a project tree in memory and
 * saves it. The steps depend on each other: the catalogue is rebuilt from the folder to find the
 * model just written, and the project's sections point at that model's parts. The texture list
 * drives both the painting and the project, so the paths match. Failures inside the writing steps
 * reach the caller as DemoError.
 */
#include "demo/demo_writer.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "demo/demo_figure.h"
#include "demo/demo_package.h"
#include "demo/demo_textures.h"
#include "image/image_io.h"
#include "modelcompiler/model_extension_writer.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "models/model_extension_file.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "project/project_file.h"
#include "project/project_options.h"
#include "project/skin_commands.h"
#include "project/texture_tree.h"
#include "util/strings.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// The generator's only question is whether to replace an earlier demo's model extension:
// the folder was checked to hold the demo, so the answer is yes. Nothing else is asked.
class DemoDialogs : public Dialogs {
 public:
  MsgResult MessageBox(const std::string&, const std::string&, MsgIcon,
                       MsgButtons buttons) override {
    return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
  }
  std::vector<std::string> OpenFiles(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  std::optional<Rgb> ChooseColor(Rgb) override { return std::nullopt; }
  void ShowProgress(const std::string&, bool) override {}
  void SetProgress(int, int) override {}
  void CloseProgress() override {}
  void ProcessEvents() override {}
  void SetBusyCursor(bool) override {}
};

struct DemoTexture {
  int Material;   // kDemoBody..kDemoLegs, or -1 for the talk texture
  int TeamIndex;  // 0 default, 1 red
  const char* File;
};

struct DemoSkin {
  const char* Code;
  const char* Description;
  DemoSkinStyle (*Style)();
  std::vector<DemoTexture> Textures;
};

// WriteDemo walks this list twice, first to paint the files and then to attach them to the
// project, so a row added here takes part in both. A row with team 1 gets colours built on the
// steel skin, whichever skin it stands in.
std::vector<DemoSkin> DemoSkins() {
  return {
      {"stel",
       "Steel Guard",
       DemoStyleSteel,
       {{kDemoBody, 0, "stel_body.bmp"},
        {kDemoHead, 0, "stel_head.bmp"},
        {kDemoLegs, 0, "stel_legs.bmp"},
        {-1, 0, "stel_talk.bmp"},
        {kDemoBody, 1, "stel_body_red.bmp"}}},
      {"dsrt",
       "Desert Ranger",
       DemoStyleDesert,
       {{kDemoBody, 0, "dsrt_body.bmp"},
        {kDemoHead, 0, "dsrt_head.bmp"},
        {kDemoLegs, 0, "dsrt_legs.bmp"},
        {-1, 0, "dsrt_talk.bmp"}}},
  };
}

std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  // Neither call needs the folder to exist, and normalising works on the text alone:
  // "/work/./demo/" becomes "/work/demo/", and the last separator is then cut.
  fs::path p = fs::absolute(fs::path(folder), ec);
  if (ec) throw DemoError("Cannot use the folder " + folder + ": " + ec.message());
  return files::ExcludeTrailingSeparator(p.lexically_normal().string());
}

void CheckFolder(const std::string& folder) {
  switch (InspectDemoFolder(folder)) {
    case DemoFolderState::Missing:
    case DemoFolderState::Empty:
    case DemoFolderState::EarlierDemo:
      return;
    case DemoFolderState::NotAFolder:
      throw DemoError(folder +
                      " exists and is not a folder; give a new or empty folder for the demo.");
    case DemoFolderState::Occupied:
      throw DemoError("The folder " + folder + " is not empty and holds no earlier demo (no " +
                      kDemoPackageFile +
                      "), so nothing was written; give a new or empty folder for the demo.");
  }
}

// The model extension as the model compiler makes it from the mesh, then what a model author
// adds by hand: the game it belongs to (so the mesh package is looked for in the program
// folder) and a few camera presets.
std::vector<std::string> WriteModelExtension(const DemoFigure& figure, const std::string& folder) {
  TObjeto3D mesh = DemoFigureMesh(figure);
  ModelExtensionRequest request;
  request.BasePath = kDemoPrefix;
  request.SourceKind = kSourceGamePackage;
  request.MeshPackage = kDemoPackageName;
  request.MeshName = kDemoMeshName;
  request.UseCompression = false;
  request.Name = kDemoModelName;
  // These are the same material constants that PaintDemoTexture takes, so sections and textures
  // stay in step.
  request.FaceSkin = kDemoHead;
  request.TeamSkin1 = kDemoBody;
  request.TeamSkin2 = kDemoLegs;
  DemoDialogs dialogs;
  GenerationResult result = GenerateModelExtension(mesh, request, folder, dialogs);
  if (!result.ExtensionWritten) throw DemoError("The demo's model extension was not written.");

  IniFile ini = IniFile::Load(result.ExtensionFile);
  ini.WriteString("Model", "Game", kDemoGame);
  const TCameraPreset presets[] = {
      {"Front", 0, 0, 2000, 0, 0, 0},
      {"Head", 0, 130, 700, 0, 130, 0},
      {"Side", 2000, 0, 0, 0, 0, 0},
      {"Back", 0, 0, -2000, 0, 0, 0},
  };
  // Incremented before use, so the keys run from Preset1 to Preset4.
  int n = 0;
  for (const TCameraPreset& p : presets)
    ini.WriteString("Model", "Preset" + std::to_string(++n), FormatPreset(p));
  ini.Save(result.ExtensionFile);
  return result.Written;
}

// A negative material asks for the talk section, and is tested first so that it never indexes
// MaterialNames. Otherwise the section is matched by the figure's material name, leaving talk
// sections out. The pointer belongs to the model; null means that no section fits.
TModeloPart* SectionForMaterial(TModelo& model, int material, const DemoFigure& figure) {
  for (auto& entry : model.Parts) {
    const bool talk = (entry.Part->Flags & TModeloPart::TalkTexture) != 0;
    if (material < 0
            ? talk
            : !talk && SameText(entry.Name, figure.MaterialNames[static_cast<size_t>(material)]))
      return entry.Part.get();
  }
  return nullptr;
}

}  // namespace

DemoFolderState InspectDemoFolder(const std::string& folder) {
  std::error_code ec;
  const fs::file_status st = fs::status(folder, ec);
  if (!fs::exists(st)) return DemoFolderState::Missing;
  if (!fs::is_directory(st)) return DemoFolderState::NotAFolder;
  // A folder that cannot be listed is not taken for empty; unless the demo package is found in it,
  // it ends as Occupied and is refused.
  if (fs::is_empty(folder, ec) && !ec) return DemoFolderState::Empty;
  auto package = files::ResolveInFolder(folder, kDemoPackageFile);
  if (package && files::FileExists(*package)) return DemoFolderState::EarlierDemo;
  return DemoFolderState::Occupied;
}

DemoOutput WriteDemo(const std::string& folderArgument) {
  DemoOutput out;
  out.ProgramFolder = AbsoluteFolder(folderArgument);
  const std::string& folder = out.ProgramFolder;
  // Stands before the try block and before anything is created, so a refused folder is left
  // untouched.
  CheckFolder(folder);
  try {
    files::CreateDirectories(folder);

    const DemoFigure figure = BuildDemoFigure();
    const std::string packagePath = files::JoinPath(folder, kDemoPackageFile);
    // Written first, this file is also what InspectDemoFolder looks for: if a later step fails,
    // the next run sees an earlier demo and may write over it.
    files::AtomicWrite(packagePath, BuildDemoMeshPackage(figure));
    out.Written.push_back(packagePath);

    for (std::string& f : WriteModelExtension(figure, folder)) out.Written.push_back(std::move(f));

    // The textures, drawn into the folder beside the project.
    const std::string textureFolder = files::JoinPath(folder, kDemoTextureFolder);
    files::CreateDirectories(textureFolder);
    const std::vector<DemoSkin> skins = DemoSkins();
    for (const DemoSkin& skin : skins) {
      for (const DemoTexture& t : skin.Textures) {
        const DemoSkinStyle style = t.TeamIndex == 1 ? DemoStyleRedTeam() : skin.Style();
        const Bitmap image =
            t.Material < 0 ? PaintDemoPortrait(style) : PaintDemoTexture(figure, t.Material, style);
        const std::string path = files::JoinPath(textureFolder, t.File);
        WriteImageFile(path, image);
        out.Written.push_back(path);
      }
    }

    // The project, built as New Project and New Texture would and saved as Save does.
    ModelCatalogue catalogue;
    // Declared before the tree, so it is destroyed after it: the tree's sections are given
    // pointers to this model's parts.
    TModelo currentModel;
    // Works from the folder's contents, so it has to come after the model extension is written.
    RebuildCatalogue(catalogue, currentModel, folder, false);
    TModelo* entry = catalogue.FindByPrefix(kDemoPrefix);
    if (!entry)
      throw DemoError("The demo model was written but is not found in " + ModelFolder(folder));
    currentModel.Assign(*entry);

    out.Project = files::JoinPath(folder, kDemoProjectFile);
    ArbolTexturas tree;
    tree.AddProject(files::ChangeFileExt(kDemoProjectFile, "") + " (" + currentModel.Prefix + ")");
    for (const DemoSkin& skin : skins) {
      TreeNode* skinNode = tree.AddSkin(SkinCaption(skin.Description, skin.Code));
      // Each skin gets a node for every part, textured or not, before its textures are attached.
      for (auto& part : currentModel.Parts) tree.AddSection(skinNode, part.Name, part.Part.get());
      for (const DemoTexture& t : skin.Textures) {
        TModeloPart* part = SectionForMaterial(currentModel, t.Material, figure);
        if (!part) throw DemoError("The demo model lacks a section for " + std::string(t.File));
        TreeNode* section = nullptr;
        // The skins share the same parts, so the node is looked for among this skin's children
        // only, by the part's address.
        for (size_t i = 0; i < skinNode->ChildCount(); ++i)
          if (skinNode->Child(i)->Part() == part) section = skinNode->Child(i);
        // The red body goes into the same section as the default one and is told apart by its
        // team's tag.
        AddTexture(tree, section, files::JoinPath(textureFolder, t.File),
                   NameFromDialog(Team(t.TeamIndex).Tag, ""));
      }
    }
    ProjectOptions options;
    options.UmodProductName = "Korvane Demo Skins";
    options.UmodDeveloper = "Korvane";
    options.UmodVersion = "1.0";
    DemoDialogs dialogs;
    ProjectContext context{tree, currentModel, catalogue, options, folder, dialogs};
    WriteProjectFile(context, out.Project);
    out.Written.push_back(out.Project);
  } catch (const DemoError&) {
    // Passed on as it is: DemoError is itself a std::exception, and the next handler would put its
    // own prefix before the message.
    throw;
  } catch (const std::exception& e) {
    // Other failures become a DemoError that keeps their reason. Files written up to this point
    // stay in place.
    throw DemoError(std::string("The demo could not be written: ") + e.what());
  }
  return out;
}

}  // namespace korvane
