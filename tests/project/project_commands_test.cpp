/*
 * Drives creating, loading, saving and closing a project the way the window does, with scripted
 * dialogs in place of the user. A test queues the answers, calls the command and then compares its
 * result, the message boxes logged, the workspace and the files on disk. Hooks stand in for the
 * choice of a model, the palettes and the preview, and count or record their calls. Much of the
 * file is about trouble: damaged or foreign files, refused names, failed saves and cancelled
 * questions, after which the open project and its unsaved marks must be as they were.
 */
#include "project/project_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/image_io.h"
#include "models/catalogue.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "project/project_file.h"
#include "project/workspace.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// A workspace in its own temporary folder, with one model, "soldier", that has one section. The
// folder is declared first because the workspace is built from its path and must be gone before
// the folder is. The hooks capture this object's address, so it must not be copied or moved.
struct Fixture {
  test::TempDir dir;
  Workspace ws{dir.Path().string()};
  test::ScriptedDialogs dialogs;
  ProjectHooks hooks;
  int previews = 0, palettes = 0;

  Fixture() {
    auto model = std::make_unique<TModelo>();
    model->Name = "Soldier";
    model->Prefix = "soldier";
    auto part = std::make_unique<TModeloPart>();
    part->Flags = 1;
    part->Width = part->Height = 4;
    model->Parts.push_back({"Body", std::move(part)});
    ws.Catalogue.Entries.push_back(std::move(model));
    // Picks the first catalogue entry without asking; a test that needs another model must replace
    // this.
    hooks.SelectModel = [](const ModelCatalogue&) { return std::optional<size_t>(0); };
    hooks.InitializePreview = [this] { ++previews; };
    hooks.GeneratePalettes = [this] { ++palettes; };
  }
  bool New(const std::string& name) {
    // The answer has to be queued before the call, which asks for the file name on the way.
    dialogs.SaveAnswers.push_back(dir.File(name));
    return NewProject(ws, dialogs, hooks);
  }
};

// A project with one skin and one texture whose edits are not saved yet.
TObjetoTextura* AddEditedTexture(Fixture& f) {
  TreeNode* skin = f.ws.Tree.AddSkin("Red Fox (abcd)");
  TreeNode* body = f.ws.Tree.AddSection(skin, "Body", f.ws.CurrentModel.Parts[0].Part.get());
  // The file lacks the red pixel that the picture in memory gets below, so reading pixel (1, 1)
  // from disk tells whether the edit was saved.
  WriteImageFile(f.dir.File("abcd1.bmp"), Bitmap(4, 4, PixelFormat::Bits24));
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  t->Filename = f.dir.File("abcd1.bmp");
  t->Image = std::make_unique<Bitmap>(4, 4, PixelFormat::Bits24);
  t->Image.Edit().SetPixel(1, 1, {255, 0, 0});
  t->Modified = true;
  return f.ws.Tree.AddTexture(body, std::move(t))->Texture();
}

TEST(ProjectCommands, NewProjectPrefixRule) {
  struct Case {
    const char* name;
    const char* error;
  } cases[] = {
      {"soldierSkins.kvr", "Filename needs something more after the prefix. Will not create."},
      {"mySkins.kvr", "Filename prefix is incorrect. Will not create."},
      {"soldierSkins.v2 b.kvr",
       "The package name \"soldierSkins.v2 b\" holds \".\". The game accepts only letters, digits "
       "and \"_\" "
       "in a package name, starting with a letter. Will not create."},
      {"soldierSkinsRed.kvr", nullptr},
      {"SOLDIERSKINSred.kvr", nullptr}};
  for (const auto& c : cases) {
    Fixture f;
    // Success is expected exactly in the rows without an error text.
    EXPECT_EQ(f.New(c.name), c.error == nullptr) << c.name;
    auto boxes = f.dialogs.Messages();
    if (c.error) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, c.error);
      EXPECT_EQ(boxes[0].Title, "Creating");
      EXPECT_TRUE(f.ws.Tree.Empty());
      EXPECT_TRUE(f.ws.ProjectFile.empty());
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(f.ws.CurrentModel.Prefix, "soldier");
      // The caption keeps the name as typed, here also "SOLDIERSKINSred", while the part in
      // brackets comes from the model.
      EXPECT_EQ(f.ws.Tree.Project()->Caption(),
                std::filesystem::path(c.name).stem().string() + " (soldier)");
      EXPECT_EQ(f.previews, 1);
      EXPECT_FALSE(std::filesystem::exists(f.dir.File(c.name)))
          << "nothing is written before the first save";
    }
  }
  Fixture f;
  EXPECT_EQ(f.dialogs.Log.size(), 0u);
  // An empty answer stands for a cancelled dialog: no project results, but the title was shown and
  // can be checked.
  f.dialogs.SaveAnswers.push_back(std::nullopt);
  EXPECT_FALSE(NewProject(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.dialogs.Log[0].Title, "Creating Korvane Project (prefix must be \"soldierSkins\")");
}

