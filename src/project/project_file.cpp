/*
 * Turns a project's tree and options into INI text and back. On the way in, ReadProjectText cleans
 * the raw bytes and lists what it dropped; from the parsed INI, ReadProjectOptions fills the
 * options and ReadProjectTextures rebuilds the skins and then their textures. That last step needs
 * CurrentModel set beforehand, because the model's parts decide where a texture can go. On the way
 * out, WriteProjectFile settles unsaved texture edits before ProjectIni builds the text to save.
 * Both directions must agree on section names of the form skin#section#texture and on how texture
 * paths are stored.
 */
#include "project/project_file.h"

#include <algorithm>
#include <unordered_map>

#include "image/image_io.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/long_work.h"
#include "project/shared_pictures.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "util/format.h"
#include "util/strings.h"

namespace korvane {

namespace {

// A texture's INT line place as stored: its position, or "None" for a texture that had no line.
constexpr int kMaxIntLinePlace = 1 << 20;
std::string IntLineText(int place) {
  return place == kNoIntLine ? std::string("None") : std::to_string(place);
}
// Reverses IntLineText. Text that is neither "None" nor a number from 0 to kMaxIntLinePlace falls
// back to tree order, so a damaged value costs the texture its place but not its entry.
int IntLineOfText(const std::string& text) {
  if (SameText(text, "None")) return kNoIntLine;
  int place = 0;
  if (!ParseInteger(text, place) || place < 0 || place > kMaxIntLinePlace)
    return kIntLineInTreeOrder;
  return place;
}

std::string WithSlash(const std::string& folder) {
  return files::IncludeTrailingSeparator(folder);
}

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':';
}

// "./" steps add nothing but make the same file look like another (and get stored so);
// ".." steps stay, as a link may make them mean something else than the text says.
std::string WithoutDotSteps(const std::string& path) {
  // A leading "/" is kept here because the loop drops empty parts, and the one before the first
  // slash is empty. "/a/./b//c" becomes "/a/b/c".
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  // A path made only of "." steps would come out empty, so it is returned unchanged.
  return out.empty() ? path : out;
}

bool HasRoot(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;  // also network shares "\\server"
  return path.size() >= 2 && path[1] == ':';           // a drive letter
}

}  // namespace

// The folder is compared with its trailing slash, so "/p/skin" does not claim "/p/skins/a.bmp".
// With the folder "/p/skin", "/p/skin/tex/a.bmp" is stored as "tex/a.bmp".
std::string StoredTextureFilename(const std::string& filename, const std::string& projectFolder) {
  std::string folder = WithSlash(projectFolder);
  if (!folder.empty() && filename.compare(0, folder.size(), folder) == 0)
    return filename.substr(folder.size());
  return filename;
}

std::string AbsoluteTextureFilename(const std::string& stored, const std::string& projectFolder,
                                    const std::string& programFolder) {
  std::string path = files::ToNativeSeparators(stored);
  // A path with a drive letter only gets its separators converted; the other rooted forms are
  // resolved as well. Neither is checked for existence here.
  if (HasRoot(stored)) return HasDrive(stored) ? path : files::ResolvePath(path);
  std::string first;
  for (const std::string& folder : {projectFolder, programFolder}) {
    if (folder.empty()) continue;
    std::string candidate = files::ResolvePath(WithoutDotSteps(WithSlash(folder) + path));
    if (files::FileExists(candidate)) return candidate;
    // Remembers the first candidate, the project folder's unless that folder is empty, so that a
    // missing file is still reported under the place where it was expected.
    if (first.empty()) first = candidate;
  }
  return first.empty() ? path : first;
}

namespace {

// Meant for decoded text: bytes from 0x80 up are letters in code page 1252 and pass. The cast to
// unsigned matters, since where char is signed those bytes would be negative and count as below
// 0x20.
bool HasBinaryBytes(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u == 0x7f || (u < 0x20 && c != '\t' && c != '\r' && c != '\n')) return true;
  }
  return false;
}

// A damaged line as the warning quotes it: short enough for a message box line.
// A warning shows only the start of a long line or name, so it stays readable in a box.
std::string Shortened(const std::string& text) {
  constexpr size_t kShown = 40;
  return text.size() > kShown ? text.substr(0, kShown) + "..." : text;
}

