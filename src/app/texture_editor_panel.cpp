/*
 * Shows a texture in a scrolling box with zoom, and turns mouse, wheel and key input into calls on
 * editor_, which does the painting. TexturePicture converts widget positions to texels and emits
 * them; the panel decides whether a press picks a colour or paints. The panel's event filter comes
 * before both and takes out Space, panning and zooming. Results come back through the callbacks
 * set in the constructor, which refresh the picture and pass signals on. Loading, painting, saving
 * and undoing run inside Guarded, which turns exceptions into a message box.
 */
#include "app/texture_editor_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <exception>
#include <optional>

#include "app/widgets.h"
#include "platform/dialogs.h"

namespace korvane {

namespace {

// The order is shared: a position here is also the button id, the case in PaintToolIcon and the
// value cast to EditorTool.
const char* const kToolNames[] = {"Brush", "Tint", "Lighten", "Darken", "Picker"};
constexpr int kPictureBox = 256;

// The zoom list: "Fit" (factor 0: as large as the box allows) and fixed factors.
const struct {
  const char* Text;
  // From index 1 on the factors must rise, because StepZoom treats a higher index as a larger
  // zoom.
  double Factor;
} kZoomEntries[] = {{"Fit", 0}, {"1/4X", 0.25}, {"1/2X", 0.5}, {"1X", 1},
                    {"2X", 2},  {"4X", 4},      {"8X", 8},     {"16X", 16}};
// Position of "1X" in the list above; it has to change if entries are put before it.
constexpr int kZoomOneIndex = 3;

// The sixteen standard named colours.
const struct {
  const char* Name;
  // Red, green, blue without an alpha byte; QColor ignores alpha when built from a QRgb, so the
  // colours come out opaque.
  QRgb Value;
} kNamedColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// The desktop's own colours, read from the palette when chosen.
const struct {
  const char* Name;
  QPalette::ColorRole Role;
} kSystemColors[] = {
    {"Window", QPalette::Window},
    {"Window Text", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"Text", QPalette::Text},
    {"Button", QPalette::Button},
    {"Button Text", QPalette::ButtonText},
    {"Highlight", QPalette::Highlight},
    {"Highlighted Text", QPalette::HighlightedText},
    {"Tool Tip", QPalette::ToolTipBase},
    {"Link", QPalette::Link},
};

Rgb ToRgb(const QColor& color) {
  return Rgb{static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
             static_cast<uint8_t>(color.blue())};
}

QIcon Swatch(const QColor& color, int size = 14) {
  QPixmap pixmap(size, size);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(Qt::darkGray);
  // A one-pixel outline reaches one pixel past the given size, so size - 1 keeps it inside the
  // pixmap: 0 to 13 for a size of 14.
  painter.drawRect(0, 0, size - 1, size - 1);
  return QIcon(pixmap);
}

}  // namespace

// Small drawn icons keep the tool row within the panel's width.
QIcon PaintToolIcon(int tool, const QPalette& palette) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette.color(QPalette::ButtonText);
  switch (tool) {
    case 0:  // brush: a round dab
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QRectF(3, 3, 10, 10));
      break;
    case 1: {  // tint: a disc of hues
      QConicalGradient hues(8, 8, 0);
      // Seven stops 60 degrees apart. The last is 360 % 360 = 0, the hue it began with, so the
      // ring closes without a seam.
      for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
      p.setPen(QPen(ink, 1));
      p.setBrush(hues);
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      break;
    }
    case 2:    // lighten: a white disc with a plus
    case 3: {  // darken: a black disc with a minus
      p.setPen(QPen(ink, 1));
      p.setBrush(tool == 2 ? Qt::white : Qt::black);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(tool == 2 ? Qt::black : Qt::white, 2));
      p.drawLine(QPointF(5, 8), QPointF(11, 8));
      if (tool == 2) p.drawLine(QPointF(8, 5), QPointF(8, 11));
      break;
    }
    default: {  // picker: a dropper
      p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3, 13), QPointF(10, 6));
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QRectF(9, 2, 5, 5));
      break;
    }
  }
  return QIcon(pixmap);
}

namespace {

QToolButton* NewToolButton(const QString& text, const QString& name, const QString& hint,
                           QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setAccessibleName(text);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(21, 22);
  return button;
}

}  // namespace

// ---- TexturePicture ----

TexturePicture::TexturePicture(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::CrossCursor);
  // Qt then does not clear the background before each paint, which paintEvent makes up for by
  // covering the exposed area with the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves are needed with no button held too, for the brush outline to follow the pointer.
  setMouseTracking(true);
  setFixedSize(0, 0);
}

