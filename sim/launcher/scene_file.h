#pragma once

#include <string>

#include "sim/scene/scene.h"

namespace orvex::sim {

/// The built-in scene of that name, or else the picture in that file. Throws `std::runtime_error`.
Scene LoadScene(const std::string& nameOrPath);

}  // namespace orvex::sim
