/*
 * Lets the user choose a range of levels, either of one channel beside its histogram or of the
 * three components of a colour space, and hands it out as a GreyRange or a ColourRange. On the
 * grey page the number boxes hold the range: the graph follows them, and a drag on the graph is
 * written back into them. Each channel is counted when first needed and the count kept. Code that
 * sets several boxes blocks their signals, so that listeners are not told of a half-changed range.
 */
#include "viewer/process/threshold_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/histogram_graph.h"
#include "viewer/widgets/label_column.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

/// The channels a grey range may read, in the order of the list; a grey image has one.
constexpr std::array<std::pair<pixwerk::Channel, const char*>, 4> kChannels{{
    {pixwerk::Channel::Luminance, "ids_thresholdluminance"},
    {pixwerk::Channel::Red, "ids_thresholdred"},
    {pixwerk::Channel::Green, "ids_thresholdgreen"},
    {pixwerk::Channel::Blue, "ids_thresholdblue"},
}};

// A colour space as the page offers it. Component i names row i of the boxes, which is also entry
// i of a ColourRange's low and high.
struct Space {
  pixwerk::ColourSpace space;
  const char* name;
  std::array<const char*, 3> components;
};
constexpr std::array<Space, 2> kSpaces{{
    {pixwerk::ColourSpace::Rgb, "ids_thresholdrgb", {"ids_rangered", "ids_rangegreen", "ids_rangeblue"}},
    {pixwerk::ColourSpace::Hsv, "ids_thresholdhsv", {"ids_rangehue", "ids_rangesaturation", "ids_rangevalue"}},
}};

/// HSV components are judged by the top eight bits at any depth.
constexpr int kHsvLimit = 255;

/// A level is used as it is typed: one beyond the limit is brought to it, with a word, or left to OK to refuse,
/// rather than losing its last digit.
QSpinBox* LevelSpin(int limit, int value, QWidget* parent, ThresholdPanel::BeyondRange beyondRange) {
  auto* spin = new RangeSpinBox(parent);
  // The range comes first, since a spin box holds its value to the range it has: with Qt's default
  // of 0 to 99, a value of 4095 would become 99.
  spin->setRange(0, limit);
  spin->setValue(value);
  if (beyondRange == ThresholdPanel::BeyondRange::BroughtIn) BringTypedNumberIntoRange(*spin);
  return spin;
}

}  // namespace

// The image must not be null, as it is dereferenced at once. limit_ and grey_ are worked out from
// readable_, and ReadForm is handed converted_, so the members must stay declared in an order that
// has each ready before it is used.
ThresholdPanel::ThresholdPanel(SharedImage image, QWidget* parent, BeyondRange beyondRange)
    : QWidget(parent),
      image_(std::move(image)),
      readable_(pixwerk::ReadForm(*image_, converted_)),
      limit_(pixwerk::SampleLimit(readable_)),
      grey_(readable_.Channels() == 1),
      beyondRange_(beyondRange) {
  mode_ = new QComboBox(this);
  mode_->setObjectName("thresholdmode");
  mode_->addItem(Tr("ids_thresholdgrey"));
  mode_->addItem(Tr("ids_thresholdcolour"));
  pages_ = new QStackedWidget(this);
  // The pages stand in the order of the modes, because the list's index picks the page directly
  // and CurrentMode takes 1 as colour.
  pages_->addWidget(MakeGreyPage());
  pages_->addWidget(MakeColourPage());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  modeRow_ = new QFormLayout;
  modeRow_->addRow(Tr("ids_thresholdby"), mode_);
  layout->addLayout(modeRow_);
  layout->addWidget(pages_, 1);
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
    pages_->setCurrentIndex(index);
    emit Changed();
  });
  labels_ = FormLabels(*modeRow_) + labels_;
  AlignLabels(labels_);
  // The panel opens with Otsu's range for the first channel instead of the full one, which would
  // match everything. It comes last because it needs the boxes and the graph.
  UseOtsu();
}

