/*
 * Turns two selected objects into result rows that relate them, such as distances, angles or sizes
 * side by side. MeasureBetweenObjects searches kPairRows for the two kinds and calls the function
 * of the matching row, turning the objects round when the row lists them the other way. That
 * function fetches optional values from both objects, returns false when one it needs is absent,
 * and writes its rows through a short-lived PairRows. PairRows does the formatting and converts
 * angles, which arrive in radians. No state is kept between calls.
 */
#include "viewer/measure/model/pair_measures.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/geometry.h"
#include "viewer/measure/model/values.h"

namespace skylarq {

namespace {

using K = MobjKind;

/// Appends the rows of one pair, with the decimals and angle unit of the first object.
class PairRows {
 public:
  // Both members are references, so a PairRows must not outlive `items` or `a`; the functions
  // below make one on the stack just before they write. The settings of the other object play no
  // part.
  PairRows(ResultItems& items, const Mobj& a) : items_(items), display_(a.Display()) {}

  void Number(const char* key, int number, double value, ValueRowId id) {
    items_.AddNameValue(Name(key, number), FormatNumber(value, display_.decimals), id);
  }
  // A missing point still gets its row, with the ids_na text in place of coordinates.
  void Point(const char* key, std::optional<QPointF> point, ValueRowId id) {
    items_.AddNameValue(Tr(key), point ? FormatPointValue(*point, display_.decimals) : Tr("ids_na"), id);
  }
  /// The angle in the user's unit, or in every unit; `key` names it, numbered when `number` is not 0.
  void Angle(double radians, int number = 0, const char* key = "ids_angle") {
    if (!display_.allAngleUnits) return Number(key, number, DisplayAngle(radians, display_), ValueRowId::Angle);
    // The loop runs over kAngleUnitFactors but also indexes kAngleUnitKeys, so the two tables must
    // have the same length and order.
    for (size_t unit = 0; unit < std::size(kAngleUnitFactors); ++unit) {
      const QString name = QStringLiteral("%1 (%2)").arg(Name(key, number), Tr(kAngleUnitKeys[unit]));
      items_.AddNameValue(name, FormatNumber(radians * kAngleUnitFactors[unit], display_.decimals), ValueRowId::Angle);
    }
  }
  /// Each value numbered, their mean and the ratio of the first to the second.
  void Compare(const char* key, double a, double b, ValueRowId id, ValueRowId meanId) {
    // For 10 and 4 this writes four rows: 10 and 4 numbered 1 and 2, then the mean 7 and the ratio
    // 2.5.
    Number(key, 1, a, id);
    Number(key, 2, b, id);
    Number("ids_avg", 0, (a + b) / 2, meanId);
    Number("ids_ratio", 0, a / b, ValueRowId::Ratio);
  }

 private:
  // Number 0 means a bare caption, so numbered rows must count from 1: number 2 gives the
  // translated key followed by `.2`.
  static QString Name(const char* key, int number) {
    return number == 0 ? Tr(key) : QStringLiteral("%1.%2").arg(Tr(key)).arg(number);
  }

