/*
 * These tests drive the skin and texture commands against a small tree held in memory and picture
 * files written to a temporary folder. A skin is made first, which gives it one section node per
 * model part, and textures are then added below those sections by hand or by import. Questions to
 * the user go through a callback or through scripted dialogs, so a test sets the answers
 * beforehand and reads the recorded messages afterwards. Names tie the cases together: the same
 * code, team and face rules apply to typed text and to file names, and captions are parsed back to
 * get the values again.
 */
#include "project/skin_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/long_work.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// The section nodes refer to the model's parts, so a test that changes a part's size or flags
// after making a skin sees the change take effect. The model is declared before the tree and
// therefore outlives it, since members are destroyed in reverse order.
struct Fixture {
  test::TempDir dir;
  TModelo model;
  ArbolTexturas tree;
  test::ScriptedDialogs dialogs;
  Fixture() {
    model.Prefix = "soldier";
    for (int n : {1, 2}) {
      auto part = std::make_unique<TModeloPart>();
      // The low bits of Flags carry the section number, 1 for Body and 2 for Head, and the
      // permissions are added above it. Import finds a section by this number, as in
      // abcd2t_1bighead.bmp, which lands in Head.
      part->Flags = static_cast<uint32_t>(n) | TModeloPart::AllowsTeam | TModeloPart::AllowsFace;
      model.Parts.push_back({n == 1 ? "Body" : "Head", std::move(part)});
    }
    tree.AddProject("P (soldier)");
  }
  // Writes a real 2x2 file and returns its full path. The size matters to the tests that give a
  // section a width and height; sections left without them raise no size question.
  std::string Picture(const std::string& name) {
    std::string path = dir.File(name);
    WriteImageFile(path, Bitmap(2, 2, PixelFormat::Bits24));
    return path;
  }
  // Builds a callback that ignores the values the dialog would start with and returns fixed ones.
  // The strings are captured by value because the callback runs after this method's parameters are
  // gone. An empty optional stands for a cancelled dialog, which this helper does not produce.
  AskSkin Answer(std::string description, std::string code) {
    return [=](const SkinDialogValues&) {
      return std::optional<SkinDialogValues>({description, code});
    };
  }
};

TEST(SkinCommands, NewSkinFormsItsCode) {
  // Four spaces mean that no code was typed, and one is then made from the description: the first
  // four characters in lower case, so "My Red Skin" gives "my r" with its space kept. A short text
  // is filled up with x, as "Al" gives "alxx". An empty description first becomes "NewSkin", hence
  // "news". A typed code is kept but lowered, as ABCD becomes abcd.
  struct Case {
    const char* description;
    const char* code;
    const char* caption;
  } cases[] = {{"My Red Skin", "    ", "My Red Skin (my r)"},
               {"Al", "    ", "Al (alxx)"},
               {"", "    ", "NewSkin (news)"},
               {"Boss", "ABCD", "Boss (abcd)"}};
  for (const auto& c : cases) {
    Fixture f;
    TreeNode* skin = NewSkin(f.tree, f.model, f.Answer(c.description, c.code), f.dialogs);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->Caption(), c.caption);
    // The two children are the section nodes for Body and Head, which a new skin gets at once and
    // which later tests reach as Child(0) and Child(1).
    EXPECT_EQ(skin->ChildCount(), 2u);
  }
  Fixture f;
  // Cancelling the dialog must leave the tree as it was: no node is returned and the project stays
  // without skins.
  EXPECT_FALSE(NewSkin(
      f.tree, f.model, [](const SkinDialogValues&) { return std::optional<SkinDialogValues>(); },
      f.dialogs));
  EXPECT_EQ(f.tree.Project()->ChildCount(), 0u);
}

// A code identifies its skin, so two skins of a project may not share one. The check covers both
// ways of getting a code, creating a skin and editing an existing one.
TEST(SkinCommands, DuplicateCodesAreRefused) {
  Fixture f;
  ASSERT_TRUE(NewSkin(f.tree, f.model, f.Answer("One", "abcd"), f.dialogs));
  EXPECT_FALSE(NewSkin(f.tree, f.model, f.Answer("Two", "abcd"), f.dialogs));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Title, "ERROR");
  TreeNode* other = NewSkin(f.tree, f.model, f.Answer("Two", "efgh"), f.dialogs);
  EXPECT_FALSE(EditSkin(f.tree, other, f.Answer("Two", "abcd"), f.dialogs));
  // Editing does not fall back to "NewSkin" as creating does: the empty description stays empty,
  // and with no letters to take, the code is filled entirely with x.
  EXPECT_TRUE(EditSkin(f.tree, other, f.Answer("", "    "), f.dialogs));
  EXPECT_EQ(other->Caption(), " (xxxx)");
}

