// What a project lacks before it can be compiled as the game expects: sections without
// textures, and textures a section's model requires (a default, a face, every team). Found
// as data first, so the command line can list them and the compile can ask about them.
#pragma once

#include <string>
#include <vector>

namespace korvane {

class ArbolTexturas;
class Dialogs;

struct ProjectGap {
  enum class Kind { NoSkins, NoTextures, NoDefault, NoFace, MissingTeams, MissingTeamFaces };
  Kind What = Kind::NoSkins;
  std::string Place;  // "<skin caption>.<section caption>"; empty for NoSkins
  // The reason as the question states it ("... needs a face texture.").
  std::string Text() const;
};

// One texture a section lacks: Wanted is the team tag and what it needs ("<Red Team> with a
// face", "< Default >"), or "any texture" for a section that needs nothing in particular.
struct MissingTexture {
  std::string Place;
  std::string Wanted;
  std::string Text() const { return Place + ": " + Wanted; }
};

struct ProjectGaps {
  std::vector<ProjectGap> Gaps;         // in the tree's order, NoSkins last
  std::vector<MissingTexture> Missing;  // likewise
  bool Complete() const { return Gaps.empty(); }
};

// Reads the tree only.
ProjectGaps FindProjectGaps(const ArbolTexturas& tree);

// The question asked from the findings: the reasons, the missing textures (cut short after a
// dozen lines) and "Do you want to continue?" as the last line.
std::string ProjectGapsQuestion(const ProjectGaps& gaps);

// Asks that question when the project has gaps; true to continue.
bool CheckProjectComplete(const ArbolTexturas& tree, Dialogs& dialogs);

}  // namespace korvane
