#pragma once

// The library-wide options that an application reaches by passing a null handle.

#include <string_view>

#include "sdk/base/result.h"

namespace orvex {

/// Sets an option by its ORVEX_OPTION_* id. The function is spelt as its log lines spell it.
HRESULT GlobalOpton(unsigned id, int value);
HRESULT GetGlobalOption(unsigned id, int* value);

/// The few options and limits that also have a key.
HRESULT WriteLibraryValue(std::string_view key, int value);
HRESULT ReadLibraryValue(std::string_view key, int& value);

}  // namespace orvex