TEST(ProjectCommands, SaveAsRefusesAPackageNameTheGameCannotUse) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  f.dialogs.SaveAnswers.push_back(f.dir.File("soldierSkins a.kvr"));
  EXPECT_FALSE(SaveProjectAs(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.dialogs.Messages().back().Title, "Saving");
  EXPECT_EQ(f.dialogs.Messages().back().Text,
            "The package name \"soldierSkins a\" holds a blank. The game accepts only letters, "
            "digits and \"_\" in a "
            "package name, starting with a letter. Will not save.");
  // The refusal comes before anything changes: the workspace keeps its old file name and no new
  // file appears.
  EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_a.kvr"));
  EXPECT_FALSE(std::filesystem::exists(f.dir.File("soldierSkins a.kvr")));
}

TEST(ProjectCommands, SaveAskingAndLoadBack) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  TreeNode* skin = f.ws.Tree.AddSkin("Red Fox (abcd)");
  TreeNode* body = f.ws.Tree.AddSection(skin, "Body", f.ws.CurrentModel.Parts[0].Part.get());
  WriteImageFile(f.dir.File("abcd1.bmp"), Bitmap(4, 4, PixelFormat::Bits24));
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  t->Filename = f.dir.File("abcd1.bmp");
  f.ws.Tree.AddTexture(body, std::move(t));
  f.ws.ProjectModified = true;
  f.ws.Options.Brightness = 80;

  // With the last argument true, SaveProject asks first. No means that nothing is written, the
  // mark stays set and the result is false.
  f.dialogs.Answers = {MsgResult::No};
  EXPECT_FALSE(SaveProject(f.ws, f.dialogs, true));
  EXPECT_EQ(f.dialogs.Messages().back().Buttons, MsgButtons::YesNoCancel);
  EXPECT_TRUE(f.ws.ProjectModified);
  EXPECT_FALSE(std::filesystem::exists(f.ws.ProjectFile));
  f.dialogs.Answers = {MsgResult::Yes};
  EXPECT_TRUE(SaveProject(f.ws, f.dialogs, true));
  EXPECT_FALSE(f.ws.ProjectModified);
  // The section name is built from the skin's code, the section number, the description and the
  // identifier, which is empty here. The file name is stored relative to the project's folder.
  EXPECT_EQ(IniFile::Load(f.ws.ProjectFile).ReadString("abcd#1#< Default > ()", "Filename"),
            "abcd1.bmp");
  EXPECT_EQ(f.ws.Recent.Items().back(), f.ws.ProjectFile);

  // A second workspace shares nothing with the first but the file, so what it shows must have come
  // from disk.
  Fixture g;
  ASSERT_TRUE(LoadProject(g.ws, g.dialogs, g.hooks, f.ws.ProjectFile));
  EXPECT_EQ(g.ws.Options.Brightness, 80);
  EXPECT_EQ(g.ws.Tree.Nodes().size(), 4u);
  EXPECT_EQ(g.palettes, 1);
  EXPECT_EQ(g.previews, 1);
  EXPECT_FALSE(g.ws.ProjectModified);
  EXPECT_EQ(g.dialogs.Log[0].Text, "Loading project soldierSkins_a.kvr...");
  EXPECT_FALSE(g.dialogs.ProgressOpen);
}

TEST(ProjectCommands, LoadRefusals) {
  Fixture f;
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, f.dir.File("nothing.kvr")));
  EXPECT_EQ(f.dialogs.Messages()[0].Text,
            "The project file \"" + f.dir.File("nothing.kvr") + "\" does not exist.");
  EXPECT_TRUE(f.ws.Tree.Empty());

  test::WriteFileText(f.dir.File("other.kvr"), "[General]\r\nModel=boss\r\n");
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, f.dir.File("other.kvr")));
  // The log keeps growing within a fixture, so the second refusal is box 1. This file is a proper
  // project whose model is missing from the catalogue, which gets a message of its own.
  EXPECT_EQ(f.dialogs.Messages()[1].Text, "The model data of the project is not installed!");
  EXPECT_EQ(f.palettes, 0);

  test::WriteFileText(f.dir.File("bare.kvr"), "[General]\r\nModel=SOLDIER\r\n");
  // A project with no groups or textures is still valid; only the model is needed.
  EXPECT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.dir.File("bare.kvr")));
  EXPECT_EQ(f.ws.CurrentModel.Prefix, "soldier") << "the model's prefix matches ignoring case";
}

