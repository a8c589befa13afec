#pragma once

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>

namespace skylarq {

inline constexpr double kMaxLatitude = 90;
inline constexpr double kMaxLongitude = 180;

/// A coordinate as `ImageInfo` holds it; 0 for one beyond its limit.
inline int32_t ToMicroDegrees(double degrees, double limit) {
  return std::abs(degrees) <= limit ? static_cast<int32_t>(std::lround(degrees * 1e6)) : 0;
}

/// What is known about an image besides its pixels. Zero and the empty text mean "not known".
struct ImageInfo {
  int32_t exposureNumerator = 0;  ///< the exposure is numerator / denominator seconds
  int32_t exposureDenominator = 0;
  uint32_t gain = 0;  ///< as the camera reports it
  int32_t binning = 0;
  float pixelWidth = 0;  ///< micrometres
  float pixelHeight = 0;
  int32_t latitude = 0;  ///< millionths of a degree, north and east positive
  int32_t longitude = 0;
  uint64_t timestamp = 0;  ///< of the frame, in microseconds
  uint32_t sequence = 0;
  bool imageIdWanted = false;
  bool monochrome = false;  ///< from a monochrome camera, so a colour image of it may be saved as grey

  QString dateTimeOriginal{};  ///< local time as 2024-03-05T14:07:09
  QString dateTimeDigitized{};
  QString model{};
  QString serialNumber{};
  QString copyright{};
  QString observer{};
  QString comment{};
  QString description{};
  QString sensorTemperature{};  ///< degrees Celsius with one decimal
  QString temperatureSetPoint{};
  QString objectName{};
  QString imageType{};
  /// The header of the FITS file it came from, in cards of 80 bytes, but for those that describe the samples: a FITS
  /// save carries it on.
  QByteArray fitsCards{};

  bool HasExposure() const { return exposureNumerator > 0 && exposureDenominator > 0; }
  double ExposureSeconds() const { return HasExposure() ? double(exposureNumerator) / exposureDenominator : 0; }

  bool operator==(const ImageInfo&) const = default;
};

}  // namespace skylarq
