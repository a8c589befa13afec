#pragma once

#include <QString>

#include "include/orvex/icam.h"
#include "viewer/camera/capture_sequence.h"

class QWidget;

namespace skylarq::camera {

/// What the trigger options can offer for a camera.
struct TriggerSheetSetup {
  orvex::ICam& camera;
  QString model;                   ///< under which the current sequence is kept
  bool hardwareSequencer = false;  ///< the camera can step a sequence by itself
  bool mixSupported = false;       ///< takes software triggers in external mode as well
  SequenceLimits limits{};         ///< a zero gain range: the steps have no gain
};

struct TriggerOptions {
  SequenceMode mode = SequenceMode::Off;
  std::vector<SequenceStep> steps;
  bool mix = false;
};

/// The options of triggered capture: the sequence that runs through the triggered frames, and whether software
/// triggers are taken with external ones. True when the user pressed OK; `options` then holds what was chosen, and
/// the sequence is kept for the model. The caller sends it to the camera.
bool RunTriggerSheet(QWidget* parent, const TriggerSheetSetup& setup, TriggerOptions& options);

}  // namespace skylarq::camera
