#pragma once

#include <QString>
#include <cstdint>

#include "viewer/base/settings.h"

namespace skylarq::camera {

/// An exposure time as the camera groups show it everywhere: "1s250ms", "1.25ms", "0.005ms".
QString FormatExposureTime(uint32_t microseconds);

/// Maps exposure times onto slider positions along a cube root, so that short times get as much travel as long
/// ones. The top position stands for `maximum` and gives 1 ms per position there.
class ExposureScale {
 public:
  ExposureScale(uint32_t minimum, uint32_t maximum);

  int Bottom() const { return bottom_; }
  int Top() const { return top_; }
  int ToPosition(uint32_t microseconds) const;
  /// Both ends give the camera's own limits exactly.
  uint32_t ToTime(int position) const;

 private:
  uint32_t minimum_;
  uint32_t maximum_;
  int top_;
  int bottom_;
};

/// How the viewer shows a gain: in percent of the least gain, as a ratio to it, or in decibels.
enum class GainDisplay { Percent, Ratio, Decibels };

/// The way that the user chose in the preferences; percent unless chosen otherwise.
GainDisplay ChosenGainDisplay();
/// Where that choice is kept, as a `GainDisplay`.
const Setting<int>& GainDisplaySetting();

/// A gain against the camera's least gain. Decibels are 10·ln(gain / least), not 20·log10: twice the least gain is
/// "6.93dB". A camera that reports no least gain has its gains shown as they stand.
QString FormatGain(int64_t gain, int64_t least, GainDisplay display);

/// Why a typed number was refused.
enum class EntryError { None, Empty, NotANumber, OutOfRange };

struct Entry {
  int64_t value = 0;
  EntryError error = EntryError::None;
  explicit operator bool() const { return error == EntryError::None; }
};

/// Reads a whole decimal number from a typed text, blanks around it allowed, and tests it against the range before
/// anything narrows it. An empty text is refused rather than read as 0.
Entry ReadWholeNumber(const QString& text, int64_t minimum, int64_t maximum);

/// How a typed fraction of a microsecond is dropped.
enum class Rounding { Nearest, Down };

/// Reads a time typed in milliseconds ("12.5") as microseconds within the range. Negative, infinite and
/// not-a-number inputs are refused.
Entry ReadMilliseconds(const QString& text, uint32_t minimum, uint32_t maximum, Rounding rounding = Rounding::Nearest);

/// Reads a time typed as seconds and milliseconds, both with fractions, and whole microseconds. An empty part
/// counts as 0; the error tells which part was not a number (0 seconds, 1 milliseconds, 2 microseconds).
struct TimeParts {
  Entry entry;
  int wrongPart = -1;
};
TimeParts ReadTimeParts(const QString& seconds, const QString& milliseconds, const QString& microseconds,
                        uint32_t minimum, uint32_t maximum);

/// Reads a delay typed as seconds, with a fraction, and whole milliseconds, as whole milliseconds, a fraction of one
/// dropped. An empty part counts as 0; the error tells which part was not a number (0 seconds, 1 milliseconds), or
/// that the sum passes 32 bits.
TimeParts ReadDelay(const QString& seconds, const QString& milliseconds);

/// A time in milliseconds to a tenth, or to a microsecond below a tenth, as sam devices show it: "0.005ms",
/// "0.04ms", "12.3ms", "1ms". The decimal point is the locale's.
QString FormatShortMilliseconds(uint32_t microseconds);

/// A time in milliseconds with no more digits than it needs: "1500", "0.01", "2.5".
QString FormatMilliseconds(uint32_t microseconds);

/// The text key that tells the user why an entry was refused.
const char* EntryErrorKey(EntryError error);

}  // namespace skylarq::camera
