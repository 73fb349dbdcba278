// A project naming one file from many textures decodes it once: the textures share the
// picture, on load and again after the file changed on disk.
#include "project/shared_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "image/image_io.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/ini_file.h"
#include "project/project_file.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "support/project_context_fixture.h"

namespace korvane {
namespace {

// The tests read a small project whose textures name the same few files in different skins,
// sections and spellings, and check which of them hold one picture in common. Each file gets its
// own salt, so comparing bitmaps tells which file, and which state of it, a texture shows. The
// fixture writes the files first and then reads the project text, since reading decodes them. The
// second test edits one sharer, rewrites the file and refreshes.
Bitmap Picture(uint8_t salt) {
  Bitmap b(4, 4, PixelFormat::Bits24);
  // With salt 1, pixel (3, 2) is {121, 80, 1}. The largest red value used is 3 * 40 + 9 = 129, so
  // no channel wraps.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      b.SetPixel(x, y, Rgb{uint8_t(x * 40 + salt), uint8_t(y * 40), salt});
  return b;
}

struct Project : test::ProjectContextFixture {
  Project() {
    test::AddPart(model, "Body", 1);
    // The masked part gives a second section that names the same file but needs its own
    // conversion.
    test::AddPart(model, "Cape", 2u | TModeloPart::Masked);
    std::filesystem::create_directories(dir.Path() / "tex");
    WriteImageFile(dir.File("tex/a.bmp"), Picture(1));
    WriteImageFile(dir.File("tex/b.bmp"), Picture(2));
    // It has the BMP signature but no valid header, so the file exists and only decoding fails.
    test::WriteFileText(dir.File("tex/bad.bmp"), "BM not really");
    tree.AddProject("P (soldier)");
    const char* text =
        "[Groups]\r\nabcd=Red Fox\r\nefgh=Blue Fox\r\n"
        "[abcd#1#< Default > ()]\r\nFilename=tex/a.bmp\r\n"
        "[abcd#1#<Red Team> (t_0)]\r\nIdentifier=t_0\r\nFilename=tex/../tex/a.bmp\r\n"
        "[efgh#1#< Default > ()]\r\nFilename=tex/a.bmp\r\n"
        "[abcd#2#< Default > ()]\r\nFilename=tex/a.bmp\r\n"
        "[efgh#2#< Default > ()]\r\nFilename=tex/b.bmp\r\n"
        "[abcd#1#<Blue Team> (t_1)]\r\nIdentifier=t_1\r\nFilename=tex/bad.bmp\r\n"
        "[efgh#1#<Blue Team> (t_1)]\r\nIdentifier=t_1\r\nFilename=tex/bad.bmp\r\n";
    ProjectReadNotes notes;
    ReadProjectTextures(context, IniFile::Parse(text), notes);
  }
  // The section counts from 0 while the project text counts from 1: "abcd#2" is section 1 here. A
  // default texture has an empty identifier. An unknown one throws, so a texture that was not read
  // fails by name.
  TObjetoTextura& At(const std::string& code, int section, const std::string& identifier) const {
    TreeNode* sectionNode = tree.FindSkinByCode(code)->Child(static_cast<size_t>(section));
    for (const auto& child : sectionNode->Children())
      if (child->Texture()->Identifier == identifier) return *child->Texture();
    throw std::logic_error("no texture " + identifier);
  }
};

TEST(SharedPictures, TexturesNamingOneFileShareItsPicture) {
  Project p;
  TObjetoTextura& redFox = p.At("abcd", 0, "");
  TObjetoTextura& redFoxTeam = p.At("abcd", 0, "t_0");
  TObjetoTextura& blueFox = p.At("efgh", 0, "");
  ASSERT_EQ(redFox.Filename, p.dir.File("tex/a.bmp"));
  // The stored name keeps its detour through "..", so sharing must go by the file meant and not by
  // equal strings.
  ASSERT_EQ(redFoxTeam.Filename, p.dir.File("tex/../tex/a.bmp"));
  EXPECT_TRUE(redFox.Image.SharesWith(redFoxTeam.Image)) << "the same file, spelled otherwise";
  EXPECT_TRUE(redFox.Image.SharesWith(blueFox.Image)) << "the same file in another skin";
  // The three are both unmasked textures of the first skin and the default of the second. The
  // masked section names the file too but is not counted.
  EXPECT_EQ(redFox.Image.Owners(), 3);
  EXPECT_EQ(*redFox.Image, Picture(1));
  // A masked section converts the file its own way; another file is its own picture.
  EXPECT_FALSE(redFox.Image.SharesWith(p.At("abcd", 1, "").Image));
  EXPECT_EQ(*p.At("abcd", 1, "").Image, Picture(1));
  EXPECT_EQ(*p.At("efgh", 1, "").Image, Picture(2));
  // A damaged file is reported for every texture naming it, with the same message.
  TObjetoTextura& bad1 = p.At("abcd", 0, "t_1");
  TObjetoTextura& bad2 = p.At("efgh", 0, "t_1");
  EXPECT_FALSE(bad1.Image);
  EXPECT_NE(bad1.LoadError.find(p.dir.File("tex/bad.bmp")), std::string::npos) << bad1.LoadError;
  EXPECT_EQ(bad1.LoadError, bad2.LoadError);
}

TEST(SharedPictures, AFileChangedOnDiskIsSharedAgainAfterTheRefresh) {
  Project p;
  TObjetoTextura& redFox = p.At("abcd", 0, "");
  TObjetoTextura& redFoxTeam = p.At("abcd", 0, "t_0");
  TObjetoTextura& blueFox = p.At("efgh", 0, "");
  // Edit must part this texture from the shared picture first, or the red pixel would show up in
  // the other two as well.
  redFoxTeam.Image.Edit().SetPixel(0, 0, {255, 0, 0});  // an edit the user keeps
  redFoxTeam.Modified = true;
  WriteImageFile(p.dir.File("tex/a.bmp"), Picture(9));
  // One answer is enough: only the modified texture raises a question, and the unmodified ones
  // reload by themselves.
  p.dialogs.Answers = {MsgResult::No};  // keep the edits of the modified one
  TextureRefresher refresher;
  ASSERT_TRUE(refresher.RefreshTextures(p.tree, p.dialogs));
  EXPECT_EQ(*redFox.Image, Picture(9));
  EXPECT_TRUE(redFox.Image.SharesWith(blueFox.Image));
  // Down from three: the edited texture keeps a picture of its own, and the two reloaded ones
  // share a single new decode.
  EXPECT_EQ(redFox.Image.Owners(), 2);
  // In the new file this pixel is {9, 0, 9}, so red proves that the edit survived.
  EXPECT_EQ(redFoxTeam.Image->Pixel(0, 0), (Rgb{255, 0, 0}));
  EXPECT_TRUE(redFoxTeam.Modified);
}

}  // namespace
}  // namespace korvane
