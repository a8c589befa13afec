#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace skylarq::camera {

/// Longest exposures from this on are typed as seconds, milliseconds and microseconds.
inline constexpr uint32_t kTypedSecondsFrom = 10'000'000;

/// Asks for an exposure time in microseconds within the range, typed in milliseconds to a microsecond, or as
/// seconds, milliseconds and microseconds when the range reaches `kTypedSecondsFrom`; nothing when the user cancels.
/// Refusals keep the box open.
std::optional<uint32_t> AskExposureTime(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value);
/// The same in milliseconds with no more digits than needed, fractions of a microsecond dropped, as sam devices
/// take it.
std::optional<uint32_t> AskShortExposureTime(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value);
/// Asks for a whole time in milliseconds, for devices that count so.
std::optional<uint32_t> AskWholeMilliseconds(QWidget* parent, uint32_t minimum, uint32_t maximum, uint32_t value);
/// Asks for a delay as seconds, which may have a fraction, and milliseconds; the answer in whole milliseconds.
std::optional<uint32_t> AskDelay(QWidget* parent, uint32_t valueMs);
/// Asks for a whole number of milliseconds between two events, such as the rounds of continuous white balance.
std::optional<uint32_t> AskInterval(QWidget* parent, const QString& title, uint32_t minimum, uint32_t maximum,
                                    uint32_t value);
std::optional<int64_t> AskGain(QWidget* parent, int64_t minimum, int64_t maximum, int64_t value);

/// Asks for a lens distance typed in millimetres, within a range in micrometres; the answer in micrometres.
std::optional<int> AskLensDistance(QWidget* parent, int minimum, int maximum, int value);
/// Asks for a position of a focus motor in its steps.
std::optional<int> AskMotorSteps(QWidget* parent, int minimum, int maximum, int value);
/// Asks for a zoom factor typed as a decimal, within a range in tenths; the answer in tenths.
std::optional<int> AskZoomFactor(QWidget* parent, int minimum, int maximum, int value);

}  // namespace skylarq::camera