// The load is long work: a bar step per texture, the busy pointer until the palettes are
// made, and the window held (the busy lock) until the preview is up, also when it fails.
TEST(ProjectCommands, LoadCountsItsTexturesAndHoldsTheWindowThroughout) {
  Fixture f;
  const std::string file = f.dir.File("soldierSkins_a.kvr");
  std::string text = "[General]\r\nModel=soldier\r\n[Groups]\r\nabcd=Red Fox\r\n";
  for (const char* id : {"f1", "f2", "f3"}) {
    WriteImageFile(f.dir.File(std::string(id) + ".bmp"), Bitmap(4, 4, PixelFormat::Bits24));
    text += std::string("[abcd#1#< Default >") + id + " (" + id + ")]\r\nIdentifier=" + id +
            "\r\nFilename=" + id + ".bmp\r\n";
  }
  test::WriteFileText(file, text);
  std::vector<bool> windowLocked;
  // Records each change of the lock, so that a lock taken twice or released too early would show
  // as extra entries.
  f.ws.OnBusyChanged = [&](bool locked) { windowLocked.push_back(locked); };
  struct Seen {
    bool Busy, ProgressOpen;
    int Position, Maximum, BusyCount;
  };
  std::vector<Seen> seen;
  // The state has to be captured inside the hooks, because the load has reset it by the time it
  // returns.
  auto look = [&] {
    seen.push_back({f.dialogs.Busy, f.dialogs.ProgressOpen, f.dialogs.ProgressPosition,
                    f.dialogs.ProgressMaximum, f.ws.BusyCount});
  };
  f.hooks.GeneratePalettes = look;
  f.hooks.InitializePreview = look;
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, file));
  // Two entries, palettes first and preview second: the order in which the load calls its hooks.
  ASSERT_EQ(seen.size(), 2u);
  // At the palettes: the load's window closed after its last step, the pointer still busy.
  EXPECT_TRUE(seen[0].Busy);
  EXPECT_FALSE(seen[0].ProgressOpen);
  EXPECT_EQ(seen[0].Maximum, 3);
  // The steps count from 0, so for three textures the last position is 2 with a maximum of 3.
  EXPECT_EQ(seen[0].Position, 2);
  EXPECT_EQ(seen[0].BusyCount, 1);
  // At the preview: the pointer is the preview's own business, the window still held.
  EXPECT_FALSE(seen[1].Busy);
  EXPECT_EQ(seen[1].BusyCount, 1);
  EXPECT_EQ(windowLocked, (std::vector<bool>{true, false}));
  EXPECT_FALSE(f.dialogs.Busy);
  EXPECT_EQ(f.dialogs.Log[0].Text, "Loading project soldierSkins_a.kvr...");
  // Events are handled at least once per texture, so the window can repaint during the load.
  EXPECT_GE(f.dialogs.ProcessEventsCalls, 3);

  // A failure on the way restores all the same.
  f.hooks.GeneratePalettes = [] { throw std::runtime_error("out of memory"); };
  // Drops the pair recorded by the first load, so the check below sees the failed one alone.
  windowLocked.clear();
  EXPECT_THROW(LoadProject(f.ws, f.dialogs, f.hooks, file), std::runtime_error);
  EXPECT_FALSE(f.dialogs.Busy);
  EXPECT_FALSE(f.dialogs.ProgressOpen);
  EXPECT_EQ(f.ws.BusyCount, 0);
  EXPECT_EQ(windowLocked, (std::vector<bool>{true, false}));

  // So does the refusal of a model that is not installed.
  test::WriteFileText(f.dir.File("other.kvr"), "[General]\r\nModel=boss\r\n");
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, f.dir.File("other.kvr")));
  EXPECT_FALSE(f.dialogs.Busy);
  EXPECT_FALSE(f.dialogs.ProgressOpen);
  EXPECT_EQ(f.ws.BusyCount, 0);
}

