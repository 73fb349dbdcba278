#include "app/texture_editor_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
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
#include <exception>
#include <optional>

#include "app/widgets.h"
#include "platform/dialogs.h"

namespace korvane {

namespace {

const char* const kToolNames[] = {"Brush", "Tint", "Lighten", "Darken", "Picker"};
constexpr int kPictureBox = 256;

// The sixteen standard named colours.
const struct {
  const char* Name;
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
  painter.drawRect(0, 0, size - 1, size - 1);
  return QIcon(pixmap);
}

// Small drawn icons keep the tool row within the panel's width.
QIcon ToolIcon(int tool, const QPalette& palette) {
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
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(0, 0);
}

void TexturePicture::SetPicture(const Bitmap& picture) {
  if (picture.Empty())
    image_ = QImage();
  else
    image_ = QImage(picture.Pixels().data(), picture.Width(), picture.Height(),
                    static_cast<qsizetype>(picture.Stride()), QImage::Format_BGR888)
                 .copy();
  if (size() != image_.size()) setFixedSize(image_.size());
  update();
}

void TexturePicture::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void TexturePicture::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit Pressed(at.x(), at.y());
}

void TexturePicture::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit Moved(at.x(), at.y());
}

void TexturePicture::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit Released(at.x(), at.y());
}

// ---- PaintColorButton ----

PaintColorButton::PaintColorButton(Dialogs& dialogs, QWidget* parent)
    : QToolButton(parent), dialogs_(dialogs) {
  setToolTip("Select Color");
  setAccessibleName("Select Color");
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

void PaintColorButton::SetColor(Rgb color) {
  color_ = color;
  setIcon(Swatch(QColor(color.R, color.G, color.B), 16));
}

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
  ScrollBoxEditor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBoxEditor->setWidgetResizable(false);
  ScrollBoxEditor->setBackgroundRole(QPalette::Dark);
  const int frame = 2 * ScrollBoxEditor->frameWidth();
  ScrollBoxEditor->setMinimumSize(kPictureBox + frame, kPictureBox + frame);
  ImageEditor = new TexturePicture(ScrollBoxEditor);
  ImageEditor->setObjectName("ImageEditor");
  ScrollBoxEditor->setWidget(ImageEditor);
  layout->addWidget(ScrollBoxEditor, 1);

  BuildTools();
  layout->addWidget(ToolPanel);

  editor_.OnPictureChanged = [this] { PictureChanged(); };
  editor_.OnEdited = [this] { emit Edited(); };
  editor_.OnSaved = [this](bool renamed) { emit Saved(renamed); };
  editor_.OnReverted = [this] { emit Reverted(); };
  editor_.OnColourPicked = [this](Rgb colour) { btn_color->SetColor(colour); };

  connect(ImageEditor, &TexturePicture::Pressed, this,
          [this](int x, int y) { Guarded([&] { editor_.Press(x, y); }); });
  connect(ImageEditor, &TexturePicture::Moved, this,
          [this](int x, int y) { Guarded([&] { editor_.Move(x, y); }); });
  connect(ImageEditor, &TexturePicture::Released, this,
          [this](int x, int y) { Guarded([&] { editor_.Release(x, y); }); });

  SetEditorDefaults();
  Clear();
}

TextureEditorPanel::~TextureEditorPanel() {
  // The picture wraps the core's pixels; let go of them before the core goes.
  editor_.OnPictureChanged = nullptr;
  ImageEditor->SetPicture(Bitmap());
}

void TextureEditorPanel::BuildTools() {
  ToolPanel = new QWidget(this);
  ToolPanel->setObjectName("ToolPanel");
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
    tool->setIcon(ToolIcon(i, palette()));
    tool->setCheckable(true);
    PaintTools->addButton(tool, i);
    row->addWidget(tool);
  }
  connect(PaintTools, &QButtonGroup::idClicked, this,
          [this](int id) { editor_.SetTool(static_cast<EditorTool>(id)); });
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
      SetEditable(editor_.EditableTexture());
    });
  });
  connect(btn_undo, &QToolButton::clicked, this, [this] {
    Guarded([&] {
      editor_.Undo();
      SetEditable(editor_.EditableTexture());
    });
  });
  row->addSpacing(4);

  cb_zoom = new QComboBox(PaintingRow);
  cb_zoom->setObjectName("cb_zoom");
  cb_zoom->addItems({"1X", "2X", "4X"});
  cb_zoom->setToolTip("Zoom");
  cb_zoom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cb_zoom->setMinimumWidth(cb_zoom->sizeHint().width());
  cb_zoom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(cb_zoom);
  connect(cb_zoom, &QComboBox::currentIndexChanged, this, [this](int index) {
    Guarded([&] {
      editor_.SetZoom(1 << std::max(index, 0));
      ScrollBoxEditor->horizontalScrollBar()->setValue(0);
      ScrollBoxEditor->verticalScrollBar()->setValue(0);
    });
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
  sb_brushsize = new ValueSlider("Brush size:", 1, 64, 15, ToolPanel);
  sb_brushsize->setObjectName("sb_brushsize");
  sb_brushintensity = new ValueSlider("Brush Intensity:", 1, 100, 50, ToolPanel);
  sb_brushintensity->setObjectName("sb_brushintensity");
  connect(sb_brushsize->Slider, &QSlider::valueChanged, this,
          [this](int v) { editor_.SetBrushSize(v); });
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
  sb_brushsize->SetValue(15);
  sb_brushintensity->SetValue(50);
  editor_.SetBrushSize(15);
  editor_.SetBrushIntensity(50);
  PaintTools->button(0)->setChecked(true);
  editor_.SetTool(EditorTool::Brush);
  const QSignalBlocker block(cb_zoom);
  cb_zoom->setCurrentIndex(0);
}

void TextureEditorPanel::SetTexture(TObjetoTextura* texture, const TModeloPart* section) {
  Guarded([&] {
    {
      const QSignalBlocker block(cb_zoom);
      cb_zoom->setCurrentIndex(0);
    }
    editor_.SetTexture(texture, section);
    ScrollBoxEditor->horizontalScrollBar()->setValue(0);
    ScrollBoxEditor->verticalScrollBar()->setValue(0);
    ToolPanel->setVisible(texture != nullptr);
    setEnabled(texture != nullptr);
    SetEditable(editor_.EditableTexture());
  });
}

void TextureEditorPanel::Clear() {
  {
    const QSignalBlocker block(cb_zoom);
    cb_zoom->setCurrentIndex(0);
  }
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

void TextureEditorPanel::SetEditable(bool editable) {
  PaintingRow->setVisible(editable);
  sb_brushsize->setVisible(editable);
  sb_brushintensity->setVisible(editable);
}

void TextureEditorPanel::PictureChanged() {
  ImageEditor->SetPicture(editor_.Picture());
  UpdateScrollBars();
}

void TextureEditorPanel::UpdateScrollBars() {
  // Scroll bars only for a picture wider or taller than the 256-pixel box.
  const QSize shown = ImageEditor->size();
  const Qt::ScrollBarPolicy policy = shown.width() > kPictureBox || shown.height() > kPictureBox
                                         ? Qt::ScrollBarAsNeeded
                                         : Qt::ScrollBarAlwaysOff;
  ScrollBoxEditor->setHorizontalScrollBarPolicy(policy);
  ScrollBoxEditor->setVerticalScrollBarPolicy(policy);
}

}  // namespace korvane
