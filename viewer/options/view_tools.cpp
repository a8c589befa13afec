/*
 * Draws the grid and its guide lines over a picture, the rulers beside it, and the line and dialog
 * that calibrate it. A drag out of a ruler is turned into picture pixels and passed to the
 * window's GridOverlay, which previews it and on release changes its lines, writes them to the
 * settings and repaints. Guide lines are stored relative to the full frame and shifted by Origin()
 * whenever they are shown or hit-tested. In calibration, the line drawn on the canvas reports its
 * ends to the dialog, which recomputes the resolution and writes the line's label back.
 */
#include "viewer/options/view_tools.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/option_dialogs.h"
#include "viewer/options/options_store.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/color_button.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

namespace {

constexpr int kRulerThickness = 22;
// The least distance between labelled ruler marks, and the space left after each label, in screen pixels.
constexpr double kRulerLabelGap = 40;
constexpr double kRulerLabelPadding = 8;

Qt::PenStyle GridPenStyle() {
  constexpr std::array<Qt::PenStyle, 4> kStyles{Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  return kStyles[kGridStyle.Get()];
}

QPen GridPen() {
  QPen pen(FromColorRef(static_cast<uint32_t>(kGridColour.Get())));
  pen.setStyle(GridPenStyle());
  // A stored width below 1 is drawn as 1. The pen is cosmetic, so no painter scaling thickens it.
  pen.setWidth(std::max(1, kGridPixel.Get()));
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

// Gives the place of the region's top left corner within the full frame, by mapping the frame's
// origin back to the sensor and from there into the frame that the whole sensor would give.
// Without a region or a known sensor size there is no shift.
QPointF FullFrameOffset(const kavrel::VideoGeometry& geometry) {
  if (geometry.roi.isNull() || geometry.sensor.isEmpty()) return {};
  kavrel::VideoGeometry whole = geometry;
  whole.roi = {};
  // Both frames are binned, flipped and turned alike, so between them there is only a shift.
  return (geometry.SensorToFrame().inverted() * whole.SensorToFrame()).map(QPointF(0, 0));
}

// Returns a copy of the lines in the coordinates of the picture shown: with an offset of 100, a
// vertical line stored at 250 appears at 150. Grid entries are not shifted. The order stays that
// of `lines_`, so an index into the copy is also valid there. Values may fall outside the picture.
std::vector<GuideLine> GridOverlay::InPicture() const {
  const QPointF offset = Origin();
  std::vector<GuideLine> lines = lines_;
  for (GuideLine& line : lines) {
    if (!line.IsGrid()) line.value -= static_cast<int32_t>(std::lround(line.IsVertical() ? offset.x() : offset.y()));
  }
  return lines;
}

GridOverlay::GridOverlay(OptionsStore& store) : store_(store), mode_(static_cast<GridMode>(kGridModeSetting.Get())) {
  // Stored lines are taken up only if they fit the stored mode: the divided mode needs a grid
  // entry first, the manual mode must not have one. A setting that cannot be decoded counts as no
  // lines.
  if (mode_ == GridMode::Manual || mode_ == GridMode::Divided) {
    std::vector<GuideLine> lines = DecodeGuideLines(kGuideLinesSetting.Get()).value_or(std::vector<GuideLine>{});
    const bool gridFirst = !lines.empty() && lines.front().IsGrid();
    if (gridFirst == (mode_ == GridMode::Divided)) lines_ = std::move(lines);
  }
}

void GridOverlay::SetMode(GridMode mode) {
  // A divided grid's entries are dropped on the way to the manual mode. Single lines survive a
  // change of mode, so going from manual to automatic and back shows them again.
  if (mode == GridMode::Manual && !lines_.empty() && lines_.front().IsGrid()) lines_.clear();
  mode_ = mode;
  Store();
  Repaint();
}

void GridOverlay::SetLines(std::vector<GuideLine> lines) {
  lines_ = std::move(lines);
  // The first entry decides the mode; an empty list gives the manual mode.
  mode_ = !lines_.empty() && lines_.front().IsGrid() ? GridMode::Divided : GridMode::Manual;
  Store();
  Repaint();
}

// Both settings are written before `changed` is called, so a listener can already read the new
// state from them.
void GridOverlay::Store() const {
  kGridModeSetting.Set(static_cast<int>(mode_));
  kGuideLinesSetting.Set(EncodeGuideLines(lines_));
  if (changed) changed();
}

// The automatic grid depends on the zoom and the calibration, so it is worked out anew for each
// call rather than stored.
GridLines GridOverlay::Positions(QSize image, double pictureResolution, double zoomFactor) const {
  switch (mode_) {
    case GridMode::Auto: return AutoGridLines(image, store_.Units().PixelsPerUnit(pictureResolution), zoomFactor);
    case GridMode::Manual:
    case GridMode::Divided: return CollectGridLines(InPicture(), image, pictureResolution);
    case GridMode::None: break;
  }
  return {};
}

// Changes the preview only; the lines and settings stay as they are until EndDrag. Passing nothing
// hides the preview.
void GridOverlay::ShowDrag(std::optional<int> position, bool vertical) {
  drag_ = position;
  dragVertical_ = vertical;
  Repaint();
}

// `position` is in pixels of the picture shown, and `grabbed` is an index from LineAt or -1 for a
// new line. A position of 0 or less, or one at or past the far edge, counts as outside: it deletes
// a grabbed line and adds no new one.
void GridOverlay::EndDrag(int position, bool vertical, int grabbed, QSize image) {
  drag_.reset();
  const bool inside = position >= 1 && position < (vertical ? image.width() : image.height());
  const QPointF offset = Origin();
  // The reverse of the shift in InPicture: a drop at 150 with an offset of 100 is stored as 250.
  const int32_t stored = position + static_cast<int32_t>(std::lround(vertical ? offset.x() : offset.y()));
  if (grabbed >= 0 && grabbed < static_cast<int>(lines_.size())) {
    if (inside) {
      lines_[grabbed].value = stored;
    } else {
      lines_.erase(lines_.begin() + grabbed);
    }
  } else if (inside) {
    // The mode has to change before the line is added. SetMode clears a list that starts with a
    // grid entry, and a line added earlier would go with it.
    if (mode_ != GridMode::Manual) SetMode(GridMode::Manual);
    lines_.push_back({vertical ? GuideLine::kVertical : 0u, stored, 0});
  }
  Store();
  Repaint();
}

// `position` and `reach` are in picture pixels. The first line within reach wins, even if a later
// one is nearer. Outside the manual mode nothing can be grabbed, so a drag then starts a new line.
int GridOverlay::LineAt(double position, bool vertical, double reach) const {
  if (mode_ != GridMode::Manual) return -1;
  const std::vector<GuideLine> lines = InPicture();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].IsGrid() && lines[i].IsVertical() == vertical && std::abs(lines[i].value - position) <= reach) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Lines that lie outside the region now shown stay stored but get no mark: with an extent of 800,
// values from 0 to 799 are returned.
std::vector<int> GridOverlay::RulerMarks(bool vertical, int extent) const {
  std::vector<int> marks;
  if (mode_ != GridMode::Manual) return marks;
  for (const GuideLine& line : InPicture()) {
    if (!line.IsGrid() && line.IsVertical() == vertical && line.value >= 0 && line.value < extent) {
      marks.push_back(line.value);
    }
  }
  return marks;
}

void GridOverlay::Paint(QPainter& painter, const PaintContext& context) {
  const GridLines lines = Positions(context.imageSize, resolution, context.zoom.Factor());
  // A drag is drawn even when the mode has no lines of its own, so the first guide line can be
  // seen while it is being placed.
  if (lines.columns.empty() && lines.rows.empty() && !drag_) return;
  painter.save();
  painter.setPen(GridPen());
  const QSizeF size = QSizeF(context.imageSize) * context.zoom.Factor();
  for (int x : lines.columns)
    painter.drawLine(context.Scaled(QPointF(x, 0)), QPointF(x * context.zoom.Factor(), size.height()));
  for (int y : lines.rows)
    painter.drawLine(context.Scaled(QPointF(0, y)), QPointF(size.width(), y * context.zoom.Factor()));
  if (drag_) {
    // Positions are in picture pixels and are scaled here: 100 at a zoom of 2 is drawn at 200.
    const double at = *drag_ * context.zoom.Factor();
    painter.drawLine(dragVertical_ ? QLineF(at, 0, at, size.height()) : QLineF(0, at, size.width(), at));
  }
  painter.restore();
}

Ruler::Ruler(ImageWindow& window, OptionsStore& store, Qt::Orientation orientation)
    : QWidget(&window), window_(window), store_(store), orientation_(orientation) {
  setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  // A change of view moves the marks, while a change of unit or resolution renumbers them, so each
  // of these repaints the whole ruler.
  connect(&window.Canvas(), &ImageCanvas::ViewChanged, this, qOverload<>(&QWidget::update));
  connect(&store, &OptionsStore::UnitsChanged, this, qOverload<>(&QWidget::update));
  if (window.Document())
    connect(window.Document().get(), &ImageDocument::ResolutionChanged, this, qOverload<>(&QWidget::update));
}

QSize Ruler::sizeHint() const { return {kRulerThickness, kRulerThickness}; }

std::shared_ptr<GridOverlay> Ruler::Grid() const { return window_.Canvas().FindOverlay<GridOverlay>(); }

// Takes a point in the canvas viewport's coordinates and returns the coordinate along this ruler.
// The other one is ignored, which is why callers can pass 0 for it.
double Ruler::ToImage(QPoint point) const {
  const QPointF image = window_.Canvas().View().ToImage(QPointF(point));
  return orientation_ == Qt::Horizontal ? image.x() : image.y();
}

// Paints in layers: background, marks with labels, guide line wedges, and last the unit's box,
// which has to cover whatever runs beneath it.
void Ruler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().color(QPalette::Mid));
  const bool horizontal = orientation_ == Qt::Horizontal;
  painter.drawLine(horizontal ? QLine(0, height() - 1, width(), height() - 1)
                              : QLine(width() - 1, 0, width() - 1, height()));
  const Viewport& view = window_.Canvas().View();
  const QSize image = view.ImageSize();
  if (image.isEmpty()) return;
  const double zoom = view.GetZoom().Factor();
  const double resolution = window_.Document() ? window_.Document()->Resolution() : 0;
  const double pixelsPerUnit = store_.Units().PixelsPerUnit(resolution);
  const int extent = horizontal ? image.width() : image.height();
  painter.setPen(palette().color(QPalette::WindowText));
  QFont font = painter.font();
  font.setPointSizeF(font.pointSizeF() * 0.8);
  painter.setFont(font);
  // Labelled marks every `step` of the shown unit, with ten small marks between them. The step follows the width
  // of the labels, so that they never run into each other however far out the view is zoomed; pixels are counted
  // in whole steps.
  const double unitPixels = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
  const double extentUnits = extent / unitPixels;
  const QFontMetricsF metrics(font);
  const auto labelText = [](double value) { return QString::number(value, 'g', 6); };
  const auto labelWidth = [&](double candidate) {
    // The small addition keeps a quotient that rounding left just under a whole number from losing
    // its last mark.
    const double last = std::floor(extentUnits / candidate + 1e-9) * candidate;
    double widest = 0;
    // The last label need not be the widest: for 10 units in steps of 2.5 the labels end in 7.5
    // and 10, and 7.5 may take more room. If the picture is shorter than one step, `last` is 0 and
    // the value before it is negative, so it is measured as 0.
    for (double value : {candidate, last, last - candidate})
      widest = std::max(widest, metrics.horizontalAdvance(labelText(std::max(value, 0.0))));
    return widest;
  };
  const double step =
      RulerLabelStep(unitPixels * zoom, pixelsPerUnit > 0 ? 0 : 1, kRulerLabelGap, kRulerLabelPadding, labelWidth);
  // A step of 0 would keep `at` at 0 and the loop below might never end. Written this way, the
  // test also catches a NaN.
  if (!(step > 0)) return;
  const double stepPixels = step * unitPixels;
  const int length = horizontal ? width() : height();
  for (int k = 0;; ++k) {
    // Multiplied afresh for each mark, so that rounding errors do not add up along the ruler.
    const double at = k * stepPixels;
    if (at > extent) break;
    const QPointF screen = view.ToView(horizontal ? QPointF(at, 0) : QPointF(0, at));
    const int s = qRound(horizontal ? screen.x() : screen.y());
    if (s > length) break;
    // Small marks come before the test for `s < 0`, because a labelled mark just off the near end
    // can still have small ones in view. They are left out when a step is under 40 screen pixels,
    // which would put them less than 4 apart. `minor` stops at 9, since the tenth would be the
    // next labelled mark.
    for (int minor = 1; minor < 10 && stepPixels * zoom >= 40 && at + minor * stepPixels / 10 <= extent; ++minor) {
      const QPointF m =
          view.ToView(horizontal ? QPointF(at + minor * stepPixels / 10, 0) : QPointF(0, at + minor * stepPixels / 10));
      const int ms = qRound(horizontal ? m.x() : m.y());
      const int tick = minor == 5 ? 7 : 4;
      if (horizontal)
        painter.drawLine(ms, height() - tick, ms, height() - 1);
      else
        painter.drawLine(width() - tick, ms, width() - 1, ms);
    }
    // Skips instead of stopping, since later marks may still come into view.
    if (s < 0) continue;
    const QString text = labelText(pixelsPerUnit > 0 ? k * step : at);
    if (horizontal) {
      painter.drawLine(s, 0, s, height() - 1);
      painter.drawText(s + 2, 1, 200, height() - 4, Qt::AlignLeft | Qt::AlignTop, text);
    } else {
      painter.drawLine(0, s, width() - 1, s);
      // The turn applies to this one label; without the restore, the next mark would be drawn
      // rotated.
      painter.save();
      painter.translate(1, s + 2);
      painter.rotate(90);
      // Turned this way the tops of the letters face the marks, so the label keeps to the outer edge.
      painter.drawText(0, -width() + 4, 200, width() - 4, Qt::AlignLeft | Qt::AlignBottom, text);
      painter.restore();
    }
  }
  // A small wedge in the grid's colour where each guide line meets the ruler, to grab it by.
  if (const std::shared_ptr<GridOverlay> grid = Grid()) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FromColorRef(static_cast<uint32_t>(kGridColour.Get())));
    constexpr double kWedge = 5;
    // The ruler along the top marks the vertical lines and the one at the left the horizontal
    // ones, so `horizontal` is passed as `vertical`. On a ruler 22 high, a line at 100 on screen
    // gets a wedge from 95 to 105 at height 13, with its tip at 21, next to the picture.
    for (int position : grid->RulerMarks(horizontal, extent)) {
      const QPointF screen = view.ToView(horizontal ? QPointF(position, 0) : QPointF(0, position));
      const double s = horizontal ? screen.x() : screen.y();
      const double edge = horizontal ? height() - 1 : width() - 1;
      const QPolygonF wedge =
          horizontal ? QPolygonF({{s - kWedge, edge - kWedge * 1.6}, {s + kWedge, edge - kWedge * 1.6}, {s, edge}})
                     : QPolygonF({{edge - kWedge * 1.6, s - kWedge}, {edge - kWedge * 1.6, s + kWedge}, {edge, s}});
      painter.drawPolygon(wedge);
    }
    painter.restore();
  }
  if (pixelsPerUnit > 0) {
    painter.fillRect(horizontal ? QRect(width() - 40, 0, 40, height() - 1) : QRect(0, height() - 40, width() - 1, 40),
                     palette().window());
    painter.drawText(horizontal ? QRect(width() - 40, 0, 38, height() - 2) : QRect(0, height() - 40, width() - 2, 38),
                     Qt::AlignRight | Qt::AlignVCenter, store_.Units().Current().abbreviation);
  }
}

