#pragma once

#include <cstdint>

#include "viewer/base/settings.h"
#include "viewer/libs/kavrel/frame.h"

namespace skylarq::camera {

/// The form of captures that the user chose last; the camera's factory settings set it back to 24-bit colour. A
/// trigger camera keeps its choice apart from the other cameras', as its group is a different one.
inline const Setting<int> kPreviewCaptureChoice{"CameraPreview/eCapture", 0};
inline const Setting<int> kTriggerCaptureChoice{"CameraTrigger/eCapture", 0};

inline const Setting<int>& CaptureChoice(bool trigger) {
  return trigger ? kTriggerCaptureChoice : kPreviewCaptureChoice;
}

/// Which forms of a still the camera can give besides 24-bit colour.
struct CaptureOffer {
  bool raw = false;    ///< a mosaic or grey raw format
  bool rgb48 = false;  ///< deep colour, from raw data of more than eight bits
};

/// Raw captures need a mosaic or grey raw format; deep colour needs more than eight bits of it.
CaptureOffer OfferedCaptures(uint32_t rawFourCc, unsigned rawBits);

/// The form that captures take: the stored choice where the camera offers it, deep colour when it is preferred and
/// nothing else was chosen, and 24-bit colour otherwise.
kavrel::CaptureFormat ChooseCaptureFormat(int stored, CaptureOffer offer, bool preferRgb48);

/// Which lists of the capture group may be used while the live view is busy: a still on its way holds all of them;
/// a recording, a time-lapse, a broadcast or live stacking, stitching or focus stacking holds the video size, which
/// they depend on, but not the still size or the form of captures.
struct CaptureLists {
  bool video = false;
  bool still = false;
  bool format = false;
  bool operator==(const CaptureLists&) const = default;
};
CaptureLists UsableCaptureLists(bool stillPending, bool busy, bool hasVideoSizes, bool hasStillSizes);

/// Which of the capture group's two buttons saves quickly in place of its own work, as the shell chooses.
enum class QuickSaveButton { None = 0, Record = 1, Snap = 2 };

/// What the snap and record buttons of a camera outside trigger mode may do. A still on its way holds the snap, and
/// so does any video activity when the snap waits for a still of the camera's own size (`trueStill`), which would
/// stop the video. A recording under way can always be stopped, but none starts beside a still on its way, a
/// time-lapse or a batch recording (`recordHeld`). A record button that saves quickly follows the snap.
struct PreviewButtons {
  bool snap = false;
  bool record = false;
  bool operator==(const PreviewButtons&) const = default;
};
PreviewButtons UsablePreviewButtons(QuickSaveButton mode, bool stillPending, bool busy, bool trueStill,
                                    bool recordHeld);

}  // namespace skylarq::camera