std::string Quoted(const std::string& line) {
  return "\"" + Shortened(line) + "\"";
}

}  // namespace

// Works line by line with one section held back: endSection either appends it to the result or
// throws it away. What comes out ends every line with CR LF, whatever the input used.
std::optional<ProjectText> ReadProjectText(std::string_view bytes) {
  // Repeated UTF-8 marks have been seen in files; the INI layer drops them all, and so does this.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Removes one mark while two stand in a row, so three marks become one after two passes, and the
  // last is left for DecodeTextFile.
  while (bytes.substr(0, 2 * kBom.size()) == std::string(kBom) + std::string(kBom))
    bytes.remove_prefix(kBom.size());
  DecodedText decoded = DecodeTextFile(bytes);
  if (HasBinaryBytes(decoded.Text)) return std::nullopt;
  ProjectText result;
  result.Encoding = decoded.Encoding;
  const std::string_view text = decoded.Text;

  // The lines of each section are kept until the section ends, so a damaged line can drop
  // the lines of its section read before it.
  std::vector<std::string> section;
  std::string sectionName;
  bool dropping = false, general = false;
  // Must run at every header and once after the last line, or the lines held back would be lost or
  // joined to the next section.
  auto endSection = [&] {
    if (!dropping)
      for (const std::string& line : section) result.Text.append(line).append("\r\n");
    section.clear();
    dropping = false;
  };
  size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    // Only one CR is removed, the one belonging to a CR LF ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    ++number;
    const std::string trimmed = Trim(line);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!trimmed.empty() && trimmed[0] == '[') {
      // The section before is closed first, so a broken header does not take the good lines above
      // it along.
      endSection();
      if (trimmed.find(']') == std::string::npos) {
        result.Damage.push_back(where + "the section header " + Quoted(trimmed) +
                                " has no closing \"]\"; the lines up to the next section were "
                                "skipped");
        sectionName.clear();
        general = false;
        dropping = true;
        continue;
      }
      // Takes the text up to the first "]", so "[abc#2#Face] x" gives "abc#2#Face". Anything
      // behind the bracket does not affect the name.
      sectionName = trimmed.substr(1, trimmed.find(']') - 1);
      general = LowerCase(Trim(sectionName)) == "general";
      section.push_back(line);
      continue;
    }
    // These lines are collected even while dropping; endSection discards them with the rest of the
    // section.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed.find('=') != std::string::npos) {
      section.push_back(line);
      continue;
    }
    // One damage entry per dropped section is enough, so further bad lines in it are passed over
    // in silence.
    if (dropping) continue;
    // The model and the options must stay readable: [General] loses only the line.
    if (general || sectionName.empty()) {
      result.Damage.push_back(where + Quoted(trimmed) +
                              " is neither a section header nor a key=value line; the line was "
                              "skipped");
      continue;
    }
    result.Damage.push_back(where + Quoted(trimmed) +
                            " is neither a section header nor a key=value line; the section [" +
                            Shortened(sectionName) + "] was skipped");
    dropping = true;
  }
  // No header follows the last section, so it is closed here.
  endSection();
  return result;
}

bool IsProjectText(std::string_view text) {
  const std::optional<ProjectText> read = ReadProjectText(text);
  return read && read->Damage.empty();
}

std::string NotAProjectMessage(const std::string& path) {
  return "The file \"" + path + "\" is not a Korvane project.";
}