void Ruler::mousePressEvent(QMouseEvent* event) {
  const std::shared_ptr<GridOverlay> grid = Grid();
  if (!grid || event->button() != Qt::LeftButton || window_.Canvas().View().ImageSize().isEmpty()) return;
  // The event's own position is relative to the ruler, while ToImage needs the canvas viewport's,
  // so it goes by way of global coordinates.
  const QPoint inCanvas = window_.Canvas().viewport()->mapFromGlobal(event->globalPosition().toPoint());
  const bool vertical = orientation_ == Qt::Horizontal;
  const QPoint along = vertical ? QPoint(inCanvas.x(), 0) : QPoint(0, inCanvas.y());
  // The reach is 4 screen pixels at any zoom: at 0.5 that is 8 picture pixels. If no line is that
  // near, `grabbed_` is -1 and the release adds a new one.
  grabbed_ = grid->LineAt(ToImage(along), vertical, 4 / window_.Canvas().View().GetZoom().Factor());
  dragging_ = true;
  grid->ShowDrag(qRound(ToImage(along)), vertical);
}

void Ruler::mouseMoveEvent(QMouseEvent* event) {
  const std::shared_ptr<GridOverlay> grid = Grid();
  if (!dragging_ || !grid) return;
  const QPoint inCanvas = window_.Canvas().viewport()->mapFromGlobal(event->globalPosition().toPoint());
  const bool vertical = orientation_ == Qt::Horizontal;
  grid->ShowDrag(qRound(ToImage(vertical ? QPoint(inCanvas.x(), 0) : QPoint(0, inCanvas.y()))), vertical);
}

