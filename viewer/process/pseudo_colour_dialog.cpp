/*
 * Recolours the whole picture by its levels, through a numbered colour map or a gradient between
 * two chosen colours. The list and both colour buttons lead to MapChanged, which brings the strip
 * and the buttons into line and then calls ValuesChanged. MakeWork turns the same choice into a
 * function with its own copy of the values.
 */
#include "viewer/process/pseudo_colour_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/colour.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/colour_strip.h"

namespace skylarq {

PseudoColourDialog::PseudoColourDialog(ImageWindow& window) : ProcessDialog(window, "ids_cmdpseudocolour") {
  setObjectName("pseudocolourdialog");
  // The whole picture takes the colours, so the preview shows it whole.
  Preview().SetWorkOn(WorkOn::WholeImage);
  map_ = new QComboBox(this);
  map_->setObjectName("colourmap");
  const QStringList names = pixwerk::ColourMapNames();
  // Maps count from 1 and leave 0 to the gradient. With three maps, entries 0 to 2 carry 1 to 3,
  // and the gradient, at entry 3, carries 0.
  for (int i = 0; i < names.size(); ++i) map_->addItem(names[i], i + 1);
  map_->addItem(Tr("ids_pseudogradient"), 0);
  dark_ = new ColorButton(Qt::black, this);
  dark_->setObjectName("gradientdark");
  bright_ = new ColorButton(Qt::white, this);
  bright_->setObjectName("gradientbright");
  strip_ = new ColourStrip(this);
  auto* colours = new QHBoxLayout;
  colours->addWidget(dark_);
  colours->addWidget(bright_);
  colours->addStretch(1);
  Form().addRow(Tr("ids_pseudomap"), map_);
  Form().addRow(Tr("ids_pseudocolours"), colours);
  Form().addRow(strip_);
  connect(map_, &QComboBox::currentIndexChanged, this, &PseudoColourDialog::MapChanged);
  connect(dark_, &ColorButton::ColorChosen, this, &PseudoColourDialog::MapChanged);
  connect(bright_, &ColorButton::ColorChosen, this, &PseudoColourDialog::MapChanged);
  // The list was filled before its signal was connected, so the strip and buttons are set for the
  // first entry here.
  MapChanged();
}

int PseudoColourDialog::Map() const { return map_->currentData().toInt(); }

// An unknown number is not found, which gives -1; the first entry is then chosen rather than none.
void PseudoColourDialog::SetMap(int number) { map_->setCurrentIndex(std::max(0, map_->findData(number))); }

void PseudoColourDialog::SetGradient(const QColor& dark, const QColor& bright) {
  dark_->SetColor(dark);
  bright_->SetColor(bright);
  SetMap(0);
  // If the gradient was chosen already, SetMap changes no index and sends no signal, so the new
  // colours are shown by this call.
  MapChanged();
}

void PseudoColourDialog::MapChanged() {
  const int number = Map();
  dark_->setEnabled(number == 0);
  bright_->setEnabled(number == 0);
  if (number == 0) {
    strip_->SetGradient(dark_->Color(), bright_->Color());
  } else {
    strip_->SetTable(pixwerk::ColourMapStrip(number));
  }
  ValuesChanged();
}

ProcessWork PseudoColourDialog::MakeWork() const {
  const int number = Map();
  if (number == 0) {
    // The colours are captured by value, so later changes in the dialog do not reach work already
    // made. The area goes unused, as the whole picture is coloured.
    return [dark = dark_->Color(), bright = bright_->Color()](const ImageDib& image, const pixwerk::Area&) {
      return pixwerk::PseudoGradient(image, dark, bright);
    };
  }
  return [number](const ImageDib& image, const pixwerk::Area&) { return pixwerk::PseudoColour(image, number); };
}

QString PseudoColourDialog::Values() const {
  if (Map() != 0) return map_->currentText();
  // The starting colours read "#000000 #ffffff".
  return QStringLiteral("%1 %2").arg(dark_->Color().name(), bright_->Color().name());
}

}  // namespace skylarq
