// korvane-cli skins: the skin library as one record per skin, or one JSON document.
#include <cstdio>

#include "cli/cli_project.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/package_cli.h"
#include "cli/program_folder.h"
#include "models/catalogue.h"
#include "platform/registry.h"
#include "project/workspace.h"
#include "skinlibrary/skin_library.h"
#include "util/strings.h"

namespace korvane::cli {

namespace {

struct SkinsArgs {
  std::string Model;
  bool Json = false;
  std::vector<std::string> Archives;
};

// A flag remembers whether plain words are archive names. It is set by --archive and cleared by
// --model and --json, so "--archive a b --json" collects a and b, while "--archive a --json b"
// refuses b as a file out of place.
SkinsArgs ParseSkinsArgs(const std::vector<std::string>& args) {
  SkinsArgs out;
  bool archives = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--model") {
      if (i + 1 >= args.size()) throw UsageError("--model needs a value");
      // The next word is taken as the value whatever it looks like, so "--model --json" asks for a
      // model called "--json" and leaves the JSON switch off.
      out.Model = args[++i];
      archives = false;
    } else if (a == "--json") {
      out.Json = true;
      archives = false;
    } else if (a == "--archive") {
      archives = true;
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option \"" + a + "\" for skins");
    } else if (archives) {
      out.Archives.push_back(a);
    } else {
      throw UsageError("skins takes no file but after --archive");
    }
  }
  if (archives && out.Archives.empty())
    throw UsageError("--archive needs at least one archive file");
  return out;
}

// An empty model lets every skin through. Otherwise the full model name or its prefix has to match
// as a whole, ignoring case; part of a name is not enough.
bool OfModel(const LibrarySkin& s, const std::string& model) {
  return model.empty() || SameText(s.ModelName, model) ||
         (!s.ModelPrefix.empty() && SameText(s.ModelPrefix, model));
}

// A face without a description is shown by its key, so no entry in the comma-separated text is
// blank unless both are empty.
std::string FacesText(const LibrarySkin& s) {
  std::string out;
  for (const LibraryFace& f : s.Faces)
    out += (out.empty() ? "" : ", ") + (f.Description.empty() ? f.Key : f.Description);
  return out;
}

// Team numbers are parted by spaces: teams 0, 1 and 3 give "0 1 3", and a skin without teams gives
// an empty field.
std::string TeamsText(const LibrarySkin& s) {
  std::string out;
  for (int t : s.Teams) out += (out.empty() ? "" : " ") + std::to_string(t);
  return out;
}

Json Strings(const std::vector<std::string>& items) {
  Json a = Json::Array();
  for (const std::string& s : items) a.Push(s);
  return a;
}

Json SkinJson(const LibrarySkin& s) {
  Json o = Json::Object();
  o.Set("model", s.ModelName);
  o.Set("modelPrefix", s.ModelPrefix);
  o.Set("modelInstalled", s.ModelInstalled());
  o.Set("code", s.Code);
  o.Set("description", s.Description);
  // Set returns the array as stored inside o, so the faces pushed below land in the document. The
  // reference is done with before the next Set on o.
  Json& faces = o.Set("faces", Json::Array());
  for (const LibraryFace& f : s.Faces) {
    Json& face = faces.Push(Json::Object());
    face.Set("key", f.Key);
    face.Set("description", f.Description);
  }
  Json& teams = o.Set("teams", Json::Array());
  for (int t : s.Teams) teams.Push(t);
  o.Set("package", s.Package);
  o.Set("packageFile", Json::Utf8(s.Location.File));
  o.Set("archiveMember", s.Location.Member);
  o.Set("intFile",
        s.Location.IntInArchive ? Json(s.Location.IntFile) : Json::Utf8(s.Location.IntFile));
  o.Set("textures", Strings(s.Textures));
  o.Set("missing", Strings(s.Missing));
  o.Set("state", s.State());
  return o;
}

}  // namespace

int RunSkins(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  // The home option is taken out of a copy of the arguments first, because ParseSkinsArgs refuses
  // options it does not know.
  const std::string home = TakeHomeOption(args);
  const SkinsArgs options = ParseSkinsArgs(args);

  Workspace ws(CliProgramFolder(home));
  ReadLibraryWorkspace(ws);
  for (const std::string& note : ws.Catalogue.Notes) PrintError("note: " + note);
  SkinLibrary library;
  // Archives replace the installed game as the source: when some are named, the game folder is not
  // resolved and the registry is not consulted.
  if (options.Archives.empty()) {
    ws.ResolveGameFolder(WineRegistry());
    library = ReadGameSkins(ws.GameFolder, ws.Catalogue);
  } else {
    library = ReadArchiveSkins(options.Archives, ws.Catalogue);
  }
  for (const std::string& note : library.Notes) PrintError("note: " + note);

  if (options.Json) {
    Json doc = Json::Object();
    if (options.Archives.empty()) {
      doc.Set("gameFolder", Json::Utf8(ws.GameFolder));
    } else {
      Json& a = doc.Set("archives", Json::Array());
      for (const std::string& f : options.Archives) a.Push(Json::Utf8(f));
    }
    Json& skins = doc.Set("skins", Json::Array());
    for (const LibrarySkin& s : library.Skins)
      if (OfModel(s, options.Model)) skins.Push(SkinJson(s));
    // Only the library's notes go into the document; the catalogue's were told through PrintError
    // alone.
    doc.Set("notes", Strings(library.Notes));
    PrintJson(doc);
    return kExitOk;
  }
  for (const LibrarySkin& s : library.Skins)
    if (OfModel(s, options.Model))
      PrintRecord({s.ModelName, s.Code, s.Description, FacesText(s), TeamsText(s),
                   s.Location.File.empty() ? s.Package : s.Location.PackageText(),
                   s.Location.IntText(), s.State()});
  // A model that matches no skin is still a success, with no records printed.
  return kExitOk;
}

}  // namespace korvane::cli