// A caption is written as description, space, code in parentheses, and is split again when values
// are needed. Text that would confuse that split is refused before anything enters the tree.
TEST(SkinCommands, TextThatWouldBreakCaptionsIsRefused) {
  Fixture f;
  EXPECT_FALSE(NewSkin(f.tree, f.model, f.Answer("Fox (red)", "abcd"), f.dialogs));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  // The message names the first offending character found, here "(", and not the ")" that follows
  // it.
  EXPECT_EQ(f.dialogs.Messages()[0].Text,
            "A skin description cannot contain \"(\": \"Fox (red)\". Please choose another one.");
  // Angle brackets mark team tags in texture descriptions and not in skin descriptions, so ">" is
  // accepted here although a face name may not hold it.
  EXPECT_TRUE(NewSkin(f.tree, f.model, f.Answer("Fox > red", "abcd"), f.dialogs));
  EXPECT_FALSE(NewSkin(f.tree, f.model, f.Answer("The \"Fox\"", "efgh"), f.dialogs));
  EXPECT_EQ(
      f.dialogs.Messages().back().Text,
      "A skin description cannot contain \"\"\": \"The \"Fox\"\". Please choose another one.");
  // Faces have a stricter rule than skin descriptions, with the angle brackets added. The returned
  // text lists the whole forbidden set whichever character was typed.
  for (const char* face : {"Big (Head)", "Big \"Head\""})
    EXPECT_EQ(ValidateTextureDialog("a.bmp", face),
              "Face names cannot contain \"<\", \">\", \"(\", \")\" or \"\"\".");
  ImportReport report;
  // A face taken from a file name obeys the rule for typed ones. Import has no dialog to refuse
  // with, so the file is passed over and named in the report.
  EXPECT_EQ(ImportTextures(f.tree, f.model, {f.Picture("abcd1face(2).bmp")}, &report), 0);
  EXPECT_EQ(report.Skipped.size(), 1u);
}

// The dialog's starting values come from splitting the skin's caption: "Red Fox (abcd)" yields
// "Red Fox" and "abcd". The answer returns the same code, which shows that a skin does not count
// as a duplicate of itself.
TEST(SkinCommands, EditSkinStartsFromTheCaption) {
  Fixture f;
  TreeNode* skin = NewSkin(f.tree, f.model, f.Answer("Red Fox", "abcd"), f.dialogs);
  SkinDialogValues seen;
  EditSkin(
      f.tree, skin,
      [&](const SkinDialogValues& v) {
        seen = v;
        return std::optional<SkinDialogValues>({"Blue Fox", "abcd"});
      },
      f.dialogs);
  EXPECT_EQ(seen.Description, "Red Fox");
  EXPECT_EQ(seen.Code, "abcd");
  EXPECT_EQ(skin->Caption(), "Blue Fox (abcd)");
}

