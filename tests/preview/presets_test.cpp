/*
 * Edits camera presets in a list and a model together, then writes them into loose and compressed
 * model files and reads them back. Edits change the current model and the list rows, which are
 * matched by index. A save writes the file and brings the current model and its catalogue entry in
 * line with it. When a save fails, both models stay as they were.
 */
#include "preview/presets.h"

#include <gtest/gtest.h>

#include "models/model_extension_file.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/zip_archive.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "util/format.h"

namespace korvane {
namespace {

using test::ScriptedDialogs;
using test::TempDir;

// The comment line, ScaleX and the second section are there to show what a save leaves alone. The
// five presets outnumber those that the tests save, so stale lines remain to be dealt with.
constexpr const char* kModelText =
    "; kept as it is\r\n"
    "[ModelTest]\r\n"
    "Name=Test\r\n"
    "Prefix=Test\r\n"
    "Mesh=Figures.Figure\r\n"
    "ScaleX=1.5\r\n"
    "Preset1=One;0;0;2000;0;0;0\r\n"
    "Preset2=Two;1;2;3;4;5;6\r\n"
    "Preset3=Three;0;0;500;0;0;0\r\n"
    "Preset4=Four;0;0;600;0;0;0\r\n"
    "Preset5=Five;0;0;700;0;0;0\r\n"
    "[Section1]\r\n"
    "Name=Body\r\n";

// The fields not set here are expected to be zero, as the saved text "Only;0,00;0,00;321,00;..."
// in a later test relies on.
TCameraPreset Preset(const std::string& name, float cameraZ) {
  TCameraPreset p;
  p.Name = name;
  p.CameraZ = cameraZ;
  return p;
}

class Presets : public testing::Test {
 protected:
  // The catalogue entry read from path, and CurrentModel a copy of it.
  void Load(const std::string& knownPath, const std::string& iniPath) {
    // The two paths change places in this call: ReadModelExtensionFile takes the file to read
    // first and the path to remember second. They differ for an archive, where the text comes from
    // an unpacked copy.
    entry_ = ReadModelExtensionFile(iniPath, knownPath);
    ASSERT_TRUE(entry_);
    current_.Assign(*entry_);
  }
  std::vector<std::string> Names(const std::vector<TCameraPreset>& presets) {
    std::vector<std::string> names;
    for (const auto& p : presets) names.push_back(p.Name);
    return names;
  }

  // Members are destroyed in reverse order, so the current model goes before the catalogue entry
  // it was copied from, and the temporary folder goes last.
  TempDir dir_;
  std::unique_ptr<TModelo> entry_;
  TModelo current_;
  PreviewScene scene_;
  SelectionList rows_;
  ScriptedDialogs dialogs_;
};

TEST_F(Presets, NewRenameSetRemove) {
  current_.Presets = {Preset("Front", 2000), Preset("Side", 900)};
  FillPresetList(rows_, current_);
  scene_.GLCamera.Position = {1, 2, 3};
  scene_.DummyCubeTarget.Position = {4, 5, 6};

  // One answer is used up by each prompt in turn; nullopt stands for Cancel.
  dialogs_.InputAnswers = {std::nullopt, std::string(), std::string("a;b"), std::string("Top")};
  NewPreset(rows_, current_, scene_, dialogs_);  // Cancel adds nothing
  NewPreset(rows_, current_, scene_, dialogs_);  // nor does an empty answer
  NewPreset(rows_, current_, scene_, dialogs_);  // a ";" would break the stored line
  EXPECT_EQ(rows_.Count(), 2);
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Title, "ERROR");
  NewPreset(rows_, current_, scene_, dialogs_);
  // Four prompts and one error message: Cancel and the empty answer are dropped without a message.
  ASSERT_EQ(dialogs_.Log.size(), 5u);
  EXPECT_EQ(dialogs_.Log[0].Title, "New Preset");
  // The suggested name counts on from the rows present, so two presets give Preset#3. The log
  // joins the prompt and the suggestion with a bar.
  EXPECT_EQ(dialogs_.Log[0].Text, "Preset Name:|Preset#3");
  EXPECT_EQ(rows_.Items, (std::vector<std::string>{"Front", "Side", "Top"}));
  EXPECT_EQ(rows_.Selected, 2);
  // A new preset takes the camera and target as they stand in the scene, and its row becomes the
  // selected one.
  const TCameraPreset& top = current_.Presets[2];
  EXPECT_EQ(top.Name, "Top");
  EXPECT_EQ((Vector3f{top.CameraX, top.CameraY, top.CameraZ}), (Vector3f{1, 2, 3}));
  EXPECT_EQ((Vector3f{top.TargetX, top.TargetY, top.TargetZ}), (Vector3f{4, 5, 6}));

  rows_.Selected = 1;
  dialogs_.InputAnswers = {std::nullopt, std::string("Left")};
  RenamePreset(rows_, current_, dialogs_);
  EXPECT_EQ(current_.Presets[1].Name, "Side");
  RenamePreset(rows_, current_, dialogs_);
  EXPECT_EQ(rows_.Items[1], "Left");
  EXPECT_EQ(current_.Presets[1].Name, "Left");

