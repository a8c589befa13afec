#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace orvex::grabber {

/// A path in the temporary folder that no other test process uses.
inline std::filesystem::path ScratchPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()));
}

}  // namespace orvex::grabber
