/*
 * These tests cover the way of a texture's picture from disk into the tree and the later reloads
 * when its file changes. Loading converts the pixels as the section demands, and fitting brings a
 * picture to the section's size. A refresh then compares the recorded file stamp with the file on
 * disk and reloads, warns or asks. The stamp is the state that links the cases: a refresh updates
 * it whatever the outcome, so one change to a file is dealt with once.
 */
#include "project/texture_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

// Palette entry i is (i, 0, 255 - i), so an index can be told from its colour. The index at (x, y)
// is x * 7 + y cut to a byte: (2, 3) holds 17, and in a 128x128 picture the last pixel wraps from
// 1016 to 248.
Bitmap Paletted(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bits8);
  for (int i = 0; i < 256; ++i)
    b.Colors()[i] = Rgb{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y);
  return b;
}

// The default flags are plain section number 1 with no permissions or special handling; tests add
// further bits to that number.
TModeloPart Section(int w, int h, uint32_t flags = 1) {
  TModeloPart p;
  p.Flags = flags;
  p.Width = w;
  p.Height = h;
  return p;
}

TEST(TextureFiles, LoadConvertsExceptInMaskedSections) {
  test::TempDir dir;
  std::string file = dir.File("face.bmp");
  WriteImageFile(file, Paletted(8, 4));
  EXPECT_EQ(LoadTextureImage(file, Section(8, 4)).Format(), PixelFormat::Bits24);
  // A masked section keeps the palette indices, so the picture must stay at 8 bits with its colour
  // table unchanged. Entry 3 shows this as (3, 0, 252).
  Bitmap masked = LoadTextureImage(file, Section(8, 4, 1 | TModeloPart::Masked));
  EXPECT_EQ(masked.Format(), PixelFormat::Bits8);
  EXPECT_EQ(masked.Colors()[3], (Rgb{3, 0, 252}));
  EXPECT_ANY_THROW(LoadTextureImage(dir.File("missing.bmp"), Section(8, 4)));
}

TEST(TextureFiles, FitToSectionResizesACopyOrRefuses) {
  test::ScriptedDialogs dialogs;
  Bitmap image = Paletted(128, 128).ConvertedTo24();
  Bitmap copy = image;
  // The resize works in place on the bitmap passed in and says nothing to the user. Callers that
  // must keep the original pass a copy, which is why the 128x128 source is checked afterwards.
  FitToSection(copy, "Body", Section(256, 256), dialogs);
  EXPECT_EQ(copy.Width(), 256);
  EXPECT_EQ(copy.Height(), 256);
  EXPECT_EQ(image.Width(), 128);
  EXPECT_TRUE(dialogs.Log.empty());

  Bitmap fixed = image;
  // Where resampling is forbidden the picture keeps its size and an error is shown instead. The
  // call itself still returns normally, so the size tells whether the picture fits.
  FitToSection(fixed, "Body", Section(256, 256, 1 | TModeloPart::CannotResample), dialogs);
  EXPECT_EQ(fixed.Width(), 128);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Title, "ERROR");
  EXPECT_EQ(dialogs.Messages()[0].Icon, MsgIcon::Error);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "A texture on section \"Body\" does not have the right size (256x256) and its marked "
            "as No Resizable "
            "in the model.\r\nPlease remove the texture, resize it and load again.");

  Bitmap same = image;
  // A picture that already has the right size must come out with identical pixels, not be
  // resampled to the same size.
  FitToSection(same, "Body", Section(128, 128), dialogs);
  EXPECT_EQ(same, image);
}

// Sets up one texture the way a loaded project has it, with path, stamp and picture in agreement,
// so a first refresh finds nothing to do. The tree refers to the section, which is therefore
// declared before it and destroyed after it.
struct RefreshFixture {
  test::TempDir dir;
  TModeloPart section = Section(4, 4);
  ArbolTexturas tree;
  TObjetoTextura* texture = nullptr;
  TreeNode* node = nullptr;

  RefreshFixture(const std::string& name) {
    std::string file = dir.File(name);
    WriteImageFile(file, Paletted(4, 4).ConvertedTo24());
    tree.AddProject("P (x)");
    TreeNode* skin = tree.AddSkin("S (ssss)");
    TreeNode* sec = tree.AddSection(skin, "Body", &section);
    auto t = std::make_unique<TObjetoTextura>();
    t->Filename = file;
    // The stamp is taken before the picture is read. If the file changed in between, the stamp
    // would be the older one and a later refresh would still notice.
    t->FileStamp = files::ModificationStamp(file);
    t->Image = std::make_unique<Bitmap>(LoadTextureImage(file, section));
    // The tree takes ownership in the next step, so the plain pointer has to be fetched first. It
    // stays valid as long as the node does.
    texture = t.get();
    node = tree.AddTexture(sec, std::move(t));
  }
};

