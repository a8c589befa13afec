#pragma once

#include <QPointF>
#include <QString>
#include <cmath>
#include <optional>
#include <utility>

#include "viewer/measure/model/values.h"

// What the sources of `Line2Mobj` share.
namespace skylarq::line2_detail {

/// The copy of the base a-b centred on p.
inline std::pair<QPointF, QPointF> ParallelThrough(QPointF a, QPointF b, QPointF p) {
  const QPointF shift = p - (a + b) / 2;
  return {a + shift, b + shift};
}

/// A value in the user's decimals; empty when there is none or it is not finite.
inline QString Number(std::optional<double> value, int decimals) {
  return value && std::isfinite(*value) ? FormatNumber(*value, decimals) : QString();
}

}  // namespace skylarq::line2_detail
