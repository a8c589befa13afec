/*
 * Lets the user set an input range, a gamma and an output range for each colour or all at once,
 * beside a histogram of the area. The levels kept for each colour are what the work and the value
 * text are made from. ShowColour writes them into the boxes and the graph, and TakeControls reads
 * the boxes back. A drag in the graph goes through the boxes too, so both ways of editing end in
 * TakeControls.
 */
#include "viewer/process/levels_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/histogram_graph.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

/// The counts of luminance, red, green and blue in the area, as the graph takes them.
std::vector<float> GraphData(const ImageDib& image, const QRect& rect) {
  // The counts of each channel follow those of the one before, so this order alone tells the graph
  // which is which.
  static constexpr pixwerk::Channel kOrder[] = {pixwerk::Channel::Luminance, pixwerk::Channel::Red,
                                                pixwerk::Channel::Green, pixwerk::Channel::Blue};
  std::vector<float> values;
  for (const pixwerk::Channel channel : kOrder)
    for (const uint64_t count : pixwerk::CountLevels(image, rect, channel)) values.push_back(static_cast<float>(count));
  return values;
}

QSpinBox* LevelSpin(int top) {
  auto* spin = new RangeSpinBox;
  spin->setRange(0, top);
  return spin;
}

/// Levels go up to the top of 16-bit samples at the most.
constexpr int kDeepestBits = 16;

/// A level below 0 stands for the largest.
int Level(int value, int top) { return value < 0 ? top : value; }

}  // namespace

// The top level is 255 for 8 bits and 4095 for 12; anything deeper than 16 bits stops at 65535.
// The boxes' initialisers read top_, so it must be declared before them. The window needs a
// document with an image.
LevelsDialog::LevelsDialog(ImageWindow& window)
    : ProcessDialog(window, "ids_cmdlevels"),
      top_((1 << std::min(window.Document()->Image()->SampleBits(), kDeepestBits)) - 1),
      grey_(window.Document()->Image()->Channels() == 1),
      channel_(new QComboBox),
      graph_(new HistogramGraph(window.Document()->Image()->SampleBits())),
      inputLow_(LevelSpin(top_)),
      inputHigh_(LevelSpin(top_)),
      gamma_(new RangeDoubleSpinBox),
      outputLow_(LevelSpin(top_)),
      outputHigh_(LevelSpin(top_)) {
  // Both high ends start at the real top level for each colour, so nothing is cut off at the
  // bright end.
  for (pixwerk::Levels& levels : levels_) levels = {.inputHigh = top_, .outputHigh = top_};
  gamma_->setRange(0.1, 10);
  gamma_->setDecimals(2);
  gamma_->setSingleStep(0.05);
  channel_->addItems(ColourChoices(grey_));
  // Has to outlive image, which may refer to it.
  ImageDib converted;
  const ImageDib& image = pixwerk::ReadForm(*window.Document()->Image(), converted);
  // Counted once, when the dialog is built; changing the levels moves the markers but does not
  // count again.
  graph_->SetData(GraphData(image, pixwerk::AreaRect(image, WorkArea(window))));
  graph_->setMinimumSize(320, 160);

  Form().addRow(Tr("ids_levelschannel"), channel_);
  Form().addRow(graph_);
  Form().addRow(Tr("ids_levelsinput"), inputLow_);
  Form().addRow(QString(), inputHigh_);
  Form().addRow(Tr("ids_adjgamma"), gamma_);
  Form().addRow(Tr("ids_levelsoutput"), outputLow_);
  Form().addRow(QString(), outputHigh_);

  for (QSpinBox* spin : {inputLow_, inputHigh_, outputLow_, outputHigh_}) CheckNumber(*spin);
  CheckNumber(*gamma_);
  connect(channel_, &QComboBox::currentIndexChanged, this, &LevelsDialog::ShowColour);
  for (QSpinBox* spin : {inputLow_, inputHigh_, outputLow_, outputHigh_})
    connect(spin, &QSpinBox::valueChanged, this, &LevelsDialog::TakeControls);
  connect(gamma_, &QDoubleSpinBox::valueChanged, this, &LevelsDialog::TakeControls);
  // A number typed beyond a range leaves the box's value at what its first digits made, and only the text tells.
  for (QAbstractSpinBox* box :
       std::initializer_list<QAbstractSpinBox*>{inputLow_, inputHigh_, gamma_, outputLow_, outputHigh_})
    connect(box->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, &LevelsDialog::TakeControls);
  connect(graph_, &HistogramGraph::RangeDragged, this, [this](const LevelRange& range) {
    // With all colours chosen the red range is read, and TakeControls then gives it to all three.
    // This needs the graph to number red, green and blue as Colour() does.
    const int index = grey_ ? HistogramGraph::kGrey : (Colour() < 0 ? HistogramGraph::kRed : Colour());
    {
      // Either end alone may have moved: the levels take both once.
      const QSignalBlocker blockLow(inputLow_);
      const QSignalBlocker blockHigh(inputHigh_);
      inputLow_->setValue(range.low[index]);
      inputHigh_->setValue(range.high[index]);
    }
    // Called by hand because the blocked boxes reported nothing.
    TakeControls();
  });
  ShowColour();
  ValuesChanged();
}

