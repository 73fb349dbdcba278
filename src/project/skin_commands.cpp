/*
 * Changes a project's skins and textures for dialogs and imports, checking names, codes and
 * picture sizes before it adds, renames or deletes nodes of the texture tree. Skins are at level 1
 * of that tree, sections at level 2 and textures at level 3, and skin codes are parsed back out of
 * captions. Single edits pass from dialog values through the checks to the tree, with refusals
 * shown in a message box. Imports take their names from the files, decode pictures in parallel
 * batches and collect refusals in a report.
 */
#include "project/skin_commands.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <set>
#include <thread>

#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/long_work.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "project/undo_history.h"
#include "util/format.h"
#include "util/parallel.h"
#include "util/strings.h"

namespace korvane {

namespace {

// Codes are read back from the skins' captions. except is the skin being edited, which may keep
// its own code.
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

// section must have a part, as its Wire is read here without a check. The picture arrives already
// decoded, so a file that cannot be read has failed before the tree is touched.
TreeNode* AddLoadedTexture(ArbolTexturas& tree, TreeNode* section, const std::string& filename,
                           const TextureNaming& naming, Bitmap picture) {
  auto t = std::make_unique<TObjetoTextura>();
  t->Identifier = naming.Identifier;
  t->Description = naming.Description;
  t->Filename = filename;
  t->FileStamp = files::ModificationStamp(filename);
  t->Image = std::make_unique<Bitmap>(std::move(picture));
  t->Wire = section->Part()->Wire;
  return tree.AddTexture(section, std::move(t));
}

// Adds the sections the skin lacks, matched by caption, so an import can fill up an existing skin
// without doubling the sections it has.
void AddSections(ArbolTexturas& tree, TreeNode* skin, TModelo& model) {
  for (auto& entry : model.Parts)
    if (!ArbolTexturas::FindChildByCaption(skin, entry.Name))
      tree.AddSection(skin, entry.Name, entry.Part.get());
}

}  // namespace

// Returns the message to show, or nothing when the description can be used. EditSkin takes the
// first "(" of a caption as the start of the code, so one inside the description would split it in
// the wrong place.
std::optional<std::string> CheckSkinDescription(const std::string& description) {
  for (char c : {'(', '"'})
    if (description.find(c) != std::string::npos)
      return "A skin description cannot contain \"" + std::string(1, c) + "\": \"" + description +
             "\". Please choose another one.";
  return std::nullopt;
}

// A blank code is taken from the description's first four characters, a short one is padded with
// x, and the result is in lower case: a new skin "Fox" without a code gets "foxx", and the code
// "AB" becomes "abxx".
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

// Null means nothing was added: no project, a cancelled dialog, a refused description or a code in
// use. The code is compared after FormSkin, because padding and lower case can make it equal to
// another skin's.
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
  // For the caption "Fox (foxx)", p is 4: the description is the 3 characters before the blank,
  // the code the 10 - 4 - 2 = 4 characters between the parentheses.
  initial.Description = p >= 1 ? caption.substr(0, p - 1) : std::string();
  initial.Code =
      p + 1 < caption.size() ? caption.substr(p + 1, caption.size() - p - 2) : std::string();
  auto entered = ask(initial);
  if (!entered) return false;
  SkinDialogValues formed = FormSkin(*entered, false);
  if (RefuseDescription(dialogs, formed.Description)) return false;
  // The skin itself is left out of the comparison, or an edit that keeps the code would be
  // refused.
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

// Only asks; deleting is left to the caller. A node that is neither a skin nor a texture gives
// false without a question.
bool ConfirmDelete(const TreeNode* node, Dialogs& dialogs) {
  if (!node || (node->Level() != 1 && node->Level() != 3)) return false;
  int textures = 0, edited = 0;
  // Counts the node itself and everything below it, so the same walk serves a single texture and a
  // whole skin.
  std::function<void(const TreeNode&)> count = [&](const TreeNode& n) {
    if (n.Texture()) {
      ++textures;
      edited += n.Texture()->Modified ? 1 : 0;
    }
    for (const auto& child : n.Children()) count(*child);
  };
  count(*node);
  std::string text;
  if (node->Level() == 3) {
    const TreeNode* section = node->Parent();
    text = "Delete the texture \"" + node->Caption() + "\" of the section \"" + section->Caption() +
           "\" of the skin \"" + section->Parent()->Caption() + "\"?";
    if (edited) text += " Its paint that is not saved goes with it.";
  } else {
    text = "Delete the skin \"" + node->Caption() + "\"" +
           (textures == 0   ? std::string()
            : textures == 1 ? std::string(" with its texture")
                            : Format(" with its %d textures", {textures})) +
           "?";
    if (edited) text += Format(" Paint that is not saved goes with %d of them.", {edited});
  }
  text += " The picture files stay on disk; Edit > Undo brings it back.";
  return dialogs.MessageBox(text, "WARNING", MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::Yes;
}

void DeleteTexture(ArbolTexturas& tree, TreeNode* texture) {
  if (texture && texture->Level() == 3) tree.Delete(texture);
}

// Collects the face names of the whole skin, not just of this section. New names go at the end and
// known ones are passed over, so positions in the list stay valid.
void GatherFaces(TreeNode* section, FaceHistory& faces) {
  if (!section || !section->Parent()) return;
  for (const auto& sec : section->Parent()->Children())
    for (const auto& tex : sec->Children()) {
      if (!tex->Texture()) continue;
      std::string face = FaceNameOfDescription(tex->Texture()->Description);
      if (face.empty()) continue;
      if (std::find(faces.Faces.begin(), faces.Faces.end(), face) == faces.Faces.end())
        faces.Faces.push_back(face);
    }
}

// A null texture means a new one is being made, and only then can the picture file be chosen.
TextureDialogSetup PrepareTextureDialog(TreeNode* section, TreeNode* texture, FaceHistory& faces) {
  TextureDialogSetup s;
  s.Title = texture ? "Edit Texture" : "New Texture";
  s.BitmapEnabled = texture == nullptr;
  const TModeloPart* part = section ? section->Part() : nullptr;
  s.Teams.push_back("< Default >");
  if (part && part->Has(TModeloPart::AllowsTeam)) {
    for (const char* t : {"<Blue Team>", "<Gold Team>", "<Green Team>", "<Red Team>"})
      s.Teams.push_back(t);
    s.TeamsEnabled = true;
  }
  s.FaceEnabled = part && part->Has(TModeloPart::AllowsFace);
  // Comes before the face lookup below, so that the faces already used in the skin are in the list
  // FaceIndex refers to.
  if (s.FaceEnabled) GatherFaces(section, faces);
  if (texture && texture->Texture()) {
    const TObjetoTextura& t = *texture->Texture();
    s.Bitmap = t.Filename;
    std::string tag = Team(TeamOfIdentifier(t.Identifier)).Tag;
    auto it = std::find(s.Teams.begin(), s.Teams.end(), tag);
    // A team the list does not offer, such as a team texture in a section without AllowsTeam,
    // gives -1 and not the default entry 0.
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

bool IsForbiddenFaceCharacter(char c) {
  return c == '<' || c == '>' || c == '(' || c == ')' || c == '"';
}

// Returns the first problem found, or nothing. An empty face is accepted, as a texture may be
// named by its team alone. The prefix "t_" is refused because MakeImportName recognises team
// identifiers by it.
std::optional<std::string> ValidateTextureDialog(const std::string& bitmap,
                                                 const std::string& face) {
  if (bitmap.empty()) return std::string("Please select a texture file.");
  if (StartsWithText(face, "t_")) return std::string("Faces cannot start with \"T_\".");
  if (HasCaptionBreaker(face))
    return std::string("Face names cannot contain \"<\", \">\", \"(\", \")\" or \"\"\".");
  return std::nullopt;
}

// Team 0 is passed over, so the default entry, or text that matches no team, leaves the code
// empty. The description keeps the face as given: "< Default >" and "Joe" make "< Default >Joe",
// while the identifier uses FaceKey.
TextureNaming NameFromDialog(const std::string& teamText, const std::string& face) {
  std::string code;
  for (int i = 1; i < kTeamCount; ++i)
    if (teamText == Team(i).Tag) code = Team(i).Code;
  TextureNaming n;
  n.Identifier = code + (face.empty() ? std::string() : FaceKey(face));
  n.Description = teamText + face;
  return n;
}

// Checks neither for duplicates nor the picture's size; AddTextureChecked does both.
TreeNode* AddTexture(ArbolTexturas& tree, TreeNode* section, const std::string& filename,
                     const TextureNaming& naming) {
  if (!section || section->Level() != 2 || !section->Part()) return nullptr;
  return AddLoadedTexture(tree, section, filename, naming,
                          LoadTextureImage(filename, *section->Part()));
}

// Returns the message to show when the section already has the identifier. except is the node
// being renamed. A null section gives nothing, which the import relies on when an existing skin
// does not have the section yet.
std::optional<std::string> DuplicateTexture(const TreeNode* section, const std::string& identifier,
                                            const TreeNode* except) {
  if (!section) return std::nullopt;
  for (const auto& node : section->Children()) {
    // Project-file section names match ignoring case.
    if (node.get() == except || !node->Texture() ||
        !SameText(node->Texture()->Identifier, identifier))
      continue;
    const std::string skin = section->Parent() ? section->Parent()->Caption() : std::string();
    return "The section \"" + section->Caption() + "\" of the skin \"" + skin +
           "\" already has the texture \"" + node->Caption() +
           "\". Choose another team or face name.";
  }
  return std::nullopt;
}

// The duplicate check comes first, so a refused name costs no decoding. Refusals return null,
// while an unreadable file throws out of LoadTextureImage.
TreeNode* AddTextureChecked(ArbolTexturas& tree, TreeNode* section, const std::string& filename,
                            const TextureNaming& naming, Dialogs& dialogs) {
  if (!section || section->Level() != 2 || !section->Part()) return nullptr;
  if (auto duplicate = DuplicateTexture(section, naming.Identifier)) {
    dialogs.MessageBox(*duplicate, "ERROR", MsgIcon::Error);
    return nullptr;
  }
  const TModeloPart& part = *section->Part();
  Bitmap picture = LoadTextureImage(filename, part);
  // A picture refused here cannot be added at all; one that merely has the wrong size is left to
  // the user's choice below.
  if (auto refusal = SizeRefusal(picture, section->Caption(), part)) {
    dialogs.MessageBox(*refusal, "ERROR", MsgIcon::Error);
    return nullptr;
  }
  if (WrongSize(picture, part) &&
      dialogs.MessageBox(
          Format("The picture \"%s\" is %dx%d, but the section \"%s\" takes %dx%d textures. Add it "
                 "anyway? It is resized to %dx%d when the project is compiled.",
                 {filename, picture.Width(), picture.Height(), section->Caption(), part.Width,
                  part.Height, part.Width, part.Height}),
          "WARNING", MsgIcon::Warning, MsgButtons::YesNo) != MsgResult::Yes)
    return nullptr;
  return AddLoadedTexture(tree, section, filename, naming, std::move(picture));
}

// Renames the texture and those with the same identifier throughout the skin, so its sections keep
// matching names. False means nothing changed, also when the identifier is the same as before.
// dialogs and history may be null.
bool EditTexture(ArbolTexturas& tree, TreeNode* texture, const TextureNaming& naming,
                 Dialogs* dialogs, UndoHistory* history) {
  if (!texture || !texture->Texture() || !texture->Parent() || !texture->Parent()->Parent())
    return false;
  const std::string old = texture->Texture()->Identifier;
  if (naming.Identifier == old) return false;
  std::vector<TreeNode*> renamed;
  for (const auto& section : texture->Parent()->Parent()->Children())
    for (const auto& node : section->Children())
      if (node->Texture() && node->Texture()->Identifier == old) renamed.push_back(node.get());
  // The whole group is checked before the first rename, so a clash in one section cannot leave the
  // skin half renamed.
  for (TreeNode* node : renamed)
    if (auto duplicate = DuplicateTexture(node->Parent(), naming.Identifier, node)) {
      if (dialogs) dialogs->MessageBox(*duplicate, "ERROR", MsgIcon::Error);
      return false;
    }
  std::vector<CaptionChange> changes;
  for (TreeNode* node : renamed) {
    TObjetoTextura& t = *node->Texture();
    // The old caption, identifier and description are copied before the lines below overwrite
    // them; the new caption is read from the node once it is set.
    CaptionChange change{node,          node->Caption(),   "", t.Identifier, naming.Identifier,
                         t.Description, naming.Description};
    t.Identifier = naming.Identifier;
    t.Description = naming.Description;
    tree.SetCaption(node, TextureCaption(t));
    change.NewCaption = node->Caption();
    changes.push_back(std::move(change));
  }
  if (history) RecordCaptions(*history, tree, "Edit Texture", std::move(changes));
  return true;
}

// Splits the name into four characters of code, a section digit and the rest: "Abcd2t_1joe.bmp"
// gives "abcd", 2 and "t_1joe". "abcd.bmp" gets section 1 and an empty rest.
ImportName ParseImportName(const std::string& path) {
  std::string name = files::ExtractFileName(path);
  std::string s = LowerCase(files::ChangeFileExt(name, ""));
  const int section = (s.size() >= 5 && s[4] >= '0' && s[4] <= '9') ? s[4] - '0' : 1;
  return MakeImportName(s.substr(0, std::min<size_t>(4, s.size())), section,
                        s.size() > 5 ? s.substr(5) : std::string());
}

// An empty rest is the default texture and "joe" a face of the default team. In "t_1joe" the digit
// 1 selects Team(2), as team 0 is the default, and the face is "joe"; a digit above 3 leaves the
// description under "< Default >".
ImportName MakeImportName(const std::string& code, int section, const std::string& rest) {
  ImportName out;
  out.Code = code;
  out.Section = section;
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

namespace {

// Whether an import file can go into the model at all, judged from its name: its section's
// entry, or why it is skipped.
struct ImportTarget {
  // A null Entry comes with a Refusal. Entry points into model.Parts, so that vector must not
  // change while targets are in use.
  ImportName In;
  const TModeloPartEntry* Entry = nullptr;
  std::string Refusal;
};

// Judges by the name alone, so files refused here are not decoded. keepTeamsAnywhere lets team
// textures into sections that do not allow them.
ImportTarget TargetOf(const ImportName& name, const TModelo& model, bool keepTeamsAnywhere) {
  ImportTarget target;
  target.In = name;
  const ImportName& in = target.In;
  if (HasCaptionBreaker(in.Code) || HasCaptionBreaker(in.Naming.Identifier)) {
    target.Refusal =
        "the name holds \"(\", \")\", \"<\", \">\" or a double quote, which texture names cannot "
        "carry";
    return target;
  }
  int index = model.IndexOfSection(in.Section);
  if (index < 0) {
    target.Refusal = "the model has no section " + std::to_string(in.Section);
    return target;
  }
  const TModeloPartEntry& entry = model.Parts[static_cast<size_t>(index)];
  if (!keepTeamsAnywhere && TeamOfIdentifier(in.Naming.Identifier) != 0 &&
      !entry.Part->Has(TModeloPart::AllowsTeam)) {
    target.Refusal =
        "a team texture, and the section \"" + entry.Name + "\" takes no team textures";
    return target;
  }
  target.Entry = &entry;
  return target;
}

// The pictures of an import, decoded a batch at a time on every core in the order the import
// takes them, so a large import reads in parallel and its bar still moves as it goes.
class ImportPictures {
 public:
  // paths and targets are kept by reference and must outlive this object. The result vectors get
  // their full size here, so parallel reads write to slots that do not move.
  ImportPictures(const std::vector<std::string>& paths, const std::vector<ImportTarget>& targets,
                 LongWork* work)
      : paths_(paths),
        targets_(targets),
        work_(work),
        pictures_(paths.size()),
        errors_(paths.size()) {}

  // The picture of the file at i (which has an entry), or what reading it threw.
  Bitmap Take(size_t i) {
    // A picture can be taken once, as it is moved out. A read error waits until the file's own
    // turn, so it does not stop the rest of the batch.
    if (!read_.count(i)) ReadBatchFrom(i);
    if (errors_[i]) std::rethrow_exception(errors_[i]);
    return std::move(pictures_[i]);
  }

 private:
  // Files are taken from the last to the first: the batch is i and the wanted ones before it.
  void ReadBatchFrom(size_t i) {
    // hardware_concurrency may return 0, hence the floor of 1. With 8 threads a batch is 16 files,
    // which also limits how many decoded pictures wait in memory.
    const size_t batch = 2 * std::max(1u, std::thread::hardware_concurrency());
    std::vector<size_t> wanted;
    for (size_t j = i + 1; j-- > 0 && wanted.size() < batch;)
      if (targets_[j].Entry && !read_.count(j)) wanted.push_back(j);
    auto readAll = [&] {
      ParallelFor(wanted.size(), [&](size_t k) {
        const size_t j = wanted[k];
        try {
          pictures_[j] = LoadTextureImage(paths_[j], *targets_[j].Entry->Part);
        } catch (...) {
          // Stored at the file's own index; no two tasks share one, so no lock is needed.
          errors_[j] = std::current_exception();
        }
      });
    };
    if (work_)
      work_->Aside(readAll);
    else
      readAll();
    // Failed files are marked too, so they are not read again.
    read_.insert(wanted.begin(), wanted.end());
  }

  const std::vector<std::string>& paths_;
  const std::vector<ImportTarget>& targets_;
  LongWork* work_;
  std::vector<Bitmap> pictures_;
  std::vector<std::exception_ptr> errors_;
  std::set<size_t> read_;
};

}  // namespace

int ImportTextures(ArbolTexturas& tree, TModelo& model, const std::vector<std::string>& paths,
                   ImportReport* report, bool keepTeamsAnywhere, LongWork* work) {
  std::vector<ImportName> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(ParseImportName(path));
  return ImportTexturesAs(tree, model, paths, names, report, keepTeamsAnywhere, work);
}

// Returns the number of textures added, or 0 without a change when there is no project or the two
// lists differ in length. A refused file is reported and the import goes on; new lines follow
// those the report already holds.
int ImportTexturesAs(ArbolTexturas& tree, TModelo& model, const std::vector<std::string>& paths,
                     const std::vector<ImportName>& names, ImportReport* report,
                     bool keepTeamsAnywhere, LongWork* work) {
  if (!tree.Project() || names.size() != paths.size()) return 0;
  ImportReport local;
  ImportReport& out = report ? *report : local;
  int added = 0;
  int step = 0;
  std::vector<ImportTarget> targets;
  targets.reserve(paths.size());
  for (const ImportName& name : names) targets.push_back(TargetOf(name, model, keepTeamsAnywhere));
  ImportPictures pictures(paths, targets, work);
  // Last to first: when two files give the same skin, section and identifier, the one later in
  // paths is added and the earlier one is skipped as a duplicate.
  for (size_t i = paths.size(); i-- > 0;) {
    if (work) work->Step(step++);
    const std::string name = files::ExtractFileName(paths[i]);
    auto skip = [&](const std::string& why) { out.Skipped.push_back(name + ": " + why); };
    const ImportTarget& target = targets[i];
    if (!target.Entry) {
      skip(target.Refusal);
      continue;
    }
    const ImportName& in = target.In;
    const TModeloPartEntry& entry = *target.Entry;
    Bitmap picture;
    try {
      picture = pictures.Take(i);
    } catch (const std::exception& e) {
      skip(e.what());
      continue;
    }
    if (SizeRefusal(picture, entry.Name, *entry.Part)) {
      skip(Format(
          "the picture is %dx%d, and the section \"%s\" takes only %dx%d textures (it cannot be "
          "resized)",
          {picture.Width(), picture.Height(), entry.Name, entry.Part->Width, entry.Part->Height}));
      continue;
    }
    // Looked up only after the picture was read and its size accepted, so a rejected file does not
    // leave an empty new skin behind. A skin made here cannot hold a duplicate yet, so only an
    // existing one is checked.
    TreeNode* skin = tree.FindSkinByCode(in.Code);
    if (skin) {
      TreeNode* section = ArbolTexturas::FindChildByCaption(skin, entry.Name);
      if (auto duplicate = DuplicateTexture(section, in.Naming.Identifier)) {
        skip(*duplicate);
        continue;
      }
    } else {
      skin = tree.AddSkin(SkinCaption(in.Code, in.Code));
      out.Added.push_back(skin);
    }
    AddSections(tree, skin, model);
    TreeNode* section = ArbolTexturas::FindChildByCaption(skin, entry.Name);
    if (!section) continue;
    if (WrongSize(picture, *entry.Part))
      out.Notes.push_back(name + Format(": %dx%d, resized to %dx%d when the project is compiled",
                                        {picture.Width(), picture.Height(), entry.Part->Width,
                                         entry.Part->Height}));
    TreeNode* node = AddLoadedTexture(tree, section, paths[i], in.Naming, std::move(picture));
    // A texture of a skin this import made goes with the skin.
    if (std::find(out.Added.begin(), out.Added.end(), skin) == out.Added.end())
      out.Added.push_back(node);
    ++added;
  }
  tree.ForEach([](TreeNode& n) { n.Expanded = true; });
  return added;
}

// files is the number of paths in the import the report belongs to; it must not be below the
// number of skipped lines, as the subtraction is unsigned. With 5 files and 2 skipped, the text
// starts "Imported 3 of 5 texture files."
std::string ImportSummary(size_t files, const ImportReport& report) {
  const size_t imported = files - report.Skipped.size();
  std::string text = Format("Imported %d of %d texture files.",
                            {static_cast<int>(imported), static_cast<int>(files)});
  auto list = [&](const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    text += std::string("\r\n\r\n") + heading;
    for (const auto& line : lines) text += "\r\n" + line;
  };
  list("Skipped:", report.Skipped);
  list("Notes:", report.Notes);
  return text;
}

// Parts without a Wire image are passed over, so the list returned can be shorter than the model's
// parts. Prefix "abcd" and section 2 give "abcd2Wire.bmp".
std::vector<std::string> ExportTemplateTextures(const TModelo& model, const std::string& folder) {
  std::vector<std::string> written;
  for (const auto& entry : model.Parts) {
    if (!entry.Part->Wire) continue;
    std::string target = files::IncludeTrailingSeparator(folder) +
                         Format("%s%dWire.bmp", {model.Prefix, entry.Part->SectionNumber()});
    WriteImageFile(target, *entry.Part->Wire);
    written.push_back(target);
  }
  return written;
}

}  // namespace korvane
