/*
 * Checks how a project is written to an INI-style file and read back into a texture tree. The
 * tests fill a tree and options in a shared fixture, save them with WriteProjectFile, and look at
 * the keys through IniFile or load them again with ReadProjectOptions and ReadProjectTextures.
 * Others feed hand-written text to the reader to see what it repairs, skips or refuses. Textures
 * with unsaved edits lead to questions before the project is written; those are answered from a
 * list of scripted replies that must be set before the save.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/image_io.h"
#include "models/catalogue.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "project/texture_tree.h"
#include "support/project_context_fixture.h"

namespace korvane {
namespace {

using test::AddPart;

// A model with the sections Body and Head. The numbers 1 and 2 given to AddPart are the ones in
// texture section names, as in "abcd#1#...", while tests reach the same sections in the tree as
// Child(0) and Child(1).
struct Fixture : test::ProjectContextFixture {
  test::TempDir outsideDir;  // a folder outside the program folder
  // Built from outsideDir, so it has to be declared after it: members are initialised in the order
  // of their declaration.
  std::string outside = outsideDir.File("outside.png");

  Fixture() {
    model.Prefix = "soldier";
    AddPart(model, "Body", 1);
    AddPart(model, "Head", 2);
    std::filesystem::create_directories(dir.Path() / "tex");
    Bitmap b(4, 4, PixelFormat::Bits24);
    // A marker pixel in the files on disk. The pictures that Texture() makes in memory do not have
    // it, so finding it after a load proves that the file was read.
    b.SetPixel(1, 1, {1, 2, 3});
    WriteImageFile(dir.File("tex/body.bmp"), b);
    WriteImageFile(outside, b);
  }

  // The caption carries both name and code: "Red Fox (abcd)" is stored under [Groups] as abcd=Red
  // Fox. Sections are added in the order of the model's parts, so that the child indexes match.
  TreeNode* Skin(const std::string& caption) {
    TreeNode* s = tree.AddSkin(caption);
    for (auto& e : model.Parts) tree.AddSection(s, e.Name, e.Part.get());
    return s;
  }
  // Records the file name without reading or writing that file; the picture is a blank one in
  // memory. A test may therefore name a file that does not exist.
  TObjetoTextura* Texture(TreeNode* section, const std::string& description, const std::string& id,
                          const std::string& file) {
    auto t = std::make_unique<TObjetoTextura>();
    t->Description = description;
    t->Identifier = id;
    t->Filename = file;
    t->Image = std::make_unique<Bitmap>(4, 4, PixelFormat::Bits24);
    TObjetoTextura* raw = t.get();
    tree.AddTexture(section, std::move(t));
    return raw;
  }
};

TEST(ProjectFile, WriteLayoutAndRoundTrip) {
  Fixture f;
  f.tree.AddProject("soldierSkins_x (soldier)");
  TreeNode* skin = f.Skin("Red Fox (abcd)");
  // One texture lies below the project's folder and one outside it, so that both ways of storing a
  // name are covered: "tex/body.bmp" for the first, the full path for the second.
  f.Texture(skin->Child(0), "<Red Team>Big Head", "t_0bighead", f.dir.File("tex/body.bmp"));
  f.Texture(skin->Child(1), "< Default >", "", f.outside);
  f.options.Brightness = 70;
  f.options.ReducePalettes = PaletteMode::OnePerSkin;
  f.options.UmodUrl = "http://example.org/";
  std::string file = f.dir.File("soldierSkins_x.kvr");
  WriteProjectFile(f.context, file);

  IniFile ini = IniFile::Load(file);
  EXPECT_EQ(ini.Sections(),
            (std::vector<std::string>{"General", "Groups", "abcd#1#<Red Team>Big Head (t_0bighead)",
                                      "abcd#2#< Default > ()"}));
  // Thirteen keys, compared in order. The next test counts on that number to find the optional
  // keys after them.
  EXPECT_EQ(ini.ReadSectionKeys("General"),
            (std::vector<std::string>{"Model", "OnlyFirstMipMap", "ReducePalettes",
                                      "ClientOptional", "ReducedINT", "Brightness", "Saturation",
                                      "UMODProductName", "UMODURL", "UMODDeveloper", "UMODVersion",
                                      "UMODBitmap", "UMODReadMe"}));
  EXPECT_EQ(ini.ReadString("General", "Model"), "soldier");
  EXPECT_EQ(ini.ReadString("General", "OnlyFirstMipMap"), "0");
  EXPECT_EQ(ini.ReadString("Groups", "abcd"), "Red Fox");
  EXPECT_EQ(ini.ReadString("abcd#1#<Red Team>Big Head (t_0bighead)", "Filename"), "tex/body.bmp");
  EXPECT_EQ(ini.ReadString("abcd#2#< Default > ()", "Filename"), f.outside);
  // The texture without an identifier gets no such key; its section name ends in empty brackets
  // instead.
  EXPECT_FALSE(ini.ValueExists("abcd#2#< Default > ()", "Identifier"));

  ArbolTexturas tree2;
  ProjectOptions options2;
  // The second context has a tree and options of its own and shares just the model, catalogue,
  // folder and dialogs, so what turns up in them can have come only from the file.
  ProjectContext c2{tree2, f.model, f.catalogue, options2, f.dir.Path().string(), f.dialogs};
  tree2.AddProject("soldierSkins_x (soldier)");
  ReadProjectOptions(ini, options2);
  ProjectReadNotes notes;
  ReadProjectTextures(c2, ini, notes);
  EXPECT_TRUE(notes.UnreadableTextures.empty());
  EXPECT_TRUE(notes.Skipped.empty());
  EXPECT_EQ(options2.Brightness, 70);
  EXPECT_EQ(options2.ReducePalettes, PaletteMode::OnePerSkin);
  EXPECT_EQ(options2.UmodUrl, "http://example.org/");
  // Comparing the captions of all nodes in order covers the names, the nesting order and the
  // sections in one go.
  std::vector<std::string> a, b;
  for (TreeNode* n : f.tree.Nodes()) a.push_back(n->Caption());
  for (TreeNode* n : tree2.Nodes()) b.push_back(n->Caption());
  EXPECT_EQ(a, b);
  TObjetoTextura* body = tree2.Project()->Child(0)->Child(0)->Child(0)->Texture();
  EXPECT_EQ(body->Filename, f.dir.File("tex/body.bmp"));
  EXPECT_EQ(body->Image->Pixel(1, 1), (Rgb{1, 2, 3}));
  // -1 is the stamp of a texture whose file is missing, so a texture that was loaded must have
  // another.
  EXPECT_NE(body->FileStamp, -1);
}

TEST(ProjectFile, HighResolutionAndRefinedPalettesAreStoredOnlyWhenOn) {
  for (const auto& [highRes, refine] :
       {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    Fixture f;
    f.tree.AddProject("soldierSkins_x (soldier)");
    f.options.HighResTextures = highRes;
    f.options.RefinePalettes = refine;
    const std::string file = f.dir.File("soldierSkins_x.kvr");
    WriteProjectFile(f.context, file);
    IniFile ini = IniFile::Load(file);
    std::vector<std::string> keys = ini.ReadSectionKeys("General");
    // Skips the thirteen keys that are written in any case. With both options on, two remain,
    // HighResTextures before RefinePalettes.
    std::vector<std::string> extra(keys.begin() + 13, keys.end());
    std::vector<std::string> want;
    if (highRes) want.push_back("HighResTextures");
    if (refine) want.push_back("RefinePalettes");
    EXPECT_EQ(extra, want);
    // A missing key reads as an empty string, which tells "not stored" from a stored "0".
    EXPECT_EQ(ini.ReadString("General", "HighResTextures"), highRes ? "1" : "");
    ProjectOptions read;
    ReadProjectOptions(ini, read);
    EXPECT_EQ(read.HighResTextures, highRes);
    EXPECT_EQ(read.RefinePalettes, refine);
  }
}

TEST(ProjectFile, WindowsMadeFileMissingFilesAndOldDescriptions) {
  Fixture f;
  // Line ends and backslashes as Windows writes them. The first texture has a description without
  // a team, and the other two name the same missing file.
  std::string text =
      "[General]\r\nModel=Soldier\r\n[Groups]\r\nabcd=Red Fox\r\n"
      "[abcd#1#Big Head (t_1bighead)]\r\nIdentifier=t_1bighead\r\nDescription=Big "
      "Head\r\nFilename=tex\\body.bmp\r\n"
      "[abcd#2#x (x)]\r\nIdentifier=x\r\nDescription=<Red "
      "Team>x\r\nFilename=C:\\Skins\\gone.bmp\r\n"
      "[abcd#2#y (y)]\r\nIdentifier=y\r\nDescription=<Red "
      "Team>y\r\nFilename=C:\\Skins\\gone.bmp\r\n";
  IniFile ini = IniFile::Parse(text);
  f.tree.AddProject("P (soldier)");
  ProjectReadNotes notes;
  ReadProjectTextures(f.context, ini, notes);
  TreeNode* skin = f.tree.Project()->Child(0);
  TObjetoTextura* body = skin->Child(0)->Child(0)->Texture();
  // The missing team is filled in on reading: "Big Head" with the identifier t_1bighead becomes
  // "<Blue Team>Big Head".
  EXPECT_EQ(body->Description, "<Blue Team>Big Head");
  EXPECT_EQ(body->Filename, f.dir.File("tex/body.bmp"));
  ASSERT_EQ(skin->Child(1)->ChildCount(), 2u);
  // A texture without its file still gets a node, marked Missing, so that its entry is not lost at
  // the next save.
  TObjetoTextura* gone = skin->Child(1)->Child(0)->Texture();
  EXPECT_TRUE(gone->Missing);
  EXPECT_EQ(gone->FileStamp, -1);
  // Said once for the file, with how many textures name it.
  EXPECT_EQ(notes.UnreadableTextures,
            (std::vector<std::string>{"\"C:/Skins/gone.bmp\": the file is missing (2 textures)"}));

  // Kept on the next save.
  WriteProjectFile(f.context, f.dir.File("again.kvr"));
  // The section name is built anew from description and identifier, so "abcd#2#x (x)" has become
  // "abcd#2#<Red Team>x (x)". The path keeps its drive and now has forward slashes.
  EXPECT_EQ(IniFile::Load(f.dir.File("again.kvr")).ReadString("abcd#2#<Red Team>x (x)", "Filename"),
            "C:/Skins/gone.bmp");
}

TEST(ProjectFile, SectionsThatCannotBePlacedAreSkippedAndListed) {
  Fixture f;
  f.tree.AddProject("P (soldier)");
  ProjectReadNotes notes;
  // Five texture sections with one fault each in the first four: an unknown section number, an
  // unknown skin, a name with too few parts, and no Filename. The fifth is in order and must load
  // despite the others.
  IniFile bad = IniFile::Parse(
      "[Groups]\nabcd=A\n[abcd#9#x (x)]\nFilename=tex/body.bmp\n[zzzz#1#x "
      "(x)]\nFilename=tex/body.bmp\n"
      "[abcd#1]\nFilename=tex/body.bmp\n[abcd#1#< Default > ()]\nIdentifier=\n"
      "[abcd#2#< Default > ()]\nFilename=tex/body.bmp\n");
  ReadProjectTextures(f.context, bad, notes);
  EXPECT_EQ(notes.Skipped, (std::vector<std::string>{
                               "[abcd#9#x (x)]: the model \"Soldier\" has no section 9",
                               "[zzzz#1#x (x)]: the skin \"zzzz\" is not among the project's skins",
                               "[abcd#1]: not a texture's section name (skin#section#texture)",
                               "[abcd#1#< Default > ()]: no texture file is named",
                           }));
  // What could be read is there.
  ASSERT_EQ(f.tree.Project()->ChildCount(), 1u);
  // Child(1) is Head, where the entry "abcd#2#< Default > ()" belongs.
  EXPECT_EQ(f.tree.Project()->Child(0)->Child(1)->ChildCount(), 1u);
}

TEST(ProjectFile, ProjectTextCheck) {
  // Comments, blank lines and lines of spaces are accepted; a line without "=", an unclosed
  // section header or a control character is not. Two literals are split after their escape
  // because the next letter, d or E, is a hex digit and would be read as part of it.
  const struct {
    const char* Text;
    bool Project;
  } cases[] = {
      {"[General]\r\nModel=soldier\r\n", true},
      {"; comment\n\n[General]\nModel=soldier\n  \n[abcd#1#< Default > ()]\nFilename=a b.bmp\n",
       true},
      {"[General]\nModel=soldier\nthis is not a key\n", false},
      {"[General\nModel=soldier\n", false},
      {"[General]\nModel=sol\x01"
       "dier\n",
       false},
      {"\x7f"
       "ELF",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProjectText(c.Text), c.Project) << c.Text;
  // The length is given because a plain C string would end at the first null and look like a good
  // project: 24 characters of text and 3 nulls make 27.
  EXPECT_FALSE(IsProjectText(std::string("[General]\nModel=soldier\n\0\0\0", 27)));
}

TEST(ProjectFile, TexturePathsFollowTheProjectFolder) {
  Fixture f;
  // The project's folder lies outside the program folder here, with a.bmp in the one and b.bmp in
  // the other, so the result shows which of the two was searched with success.
  const std::string project = f.outsideDir.File("proj");
  std::filesystem::create_directories(project + "/tex");
  WriteImageFile(project + "/tex/a.bmp", Bitmap(4, 4, PixelFormat::Bits24));
  WriteImageFile(f.dir.File("tex/b.bmp"), Bitmap(4, 4, PixelFormat::Bits24));
  // Stored: relative inside the project's folder, else the full path.
  EXPECT_EQ(StoredTextureFilename(project + "/tex/a.bmp", project), "tex/a.bmp");
  EXPECT_EQ(StoredTextureFilename(project + "/tex/a.bmp", project + "/"), "tex/a.bmp");
  EXPECT_EQ(StoredTextureFilename(f.dir.File("tex/b.bmp"), project), f.dir.File("tex/b.bmp"));
  // The folder "projx" begins with the same letters as "proj" but is not inside it, so comparing
  // the start of the text is not enough; the match has to end at a separator.
  EXPECT_EQ(StoredTextureFilename(project + "x/a.bmp", project), project + "x/a.bmp");
  // Read: a root as it stands; else below the project's folder, then below the program folder.
  const std::string program = f.dir.Path().string();
  EXPECT_EQ(AbsoluteTextureFilename("tex\\a.bmp", project, program), project + "/tex/a.bmp");
  // A ".\\" step is dropped, so the file is stored as the same relative name again.
  EXPECT_EQ(AbsoluteTextureFilename(".\\tex\\a.bmp", project, program), project + "/tex/a.bmp");
  EXPECT_EQ(
      StoredTextureFilename(AbsoluteTextureFilename(".\\tex\\.\\a.bmp", project, program), project),
      "tex/a.bmp");
  EXPECT_EQ(AbsoluteTextureFilename("tex\\b.bmp", project, program), f.dir.File("tex/b.bmp"));
  EXPECT_EQ(AbsoluteTextureFilename("TEX\\B.BMP", project, program), f.dir.File("tex/b.bmp"))
      << "Windows-made names match ignoring case";
  // Found in neither folder, the name is taken as lying in the project's folder, so the result is
  // still a full path.
  EXPECT_EQ(AbsoluteTextureFilename("tex/none.bmp", project, program), project + "/tex/none.bmp");
  EXPECT_EQ(AbsoluteTextureFilename(f.dir.File("tex/b.bmp"), project, program),
            f.dir.File("tex/b.bmp"));
  // A drive letter counts as a root on any platform, so the path is not put below a folder; just
  // its slashes are turned.
  EXPECT_EQ(AbsoluteTextureFilename("C:\\Skins\\x.bmp", project, program), "C:/Skins/x.bmp");
}

// More textures than the model can carry (2 sections x 256 skins x 5 teams x 8 faces) is
// refused before a single picture is read or a skin added.
TEST(ProjectFile, MoreTexturesThanTheModelCanUseAreRefused) {
  // All entries belong to the same section and name the same existing file, so it is their number
  // alone that can stop the load.
  auto project = [](int count) {
    std::string text = "[Groups]\nabcd=A\n";
    for (int i = 0; i < count; ++i)
      text += "[abcd#1#f" + std::to_string(i) + " (f" + std::to_string(i) +
              ")]\nFilename=tex/body.bmp\n";
    return IniFile::Parse(text);
  };
  Fixture f;
  f.tree.AddProject("P (soldier)");
  ProjectReadNotes notes;
  try {
    // One more than 2 x 256 x 5 x 8 = 20480.
    ReadProjectTextures(f.context, project(20481), notes);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "The project file names 20481 textures, more than the model \"Soldier\" can use "
                 "(at most 20480).");
  }
  // Just the project node is left: the count is checked before the skin from [Groups] is added.
  EXPECT_EQ(f.tree.Nodes().size(), 1u);
}

TEST(ProjectFile, ModifiedTexturesAreOfferedForSaving) {
  Fixture f;
  f.tree.AddProject("P (soldier)");
  TreeNode* skin = f.Skin("Red Fox (abcd)");
  TObjetoTextura* yes = f.Texture(skin->Child(0), "< Default >", "", f.dir.File("tex/body.bmp"));
  // A colour that the file on disk does not have, so reading it back shows that the edit was
  // written.
  yes->Image.Edit().SetPixel(0, 0, {200, 100, 50});
  yes->Modified = true;
  // Not a real JPEG, just known content: after the refused PNG the file must still hold this "x".
  test::WriteFileText(f.dir.File("tex/head.jpg"), "x");
  TObjetoTextura* jpg = f.Texture(skin->Child(1), "< Default >", "", f.dir.File("tex/head.jpg"));
  jpg->Modified = true;
  // One question lists both; "Choose..." asks one by one: Yes for the bitmap; Yes for the
  // JPEG, then No to writing a PNG instead.
  f.dialogs.Answers = {MsgResult::Choose, MsgResult::Yes, MsgResult::Yes, MsgResult::No};
  // Declining to save a texture does not stop the project, so the result is still true; Cancel is
  // what gives false, as tested further down.
  EXPECT_TRUE(WriteProjectFile(f.context, f.dir.File("p.kvr")));
  auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].Text,
            "These textures have unsaved changes:\r\nRed Fox/Body/< Default > ()\r\nRed Fox/Head/< "
            "Default > ()"
            "\r\n\r\nSave them before the project?");
  EXPECT_EQ(boxes[0].Title, "Saving...");
  EXPECT_EQ(boxes[0].Buttons, MsgButtons::SaveAllDiscardChooseCancel);
  EXPECT_EQ(boxes[1].Text, "Save modified texture Red Fox/Body/< Default > () ?");
  EXPECT_EQ(boxes[1].Title, "Saving...");
  EXPECT_EQ(boxes[1].Buttons, MsgButtons::YesNoCancel);
  EXPECT_FALSE(yes->Modified);
  // The stamp must follow the file just written, or the program's own save would look like a
  // change from outside.
  EXPECT_EQ(yes->FileStamp, files::ModificationStamp(yes->Filename)) << "no needless reload";
  EXPECT_EQ(ReadImageFile(yes->Filename).Pixel(0, 0), (Rgb{200, 100, 50}));
  EXPECT_EQ(boxes[3].Title, "WARNING");
  EXPECT_TRUE(jpg->Modified);
  EXPECT_EQ(test::ReadFileText(f.dir.File("tex/head.jpg")), "x");

  // Discard: written without the texture; its edits stay in memory, still unsaved.
  f.dialogs.Log.clear();
  // In the box with Save all, Discard, Choose and Cancel, No stands for Discard. The body was
  // saved above and is no longer modified, so the question now lists the head alone.
  f.dialogs.Answers = {MsgResult::No};
  EXPECT_TRUE(WriteProjectFile(f.context, f.dir.File("p.kvr")));
  EXPECT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Text,
            "These textures have unsaved changes:\r\nRed Fox/Head/< Default > ()\r\n\r\nSave them "
            "before the project?");
  EXPECT_TRUE(jpg->Modified);
}

TEST(ProjectFile, SaveAllSavesEveryModifiedTextureAfterOneQuestion) {
  Fixture f;
  f.tree.AddProject("P (soldier)");
  TreeNode* skin = f.Skin("Red Fox (abcd)");
  std::vector<TObjetoTextura*> edited;
  // Even numbers go to Body and odd ones to Head, the first two without a team. None of the files
  // t0.bmp to t7.bmp exists yet, so the save has to create them.
  for (int i = 0; i < 8; ++i) {
    TObjetoTextura* t =
        f.Texture(skin->Child(i % 2), i < 2 ? "< Default >" : "<Red Team>", "f" + std::to_string(i),
                  f.dir.File("tex/t" + std::to_string(i) + ".bmp"));
    // The red value is 10 times the index, 0 to 70, so a picture written to the wrong file would
    // be noticed.
    t->Image.Edit().SetPixel(0, 0, {static_cast<uint8_t>(10 * i), 1, 2});
    t->Modified = true;
    edited.push_back(t);
  }
  f.dialogs.Answers = {MsgResult::Yes};
  EXPECT_TRUE(WriteProjectFile(f.context, f.dir.File("p.kvr")));
  const auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 1u) << "asked once";
  size_t listed = 0;
  // Counts the lines that begin with the skin's name. The condition moves the position to the next
  // match and ++at steps past its start, without which the same match would be found forever.
  for (size_t at = 0; (at = boxes[0].Text.find("\r\nRed Fox/", at)) != std::string::npos; ++at)
    ++listed;
  EXPECT_EQ(listed, 8u) << boxes[0].Text;
  for (size_t i = 0; i < edited.size(); ++i) {
    EXPECT_FALSE(edited[i]->Modified) << i;
    EXPECT_EQ(ReadImageFile(edited[i]->Filename).Pixel(0, 0),
              (Rgb{static_cast<uint8_t>(10 * i), 1, 2}))
        << i;
  }
}

TEST(ProjectFile, CancelOfATextureQuestionWritesNothing) {
  Fixture f;
  f.tree.AddProject("P (soldier)");
  TreeNode* skin = f.Skin("Red Fox (abcd)");
  TObjetoTextura* body = f.Texture(skin->Child(0), "< Default >", "", f.dir.File("tex/body.bmp"));
  body->Modified = true;
  // An earlier project file with known content, to show that Cancel leaves it as it was and does
  // not empty it first.
  test::WriteFileText(f.dir.File("p.kvr"), "[General]\r\nModel=soldier\r\n");
  f.dialogs.Answers = {MsgResult::Cancel};
  EXPECT_FALSE(WriteProjectFile(f.context, f.dir.File("p.kvr")));
  EXPECT_EQ(test::ReadFileText(f.dir.File("p.kvr")), "[General]\r\nModel=soldier\r\n");
  // Still marked, so the next save asks about it again.
  EXPECT_TRUE(body->Modified);
}

TEST(ProjectFile, ATextureThatCannotBeWrittenIsReportedAndTheProjectStillSaved) {
  Fixture f;
  f.tree.AddProject("P (soldier)");
  TreeNode* skin = f.Skin("Red Fox (abcd)");
  // The folder "gone" is never created, so writing the picture fails.
  const std::string lost = f.dir.File("gone/body.bmp");
  TObjetoTextura* body = f.Texture(skin->Child(0), "< Default >", "", lost);
  body->Modified = true;
  f.dialogs.Answers = {MsgResult::Yes};
  EXPECT_TRUE(WriteProjectFile(f.context, f.dir.File("p.kvr")));
  auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Title, "ERROR");
  // Just the start of the message is compared; the reason after the colon is left open. rfind with
  // position 0 can match at the very beginning and nowhere else.
  EXPECT_EQ(boxes[1].Text.rfind("The texture file \"" + lost + "\" could not be saved: ", 0), 0u)
      << boxes[1].Text;
  // A failed write must not clear the mark, or the edits would be taken as saved.
  EXPECT_TRUE(body->Modified);
  EXPECT_TRUE(files::FileExists(f.dir.File("p.kvr")));
}

}  // namespace
}  // namespace korvane
