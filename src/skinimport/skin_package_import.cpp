/*
 * Rebuilds a project from a compiled skin package. RankModels and TiedAtTop help to choose a
 * model; ImportSkinPackage then decodes the texture names with it, writes the pictures to a folder
 * and imports them from there into the workspace. The order matters: checks and picture writing
 * come before the workspace is touched, and descriptions and INT places are applied only after the
 * import has made the tree nodes they belong to. INT lines are matched to nodes by building each
 * texture's compiled name again and comparing it in lower case. What could not be used is
 * collected in the result, which SkinImportReport turns into text.
 */
#include "skinimport/skin_package_import.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "compiler/texture_names.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "project/project_commands.h"
#include "project/skin_commands.h"
#include "project/workspace.h"
#include "skinimport/picture_folder.h"
#include "skinimport/texture_name_decoder.h"
#include "util/strings.h"

namespace korvane {

namespace {

// A texture together with the reading of its name. Texture points into the package's Textures, so
// that vector must stay alive and unchanged while these are in use.
struct Explained {
  const PackageTexture* Texture;
  DecodedTextureName Decoded;
};

int CountExplained(const TModelo& model, const SkinPackage& package) {
  const TextureNameDecoder decoder(model);
  int n = 0;
  for (const auto& t : package.Textures)
    if (decoder.Decode(t.Name)) ++n;
  return n;
}

// The prefix must not be empty, or a model without one would fit any package whose name begins
// with "Skins".
bool NameFits(const TModelo& model, const std::string& packageName) {
  return !model.Prefix.empty() && StartsWithText(packageName, model.Prefix + "Skins");
}

// The palette mode that gives the package's palettes back: the compiler's palette names
// where they tell, else which textures share a palette.
PaletteMode PaletteModeOf(const SkinPackage& package, const std::vector<Explained>& taken) {
  // Two kinds of evidence are used: a telling palette name decides at once, and only if none is
  // met do the counts gathered here decide.
  std::map<int32_t, std::set<std::string>> groupsOfPalette;
  std::map<int32_t, int> usersOfPalette;
  for (const Explained& e : taken) {
    const int32_t ref = e.Texture->PaletteRef;
    // Textures without a palette, and those whose picture came from the compressed chain, have no
    // say in the palette mode.
    if (ref <= 0 || e.Texture->FromCompressedChain) continue;
    // PaletteRef counts from 1, with 0 for none, so reference 3 reads PaletteNames[2]. A reference
    // past the list gives an empty name and still takes part in the counting.
    const size_t index = static_cast<size_t>(ref - 1);
    const std::string name =
        index < package.PaletteNames.size() ? package.PaletteNames[index] : std::string();
    if (SameText(name, "Palette_All")) return PaletteMode::OneForAll;
    if (SameText(name, "Palette_" + e.Decoded.Code)) return PaletteMode::OnePerSkin;
    groupsOfPalette[ref].insert(e.Decoded.Code);
    ++usersOfPalette[ref];
  }
  // A palette shared by skins "abcd" and "efgh" has two codes in its set and means one palette for
  // all. This must be tested before the user counts, because such a palette also has more than one
  // user and would otherwise pass for one per skin.
  for (const auto& [ref, groups] : groupsOfPalette)
    if (groups.size() > 1) return PaletteMode::OneForAll;
  for (const auto& [ref, users] : usersOfPalette)
    if (users > 1) return PaletteMode::OnePerSkin;
  return PaletteMode::OnePerTexture;
}

const TModeloPart* SectionOf(const TModelo& model, int number) {
  const int index = model.IndexOfSection(number);
  return index < 0 ? nullptr : model.Parts[static_cast<size_t>(index)].Part.get();
}

// Keys are in lower case for lookups that ignore case, and emplace keeps the first of several
// lines with one name. The pointers lead into package.IntTextures and are valid only as long as it
// is.
std::map<std::string, const IntObject*> IntLinesByName(const SkinPackage& package) {
  std::map<std::string, const IntObject*> lines;
  for (const IntObject& o : package.IntTextures)
    if (SameText(o.Package, package.Name)) lines.emplace(LowerCase(o.Name), &o);
  return lines;
}

// The options a compilation needs to give this package back.
void InferOptions(ProjectOptions& options, const TModelo& model, const SkinPackage& package,
                  const std::vector<Explained>& taken) {
  // Starts from default options, so nothing of the project open before carries over into the
  // inferred ones.
  options = ProjectOptions{};
  options.ReducePalettes =
      model.HasMasked ? PaletteMode::OnePerTexture : PaletteModeOf(package, taken);
  options.ClientOptional = (package.PackageFlags & 0x2u) != 0;
  const auto lines = IntLinesByName(package);
  // These begin as if nothing had been seen; a texture whose section the model lacks is skipped
  // and changes none of the three.
  bool oneMipOnly = true, couldHaveMore = false, lineMissing = false;
  for (const Explained& e : taken) {
    // The compressed chain's picture is the larger source it was made from.
    if (e.Texture->FromCompressedChain) options.HighResTextures = true;
    const TModeloPart* part = SectionOf(model, e.Decoded.Section);
    if (!part) continue;
    if (e.Texture->MipCount != 1) oneMipOnly = false;
    // A picture with a side of one pixel is no evidence, nor is a section marked OneMipMap. A 256
    // by 256 picture in another section is: if it and the other textures have a single level, the
    // option is set.
    if (!part->Has(TModeloPart::OneMipMap) &&
        std::min(e.Texture->Picture.Width(), e.Texture->Picture.Height()) > 1)
      couldHaveMore = true;
    if (!part->Has(TModeloPart::NoINT) && !lines.count(LowerCase(e.Texture->Name)))
      lineMissing = true;
  }
  options.OnlyFirstMipMap = oneMipOnly && couldHaveMore;
  // A reduced INT file has only lines with a description. One line without a description
  // shows the original was not reduced: a texture without a line then is no reason to drop
  // every other plain line.
  bool plainLine = false;
  // With lines for "a" and "b" and none for texture "c", the file counts as reduced if "a" and "b"
  // both have descriptions, but not if "b" is a plain line.
  for (const auto& [name, line] : lines)
    if (!line->HasDescription) plainLine = true;
  options.ReducedInt = !model.AMS && lineMissing && !plainLine && !package.Int.empty();
}

// Skin descriptions and face names from the INT lines, as the compiler put them there: the
// skin's on its first default texture, a face's on the first texture wearing it.
void ApplyDescriptions(Workspace& ws, const SkinPackage& package, SkinImportResult& result) {
  // Works in two passes for each skin: the first collects the skin's description and its face
  // names, the second writes the names. A name found on one texture can so reach textures of the
  // same face in sections already passed.
  const auto lines = IntLinesByName(package);
  auto descriptionOf = [&](const std::string& code, const TreeNode& section,
                           const TObjetoTextura& t) {
    const std::string name = MakeTextureName(
        ws.CurrentModel, code, std::to_string(section.Part()->SectionNumber()), t.Identifier);
    auto it = lines.find(LowerCase(name));
    return it != lines.end() && it->second->HasDescription ? it->second->Description
                                                           : std::string();
  };
  // The nodes are gathered first, so the loops that set captions do not walk the child lists
  // themselves.
  std::vector<TreeNode*> skinNodes;
  for (const auto& s : ws.Tree.Project()->Children()) skinNodes.push_back(s.get());
  for (TreeNode* skin : skinNodes) {
    const std::string code = SkinCodeOfCaption(skin->Caption());
    std::string skinDescription;
    std::map<std::string, std::string> faceNames;  // face key -> name
    for (const auto& section : skin->Children()) {
      if (!section->Part()) continue;
      for (const auto& node : section->Children()) {
        const TObjetoTextura* t = node->Texture();
        if (!t) continue;
        const std::string d = descriptionOf(code, *section, *t);
        if (d.empty()) continue;
        const std::string face = ParseTextureIdentifier(t->Identifier).Face;
        // An empty identifier marks a default texture, whose text describes the skin; the first
        // one found wins. Other textures can only name their face, and those without a face are
        // passed over.
        if (t->Identifier.empty()) {
          if (skinDescription.empty()) skinDescription = d;
        } else if (!face.empty() && !faceNames.count(face)) {
          // A refused name is noted but not stored, so a later texture with the same face may
          // still supply a usable one.
          if (ValidateTextureDialog("-", d))
            result.Notes.push_back("The face name \"" + d +
                                   "\" cannot be used; the face keeps the name \"" + face + "\".");
          else
            faceNames[face] = d;
        }
      }
    }
    for (const auto& section : skin->Children()) {
      std::vector<TreeNode*> textures;
      for (const auto& node : section->Children()) textures.push_back(node.get());
      for (TreeNode* node : textures) {
        TObjetoTextura* t = node->Texture();
        if (!t) continue;
        // The empty face is never stored as a key, so textures without a face are left alone here.
        auto face = faceNames.find(ParseTextureIdentifier(t->Identifier).Face);
        if (face == faceNames.end()) continue;
        // The team's tag goes before the shared face name, which keeps the team variants of one
        // face apart. The caption is made from the description, so it is set afterwards.
        t->Description = std::string(Team(TeamOfIdentifier(t->Identifier)).Tag) + face->second;
        ws.Tree.SetCaption(node, TextureCaption(*t));
      }
    }
    if (skinDescription.empty()) continue;
    // An unusable description costs only the skin's caption; the face names written above stay.
    if (auto problem = CheckSkinDescription(skinDescription)) {
      result.Notes.push_back(*problem);
      continue;
    }
    ws.Tree.SetCaption(skin, SkinCaption(skinDescription, code));
  }
}

// Each texture keeps the place of its INT line, or that it had none, so compiling the project
// gives the INT file back as it was. Without an INT file the compiler's order stays.
void PlaceIntLines(Workspace& ws, const SkinPackage& package) {
  if (package.Int.empty()) return;
  std::map<std::string, int> places;
  for (size_t i = 0; i < package.IntTextures.size(); ++i) {
    const IntObject& o = package.IntTextures[i];
    if (SameText(o.Package, package.Name)) places.emplace(LowerCase(o.Name), static_cast<int>(i));
  }
  for (const auto& skin : ws.Tree.Project()->Children()) {
    const std::string code = SkinCodeOfCaption(skin->Caption());
    for (const auto& section : skin->Children()) {
      if (!section->Part()) continue;
      const std::string number = std::to_string(section->Part()->SectionNumber());
      for (const auto& node : section->Children()) {
        TObjetoTextura* t = node->Texture();
        if (!t) continue;
        auto place =
            places.find(LowerCase(MakeTextureName(ws.CurrentModel, code, number, t->Identifier)));
        // A missing line is recorded as kNoIntLine instead of leaving the field as it was, so "had
        // no line" is told apart from "not known".
        t->IntLine = place != places.end() ? place->second : kNoIntLine;
      }
    }
  }
}

}  // namespace

std::vector<ModelScore> RankModels(const ModelCatalogue& catalogue, const SkinPackage& package) {
  std::vector<ModelScore> ranking;
  for (size_t i = 0; i < catalogue.Entries.size(); ++i) {
    const TModelo& model = *catalogue.Entries[i];
    const int explained = CountExplained(model, package);
    // The catalogue position is stored because the sort below moves the scores away from it.
    if (explained > 0) ranking.push_back({i, explained, NameFits(model, package.Name)});
  }
  // A model with a fitting package name and 3 names explained comes before one without the fit and
  // 10 explained. The sort must be stable to keep equal models in catalogue order.
  std::stable_sort(ranking.begin(), ranking.end(), [](const ModelScore& a, const ModelScore& b) {
    if (a.NameFits != b.NameFits) return a.NameFits;
    return a.Explained > b.Explained;
  });
  return ranking;
}

size_t TiedAtTop(const std::vector<ModelScore>& ranking) {
  size_t n = 0;
  // Relies on the order RankModels gives: for scores of 5, 5 and 4 with the same fit the result is
  // 2. The size test comes first, so ranking[0] is not read when the ranking is empty.
  while (n < ranking.size() && ranking[n].NameFits == ranking[0].NameFits &&
         ranking[n].Explained == ranking[0].Explained)
    ++n;
  return n;
}

SkinImportResult ImportSkinPackage(Workspace& ws, const SkinPackage& package, TModelo& model,
                                   const std::string& folderPath, const ProjectHooks& hooks,
                                   LongWork* work) {
  // Checked before anything is written or replaced. The name becomes part of the project's file
  // name below, and this rule also keeps separators and dots out of it.
  if (!IsGameObjectName(package.Name))
    throw SkinImportError(
        "The package name \"" + package.Name +
        "\" is not a name the game accepts (letters, digits and \"_\", at most 63).");
  SkinImportResult result;
  result.Folder = std::filesystem::absolute(folderPath).lexically_normal().string();
  result.Folder = files::ExcludeTrailingSeparator(result.Folder);
  result.ProjectFile = files::JoinPath(result.Folder, package.Name + ".kvr");

  std::vector<Explained> taken;
  std::set<std::string> fileNames;
  std::set<std::string> textureNames;
  const TextureNameDecoder decoder(model);
  // A texture whose pattern names no skin is shared by the model's skins: it goes with the
  // first skin the INT file lists (else the package holds), so opening the package compiled
  // from the project puts it where it was.
  std::string firstCode;
  // Leaves firstCode empty for names that cannot be read or that hold no skin code, so the loops
  // below go on to the next name.
  auto takeFirstCode = [&](const std::string& name) {
    auto decoded = decoder.Decode(name);
    if (decoded && !decoded->Code.empty()) firstCode = decoded->Code;
    return !firstCode.empty();
  };
  for (const IntObject& o : package.IntTextures)
    if (SameText(o.Package, package.Name) && takeFirstCode(o.Name)) break;
  // Texture names are tried only if the INT lines gave no code; otherwise the loop stops at its
  // first step.
  for (const auto& t : package.Textures)
    if (!firstCode.empty() || takeFirstCode(t.Name)) break;
  for (const auto& t : package.Textures) {
    // Recorded before the name is decoded, so an INT line for a texture that gets left out is not
    // reported as missing from the package.
    textureNames.insert(LowerCase(t.Name));
    auto decoded = decoder.Decode(t.Name);
    if (decoded && decoded->Code.empty()) decoded->Code = firstCode;
    // A shared texture ends up here too when no skin code was found anywhere. The next test finds
    // textures that would get the same picture file name; the first in export order is kept.
    if (!decoded || decoded->Code.empty()) {
      result.Unexplained.push_back(t.Name);
    } else if (!fileNames.insert(ImportFileName(*decoded)).second) {
      result.Duplicates.push_back(t.Group.empty() ? t.Name : t.Group + "." + t.Name);
    } else {
      taken.push_back({&t, *decoded});
    }
  }
  if (taken.empty())
    throw SkinImportError("No texture of the package \"" + package.Name +
                          "\" is named as the model \"" + model.Name + "\" names its textures.");
  for (const IntObject& o : package.IntTextures)
    if (!SameText(o.Package, package.Name) || !textureNames.count(LowerCase(o.Name)))
      result.NotInPackage.push_back(o.Package + "." + o.Name);
  if (!NameFits(model, package.Name))
    result.Notes.push_back(
        "The package's name does not begin with \"" + model.Prefix +
        "Skins\": the game lists skins of this model only from packages named so.");

  // Built in the order of taken, one picture for each element, because the import below pairs the
  // two by index. The bitmaps are pointed to, so the package must outlive the writing.
  std::vector<std::pair<std::string, const Bitmap*>> pictures;
  for (const Explained& e : taken)
    pictures.emplace_back(ImportFileName(e.Decoded), &e.Texture->Picture);
  // Stands before the try block: if writing fails, the workspace still holds its earlier project.
  if (work)
    work->Aside([&] { WritePictureFolder(result.Folder, pictures); });
  else
    WritePictureFolder(result.Folder, pictures);

  try {
    ws.Tree.Clear();
    // From here on the workspace's own CurrentModel is used, as the later steps rebuild texture
    // names from it.
    ws.CurrentModel.Assign(model);
    InferOptions(ws.Options, ws.CurrentModel, package, taken);
    if (hooks.ShowOptions) hooks.ShowOptions();
    ws.ProjectFile = result.ProjectFile;
    ws.Tree.AddProject(package.Name + " (" + ws.CurrentModel.Prefix + ")");
    std::vector<std::string> paths;
    std::vector<ImportName> names;
    // paths and names run in parallel. The names come from the decoded readings instead of being
    // parsed from the file names, which matters for skin codes that are not four characters long.
    for (size_t i = 0; i < taken.size(); ++i) {
      paths.push_back(files::JoinPath(result.Folder, pictures[i].first));
      const DecodedTextureName& d = taken[i].Decoded;
      names.push_back(MakeImportName(d.Code, d.Section, d.Identifier));
    }
    result.Imported = ImportTexturesAs(ws.Tree, ws.CurrentModel, paths, names, nullptr, true, work);
    ApplyDescriptions(ws, package, result);
    PlaceIntLines(ws, package);
  } catch (const std::exception& e) {
    // Leaves an empty workspace instead of a half-built project and removes the pictures written
    // above. The error code form of remove_all is used so that a failed removal does not replace
    // the error being reported.
    ws.Tree.Clear();
    ws.ProjectFile.clear();
    std::error_code ec;
    std::filesystem::remove_all(result.Folder, ec);
    throw SkinImportError(std::string("The project cannot be made from the package: ") + e.what());
  }
  // The project file has a name but is not on disk yet, so the project counts as modified. These
  // flags are set before the hooks run, which may read them.
  ws.ProjectModified = true;
  ws.PreviewMeshLoaded = false;
  ws.ProjectCommandsEnabled = true;
  ws.Tree.ForEach([](TreeNode& n) { n.Expanded = true; });
  ws.Tree.SelectOnly(ws.Tree.Project());
  if (work) work->Close();
  // Hooks that are not set are skipped. The tree is announced first, and the preview is started
  // after the palettes.
  if (hooks.TreeRebuilt) hooks.TreeRebuilt();
  if (hooks.UpdateCaption) hooks.UpdateCaption(false);
  if (hooks.GeneratePalettes) hooks.GeneratePalettes();
  if (hooks.InitializePreview) hooks.InitializePreview();
  return result;
}

std::string SkinImportReport(const SkinImportResult& result) {
  std::string text;
  // Adds a heading with its items and skips empty lists. The blank line goes in only when text
  // stands before it, so the report neither begins nor ends with one.
  auto list = [&](const std::vector<std::string>& items, const std::string& heading) {
    if (items.empty()) return;
    if (!text.empty()) text += "\r\n\r\n";
    text += heading;
    for (const auto& i : items) text += "\r\n" + i;
  };
  list(result.Unexplained,
       "These textures are not named as the model names its textures and were left out:");
  list(result.Duplicates, "These textures read as one already taken and were left out:");
  list(result.NotInPackage, "The INT file names these textures, which the package does not hold:");
  list(result.Notes, "Notes:");
  return text;
}

}  // namespace korvane
