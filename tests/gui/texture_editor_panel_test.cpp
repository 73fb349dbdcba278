// The texture editor's panel in a real window: strokes painted with the mouse, Undo, Save,
// the zoom and its scroll bars, the colour button, and the tools hidden for 8-bit textures.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/QtTest>
#include <memory>

#include "app/texture_editor_panel.h"
#include "app/widgets.h"
#include "image/image_io.h"
#include "models/model_description.h"
#include "platform/files.h"
#include "project/texture_files.h"
#include "project/texture_tree.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

using korvane::Bitmap;
using korvane::PixelFormat;
using korvane::Rgb;
using korvane::TextureEditorPanel;
using korvane::TModeloPart;
using korvane::TObjetoTextura;
using korvane::test::ScriptedDialogs;
using korvane::test::TempDir;

namespace {

// For a paletted format the 24-bit picture is set aside and a new bitmap gets the colour as
// palette entry 0. That relies on the pixels of a new bitmap all having index 0.
Bitmap Filled(int size, Rgb colour, PixelFormat format = PixelFormat::Bits24) {
  Bitmap b(size, size, PixelFormat::Bits24);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) b.SetPixel(x, y, colour);
  if (format != PixelFormat::Bits24) {
    Bitmap paletted(size, size, format);
    paletted.Colors()[0] = colour;
    return paletted;
  }
  return b;
}

// A texture loaded from a file the way a project loads it.
struct LoadedTexture {
  // The order matters: the flags are set first because loading takes the section into account, the
  // file has to exist before it is loaded, and the stamp is read once the file is written.
  LoadedTexture(const TempDir& dir, const std::string& name, const Bitmap& picture, bool masked) {
    section.Flags = masked ? TModeloPart::Masked : 0;
    texture.Filename = dir.File(name);
    korvane::WriteImageFile(texture.Filename, picture);
    texture.Image = std::make_unique<Bitmap>(korvane::LoadTextureImage(texture.Filename, section));
    texture.FileStamp = korvane::files::ModificationStamp(texture.Filename);
  }
  // The panel receives pointers to both members, so the tests declare a LoadedTexture before the
  // panel and it outlives it.
  TModeloPart section;
  TObjetoTextura texture;
};

// Gives the colour on the screen, not the one in the bitmap. The position is in widget pixels,
// which are texture pixels only at 1X. The mask drops the alpha byte, so results compare with
// plain 0xRRGGBB values.
QRgb ShownAt(TextureEditorPanel& panel, int x, int y) {
  // The brush outline goes with the pointer.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(panel.ImageEditor, &leave);
  return panel.ImageEditor->grab().toImage().pixel(x, y) & 0xFFFFFF;
}

}  // namespace

// The tests send mouse and wheel events to the panel's own widgets, then check both the texture's
// bitmap and what the widget draws. ScriptedDialogs stands in for real boxes: answers are queued
// beforehand, and an empty log shows that nothing popped up.
class TextureEditorPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void ABrushStrokeWithTheMousePaintsAndUndoRestores() {
    TempDir dir;
    LoadedTexture t(dir, "skin.png", Filled(64, {255, 255, 255}), false);
    ScriptedDialogs dialogs;
    TextureEditorPanel panel(dialogs);
    QSignalSpy edited(&panel, &TextureEditorPanel::Edited);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Without a texture the panel is disabled and its tools are hidden; SetTexture brings both to
    // life.
    QVERIFY(!panel.isEnabled());
    QVERIFY(!panel.ToolPanel->isVisible());

    panel.SetTexture(&t.texture, &t.section);
    QVERIFY(panel.isEnabled());
    QVERIFY(panel.ToolPanel->isVisible());
    QVERIFY(panel.PaintingRow->isVisible());
    QCOMPARE(panel.ImageEditor->size(), QSize(64, 64));
    QCOMPARE(panel.ImageEditor->cursor().shape(), Qt::CrossCursor);