void TexturePicture::SetPicture(const Bitmap& picture) {
  // The QImage built on the pixel buffer does not own it; copy gives image_ its own pixels, so
  // later changes to the bitmap show only after another call. The format reads the bytes as blue,
  // green, red.
  if (picture.Empty())
    image_ = QImage();
  else
    image_ = QImage(picture.Pixels().data(), picture.Width(), picture.Height(),
                    static_cast<qsizetype>(picture.Stride()), QImage::Format_BGR888)
                 .copy();
  Resize();
  update();
}

void TexturePicture::SetScale(double scale) {
  // Keeps the old scale for zero or less, since ToTexture divides by it.
  if (scale <= 0 || scale == scale_) return;
  scale_ = scale;
  Resize();
  update();
}

// Size 0 hides the outline; the panel uses it for textures that cannot be edited.
void TexturePicture::SetBrushSize(int size) {
  brushSize_ = size;
  update();
}

// Sizes the widget to the scaled picture, which is what the scroll area scrolls. A side is at
// least one pixel: 1 texel at 1/4X would round to 0.
void TexturePicture::Resize() {
  const QSize shown = image_.isNull() ? QSize(0, 0)
                                      : QSize(std::max(1, qRound(image_.width() * scale_)),
                                              std::max(1, qRound(image_.height() * scale_)));
  if (size() != shown) setFixedSize(shown);
}

// Rounds down instead of cutting towards zero: at 4X, x = -1 gives texel -1, where a plain cast
// would give 0, a texel of the picture. The result is not limited to the picture, so callers must
// expect positions outside it.
QPoint TexturePicture::ToTexture(QPointF position) const {
  return QPoint(static_cast<int>(std::floor(position.x() / scale_)),
                static_cast<int>(std::floor(position.y() / scale_)));
}

QRectF TexturePicture::OutlineBox(QPoint pixel) const {
  // As the dab covers it: a square from the pixel below 3, else a disc centred on its corner.
  const double s = brushSize_;
  // At scale 2 and pixel (20, 20), size 2 gives a box at (40, 40) with side 4. Size 15 gives one
  // at (25, 25) with side 30, since (20 - 7.5) * 2 = 25.
  if (brushSize_ < 3) return QRectF(pixel.x() * scale_, pixel.y() * scale_, s * scale_, s * scale_);
  return QRectF((pixel.x() - s / 2) * scale_, (pixel.y() - s / 2) * scale_, s * scale_, s * scale_);
}

// Repaints just the old and the new outline, not the whole picture. The two extra pixels on each
// side cover the pen's width and its smoothed edge.
void TexturePicture::MovePointer(std::optional<QPoint> pixel) {
  if (pixel == pointer_) return;
  if (pointer_) update(OutlineBox(*pointer_).toAlignedRect().adjusted(-2, -2, 2, 2));
  pointer_ = pixel;
  if (pointer_) update(OutlineBox(*pointer_).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void TexturePicture::paintEvent(QPaintEvent* event) {
  if (image_.isNull()) return;
  QPainter painter(this);
  const QRect area = event->rect();
  if (scale_ == 1) {
    painter.drawImage(area.topLeft(), image_, area);
  } else {
    // Only the texture pixels the exposed area shows, each a square.
    const QRect pixels =
        QRect(ToTexture(area.topLeft()), ToTexture(area.bottomRight() + QPoint(1, 1)))
            .adjusted(0, 0, 1, 1)
            .intersected(image_.rect());
    // The target starts and ends on whole texels, so it may reach past the exposed area, and the
    // painter clips it. At 4X, an exposed x from 5 to 10 takes texels 1 to 3, drawn 12 pixels wide
    // from x = 4. Drawing from the exposed edge instead would shift the texels between partial
    // repaints.
    const QRectF target(pixels.x() * scale_, pixels.y() * scale_, pixels.width() * scale_,
                        pixels.height() * scale_);
    painter.drawImage(target, image_, pixels);
  }
  if (pointer_ && brushSize_ > 0 && isEnabled()) {
    // Dark and light together stay visible on any texture.
    const QRectF box = OutlineBox(*pointer_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
    if (brushSize_ < 3)
      painter.drawRect(box);
    else
      painter.drawEllipse(box);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1, Qt::DashLine));
    if (brushSize_ < 3)
      painter.drawRect(box);
    else
      painter.drawEllipse(box);
  }
}

void TexturePicture::mousePressEvent(QMouseEvent* event) {
  const QPoint at = ToTexture(event->position());
  emit Pressed(at.x(), at.y(), event->modifiers());
}

void TexturePicture::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = ToTexture(event->position());
  MovePointer(at);
  emit Moved(at.x(), at.y());
}

