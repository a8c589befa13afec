#pragma once

#include <filesystem>
#include <string_view>

// Unbuffered output through a descriptor. Each write reaches the system in one piece, and none takes a lock of ours
// that a dying thread could keep.

namespace orvex {

/// Creates the file when it is missing. Negative on failure, and errno tells why.
int OpenRawFile(const std::filesystem::path& path, bool append);
bool WriteRawFile(int descriptor, std::string_view bytes);
void CloseRawFile(int descriptor);

}  // namespace orvex