TEST(TextureFiles, RefreshWarnsOnceAndReloadsWhenTheFileReturns) {
  RefreshFixture f("tex.bmp");
  test::ScriptedDialogs dialogs;
  TextureRefresher refresher;
  int reshown = 0;
  refresher.ReshowSelection = [&] { ++reshown; };
  // The texture is selected because the reshow callback concerns the texture on display.
  f.tree.SelectOnly(f.node);
  EXPECT_FALSE(refresher.RefreshTextures(f.tree, dialogs));

  // Moving the file away makes it missing while the texture keeps its old path. The first refresh
  // warns and counts as a change; the second stays quiet because the loss is already noted.
  std::filesystem::rename(f.texture->Filename, f.dir.File("away.bmp"));
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_FALSE(refresher.RefreshTextures(f.tree, dialogs));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "The texture file \"" + f.texture->Filename + "\" has been deleted!");
  EXPECT_EQ(dialogs.Messages()[0].Title, "WARNING");
  // A stamp of -1 records that the file is known to be missing. When the file returns, its real
  // stamp differs from -1, and that triggers the reload below.
  EXPECT_EQ(f.texture->FileStamp, -1);

  Bitmap changed(4, 4, PixelFormat::Bits24);
  changed.SetPixel(0, 0, {9, 8, 7});
  WriteImageFile(f.texture->Filename, changed);
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_EQ(f.texture->Image->Pixel(0, 0), (Rgb{9, 8, 7}));
  // One reshow comes from the loss of the file and one from its return; the two refreshes that
  // found nothing new add none.
  EXPECT_EQ(reshown, 2);
}

TEST(TextureFiles, RefreshReadsEveryFormatAndIgnoresBadFiles) {
  RefreshFixture f("tex.png");
  test::ScriptedDialogs dialogs;
  TextureRefresher refresher;
  Bitmap changed(4, 4, PixelFormat::Bits24);
  changed.SetPixel(1, 1, {1, 2, 3});
  WriteImageFile(f.texture->Filename, changed);
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_EQ(f.texture->Image->Pixel(1, 1), (Rgb{1, 2, 3}));

  test::WriteFileText(f.texture->Filename, "not a picture at all");
  // The refresh still returns true because the file did change, but the last good picture stays
  // and no box is opened.
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_EQ(f.texture->Image->Pixel(1, 1), (Rgb{1, 2, 3}));
  EXPECT_TRUE(dialogs.Messages().empty());
}

