#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "viewer/compose/composite/presets.h"

class QWidget;

namespace skylarq {

/// The longest preset name the name dialog gives, in characters.
inline constexpr int kMaxPresetNameLength = 63;

/// Asks for a preset's name: trimmed, cut to its longest, and refused while another preset has it. `initial` is the
/// name being changed, which may stay. Nothing when cancelled.
std::optional<QString> AskPresetName(QWidget* parent, const std::vector<CompositePreset>& presets,
                                     const QString& initial);

/// Renames, removes, imports and exports presets on `presets`; true when the user pressed OK.
bool ManageCompositePresets(QWidget* parent, std::vector<CompositePreset>& presets);

}  // namespace skylarq