TEST(ProjectCommands, AFileThatIsNotAProjectIsRefusedAndTheOpenProjectStays) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  AddEditedTexture(f);
  f.dialogs.Answers = {MsgResult::Yes, MsgResult::Yes};
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
  // Kept to compare at the end: a refused load must not have touched the open project's file
  // either.
  const std::string good = test::ReadFileText(f.ws.ProjectFile);
  std::string zeroed = good;
  // Twenty bytes in the middle become NUL while the start still looks like a project, so a check
  // of the first lines would not be enough.
  for (size_t i = 40; i < 60 && i < zeroed.size(); ++i) zeroed[i] = '\0';
  std::string noise;
  // Repeatable noise: the values begin 11, 48, 85, and as 37 is odd the first 256 characters run
  // through each byte value once.
  for (int i = 0; i < 300; ++i) noise += static_cast<char>((i * 37 + 11) % 256);
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {{"noise.kvr", noise},
               {"zeroed.kvr", zeroed},
               {"empty.kvr", ""},
               {"notes.kvr", "Shopping list\r\nmilk\r\n"},
               {"nomodel.kvr", "[General]\r\nBrightness=50\r\n[Groups]\r\nabcd=A\r\n"},
               {"other.ini", "[Configuration]\r\nLoadAnimations=1\r\n"}};
  for (const auto& c : cases) {
    test::WriteFileText(f.dir.File(c.Name), c.Text);
    // Emptied for each row, so that exactly one box can be demanded.
    f.dialogs.Log.clear();
    EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, f.dir.File(c.Name))) << c.Name;
    auto boxes = f.dialogs.Messages();
    ASSERT_EQ(boxes.size(), 1u) << c.Name;
    EXPECT_EQ(boxes[0].Text, "The file \"" + f.dir.File(c.Name) + "\" is not a Korvane project.");
    EXPECT_EQ(boxes[0].Title, "ERROR");
    EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_a.kvr"));
    // Project, skin, section and texture of the project opened before are still there.
    EXPECT_EQ(f.ws.Tree.Nodes().size(), 4u);
    EXPECT_FALSE(f.dialogs.ProgressOpen);
  }
  EXPECT_EQ(test::ReadFileText(f.ws.ProjectFile), good);
}

TEST(ProjectCommands, APartlyUnreadableProjectLoadsWithAWarningAndMarkedModified) {
  Fixture f;
  const std::string file = f.dir.File("soldierSkins_a.kvr");
  WriteImageFile(f.dir.File("abcd1.bmp"), Bitmap(4, 4, PixelFormat::Bits24));
  // Section 1 exists in the model and section 7 does not, so one texture loads and the other is
  // skipped by name.
  test::WriteFileText(file,
                      "[General]\r\nModel=soldier\r\n[Groups]\r\nabcd=Red Fox\r\n"
                      "[abcd#1#< Default > ()]\r\nFilename=abcd1.bmp\r\n"
                      "[abcd#7#< Default > ()]\r\nFilename=abcd7.bmp\r\n");
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, file));
  auto boxes = f.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "WARNING");
  EXPECT_EQ(boxes[0].Text,
            "Parts of the project file \"" + file +
                "\" could not be read and were skipped:\r\n[abcd#7#< Default > ()]: the model "
                "\"Soldier\" has no section 7\r\nSaving the project leaves them out.");
  // The tree no longer matches the file, and a save would drop the skipped part. The mark makes
  // sure that closing asks.
  EXPECT_TRUE(f.ws.ProjectModified);
  // The skipped texture leaves no empty node behind.
  EXPECT_EQ(f.ws.Tree.Nodes().size(), 4u);
}