TEST(SkinCommands, TextureDialogRules) {
  Fixture f;
  TreeNode* skin = NewSkin(f.tree, f.model, f.Answer("Red Fox", "abcd"), f.dialogs);
  TreeNode* body = skin->Child(0);
  FaceHistory faces;
  // A null texture asks for the setup of a new texture, while passing a node, as further down,
  // prepares an edit of that texture.
  TextureDialogSetup s = PrepareTextureDialog(body, nullptr, faces);
  EXPECT_EQ(s.Title, "New Texture");
  EXPECT_EQ(s.Teams, (std::vector<std::string>{"< Default >", "<Blue Team>", "<Gold Team>",
                                               "<Green Team>", "<Red Team>"}));
  EXPECT_EQ(ValidateTextureDialog("", "x"), "Please select a texture file.");
  // The prefix "t_" opens a team identifier such as t_0, so a face starting with it could be
  // mistaken for a team. The check ignores case, since identifiers are written in lower case.
  EXPECT_EQ(ValidateTextureDialog("a.bmp", "T_x"), "Faces cannot start with \"T_\".");
  // A result that tests false means the input was accepted; otherwise the result holds the text to
  // show.
  EXPECT_FALSE(ValidateTextureDialog("a.bmp", "Big Head"));
  EXPECT_TRUE(IsForbiddenFaceCharacter('('));
  EXPECT_TRUE(IsForbiddenFaceCharacter('"'));

  // The identifier joins the team's prefix and the face in lower case without spaces: "<Red Team>"
  // gives t_0 and "Big Head" gives bighead. The description keeps the face as typed behind the
  // team tag. The default team adds no prefix, so with an empty face the identifier is empty too.
  TextureNaming n = NameFromDialog("<Red Team>", "Big Head");
  EXPECT_EQ(n.Identifier, "t_0bighead");
  EXPECT_EQ(n.Description, "<Red Team>Big Head");
  EXPECT_EQ(NameFromDialog("< Default >", "").Identifier, "");
  TreeNode* t1 = AddTexture(f.tree, body, f.Picture("a.bmp"), n);
  // The same naming goes into the second section on purpose: the rename below must reach this
  // texture as well.
  AddTexture(f.tree, skin->Child(1), f.Picture("b.bmp"), n);
  AddTexture(f.tree, body, f.Picture("c.bmp"), NameFromDialog("< Default >", ""));
  EXPECT_EQ(t1->Caption(), "<Red Team>Big Head (t_0bighead)");

  TextureDialogSetup e = PrepareTextureDialog(body, t1, faces);
  EXPECT_EQ(e.Title, "Edit Texture");
  // An edit changes the team and face of a texture but not its picture file, so the file choice is
  // disabled.
  EXPECT_FALSE(e.BitmapEnabled);
  EXPECT_EQ(e.Teams[e.TeamIndex], "<Red Team>");
  EXPECT_EQ(e.Face, "Big Head");
  // The face is listed once although a texture in Body and one in Head both carry it, and the
  // texture with an empty face adds no entry.
  EXPECT_EQ(faces.Faces, (std::vector<std::string>{"Big Head"}));

  // "big head" leads to t_0bighead, the identifier the texture already has, so the edit reports
  // that nothing was renamed.
  EXPECT_FALSE(EditTexture(f.tree, t1, NameFromDialog("<Red Team>", "big head")));
  EXPECT_TRUE(EditTexture(f.tree, t1, NameFromDialog("<Red Team>", "Big Hat")));
  // The rename was asked for in Body, yet the texture of the same name in Head follows it.
  // Textures of one skin that share an identifier belong together across its sections.
  EXPECT_EQ(skin->Child(1)->Child(0)->Caption(), "<Red Team>Big Hat (t_0bighat)");
  // AddTexture is given no dialogs to speak through, so an unreadable file comes back as an
  // exception that the caller has to handle.
  EXPECT_THROW(AddTexture(f.tree, body, f.dir.File("missing.bmp"), n), std::exception);
}

TEST(SkinCommands, ImportByFileName) {
  // A file name reads as a code of up to four characters, one section digit, then the identifier,
  // all lowered. ABCD2t_1BigHead splits into abcd, 2 and t_1bighead, and t_1 becomes "<Blue
  // Team>". Without a digit after the code the section is 1 and the rest is dropped, as in abcdx.
  // In abcd1t_7 the number matches no team, so the identifier is kept while the description says
  // default. A name shorter than four characters is all code.
  struct Case {
    const char* file;
    const char* code;
    int section;
    const char* id;
    const char* description;
  } cases[] = {{"ABCD2t_1BigHead.bmp", "abcd", 2, "t_1bighead", "<Blue Team>bighead"},
               {"abcdx.bmp", "abcd", 1, "", "< Default >"},
               {"abcd1ivan.png", "abcd", 1, "ivan", "< Default >ivan"},
               {"abcd1t_7.bmp", "abcd", 1, "t_7", "< Default >"},
               {"ab.bmp", "ab", 1, "", "< Default >"}};
  for (const auto& c : cases) {
    ImportName in = ParseImportName(std::string("/x/") + c.file);
    EXPECT_EQ(in.Code, c.code) << c.file;
    EXPECT_EQ(in.Section, c.section) << c.file;
    EXPECT_EQ(in.Naming.Identifier, c.id) << c.file;
    EXPECT_EQ(in.Naming.Description, c.description) << c.file;
  }
  Fixture f;
  std::vector<std::string> files = {f.Picture("abcd2t_1bighead.bmp"), f.Picture("abcdx.bmp"),
                                    f.Picture("abcd9.bmp")};
  // Two of the three files fit; abcd9 asks for a section 9 that the model lacks. Without a report
  // argument the skipped file shows only in the returned count.
  EXPECT_EQ(ImportTextures(f.tree, f.model, files), 2);
  TreeNode* skin = f.tree.FindSkinByCode("abcd");
  ASSERT_TRUE(skin);
  // A file name offers no description for a skin that import has to create, so its code serves as
  // both parts of the caption.
  EXPECT_EQ(skin->Caption(), "abcd (abcd)");
  EXPECT_EQ(skin->Child(1)->Child(0)->Caption(), "<Blue Team>bighead (t_1bighead)");
  EXPECT_EQ(skin->Child(0)->Child(0)->Caption(), "< Default > ()");
}