void ReadProjectOptions(const IniFile& ini, ProjectOptions& o) {
  o.OnlyFirstMipMap = ini.ReadBool("General", "OnlyFirstMipMap", false);
  int mode = ini.ReadInteger("General", "ReducePalettes", 0);
  // The range is checked before the cast, so a number outside 0 to 2 never becomes a PaletteMode.
  o.ReducePalettes =
      (mode >= 0 && mode <= 2) ? static_cast<PaletteMode>(mode) : PaletteMode::OnePerTexture;
  o.ClientOptional = ini.ReadBool("General", "ClientOptional", false);
  o.ReducedInt = ini.ReadBool("General", "ReducedINT", false);
  // Clamped to 0 to 100, with 50 when the key is absent: a stored 130 reads as 100 and -5 as 0.
  o.Brightness = std::min(100, std::max(0, ini.ReadInteger("General", "Brightness", 50)));
  o.Saturation = std::min(100, std::max(0, ini.ReadInteger("General", "Saturation", 50)));
  o.HighResTextures = ini.ReadBool("General", "HighResTextures", false);
  o.RefinePalettes = ini.ReadBool("General", "RefinePalettes", false);
  o.UmodProductName = ini.ReadString("General", "UMODProductName");
  o.UmodUrl = ini.ReadString("General", "UMODURL");
  o.UmodDeveloper = ini.ReadString("General", "UMODDeveloper");
  o.UmodVersion = ini.ReadString("General", "UMODVersion");
  o.UmodBitmap = ini.ReadString("General", "UMODBitmap");
  o.UmodReadme = ini.ReadString("General", "UMODReadMe");
}

// Relies on tree.Nodes() giving each parent before its children: the skin and section seen last
// are carried along and name the textures that follow.
IniFile ProjectIni(const ArbolTexturas& tree, const TModelo& model, const ProjectOptions& o,
                   std::optional<TextEncoding> encoding, const std::string& path) {
  IniFile ini;
  if (encoding) ini.SetEncoding(*encoding);
  ini.WriteString("General", "Model", model.Prefix);
  ini.WriteBool("General", "OnlyFirstMipMap", o.OnlyFirstMipMap);
  ini.WriteInteger("General", "ReducePalettes", static_cast<int>(o.ReducePalettes));
  ini.WriteBool("General", "ClientOptional", o.ClientOptional);
  ini.WriteBool("General", "ReducedINT", o.ReducedInt);
  ini.WriteInteger("General", "Brightness", o.Brightness);
  ini.WriteInteger("General", "Saturation", o.Saturation);
  ini.WriteString("General", "UMODProductName", o.UmodProductName);
  ini.WriteString("General", "UMODURL", o.UmodUrl);
  ini.WriteString("General", "UMODDeveloper", o.UmodDeveloper);
  ini.WriteString("General", "UMODVersion", o.UmodVersion);
  ini.WriteString("General", "UMODBitmap", o.UmodBitmap);
  ini.WriteString("General", "UMODReadMe", o.UmodReadme);
  // Written only when on, so a project that never used them saves exactly as before.
  if (o.HighResTextures) ini.WriteBool("General", "HighResTextures", true);
  if (o.RefinePalettes) ini.WriteBool("General", "RefinePalettes", true);

  std::string skinCode, skinDescription, sectionName;
  int sectionNumber = 0;
  for (TreeNode* node : tree.Nodes()) {
    switch (node->Level()) {
      case 1: {
        const std::string& caption = node->Caption();
        skinDescription = SkinDescriptionOfCaption(caption);
        // A caption without " (" carries no code, so the skin is stored under an empty key.
        skinCode =
            caption.find(" (") == std::string::npos ? std::string() : SkinCodeOfCaption(caption);
        ini.WriteString("Groups", skinCode, skinDescription);
        break;
      }
      case 2:
        sectionName = node->Caption();
        // The section is stored by the model's number, not its name; ReadProjectTextures finds it
        // again with IndexOfSection.
        sectionNumber = model.SectionOfName(sectionName);
        break;
      case 3: {
        TObjetoTextura* t = node->Texture();
        // A level 3 node without a texture object has nothing to store and leaves no section.
        if (!t) break;
        std::string section =
            skinCode + "#" + std::to_string(sectionNumber) + "#" + node->Caption();
        if (!t->Identifier.empty()) ini.WriteString(section, "Identifier", t->Identifier);
        if (!t->Description.empty()) ini.WriteString(section, "Description", t->Description);
        // Tree order is the default and is left out; IntLineOfText gives it back for text that is
        // not a number.
        if (t->IntLine != kIntLineInTreeOrder)
          ini.WriteString(section, "IntLine", IntLineText(t->IntLine));
        ini.WriteString(section, "Filename",
                        StoredTextureFilename(t->Filename, files::ExtractFilePath(path)));
        break;
      }
      default:
        break;
    }
  }
  return ini;
}