QWidget* ThresholdPanel::MakeGreyPage() {
  auto* page = new QWidget(this);
  channel_ = new QComboBox(page);
  channel_->setObjectName("thresholdchannel");
  for (const auto& [channel, text] : kChannels) {
    channel_->addItem(Tr(text), static_cast<int>(channel));
    if (grey_) break;  // a grey image has its level alone
  }
  channel_->setEnabled(!grey_);
  // The number of bits that holds the highest level, but at least 8: a limit of 4095 gives 12, and
  // one of 15 still gives 8.
  const int bits = std::max(8, static_cast<int>(std::bit_width(static_cast<unsigned>(limit_))));
  graph_ = new HistogramGraph(bits, page);
  graph_->SetOptions({.channel = HistogramGraph::kGrey, .greyOnly = true, .editable = true, .curvesShown = true});
  graph_->setMinimumSize(256, 120);
  low_ = LevelSpin(limit_, 0, page, beyondRange_);
  low_->setObjectName("thresholdlow");
  high_ = LevelSpin(limit_, limit_, page, beyondRange_);
  high_->setObjectName("thresholdhigh");
  auto* otsu = new QPushButton(Tr("ids_thresholdotsu"), page);
  otsu->setObjectName("otsu");
  // In a dialog a push button is auto-default and could take the Enter meant for a number box or
  // OK.
  otsu->setAutoDefault(false);
  auto* triangle = new QPushButton(Tr("ids_thresholdtriangle"), page);
  triangle->setObjectName("triangle");
  triangle->setAutoDefault(false);

  auto* form = new QFormLayout(page);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(Tr("ids_thresholdchannel"), channel_);
  form->addRow(graph_);
  auto* range = new QHBoxLayout;
  range->addWidget(low_);
  range->addWidget(new QLabel(QStringLiteral("-"), page));
  range->addWidget(high_);
  range->addStretch(1);
  range->addWidget(otsu);
  range->addWidget(triangle);
  form->addRow(Tr("ids_thresholdrange"), range);
  labels_ << FormLabels(*form);

  connect(channel_, &QComboBox::currentIndexChanged, this, &ThresholdPanel::ChannelChanged);
  connect(low_, &QSpinBox::valueChanged, this, &ThresholdPanel::GreySpinsChanged);
  connect(high_, &QSpinBox::valueChanged, this, &ThresholdPanel::GreySpinsChanged);
  // A number typed beyond the range leaves the box's value at what its first digits made, and only the text tells.
  for (QSpinBox* spin : {low_, high_})
    connect(spin->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, &ThresholdPanel::ShowRangeOnGraph);
  connect(otsu, &QPushButton::clicked, this, &ThresholdPanel::UseOtsu);
  connect(triangle, &QPushButton::clicked, this, &ThresholdPanel::UseTriangle);
  connect(graph_, &HistogramGraph::RangeDragged, this, [this](const LevelRange& dragged) {
    // Without the blocks, setting the low box would run GreySpinsChanged with the new low and the
    // old high, and push that mixed range back into the graph during the drag. One call at the end
    // tells both.
    const QSignalBlocker blockLow(low_);
    const QSignalBlocker blockHigh(high_);
    low_->setValue(dragged.low[HistogramGraph::kGrey]);
    high_->setValue(dragged.high[HistogramGraph::kGrey]);
    GreySpinsChanged();
  });
  // Called once the graph and both boxes exist, since it fills the first and reads the others.
  ChannelChanged();
  return page;
}

QWidget* ThresholdPanel::MakeColourPage() {
  auto* page = new QWidget(this);
  space_ = new QComboBox(page);
  space_->setObjectName("thresholdspace");
  for (const Space& space : kSpaces) space_->addItem(Tr(space.name));
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  labels_ << new QLabel(Tr("ids_thresholdspace"), page);
  grid->addWidget(labels_.back(), 0, 0);
  grid->addWidget(space_, 0, 1, 1, 3);
  for (int i = 0; i < 3; ++i) {
    // The rows are named after the components of the space chosen; they keep the width of the longest name, so that
    // their fields stay in the column of the others.
    auto* component = new QLabel(page);
    int widest = 0;
    for (const Space& space : kSpaces) {
      component->setText(Tr(space.components[static_cast<size_t>(i)]));
      widest = std::max(widest, component->sizeHint().width());
    }
    component->setMinimumWidth(widest);
    labels_ << component;
    grid->addWidget(component, i + 1, 0);
    colourLow_[i] = LevelSpin(limit_, 0, page, beyondRange_);
    colourHigh_[i] = LevelSpin(limit_, limit_, page, beyondRange_);
    colourLow_[i]->setObjectName(QStringLiteral("colourlow%1").arg(i));
    colourHigh_[i]->setObjectName(QStringLiteral("colourhigh%1").arg(i));
    grid->addWidget(colourLow_[i], i + 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("-"), page), i + 1, 2);
    grid->addWidget(colourHigh_[i], i + 1, 3);
    for (QSpinBox* spin : {colourLow_[i], colourHigh_[i]})
      connect(spin, &QSpinBox::valueChanged, this, &ThresholdPanel::Changed);
  }
  // Row 0 holds the space and rows 1 to 3 the components, so the empty row and column 4 take the
  // spare room and keep the fields together.
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(4, 1);
  connect(space_, &QComboBox::currentIndexChanged, this, &ThresholdPanel::SpaceChanged);
  // The labels still hold the last name measured; this call gives them the names of the space
  // chosen, and the boxes its limits.
  SpaceChanged();
  return page;
}