TEST(SkinCommands, ImportEndsWithASummaryOfWhatItSkipped) {
  Fixture f;
  // Assigning the bare number clears both permission bits while the section can still be found as
  // 2.
  f.model.Parts[1].Part->Flags = 2;  // no teams, no faces
  // Body now matches the 2x2 pictures exactly, and Head does not, which gives the one resize note
  // at the end of the summary.
  f.model.Parts[0].Part->Width = f.model.Parts[0].Part->Height = 2;
  f.model.Parts[1].Part->Width = f.model.Parts[1].Part->Height = 4;
  const std::string bad = f.dir.File("abcd1t_1broken.png");
  test::WriteFileText(bad, "not a picture");
  // The files are handled from the last to the first, as the order of the skipped lines shows. So
  // abcd2 and ABCD1T_0FACE get in, and the lower-case abcd1t_0face is the one refused as a
  // duplicate. Change the order here and a different file of that pair is reported.
  const std::vector<std::string> files = {f.Picture("abcd1t_0face (1).bmp"),
                                          f.Picture("abcd9.bmp"),
                                          f.Picture("abcd2t_1.bmp"),
                                          f.Picture("abcd1t_0face.bmp"),
                                          f.Picture("ABCD1T_0FACE.bmp"),
                                          bad,
                                          f.Picture("abcd2.bmp")};
  ImportReport report;
  EXPECT_EQ(ImportTextures(f.tree, f.model, files, &report), 2);
  EXPECT_EQ(ImportSummary(files.size(), report),
            "Imported 2 of 7 texture files.\r\n\r\nSkipped:\r\n"
            "abcd1t_1broken.png: The texture file \"" +
                bad +
                "\" cannot be read: Not a PNG file\r\n"
                "abcd1t_0face.bmp: The section \"Body\" of the skin \"abcd (abcd)\" already has "
                "the texture "
                "\"<Red Team>face (t_0face)\". Choose another team or face name.\r\n"
                "abcd2t_1.bmp: a team texture, and the section \"Head\" takes no team textures\r\n"
                "abcd9.bmp: the model has no section 9\r\n"
                "abcd1t_0face (1).bmp: the name holds \"(\", \")\", \"<\", \">\" or a double "
                "quote, which texture names "
                "cannot carry"
                "\r\n\r\nNotes:\r\nabcd2.bmp: 2x2, resized to 4x4 when the project is compiled");
  // The import's new skin carries its textures for the undo history.
  ASSERT_EQ(report.Added.size(), 1u);
  // Level 1 is a skin, directly below the project at level 0. The new textures are not listed
  // beside it, because taking back the skin takes them along.
  EXPECT_EQ(report.Added[0]->Level(), 1);

  // As long work (pictures decoded aside, a bar step per file) it does the same.
  f.tree.Clear();
  // Clearing removed the project as well, and import needs one to put its skins under.
  f.tree.AddProject("P (soldier)");
  ImportReport asLongWork;
  {
    // The work object opens the progress display and makes the pointer busy, and its destructor
    // ends both. The inner block sets that moment, so the state can be checked during and after.
    LongWork work(f.dialogs, "Importing textures...", static_cast<int>(files.size()));
    EXPECT_EQ(ImportTextures(f.tree, f.model, files, &asLongWork, false, &work), 2);
    EXPECT_TRUE(f.dialogs.Busy);
    EXPECT_EQ(f.dialogs.ProgressMaximum, 7);
    // Positions count from 0, so the step for the last of seven files leaves the bar at 6.
    EXPECT_EQ(f.dialogs.ProgressPosition, 6);
  }
  EXPECT_EQ(ImportSummary(files.size(), asLongWork), ImportSummary(files.size(), report));
  EXPECT_FALSE(f.dialogs.Busy);
  EXPECT_FALSE(f.dialogs.ProgressOpen);
  EXPECT_EQ(f.dialogs.Log.back().Text, "Importing textures...");
}