  ResultItems& items_;
  const MeasureDisplay& display_;
};

using Measure = bool (*)(ResultItems& items, const Mobj& a, const Mobj& b);

// Two points as CalibratedPoints gives them, so distances taken from a Line come out in the same
// units as the centres they are measured against.
struct Line {
  QPointF start, end;
};

// The qualification is needed: this overload hides the three-argument function of the enclosing
// namespace from an unqualified call.
double DistanceToLine(QPointF point, Line line) { return skylarq::DistanceToLine(point, line.start, line.end); }

// The result is in radians. Calls without an object, as in `Angle(*line, ...)`, reach this
// function, while `rows.Angle` is the member that writes a row.
double Angle(Line first, Line second) { return AngleBetweenLines(first.start, first.end, second.start, second.end); }

/// The line of a straight line object.
std::optional<Line> LineOf(const Mobj& object) {
  // Uses the first two points and ignores further ones; an object with fewer has no line, which
  // makes the callers return false.
  const std::vector<QPointF> points = object.CalibratedPoints();
  if (points.size() < 2) return std::nullopt;
  return Line{points[0], points[1]};
}

/// The two lines of a two-line object: points 1-2 and 3-4.
std::optional<std::pair<Line, Line>> LinesOf(const Mobj& object) {
  // All four points must be there, even for callers that go on to use just the first line.
  const std::vector<QPointF> points = object.CalibratedPoints();
  if (points.size() < 4) return std::nullopt;
  return std::pair{Line{points[0], points[1]}, Line{points[2], points[3]}};
}

// Both centres are checked before anything is appended, so a false result leaves `items` as it
// was.
bool CentreDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto ca = a.Center(), cb = b.Center();
  if (!ca || !cb) return false;
  PairRows(items, a).Number("ids_sheet9", 0, PointDistance(*ca, *cb), ValueRowId::Distance);
  return true;
}

// Expects the object with the centre as `a` and the line as `b`, the order in which the table
// lists a point and a line.
bool PointLineDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto centre = a.Center();
  const auto line = LineOf(b);
  if (!centre || !line) return false;
  PairRows(items, a).Number("ids_sheet9", 0, DistanceToLine(*centre, *line), ValueRowId::Distance);
  return true;
}

// For rows that list the line first: swapping the arguments puts the centre object where
// PointLineDistance expects it.
bool CentreToLineDistance(ResultItems& items, const Mobj& a, const Mobj& b) { return PointLineDistance(items, b, a); }

/// The distances from the centre of one object to each line of the other.
bool CentreToLines(ResultItems& items, const Mobj& centreObject, const Mobj& linesObject, const Mobj& a) {
  // The roles come as separate arguments because either object of the pair can be the one with the
  // centre. `a` is passed besides them just for the display settings of the rows.
  const auto centre = centreObject.Center();
  const auto lines = LinesOf(linesObject);
  if (!centre || !lines) return false;
  PairRows rows(items, a);
  rows.Number("ids_sheet9", 1, DistanceToLine(*centre, lines->first), ValueRowId::Distance);
  rows.Number("ids_sheet9", 2, DistanceToLine(*centre, lines->second), ValueRowId::Distance);
  return true;
}

// Here `a` has the centre and `b` the two lines; LinePairToCentreDistance serves the rows that
// list them the other way.
bool CentreToLinePairDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  return CentreToLines(items, a, b, a);
}

bool LinePairToCentreDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  return CentreToLines(items, b, a, a);
}

// Row 1 is the distance to the first centre of `b` and row 2 to the second, in the order
// CenterPair gives them.
bool CentreToCirclePairDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto centre = a.Center();
  const auto pair = b.CenterPair();
  if (!centre || !pair) return false;
  PairRows rows(items, a);
  rows.Number("ids_sheet9", 1, PointDistance(*centre, pair->first), ValueRowId::Distance);
  rows.Number("ids_sheet9", 2, PointDistance(*centre, pair->second), ValueRowId::Distance);
  return true;
}

// Despite the order in the name, `a` is the line and `b` the object with two centres, as in the
// table row.
bool CirclePairToLineDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto line = LineOf(a);
  const auto pair = b.CenterPair();
  if (!line || !pair) return false;
  PairRows rows(items, a);
  rows.Number("ids_sheet9", 1, DistanceToLine(pair->first, *line), ValueRowId::Distance);
  rows.Number("ids_sheet9", 2, DistanceToLine(pair->second, *line), ValueRowId::Distance);
  return true;
}

// Compares like with like: first centre to first, second to second. The two crosswise distances
// are not reported, so the order inside each CenterPair matters.
bool CirclePairDistances(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto first = a.CenterPair(), second = b.CenterPair();
  if (!first || !second) return false;
  PairRows rows(items, a);
  rows.Number("ids_sheet9", 1, PointDistance(first->first, second->first), ValueRowId::Distance);
  rows.Number("ids_sheet9", 2, PointDistance(first->second, second->second), ValueRowId::Distance);
  return true;
}