// Numbers of one space mean nothing in the other, so a change of space puts all three rows back to
// their full range.
void ThresholdPanel::SpaceChanged() {
  // An index of -1, a list with nothing chosen, falls back to the first space.
  const Space& space = kSpaces[static_cast<size_t>(std::max(0, space_->currentIndex()))];
  // For a 12-bit picture the boxes reach 4095 in RGB but 255 in HSV.
  const int limit = space.space == pixwerk::ColourSpace::Hsv ? kHsvLimit : limit_;
  auto* grid = static_cast<QGridLayout*>(space_->parentWidget()->layout());
  for (int i = 0; i < 3; ++i) {
    // The label is found by its place in the grid and cast unchecked, so column 0 of these rows
    // must hold nothing but the labels that MakeColourPage puts there.
    static_cast<QLabel*>(grid->itemAtPosition(i + 1, 0)->widget())->setText(Tr(space.components[i]));
    // setRange can change a value as well, so the blocks come before it. The six boxes then lead
    // to a single Changed after the loop, not one for each step.
    const QSignalBlocker blockLow(colourLow_[i]);
    const QSignalBlocker blockHigh(colourHigh_[i]);
    colourLow_[i]->setRange(0, limit);
    colourHigh_[i]->setRange(0, limit);
    colourLow_[i]->setValue(0);
    colourHigh_[i]->setValue(limit);
  }
  emit Changed();
}

const std::vector<uint64_t>& ThresholdPanel::Counts() const {
  const int channel = channel_->currentData().toInt();
  std::vector<uint64_t>& counts = counts_[static_cast<size_t>(channel)];
  // Empty means not counted yet. The panel keeps the picture it was made with, so a count stays
  // right and going back to a channel costs nothing.
  if (counts.empty()) {
    counts = pixwerk::CountLevels(readable_, QRect({}, readable_.Size()), static_cast<pixwerk::Channel>(channel));
  }
  return counts;
}

void ThresholdPanel::ChannelChanged() {
  const std::vector<uint64_t>& counts = Counts();
  const size_t levels = static_cast<size_t>(limit_) + 1;
  // The graph shows the channel as its grey curve, the one whose range is dragged.
  std::vector<float> values(levels * 4, 0.0f);
  // The graph takes four curves of equal length, and only the first is filled: a limit of 255
  // gives 1024 values, of which the last 768 stay zero. The loop ends at the shorter length, so
  // counts of another size are not overrun.
  for (size_t level = 0; level < std::min(levels, counts.size()); ++level) {
    values[level] = static_cast<float>(counts[level]);
  }
  graph_->SetData(values);
  ShowRangeOnGraph();
  emit Changed();
}

void ThresholdPanel::GreySpinsChanged() {
  ShowRangeOnGraph();
  emit Changed();
}

void ThresholdPanel::ShowRangeOnGraph() {
  // The numbers the boxes took whole: one being typed beyond the range moves no marker, nor do its first digits.
  const int low = TakenNumber(*low_);
  const int high = TakenNumber(*high_);
  // Starts from the graph's own range, so that only the grey entry changes.
  LevelRange range = graph_->Range();
  // Boxes standing the wrong way round are put in order, as in Grey: 200 and 50 mark 50 to 200.
  range.low[HistogramGraph::kGrey] = static_cast<uint16_t>(std::min(low, high));
  range.high[HistogramGraph::kGrey] = static_cast<uint16_t>(std::max(low, high));
  graph_->SetRange(range);
}

ThresholdPanel::Mode ThresholdPanel::CurrentMode() const {
  return mode_->currentIndex() == 1 ? Mode::Colour : Mode::Grey;
}

