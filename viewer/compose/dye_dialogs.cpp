/*
 * Lets the user choose a dye colour by slider, swatch or dye name, and supplies the colour helpers
 * it paints with. Input from these controls goes through Choose, which records the colour and the
 * control it came from; Show then brings the other controls in line with chosen_. The recorded
 * source tells Show which control to leave alone, so that the user's own choice is not replaced by
 * a near or equal one. The background switch disables the choosing but leaves chosen_ as it is.
 */
#include "viewer/compose/dye_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "viewer/compose/dyes/dye_list.h"
#include "viewer/compose/dyes/hue_strip.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

/// The colour a swatch shows, and the one it chooses: the red and magenta ones lean slightly off the strip's ends.
struct Swatch {
  DyeColour shown;
  DyeColour chosen;
};
// Red is in the lowest byte: 0x0300FF is red 255, green 0, blue 3.
constexpr Swatch kSwatches[] = {{0x0000FF, 0x0300FF}, {0x00FF00, 0x00FF00}, {0xFF0000, 0xFF0000}, {0x00FFFF, 0x00FFFF},
                                {0xFFFF00, 0xFFFF00}, {0xFF00FF, 0xEF00FF}, {0xFFFFFF, 0xFFFFFF}};

/// The hue circle, one column of pixels per step.
class HueStrip : public QWidget {
 public:
  explicit HueStrip(QWidget* parent) : QWidget(parent), colours_(HueStripColours()) { setMinimumHeight(16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int x = 0; x < width(); ++x) {
      // The circle is stretched or squeezed to the widget's width: the column at half the width
      // takes the colour halfway through the steps. At width zero the loop does not run, so there
      // is no division by zero.
      painter.setPen(DyeQColor(colours_[static_cast<size_t>(std::min(kHueSteps - 1, x * kHueSteps / width()))]));
      painter.drawLine(x, 0, x, height() - 1);
    }
  }

 private:
  std::array<DyeColour, kHueSteps> colours_;
};

QLabel* MakeSwatchLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setMinimumSize(48, 20);
  // Without this the label would not paint the Window colour that Paint sets in its palette.
  label->setAutoFillBackground(true);
  label->setFrameShape(QFrame::Box);
  return label;
}

void Paint(QLabel& label, DyeColour colour) {
  QPalette palette = label.palette();
  const QColor fill = DyeQColor(colour);
  palette.setColor(QPalette::Window, fill);
  // The colour's numbers are written on the colour itself, so in black or white, whichever stands out from it.
  palette.setColor(QPalette::WindowText, SwatchTextColour(fill));
  label.setPalette(palette);
}

}  // namespace

QColor DyeQColor(DyeColour colour) { return {DyeRed(colour), DyeGreen(colour), DyeBlue(colour)}; }

QColor SwatchTextColour(const QColor& fill) {
  // Rec. 601 weights: pure blue and red are dark, green and yellow light.
  constexpr int kMidLuma = 128 * 1000;
  // The weights add up to 1000, so the limit is scaled by 1000 as well and no fractions are
  // needed. Pure red gives 299 * 255 = 76245, below 128000, and gets white text; yellow gives 886
  // * 255 = 225930 and gets black.
  const int luma = 299 * fill.red() + 587 * fill.green() + 114 * fill.blue();
  return luma >= kMidLuma ? QColor(Qt::black) : QColor(Qt::white);
}

QWidget* MakeHueStrip(QWidget* parent) { return new HueStrip(parent); }

QString DyeColourText(DyeColour colour) {
  // Padding to three digits keeps the number of characters the same while the slider moves.
  const auto number = [](int value) { return QString::number(value).rightJustified(3, '0'); };
  // A single call with all the arguments fills the places in one pass, so a percent sign with a
  // digit in a translated word is not taken for a place.
  return QStringLiteral("%1: %2, %3: %4, %5: %6")
      .arg(Tr("ids_red"), number(DyeRed(colour)), Tr("ids_green"), number(DyeGreen(colour)), Tr("ids_blue"),
           number(DyeBlue(colour)));
}

