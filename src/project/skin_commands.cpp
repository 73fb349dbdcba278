#include "project/skin_commands.h"

#include <algorithm>

#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

bool CodeTaken(const ArbolTexturas& tree, const std::string& code, const TreeNode* except) {
  if (!tree.Project()) return false;
  for (const auto& skin : tree.Project()->Children())
    if (skin.get() != except && SkinCodeOfCaption(skin->Caption()) == code) return true;
  return false;
}

void RefuseDuplicate(Dialogs& dialogs, const std::string& code) {
  dialogs.MessageBox("Another skin of the project already has the code \"" + code +
                         "\". Each skin needs a code of its own.",
                     "ERROR", MsgIcon::Error);
}

// "(", ")", "<" and ">" split the tree's captions; a double quote ends the INT file's value.
bool HasCaptionBreaker(const std::string& text) {
  return text.find_first_of("()<>\"") != std::string::npos;
}

bool RefuseDescription(Dialogs& dialogs, const std::string& description) {
  auto problem = CheckSkinDescription(description);
  if (problem) dialogs.MessageBox(*problem, "ERROR", MsgIcon::Error);
  return problem.has_value();
}

void AddSections(ArbolTexturas& tree, TreeNode* skin, TModelo& model) {
  for (auto& entry : model.Parts)
    if (!ArbolTexturas::FindChildByCaption(skin, entry.Name)) tree.AddSection(skin, entry.Name, entry.Part.get());
}

}  // namespace

std::optional<std::string> CheckSkinDescription(const std::string& description) {
  for (char c : {'(', '"'})
    if (description.find(c) != std::string::npos)
      return "A skin description cannot contain \"" + std::string(1, c) + "\": \"" + description +
             "\". Please choose another one.";
  return std::nullopt;
}

SkinDialogValues FormSkin(const SkinDialogValues& entered, bool newSkin) {
  SkinDialogValues out;
  out.Description = entered.Description;
  if (newSkin && out.Description.empty()) out.Description = "NewSkin";
  std::string code = Trim(entered.Code);
  if (code.empty()) code = out.Description.substr(0, std::min<size_t>(4, out.Description.size()));
  while (code.size() < 4) code += 'x';
  out.Code = LowerCase(code);
  return out;
}

TreeNode* NewSkin(ArbolTexturas& tree, TModelo& model, const AskSkin& ask, Dialogs& dialogs) {
  if (!tree.Project()) return nullptr;
  auto entered = ask(SkinDialogValues{"", "    "});
  if (!entered) return nullptr;
  SkinDialogValues skin = FormSkin(*entered, true);
  if (RefuseDescription(dialogs, skin.Description)) return nullptr;
  if (CodeTaken(tree, skin.Code, nullptr)) {
    RefuseDuplicate(dialogs, skin.Code);
    return nullptr;
  }
  TreeNode* node = tree.AddSkin(SkinCaption(skin.Description, skin.Code));
  for (auto& entry : model.Parts) tree.AddSection(node, entry.Name, entry.Part.get());
  node->Expanded = true;
  return node;
}

bool EditSkin(ArbolTexturas& tree, TreeNode* skin, const AskSkin& ask, Dialogs& dialogs) {
  if (!skin || skin->Level() != 1) return false;
  const std::string& caption = skin->Caption();
  size_t p = caption.find('(');
  if (p == std::string::npos) p = caption.size();
  SkinDialogValues initial;
  initial.Description = p >= 1 ? caption.substr(0, p - 1) : std::string();
  initial.Code = p + 1 < caption.size() ? caption.substr(p + 1, caption.size() - p - 2) : std::string();
  auto entered = ask(initial);
  if (!entered) return false;
  SkinDialogValues formed = FormSkin(*entered, false);
  if (RefuseDescription(dialogs, formed.Description)) return false;
  if (CodeTaken(tree, formed.Code, skin)) {
    RefuseDuplicate(dialogs, formed.Code);
    return false;
  }
  tree.SetCaption(skin, SkinCaption(formed.Description, formed.Code));
  return true;
}

void DeleteSkin(ArbolTexturas& tree, TreeNode* skin) {
  if (skin && skin->Level() == 1) tree.Delete(skin);
}

void DeleteTexture(ArbolTexturas& tree, TreeNode* texture) {
  if (texture && texture->Level() == 3) tree.Delete(texture);
}

void GatherFaces(TreeNode* section, FaceHistory& faces) {
  if (!section || !section->Parent()) return;
  for (const auto& sec : section->Parent()->Children())
    for (const auto& tex : sec->Children()) {
      if (!tex->Texture()) continue;
      std::string face = FaceNameOfDescription(tex->Texture()->Description);
      if (face.empty()) continue;
      if (std::find(faces.Faces.begin(), faces.Faces.end(), face) == faces.Faces.end()) faces.Faces.push_back(face);
    }
}

TextureDialogSetup PrepareTextureDialog(TreeNode* section, TreeNode* texture, FaceHistory& faces) {
  TextureDialogSetup s;
  s.Title = texture ? "Edit Texture" : "New Texture";
  s.BitmapEnabled = texture == nullptr;
  const TModeloPart* part = section ? section->Part() : nullptr;
  s.Teams.push_back("< Default >");
  if (part && part->Has(TModeloPart::AllowsTeam)) {
    for (const char* t : {"<Blue Team>", "<Gold Team>", "<Green Team>", "<Red Team>"}) s.Teams.push_back(t);
    s.TeamsEnabled = true;
  }
  s.FaceEnabled = part && part->Has(TModeloPart::AllowsFace);
  if (s.FaceEnabled) GatherFaces(section, faces);
  if (texture && texture->Texture()) {
    const TObjetoTextura& t = *texture->Texture();
    s.Bitmap = t.Filename;
    std::string tag = Team(TeamOfIdentifier(t.Identifier)).Tag;
    auto it = std::find(s.Teams.begin(), s.Teams.end(), tag);
    s.TeamIndex = it == s.Teams.end() ? -1 : static_cast<int>(it - s.Teams.begin());
    std::string face = FaceNameOfDescription(t.Description);
    auto f = std::find(faces.Faces.begin(), faces.Faces.end(), face);
    if (s.FaceEnabled && f != faces.Faces.end()) {
      s.FaceIndex = static_cast<int>(f - faces.Faces.begin());
      s.Face = face;
    }
  }
  return s;
}

