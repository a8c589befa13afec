#pragma once

#include <filesystem>

#include "common/utf.h"

namespace orvex {

/// The file this code was loaded from: the shared library, or the program that links it statically. Empty if unknown.
std::filesystem::path LibraryPath();

/// The running program's file. Empty if unknown.
std::filesystem::path ExecutablePath();

}  // namespace orvex