// Collects every edited texture before asking, so one question can list them all. The list holds
// plain pointers into the tree, which must stay unchanged while the dialogs are open.
bool WriteProjectFile(ProjectContext& p, const std::string& path) {
  // The textures with unsaved edits, asked about once, all of them listed.
  struct Edited {
    TObjetoTextura* Texture;
    std::string Name;  // skin/section/texture
  };
  std::vector<Edited> edited;
  {
    std::string skin, section;
    for (TreeNode* node : p.Tree.Nodes()) {
      if (node->Level() == 1) skin = SkinDescriptionOfCaption(node->Caption());
      if (node->Level() == 2) section = node->Caption();
      TObjetoTextura* t = node->Level() == 3 ? node->Texture() : nullptr;
      // A texture marked modified but holding no picture has nothing to write, so it is not asked
      // about.
      if (t && t->Modified && t->Image)
        edited.push_back({t, skin + "/" + section + "/" + node->Caption()});
    }
  }
  if (!edited.empty()) {
    std::string list;
    for (const Edited& e : edited) list += "\r\n" + e.Name;
    const MsgResult answer = p.UserDialogs.MessageBox(
        "These textures have unsaved changes:" + list + "\r\n\r\nSave them before the project?",
        "Saving...", MsgIcon::Question, MsgButtons::SaveAllDiscardChooseCancel);
    if (answer == MsgResult::Cancel) return false;
    for (const Edited& e : edited) {
      bool save = answer == MsgResult::Yes;
      if (answer == MsgResult::Choose) {
        const MsgResult one =
            p.UserDialogs.MessageBox("Save modified texture " + e.Name + " ?", "Saving...",
                                     MsgIcon::Question, MsgButtons::YesNoCancel);
        // Textures answered Yes earlier in this loop have already been through SaveTextureFile at
        // this point; the project file itself is left as it was.
        if (one == MsgResult::Cancel) return false;
        save = one == MsgResult::Yes;
      }
      // Discarded edits stay in memory, unsaved: the project keeps asking about them.
      if (save) SaveTextureFile(*e.Texture, p.UserDialogs);
    }
  }

  ProjectIni(p.Tree, p.CurrentModel, p.Options, p.Encoding, path).Save(path);
  return true;
}

namespace {

// Skins, teams and faces a section can carry at most; a project naming more textures than its
// model can use this way is damaged or hostile, and is refused before any picture is read.
constexpr size_t kMaxSkins = 256;
constexpr size_t kMaxTexturesPerSkinSection = 5 * 8;

void CheckTextureCount(const ProjectContext& p, const IniFile& ini) {
  const auto count = static_cast<size_t>(TextureSectionCount(ini));
  // Each model section allows 256 * 40 = 10240 textures, so a model with three sections allows
  // 30720. A model without parts counts as one section, which keeps the limit above zero.
  const size_t limit =
      std::max<size_t>(p.CurrentModel.Parts.size(), 1) * kMaxSkins * kMaxTexturesPerSkinSection;
  if (count > limit)
    throw std::runtime_error("The project file names " + std::to_string(count) +
                             " textures, more than the model \"" + p.CurrentModel.Name +
                             "\" can use (at most " + std::to_string(limit) + ").");
}

}  // namespace

// Counts sections that the reader will later skip too, since it steps the progress for every name
// containing "#".
int TextureSectionCount(const IniFile& ini) {
  int count = 0;
  for (const std::string& name : ini.Sections())
    if (name.find('#') != std::string::npos) ++count;
  return count;
}