void Ruler::mouseReleaseEvent(QMouseEvent* event) {
  const std::shared_ptr<GridOverlay> grid = Grid();
  if (!dragging_ || !grid) return;
  dragging_ = false;
  const QPoint inCanvas = window_.Canvas().viewport()->mapFromGlobal(event->globalPosition().toPoint());
  const bool vertical = orientation_ == Qt::Horizontal;
  const double at = ToImage(vertical ? QPoint(inCanvas.x(), 0) : QPoint(0, inCanvas.y()));
  // Only a release over the picture itself places a line; the ruler's own strip lies outside it.
  const bool overPicture = window_.Canvas().viewport()->rect().contains(inCanvas);
  // The -1 for a release off the canvas fails EndDrag's range test, so dragging a grabbed line
  // back onto the ruler deletes it.
  grid->EndDrag(overPicture ? qRound(at) : -1, vertical, grabbed_, window_.Canvas().View().ImageSize());
  grabbed_ = -1;
}

// Units count from 1 and the combo's items from 0, so unit 3 is item 2. `items` must be at least
// 1, because std::clamp needs a lower bound no greater than the upper.
int CalibrationUnitItem(int currentUnit, int items) {
  // Without a calibrated unit in use, the dialog offers the unit chosen last, micrometres at first.
  const int lastChosen = kCalibrationDialogUnit.Get();
  const int unit = currentUnit >= 1 ? currentUnit : lastChosen >= 1 ? lastChosen : kCalibrationDialogUnit.Default();
  return std::clamp(unit - 1, 0, items - 1);
}