void TexturePicture::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = ToTexture(event->position());
  emit Released(at.x(), at.y());
}

// Removes the outline, which would otherwise stay at the last position.
void TexturePicture::leaveEvent(QEvent* event) {
  MovePointer(std::nullopt);
  QWidget::leaveEvent(event);
}

// ---- PaintColorButton ----

PaintColorButton::PaintColorButton(Dialogs& dialogs, QWidget* parent)
    : QToolButton(parent), dialogs_(dialogs) {
  setToolTip("Select Color");
  setAccessibleName("Select Color");
  // The arrow opens the menu, while a click on the button itself goes straight to the custom
  // colour.
  setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(this);
  menu->setObjectName("ColorMenu");
  for (const auto& named : kNamedColors) {
    const QColor color(named.Value);
    menu->addAction(Swatch(color), named.Name, this, [this, color] { Choose(ToRgb(color)); });
  }
  menu->addSeparator();
  for (const auto& system : kSystemColors) {
    QAction* item = menu->addAction(system.Name);
    const QPalette::ColorRole role = system.Role;
    // The desktop's colour as it is at the moment of the choice.
    connect(item, &QAction::triggered, this,
            [this, role] { Choose(ToRgb(QApplication::palette().color(QPalette::Active, role))); });
  }
  // The desktop's colours may have changed since the last time, so their swatches are drawn on
  // every opening. Entries are recognised by their text, so a name in kSystemColors must not be
  // used for another entry of this menu.
  connect(menu, &QMenu::aboutToShow, this, [menu] {
    for (QAction* item : menu->actions())
      for (const auto& system : kSystemColors)
        if (item->text() == system.Name)
          item->setIcon(Swatch(QApplication::palette().color(QPalette::Active, system.Role)));
  });
  menu->addSeparator();
  menu->addAction("Custom Color", this, [this] { ChooseCustom(); });
  setMenu(menu);
  connect(this, &QToolButton::clicked, this, [this] { ChooseCustom(); });
  SetColor(Rgb{0, 0, 0});
}

// Changes what the button shows without a signal. The panel uses it for a colour that comes from
// the editor, which needs no telling back.
void PaintColorButton::SetColor(Rgb color) {
  color_ = color;
  setIcon(Swatch(QColor(color.R, color.G, color.B), 16));
}

// For a choice made by the user: ColorChosen carries it on to the editor.
void PaintColorButton::Choose(Rgb color) {
  SetColor(color);
  emit ColorChosen(color);
}

void PaintColorButton::ChooseCustom() {
  if (std::optional<Rgb> chosen = dialogs_.ChooseColor(color_)) Choose(*chosen);
}

// ---- TextureEditorPanel ----

TextureEditorPanel::TextureEditorPanel(Dialogs& dialogs, QWidget* parent)
    : QFrame(parent), dialogs_(dialogs), editor_(dialogs) {
  setObjectName("EditorPanel");
  setMinimumWidth(262);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  Header = new HeaderLabel("Texture Editor", this);
  Header->setObjectName("HeaderTextureEditor");
  layout->addWidget(Header);

  ScrollBoxEditor = new QScrollArea(this);
  ScrollBoxEditor->setObjectName("ScrollBoxEditor");
  // A picture smaller than the box stays in its middle.
  ScrollBoxEditor->setAlignment(Qt::AlignCenter);
  // The picture sets its own size; were the area to resize it, the zoom would have no effect on it
  // and nothing would scroll.
  ScrollBoxEditor->setWidgetResizable(false);
  ScrollBoxEditor->setBackgroundRole(QPalette::Dark);
  // The frame is added on both sides, so the space inside is at least 256 by 256.
  const int frame = 2 * ScrollBoxEditor->frameWidth();
  ScrollBoxEditor->setMinimumSize(kPictureBox + frame, kPictureBox + frame);
  ImageEditor = new TexturePicture(ScrollBoxEditor);
  ImageEditor->setObjectName("ImageEditor");
  ScrollBoxEditor->setWidget(ImageEditor);
  ScrollBoxEditor->viewport()->installEventFilter(this);
  // The pointer over the margin is followed too: the keyboard's zoom and Space use it.
  ScrollBoxEditor->viewport()->setMouseTracking(true);
  layout->addWidget(ScrollBoxEditor, 1);

  BuildTools();
  layout->addWidget(ToolPanel);

  // Set after the widgets exist, as the callbacks use ImageEditor and btn_color.
  editor_.OnPictureChanged = [this] { PictureChanged(); };
  editor_.OnEdited = [this] { emit Edited(); };
  editor_.OnSaved = [this](bool renamed) { emit Saved(renamed); };
  editor_.OnReverted = [this] { emit Reverted(); };
  editor_.OnColourPicked = [this](Rgb colour) { btn_color->SetColor(colour); };

  connect(ImageEditor, &TexturePicture::Pressed, this,
          [this](int x, int y, Qt::KeyboardModifiers modifiers) {
            PicturePressed(QPoint(x, y), modifiers);
          });
  connect(ImageEditor, &TexturePicture::Moved, this,
          [this](int x, int y) { PictureMoved(QPoint(x, y)); });
  connect(ImageEditor, &TexturePicture::Released, this,
          [this](int x, int y) { PictureReleased(QPoint(x, y)); });
  // Panning is decided before the picture sees a press.
  ImageEditor->installEventFilter(this);
  // Key events go to whichever widget has the focus, so Space can only be caught at the
  // application. This filter also sees the events of the two widgets above, so one it lets through
  // reaches eventFilter a second time; handlers that pass an event on must bear being run twice.
  qApp->installEventFilter(this);

  // The panel starts disabled and without tools until SetTexture is given a texture.
  SetEditorDefaults();
  Clear();
}

