#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "viewer/camera/exposure_scale.h"

namespace skylarq::camera {

// What the focus, zoom and lens groups show and read, apart from their widgets.

/// Reads a lens distance typed in millimetres ("2.5") as whole micrometres within the range, the fraction of a
/// micrometre cut off. Infinite and not-a-number entries are refused.
Entry ReadMillimetres(const QString& text, int64_t minimum, int64_t maximum);
/// Reads a zoom factor typed as a decimal ("3.5") in whole tenths within the range, the rest cut off.
Entry ReadZoomFactor(const QString& text, int64_t minimum, int64_t maximum);

/// A distance in micrometres as millimetres to a hundredth: "2.50mm"; magnitudes under 5 µm show as "0.00mm".
QString FormatMillimetres(double micrometres);
/// A zoom factor in tenths: "3.5X".
QString FormatZoomFactor(int tenths);

/// The travel of a motorised focus and the lens distances at its two ends, in micrometres.
struct FocusTravel {
  int lowest = 0;
  int highest = 0;
  int distanceAtLowest = 0;
  int distanceAtHighest = 0;

  /// Whether the distances say anything: both spans must be wider than nothing.
  bool HasDistances() const { return highest > lowest && distanceAtHighest != distanceAtLowest; }
  /// The lens distance of a position, along the line between the two ends.
  double DistanceAt(int position) const;
  /// The same in whole micrometres, rounded to the nearest, and the distance of the nearer end beyond the travel: what
  /// the distance is typed against.
  int DistanceOf(int position) const;
  /// The position whose distance is nearest to `distance`, kept within the travel.
  int PositionOf(int64_t distance) const;
};

/// The apertures of an electronic lens, as indices into the f-numbers that the viewer knows.
struct Apertures {
  int lowest = 0;   ///< the index of the widest
  int steps = 0;    ///< from the widest to the narrowest, that one left out
  int current = 0;  ///< from the widest

  /// The f-number of a step from the widest: "2.8".
  QString FNumber(int step) const;
};

/// The highest, lowest and present index that a lens reports; nothing when the range is empty or beyond the
/// f-numbers known. A present index outside the range counts as the widest.
std::optional<Apertures> AperturesOf(int highest, int lowest, int current);

/// The interval at which a held button repeats: the keyboard's repeat rate, or 4 a second when none is known.
int RepeatIntervalMs(int repeatsPerSecond);

}  // namespace skylarq::camera
