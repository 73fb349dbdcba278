#include "app/editor_area.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "image/bitmap.h"

namespace korvane {

namespace {

const char* const kToolNames[] = {"Brush", "Tint", "Lighten", "Darken", "Picker"};

// The sixteen standard colours of the platform's colour buttons.
const struct {
  const char* Name;
  QRgb Value;
} kNamedColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

QIcon Swatch(const QColor& color, int size = 14) {
  QPixmap pixmap(size, size);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(Qt::darkGray);
  painter.drawRect(0, 0, size - 1, size - 1);
  return QIcon(pixmap);
}

QToolButton* NewToolButton(const QString& text, const QString& name, const QString& hint,
                           QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setAutoRaise(false);
  return button;
}

}  // namespace

ColorButton::ColorButton(QWidget* parent) : QToolButton(parent) {
  setToolTip("Select Color");
  setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(this);
  for (const auto& named : kNamedColors) {
    QColor color(named.Value);
    menu->addAction(Swatch(color), named.Name, this, [this, color] { SetColor(color); });
  }
  menu->addSeparator();
  menu->addAction("Custom Color", this, [this] {
    const QColor chosen = QColorDialog::getColor(color_, this, "Custom Color");
    if (chosen.isValid()) SetColor(chosen);
  });
  setMenu(menu);
  SetColor(Qt::black);
}

void ColorButton::SetColor(const QColor& color) {
  color_ = color;
  setIcon(Swatch(color, 16));
  emit ColorChanged(color);
}

SkinEditorPage::SkinEditorPage(QWidget* parent) : QWidget(parent) {
  setObjectName("TabSkinEditor");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  auto* header = new HeaderLabel("Skin Editor", this);
  header->setObjectName("HeaderSkinEditor");
  layout->addWidget(header);

  ArbolTexturas = new QTreeView(this);
  ArbolTexturas->setObjectName("ArbolTexturas");
  ArbolTexturas->setHeaderHidden(true);
  ArbolTexturas->setToolTip("Right-click for popup menu");
  ArbolTexturas->setContextMenuPolicy(Qt::CustomContextMenu);
  ArbolTexturas->setFrameShape(QFrame::StyledPanel);
  // The selection stays visible when the tree loses the focus.
  QPalette palette = ArbolTexturas->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  ArbolTexturas->setPalette(palette);
  layout->addWidget(ArbolTexturas, 1);

  PopupArbol = new QMenu(this);
  PopupArbol->setObjectName("PopupArbol");
  const struct {
    QAction** Target;
    const char* Caption;
    const char* Name;
    int Level;
  } items[] = {
      {&popuparbol_newskin, "New Skin...", "popuparbol_newskin", 0},
      {&popuparbol_editskin, "Edit Skin...", "popuparbol_editskin", 1},
      {&popuparbol_deleteskin, "Delete Skin", "popuparbol_deleteskin", 1},
      {&popuparbol_addtexture, "Add Texture...", "popuparbol_addtexture", 2},
      {&popuparbol_edittexture, "Edit Texture Description...", "popuparbol_edittexture", 3},
      {&popuparbol_deletetexture, "Delete Texture", "popuparbol_deletetexture", 3},
  };
  for (const auto& item : items) {
    *item.Target = PopupArbol->addAction(item.Caption);
    (*item.Target)->setObjectName(item.Name);
    (*item.Target)->setProperty("LevelTag", item.Level);
  }
  connect(ArbolTexturas, &QTreeView::customContextMenuRequested, this,
          &SkinEditorPage::ShowTreePopup);

  layout->addWidget(CreateEditorPanel());
  SetEditorDefaults();
}

QWidget* SkinEditorPage::CreateEditorPanel() {
  EditorPanel = new QFrame(this);
  EditorPanel->setObjectName("EditorPanel");
  EditorPanel->setFixedHeight(363);
  EditorPanel->setEnabled(false);
  auto* layout = new QVBoxLayout(EditorPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* header = new HeaderLabel("Texture Editor", EditorPanel);
  header->setObjectName("HeaderTextureEditor");
  layout->addWidget(header);

  ScrollBoxEditor = new QScrollArea(EditorPanel);
  ScrollBoxEditor->setObjectName("ScrollBoxEditor");
  ScrollBoxEditor->setMinimumSize(256, 256);
  ScrollBoxEditor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBoxEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBoxEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ImageEditor = new QLabel;
  ImageEditor->setObjectName("ImageEditor");
  ImageEditor->setCursor(Qt::CrossCursor);
  ImageEditor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBoxEditor->setWidget(ImageEditor);
  ScrollBoxEditor->setWidgetResizable(false);
  layout->addWidget(ScrollBoxEditor, 1);

  ToolPanel = new QWidget(EditorPanel);
  ToolPanel->setObjectName("ToolPanel");
  ToolPanel->setFixedHeight(84);
  auto* tools = new QVBoxLayout(ToolPanel);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(2);

  PaintingRow = new QWidget(ToolPanel);
  PaintingRow->setObjectName("PaintingRow");
  auto* row = new QHBoxLayout(PaintingRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  PaintTools = new QButtonGroup(this);
  PaintTools->setExclusive(true);
  for (int i = 0; i < 5; ++i) {
    // One letter keeps the row within the panel's width; the hint names the tool.
    auto* tool = NewToolButton(QString(kToolNames[i][0]), QString("tool_") + kToolNames[i],
                               kToolNames[i], PaintingRow);
    tool->setCheckable(true);
    tool->setFixedWidth(20);
    tool->setAccessibleName(kToolNames[i]);
    PaintTools->addButton(tool, i);
    row->addWidget(tool);
  }
  row->addSpacing(3);
  btn_save = NewToolButton("Save", "btn_save", "Save the Texture", PaintingRow);
  btn_revert = NewToolButton("Revert", "btn_revert", "Revert to saved texture", PaintingRow);
  btn_undo = NewToolButton("Undo", "btn_undo", "Undo last edit", PaintingRow);
  // Icons keep the row within the panel's width; the caption stays as the accessible text.
  const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogSaveButton, QStyle::SP_BrowserReload,
                                          QStyle::SP_ArrowBack};
  int i = 0;
  for (QToolButton* button : {btn_save, btn_revert, btn_undo}) {
    button->setIcon(style()->standardIcon(icons[i++]));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAccessibleName(button->text());
    row->addWidget(button);
  }
  cb_zoom = new QComboBox(PaintingRow);
  cb_zoom->setObjectName("cb_zoom");
  cb_zoom->addItems({"1X", "2X", "4X"});
  cb_zoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cb_zoom->setMinimumContentsLength(2);
  cb_zoom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  cb_zoom->setToolTip("Zoom");
  row->addWidget(cb_zoom);
  btn_color = new ColorButton(PaintingRow);
  btn_color->setObjectName("btn_color");
  row->addWidget(btn_color);
  row->addStretch(1);
  tools->addWidget(PaintingRow);

  auto* sliders = new QGridLayout;
  sliders->setContentsMargins(0, 0, 0, 0);
  sliders->setHorizontalSpacing(4);
  sliders->setVerticalSpacing(0);
  sb_brushsize = new ValueSlider("Brush size:", 1, 64, 15, ToolPanel);
  sb_brushsize->setObjectName("sb_brushsize");
  sb_brushintensity = new ValueSlider("Brush Intensity:", 1, 100, 50, ToolPanel);
  sb_brushintensity->setObjectName("sb_brushintensity");
  auto* wire = new QWidget(ToolPanel);
  auto* wireLayout = new QVBoxLayout(wire);
  wireLayout->setContentsMargins(0, 0, 0, 0);
  wireLayout->setSpacing(0);
  auto* wireLabel = new QLabel("Wire overlay:", wire);
  tbWire = new QSlider(Qt::Horizontal, wire);
  tbWire->setObjectName("tbWire");
  tbWire->setRange(0, 100);
  tbWire->setPageStep(10);
  tbWire->setTickInterval(10);
  tbWire->setTickPosition(QSlider::TicksBelow);
  wireLabel->setBuddy(tbWire);
  wireLayout->addWidget(wireLabel);
  wireLayout->addWidget(tbWire);
  sliders->addWidget(sb_brushsize, 0, 0);
  sliders->addWidget(sb_brushintensity, 1, 0);
  sliders->addWidget(wire, 0, 1, 2, 1);
  sliders->setColumnStretch(0, 3);
  sliders->setColumnStretch(1, 1);
  tools->addLayout(sliders);
  ToolPanel->hide();
  layout->addWidget(ToolPanel);
  return EditorPanel;
}

void SkinEditorPage::SetEditorDefaults() {
  btn_color->SetColor(Qt::black);
  sb_brushsize->SetValue(15);
  sb_brushintensity->SetValue(50);
  cb_zoom->setCurrentIndex(0);
  PaintTools->button(0)->setChecked(true);
}

void SkinEditorPage::SetEditable(bool editable) {
  PaintingRow->setVisible(editable);
  sb_brushsize->setVisible(editable);
  sb_brushintensity->setVisible(editable);
}

QImage BitmapToImage(const Bitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (bitmap.Format() == PixelFormat::Bits24) {
      const uint8_t* bgr = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x, bgr += 3) line[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    } else {
      for (int x = 0; x < bitmap.Width(); ++x) {
        const Rgb c = bitmap.Pixel(x, y);
        line[x] = qRgb(c.R, c.G, c.B);
      }
    }
  }
  return image;
}

void SkinEditorPage::ShowPicture(const Bitmap* image) {
  if (!image || image->Empty()) {
    ImageEditor->clear();
    ImageEditor->resize(0, 0);
    ScrollBoxEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return;
  }
  const int zoom = ZoomFactor();
  QImage picture = BitmapToImage(*image);
  if (zoom > 1) picture = picture.scaled(picture.size() * zoom);  // nearest neighbour
  ImageEditor->setPixmap(QPixmap::fromImage(picture));
  ImageEditor->resize(picture.size());
  const bool large = picture.width() > 256 || picture.height() > 256;
  const auto policy = large ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  ScrollBoxEditor->setHorizontalScrollBarPolicy(policy);
  ScrollBoxEditor->setVerticalScrollBarPolicy(policy);
}

int SkinEditorPage::ZoomFactor() const {
  return 1 << cb_zoom->currentIndex();
}

int SkinEditorPage::NodeLevel(const QModelIndex& index) {
  if (!index.isValid()) return -1;
  int level = 0;
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) ++level;
  return level;
}

void SkinEditorPage::PreparePopup(int level) {
  for (QAction* item : PopupArbol->actions())
    item->setVisible(level >= 0 && item->property("LevelTag").toInt() == level);
}

void SkinEditorPage::ShowTreePopup(const QPoint& position) {
  const QModelIndex node = ArbolTexturas->indexAt(position);
  PopupNode = node;
  const int level = NodeLevel(node);
  PreparePopup(level);
  // Empty space shows no item, so there is nothing to open.
  if (level < 0) return;
  PopupArbol->popup(ArbolTexturas->viewport()->mapToGlobal(position));
}

}  // namespace korvane