void TextureEditorPanel::PicturePressed(QPoint texel, Qt::KeyboardModifiers modifiers) {
  Guarded([&] {
    // Alt held: the picker, whatever tool is chosen.
    if (modifiers & Qt::AltModifier) {
      // The picker is set for this one press and the chosen tool put back afterwards. The tool
      // buttons are not touched, so the row goes on showing the user's tool.
      const EditorTool chosen = editor_.Tool();
      editor_.SetTool(EditorTool::Picker);
      editor_.Press(texel.x(), texel.y());
      editor_.SetTool(chosen);
      return;
    }
    editor_.Press(texel.x(), texel.y());
    // Not every press starts a stroke, so the signal depends on the editor's state after it.
    if (editor_.Stroking()) emit StrokeChanged();
  });
}

void TextureEditorPanel::PictureMoved(QPoint texel) {
  Guarded([&] {
    // Moves arrive with no button held as well; without a stroke they have nothing to paint.
    if (!editor_.Stroking()) return;
    editor_.Move(texel.x(), texel.y());
    emit StrokeChanged();
  });
}

void TextureEditorPanel::PictureReleased(QPoint texel) {
  Guarded([&] { editor_.Release(texel.x(), texel.y()); });
}

TextureEditorPanel::~TextureEditorPanel() {
  // The picture wraps the core's pixels; let go of them before the core goes.
  editor_.OnPictureChanged = nullptr;
  ImageEditor->SetPicture(Bitmap());
}

