// Face names as users type them: the texture names made from them are ones the game reads
// back as the same object, while the INT descriptions keep the faces as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile_fixture.h"
#include "compiler/texture_names.h"
#include "support/game_check.h"

namespace korvane {
namespace {

using test::CompileFixture;

// Every printable ASCII character after a prefix that keeps the names apart, a few non-ASCII
// faces (UTF-8, as a Linux desktop types them) and the ones seen to fail in the game.
std::vector<std::string> OddFaces() {
  std::vector<std::string> faces;
  for (int c = 0x20; c <= 0x7E; ++c)
    faces.push_back("F" + std::to_string(c) + static_cast<char>(c));
  for (const char* face : {"J\xC3\xBCrgen",
                           "\xC3\x87"
                           "a va",
                           "Zo\xC3\xAB", "Mr X", "a,b", "Dr. Who"})
    faces.push_back(face);
  return faces;
}

void AddFaces(CompileFixture& f, TreeNode* skin, const std::vector<std::string>& faces) {
  int salt = 0;
  for (const std::string& face : faces) {
    TObjetoTextura* t = f.Texture(skin, FaceKey(face), ++salt % 200);
    t->Description = Team(0).Tag + face;
  }
}

TEST(CompileFaceNames, TheNameKeepsWhatTheGameReadsTheDescriptionKeepsTheFace) {
  struct Case {
    const char* Face;
    const char* Name;
  } cases[] = {
      {"Mr X", "abcd1mrx"},
      {"a,b", "abcd1ab"},
      {"Dr. Who", "abcd1drwho"},
      {"x(y)=z", "abcd1xyz"},
      {"Big_Head2", "abcd1big_head2"},
      {"J\xC3\xBCrgen", "abcd1jrgen"},
      {"q\"uote", "abcd1quote"},
      {"tab\there", "abcd1tabhere"},
  };
  for (const Case& c : cases) {
    CompileFixture f;
    AddFaces(f, f.Skin("abcd"), {c.Face});
    const CompiledFiles files = WritePackageFiles(f.Request());
    const std::string intText = test::ReadFileText(files.Int);
    std::string description = c.Face;
    for (char& ch : description)
      if (ch == '"') ch = '\'';
    EXPECT_NE(intText.find("Name=soldierSkins_x." + std::string(c.Name) +
                           ",Class=Texture,Description=\"" + description + "\""),
              std::string::npos)
        << c.Face << "\n"
        << intText;
    // The closing message says what the face became, unless it was kept as it is.
    const bool changed = std::string(c.Name) != "abcd1" + FaceKey(c.Face);
    const std::string note =
        "The face \"" + std::string(c.Face) + "\" is named " + c.Name +
        " in the package: the game reads only letters, digits and \"_\" in a name.";
    EXPECT_EQ(std::count(files.Notes.begin(), files.Notes.end(), note), changed ? 1 : 0) << c.Face;
  }
}

TEST(CompileFaceNames, AFaceWithNoCharacterTheGameKeepsIsRefusedByName) {
  CompileFixture f;
  AddFaces(f, f.Skin("abcd"), {"\xE6\x97\xA5\xE6\x9C\xAC"});
  try {
    WritePackageFiles(f.Request());
    FAIL() << "compiled";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The face \"\xE6\x97\xA5\xE6\x9C\xAC\" of skin abcd holds no character the game "
              "accepts in a texture "
              "name (letters, digits and \"_\"); give it a name with at least one of them.");
  }
  EXPECT_FALSE(std::filesystem::exists(f.File(".utx")));
}

TEST(CompileFaceNames, TheGameListsAndLoadsEveryOddFace) {
  KORVANE_REQUIRE_GAME_CHECK();
  CompileFixture f;
  const std::vector<std::string> faces = OddFaces();
  AddFaces(f, f.Skin("abcd"), faces);
  const CompiledFiles files = WritePackageFiles(f.Request());
  const test::GameCheckResult verdict =
      test::RunGameCheck({"--int", files.Int, "--skins", "soldierSkins_x", files.Utx});
  EXPECT_EQ(verdict.Code, 0) << verdict.Out;
  EXPECT_TRUE(verdict.Lines("FAIL").empty()) << verdict.Out;
  EXPECT_EQ(verdict.Lines("ok   skin ").size(), faces.size()) << verdict.Out;
  EXPECT_EQ(verdict
                .Lines("ok   skins soldierSkins_x: the game lists " + std::to_string(faces.size()) +
                       " entries")
                .size(),
            1u)
      << verdict.Out;
}

}  // namespace
}  // namespace korvane