bool CalibrationEndsAreBars() {
  // China's stage micrometers are read between bars, so that is the usual style there.
  const int usual = QLocale::system().territory() == QLocale::China ? 1 : 0;
  return kCalibrationEndStyle.GetOr(usual) != 0;
}

void CalibrationLine::Paint(QPainter& painter, const PaintContext& context) {
  if (!start_ || !end_ || context.burning) return;
  painter.save();
  QPen pen(Qt::red, 2);
  pen.setCosmetic(true);
  painter.setPen(pen);
  const QPointF a = context.Scaled(*start_);
  const QPointF b = context.Scaled(*end_);
  painter.drawLine(a, b);
  // Bars across both ends help to set them on the marks of a scale; circles leave the marks in view.
  const QPointF direction = b - a;
  const double length = std::hypot(direction.x(), direction.y());
  constexpr double kEndSize = 6;
  // A line of no length, as it is right after the press, has no direction to set the bars across,
  // and the division would be by zero. For a line of (30, 40), `length` is 50 and `across` is
  // (-4.8, 3.6), which makes each bar 12 long.
  if (barEnds && length > 0) {
    const QPointF across(-direction.y() / length * kEndSize, direction.x() / length * kEndSize);
    painter.drawLine(a - across, a + across);
    painter.drawLine(b - across, b + across);
  } else if (!barEnds) {
    painter.drawEllipse(a, kEndSize / 2, kEndSize / 2);
    painter.drawEllipse(b, kEndSize / 2, kEndSize / 2);
  }
  if (!label.isEmpty()) painter.drawText((a + b) / 2 + QPointF(6, -6), label);
  painter.restore();
}

