/*
 * Holds one colour and offers others in a menu. The default action, the swatch grid and the colour
 * dialog all lead to Choose, which stores the colour through SetColor and then emits ColorChosen;
 * code that calls SetColor directly causes no signal.
 */
#include "viewer/widgets/color_button.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>
#include <array>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

constexpr int kColumns = 10;
// One hue for each of the kColumns columns; another count would shift the rows of the grid.
constexpr std::array kHues = {0, 30, 60, 90, 120, 180, 210, 240, 270, 300};
constexpr std::array kLightnesses = {0.25F, 0.5F, 0.75F};
constexpr QSize kButtonSwatch(36, 14);
constexpr QSize kGridSwatch(16, 16);

/// A row of greys, then the hues from dark to light.
QList<QColor> CommonColors() {
  QList<QColor> colors;
  // Ten greys from black to white: 0, 28, 56 and so on to 255. With three rows of hues the list
  // has 40 colours.
  for (int i = 0; i < kColumns; ++i) colors << QColor::fromHsl(0, 0, i * 255 / (kColumns - 1));
  for (const float lightness : kLightnesses) {
    for (const int hue : kHues) colors << QColor::fromHslF(static_cast<float>(hue) / 360, 1, lightness);
  }
  return colors;
}

}  // namespace

QIcon ColorSwatch(const QColor& color, QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(QColor(128, 128, 128, 160));
  // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the rectangle
  // is a pixel smaller to keep them inside the pixmap.
  painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
  return pixmap;
}

ColorButton::ColorButton(const QColor& defaultColor, QWidget* parent)
    : QPushButton(parent), default_(defaultColor.toRgb()) {
  setAutoDefault(false);
  setIconSize(kButtonSwatch);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* menu = new QMenu(this);
  defaultAction_ =
      menu->addAction(ColorSwatch(defaultColor, kGridSwatch), Tr("ids_default"), this, [this] { Choose(default_); });
  // Needs defaultAction_, which SetColor ticks or unticks.
  SetColor(defaultColor);
  auto* grid = new QWidgetAction(menu);
  grid->setDefaultWidget(MakeSwatchGrid(*menu));
  menu->addAction(grid);
  menu->addAction(Tr("ids_colorbuttonother"), this,
                  [this] { Choose(QColorDialog::getColor(color_, this, Tr("ids_color"))); });
  setMenu(menu);
}

QWidget* ColorButton::MakeSwatchGrid(QMenu& menu) {
  auto* grid = new QWidget(&menu);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(0);
  layout->setContentsMargins(6, 2, 6, 2);
  for (const QColor& color : CommonColors()) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(ColorSwatch(color, kGridSwatch));
    button->setToolTip(color.name());
    connect(button, &QToolButton::clicked, this, [this, &menu, color] {
      // A click on a button inside a widget action does not close the menu by itself.
      menu.close();
      Choose(color.toRgb());
    });
    // The count before adding is the button's position: with 12 in place, the next goes to row 1,
    // column 2.
    layout->addWidget(button, layout->count() / kColumns, layout->count() % kColumns);
  }
  return grid;
}

void ColorButton::SetColor(const QColor& color) {
  color_ = color;
  setIcon(ColorSwatch(color, kButtonSwatch));
  const bool automatic = marksAutomatic_ && IsAutomatic();
  setText(automatic ? Tr("ids_default") : QString());
  setAccessibleName(automatic ? Tr("ids_default") : color.name());
  defaultAction_->setChecked(automatic);
}

void ColorButton::MarkAutomatic() {
  marksAutomatic_ = true;
  defaultAction_->setCheckable(true);
  // Shows the text and the tick at once if the colour is already the default.
  SetColor(color_);
}

// Compares values only, so a colour picked by hand that equals the default is automatic too.
bool ColorButton::IsAutomatic() const { return color_.rgba() == default_.rgba(); }

void ColorButton::Choose(const QColor& color) {
  if (!color.isValid()) return;
  SetColor(color);
  emit ColorChosen(color);
}

}  // namespace skylarq
