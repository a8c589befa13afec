#pragma once

namespace orvex {

/// The builds of the SDK.
enum class Flavour { Windows, Linux, Android, Macos };

Flavour ThisFlavour();

}  // namespace orvex
