#pragma once

#include <QString>
#include <optional>

#include "viewer/base/settings.h"
#include "viewer/capture/capture_controller.h"
#include "viewer/capture/output_paths.h"
#include "viewer/document/capture_naming.h"

class QWidget;

namespace skylarq {

namespace settings {
/// Recording in the microscope edition: straight away under the generated name, or after the record wizard.
inline const Setting<bool> kQuickRecord{"Record/QuickRecord", false};
/// The MP4 bitrate as a share of the default for the picture's size and rate, in percent; the last one used.
inline const Setting<int> kRecordBitrate{"Record/Bitrate", 100, 10, 1000};

// Where and how the microscope edition names its recordings.
inline const Setting<QString> kMicroRecordFolder{"QuickRecord/Path"};
inline const Setting<int> kMicroRecordSubfolder{"QuickRecord/Subdir", 0, 0,
                                                static_cast<int>(capture::DateFolder::Nested)};
inline const Setting<QString> kMicroRecordTitle{"QuickRecord/Title"};
inline const Setting<int> kMicroRecordNameStyle{"QuickRecord/Format", 4, 0, kRunningNumberStyle};
inline const Setting<int> kMicroRecordContainer{"QuickRecord/Ext", static_cast<int>(capture::Container::Avi), 0,
                                                static_cast<int>(capture::Container::Mp4)};
inline const Setting<bool> kMicroRecordTimeLimitOn{"QuickRecord/bLimitTime", false};
inline const Setting<bool> kMicroRecordFrameLimitOn{"QuickRecord/bLimitFrame", false};
inline const Setting<int> kMicroRecordTimeLimit{"QuickRecord/LimitTime", 60, 1, 36000};
inline const Setting<int> kMicroRecordFrameLimit{"QuickRecord/LimitFrame", 1000, 1, 1000000};
}  // namespace settings

/// The options of MP4 recordings: the bitrate.
void ShowRecordOptions(QWidget* parent);
/// The title, name style and container of the microscope edition's recordings, with the sample.
void ShowRecordFileOptions(QWidget* parent);
/// The folder and date folders of the microscope edition's recordings, with the sample.
void ShowRecordDirOptions(QWidget* parent);

/// What the record wizard settled on.
struct RecordRequest {
  QString path{};
  int container = 0;
  capture::RecordLimits limits{};
};

/// Shows the proposed file of the next recording with its type and limits, and lets the user change them. Never gives
/// a file that exists. Nothing when the user cancelled.
std::optional<RecordRequest> RunRecordWizard(QWidget* parent, const QString& proposedPath);

/// The limits of the microscope edition's recordings as stored.
capture::RecordLimits MicroRecordLimits();

}  // namespace skylarq
