#pragma once

#include "viewer/camera/presets.h"
#include "viewer/widgets/list_manager.h"

class QWidget;

namespace skylarq::camera {

/// Edits a copy of the camera's presets and hands it to the camera on OK. A refusal is reported and the manager stays
/// open with the copy, for OK again or Cancel. True once the camera took the list.
bool RunPresetManager(QWidget* parent, PresetList& presets);

}  // namespace skylarq::camera
