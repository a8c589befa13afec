#pragma once

#include "viewer/camera/presets.h"
#include "viewer/widgets/list_manager.h"

class QWidget;

namespace skylarq::camera {

/// Edits a copy of the camera's presets and hands it to the camera on OK; a failure is reported. True after OK.
bool RunPresetManager(QWidget* parent, PresetList& presets);

}  // namespace skylarq::camera
