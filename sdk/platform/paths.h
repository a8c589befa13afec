#pragma once

#include <filesystem>

namespace orvex {

/// The file this code was loaded from: the shared library, or the program that links it statically. Empty if unknown.
/// A shared library's version, as in "liborvex.so.59.30594.20260120", is left out.
std::filesystem::path LibraryPath();

/// The running program's file. Empty if unknown.
std::filesystem::path ExecutablePath();

}  // namespace orvex
