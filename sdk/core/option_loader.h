#pragma once

#include "sdk/base/settings_tree.h"
#include "sdk/platform/flavour.h"
#include "sdk/platform/registry.h"

namespace orvex {

/// Applies the keys that `flavour` knows to `Options()` and the flags word. A missing or unusable value changes
/// nothing, and one out of range is clamped.
void DllCfg(const SettingsTree& ini, Flavour flavour = ThisFlavour());

/// The same from the values of a registry key.
void DllCfgReg(const RegistryKey& key);

}  // namespace orvex