/// Each centre of a two-circle object to each line of a two-line object.
bool CirclesToLines(ResultItems& items, const Mobj& circles, const Mobj& linesObject, const Mobj& a) {
  const auto pair = circles.CenterPair();
  const auto lines = LinesOf(linesObject);
  if (!pair || !lines) return false;
  PairRows rows(items, a);
  // The increment comes before use, because 0 would drop the number from the caption. Rows 1 and 2
  // are the first centre to the first and second line, rows 3 and 4 the second centre to the same
  // lines.
  int number = 0;
  for (const QPointF centre : {pair->first, pair->second}) {
    for (const Line& line : {lines->first, lines->second}) {
      rows.Number("ids_sheet9", ++number, DistanceToLine(centre, line), ValueRowId::Distance);
    }
  }
  return true;
}

bool CirclePairToLinePairDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  return CirclesToLines(items, a, b, a);
}

bool LinePairToCirclePairDistance(ResultItems& items, const Mobj& a, const Mobj& b) {
  return CirclesToLines(items, b, a, a);
}

// One angle, taken to the first line of `b`; the second line must exist but is not measured.
bool LineToLinePairAngle(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto line = LineOf(a);
  const auto lines = LinesOf(b);
  if (!line || !lines) return false;
  PairRows(items, a).Angle(Angle(*line, lines->first));
  return true;
}

// Unlike LineToLinePairAngle, this measures `a` against both lines of `b`, in two numbered rows.
bool LineToVerticalAngles(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto line = LineOf(a);
  const auto lines = LinesOf(b);
  if (!line || !lines) return false;
  PairRows rows(items, a);
  rows.Angle(Angle(*line, lines->first), 1);
  rows.Angle(Angle(*line, lines->second), 2);
  return true;
}

// One unnumbered row, from the first line of each object.
bool LinePairAngle(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto first = LinesOf(a), second = LinesOf(b);
  if (!first || !second) return false;
  PairRows(items, a).Angle(Angle(first->first, second->first));
  return true;
}

// The first line of `a` is the reference for both rows, and its second line is not used.
bool LinePairToVerticalAngles(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto first = LinesOf(a), second = LinesOf(b);
  if (!first || !second) return false;
  PairRows rows(items, a);
  rows.Angle(Angle(first->first, second->first), 1);
  rows.Angle(Angle(first->first, second->second), 2);
  return true;
}

/// Whether v lies between the coordinates of two ends: inclusive when the first end is the smaller, exclusive when
/// it is the larger.
bool Between(double first, double second, double v) {
  return first <= second ? v >= first && v <= second : v > second && v < first;
}

// Needs a point already on the infinite line, since it then compares a single coordinate. For a
// vertical line x says nothing about the place along it, so y decides: on (5,0)-(5,8), the point
// (5,3) passes because 3 lies between 0 and 8.
bool WithinSegment(const Line& line, QPointF point) {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  if (std::abs(line.start.x() - line.end.x()) < kEpsilon) return Between(line.start.y(), line.end.y(), point.y());
  return Between(line.start.x(), line.end.x(), point.x());
}

/// Where the two infinite lines cross, when they do and the point lies on both segments.
std::optional<QPointF> Crossing(const Line& a, const Line& b) {
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  const QPointF r = a.end - a.start, s = b.end - b.start;
  // The cross product of the two directions. It is 0 for parallel lines and for a segment of no
  // length, where the division below has no answer.
  const double det = r.x() * s.y() - r.y() * s.x();
  if (std::abs(det) <= kEpsilon) return std::nullopt;
  const QPointF d = b.start - a.start;
  // The crossing as a fraction of the way along `a`. For (0,0)-(4,4) and (0,4)-(4,0), det is -32,
  // d is (0,4) and t is -16 / -32 = 0.5, which gives the point (2,2).
  const double t = (d.x() * s.y() - d.y() * s.x()) / det;
  const QPointF point = a.start + t * r;
  // A very small determinant can still overflow the division, so the result is checked before it
  // is compared.
  if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return std::nullopt;
  if (!WithinSegment(a, point) || !WithinSegment(b, point)) return std::nullopt;
  return point;
}