bool IsForbiddenFaceCharacter(char c) { return c == '<' || c == '>' || c == '(' || c == ')' || c == '"'; }

std::optional<std::string> ValidateTextureDialog(const std::string& bitmap, const std::string& face) {
  if (bitmap.empty()) return std::string("Please select a texture file.");
  if (StartsWithText(face, "t_")) return std::string("Faces cannot start with \"T_\".");
  if (HasCaptionBreaker(face))
    return std::string("Face names cannot contain \"<\", \">\", \"(\", \")\" or \"\"\".");
  return std::nullopt;
}

TextureNaming NameFromDialog(const std::string& teamText, const std::string& face) {
  std::string code;
  for (int i = 1; i < kTeamCount; ++i)
    if (teamText == Team(i).Tag) code = Team(i).Code;
  TextureNaming n;
  n.Identifier = code + (face.empty() ? std::string() : FaceKey(face));
  n.Description = teamText + face;
  return n;
}

TreeNode* AddTexture(ArbolTexturas& tree, TreeNode* section, const std::string& filename, const TextureNaming& naming) {
  if (!section || section->Level() != 2 || !section->Part()) return nullptr;
  auto t = std::make_unique<TObjetoTextura>();
  t->Identifier = naming.Identifier;
  t->Description = naming.Description;
  t->Filename = filename;
  t->FileStamp = files::ModificationStamp(filename);
  t->Image = std::make_unique<Bitmap>(LoadTextureImage(filename, *section->Part()));
  t->Wire = section->Part()->Wire;
  return tree.AddTexture(section, std::move(t));
}

bool EditTexture(ArbolTexturas& tree, TreeNode* texture, const TextureNaming& naming) {
  if (!texture || !texture->Texture() || !texture->Parent() || !texture->Parent()->Parent()) return false;
  const std::string old = texture->Texture()->Identifier;
  if (naming.Identifier == old) return false;
  std::vector<TreeNode*> renamed;
  for (const auto& section : texture->Parent()->Parent()->Children())
    for (const auto& node : section->Children())
      if (node->Texture() && node->Texture()->Identifier == old) renamed.push_back(node.get());
  for (TreeNode* node : renamed) {
    node->Texture()->Identifier = naming.Identifier;
    node->Texture()->Description = naming.Description;
    tree.SetCaption(node, TextureCaption(*node->Texture()));
  }
  return true;
}

ImportName ParseImportName(const std::string& path) {
  std::string name = files::ExtractFileName(path);
  std::string s = LowerCase(files::ChangeFileExt(name, ""));
  ImportName out;
  out.Code = s.substr(0, std::min<size_t>(4, s.size()));
  out.Section = (s.size() >= 5 && s[4] >= '0' && s[4] <= '9') ? s[4] - '0' : 1;
  std::string rest = s.size() > 5 ? s.substr(5) : std::string();
  if (rest.empty()) {
    out.Naming = {"", "< Default >"};
  } else if (!StartsWithText(rest, "t_")) {
    out.Naming = {rest, "< Default >" + rest};
  } else {
    std::string face = rest.size() > 3 ? rest.substr(3) : std::string();
    const char* tag = "< Default >";
    if (rest.size() >= 3 && rest[2] >= '0' && rest[2] <= '3') tag = Team(rest[2] - '0' + 1).Tag;
    out.Naming = {rest, tag + face};
  }
  return out;
}

int ImportTextures(ArbolTexturas& tree, TModelo& model, const std::vector<std::string>& paths,
                   std::vector<std::string>* refused) {
  if (!tree.Project()) return 0;
  int added = 0;
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    ImportName in = ParseImportName(*it);
    if (HasCaptionBreaker(in.Code) || HasCaptionBreaker(in.Naming.Identifier)) {
      if (refused) refused->push_back(*it);
      continue;
    }
    int index = model.IndexOfSection(in.Section);
    if (index < 0) continue;
    TreeNode* skin = tree.FindSkinByCode(in.Code);
    if (!skin) skin = tree.AddSkin(SkinCaption(in.Code, in.Code));
    AddSections(tree, skin, model);
    TreeNode* section = ArbolTexturas::FindChildByCaption(skin, model.Parts[static_cast<size_t>(index)].Name);
    if (!section) continue;
    AddTexture(tree, section, *it, in.Naming);
    ++added;
  }
  tree.ForEach([](TreeNode& n) { n.Expanded = true; });
  return added;
}

std::vector<std::string> ExportTemplateTextures(const TModelo& model, const std::string& folder) {
  std::vector<std::string> written;
  for (const auto& entry : model.Parts) {
    if (!entry.Part->Wire) continue;
    std::string target =
        files::IncludeTrailingSeparator(folder) + Format("%s%dWire.bmp", {model.Prefix, entry.Part->SectionNumber()});
    WriteImageFile(target, *entry.Part->Wire);
    written.push_back(target);
  }
  return written;
}

}  // namespace korvane