  scene_.GLCamera.Position = {7, 8, 9};
  // Replaces the stored view but keeps the name.
  SetPresetWithCurrentValues(rows_, current_, scene_);
  EXPECT_EQ(current_.Presets[1].CameraX, 7);
  EXPECT_EQ(current_.Presets[1].Name, "Left");

  EXPECT_TRUE(CanRemovePreset(rows_));
  // Removing row 1 selects row 0 and applies it, which moves the camera from (7, 8, 9) to the view
  // of Front.
  RemovePreset(rows_, current_, scene_);
  EXPECT_EQ(Names(current_.Presets), (std::vector<std::string>{"Front", "Top"}));
  EXPECT_EQ(rows_.Items, (std::vector<std::string>{"Front", "Top"}));
  EXPECT_EQ(rows_.Selected, 0);
  EXPECT_EQ(scene_.GLCamera.Position, (Vector3f{0, 0, 2000}));  // preset 0 applied

  // No selected row, or a row without its preset: nothing happens and nothing is asked.
  rows_.Selected = -1;
  RenamePreset(rows_, current_, dialogs_);
  RemovePreset(rows_, current_, scene_);
  // Now there are three rows but two presets, so index 2 is valid for the list and out of range
  // for the model.
  rows_.Items.push_back("orphan");
  rows_.Selected = 2;
  RenamePreset(rows_, current_, dialogs_);
  SetPresetWithCurrentValues(rows_, current_, scene_);
  EXPECT_EQ(current_.Presets.size(), 2u);
  rows_.Items.pop_back();
  rows_.Selected = 0;
  // This leaves one preset, and the last one may not be removed.
  RemovePreset(rows_, current_, scene_);
  EXPECT_FALSE(CanRemovePreset(rows_));