bool CalibrationLine::Press(const PointerEvent& event) {
  if (event.button != Qt::LeftButton) return false;
  // Both ends start at the pressed point, so a new press replaces the earlier line.
  start_ = end_ = event.image;
  if (changed) changed(*start_, *end_);
  Repaint();
  return true;
}

// Reads `start_` without a test, so a Press must have come first.
void CalibrationLine::Drag(const PointerEvent& event) {
  end_ = event.image;
  if (changed) changed(*start_, *end_);
  Repaint();
}

void CalibrationLine::Release(const PointerEvent& event) { Drag(event); }

CalibrationDialog::CalibrationDialog(Shell& shell, OptionsStore& store, ImageWindow& window)
    : QDialog(shell.MainWindow()), shell_(shell), store_(store), window_(&window) {
  // The dialog deletes itself when closed, so it has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(PlainText(Tr("ids_cmdcalibrate")));
  name_ = new QComboBox(this);
  name_->setEditable(true);
  name_->addItems(CommonMagnifications());
  // Adding items to an empty combo selects the first; this clears it, so OK stays disabled until a
  // name is entered or chosen.
  name_->setCurrentIndex(-1);
  name_->setObjectName("magnification");
  length_ = new QLineEdit(this);
  length_->setObjectName("length");
  unit_ = new QComboBox(this);
  unit_->setObjectName("unit");
  FillUnitCombo(*unit_, store.Units());
  unit_->setCurrentIndex(CalibrationUnitItem(store.Units().currentUnit, unit_->count()));
  pixelText_ = new QLineEdit(this);
  pixelText_->setReadOnly(true);
  resolutionText_ = new QLineEdit(this);
  resolutionText_->setReadOnly(true);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(length_, 1);
  lengthRow->addWidget(unit_);
  ends_ = new QPushButton(Tr("ids_endpoint"), this);
  ends_->setObjectName("endpoint");
  ends_->setAutoDefault(false);
  auto* endMenu = new QMenu(ends_);
  auto* endGroup = new QActionGroup(endMenu);
  for (const auto& [text, bars] : {std::pair{"ids_endnormal", false}, {"ids_endh", true}}) {
    QAction* action = endMenu->addAction(Tr(text));
    action->setCheckable(true);
    action->setChecked(bars == CalibrationEndsAreBars());
    endGroup->addAction(action);
    // The style is stored and shown at once, whether or not the dialog is later confirmed. `line_`
    // is created further down, but the menu cannot be used before the constructor has finished.
    connect(action, &QAction::triggered, this, [this, bars] {
      kCalibrationEndStyle.Set(bars ? 1 : 0);
      line_->barEnds = bars;
      if (window_) window_->Canvas().viewport()->update();
    });
  }
  ends_->setMenu(endMenu);
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(Tr("ids_calibratehint")));
  form->addRow(Tr("ids_magnification"), name_);
  form->addRow(Tr("ids_actuallength"), lengthRow);
  form->addRow(Tr("ids_pixel"), pixelText_);
  form->addRow(Tr("ids_pixelpermetre"), resolutionText_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Tr("ids_ok"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ids_cancel"));
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setText(Tr("ids_apply"));
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CalibrationDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &CalibrationDialog::Apply);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ends_);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  form->addRow(bottom);
  // Apply does nothing except set the resolution of a still picture, so it is hidden for any other
  // kind.
  const bool still = window.Document() && IsStillKind(window.Document()->Kind());
  apply_->setVisible(still);

  const auto recompute = [this] { ComputeResolution(); };
  // Connected only now that the fields are filled and the buttons exist, since ComputeResolution
  // uses them all. The call at the end of the constructor sets the first state.
  connect(length_, &QLineEdit::textChanged, this, recompute);
  connect(unit_, &QComboBox::currentIndexChanged, this, recompute);
  connect(name_, &QComboBox::currentTextChanged, this, recompute);

  line_ = std::make_shared<CalibrationLine>();
  line_->barEnds = CalibrationEndsAreBars();
  // The callback holds a bare pointer to the dialog while the canvas also holds the line, so the
  // destructor has to take the tool off the canvas.
  line_->changed = [this](QPointF from, QPointF to) { SetMeasuredLine(from, to); };
  window.Canvas().SetTool(line_);
  ComputeResolution();
}

