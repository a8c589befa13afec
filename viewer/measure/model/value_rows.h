#pragma once

#include <QPoint>
#include <QString>
#include <optional>

#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// Appends an object's value rows to the property pane's list, each under its translated caption and with its row
/// id; a value that the object does not offer reads "ids_na".
class ValueRows {
 public:
  ValueRows(ResultItems& items, const Mobj& object) : items_(items), object_(object) {}

  void Text(const char* key, const QString& value, ValueRowId id);
  /// A row whose value the pane lists from the object.
  void Object(const char* key, ValueRowId id);
  void PointCount(const char* key);  ///< the number of segments
  void Length(const char* key);
  void Area();
  void Centre(const char* key);
  /// The segment being drawn while the shape is created, else the list of its segments.
  void Segments(const char* key, bool creating);
  void MeanSegment(const char* key);
  void SegmentStdDev();
  /// The mean and deviation of the corners, then the corner being drawn or the list of the corners.
  void Corners(bool creating);
  /// The angle in the user's unit, or in every unit when the user asks for all of them.
  void Angles();
  /// The slope -dy/dx of a direction.
  void Slope(QPoint direction);
  /// The width and height of the object's box: whole pixels on an uncalibrated image.
  void BoxSize();

 private:
  void Number(const char* key, std::optional<double> value, ValueRowId id, double factor = 1);

  ResultItems& items_;
  const Mobj& object_;
};

}  // namespace skylarq
