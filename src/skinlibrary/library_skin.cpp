#include "skinlibrary/library_skin.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "models/catalogue.h"
#include "models/model_extension_file.h"
#include "skinimport/texture_name_decoder.h"
#include "util/strings.h"

namespace korvane {

namespace {

// The naming of a model nobody installed: the default patterns for sections 1 to 9, as the
// game's own multi-skinned models name their textures.
const TModelo& DefaultNaming() {
  static const std::unique_ptr<TModelo> model = [] {
    auto m = std::make_unique<TModelo>();
    for (uint32_t n = 1; n <= 9; ++n) {
      auto part = std::make_unique<TModeloPart>();
      part->Flags = n | TModeloPart::AllowsTeam | TModeloPart::AllowsFace;
      part->FormatNoTeamNoFace = kDefaultFormatNoTeamNoFace;
      part->FormatNoTeamFace = kDefaultFormatNoTeamFace;
      part->FormatTeamNoFace = kDefaultFormatTeamNoFace;
      part->FormatTeamFace = kDefaultFormatTeamFace;
      m->Parts.push_back({"Section " + std::to_string(n), std::move(part)});
    }
    return m;
  }();
  return *model;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

std::string BareObjectName(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string ObjectName(const IntObject& o) {
  return o.Package + "." + o.Name;
}

// The names a package's skins are read from: its INT lines, or its textures when no line
// names it.
std::vector<IntObject> NamesOf(const PackageContents& p) {
  if (!p.Lines.empty() || !p.Textures) return p.Lines;
  std::vector<IntObject> out;
  for (const std::string& t : *p.Textures) {
    IntObject o;
    o.Package = p.Name;
    o.Name = BareObjectName(t);  // as an INT line would name it
    o.Class = "Texture";
    out.push_back(std::move(o));
  }
  return out;
}

// The installed model a package's skins are made for: the one whose prefix and "Skins" begin
// the package's name (the longest such prefix); for a package whose name names no model, one
// whose patterns read every name; nullptr when none does.
const TModelo* ModelOf(const ModelCatalogue& catalogue, const std::string& packageName,
                       const std::vector<IntObject>& names) {
  const TModelo* byName = nullptr;
  for (const auto& m : catalogue.Entries)
    if (!m->Prefix.empty() && StartsWithText(packageName, m->Prefix + "Skins") &&
        (!byName || m->Prefix.size() > byName->Prefix.size()))
      byName = m.get();
  // A package named for a model ("<model>Skins...") belongs to that model or to none.
  if (byName || names.empty() || ModelNameOfPackage(packageName) != packageName) return byName;
  for (const auto& m : catalogue.Entries) {
    const TextureNameDecoder decoder(*m);
    const bool all = std::all_of(names.begin(), names.end(), [&](const IntObject& o) {
      return decoder.Decode(o.Name).has_value();
    });
    if (all) return m.get();
  }
  return nullptr;
}

// A team texture of a one-texture skin's package: "T_<anything><digit>", as the game's
// single-skinned models name theirs.
std::optional<int> LooseTeam(const std::string& name) {
  if (name.size() < 3 || !StartsWithText(name, "T_")) return std::nullopt;
  const char last = name.back();
  if (last < '0' || last > '3') return std::nullopt;
  return last - '0';
}

void AddTeam(LibrarySkin& skin, int team) {
  if (std::find(skin.Teams.begin(), skin.Teams.end(), team) == skin.Teams.end())
    skin.Teams.push_back(team);
}

LibrarySkin NewSkin(const PackageContents& p, const TModelo* model, const std::string& code) {
  LibrarySkin s;
  s.ModelName = model ? model->Name : ModelNameOfPackage(p.Name);
  s.ModelPrefix = model ? model->Prefix : std::string();
  s.Code = code;
  s.Package = p.Name;
  s.Location = p.Location;
  return s;
}

void AddTexture(LibrarySkin& skin, const IntObject& o, const std::set<std::string>* held) {
  const std::string name = ObjectName(o);
  for (const std::string& t : skin.Textures)
    if (SameText(t, name)) return;
  skin.Textures.push_back(name);
  // The game finds a texture by its name whatever group of the package holds it.
  if (!held || (!held->count(LowerCase(o.Name)) && !held->count(LowerCase(BareObjectName(o.Name)))))
    skin.Missing.push_back(name);
}

void AddFace(LibrarySkin& skin, const std::string& key, const IntObject& o) {
  const bool described = o.HasDescription && !o.Description.empty();
  for (LibraryFace& f : skin.Faces)
    if (f.Key == key) {
      if (f.Description.empty() && described) f.Description = o.Description;
      return;
    }
  // A face only the game's menu would offer: one with a description, or one of a section
  // that names faces without them (its talk texture) once a described one exists.
  if (described) skin.Faces.push_back({key, o.Description});
}

void Finish(LibrarySkin& s, const PackageContents& p) {
  std::sort(s.Teams.begin(), s.Teams.end());
  if (!s.ModelInstalled()) s.Problems.push_back("model not installed");
  if (!p.Textures)
    s.Problems.push_back(p.Problem);
  else if (!s.Missing.empty())
    s.Problems.push_back(std::to_string(s.Missing.size()) +
                         (s.Missing.size() == 1 ? " texture" : " textures") +
                         " missing: " + Joined(s.Missing, ", "));
  if (p.Lines.empty())
    s.Problems.push_back("no INT file names it (the game does not list it)");
  else if (s.Description.empty())
    s.Problems.push_back("no description (the game's menu leaves it out)");
}

void GroupPackage(const PackageContents& p, const ModelCatalogue& catalogue,
                  std::vector<LibrarySkin>& out) {
  const std::vector<IntObject> names = NamesOf(p);
  const TModelo* model = ModelOf(catalogue, p.Name, names);
  const TModelo& naming = model ? *model : DefaultNaming();
  const TextureNameDecoder decoder(naming);
  std::set<std::string> heldNames;
  if (p.Textures)
    for (const std::string& t : *p.Textures) {
      heldNames.insert(LowerCase(t));
      heldNames.insert(LowerCase(BareObjectName(t)));
    }
  const std::set<std::string>* held = p.Textures ? &heldNames : nullptr;

  std::map<std::string, LibrarySkin> byCode;  // decoded skins by code
  std::vector<std::string> codeOrder;
  std::vector<LibrarySkin> loose;  // one-texture skins
  std::vector<std::pair<int, const IntObject*>> looseTeams;
  std::vector<const IntObject*> leftOver;
  std::vector<std::pair<int, const IntObject*>> shared;  // team (-1: none) and line
  for (const IntObject& o : names) {
    auto decoded = decoder.Decode(o.Name);
    // A texture the model's skins share (its pattern names no skin) goes with every skin.
    if (decoded && decoded->Code.empty()) {
      const std::string& identifier = decoded->Identifier;
      const int team =
          StartsWithText(identifier, "t_") && identifier.size() >= 3 ? identifier[2] - '0' : -1;
      shared.push_back({team, &o});
      continue;
    }
    if (!decoded) {
      if (auto team = LooseTeam(o.Name))
        looseTeams.push_back({*team, &o});
      else if (o.HasDescription && !o.Description.empty()) {
        LibrarySkin s = NewSkin(p, model, o.Name);
        s.Description = o.Description;
        AddTexture(s, o, held);
        loose.push_back(std::move(s));
      } else {
        leftOver.push_back(&o);
      }
      continue;
    }
    auto [it, added] = byCode.try_emplace(decoded->Code, NewSkin(p, model, decoded->Code));
    if (added) codeOrder.push_back(decoded->Code);
    LibrarySkin& s = it->second;
    AddTexture(s, o, held);
    const std::string& identifier = decoded->Identifier;
    if (StartsWithText(identifier, "t_") && identifier.size() >= 3) {
      AddTeam(s, identifier[2] - '0');
      continue;  // a team's face or texture: never the skin's or the face's description
    }
    if (identifier.empty()) {
      if (s.Description.empty() && o.HasDescription) s.Description = o.Description;
    } else {
      AddFace(s, identifier, o);
    }
  }
  // A described line named just as a skin's code describes that skin (an old way of naming
  // the skin's first texture).
  std::erase_if(loose, [&](LibrarySkin& l) {
    auto it = byCode.find(LowerCase(l.Code));
    if (it == byCode.end()) return false;
    if (it->second.Description.empty()) it->second.Description = l.Description;
    for (const std::string& t : l.Textures) it->second.Textures.push_back(t);
    for (const std::string& m : l.Missing) it->second.Missing.push_back(m);
    return true;
  });
  // Single-skinned packages share their team textures among their skins.
  for (LibrarySkin& s : loose)
    for (const auto& [team, o] : looseTeams) {
      AddTeam(s, team);
      AddTexture(s, *o, held);
    }
  // Lines that fit no skin still belong to the package: shown as skins of their own, so
  // nothing the game lists is hidden.
  if (loose.empty())
    for (const auto& [team, o] : looseTeams) leftOver.push_back(o);
  if (codeOrder.empty() && loose.empty())
    for (const auto& [team, o] : shared) leftOver.push_back(o);
  auto share = [&](LibrarySkin& s) {
    for (const auto& [team, o] : shared) {
      if (team >= 0) AddTeam(s, team);
      AddTexture(s, *o, held);
    }
  };
  for (const std::string& code : codeOrder) share(byCode[code]);
  for (LibrarySkin& s : loose) share(s);
  for (const IntObject* o : leftOver) {
    LibrarySkin s = NewSkin(p, model, o->Name);
    AddTexture(s, *o, held);
    loose.push_back(std::move(s));
  }
  for (const std::string& code : codeOrder) {
    Finish(byCode[code], p);
    out.push_back(std::move(byCode[code]));
  }
  for (LibrarySkin& s : loose) {
    Finish(s, p);
    out.push_back(std::move(s));
  }
}

}  // namespace

std::string PackageLocation::PackageText() const {
  return InArchive() ? File + ":" + Member : File;
}

std::string PackageLocation::IntText() const {
  return IntInArchive ? File + ":" + IntFile : IntFile;
}

std::string LibrarySkin::State() const {
  return Problems.empty() ? std::string("ok") : Joined(Problems, "; ");
}

std::string ModelNameOfPackage(const std::string& packageName) {
  const size_t at = LowerCase(packageName).find("skins");
  return at == std::string::npos || at == 0 ? packageName : packageName.substr(0, at);
}

std::vector<LibrarySkin> GroupSkins(const std::vector<PackageContents>& packages,
                                    const ModelCatalogue& catalogue) {
  std::vector<LibrarySkin> out;
  for (const PackageContents& p : packages) GroupPackage(p, catalogue, out);
  auto key = [](const LibrarySkin& s) {
    return std::make_tuple(LowerCase(s.ModelName), LowerCase(s.Package), LowerCase(s.Code));
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const LibrarySkin& a, const LibrarySkin& b) { return key(a) < key(b); });
  return out;
}

}  // namespace korvane
