#pragma once

#include <QWidget>

namespace skylarq {

enum class ReminderAnswer { Continue, Cancel, Reselect };

/// Warns that the chosen format drops the calibration and the measurements, and lists those that would keep a block
/// of this size.
ReminderAnswer RemindOfMeasurements(QWidget* parent, qsizetype blockSize);

}  // namespace skylarq
