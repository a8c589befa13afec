#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <array>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq {

inline constexpr int kManualClasses = 9;
/// The radius of a mark's circle: in screen pixels on a window, in pixels of the picture at 100 % when burnt in.
inline constexpr double kManualMarkRadius = 8;

/// A mark of a manual count: where the user clicked, and the class, 0 to 8 (shown 1 to 9).
struct ManualMark {
  QPointF at;
  int cls = 0;
  bool operator==(const ManualMark&) const = default;
};

struct ManualClass {
  QString name;
  QRgb colour = qRgb(255, 0, 0);
};

/// The marks of one picture's manual count, with the names and colours of the classes.
struct ManualCount {
  std::vector<ManualMark> marks;
  std::array<ManualClass, kManualClasses> classes = DefaultClasses();

  static std::array<ManualClass, kManualClasses> DefaultClasses();
  /// The marks of each class.
  std::array<int, kManualClasses> Counts() const;
  /// Removes the mark nearest to a point; false when there is none.
  bool RemoveNearest(QPointF at);
  /// A line for each class with marks, its name and count separated by a tab, then the total.
  QString CopyText(const QString& totalName) const;
};

/// A 24-bit copy of the picture with the marks drawn in: at 100 % a circle of `kManualMarkRadius` and the class number,
/// with lines of 1, 2 or 3 pixels by `weight`.
ImageDib BurnManualMarks(const SharedImage& image, const ManualCount& count, int scalePercent, int weight);

}  // namespace skylarq