void ThresholdPanel::SetMode(Mode mode) { mode_->setCurrentIndex(mode == Mode::Colour ? 1 : 0); }

void ThresholdPanel::LockMode(Mode mode) {
  // Choosing the mode switches the page through the list's signal, so by the loop below the
  // current page is the one to keep.
  SetMode(mode);
  modeRow_->setRowVisible(mode_, false);
  // The page of the other mode never shows again, and keeps no room below this one.
  for (int i = 0; i < pages_->count(); ++i) {
    if (i != pages_->currentIndex()) pages_->widget(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  }
}

// Gives the levels in order however the boxes stand: 200 and 50 come out as 50 to 200.
pixwerk::GreyRange ThresholdPanel::Grey() const {
  return {.channel = static_cast<pixwerk::Channel>(channel_->currentData().toInt()),
          .low = std::min(low_->value(), high_->value()),
          .high = std::max(low_->value(), high_->value())};
}

void ThresholdPanel::SetGrey(const pixwerk::GreyRange& range) {
  const int item = channel_->findData(static_cast<int>(range.channel));
  // A channel missing from the list, such as red for a grey picture, leaves the current one
  // chosen. The channel is set before the levels, and its change redraws the graph for the new
  // counts.
  if (item >= 0) channel_->setCurrentIndex(item);
  {
    const QSignalBlocker blockLow(low_);
    const QSignalBlocker blockHigh(high_);
    // The boxes hold both levels to 0 and limit_, so a range made for a deeper picture is cut to
    // this one's.
    low_->setValue(range.low);
    high_->setValue(range.high);
  }
  // Called even if neither number changed, so the graph and the listeners are told once in any
  // case.
  GreySpinsChanged();
}

// Low and high go out as they stand in the boxes. They are not put in order as Grey does, so what
// a low above its high means is left to whoever reads the range.
pixwerk::ColourRange ThresholdPanel::Colour() const {
  pixwerk::ColourRange range{.space = kSpaces[static_cast<size_t>(std::max(0, space_->currentIndex()))].space};
  for (size_t i = 0; i < 3; ++i) {
    range.low[i] = colourLow_[i]->value();
    range.high[i] = colourHigh_[i]->value();
  }
  return range;
}

void ThresholdPanel::SetColour(const pixwerk::ColourRange& range) {
  const auto space = std::ranges::find(kSpaces, range.space, &Space::space);
  // The space must come first: its change runs SpaceChanged, which sets the limits and would
  // overwrite numbers entered before it.
  space_->setCurrentIndex(static_cast<int>(space - kSpaces.begin()));
  for (size_t i = 0; i < 3; ++i) {
    const QSignalBlocker blockLow(colourLow_[i]);
    const QSignalBlocker blockHigh(colourHigh_[i]);
    colourLow_[i]->setValue(range.low[i]);
    colourHigh_[i]->setValue(range.high[i]);
  }
  emit Changed();
}

// The level found belongs to the dark side, so the range begins one above it: with a limit of 255,
// level 120 gives 121 to 255. If the level is the limit itself, the minimum keeps the range at
// that one level. The channel stays as chosen.
void ThresholdPanel::UseOtsu() {
  SetGrey({.channel = Grey().channel, .low = std::min(pixwerk::OtsuLevel(Counts()) + 1, limit_), .high = limit_});
}

// Works like UseOtsu with the triangle method's level, including the step of one and the hold at
// the limit.
void ThresholdPanel::UseTriangle() {
  SetGrey({.channel = Grey().channel, .low = std::min(pixwerk::TriangleLevel(Counts()) + 1, limit_), .high = limit_});
}

QString ThresholdPanel::Describe() const {
  if (CurrentMode() == Mode::Grey) {
    // Taken from Grey, so the text shows the levels in the order they are applied, even if the
    // boxes stand the other way round.
    const pixwerk::GreyRange range = Grey();
    return QStringLiteral("%1 %2-%3").arg(channel_->currentText()).arg(range.low).arg(range.high);
  }
  const pixwerk::ColourRange range = Colour();
  return QStringLiteral("%1 %2-%3, %4-%5, %6-%7")
      .arg(space_->currentText())
      .arg(range.low[0])
      .arg(range.high[0])
      .arg(range.low[1])
      .arg(range.high[1])
      .arg(range.low[2])
      .arg(range.high[2]);
}

}  // namespace skylarq