TEST(ProjectCommands, FileDialogsOpenInTheProjectsFolderElseTheLastOneUsed) {
  Fixture f;
  std::filesystem::create_directories(f.dir.File("work"));
  // No project yet: the program folder.
  f.dialogs.SaveAnswers.push_back(f.dir.File("work/soldierSkins_a.kvr"));
  ASSERT_TRUE(NewProject(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.dialogs.Log.back().Folder, f.ws.ProgramFolder());
  // Save As opens beside the project.
  f.dialogs.SaveAnswers.push_back(std::nullopt);
  EXPECT_FALSE(SaveProjectAs(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.dialogs.Log.back().Kind, "save");
  EXPECT_EQ(f.dialogs.Log.back().Folder, f.dir.File("work"));
  // With no project open, the folder last chosen.
  f.ws.ProjectFile.clear();
  f.dialogs.OpenAnswers.push_back({});
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.dialogs.Log.back().Kind, "open");
  EXPECT_EQ(f.dialogs.Log.back().Folder, f.dir.File("work"));
}

TEST(ProjectCommands, ADamagedLineSkipsItsSectionWithAWarningNamingTheLine) {
  const std::string good =
      "[General]\r\nModel=soldier\r\n[Groups]\r\nabcd=Red Fox\r\n"
      "[abcd#1#< Default > ()]\r\nFilename=abcd1.bmp\r\n";
  const struct {
    const char* Name;
    std::string Text;
    const char* Damage;  // the warning's line
    size_t Nodes;        // what loaded: project, skin, section, texture
  } cases[] = {
      {"header", good + "[abcd#1#<Red Team> ()\r\nIdentifier=t_0\r\nFilename=abcd1.bmp\r\n",
       "line 7: the section header \"[abcd#1#<Red Team> ()\" has no closing \"]\"; the lines up "
       "to the next section were skipped",
       4},
      {"texture",
       good + "[abcd#1#<Red Team> ()]\r\nIdentifier=t_0\r\ngarbage here\r\nFilename=abcd1.bmp\r\n",
       "line 9: \"garbage here\" is neither a section header nor a key=value line; the section "
       "[abcd#1#<Red Team> ()] was skipped",
       4},
      {"general", "[General]\r\nModel=soldier\r\n\x96\x96 broken\r\n" + good.substr(26),
       "line 3: \"\x96\x96 broken\" is neither a section header nor a key=value line; the line was "
       "skipped",
       4},
      {"groups",
       "[General]\r\nModel=soldier\r\n[Groups]\r\nabcd=Red Fox\r\nx\r\n[abcd#1#< Default > "
       "()]\r\nFilename=abcd1.bmp\r\n",
       "line 5: \"x\" is neither a section header nor a key=value line; the section [Groups] was "
       "skipped",
       1},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string file = f.dir.File(std::string("soldierSkins_") + c.Name + ".kvr");
    WriteImageFile(f.dir.File("abcd1.bmp"), Bitmap(4, 4, PixelFormat::Bits24));
    test::WriteFileText(file, c.Text);
    ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, file)) << c.Name;
    auto boxes = f.dialogs.Messages();
    // At least one, as the damage may have further effects; the checks look at the first box.
    ASSERT_GE(boxes.size(), 1u) << c.Name;
    EXPECT_EQ(boxes[0].Title, "WARNING");
    const std::string head =
        "Parts of the project file \"" + file + "\" could not be read and were skipped:\r\n";
    EXPECT_EQ(boxes[0].Text.substr(0, head.size()), head) << c.Name;
    // The line breaks on both sides make this match a whole line of the warning, not part of a
    // longer one.
    EXPECT_NE(boxes[0].Text.find(std::string("\r\n") + c.Damage + "\r\n"), std::string::npos)
        << c.Name << ": " << boxes[0].Text;
    EXPECT_TRUE(f.ws.ProjectModified) << c.Name;
    EXPECT_EQ(f.ws.Tree.Nodes().size(), c.Nodes) << c.Name;
  }
}

TEST(ProjectCommands, ProjectsWrittenByWindowsEditorsLoadAndSaveInTheirEncoding) {
  // The E9 byte is the accented letter in the one-byte encoding used in memory. Written to a file
  // it differs between the three encodings, so reading with the wrong one would spoil it.
  const std::string text =
      "[General]\r\nModel=soldier\r\n[Groups]\r\nabcd=Red Fox\r\n"
      "[abcd#1#< Default > ()]\r\nDescription=< Default >Caf\xE9\r\nFilename=abcd1.bmp\r\n";
  for (TextEncoding encoding : {TextEncoding::Utf8Bom, TextEncoding::Utf16Le, TextEncoding::Ansi}) {
    Fixture f;
    const std::string file = f.dir.File("soldierSkins_a.kvr");
    WriteImageFile(f.dir.File("abcd1.bmp"), Bitmap(4, 4, PixelFormat::Bits24));
    const std::string bytes = EncodeTextFile(text, encoding);
    test::WriteFileText(file, bytes);
    ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, file)) << static_cast<int>(encoding);
    EXPECT_TRUE(f.dialogs.Messages().empty());
    ASSERT_EQ(f.ws.Tree.Nodes().size(), 4u);
    // The nodes are listed from the project downwards, so index 3 is the texture; the check above
    // guards the index.
    EXPECT_EQ(f.ws.Tree.Nodes()[3]->Texture()->Description, "< Default >Caf\xE9");
    // Converting the encoding is not an edit, so it must not make the program ask for a save.
    EXPECT_FALSE(f.ws.ProjectModified);
    // Saved back, also under another name, in the encoding it had.
    ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
    EXPECT_EQ(DecodeTextFile(test::ReadFileText(file)).Encoding, encoding);
    f.dialogs.SaveAnswers.push_back(f.dir.File("soldierSkins_b.kvr"));
    // The new file takes its encoding from the project that was loaded, not from a default.
    ASSERT_TRUE(SaveProjectAs(f.ws, f.dialogs, f.hooks));
    const DecodedText saved = DecodeTextFile(test::ReadFileText(f.dir.File("soldierSkins_b.kvr")));
    EXPECT_EQ(saved.Encoding, encoding);
    EXPECT_NE(saved.Text.find("Caf\xE9"), std::string::npos);
  }
}

