#pragma once

#include <QList>
#include <QSize>
#include <cstdint>
#include <optional>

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

/// Single-still mode: a camera with exactly one still size and more than one video size offers its video sizes in
/// the still list. A trigger camera lists its stills as they are.
bool IsSingleStill(int stillCount, int videoCount, bool trigger);

/// Whether the video sizes hold two entries of equal width and height, which differ in how they are read out.
bool HasDuplicateSizes(const QList<QSize>& sizes);

/// The camera's still size is known (`still` not empty) and is not that of the video.
bool StillDiffersFromVideo(QSize still, QSize video);

/// What the still list shows after it is filled: in single-still mode while the video is not at the still size, the
/// video sizes, with the remembered entry where it lies inside the list, else the first; otherwise the still sizes,
/// with the remembered entry in single-still mode where it lies inside the list, else the camera's own still. The
/// group remembers the entry selected.
struct StillList {
  bool videoSizes = false;  ///< the video sizes stand in for the one still size
  int index = 0;
  bool operator==(const StillList&) const = default;
};
StillList FillStillList(bool singleStill, QSize still, QSize video, int videoCount, int stillCount,
                        std::optional<int> remembered, int cameraStill);

/// What choosing an entry of the still list does: in single-still mode the entry is only remembered; otherwise an
/// entry other than the camera's own still is sent to it.
enum class StillPick { Keep, Remember, Send };
StillPick PickStill(bool singleStill, int index, int cameraStill);

/// Whether a snap outside trigger mode must be a still of the camera rather than a copy of the frame on the screen.
/// In single-still mode any entry but the first is a video size, and is only remembered: the snap is the frame on
/// the screen, at the size that the video has. Otherwise, where two video sizes have equal dimensions, a still entry
/// other than the video entry is read out differently, which only a still can honour. Beyond that, a still is needed
/// where its size is known and is not the video's.
struct SnapState {
  bool singleStill = false;
  bool duplicateSizes = false;
  int stillIndex = 0;  ///< selected in the still list
  int videoIndex = 0;  ///< selected in the video list
  QSize still;         ///< the camera's still size; empty when unknown
  QSize video;         ///< the current video size
};
bool SnapNeedsCameraStill(const SnapState& state);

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