// The angle and crossing rows are written for any two lines, the length rows just when both
// lengths are known. Lines that do not meet still give true, with the crossing shown as not
// available.
bool CompareLines(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto first = LineOf(a), second = LineOf(b);
  if (!first || !second) return false;
  PairRows rows(items, a);
  rows.Angle(Angle(*first, *second));
  const auto la = a.Length(), lb = b.Length();
  if (la && lb) rows.Compare("ids_sheet5", *la, *lb, ValueRowId::Length, ValueRowId::LengthMean);
  rows.Point("ids_intersection", Crossing(*first, *second), ValueRowId::Point);
  return true;
}

// The mean goes through Angle so that it gets the same unit conversion as the two values, while
// the ratio has no unit. Angles of 60 and 30 degrees give a mean of 45 and a ratio of 2.
bool CompareAngles(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto first = a.Angle(), second = b.Angle();
  if (!first || !second) return false;
  PairRows rows(items, a);
  rows.Angle(*first, 1);
  rows.Angle(*second, 2);
  rows.Angle((*first + *second) / 2, 0, "ids_avg");
  rows.Number("ids_ratio", 0, *first / *second, ValueRowId::Ratio);
  return true;
}

// Areas and perimeters are independent: each block needs its value from both objects, and one
// complete block is enough for true.
bool CompareAreasAndPerimeters(ResultItems& items, const Mobj& a, const Mobj& b) {
  PairRows rows(items, a);
  bool any = false;
  if (const auto aa = a.Area(), ab = b.Area(); aa && ab) {
    rows.Compare("ids_sheet4", *aa, *ab, ValueRowId::Area, ValueRowId::AreaMean);
    any = true;
  }
  if (const auto pa = a.Length(), pb = b.Length(); pa && pb) {
    rows.Compare("ids_perimeter", *pa, *pb, ValueRowId::Length, ValueRowId::LengthMean);
    any = true;
  }
  return any;
}

// The order of the operands sets the order of the rows, distance first. Without both centres the
// sizes are not compared at all.
bool CentreDistanceAndSizes(ResultItems& items, const Mobj& a, const Mobj& b) {
  return CentreDistance(items, a, b) && CompareAreasAndPerimeters(items, a, b);
}

// Like CentreDistanceAndSizes but with areas alone, so two circles get no perimeter rows.
bool CompareCircles(ResultItems& items, const Mobj& a, const Mobj& b) {
  if (!CentreDistance(items, a, b)) return false;
  const auto aa = a.Area(), ab = b.Area();
  if (!aa || !ab) return false;
  PairRows(items, a).Compare("ids_sheet4", *aa, *ab, ValueRowId::Area, ValueRowId::AreaMean);
  return true;
}

// Works from the two contour areas of the object; the qualified call below reaches the function of
// the same name that takes numbers.
std::optional<double> NcrOf(const Mobj& object) {
  const auto pair = object.AreaPair();
  if (!pair) return std::nullopt;
  const double ratio = skylarq::NcrOf(pair->first, pair->second);
  // A division that gave infinity or NaN counts as a missing value, so it never enters the mean or
  // the ratio in CompareNcr.
  if (!std::isfinite(ratio)) return std::nullopt;
  return ratio;
}