  // "Apply": camera and target from the preset.
  current_.Presets[0] = Preset("Far", 5000);
  current_.Presets[0].TargetY = 40;
  ApplyPreset(scene_, current_, 0);
  EXPECT_EQ(scene_.GLCamera.Position, (Vector3f{0, 0, 5000}));
  EXPECT_EQ(scene_.DummyCubeTarget.Position, (Vector3f{0, 40, 0}));
  // An index beyond the presets is ignored and the view stays as the previous call left it.
  ApplyPreset(scene_, current_, 3);  // no such preset
  EXPECT_EQ(scene_.GLCamera.Position, (Vector3f{0, 0, 5000}));
}

TEST_F(Presets, SavedIntoALooseModelExtensionAndReadBack) {
  const std::string path = dir_.File("Test.kvre");
  test::WriteFileText(path, kModelText);
  Load(path, path);
  ASSERT_EQ(current_.Presets.size(), 5u);
  // Three presets take the place of five, and 1234.567 has more decimals than the file keeps.
  current_.Presets = {Preset("Front", 1234.567f), Preset("Side", 900), Preset("Back", -2000)};

  SavePresets(current_, dir_.Path().string());

  IniFile ini = IniFile::Load(path);
  EXPECT_EQ(ini.ReadString("ModelTest", "Preset1"), "Front;0.00;0.00;1234.57;0.00;0.00;0.00");
  // Lines beyond the last preset are emptied, not deleted. The default "x" tells the two apart: an
  // absent key would return it, an empty one gives "".
  EXPECT_TRUE(ini.ValueExists("ModelTest", "Preset4"));
  EXPECT_EQ(ini.ReadString("ModelTest", "Preset4", "x"), "");
  EXPECT_EQ(ini.ReadString("ModelTest", "Preset5", "x"), "");
  EXPECT_EQ(ini.ReadString("ModelTest", "ScaleX"), "1.5");
  EXPECT_NE(test::ReadFileText(path).find("; kept as it is"), std::string::npos);

  // The model and its catalogue entry now hold what the file holds.
  EXPECT_EQ(Names(current_.Presets), (std::vector<std::string>{"Front", "Side", "Back"}));
  // The model holds the rounded 1234.57 and not the 1234.567 it was given, so a later read of the
  // file compares equal.
  EXPECT_FLOAT_EQ(current_.Presets[0].CameraZ, 1234.57f);
  // The entry follows although only the current model was passed to SavePresets.
  EXPECT_EQ(entry_->Presets, current_.Presets);
  std::unique_ptr<TModelo> again = ReadModelExtensionFile(path, path);
  EXPECT_EQ(again->Presets, current_.Presets);
}

TEST_F(Presets, SavedIntoACompressedModelExtension) {
  const std::string archive = dir_.File("Packed.kvrez");
  // The temporary string serves only to measure the text, so the terminating zero stays out of the
  // entry.
  zip::PutEntry(archive, "Packed.kvre",
                std::vector<uint8_t>(kModelText, kModelText + std::string(kModelText).size()));
  zip::PutEntry(archive, "PackedWire1.bmp", {1, 2, 3});
  const std::string temp = dir_.File("unpacked.kvre");
  test::WriteFileBytes(temp, *zip::ExtractEntry(archive, "Packed.kvre"));
  // The settings come from the unpacked copy while the model remembers the archive, and the
  // archive is therefore where the save has to go.
  Load(archive, temp);
  current_.Presets = {Preset("Only", 321)};
  // The separator set here stays in force for later calls, so the point is put back straight after
  // the save. Numbers are written with the comma, and the model must still hold 321 afterwards.
  SetLocaleDecimalSeparator(',');
  SavePresets(current_, dir_.Path().string());
  SetLocaleDecimalSeparator('.');

  // The extracted bytes are temporaries that live until the end of this declaration, long enough
  // for the string to copy them.
  std::string text(reinterpret_cast<const char*>(zip::ExtractEntry(archive, "Packed.kvre")->data()),
                   zip::ExtractEntry(archive, "Packed.kvre")->size());
  IniFile ini = IniFile::Parse(text);
  EXPECT_EQ(ini.ReadString("ModelTest", "Preset1"), "Only;0,00;0,00;321,00;0,00;0,00;0,00");
  EXPECT_EQ(ini.ReadString("ModelTest", "Preset2", "x"), "");
  // Rewriting one entry must keep the others in the archive, and the working copy in the temporary
  // folder must be gone.
  EXPECT_TRUE(zip::ExtractEntry(archive, "PackedWire1.bmp"));
  EXPECT_FALSE(files::FileExists(dir_.File("temp$$$.kvre")));
  EXPECT_EQ(Names(current_.Presets), (std::vector<std::string>{"Only"}));
  EXPECT_FLOAT_EQ(current_.Presets[0].CameraZ, 321);
}

TEST_F(Presets, AFailedSaveChangesNothing) {
  const std::string path = dir_.File("Test.kvre");
  test::WriteFileText(path, kModelText);
  Load(path, path);
  // With the file gone after loading, the save has nothing to update and must throw.
  std::filesystem::remove(path);
  current_.Presets = {Preset("Changed", 1)};
  EXPECT_THROW(SavePresets(current_, dir_.Path().string()), std::exception);
  // The unsaved edit stays with the current model, while the entry keeps the five presets it was
  // loaded with.
  EXPECT_EQ(Names(current_.Presets), (std::vector<std::string>{"Changed"}));
  EXPECT_EQ(entry_->Presets.size(), 5u);

  SceneObject player;
  player.TurnAngle = 15;
  EXPECT_THROW(SaveDefaultPosition(current_, current_.FileRef, player, dir_.Path().string()),
               std::exception);
  // The model text has no Turn line, so 0 is the loaded value, and the 15 must not get in before
  // the file is written.
  EXPECT_EQ(current_.Turn, 0);
}

TEST_F(Presets, DefaultPositionKeepsThePresetsOfTheModel) {
  const std::string path = dir_.File("Test.kvre");
  test::WriteFileText(path, kModelText);
  Load(path, path);
  // A sixth preset that exists just in memory shows whether saving the position also writes or
  // drops preset edits.
  current_.Presets.push_back(Preset("Unsaved", 10));
  SceneObject player;
  player.TurnAngle = 15;
  player.PitchAngle = -90;
  player.Scale = {2, 2, 2.5f};
  player.Position = {1.25f, 0, -3};

  SaveDefaultPosition(current_, current_.FileRef, player, dir_.Path().string());

  IniFile ini = IniFile::Load(path);
  // Positions are stored with five decimals, unlike presets, which get two.
  EXPECT_EQ(ini.ReadString("ModelTest", "Turn"), "15.00000");
  EXPECT_EQ(ini.ReadString("ModelTest", "Pitch"), "-90.00000");
  EXPECT_EQ(ini.ReadString("ModelTest", "ScaleX"), "2.00000");
  EXPECT_EQ(ini.ReadString("ModelTest", "ScaleZ"), "2.50000");
  EXPECT_EQ(ini.ReadString("ModelTest", "OffsetX"), "1.25000");
  EXPECT_EQ(ini.ReadString("ModelTest", "OffsetZ"), "-3.00000");
  // The line is still in its original form. Had the presets been written again, it would read
  // 700.00.
  EXPECT_EQ(ini.ReadString("ModelTest", "Preset5"), "Five;0;0;700;0;0;0");
  for (const TModelo* m :
       {const_cast<const TModelo*>(entry_.get()), const_cast<const TModelo*>(&current_)}) {
    // The new position reaches both the entry and the current model once the file has been
    // written.
    EXPECT_EQ(m->Turn, 15);
    EXPECT_EQ(m->Pitch, -90);
    EXPECT_EQ(m->Scale, (Vector3f{2, 2, 2.5f}));
    EXPECT_EQ(m->Offset, (Vector3f{1.25f, 0, -3}));
  }
  // Unsaved preset edits stay with the model (and its list), the entry keeps the stored ones.
  EXPECT_EQ(current_.Presets.size(), 6u);
  EXPECT_EQ(current_.Presets.back().Name, "Unsaved");
  EXPECT_EQ(entry_->Presets.size(), 5u);
}

}  // namespace
}  // namespace korvane