// Pictures are read in groups apart from the tree changes, so a mix-up would pair a file with
// another file's pixels. Giving every picture its own colour makes such a shift visible, above all
// after the unreadable one.
TEST(SkinCommands, ALargeImportGivesEachTextureItsOwnPicture) {
  // More files than one batch of pictures read together, one unreadable among them.
  Fixture f;
  std::vector<std::string> files;
  for (int i = 0; i < 70; ++i) {
    // The trailing 1 is the section digit. For i = 37 the name is s1371.bmp, which splits into the
    // code s137 and section 1.
    const std::string path = f.dir.File("s" + std::to_string(100 + i) + "1.bmp");
    if (i == 37) {
      test::WriteFileText(path, "not a picture");
    } else {
      Bitmap picture(2, 2, PixelFormat::Bits24);
      picture.SetPixel(1, 1, Rgb{static_cast<uint8_t>(i), 0, 0});
      WriteImageFile(path, picture);
    }
    files.push_back(path);
  }
  ImportReport report;
  LongWork work(f.dialogs, "Importing textures...", static_cast<int>(files.size()));
  EXPECT_EQ(ImportTextures(f.tree, f.model, files, &report, false, &work), 69);
  ASSERT_EQ(report.Skipped.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks that the line
  // begins with the file name.
  EXPECT_EQ(report.Skipped[0].rfind("s1371.bmp: ", 0), 0u) << report.Skipped[0];
  for (int i = 0; i < 70; ++i) {
    TreeNode* skin = f.tree.FindSkinByCode("s" + std::to_string(100 + i));
    if (i == 37) {
      // An unreadable picture must not leave an empty skin behind.
      EXPECT_FALSE(skin);
      continue;
    }
    ASSERT_TRUE(skin) << i;
    const TObjetoTextura* texture = skin->Child(0)->Child(0)->Texture();
    ASSERT_TRUE(texture && texture->Image) << i;
    EXPECT_EQ(texture->Image->Pixel(1, 1), (Rgb{static_cast<uint8_t>(i), 0, 0})) << i;
  }
}

TEST(SkinCommands, TwoTexturesOfOneTeamAndFaceInASectionAreRefused) {
  Fixture f;
  TreeNode* skin = NewSkin(f.tree, f.model, f.Answer("Red Fox", "abcd"), f.dialogs);
  TreeNode* body = skin->Child(0);
  TreeNode* head = skin->Child(1);
  // A section may hold one texture per team and face. The checked add reports a clash through the
  // dialogs and returns null, leaving the section as it was.
  ASSERT_TRUE(AddTextureChecked(f.tree, body, f.Picture("a.bmp"), NameFromDialog("< Default >", ""),
                                f.dialogs));
  EXPECT_FALSE(AddTextureChecked(f.tree, body, f.Picture("b.bmp"),
                                 NameFromDialog("< Default >", ""), f.dialogs));
  ASSERT_EQ(f.dialogs.Messages().size(), 1u);
  EXPECT_EQ(f.dialogs.Messages()[0].Title, "ERROR");
  EXPECT_EQ(f.dialogs.Messages()[0].Text,
            "The section \"Body\" of the skin \"Red Fox (abcd)\" already has the texture \"< "
            "Default > ()\". Choose "
            "another team or face name.");
  EXPECT_EQ(body->ChildCount(), 1u);
  // Faces match as the project file's section names do, ignoring case.
  TreeNode* big = AddTextureChecked(f.tree, body, f.Picture("c.bmp"),
                                    NameFromDialog("<Red Team>", "Big Head"), f.dialogs);
  ASSERT_TRUE(big);
  EXPECT_FALSE(AddTextureChecked(f.tree, body, f.Picture("d.bmp"),
                                 NameFromDialog("<Red Team>", "BIG HEAD"), f.dialogs));
  // Another section may hold the same.
  TreeNode* other = AddTextureChecked(f.tree, head, f.Picture("e.bmp"),
                                      NameFromDialog("< Default >", ""), f.dialogs);
  ASSERT_TRUE(other);
  // Renaming into a name its section has is refused.
  EXPECT_FALSE(EditTexture(f.tree, big, NameFromDialog("< Default >", ""), &f.dialogs));
  EXPECT_EQ(big->Caption(), "<Red Team>Big Head (t_0bighead)");
  // Messages accumulate over the test: one for the second default texture, one for the face that
  // differs in case, and one for the refused rename.
  EXPECT_EQ(f.dialogs.Messages().size(), 3u);
}

TEST(SkinCommands, AddingAppliesTheSizeRule) {
  Fixture f;
  TreeNode* skin = NewSkin(f.tree, f.model, f.Answer("Red Fox", "abcd"), f.dialogs);
  TreeNode* body = skin->Child(0);
  f.model.Parts[0].Part->Width = f.model.Parts[0].Part->Height = 4;  // the pictures are 2x2
  const std::string picture = f.Picture("a.bmp");
  // No must leave the section empty. The second add uses the same name, so a texture left behind
  // by the first would make it fail as a duplicate.
  f.dialogs.Answers = {MsgResult::No};
  EXPECT_FALSE(
      AddTextureChecked(f.tree, body, picture, NameFromDialog("< Default >", ""), f.dialogs));
  EXPECT_EQ(f.dialogs.Messages()[0].Text,
            "The picture \"" + picture +
                "\" is 2x2, but the section \"Body\" takes 4x4 textures. Add it anyway? It is "
                "resized to 4x4 when the "
                "project is compiled.");
  EXPECT_EQ(f.dialogs.Messages()[0].Buttons, MsgButtons::YesNo);
  f.dialogs.Answers = {MsgResult::Yes};
  EXPECT_TRUE(
      AddTextureChecked(f.tree, body, picture, NameFromDialog("< Default >", ""), f.dialogs));

  // A section that may not be resampled turns the question into an error, since a resize at
  // compile time is no way out. The red team is used because the default name is taken by now.
  f.model.Parts[0].Part->Flags |= TModeloPart::CannotResample;
  EXPECT_FALSE(
      AddTextureChecked(f.tree, body, picture, NameFromDialog("<Red Team>", ""), f.dialogs));
  EXPECT_EQ(f.dialogs.Messages().back().Title, "ERROR");
  EXPECT_EQ(f.dialogs.Messages().back().Text,
            "A texture on section \"Body\" does not have the right size (4x4) and its marked as No "
            "Resizable in the "
            "model.\r\nPlease remove the texture, resize it and load again.");
  ImportReport report;
  // Import applies the size rule without asking anyone: where resizing is allowed it adds a note,
  // and here it skips the file with the reason.
  EXPECT_EQ(ImportTextures(f.tree, f.model, {f.Picture("abcd1t_1.bmp")}, &report), 0);
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0],
            "abcd1t_1.bmp: the picture is 2x2, and the section \"Body\" takes only 4x4 textures "
            "(it cannot be resized)");
}

