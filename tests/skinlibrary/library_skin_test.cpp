// How INT lines and package contents become skins: tables of lines, the skins expected.
#include "skinlibrary/library_skin.h"

#include <gtest/gtest.h>

#include "models/catalogue.h"
#include "models/model_description.h"

namespace korvane {
namespace {

// Writes a skin as model|code|description|faces|teams|state, with empty fields leaving their bars.
// "Soldier|blkt|Marine|malcom=Malcom|03|..." reads as one face, malcom, and the teams 0 and 3.
std::string Line(const LibrarySkin& s) {
  std::string faces, teams;
  for (const LibraryFace& f : s.Faces)
    faces += (faces.empty() ? "" : ",") + f.Key + "=" + f.Description;
  for (int t : s.Teams) teams += std::to_string(t);
  return s.ModelName + "|" + s.Code + "|" + s.Description + "|" + faces + "|" + teams + "|" +
         s.State();
}

// "Name" or "Name=Description" per line, all of package pkg.
PackageContents Package(const std::string& pkg, const std::vector<std::string>& lines,
                        std::optional<std::vector<std::string>> textures) {
  PackageContents p;
  p.Name = pkg;
  for (const std::string& l : lines) {
    IntObject o;
    o.Package = pkg;
    o.Class = "Texture";
    const size_t eq = l.find('=');
    // Without "=" eq is npos, and substr then takes the whole line as the name.
    o.Name = l.substr(0, eq);
    if (eq != std::string::npos) {
      o.Description = l.substr(eq + 1);
      // Kept apart from the text, so "Name=" with nothing after it still counts as having a
      // description.
      o.HasDescription = true;
    }
    p.Lines.push_back(o);
  }
  p.Textures = std::move(textures);
  // No list at all stands for a package that was not found. An empty list would mean a package
  // that is there but holds no textures.
  if (!p.Textures) p.Problem = "package not found";
  return p;
}

struct GroupCase {
  const char* Title;
  PackageContents Contents;
  std::vector<std::string> Expected;
};

TEST(GroupSkins, TablesOfLines) {
  // Eight lines for two skins. The description on section 1 names the skin, the one on blkt4Malcom
  // names the face malcom, and blkt1T_0 and blkt2T_3 give the teams 0 and 3. The case with a
  // partial package holds three of the eight textures, so five are missing: four of blkt and one
  // of gard.
  const std::vector<std::string> soldier = {
      "blkt1=Marine", "blkt2",    "blkt4Malcom=Malcom", "blkt5Malcom",
      "blkt1T_0",     "blkt2T_3", "Gard1=Metal Guard",  "Gard4Von=Von"};
  // WarCow and AtomicCow carry no section, so the whole name is the code, and the teams of T_Cow_0
  // and T_Cow_1 go to both skins. In MekS3T_2tina the 2 counts as a team, but tina is not listed
  // as a face despite its description. A texture in a group, such as zzzz.zzzz1, is matched by its
  // last part.
  const std::vector<GroupCase> cases = {
      {"multi-skinned, no model installed: codes, faces, teams",
       Package("SoldierSkins", soldier,
               std::vector<std::string>{"blkt1", "blkt2", "blkt4Malcom", "blkt5Malcom", "blkt1T_0",
                                        "blkt2T_3", "Gard1", "Gard4Von"}),
       {"Soldier|blkt|Marine|malcom=Malcom|03|model not installed",
        "Soldier|gard|Metal Guard|von=Von||model not installed"}},
      {"the package lacks some textures",
       Package("SoldierSkins", soldier, std::vector<std::string>{"blkt1", "blkt2", "Gard1"}),
       {"Soldier|blkt|Marine|malcom=Malcom|03|model not installed; 4 textures missing: "
        "SoldierSkins.blkt4Malcom, "
        "SoldierSkins.blkt5Malcom, SoldierSkins.blkt1T_0, SoldierSkins.blkt2T_3",
        "Soldier|gard|Metal Guard|von=Von||model not installed; 1 texture missing: "
        "SoldierSkins.Gard4Von"}},
      {"no package file",
       Package("SoldierSkins", {"blkt1=Marine"}, std::nullopt),
       {"Soldier|blkt|Marine|||model not installed; package not found"}},
      {"single-skinned: one texture a skin, shared team textures",
       Package("TCowMeshSkins", {"WarCow=War Cow", "AtomicCow=Atomic Cow", "T_Cow_0", "T_Cow_1"},
               std::vector<std::string>{"WarCow", "AtomicCow", "T_Cow_0", "T_Cow_1"}),
       {"TCowMesh|AtomicCow|Atomic Cow||01|model not installed",
        "TCowMesh|WarCow|War Cow||01|model not installed"}},
      {"a code alone carries the skin's description; a team's face is no face",
       Package("tskmskins",
               {"MekS=Cyborg Trooper", "MekS2", "MekS2Firewall=Firewall", "MekS3T_2tina=Tina"},
               std::vector<std::string>{"MekS", "MekS2", "MekS2Firewall", "MekS3T_2tina"}),
       {"tskm|meks|Cyborg Trooper|firewall=Firewall|2|model not installed"}},
      {"no description anywhere",
       Package("ZedSkins", {"zzzz1", "zzzz2"}, std::vector<std::string>{"zzzz1", "zzzz2"}),
       {"Zed|zzzz||||model not installed; no description (the game's menu leaves it out)"}},
      {"textures found in groups by their names",
       Package("ZedSkins", {"zzzz1=Zed"}, std::vector<std::string>{"zzzz.zzzz1"}),
       {"Zed|zzzz|Zed|||model not installed"}},
      {"lines no pattern reads stay listed",
       Package("OddSkins", {"x", "odd1=Odd"}, std::vector<std::string>{"x", "odd1"}),
       {"Odd|odd1|Odd|||model not installed",
        "Odd|x||||model not installed; no description (the game's menu leaves it out)"}},
  };
  // No model is installed for these cases, so the names are read without a model's own patterns
  // and each state begins with "model not installed".
  ModelCatalogue none;
  for (const GroupCase& c : cases) {
    std::vector<std::string> got;
    for (const LibrarySkin& s : GroupSkins({c.Contents}, none)) got.push_back(Line(s));
    EXPECT_EQ(got, c.Expected) << c.Title;
  }
}

// With no INT lines the texture list is the source. The group is dropped, so "abcd.abcd1" becomes
// "LooseSkins.abcd1". The face in abcd3bob stays out of the face list, which has no description
// for it, but its texture is still counted among the skin's textures.
TEST(GroupSkins, PackageWithoutIntLinesIsReadFromItsTextures) {
  PackageContents p;
  p.Name = "LooseSkins";
  p.Textures = std::vector<std::string>{"abcd.abcd1", "abcd.abcd1T_2", "abcd.abcd3bob"};
  ModelCatalogue none;
  const auto skins = GroupSkins({p}, none);
  ASSERT_EQ(skins.size(), 1u);
  EXPECT_EQ(Line(skins[0]),
            "Loose|abcd|||2|model not installed; no INT file names it (the game does not list it)");
  EXPECT_EQ(skins[0].Textures, (std::vector<std::string>{"LooseSkins.abcd1", "LooseSkins.abcd1T_2",
                                                         "LooseSkins.abcd3bob"}));
}

// A model whose team textures and pack name no skin (the bonus pack's Nali Cow): they go
// with every skin of the package, as the game's skins all wear them.
TEST(GroupSkins, TexturesTheSkinsShareGoWithEverySkin) {
  ModelCatalogue catalogue;
  auto cow = std::make_unique<TModelo>();
  cow->Name = "Nali Cow";
  cow->Prefix = "TCowMesh";
  const char* patterns[][2] = {{"%SKIN%", ""}, {"cowpack", "T_cow_%TEAM%"}, {"%SKIN%Face", ""}};
  for (int i = 0; i < 3; ++i) {
    auto part = std::make_unique<TModeloPart>();
    // The sections are numbered 2, 3 and 4. Only the middle one, with the pattern T_cow_%TEAM%,
    // has the team flag set.
    part->Flags = static_cast<uint32_t>(i + 2) | (i == 1 ? TModeloPart::AllowsTeam : 0u);
    part->FormatNoTeamNoFace = patterns[i][0];
    part->FormatTeamNoFace = patterns[i][1];
    cow->Parts.push_back({"S" + std::to_string(i), std::move(part)});
  }
  catalogue.Entries.push_back(std::move(cow));
  const std::vector<std::string> textures = {"WarCow", "AtomicCow", "T_Cow_0", "T_Cow_1"};
  // The model is found by its prefix, TCowMesh, and reported by its name, Nali Cow. Both skins are
  // "ok" although the package has neither cowpack nor a Face texture: missing means named by an
  // INT line and not found, not merely possible under the model's patterns.
  const auto skins = GroupSkins(
      {Package("TCowMeshSkins", {"WarCow=War Cow", "AtomicCow=Atomic Cow", "T_Cow_0", "T_Cow_1"},
               textures)},
      catalogue);
  std::vector<std::string> got;
  for (const LibrarySkin& s : skins) got.push_back(Line(s));
  // Codes read through an installed model's patterns are in lower case, unlike the "AtomicCow"
  // expected in the table above, where no model is installed.
  EXPECT_EQ(got, (std::vector<std::string>{"Nali Cow|atomiccow|Atomic Cow||01|ok",
                                           "Nali Cow|warcow|War Cow||01|ok"}));
}

TEST(GroupSkins, ModelNameOfPackage) {
  // The name is cut at "Skins" in either letter case, along with whatever follows, so
  // KorvaneDemoSkins_Demo gives KorvaneDemo. A package called just "Skins" keeps its name, as the
  // cut would leave nothing, and so does one without the word.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SoldierSkins", "Soldier"},
      {"tskmskins", "tskm"},
      {"KorvaneDemoSkins_Demo", "KorvaneDemo"},
      {"Skins", "Skins"},
      {"Plain", "Plain"}};
  for (const auto& [package, model] : cases)
    EXPECT_EQ(ModelNameOfPackage(package), model) << package;
}

}  // namespace
}  // namespace korvane
