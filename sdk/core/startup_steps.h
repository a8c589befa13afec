#pragma once

// The steps that every flavour's InitDll is made of.

namespace orvex {

/// Reads the INI file beside the library, then the registry where there is one. A file that
/// cannot be used is logged and skipped.
void LoadOptions();

void LogSimdUse();
void LogLevelInForce();

}  // namespace orvex