TEST(SkinCommands, EditSkinKeepsACodeWithDigits) {
  Fixture f;
  // The name sk101 splits after four characters, not at the first digit: the code is sk10 and the
  // section is 1.
  ASSERT_EQ(ImportTextures(f.tree, f.model, {f.Picture("sk101.png")}), 1);
  TreeNode* skin = f.tree.FindSkinByCode("sk10");
  ASSERT_TRUE(skin);
  SkinDialogValues seen;
  EXPECT_TRUE(EditSkin(
      f.tree, skin,
      [&](const SkinDialogValues& v) {
        seen = v;
        // Handing back the code that was received shows that its digits survive the trip from
        // caption to dialog and back.
        return std::optional<SkinDialogValues>({"Ten", v.Code});
      },
      f.dialogs));
  EXPECT_EQ(seen.Code, "sk10");
  EXPECT_EQ(skin->Caption(), "Ten (sk10)");
}

TEST(SkinCommands, ExportTemplates) {
  Fixture f;
  // Export writes the Wire picture of each section, so both parts need one here. The file name
  // joins the model's prefix, the section number and "Wire.bmp", giving soldier1Wire.bmp.
  f.model.Parts[0].Part->Wire = std::make_shared<Bitmap>(4, 4, PixelFormat::Bits24);
  f.model.Parts[1].Part->Wire = std::make_shared<Bitmap>(4, 4, PixelFormat::Bits24);
  auto written = ExportTemplateTextures(f.model, f.dir.Path().string());
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(f.dir.Path() / "soldier1Wire.bmp"));
  EXPECT_TRUE(std::filesystem::exists(f.dir.Path() / "soldier2Wire.bmp"));
}

}  // namespace
}  // namespace korvane
