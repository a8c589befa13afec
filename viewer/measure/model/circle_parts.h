#pragma once

#include <QPoint>
#include <array>
#include <numbers>
#include <optional>

#include "viewer/measure/model/geometry.h"

// What the sources of `CircleMobj` share.
namespace skylarq::circle_detail {

inline constexpr double kPi = std::numbers::pi;

/// The circle through a triple of points.
inline std::optional<CircleShape> Through(const std::array<QPoint, 3>& points) {
  return CircleFrom3Points(points[0], points[1], points[2]);
}

}  // namespace skylarq::circle_detail