void TextureEditorPanel::BuildTools() {
  ToolPanel = new QWidget(this);
  ToolPanel->setObjectName("ToolPanel");
  // Fixed, so that SetEditable can hide the painting row and brush sliders without changing the
  // height left for the picture.
  ToolPanel->setFixedHeight(84);
  auto* tools = new QVBoxLayout(ToolPanel);
  tools->setContentsMargins(2, 0, 2, 0);
  tools->setSpacing(0);

  PaintingRow = new QWidget(ToolPanel);
  PaintingRow->setObjectName("PaintingRow");
  auto* row = new QHBoxLayout(PaintingRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  PaintTools = new QButtonGroup(this);
  PaintTools->setExclusive(true);
  for (int i = 0; i < 5; ++i) {
    auto* tool =
        NewToolButton(kToolNames[i], QString("tool_") + kToolNames[i], kToolNames[i], PaintingRow);
    tool->setIcon(PaintToolIcon(i, palette()));
    tool->setCheckable(true);
    PaintTools->addButton(tool, i);
    row->addWidget(tool);
  }
  // idClicked comes from clicks, not from setChecked. Code that selects a tool must therefore use
  // click, as SelectTool does, or call SetTool itself, as SetEditorDefaults does.
  connect(PaintTools, &QButtonGroup::idClicked, this, [this](int id) {
    editor_.SetTool(static_cast<EditorTool>(id));
    emit ToolChanged(id);
  });
  row->addSpacing(3);

  btn_save = NewToolButton("Save", "btn_save", "Save the Texture", PaintingRow);
  btn_revert = NewToolButton("Revert", "btn_revert", "Revert to saved texture", PaintingRow);
  btn_undo = NewToolButton("Undo", "btn_undo", "Undo last edit", PaintingRow);
  btn_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btn_revert->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  btn_undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  for (QToolButton* button : {btn_save, btn_revert, btn_undo}) row->addWidget(button);
  connect(btn_save, &QToolButton::clicked, this, [this] { Guarded([&] { editor_.Save(); }); });
  connect(btn_revert, &QToolButton::clicked, this, [this] {
    Guarded([&] {
      editor_.Revert();
      // Whether the texture can be edited may differ after the revert, so the tools are brought in
      // line again.
      SetEditable(editor_.EditableTexture());
    });
  });
  connect(btn_undo, &QToolButton::clicked, this, [this] {
    Guarded([&] {
      // When a handler is set it replaces the editor's own undo; the two are not run together.
      if (UndoHandler)
        UndoHandler();
      else
        editor_.Undo();
      SetEditable(editor_.EditableTexture());
    });
  });
  row->addSpacing(4);

  cb_zoom = new QComboBox(PaintingRow);
  cb_zoom->setObjectName("cb_zoom");
  for (const auto& entry : kZoomEntries) cb_zoom->addItem(entry.Text, entry.Factor);
  cb_zoom->setCurrentIndex(kZoomOneIndex);
  cb_zoom->setToolTip("Zoom (Ctrl+Wheel)");
  cb_zoom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cb_zoom->setMinimumWidth(cb_zoom->sizeHint().width());
  cb_zoom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(cb_zoom);
  // A zoom chosen from the list starts at the top left corner. StepZoom blocks this signal because
  // it has to keep the point under the pointer.
  connect(cb_zoom, &QComboBox::currentIndexChanged, this, [this] {
    ApplyZoom();
    ScrollBoxEditor->horizontalScrollBar()->setValue(0);
    ScrollBoxEditor->verticalScrollBar()->setValue(0);
  });

  btn_color = new PaintColorButton(dialogs_, PaintingRow);
  btn_color->setObjectName("btn_color");
  row->addWidget(btn_color);
  connect(btn_color, &PaintColorButton::ColorChosen, this,
          [this](Rgb colour) { editor_.SetPaintColour(colour); });
  row->addStretch(1);
  tools->addWidget(PaintingRow);

  auto* sliders = new QGridLayout;
  sliders->setContentsMargins(0, 0, 0, 0);
  sliders->setHorizontalSpacing(6);
  sliders->setVerticalSpacing(0);
  sb_brushsize = new ValueSlider("Brush size:", 1, kMaxBrushSize, 15, ToolPanel);
  sb_brushsize->setObjectName("sb_brushsize");
  sb_brushintensity = new ValueSlider("Brush Intensity:", 1, 100, 50, ToolPanel);
  sb_brushintensity->setObjectName("sb_brushintensity");
  connect(sb_brushsize->Slider, &QSlider::valueChanged, this, [this](int v) {
    editor_.SetBrushSize(v);
    // The editor is given the new size in either case, but the outline appears only on a texture
    // that can be painted.
    ImageEditor->SetBrushSize(editor_.EditableTexture() ? v : 0);
  });
  connect(sb_brushintensity->Slider, &QSlider::valueChanged, this,
          [this](int v) { editor_.SetBrushIntensity(v); });

  // The wire slider in the right-hand column: caption and value above the slider.
  auto* wire = new QWidget(ToolPanel);
  auto* wireLayout = new QGridLayout(wire);
  wireLayout->setContentsMargins(0, 0, 0, 0);
  wireLayout->setSpacing(0);
  auto* wireCaption = new QLabel("Wire overlay:", wire);
  WireValue = new QLabel("0", wire);
  WireValue->setObjectName("WireValue");
  WireValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tbWire = new QSlider(Qt::Horizontal, wire);
  tbWire->setObjectName("tbWire");
  tbWire->setRange(0, 100);
  tbWire->setPageStep(10);
  tbWire->setTickInterval(10);
  tbWire->setTickPosition(QSlider::TicksBelow);
  wireCaption->setBuddy(tbWire);
  wireLayout->addWidget(wireCaption, 0, 0);
  wireLayout->addWidget(WireValue, 0, 1);
  wireLayout->addWidget(tbWire, 1, 0, 1, 2);
  wireLayout->setRowStretch(2, 1);
  connect(tbWire, &QSlider::valueChanged, this, [this](int v) {
    WireValue->setText(QString::number(v));
    Guarded([&] { editor_.SetWireOverlay(v); });
  });

  sliders->addWidget(sb_brushsize, 0, 0);
  sliders->addWidget(sb_brushintensity, 1, 0);
  sliders->addWidget(wire, 0, 1, 2, 1);
  sliders->setColumnStretch(0, 3);
  sliders->setColumnStretch(1, 2);
  tools->addLayout(sliders);
  tools->addStretch(1);
}

// Runs a handler and shows the text of a std::exception in a message box, so it does not escape
// into Qt's event loop. Nothing is rolled back: steps done before the exception stand, and those
// after it are skipped.
template <typename F>
void TextureEditorPanel::Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    dialogs_.MessageBox(e.what(), "ERROR", MsgIcon::Error);
  }
}