TEST(ProjectCommands, AnUnreadableTextureStaysInTheProjectAndComesBackWhenMended) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  AddEditedTexture(f);
  f.dialogs.Answers = {MsgResult::Yes, MsgResult::Yes};
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
  const std::string picture = f.dir.File("abcd1.bmp");
  // Kept so that the picture can be mended byte for byte further down.
  const std::vector<uint8_t> whole = test::ReadFileBytes(picture);
  // Thirty bytes end within the headers of a BMP file, of which the first alone takes 14, so no
  // picture can be read.
  test::WriteFileBytes(picture, std::vector<uint8_t>(whole.begin(), whole.begin() + 30));

  Fixture g;
  ASSERT_TRUE(LoadProject(g.ws, g.dialogs, g.hooks, f.ws.ProjectFile));
  auto boxes = g.dialogs.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "WARNING");
  const std::string head =
      "These texture files cannot be read; their textures stay in the project and come back when "
      "the files are "
      "mended:\r\n";
  // rfind from position 0 finds the text only at the very start, so this checks the beginning of
  // the message.
  EXPECT_EQ(boxes[0].Text.rfind(head, 0), 0u) << boxes[0].Text;
  const std::string listed = boxes[0].Text.substr(head.size());
  EXPECT_NE(listed.find(picture), std::string::npos) << listed;
  EXPECT_EQ(listed.find("\r\n"), std::string::npos) << "listed once";
  ASSERT_EQ(g.ws.Tree.Nodes().size(), 4u);
  TObjetoTextura* texture = g.ws.Tree.Nodes()[3]->Texture();
  EXPECT_FALSE(texture->LoadError.empty());
  EXPECT_FALSE(texture->Image);
  // Unlike a skipped section, this entry is not lost by saving, so the project counts as
  // unchanged.
  EXPECT_FALSE(g.ws.ProjectModified);

  // Saved again with its entry.
  ASSERT_TRUE(SaveProject(g.ws, g.dialogs, false));
  // Saving while the picture is missing must write the entry as it was, or mending the file later
  // would bring nothing back.
  EXPECT_EQ(IniFile::Load(f.ws.ProjectFile).ReadString("abcd#1#< Default > ()", "Filename"),
            "abcd1.bmp");
  // Mended: the refresh reads it.
  test::WriteFileBytes(picture, whole);
  // The same texture object is filled again, so the pointer taken above remains valid. The red
  // pixel checked below was saved by the first fixture.
  EXPECT_TRUE(g.ws.Refresher.RefreshTextures(g.ws.Tree, g.dialogs));
  EXPECT_TRUE(texture->LoadError.empty());
  ASSERT_TRUE(texture->Image);
  EXPECT_EQ(texture->Image->Pixel(1, 1), (Rgb{255, 0, 0}));
}

TEST(ProjectCommands, AProjectFolderMovedElsewhereOpensWithItsTextures) {
  Fixture f;
  const std::string folder = f.dir.File("work");
  std::filesystem::create_directories(folder + "/tex");
  f.dialogs.SaveAnswers.push_back(folder + "/soldierSkins_a.kvr");
  ASSERT_TRUE(NewProject(f.ws, f.dialogs, f.hooks));
  TreeNode* skin = f.ws.Tree.AddSkin("Red Fox (abcd)");
  TreeNode* body = f.ws.Tree.AddSection(skin, "Body", f.ws.CurrentModel.Parts[0].Part.get());
  WriteImageFile(folder + "/tex/abcd1.bmp", Bitmap(4, 4, PixelFormat::Bits24));
  auto t = std::make_unique<TObjetoTextura>();
  t->Description = "< Default >";
  t->Filename = folder + "/tex/abcd1.bmp";
  f.ws.Tree.AddTexture(body, std::move(t));
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
  EXPECT_EQ(IniFile::Load(f.ws.ProjectFile).ReadString("abcd#1#< Default > ()", "Filename"),
            "tex/abcd1.bmp");

  // Another place and another program folder.
  test::TempDir elsewhere;
  // The old path no longer exists after this, so a load that relied on it would find no picture.
  std::filesystem::rename(folder, elsewhere.File("moved"));
  test::TempDir home;
  Workspace ws{home.Path().string()};
  auto model = std::make_unique<TModelo>();
  // Each workspace owns its models, hence a copy instead of sharing the first one's.
  model->Assign(*f.ws.Catalogue.Entries[0]);
  ws.Catalogue.Entries.push_back(std::move(model));
  test::ScriptedDialogs dialogs;
  // No hook is set here: a load has to manage without palettes, preview and caption updates.
  ASSERT_TRUE(LoadProject(ws, dialogs, ProjectHooks{}, elsewhere.File("moved/soldierSkins_a.kvr")));
  EXPECT_TRUE(dialogs.Messages().empty());
  TObjetoTextura* loaded = ws.Tree.Nodes()[3]->Texture();
  // In memory the name is a full path again, built on the project's new folder.
  EXPECT_EQ(loaded->Filename, elsewhere.File("moved/tex/abcd1.bmp"));
  EXPECT_TRUE(loaded->Image);
}