CalibrationDialog::~CalibrationDialog() {
  // A tool that has been set since then is left in place.
  if (window_ && window_->Canvas().Tool() == line_) window_->Canvas().SetTool(nullptr);
}

void CalibrationDialog::SetMeasuredLine(QPointF from, QPointF to) {
  // A line from (0, 0) to (3, 4) measures 5 pixels. The text is rounded to three decimals, but the
  // calculation uses the full value.
  pixels_ = std::hypot(from.x() - to.x(), from.y() - to.y());
  pixelText_->setText(QString::asprintf("%.3f", pixels_));
  ComputeResolution();
}

QString CalibrationDialog::LineLabel() const {
  if (unit_->currentIndex() < 0) return {};
  // A length that cannot be parsed is shown as 0 in the label.
  const double length = ParseWholeNumber(length_->text()).value_or(0);
  return QString::asprintf("%.3f %s, %.3f %s", pixels_, qPrintable(Tr("ids_calibratedlgpixels")), length,
                           qPrintable(store_.Units().rows[unit_->currentData().toInt()].symbol));
}

// Refreshes the label, the resolution field and both buttons, and returns the resolution or -1.
// The buttons are disabled first, so each early return leaves them that way.
double CalibrationDialog::ComputeResolution() {
  ok_->setEnabled(false);
  apply_->setEnabled(false);
  if (line_) {
    line_->label = LineLabel();
    if (window_) window_->Canvas().viewport()->update();
  }
  if (unit_->currentIndex() < 0) {
    resolutionText_->clear();
    return -1;
  }
  // Stored as a unit number counted from 1, the form that CalibrationUnitItem reads back. This
  // also runs while the dialog opens.
  kCalibrationDialogUnit.Set(unit_->currentIndex() + 1);
  const CalibrationResult result =
      ComputeCalibration(pixels_, length_->text(), store_.Units().rows[unit_->currentData().toInt()].ratio);
  if (result.resolution <= 0) {
    // An empty error text means there is nothing to report, and the field is just cleared.
    resolutionText_->setText(*result.error ? Tr(result.error) : QString());
    return -1;
  }
  resolutionText_->setText(FormatDecimals(result.resolution));
  // OK also needs a name, because it saves a magnification; Apply sets only the resolution.
  ok_->setEnabled(!NormalizeMagnificationName(name_->currentText()).isEmpty());
  apply_->setEnabled(true);
  return result.resolution;
}