int LevelsDialog::Colour() const { return ChosenColour(grey_, channel_->currentIndex()); }

void LevelsDialog::ShowColour() {
  // When all colours are chosen, the first colour's levels stand for the three.
  const pixwerk::Levels& shown = levels_[std::max(Colour(), 0)];
  {
    // Unblocked, the first setValue would run TakeControls while the other boxes still held the
    // previous colour's numbers, and those would overwrite the levels being shown.
    const QSignalBlocker blocks[] = {QSignalBlocker(inputLow_), QSignalBlocker(inputHigh_), QSignalBlocker(gamma_),
                                     QSignalBlocker(outputLow_), QSignalBlocker(outputHigh_)};
    inputLow_->setValue(shown.inputLow);
    // A stored -1 shows as the top level, 255 for an 8-bit picture, since the box itself starts at
    // 0.
    inputHigh_->setValue(Level(shown.inputHigh, top_));
    gamma_->setValue(shown.gamma);
    outputLow_->setValue(shown.outputLow);
    outputHigh_->setValue(Level(shown.outputHigh, top_));
  }
  // Starts from the graph's present options, so those not set here keep their values.
  HistogramGraph::Options options = graph_->GetOptions();
  options.editable = true;
  options.curvesShown = true;
  options.greyOnly = grey_;
  options.channel =
      grey_ ? HistogramGraph::kGrey
            : (Colour() < 0 ? HistogramGraph::kAllColours : static_cast<HistogramGraph::Selection>(Colour()));
  graph_->SetOptions(options);
  ShowRange();
}

// Hands the graph the input ranges of all colours, whichever one is chosen. A level no higher than
// top_ fits 16 bits, because top_ is at most 65535.
void LevelsDialog::ShowRange() {
  LevelRange range;
  for (int colour = 0; colour < kColours; ++colour) {
    range.low[colour] = static_cast<uint16_t>(levels_[colour].inputLow);
    range.high[colour] = static_cast<uint16_t>(Level(levels_[colour].inputHigh, top_));
  }
  // A grey picture keeps its levels in the first entry, so the grey markers follow that one.
  range.low[HistogramGraph::kGrey] = range.low[0];
  range.high[HistogramGraph::kGrey] = range.high[0];
  graph_->SetRange(range);
}

// One keystroke can bring both a text and a value signal and run this twice. The second run gives
// the same result, because all five boxes are read afresh each time.
void LevelsDialog::TakeControls() {
  // The numbers each box took whole: one being typed beyond its range moves no marker, nor do its first digits.
  SetForColour(levels_, Colour(),
               {.inputLow = TakenNumber(*inputLow_),
                .inputHigh = TakenNumber(*inputHigh_),
                .gamma = TakenNumber(*gamma_),
                .outputLow = TakenNumber(*outputLow_),
                .outputHigh = TakenNumber(*outputHigh_)});
  // The boxes show these already, and keep what is being typed.
  ShowRange();
  ValuesChanged();
}

// Unlike TakeControls, this rewrites the boxes, as the new levels come from outside them.
void LevelsDialog::SetLevels(int colour, const pixwerk::Levels& levels) {
  SetForColour(levels_, colour, levels);
  ShowColour();
  ValuesChanged();
}

// The levels are copied, so later changes leave this work alone. The depth comes from the picture
// being worked on, not from top_.
ProcessWork LevelsDialog::MakeWork() const {
  return TableWork(
      [levels = levels_](const ImageDib& image) { return pixwerk::LevelsTables(image.SampleBits(), levels); });
}

// For an 8-bit picture, input 10 to -1, gamma 1.2 and output 0 to -1 read "10-255 1.20 0-255".
QString LevelsDialog::Values() const {
  const auto text = [this](const pixwerk::Levels& levels) {
    return QStringLiteral("%1-%2 %3 %4-%5")
        .arg(levels.inputLow)
        .arg(Level(levels.inputHigh, top_))
        .arg(levels.gamma, 0, 'f', 2)
        .arg(levels.outputLow)
        .arg(Level(levels.outputHigh, top_));
  };
  return PerColourValues({text(levels_[0]), text(levels_[1]), text(levels_[2])});
}

}  // namespace skylarq
