#pragma once

#include <QRect>
#include <QTransform>

namespace skylarq::kavrel {

/// How the frames of a source come from its sensor: cut to the region, binned, flipped, and then turned.
///
/// "Sensor" coordinates are pixels of the current resolution, upright and whole. Regions of interest and measuring
/// rectangles are given in them. "Frame" coordinates are pixels of the picture as it is shown.
struct VideoGeometry {
  QSize sensor{0, 0};       ///< the size of the current resolution; empty while it is not known
  int resolutionIndex = 0;  ///< in `Source::Resolutions`
  double sampling = 1;      ///< pixels of the largest resolution along one sensor pixel, with hardware binning
  QRect roi{};              ///< null for the whole sensor
  int binning = 1;          ///< the factor of software binning
  bool flipHorizontal = false;
  bool flipVertical = false;
  int rotation = 0;  ///< 0, 90, 180 or 270 degrees

  /// The part of the sensor that the frames show.
  QRect Region() const { return roi.isNull() ? QRect({}, sensor) : roi; }
  QSize FrameSize() const;
  /// Pixels of the largest resolution along one frame pixel. A calibration is divided by this.
  double PixelPitch() const { return sampling * binning; }

  QTransform SensorToFrame() const;
  /// From the pixels of the largest resolution, which stay on the same place of the scene whatever the resolution,
  /// binning, region, flips and turn.
  QTransform FullToFrame() const;
  QRect ToFrame(const QRect& sensorRect) const;
  /// The result lies inside `Region`.
  QRect ToSensor(const QRect& frameRect) const;

  bool operator==(const VideoGeometry&) const = default;
};

}  // namespace skylarq::kavrel
