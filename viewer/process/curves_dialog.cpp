/*
 * Edits tone curves by mouse and turns them into table work for a picture. The editor holds a copy
 * of one curve, in coordinates from 0 to 1 each way, and reports finished edits with CurveEdited.
 * The dialog then joins the editor's points with the kind and degree from its boxes, stores the
 * result for the chosen colour or all three, and shows it again. The curves in the dialog are what
 * the work and the value text are made from; the controls only show one of them.
 */
#include "viewer/process/curves_dialog.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSpinBox>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/range_spin_box.h"

namespace skylarq {
namespace {

// Wide enough that a point on the edge of the plot is drawn whole: its radius of 3.5 and half its
// outline of 1.5 come to 4.25.
constexpr double kMargin = 6;
constexpr double kPointReach = 6;  ///< screen pixels from a point that take it
constexpr double kPointRadius = 3.5;
constexpr int kGridParts = 4;  ///< the dotted lines part the plot into quarters each way
constexpr int kLeastSide = 200;

// Indexed by the curve kind, and added to the box in this order, so the order must match
// pixwerk::CurveKind.
const char* const kKindKeys[] = {"ids_curvelinear", "ids_curvesmooth", "ids_curvefit"};

}  // namespace

CurveEditor::CurveEditor(QWidget* parent) : QWidget(parent) {
  setMinimumSize(kLeastSide, kLeastSide);
  setMouseTracking(false);
}

// Emits no CurveEdited, so the dialog can call it while answering that signal without starting a
// loop.
void CurveEditor::SetCurve(const pixwerk::Curve& curve) {
  curve_ = curve;
  update();
}

QRectF CurveEditor::Plot() const { return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

// Curve y grows upwards and widget y downwards, hence the subtraction from the bottom. In a widget
// of 256 by 256 the plot runs from 6 to 250, so the point (0.5, 0.25) lands at (128, 189).
QPointF CurveEditor::ToWidget(const pixwerk::CurvePoint& point) const {
  const QRectF plot = Plot();
  return {plot.left() + point.x * plot.width(), plot.bottom() - point.y * plot.height()};
}

// The inverse of ToWidget. Clamping keeps a point dragged out of the plot on its edge.
pixwerk::CurvePoint CurveEditor::ToCurve(QPointF position) const {
  const QRectF plot = Plot();
  return {std::clamp((position.x() - plot.left()) / plot.width(), 0.0, 1.0),
          std::clamp((plot.bottom() - position.y()) / plot.height(), 0.0, 1.0)};
}

// Returns the index of the first point within reach, or -1. Where points overlap, the one added
// earliest is taken.
int CurveEditor::PointAt(QPointF position) const {
  for (size_t i = 0; i < curve_.points.size(); ++i) {
    const QPointF offset = ToWidget(curve_.points[i]) - position;
    if (std::hypot(offset.x(), offset.y()) <= kPointReach) return static_cast<int>(i);
  }
  return -1;
}

void CurveEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const QRectF plot = Plot();
  painter.setPen(QPen(palette().mid(), 1, Qt::DotLine));
  for (int step = 1; step < kGridParts; ++step) {
    const double x = plot.left() + plot.width() * step / kGridParts;
    const double y = plot.top() + plot.height() * step / kGridParts;
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  painter.setPen(palette().mid().color());
  painter.drawRect(plot);

  // Switched on only now, so that the grid and the frame keep sharp lines.
  painter.setRenderHint(QPainter::Antialiasing);
  // One sample for each pixel across. At least 2 are needed, because the loop divides by count -
  // 1.
  const int count = std::max(static_cast<int>(plot.width()), 2);
  const std::vector<double> samples = pixwerk::SampleCurve(curve_, count);
  QPainterPath path;
  for (int i = 0; i < count; ++i) {
    const QPointF point = ToWidget({static_cast<double>(i) / (count - 1), samples[i]});
    if (i == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  painter.setPen(QPen(palette().text(), 1.5));
  painter.drawPath(path);
  painter.setBrush(palette().highlight());
  for (const pixwerk::CurvePoint& point : curve_.points)
    painter.drawEllipse(ToWidget(point), kPointRadius, kPointRadius);
}

// The right button removes the point under it. The left button takes hold of a point, or adds one
// and holds it at once, so a single gesture can add and place it. At the limit of points, a click
// on an empty spot does nothing.
void CurveEditor::mousePressEvent(QMouseEvent* event) {
  const int hit = PointAt(event->position());
  if (event->button() == Qt::RightButton) {
    if (hit >= 0) {
      curve_.points.erase(curve_.points.begin() + hit);
      update();
      emit CurveEdited();
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (hit >= 0) {
    // Nothing has changed yet, so the edit is reported on release.
    dragging_ = hit;
  } else if (std::ssize(curve_.points) < pixwerk::kMaxCurvePoints) {
    // New points go to the end, not into order by x, so the index kept for dragging stays that of
    // the new point. The signal below makes the dialog set the same points again, in the same
    // order, which keeps the index right.
    curve_.points.push_back(ToCurve(event->position()));
    dragging_ = static_cast<int>(curve_.points.size()) - 1;
    update();
    emit CurveEdited();
  }
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ < 0) return;
  curve_.points[dragging_] = ToCurve(event->position());
  // Only the editor's copy changes during a drag; the dialog hears of it on release and recomputes
  // once.
  update();
}

void CurveEditor::mouseReleaseEvent(QMouseEvent*) {
  // The index is reset before the signal goes out, and a release that ends no drag reports
  // nothing.
  if (std::exchange(dragging_, -1) >= 0) emit CurveEdited();
}

// The window must have a document with an image, as both are read here without a check.
CurvesDialog::CurvesDialog(ImageWindow& window)
    : ProcessDialog(window, "ids_cmdcurves"),
      grey_(window.Document()->Image()->Channels() == 1),
      channel_(new QComboBox),
      editor_(new CurveEditor),
      kind_(new QComboBox),
      degree_(new RangeSpinBox) {
  channel_->addItems(ColourChoices(grey_));
  for (const char* key : kKindKeys) kind_->addItem(Tr(key));
  degree_->setRange(1, pixwerk::kMaxFitDegree);
  editor_->setToolTip(Tr("ids_curvehint"));
  Form().addRow(Tr("ids_levelschannel"), channel_);
  Form().addRow(editor_);
  Form().addRow(Tr("ids_curvekind"), kind_);
  Form().addRow(Tr("ids_curvedegree"), degree_);
  CheckNumber(*degree_);

  // The editor's copy may hold an outdated kind or degree, so both are taken from the boxes before
  // the curve is stored.
  const auto edited = [this] {
    pixwerk::Curve curve = editor_->Curve();
    curve.kind = static_cast<pixwerk::CurveKind>(kind_->currentIndex());
    curve.degree = degree_->value();
    SetCurve(Colour(), curve);
  };
  connect(editor_, &CurveEditor::CurveEdited, this, edited);
  connect(kind_, &QComboBox::currentIndexChanged, this, edited);
  connect(degree_, &QSpinBox::valueChanged, this, edited);
  connect(channel_, &QComboBox::currentIndexChanged, this, &CurvesDialog::ShowColour);
  ShowColour();
  ValuesChanged();
}

int CurvesDialog::Colour() const { return ChosenColour(grey_, channel_->currentIndex()); }

void CurvesDialog::ShowColour() {
  // When all colours are chosen, Colour() is below 0 and the first curve stands for the three.
  const pixwerk::Curve& shown = curves_[std::max(Colour(), 0)];
  // Without the blockers, setting the kind would run the edit handler while the degree box still
  // held the previous colour's number, and store that number in the curve being shown.
  const QSignalBlocker blockKind(kind_);
  const QSignalBlocker blockDegree(degree_);
  editor_->SetCurve(shown);
  kind_->setCurrentIndex(static_cast<int>(shown.kind));
  degree_->setValue(shown.degree);
  degree_->setEnabled(shown.kind == pixwerk::CurveKind::Fit);
}

// The colour given need not be the one chosen in the box; the controls go on showing the chosen
// one.
void CurvesDialog::SetCurve(int colour, const pixwerk::Curve& curve) {
  SetForColour(curves_, colour, curve);
  ShowColour();
  ValuesChanged();
}

// The curves are copied, so later edits do not alter work already handed out. The tables are made
// to the sample depth of the picture being worked on.
ProcessWork CurvesDialog::MakeWork() const {
  return TableWork(
      [curves = curves_](const ImageDib& image) { return pixwerk::CurveTables(image.SampleBits(), curves); });
}

QString CurvesDialog::Values() const {
  const auto text = [](const pixwerk::Curve& curve) {
    // From left to right, whatever order they were added in.
    std::vector<pixwerk::CurvePoint> sorted = curve.points;
    // Sorts a copy, so the editor's indices are untouched. Points with equal x keep the order they
    // were added in.
    std::ranges::stable_sort(sorted, {}, &pixwerk::CurvePoint::x);
    QStringList points;
    for (const pixwerk::CurvePoint& point : sorted)
      points << QStringLiteral("%1/%2").arg(point.x, 0, 'f', 2).arg(point.y, 0, 'f', 2);
    QString kind = Tr(kKindKeys[static_cast<int>(curve.kind)]).remove(QLatin1Char('&'));
    // The degree shapes only a fitted curve, so only there is it named: degree 3 puts " 3" after
    // the kind.
    if (curve.kind == pixwerk::CurveKind::Fit) kind += QLatin1Char(' ') + QString::number(curve.degree);
    return kind + QLatin1Char(' ') + points.join(QLatin1Char(' '));
  };
  return PerColourValues({text(curves_[0]), text(curves_[1]), text(curves_[2])});
}

}  // namespace skylarq