void TextureEditorPanel::SetEditorDefaults() {
  btn_color->SetColor(Rgb{0, 0, 0});
  editor_.SetPaintColour(Rgb{0, 0, 0});
  // The sliders signal only a change of value, and they may already stand at these defaults, so
  // the editor is set directly as well.
  sb_brushsize->SetValue(15);
  sb_brushintensity->SetValue(50);
  editor_.SetBrushSize(15);
  editor_.SetBrushIntensity(50);
  PaintTools->button(0)->setChecked(true);
  editor_.SetTool(EditorTool::Brush);
  cb_zoom->setCurrentIndex(kZoomOneIndex);
}

void TextureEditorPanel::SetTexture(TObjetoTextura* texture, const TModeloPart* section) {
  Guarded([&] {
    editor_.SetTexture(texture, section);
    // Comes after the texture is set, as "Fit" is worked out from the size of the picture shown.
    ApplyZoom();
    ScrollBoxEditor->horizontalScrollBar()->setValue(0);
    ScrollBoxEditor->verticalScrollBar()->setValue(0);
    // A null texture hides the tools and disables the panel, like Clear.
    ToolPanel->setVisible(texture != nullptr);
    setEnabled(texture != nullptr);
    SetEditable(editor_.EditableTexture());
  });
}

void TextureEditorPanel::Clear() {
  editor_.Clear();
  ToolPanel->hide();
  setEnabled(false);
}

void TextureEditorPanel::ShowTexture() {
  Guarded([&] {
    editor_.ShowTexture();
    SetEditable(editor_.EditableTexture());
  });
}

// Hides the painting row and both brush sliders for a texture that cannot be edited, and removes
// the brush outline. The wire overlay slider stays, since it remains usable there.
void TextureEditorPanel::SetEditable(bool editable) {
  ImageEditor->SetBrushSize(editable ? editor_.BrushSize() : 0);
  PaintingRow->setVisible(editable);
  sb_brushsize->setVisible(editable);
  sb_brushintensity->setVisible(editable);
}

void TextureEditorPanel::PictureChanged() {
  ImageEditor->SetPicture(editor_.Picture());
  UpdateScrollBars();
}