// Appends to the notes and throws only from the count check before the tree is touched, as far as
// its own checks go; a section it cannot use is passed over and the rest goes on.
void ReadProjectTextures(ProjectContext& p, const IniFile& ini, ProjectReadNotes& notes) {
  CheckTextureCount(p, ini);
  // Skins first, in the file's order.
  for (const std::string& code : ini.ReadSectionKeys("Groups")) {
    std::string caption = SkinCaption(ini.ReadString("Groups", code), code);
    // Skins with the same caption are merged into the first, because textures look up their skin
    // by caption.
    if (ArbolTexturas::FindChildByCaption(p.Tree.Project(), caption)) continue;
    TreeNode* skin = p.Tree.AddSkin(caption);
    // Every skin gets all the model's sections, even empty ones, so the texture loop can find its
    // section by name.
    for (auto& entry : p.CurrentModel.Parts) p.Tree.AddSection(skin, entry.Name, entry.Part.get());
  }
  const std::string projectFolder = p.ProjectFolder.empty() ? p.ProgramFolder : p.ProjectFolder;
  std::unordered_map<std::string, int> unreadable;
  SharedPictures pictures;
  int step = 0;
  for (const std::string& name : ini.Sections()) {
    if (name.find('#') == std::string::npos) continue;
    // Stepped before any check, so skipped sections count as well and the total agrees with
    // TextureSectionCount.
    if (p.Work) p.Work->Step(step++);
    auto skip = [&](const std::string& why) { notes.Skipped.push_back("[" + name + "]: " + why); };
    std::vector<std::string> fields;
    Split(name, "#", fields);
    if (fields.size() < 3) {
      skip("not a texture's section name (skin#section#texture)");
      continue;
    }
    int number = 0;
    // Text that is not a number is looked up as section 0, and is skipped only if the model has
    // none.
    if (!ParseInteger(fields[1], number)) number = 0;
    int index = p.CurrentModel.IndexOfSection(number);
    if (index < 0) {
      skip("the model \"" + p.CurrentModel.Name + "\" has no section " + fields[1]);
      continue;
    }
    const TModeloPartEntry& entry = p.CurrentModel.Parts[static_cast<size_t>(index)];
    const std::string& code = fields[0];
    if (!ini.ValueExists("Groups", code)) {
      skip("the skin \"" + code + "\" is not among the project's skins");
      continue;
    }
    if (!ini.ValueExists(name, "Filename") || ini.ReadString(name, "Filename").empty()) {
      skip("no texture file is named");
      continue;
    }
    // The caption must be built exactly as in the skin loop above, or the lookup would not find
    // the node.
    TreeNode* skin = ArbolTexturas::FindChildByCaption(
        p.Tree.Project(), SkinCaption(ini.ReadString("Groups", code), code));
    TreeNode* section = ArbolTexturas::FindChildByCaption(skin, entry.Name);
    if (!skin || !section) continue;

    auto t = std::make_unique<TObjetoTextura>();
    t->Identifier = ini.ReadString(name, "Identifier");
    t->Description = ini.ReadString(name, "Description");
    t->IntLine = IntLineOfText(ini.ReadString(name, "IntLine"));
    // The team comes from the Identifier, so that has to be read first. A description already
    // containing "<" is taken as tagged and left alone.
    if (t->Description.find('<') == std::string::npos)
      t->Description = std::string(Team(TeamOfIdentifier(t->Identifier)).Tag) + t->Description;
    t->Filename =
        AbsoluteTextureFilename(ini.ReadString(name, "Filename"), projectFolder, p.ProgramFolder);
    t->Wire = entry.Part->Wire;
    // On demand, each picture is let go right after reading, so there is none to keep for later
    // textures to share.
    SharedPictures* shared = p.PicturesOnDemand ? nullptr : &pictures;
    // The lambda borrows t, entry and shared, and t is used right afterwards, so this depends on
    // Aside returning only once the lambda has run.
    if (p.Work)
      p.Work->Aside([&] { ReadTextureFile(*t, *entry.Part, shared); });
    else
      ReadTextureFile(*t, *entry.Part, shared);
    if (p.PicturesOnDemand) t->Image.reset();
    if (t->Missing || !t->LoadError.empty()) {
      const std::string said = DescribeUnreadable(*t);
      // Only the first texture with a given message adds a note; the map keeps the count that the
      // last loop appends, as in "(3 textures)".
      if (++unreadable[said] == 1) notes.UnreadableTextures.push_back(said);
    }
    // An unreadable texture is added too, so saving the project keeps its entry. The tree takes
    // ownership here, and t is empty afterwards.
    p.Tree.AddTexture(section, std::move(t));
  }
  // A file that many entries name is said once, with how many textures it leaves unread.
  for (std::string& said : notes.UnreadableTextures)
    if (const int count = unreadable[said]; count > 1)
      said += " (" + std::to_string(count) + " textures)";
}

}  // namespace korvane
