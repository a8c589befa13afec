#pragma once

#include <QString>
#include <optional>

#include "viewer/base/settings.h"
#include "viewer/capture/capture_controller.h"

class QWidget;

namespace skylarq {

namespace settings {
inline const Setting<bool> kAutoAvi{"Auto/Avi", false};
inline const Setting<bool> kAutoMjpg{"Auto/Mjpg", false};
inline const Setting<bool> kAutoEveryFrame{"Auto/CaptureAll", false};
inline const Setting<bool> kAutoTotalOn{"Auto/Limit", true};
inline const Setting<int> kAutoInterval{"Auto/Slot", 6, 1, 86400};
inline const Setting<int> kAutoTotal{"Auto/Times", 100, 1, 99999};
inline const Setting<int> kAutoQuality{"Auto/Quality", 100, 25, 100};
inline const Setting<int> kAutoFrameRate{"Auto/FrameRate", 5, 1, 30};
}  // namespace settings

/// What the automatic capture of the microscope edition is to do.
struct AutoCapture {
  capture::TimeLapsePlan plan{};
  QString folder{};    ///< of the images, without the date folders
  int dateFolder = 0;  ///< the kind of date folders, made for the day that each image is taken on
  std::optional<unsigned> firstNumber{};
  QString aviPath{};  ///< empty for images
  int quality = 0;    ///< 0 for uncompressed
  int frameRate = 5;
};

/// The three-page wizard: images or one AVI file and the rhythm, then the images' place and names, or the file.
/// Nothing when the user cancelled.
std::optional<AutoCapture> RunAutoCaptureWizard(QWidget* parent, bool raw);

}  // namespace skylarq