TEST(ProjectCommands, ClosingAsksWithCancelAndAFailedSaveKeepsTheProject) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  f.ws.ProjectModified = true;
  // A folder where the project file should be: the save cannot replace it.
  std::filesystem::create_directories(f.ws.ProjectFile);
  f.dialogs.Answers = {MsgResult::Yes};
  EXPECT_FALSE(ConfirmCloseProject(f.ws, f.dialogs));
  auto boxes = f.dialogs.Messages();
  // The question and then the error: here a failed save ends in a message and a refusal to close,
  // not in an exception.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "Save the project?");
  EXPECT_EQ(boxes[0].Buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(boxes[1].Title, "ERROR");
  EXPECT_NE(boxes[1].Text.find(f.ws.ProjectFile), std::string::npos) << boxes[1].Text;
  EXPECT_TRUE(f.ws.ProjectModified);
  EXPECT_FALSE(f.ws.Tree.Empty());

  f.dialogs.Answers = {MsgResult::Cancel};
  EXPECT_FALSE(ConfirmCloseProject(f.ws, f.dialogs));
  f.dialogs.Answers = {MsgResult::No};
  // No permits the close but does not clear the modified mark or the tree, so the commands below
  // still have something to ask about.
  EXPECT_TRUE(ConfirmCloseProject(f.ws, f.dialogs));

  // Cancel before a load or a new project keeps the open project.
  f.dialogs.Answers = {MsgResult::Cancel};
  EXPECT_FALSE(LoadProject(f.ws, f.dialogs, f.hooks, f.dir.File("other.kvr")));
  f.dialogs.Answers = {MsgResult::Cancel};
  EXPECT_FALSE(NewProject(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_a.kvr"));
  EXPECT_TRUE(f.ws.ProjectModified);
}

TEST(ProjectCommands, AnUnsavedTextureKeepsTheProjectAsking) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  TObjetoTextura* texture = AddEditedTexture(f);
  f.ws.ProjectModified = false;  // only the texture holds the change
  // The marks of the textures count as well as the project's own.
  EXPECT_TRUE(ProjectNeedsSaving(f.ws));
  // Save, then No to the texture: the project file is written, the edit stays unsaved.
  f.dialogs.Answers = {MsgResult::No};
  EXPECT_TRUE(SaveProject(f.ws, f.dialogs, false));
  EXPECT_TRUE(std::filesystem::exists(f.ws.ProjectFile));
  EXPECT_TRUE(texture->Modified);
  // The mark was false before the save and the file was written, yet it is now set, because an
  // edit was left out.
  EXPECT_TRUE(f.ws.ProjectModified);
  // So closing asks again; Cancel of the texture question stops the close.
  f.dialogs.Answers = {MsgResult::Yes, MsgResult::Cancel};
  EXPECT_FALSE(ConfirmCloseProject(f.ws, f.dialogs));
  EXPECT_TRUE(texture->Modified);
  // Yes to both saves the stroke, and nothing is left to ask.
  f.dialogs.Answers = {MsgResult::Yes, MsgResult::Yes};
  EXPECT_TRUE(ConfirmCloseProject(f.ws, f.dialogs));
  EXPECT_FALSE(texture->Modified);
  EXPECT_FALSE(f.ws.ProjectModified);
  EXPECT_EQ(ReadImageFile(f.dir.File("abcd1.bmp")).Pixel(1, 1), (Rgb{255, 0, 0}));
  // Remembered so that the last call can be shown to ask nothing: with no mark left, closing
  // succeeds silently.
  const size_t shown = f.dialogs.Messages().size();
  EXPECT_TRUE(ConfirmCloseProject(f.ws, f.dialogs));
  EXPECT_EQ(f.dialogs.Messages().size(), shown);
}

TEST(ProjectCommands, AFailedSaveAsKeepsTheOldNameAndFile) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  const std::string caption = f.ws.Tree.Project()->Caption();
  std::string shownFile;
  // Notes which file the workspace names whenever the caption is refreshed. After the failure it
  // must be the old one, so the window cannot go on showing a name that was not saved.
  f.hooks.UpdateCaption = [&](bool) { shownFile = f.ws.ProjectFile; };
  const std::string blocked = f.dir.File("soldierSkins_b.kvr");
  std::filesystem::create_directories(blocked);
  f.dialogs.SaveAnswers.push_back(blocked);
  // A write error in Save As reaches the caller as an exception, and the old file name and caption
  // must be back by then.
  EXPECT_THROW(SaveProjectAs(f.ws, f.dialogs, f.hooks), std::exception);
  EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_a.kvr"));
  EXPECT_EQ(shownFile, f.ws.ProjectFile);
  EXPECT_EQ(f.ws.Tree.Project()->Caption(), caption);

  // A Save As stopped by Cancel on a texture question keeps the old name too.
  AddEditedTexture(f);
  f.dialogs.SaveAnswers.push_back(f.dir.File("soldierSkins_c.kvr"));
  f.dialogs.Answers = {MsgResult::Cancel};
  EXPECT_FALSE(SaveProjectAs(f.ws, f.dialogs, f.hooks));
  EXPECT_EQ(f.ws.ProjectFile, f.dir.File("soldierSkins_a.kvr"));
  // The texture question comes before the project file is written, so Cancel leaves no new file.
  EXPECT_FALSE(std::filesystem::exists(f.dir.File("soldierSkins_c.kvr")));
}