void TextureEditorPanel::UpdateScrollBars() {
  // Scroll bars only for a picture larger than the box.
  ScrollBoxEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBoxEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TextureEditorPanel::ApplyZoom() {
  double factor = cb_zoom->currentData().toDouble();
  const QSize picture = ImageEditor->PictureSize();
  // "Fit" takes the smaller of the two ratios so that both sides fit: a 512 by 128 picture in a
  // 256 by 256 box gives min(0.5, 2) = 0.5. An empty picture returns early, before the division.
  if (factor <= 0) {
    if (picture.isEmpty()) return;
    // The size the box has without scroll bars, so bars showing at the old zoom do not shrink the
    // result.
    const QSize box = ScrollBoxEditor->maximumViewportSize();
    factor = std::min(static_cast<double>(box.width()) / picture.width(),
                      static_cast<double>(box.height()) / picture.height());
  }
  ImageEditor->SetScale(factor);
}

void TextureEditorPanel::SetZoomText(const QString& text) {
  // A text not in the list is ignored and the zoom stays.
  const int index = cb_zoom->findText(text);
  if (index >= 0) cb_zoom->setCurrentIndex(index);
}

// Moves the zoom by whole list entries, up for positive steps, and scrolls so that the texel under
// anchor, a point in the viewport, stays there.
void TextureEditorPanel::StepZoom(int steps, QPoint anchor) {
  const double before = ImageEditor->Scale();
  int index = cb_zoom->currentIndex();
  if (cb_zoom->currentData().toDouble() <= 0) {
    // From "Fit": the next fixed factor beyond the fitted scale.
    index = steps > 0 ? static_cast<int>(std::size(kZoomEntries)) - 1 : 1;
    // With a fitted scale of 0.7, stepping up finds 1X, the smallest larger factor, and stepping
    // down finds 1/2X, the largest smaller one. That uses up one step, which is why steps is
    // reduced below.
    for (int i = 1; i < static_cast<int>(std::size(kZoomEntries)); ++i)
      if (steps > 0 ? kZoomEntries[i].Factor > before : kZoomEntries[i].Factor < before)
        index = steps > 0 ? std::min(index, i) : i;
    steps -= steps > 0 ? 1 : -1;
  }
  // The lower limit is 1, not 0, so stepping down ends at "1/4X" and does not come round to "Fit".
  index = std::clamp(index + steps, 1, static_cast<int>(std::size(kZoomEntries)) - 1);
  QScrollBar* h = ScrollBoxEditor->horizontalScrollBar();
  QScrollBar* v = ScrollBoxEditor->verticalScrollBar();
  // The texture point under the anchor, before the change.
  const QPointF texel = QPointF(ImageEditor->mapFrom(ScrollBoxEditor->viewport(), anchor)) / before;
  {
    // Without the block the list's handler would apply the zoom and scroll to the top left corner.
    const QSignalBlocker block(cb_zoom);
    cb_zoom->setCurrentIndex(index);
  }
  ApplyZoom();
  const double after = ImageEditor->Scale();
  // Scroll positions are whole pixels: of the two nearest, the one that leaves the same
  // texel under the anchor (rounding alone can tip it into the next one at high zoom).
  const auto place = [&](QScrollBar* bar, double point, int at, auto pictureCoordinate) {
    const int texelIndex = static_cast<int>(std::floor(point));
    // Going from 2X to 1X with point 9.5 and the anchor at 4, wanted is 5.5. Rounding gives 6,
    // which puts texel 10 under the anchor; the next try, 5, gives texel 9 as before.
    const double wanted = point * after - at;
    for (int value : {static_cast<int>(std::lround(wanted)), static_cast<int>(std::floor(wanted)),
                      static_cast<int>(std::ceil(wanted))}) {
      // Moving the bar moves the picture, so pictureCoordinate measures the real result, including
      // any limit set by the bar's range. If no value fits, the last one tried remains.
      bar->setValue(value);
      if (static_cast<int>(std::floor(pictureCoordinate() / after)) == texelIndex) return;
    }
  };
  const QPoint viewportAnchor = anchor;
  place(h, texel.x(), anchor.x(), [&] {
    return static_cast<double>(
        ImageEditor->mapFrom(ScrollBoxEditor->viewport(), viewportAnchor).x());
  });
  place(v, texel.y(), anchor.y(), [&] {
    return static_cast<double>(
        ImageEditor->mapFrom(ScrollBoxEditor->viewport(), viewportAnchor).y());
  });
}

void TextureEditorPanel::ZoomFromKeyboard(int steps) {
  // With the pointer outside the box, the middle of the box is the point that stays in place.
  StepZoom(steps, pointerInBox_.value_or(ScrollBoxEditor->viewport()->rect().center()));
}

// Keeps pointerInBox_ in viewport coordinates, whichever of the two widgets reports the position.
void TextureEditorPanel::TrackPointer(QObject* watched, QEvent* event) {
  QWidget* viewport = ScrollBoxEditor->viewport();
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
    const QPointF at = static_cast<QMouseEvent*>(event)->position();
    const QPoint inBox =
        watched == viewport ? at.toPoint() : ImageEditor->mapTo(viewport, at.toPoint());
    // A drag goes on reporting positions after the pointer has left the box; those count as
    // outside.
    pointerInBox_ = viewport->rect().contains(inBox) ? std::optional(inBox) : std::nullopt;
  } else if (event->type() == QEvent::Leave && watched == viewport) {
    pointerInBox_.reset();
  }
}

void TextureEditorPanel::SelectTool(int index) {
  // click does what the user's click does, so the editor is told and ToolChanged is emitted. An
  // unknown index, or a row hidden because the texture cannot be edited, does nothing.
  if (QAbstractButton* tool = PaintTools->button(index); tool && PaintingRow->isVisible())
    tool->click();
}

void TextureEditorPanel::StepBrushSize(int steps) {
  const int size = sb_brushsize->Value();
  // About a tenth of the size per step, so that both ends of the range are a few presses away.
  const int change = std::max(1, static_cast<int>(std::lround(size * 0.1)));
  // From 15, a step is 2 and leads to 17; from 4, a tenth rounds to 0, so the minimum of 1 applies
  // and leads to 5.
  sb_brushsize->SetValue(std::clamp(size + steps * change, 1, kMaxBrushSize));
}