SelectDyeColourDialog::SelectDyeColourDialog(const DyeChoice& initial, bool offerBackground, QWidget* parent)
    : QDialog(parent), initial_(initial.colour), chosen_(initial.colour) {
  setWindowTitle(Tr("ids_selectcolor"));
  auto* layout = new QVBoxLayout(this);
  // When the switch is not offered, background_ stays null; Background() then gives false and
  // SetBackground() does nothing.
  if (offerBackground) {
    background_ = new QCheckBox(Tr("ids_background"), this);
    layout->addWidget(background_);
  }
  layout->addWidget(MakeHueStrip(this));
  hue_ = new QSlider(Qt::Horizontal, this);
  hue_->setRange(0, kHueSteps - 1);
  layout->addWidget(hue_);

  auto* swatchRow = new QHBoxLayout;
  for (const Swatch& swatch : kSwatches) {
    auto* button = new QToolButton(this);
    button->setFixedSize(24, 24);
    QPixmap pixmap(16, 16);
    pixmap.fill(DyeQColor(swatch.shown));
    button->setIcon(pixmap);
    // The swatch is captured by copy, so the click sends its chosen colour, which can differ from
    // the one on the icon.
    connect(button, &QToolButton::clicked, this, [this, swatch] { Choose(swatch.chosen, Source::Swatch); });
    swatchRow->addWidget(button);
    swatches_.push_back(button);
  }
  swatchRow->addStretch();
  layout->addLayout(swatchRow);

  auto* grid = new QGridLayout;
  dyes_ = new QComboBox(this);
  // Every dye with a name and a colour is offered; wavelengths do not matter here.
  const DyeList list = LoadDyeList().list;
  std::vector<DyeEntry> dyes = list.dyes;
  dyes.insert(dyes.end(), list.outOfRange.begin(), list.outOfRange.end());
  // Names that are equal apart from case keep their order, with those from outOfRange after the
  // others.
  std::stable_sort(dyes.begin(), dyes.end(), [](const DyeEntry& a, const DyeEntry& b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  for (const DyeEntry& dye : dyes) dyes_->addItem(dye.name, QVariant::fromValue(dye.colour));
  grid->addWidget(new QLabel(Tr("ids_dyename"), this), 0, 0);
  grid->addWidget(dyes_, 0, 1);
  selected_ = MakeSwatchLabel(this);
  current_ = MakeSwatchLabel(this);
  grid->addWidget(new QLabel(Tr("ids_selectedcolor"), this), 1, 0);
  grid->addWidget(selected_, 1, 1);
  grid->addWidget(new QLabel(Tr("ids_currentcolor"), this), 2, 0);
  grid->addWidget(current_, 2, 1);
  layout->addLayout(grid);
  layout->addWidget(MakeDialogButtons(*this));

  if (!initial.dyeName.isEmpty()) {
    for (int i = 0; i < dyes_->count(); ++i) {
      // Name and colour both have to match. A dye whose colour in the list differs from the
      // initial one is not preselected by its name.
      if (dyes_->itemText(i).compare(initial.dyeName, Qt::CaseInsensitive) == 0 &&
          dyes_->itemData(i).value<DyeColour>() == initial.colour) {
        dyes_->setCurrentIndex(i);
        // Tells Show() to keep this entry. Otherwise it would look for the colour alone and could
        // settle on an earlier dye that has the same one.
        source_ = Source::DyeList;
        break;
      }
    }
  }
  Show();
  // Show() moves the slider with its signals blocked, so this hears the user alone.
  connect(hue_, &QSlider::valueChanged, this,
          [this](int position) { Choose(HueStripColours()[static_cast<size_t>(position)], Source::Slider); });
  // The activated signal comes from the user's choice alone, so the setCurrentIndex in Show() does
  // not lead back here.
  connect(dyes_, &QComboBox::activated, this,
          [this](int index) { Choose(dyes_->itemData(index).value<DyeColour>(), Source::DyeList); });
  if (background_) connect(background_, &QCheckBox::toggled, this, [this] { Show(); });
}

void SelectDyeColourDialog::Choose(DyeColour colour, Source source) {
  chosen_ = colour;
  source_ = source;
  Show();
}

void SelectDyeColourDialog::Show() {
  // For a colour that did not come from the list, the box shows the first dye with exactly that
  // colour, or no entry. A swatch click can therefore also give the choice a dye name.
  if (source_ != Source::DyeList) {
    int match = -1;
    for (int i = 0; i < dyes_->count() && match < 0; ++i) {
      if (dyes_->itemData(i).value<DyeColour>() == chosen_) match = i;
    }
    dyes_->setCurrentIndex(match);
  }
  // The slider is left where the user put it. For other sources it moves to the nearest hue, while
  // chosen_ keeps the exact colour; the blocker stops that move from coming back as a slider
  // choice.
  if (source_ != Source::Slider) {
    const QSignalBlocker blocker(hue_);
    hue_->setValue(NearestHuePosition(chosen_));
  }
  Paint(*selected_, chosen_);
  selected_->setToolTip(DyeColourText(chosen_));
  selected_->setText(DyeColourText(chosen_));
  Paint(*current_, initial_);
  current_->setText(DyeColourText(initial_));
  // Bright-field light is added untinted, so no colour can be chosen for it.
  const bool choosing = !background_ || !background_->isChecked();
  hue_->setEnabled(choosing);
  dyes_->setEnabled(choosing);
  for (QToolButton* swatch : swatches_) swatch->setEnabled(choosing);
}

DyeChoice SelectDyeColourDialog::Choice() const {
  // Show() has set the box to -1 when no dye has the colour, and the name is then empty.
  return {.colour = chosen_, .dyeName = dyes_->currentIndex() >= 0 ? dyes_->currentText() : QString()};
}

bool SelectDyeColourDialog::Background() const { return background_ && background_->isChecked(); }

// With enabled false, the user sees the state of the switch but cannot change it.
void SelectDyeColourDialog::SetBackground(bool checked, bool enabled) {
  if (!background_) return;
  background_->setChecked(checked);
  background_->setEnabled(enabled);
  Show();
}

std::optional<DyeChoice> SelectDyeColour(QWidget* parent, const DyeChoice& initial) {
  SelectDyeColourDialog dialog(initial, false, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

}  // namespace skylarq