// What an undo sets the project's mark from: whether the file written now would differ from
// the one last read or written. Picture edits are the textures' own marks.
TEST(ProjectCommands, TheProjectDiffersFromDiskExactlyWhileItsFileWouldChange) {
  Fixture f;
  ASSERT_TRUE(f.New("soldierSkins_a.kvr"));
  TObjetoTextura* texture = AddEditedTexture(f);
  EXPECT_TRUE(ProjectDiffersFromDisk(f.ws)) << "never saved";
  f.dialogs.Answers.push_back(MsgResult::No);  // the texture's edits stay unsaved
  ASSERT_TRUE(SaveProject(f.ws, f.dialogs, false));
  EXPECT_FALSE(ProjectDiffersFromDisk(f.ws));
  texture->Image.Edit().SetPixel(2, 2, {0, 0, 255});
  EXPECT_FALSE(ProjectDiffersFromDisk(f.ws)) << "a picture is not the project file";

  TreeNode* skin = f.ws.Tree.Project()->Children().front().get();
  const std::string caption = skin->Caption();
  f.ws.Tree.SetCaption(skin, "Blue Fox (abcd)");
  EXPECT_TRUE(ProjectDiffersFromDisk(f.ws));
  // Putting the old caption back makes the project equal to its file again: the comparison goes by
  // content, not by whether something was once changed.
  f.ws.Tree.SetCaption(skin, caption);
  EXPECT_FALSE(ProjectDiffersFromDisk(f.ws));
  f.ws.Options.Brightness = 60;
  EXPECT_TRUE(ProjectDiffersFromDisk(f.ws));
  // 50 is the value the project was saved with, so the difference disappears.
  f.ws.Options.Brightness = 50;
  EXPECT_FALSE(ProjectDiffersFromDisk(f.ws));

  // Read back as written; a load that skipped a damaged part differs until saved.
  texture->Modified = false;
  f.ws.ProjectModified = false;
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.ws.ProjectFile));
  EXPECT_FALSE(ProjectDiffersFromDisk(f.ws));
  // Changes the file behind the workspace's back, adding a texture for a section 9 that the model
  // does not have. The load skips it, and what would be written then lacks that part.
  files::AtomicWrite(f.ws.ProjectFile,
                     files::ReadFileText(f.ws.ProjectFile) + "[abcd#9#x]\r\nFilename=x.bmp\r\n");
  ASSERT_TRUE(LoadProject(f.ws, f.dialogs, f.hooks, f.ws.ProjectFile));
  EXPECT_TRUE(f.ws.ProjectModified);
  EXPECT_TRUE(ProjectDiffersFromDisk(f.ws));
}

}  // namespace
}  // namespace korvane