// The order matters: keys are dealt with first, then the pointer is noted before panning can
// swallow the event, and only what panning leaves may start a stroke.
bool TextureEditorPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
    return SpaceEvent(watched, event) || QFrame::eventFilter(watched, event);
  if (watched == ImageEditor || watched == ScrollBoxEditor->viewport())
    TrackPointer(watched, event);
  // An event that is not part of a pan goes on to the picture's own mouse handlers.
  if (watched == ImageEditor) return PanEvent(event);
  if (watched == ScrollBoxEditor->viewport()) {
    if (PanEvent(event) || BesidePictureEvent(event)) return true;
    // "Fit" depends on the size of the box, so it is worked out again whenever that changes.
    if (event->type() == QEvent::Resize && cb_zoom->currentData().toDouble() <= 0) ApplyZoom();
    if (event->type() == QEvent::Wheel) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (wheel->modifiers() & Qt::ControlModifier) {
        const int delta = wheel->angleDelta().y();
        // One event is one zoom step, however large its delta. A wheel turned over the picture
        // arrives here too, since the picture leaves it to its parent, with the position
        // translated to the viewport.
        if (delta != 0) StepZoom(delta > 0 ? 1 : -1, wheel->position().toPoint());
        return true;
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}

bool TextureEditorPanel::PanEvent(QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress) {
    const bool pan =
        mouse->button() == Qt::MiddleButton || (mouse->button() == Qt::LeftButton && spaceHeld_);
    // A press that starts no pan is swallowed if a pan is already running, so a second button
    // cannot paint during it. Otherwise it is passed on, as is a pan button pressed in the middle
    // of a stroke.
    if (!pan || editor_.Stroking() || panFrom_) return panFrom_.has_value();
    panFrom_ = global;
    ShowPanCursor();
    return true;
  }
  if (!panFrom_) return false;
  if (type == QEvent::MouseMove) {
    // Measured in screen coordinates, because the picture moves under the pointer while panning
    // and positions inside it would shift along. The bars go the opposite way: a drag 10 pixels
    // right lowers the horizontal value by 10.
    const QPoint moved = global - *panFrom_;
    panFrom_ = global;
    QScrollBar* h = ScrollBoxEditor->horizontalScrollBar();
    QScrollBar* v = ScrollBoxEditor->verticalScrollBar();
    h->setValue(h->value() - moved.x());
    v->setValue(v->value() - moved.y());
    return true;
  }
  // On a release, buttons holds what is still pressed, so the pan ends when neither the middle nor
  // the left button remains down.
  if (!(mouse->buttons() & (Qt::MiddleButton | Qt::LeftButton))) {
    panFrom_.reset();
    ShowPanCursor();
  }
  return true;
}

// Handles the mouse on the margin around a small picture as if it were on the picture, with texels
// that can be negative or past the far edge. This lets a stroke start outside and be drawn
// inwards.
bool TextureEditorPanel::BesidePictureEvent(QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  if (!ImageEditor->isVisible() || ImageEditor->PictureSize().isEmpty()) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // The box keeps the pointer while its button is down, so a stroke begun here follows it
  // over the picture.
  const QPoint texel =
      ImageEditor->ToTexture(ImageEditor->mapFrom(ScrollBoxEditor->viewport(), mouse->position()));
  if (type == QEvent::MouseButtonPress)
    PicturePressed(texel, mouse->modifiers());
  else if (type == QEvent::MouseMove)
    PictureMoved(texel);
  else
    PictureReleased(texel);
  return true;
}

bool TextureEditorPanel::SpaceEvent(QObject* watched, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // The application filter also sees keys meant for other windows and for objects that are no
  // widgets, so the type is tested before the cast and the window after it.
  if (key->key() != Qt::Key_Space || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != window())
    return false;
  const bool press = event->type() == QEvent::KeyPress;
  // The conditions apply only to the press that begins the hold. The release is accepted wherever
  // the pointer is by then, so spaceHeld_ cannot stick because it left the box.
  if (press && !spaceHeld_) {
    // Only over the picture's box, and not while typing.
    QWidget* focus = QApplication::focusWidget();
    if (!pointerInBox_ || !isEnabled() ||
        (focus && (focus->inherits("QLineEdit") || focus->inherits("QAbstractSpinBox") ||
                   focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit"))))
      return false;
  }
  // The press was not taken, so its release belongs to the focused widget as well.
  if (!press && !spaceHeld_) return false;
  // A held key sends repeated presses and releases; they are swallowed without changing the state,
  // or the hand cursor would flicker and a pan could fail to start.
  if (!key->isAutoRepeat()) {
    spaceHeld_ = press;
    ShowPanCursor();
  }
  // The key is the pan's: it clicks no focused button meanwhile.
  return true;
}

void TextureEditorPanel::ShowPanCursor() {
  // A running pan comes before a held Space, so letting go of Space during a drag keeps the closed
  // hand until the button is released.
  const Qt::CursorShape shape = panFrom_     ? Qt::ClosedHandCursor
                                : spaceHeld_ ? Qt::OpenHandCursor
                                             : Qt::CrossCursor;
  ImageEditor->setCursor(shape);
  // The cross belongs to the picture alone; the margin goes back to its normal cursor.
  if (shape == Qt::CrossCursor)
    ScrollBoxEditor->viewport()->unsetCursor();
  else
    ScrollBoxEditor->viewport()->setCursor(shape);
}

}  // namespace korvane