    // Size 1 at full intensity paints single pixels in the pure colour, so exact values can be
    // compared.
    panel.sb_brushsize->Slider->setValue(1);
    panel.sb_brushintensity->Slider->setValue(100);
    QAction* red = nullptr;
    // Triggering the action has the effect of choosing the entry without opening the menu. If no
    // entry has this text, red stays null and the check below stops the test.
    for (QAction* item : panel.btn_color->menu()->actions())
      if (item->text() == "Red") red = item;
    QVERIFY(red);
    red->trigger();
    QCOMPARE(panel.btn_color->Color(), (Rgb{255, 0, 0}));

    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(10, 12));
    // Created after the press, so the signals of the press itself are not counted.
    QSignalSpy live(&panel, &TextureEditorPanel::StrokeChanged);
    QTest::mouseMove(panel.ImageEditor, QPoint(20, 12));
    // Edited is held back while the button is down; the release then sends it once for the whole
    // stroke.
    QCOMPARE(edited.count(), 0);
    QTest::mouseRelease(panel.ImageEditor, Qt::LeftButton, {}, QPoint(30, 12));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(live.count(), 1);  // the move; press and release come before and with Edited
    // A fast drag paints a continuous line, not dots at the reported positions.
    for (int x = 10; x <= 30; ++x) {
      // Mouse positions were reported only at 10, 20 and 30, so a pixel such as 15 proves that the
      // gaps are filled in.
      QCOMPARE(t.texture.Image->Pixel(x, 12), (Rgb{255, 0, 0}));
      QCOMPARE(ShownAt(panel, x, 12), QRgb(0xFF0000));
    }
    // The pixel after the end and the one below the start stay white, so the line is one pixel
    // wide and does not run on.
    QCOMPARE(t.texture.Image->Pixel(31, 12), (Rgb{255, 255, 255}));
    QCOMPARE(t.texture.Image->Pixel(10, 13), (Rgb{255, 255, 255}));
    QVERIFY(t.texture.Modified);

    QTest::mouseClick(panel.btn_undo, Qt::LeftButton);
    // Undo changes the picture too, so it also sends Edited. One click takes back the whole
    // stroke.
    QCOMPARE(edited.count(), 2);
    QCOMPARE(*t.texture.Image, Filled(64, {255, 255, 255}));
    QCOMPARE(ShownAt(panel, 10, 12), QRgb(0xFFFFFF));
    QVERIFY(dialogs.Log.empty());
  }

  void AStrokeAtTwiceTheZoomPaintsHalfThePosition() {
    TempDir dir;
    LoadedTexture t(dir, "skin.bmp", Filled(256, {0, 0, 0}), false);
    ScriptedDialogs dialogs;
    TextureEditorPanel panel(dialogs);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.SetTexture(&t.texture, &t.section);
    // At 1X the 256 pixels fit in the box and there is nothing to scroll; at 2X the 512 do not.
    QCOMPARE(panel.ScrollBoxEditor->horizontalScrollBar()->maximum(), 0);
    panel.SetZoomText("2X");
    QCOMPARE(panel.ImageEditor->size(), QSize(512, 512));
    QVERIFY(panel.ScrollBoxEditor->horizontalScrollBar()->maximum() > 0);
    QVERIFY(panel.ScrollBoxEditor->verticalScrollBar()->maximum() > 0);
    panel.sb_brushsize->Slider->setValue(1);
    panel.sb_brushintensity->Slider->setValue(100);
    // At size 1 and full intensity, one press with this tool takes a black pixel all the way to
    // white.
    panel.PaintTools->button(2)->click();  // Lighten
    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(11, 7));
    QTest::mouseRelease(panel.ImageEditor, Qt::LeftButton, {}, QPoint(11, 7));
    // The position is divided by the zoom and rounded down: 11 / 2 = 5.5 gives 5, and 7 / 2 = 3.5
    // gives 3. The unscaled position (11, 7) must stay black.
    QCOMPARE(t.texture.Image->Pixel(5, 3), (Rgb{255, 255, 255}));
    QCOMPARE(t.texture.Image->Pixel(11, 7), (Rgb{0, 0, 0}));

    // The zoom stays with a new selection, as painters expect.
    panel.SetTexture(&t.texture, &t.section);
    QCOMPARE(panel.cb_zoom->currentText(), QString("2X"));
    QCOMPARE(panel.ImageEditor->size(), QSize(512, 512));
  }

  void ZoomListFitAndCtrlWheel() {
    TempDir dir;
    LoadedTexture t(dir, "skin.bmp", Filled(64, {0, 0, 0}), false);
    ScriptedDialogs dialogs;
    TextureEditorPanel panel(dialogs);
    panel.resize(500, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.SetTexture(&t.texture, &t.section);
    QStringList entries;
    for (int i = 0; i < panel.cb_zoom->count(); ++i) entries << panel.cb_zoom->itemText(i);
    QCOMPARE(entries, (QStringList{"Fit", "1/4X", "1/2X", "1X", "2X", "4X", "8X", "16X"}));
    QCOMPARE(panel.cb_zoom->currentText(), QString("1X"));
    // Side is the 64-pixel texture times the scale: 64 / 4 = 16, and 64 * 16 = 1024.
    const struct {
      const char* Entry;
      int Side;
    } cases[] = {{"1/4X", 16}, {"1/2X", 32}, {"4X", 256}, {"16X", 1024}};
    for (const auto& c : cases) {
      panel.SetZoomText(c.Entry);
      QCOMPARE(panel.ImageEditor->size(), QSize(c.Side, c.Side));
    }
    // Fit: the whole texture as large as the box allows, in the box's middle.
    panel.SetZoomText("Fit");
    // Measured while Fit is on and no scroll bars take up room. The texture is square, so the
    // shorter side of the box sets its size, give or take a pixel of rounding.
    const QSize box = panel.ScrollBoxEditor->viewport()->size();
    const int side = std::min(box.width(), box.height());
    QVERIFY2(std::abs(panel.ImageEditor->width() - side) <= 1,
             qPrintable(QString("%1 in %2").arg(panel.ImageEditor->width()).arg(side)));
    QCOMPARE(panel.ScrollBoxEditor->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(panel.ScrollBoxEditor->verticalScrollBar()->maximum(), 0);
    // Smaller than the box: centred.
    panel.SetZoomText("1X");
    // Lets the scroll area lay out the resized picture before its position is read.
    QCoreApplication::processEvents();
    // The picture's place in viewport coordinates. Comparing it with the size measured under Fit
    // is sound because 64 pixels at 1X need no scroll bars either.
    const QRect shown(panel.ImageEditor->mapTo(panel.ScrollBoxEditor->viewport(), QPoint(0, 0)),
                      panel.ImageEditor->size());
    QVERIFY(std::abs(shown.center().x() - box.width() / 2) <= 1);
    QVERIFY(std::abs(shown.center().y() - box.height() / 2) <= 1);
    // A press maps to the texture pixel at any scale.
    panel.SetZoomText("4X");
    panel.sb_brushsize->Slider->setValue(1);
    panel.sb_brushintensity->Slider->setValue(100);
    panel.PaintTools->button(2)->click();  // Lighten
    // 41 / 4 = 10.25 and 83 / 4 = 20.75 are rounded down, which gives pixel (10, 20).
    QTest::mouseClick(panel.ImageEditor, Qt::LeftButton, {}, QPoint(41, 83));
    QCOMPARE(t.texture.Image->Pixel(10, 20), (Rgb{255, 255, 255}));

    // Ctrl+wheel up is closer, down farther; a plain wheel does not zoom.
    QWidget* viewport = panel.ScrollBoxEditor->viewport();
    // A delta of 120 is one notch of an ordinary mouse wheel. The event is sent straight to the
    // viewport, where the pointer would be over the scroll area.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
      QWheelEvent event(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(),
                        QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(panel.cb_zoom->currentText(), QString("8X"));
    // One notch up went from 4X to 8X, so two notches down pass 4X and end at 2X.
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(panel.cb_zoom->currentText(), QString("2X"));
    wheel(-120, Qt::NoModifier);
    QCOMPARE(panel.cb_zoom->currentText(), QString("2X"));
    QVERIFY(dialogs.Log.empty());
  }

  void TheBrushOutlineFollowsThePointerAtItsTrueSize() {
    TempDir dir;
    LoadedTexture t(dir, "skin.bmp", Filled(64, {0, 0, 0}), false);
    ScriptedDialogs dialogs;
    TextureEditorPanel panel(dialogs);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.SetTexture(&t.texture, &t.section);
    panel.SetZoomText("2X");
    // The brush size is a diameter: 10 texture pixels make a radius of 5, or 10 screen pixels at
    // 2X.
    panel.sb_brushsize->Slider->setValue(10);
    QTest::mouseMove(panel.ImageEditor, QPoint(64, 64));  // texture pixel (32, 32)
    const QImage shown = panel.ImageEditor->grab().toImage();
    // The ring's radius is 5 texture pixels, 10 on the screen; the inside stays untouched.
    auto lit = [&](int x, int y) { return (shown.pixel(x, y) & 0xFFFFFF) != 0; };
    bool ring = false;
    // Looks from 8 to 12 pixels on either side of the centre, so the exact pixel the ring of
    // radius 10 is drawn on does not matter.
    for (int dx = 8; dx <= 12; ++dx) ring |= lit(64 + dx, 64) || lit(64 - dx, 64);
    QVERIFY(ring);
    QVERIFY(!lit(64, 64));
    // Together with the next check, shows that nothing is drawn well outside the ring, which would
    // mean an outline too large for the brush.
    QVERIFY(!lit(64 + 16, 64));
    QVERIFY(!lit(64 - 16, 64));
    // None for a texture that cannot be painted, none once the pointer leaves.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel.ImageEditor, &leave);
    QVERIFY(!lit(64, 64));
    const QImage after = panel.ImageEditor->grab().toImage();
    for (int dx = 8; dx <= 12; ++dx) QCOMPARE(after.pixel(64 + dx, 64) & 0xFFFFFF, 0u);
  }

  void PaintingToolsAreHiddenForAnEightBitTexture() {
    TempDir dir;
    // Loaded as masked and as plain respectively, the two textures give the panel one 8-bit and
    // one 24-bit picture to switch between.
    LoadedTexture masked(dir, "mask.bmp", Filled(32, {0, 128, 0}, PixelFormat::Bits8), true);
    // Makes sure loading has kept the 8-bit format, without which the checks below would test the
    // wrong case.
    QCOMPARE(masked.texture.Image->Format(), PixelFormat::Bits8);
    LoadedTexture plain(dir, "plain.bmp", Filled(32, {0, 128, 0}), false);
    ScriptedDialogs dialogs;
    TextureEditorPanel panel(dialogs);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.SetTexture(&masked.texture, &masked.section);
    QVERIFY(panel.ToolPanel->isVisible());
    // Only the painting controls go. The tool panel itself stays, because the wire slider still
    // works on an 8-bit texture.
    QVERIFY(!panel.PaintingRow->isVisible());
    QVERIFY(!panel.btn_save->isVisible());
    QVERIFY(!panel.sb_brushsize->isVisible());
    QVERIFY(!panel.sb_brushintensity->isVisible());
    QVERIFY(panel.tbWire->isVisible());
    QCOMPARE(ShownAt(panel, 3, 3), QRgb(0x008000));
    // With the tools hidden, a click on the picture must leave the texture unmodified.
    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(panel.ImageEditor, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!masked.texture.Modified);

    // The tools follow the current texture, so they come back for the 24-bit one.
    panel.SetTexture(&plain.texture, &plain.section);
    QVERIFY(panel.PaintingRow->isVisible());
    QVERIFY(panel.sb_brushsize->isVisible());
    // Returns the panel to its state before any texture was set, with the picture shrunk to
    // nothing.
    panel.Clear();
    QVERIFY(!panel.ToolPanel->isVisible());
    QVERIFY(!panel.isEnabled());
    QCOMPARE(panel.ImageEditor->size(), QSize(0, 0));
  }

  void WireSliderSaveAndPicker() {
    TempDir dir;
    LoadedTexture t(dir, "skin.png", Filled(16, {200, 100, 0}), false);
    auto wire = std::make_shared<Bitmap>(Filled(8, {255, 255, 255}));
    t.texture.Wire = wire;
    ScriptedDialogs dialogs;
    TextureEditorPanel panel(dialogs);
    QSignalSpy saved(&panel, &TextureEditorPanel::Saved);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.SetTexture(&t.texture, &t.section);
    // The slider blends the wire picture over the texture: at 100 only the white wire shows, at 0
    // only the texture, whose 200, 100, 0 is C86400 in hexadecimal.
    panel.tbWire->setValue(100);
    QCOMPARE(panel.WireValue->text(), QString("100"));
    QCOMPARE(ShownAt(panel, 5, 5), QRgb(0xFFFFFF));
    panel.tbWire->setValue(0);
    QCOMPARE(ShownAt(panel, 5, 5), QRgb(0xC86400));

    panel.PaintTools->button(4)->click();  // Picker
    // The picker takes its colour on the press, with no release needed. The button and the editor
    // must both get it, or the button would show one colour while the brush paints another.
    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(panel.btn_color->Color(), (Rgb{200, 100, 0}));
    QCOMPARE(panel.Editor().PaintColour(), (Rgb{200, 100, 0}));

    // Must be queued before the click, which opens the dialog and takes the answer.
    dialogs.ColorAnswers.push_back(Rgb{1, 2, 3});
    panel.btn_color->click();  // the colour dialog
    QCOMPARE(panel.Editor().PaintColour(), (Rgb{1, 2, 3}));

    // Leaves the picker for a tool that paints, so that the texture has a change to save.
    panel.PaintTools->button(0)->click();
    QTest::mousePress(panel.ImageEditor, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseRelease(panel.ImageEditor, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(t.texture.Modified);
    QTest::mouseClick(panel.btn_save, Qt::LeftButton);
    QCOMPARE(saved.count(), 1);
    QVERIFY(!t.texture.Modified);
    // The saved file must read back exactly as the bitmap in memory, which works because PNG is
    // lossless.
    QCOMPARE(korvane::ReadImageFile(t.texture.Filename), *t.texture.Image);
    // Saving changes the file's time, so the texture's stamp must be taken anew to match it.
    QCOMPARE(t.texture.FileStamp, korvane::files::ModificationStamp(t.texture.Filename));
    QVERIFY(dialogs.Messages().empty());
  }

  // The picture keeps what it was given: a bitmap changed or freed afterwards (a texture
  // replaced while a message box runs the event loop) does not reach the screen.
  void ThePictureShowsItsOwnCopy() {
    korvane::TexturePicture picture(nullptr);
    auto bitmap = std::make_unique<Bitmap>(Filled(16, Rgb{200, 10, 10}));
    // The source is then painted over in blue and after that freed, and both times the widget must
    // still show 200, 10, 10, which is C80A0A in hexadecimal.
    picture.SetPicture(*bitmap);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) bitmap->SetPixel(x, y, Rgb{10, 10, 200});
    QCOMPARE(picture.grab().toImage().pixel(5, 5) & 0xFFFFFF, QRgb(0xC80A0A));
    bitmap.reset();
    QCOMPARE(picture.grab().toImage().pixel(5, 5) & 0xFFFFFF, QRgb(0xC80A0A));
    // An empty bitmap is accepted and shrinks the widget to nothing.
    picture.SetPicture(Bitmap());
    QCOMPARE(picture.size(), QSize(0, 0));
  }
};

QTEST_MAIN(TextureEditorPanelTest)
#include "texture_editor_panel_test.moc"
