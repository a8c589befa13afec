#pragma once

#include <QString>
#include <functional>
#include <limits>
#include <vector>

#include "include/orvex/icam.h"
#include "viewer/base/settings.h"
#include "viewer/camera/capture_sequence.h"

class QWidget;

namespace skylarq {
class LiveSession;
}

namespace skylarq::camera {

/// What a trigger camera can do beyond triggering, as it answers when it starts.
struct TriggerProbes {
  bool mix = false;             ///< takes software triggers in external mode as well
  bool sequencer = false;       ///< steps a sequence by itself
  bool exposureActive = false;  ///< signals its exposure on a line, over a window of rows
  bool uart = false;            ///< has a serial port on two of its lines

  bool AnyAdvanced() const { return mix || exposureActive || uart; }
};

/// The serial port of a camera as the user left it; kept in the profile and sent again whenever the options open.
struct UartState {
  static constexpr int kMaxBaud = 4;  ///< 9600, 19200, 38400, 57600, 115200

  bool enabled = false;
  bool swapped = false;  ///< sends on the second line and receives on the first
  int baud = 0;

  static UartState Load();
  void Store() const;
};

/// The page that the options open on, as the last Apply left it.
inline const Setting<int> kTriggerSheetPage{"IoControl/Page", 0};
/// Whether software triggers are taken in external mode too, on a camera that can mix them.
inline const Setting<bool> kTriggerMix{"Settings/TriggerMix", false};

/// What becomes of a triggered frame besides being shown: nothing, a window of its own, or a file.
enum class TriggerOutput { Video = 0, NewWindow = 1, Disk = 2 };
inline const Setting<int> kTriggerOutput{"Auto/seqmode", 0, 0, 2};
/// Whether triggered frames may open windows of their own: not until the user allows it in the settings tree.
inline const Setting<bool> kTriggerNewWindow{"Settings/TriggerSeqNew", false};
/// The running number that saved triggered frames start from, when numbered from one of the user's choice.
inline const Setting<int> kTriggerFirstNumber{"Sequence/SeqStart", 1, 0, std::numeric_limits<int>::max()};
inline const Setting<bool> kTriggerNumbered{"Sequence/SeqEnable", false};

/// The stored output; raw frames are always saved, and a window is not offered where the profile says so.
TriggerOutput StoredTriggerOutput(bool raw);
/// The running number of the first frame saved after the options were applied.
unsigned TriggerFirstNumberOf();

/// What the trigger options can offer for a camera, and where their changes go.
struct TriggerSheetSetup {
  orvex::ICam& camera;
  LiveSession& session;  ///< the sheet closes when it stops
  QString model;         ///< under which the current sequence is kept
  TriggerProbes probes{};
  int ioLines = 0;          ///< of the model; none: no page of lines
  int videoHeight = 0;      ///< bounds the rows of the exposure window
  bool raw = false;         ///< captures keep the sensor's samples
  SequenceLimits limits{};  ///< a zero gain range: the steps have no gain
  SequenceMode mode = SequenceMode::Off;
  std::vector<SequenceStep> steps;  ///< the current sequence
  /// Takes a new sequence and programs the camera with it; the first refusal of the camera, or 0.
  std::function<HRESULT(SequenceMode, const std::vector<SequenceStep>&)> setSequence;
  /// The mixing of triggers changed; the caller reads `kTriggerMix` again.
  std::function<void()> mixChanged;
  /// Where triggered frames go changed; numbering starts again.
  std::function<void()> outputChanged;
};

/// The options of triggered capture, on pages: what becomes of triggered frames, the sequence that runs through
/// them, the camera's lines and its other trigger features. OK and Apply apply the pages that changed, in order, and
/// stop at the first that refuses, which stays shown with the focus on what it refused; Cancel leaves the rest.
void RunTriggerSheet(QWidget* parent, const TriggerSheetSetup& setup);

}  // namespace skylarq::camera
