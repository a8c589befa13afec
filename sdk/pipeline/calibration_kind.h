#pragma once

#include <array>

namespace orvex {

/// The per-pixel calibrations, in the order in which a frame meets them.
enum class CalibrationKind { FlatField, DarkField, FixedPattern };

inline constexpr std::array kCalibrationKinds{CalibrationKind::FlatField, CalibrationKind::DarkField,
                                              CalibrationKind::FixedPattern};

}  // namespace orvex
