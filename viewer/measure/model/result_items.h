#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/measure/model/region_stats.h"

namespace skylarq {

class Mobj;

/// What a property item of the property pane edits. The numbers come back in `Mobj::ApplyPropertyEdit`.
enum class ResultItemId : uint32_t {
  MarkerSize = 0,
  PenWidth = 1,
  PenColour = 2,
  PenStyle = 3,
  FillOn = 4,
  FillColour = 5,
  StartArrow = 6,
  EndArrow = 7,
  Font = 8,
  TextColour = 9,
  TextAlignment = 10,
  OutlineOn = 11,
  AuxiliaryLines = 12,
  AuxiliaryWidth = 13,
  AuxiliaryColour = 14,
  AuxiliaryStyle = 15,
  Text = 16,
  LabelOptions = 17,
  ScaleBarFontPercent = 18,
  ScaleBarText = 19,
  BackgroundColour = 20,
  Transparent = 21,
  FontWeight = 22,
  Name = 23,
  ArrowHead = 24,
  ThreePointArrow = 25,
  Rotation = 26,
  ScaleBarPenPercent = 27,
  LabelPosition = 28,
  CircleDiameter = 29,
  CircleCentre = 30,
  ConnectionPoints = 31,
  EndStyle = 32,
  Midpoint = 33,
  Cumulative = 34,
  AngleMarker = 35,
  Cross = 36,
  ShowSubLabels = 37,
  LabelColour = 38,
  ShowMagnification = 39,
};

/// One property item: up to three values, or a text, or the 92 bytes of a font.
struct ResultItem {
  ResultItemId id{};
  std::vector<std::string> keys;  ///< the label's script columns; of a group's label, "name" too
  /// Of a group's label row: the id of its custom measurement type. Empty for an object's, which gives its type,
  /// kind and value mask in the three values.
  std::string key;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int64_t value3 = 0;
  QString text;
  QByteArray font;
};

/// An editable point of the property pane, or a list of points looked through by number.
struct PointRow {
  QString caption;
  QPoint point;
  std::vector<QPoint> list;  ///< a list's points; empty for a named point
};

/// A read-only value of the property pane.
/// What a value row shows. Rows of one kind share it: the numbered rows of two circles, an angle in each unit.
enum class ValueRowId : int {
  Length = 0,
  Area = 1,
  Angle = 2,
  Slope = 3,
  Width = 4,
  Height = 5,
  Centre = 6,
  Radius = 7,
  Diameter = 8,
  Eccentricity = 9,
  Distance = 10,
  Axes = 11,
  Position = 12,
  Point = 13,           ///< a point found or given: a foot, a crossing, a corner
  CurrentSegment = 14,  ///< the segment being drawn
  SegmentList = 15,     ///< the lengths of the segments, which the pane takes from the object
  AngleList = 16,       ///< the corners' angles, likewise
  LengthMean = 17,
  AngleMean = 18,
  AreaMean = 19,
  DiameterMean = 20,
  RadiusMean = 21,
  StdDev = 22,
  Ratio = 23,
  SegmentCount = 24,
  ProfileDegree = 25,
  Hollowness = 26,
  FlatnessRatio = 27,
  Ncr = 28,
  Script = 29,  ///< a script column's value, and a custom measurement's
};

struct ValueRow {
  /// The longest name and value that a row keeps.
  static constexpr int kMaxName = 63;
  static constexpr int kMaxValue = 127;

  ValueRowId id = ValueRowId::Length;
  const Mobj* object = nullptr;
  QString name;
  QString value;
};

/// What an object lists for the property pane; `request` says which lists are wanted.
struct ResultItems {
  static constexpr uint32_t kProperties = 1, kPoints = 2, kValues = 4;
  uint32_t request = kProperties | kPoints | kValues;
  std::vector<ResultItem> properties;
  std::vector<PointRow> points;
  std::vector<ValueRow> values;
  /// The grey-value statistics of the enclosed pixels, shown as the group of intensities.
  std::vector<RegionStats> statistics;
  /// For the rows of a custom measurement: the index of its group in the layer's list; -1 for an object's rows.
  int group = -1;

  bool Wants(uint32_t bit) const { return (request & bit) != 0; }
  void AddValue(ResultItemId id, int32_t value) { properties.push_back({.id = id, .value1 = value}); }
  void AddPair(ResultItemId id, int32_t value, int32_t second) {
    properties.push_back({.id = id, .value1 = value, .value2 = second});
  }
  void AddRange(ResultItemId id, int32_t value, int32_t minimum, int32_t maximum) {
    properties.push_back({.id = id, .value1 = value, .value2 = minimum, .value3 = maximum});
  }
  void AddText(ResultItemId id, const QString& text) { properties.push_back({.id = id, .text = text}); }
  /// A group's label row: the id of its type and the keys its label shows, copied whole and in their order.
  void AddNamedList(std::string name, std::vector<std::string> strings) {
    properties.push_back({.id = ResultItemId::LabelOptions, .keys = std::move(strings), .key = std::move(name)});
  }
  void AddPointRow(const QString& caption, QPoint point) { points.push_back({caption, point, {}}); }
  /// The points of an object given by a list of them; the pane shows one at a time. An empty list shows nothing.
  void AddPointList(std::vector<QPoint> list) { points.push_back({{}, {}, std::move(list)}); }
  void AddNameValue(const QString& name, const QString& value, ValueRowId id) {
    values.push_back({id, nullptr, name.left(ValueRow::kMaxName), value.left(ValueRow::kMaxValue)});
  }
};

}  // namespace skylarq