// Writes the mean and the ratio without the two values themselves: 0.6 and 0.4 give 0.5 and 1.5.
bool CompareNcr(ResultItems& items, const Mobj& a, const Mobj& b) {
  const auto ra = NcrOf(a), rb = NcrOf(b);
  if (!ra || !rb) return false;
  PairRows rows(items, a);
  rows.Number("ids_avg", 0, (*ra + *rb) / 2, ValueRowId::AreaMean);
  rows.Number("ids_ratio", 0, *ra / *rb, ValueRowId::Ratio);
  return true;
}

// `measure` relies on its arguments coming in the order `first`, `second`; MeasureBetweenObjects
// sees to that.
struct PairRow {
  MobjKind first;
  MobjKind second;
  Measure measure;
};

// Looked up in order, each row in either order of the pair; the function gets the row's first kind as A. Where a
// pair stands twice, the earlier row wins.
constexpr PairRow kPairRows[] = {
    {K::Point, K::Point, CentreDistance},
    {K::Point, K::Rect, CentreDistance},
    {K::Point, K::Ellipse, CentreDistance},
    {K::Point, K::Polygon, CentreDistance},
    {K::Point, K::Line, PointLineDistance},
    {K::Point, K::Parallel, CentreToLinePairDistance},
    {K::Point, K::Vertical, CentreToLinePairDistance},
    {K::Point, K::Circle, CentreDistance},
    {K::Point, K::Arc, CentreDistance},
    {K::Point, K::Annulus, CentreDistance},
    {K::Point, K::TwoCircle, CentreToCirclePairDistance},
    {K::Point, K::Parallel4, CentreToLinePairDistance},

    {K::Angle, K::Angle, CompareAngles},
    {K::Angle, K::Arc, CompareAngles},

    {K::Line, K::Line, CompareLines},
    {K::Line, K::Rect, CentreToLineDistance},
    {K::Line, K::Ellipse, CentreToLineDistance},
    {K::Line, K::Polygon, CentreToLineDistance},
    {K::Line, K::Parallel, LineToLinePairAngle},
    {K::Line, K::Vertical, LineToVerticalAngles},
    {K::Line, K::Circle, CentreToLineDistance},
    {K::Line, K::Arc, CentreToLineDistance},
    {K::Line, K::Annulus, CentreToLineDistance},
    {K::Line, K::TwoCircle, CirclePairToLineDistance},
    {K::Line, K::Parallel4, LineToLinePairAngle},

    {K::Rect, K::Rect, CentreDistanceAndSizes},
    {K::Rect, K::Ellipse, CentreDistanceAndSizes},
    {K::Rect, K::Polygon, CentreDistanceAndSizes},
    {K::Rect, K::FreePolygon, CompareAreasAndPerimeters},
    {K::Rect, K::Parallel, CentreToLinePairDistance},
    {K::Rect, K::Vertical, CentreToLinePairDistance},
    {K::Rect, K::Circle, CentreDistanceAndSizes},
    {K::Rect, K::Arc, CentreDistance},
    {K::Rect, K::Annulus, CentreDistance},
    {K::Rect, K::TwoCircle, CentreToCirclePairDistance},
    {K::Rect, K::Parallel4, CentreToLinePairDistance},

    {K::Ellipse, K::Ellipse, CentreDistanceAndSizes},
    {K::Ellipse, K::Polygon, CentreDistanceAndSizes},
    {K::Ellipse, K::FreePolygon, CompareAreasAndPerimeters},
    {K::Ellipse, K::Circle, CentreDistanceAndSizes},
    {K::Ellipse, K::Parallel, CentreToLinePairDistance},
    {K::Ellipse, K::Vertical, CentreToLinePairDistance},
    {K::Ellipse, K::Arc, CentreDistance},
    {K::Ellipse, K::Annulus, CentreDistance},
    {K::Ellipse, K::TwoCircle, CentreToCirclePairDistance},
    {K::Ellipse, K::Parallel4, CentreToLinePairDistance},

    {K::Polygon, K::Polygon, CentreDistanceAndSizes},
    {K::Polygon, K::Circle, CentreDistanceAndSizes},
    {K::Polygon, K::Parallel, CentreToLinePairDistance},
    {K::Polygon, K::Vertical, CentreToLinePairDistance},
    {K::Polygon, K::Arc, CentreDistance},
    {K::Polygon, K::Annulus, CentreDistance},
    {K::Polygon, K::TwoCircle, CentreToCirclePairDistance},
    {K::Polygon, K::Parallel4, CentreToLinePairDistance},
    {K::Polygon, K::FreePolygon, CompareAreasAndPerimeters},
    {K::Polygon, K::Ellipse, CompareAreasAndPerimeters},  // never reached: the ellipse row above matches first
    {K::Polygon, K::Rect, CompareAreasAndPerimeters},     // never reached, likewise

    {K::FreePolygon, K::FreePolygon, CompareAreasAndPerimeters},

    {K::Parallel, K::Parallel, LinePairAngle},
    {K::Parallel, K::Vertical, LinePairToVerticalAngles},
    {K::Parallel, K::Circle, LinePairToCentreDistance},
    {K::Parallel, K::Arc, LinePairToCentreDistance},
    {K::Parallel, K::Annulus, LinePairToCentreDistance},
    {K::Parallel, K::TwoCircle, LinePairToCirclePairDistance},
    {K::Parallel, K::Parallel4, LinePairAngle},

    {K::Vertical, K::Circle, LinePairToCentreDistance},
    {K::Vertical, K::Arc, LinePairToCentreDistance},
    {K::Vertical, K::Annulus, LinePairToCentreDistance},
    {K::Vertical, K::TwoCircle, LinePairToCirclePairDistance},
    {K::Vertical, K::Parallel4, LinePairToVerticalAngles},

    {K::Circle, K::Circle, CompareCircles},
    {K::Circle, K::Arc, CentreDistance},
    {K::Circle, K::Annulus, CentreDistance},
    {K::Circle, K::TwoCircle, CentreToCirclePairDistance},
    {K::Circle, K::Parallel4, CentreToLinePairDistance},
    {K::Circle, K::FreePolygon, CompareAreasAndPerimeters},

    {K::Arc, K::Arc, CompareAngles},
    {K::Arc, K::Annulus, CompareAngles},
    {K::Arc, K::TwoCircle, CentreToCirclePairDistance},
    {K::Arc, K::Parallel4, CentreToLinePairDistance},

    {K::Annulus, K::Annulus, CentreDistance},
    {K::Annulus, K::TwoCircle, CentreToCirclePairDistance},
    {K::Annulus, K::Parallel4, CentreToLinePairDistance},

    {K::TwoCircle, K::TwoCircle, CirclePairDistances},
    {K::TwoCircle, K::Parallel4, CirclePairToLinePairDistance},

    {K::Parallel4, K::Parallel4, LinePairAngle},

    {K::Ncr, K::Ncr, CompareNcr},
    {K::Ncr, K::FreeNcr, CompareNcr},
    {K::FreeNcr, K::FreeNcr, CompareNcr},
};
// Adding or removing a row stops the build until this number is changed too, so a row cannot get
// lost unnoticed.
static_assert(std::size(kPairRows) == 89);

}  // namespace

// For two objects of one kind the first test matches, so they keep the order of selection, which
// decides the numbering and which way the ratio is taken.
bool MeasureBetweenObjects(ResultItems& items, const Mobj& first, const Mobj& second) {
  const MobjKind a = first.GetKind(), b = second.GetKind();
  for (const PairRow& row : kPairRows) {
    // The first matching row is final: if its function returns false, later rows are not tried.
    if (row.first == a && row.second == b) return row.measure(items, first, second);
    // The row lists the kinds the other way round, so the objects are swapped. A line selected
    // before a point matches the Point and Line row here, and PointLineDistance gets the point as
    // `a`.
    if (row.first == b && row.second == a) return row.measure(items, second, first);
  }
  return false;
}

}  // namespace skylarq