// A reload is long work: the window is held and the pointer busy while the picture is read
// aside, and both are let go after, also when the file turned out unreadable.
TEST(TextureFiles, RefreshReadsChangedPicturesAsLongWork) {
  RefreshFixture f("tex.png");
  test::ScriptedDialogs dialogs;
  TextureRefresher refresher;
  std::vector<bool> held;
  bool busyWhileHeld = false;
  refresher.HoldWindow = [&](bool hold) { held.push_back(hold); };
  // The callback runs while the reload is in progress, so reading the busy state here shows that
  // the work has not ended before the picture is handed over.
  refresher.OnReplaced = [&](TreeNode*, SharedBitmap, bool) { busyWhileHeld = dialogs.Busy; };
  EXPECT_FALSE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_TRUE(held.empty());  // nothing changed: no pointer, no hold

  Bitmap changed(4, 4, PixelFormat::Bits24);
  changed.SetPixel(2, 2, {4, 5, 6});
  WriteImageFile(f.texture->Filename, changed);
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_EQ(f.texture->Image->Pixel(2, 2), (Rgb{4, 5, 6}));
  EXPECT_TRUE(busyWhileHeld);
  EXPECT_EQ(held, (std::vector<bool>{true, false}));
  EXPECT_FALSE(dialogs.Busy);
  EXPECT_FALSE(dialogs.ProgressOpen);
  ASSERT_FALSE(dialogs.Log.empty());
  EXPECT_EQ(dialogs.Log[0].Text, "Reloading textures...");

  test::WriteFileText(f.texture->Filename, "not a picture at all");
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_EQ(f.texture->Image->Pixel(2, 2), (Rgb{4, 5, 6}));
  // The failure is kept with the texture in place of a message box.
  EXPECT_FALSE(f.texture->LoadError.empty());
  // The second pair comes from the unreadable file: the window has to be released on that path
  // too, or it would stay held.
  EXPECT_EQ(held, (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(dialogs.Busy);
}

TEST(TextureFiles, NoRefreshInsideARefresh) {
  RefreshFixture f("tex.bmp");
  // A message box lets the program go on handling events, which may start another refresh. This
  // dialog imitates that by refreshing from inside its own box. The flag starts as true, so
  // finding it false proves that the inner call was made and turned away.
  struct Reentrant : test::ScriptedDialogs {
    TextureRefresher* refresher = nullptr;
    ArbolTexturas* tree = nullptr;
    bool inner = true;
    MsgResult MessageBox(const std::string& t, const std::string& ti, MsgIcon i,
                         MsgButtons b) override {
      inner = refresher->RefreshTextures(*tree, *this);
      return test::ScriptedDialogs::MessageBox(t, ti, i, b);
    }
  } dialogs;
  TextureRefresher refresher;
  dialogs.refresher = &refresher;
  dialogs.tree = &f.tree;
  // Removing the file is the way to make the outer refresh open a box.
  std::filesystem::remove(f.texture->Filename);
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_FALSE(dialogs.inner);
  EXPECT_EQ(dialogs.Messages().size(), 1u);
}

TEST(TextureFiles, AChangedFileOverUnsavedEditsAsksFirst) {
  for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
    RefreshFixture f("tex.bmp");
    test::ScriptedDialogs dialogs;
    TextureRefresher refresher;
    SharedBitmap replaced;
    refresher.OnReplaced = [&](TreeNode* node, SharedBitmap before, bool modifiedBefore) {
      EXPECT_EQ(node, f.node);
      EXPECT_TRUE(modifiedBefore);
      replaced = std::move(before);
    };
    // This edit exists in memory alone, so a reload would lose it. Modified is set by hand since
    // no paint command runs here.
    f.texture->Image.Edit().SetPixel(2, 2, {255, 0, 0});  // the stroke
    f.texture->Modified = true;
    Bitmap other(4, 4, PixelFormat::Bits24);
    other.SetPixel(0, 0, {9, 8, 7});
    WriteImageFile(f.texture->Filename, other);
    dialogs.Answers = {answer};
    EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
    auto boxes = dialogs.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Title, "WARNING");
    EXPECT_EQ(boxes[0].Buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes[0].Text,
              "The texture file \"" + f.texture->Filename +
                  "\" has changed on disk, and the texture has edits that are not saved. Reload "
                  "the file and lose "
                  "the edits?\r\n(No keeps the edits; the next save writes them over the file.)");
    // Both answers take over the new stamp. Without that, No would bring the same question back at
    // the next refresh.
    EXPECT_EQ(f.texture->FileStamp, files::ModificationStamp(f.texture->Filename));
    if (answer == MsgResult::No) {
      EXPECT_EQ(f.texture->Image->Pixel(2, 2), (Rgb{255, 0, 0}));
      EXPECT_TRUE(f.texture->Modified);
      // After No nothing was replaced, so the callback must not have run and there is nothing to
      // record for undo.
      EXPECT_FALSE(replaced);
    } else {
      EXPECT_EQ(f.texture->Image->Pixel(0, 0), (Rgb{9, 8, 7}));
      EXPECT_FALSE(f.texture->Modified);
      ASSERT_TRUE(replaced);
      // The callback receives the picture as it was before the reload, red pixel included,
      // together with the fact that it had unsaved edits.
      EXPECT_EQ(replaced->Pixel(2, 2), (Rgb{255, 0, 0}))
          << "the edited picture goes to the undo history";
    }
    // Asked once per version of the file.
    EXPECT_FALSE(refresher.RefreshTextures(f.tree, dialogs));
  }
  // Without edits the file reloads without a question.
  RefreshFixture f("tex.bmp");
  test::ScriptedDialogs dialogs;
  TextureRefresher refresher;
  WriteImageFile(f.texture->Filename, Bitmap(4, 4, PixelFormat::Bits24));
  EXPECT_TRUE(refresher.RefreshTextures(f.tree, dialogs));
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(TextureFiles, ReadingMessagesNameTheFile) {
  test::TempDir dir;
  const std::string file = dir.File("bad.png");
  test::WriteFileText(file, "not a picture");
  try {
    LoadTextureImage(file, Section(4, 4));
    ADD_FAILURE() << "read a bad file";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
  TObjetoTextura t;
  t.Filename = file;
  // The same bad file fails in two ways: loading throws, while this call returns false and leaves
  // the text in LoadError.
  EXPECT_FALSE(ReadTextureFile(t, Section(4, 4)));
  EXPECT_NE(t.LoadError.find(file), std::string::npos);
  EXPECT_FALSE(t.Missing);
  EXPECT_EQ(DescribeUnreadable(t), t.LoadError);
  t.Filename = dir.File("none.png");
  EXPECT_FALSE(ReadTextureFile(t, Section(4, 4)));
  // Missing separates a file that is not there from one that cannot be decoded, and the
  // description shown to the user is chosen by it.
  EXPECT_TRUE(t.Missing);
  EXPECT_EQ(DescribeUnreadable(t), "\"" + t.Filename + "\": the file is missing");
}

}  // namespace
}  // namespace korvane