void CalibrationDialog::Apply() {
  const double resolution = ComputeResolution();
  // The window and its document are checked again here, as they may have changed since the dialog
  // opened.
  if (resolution > 0 && window_ && window_->Document() && IsStillKind(window_->Document()->Kind())) {
    window_->Document()->SetResolution(resolution);
  }
}

// Checks the name, then duplicates, then the resolution, then room in the table. Nothing is stored
// until all have passed, and each failure leaves the dialog open.
void CalibrationDialog::accept() {
  const QString name = NormalizeMagnificationName(name_->currentText());
  if (name.isEmpty() || name.size() > kMaxMagnificationName) {
    name_->setFocus();
    ShowError(Tr("ids_calibratedlgmagnification"));
    return;
  }
  // An existing magnification is not overwritten; the user has to choose another name.
  if (store_.Magnifications().Exists(name)) {
    name_->setFocus();
    ShowError(Tr("ids_calibratedlgmagnificationexists", name));
    return;
  }
  const double resolution = ComputeResolution();
  if (resolution <= 0) return;
  // The entry is added to a copy, so a failed Add leaves the store as it was.
  MagnificationTable table = store_.Magnifications();
  // A full table would silently lose the calibration: say so and keep the dialog open.
  if (!table.Add({name, resolution, store_.Units().rows[unit_->currentData().toInt()].symbol})) {
    ShowError(Tr("ids_magtablefull"));
    return;
  }
  store_.SetMagnifications(table);
  // Only a still picture takes on the new calibration here, along with its name; otherwise OK just
  // saves the magnification.
  if (window_ && window_->Document() && IsStillKind(window_->Document()->Kind())) {
    window_->Document()->SetResolution(resolution, name);
  }
  QDialog::accept();
}

}  // namespace skylarq
