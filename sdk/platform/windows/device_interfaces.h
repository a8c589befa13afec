#pragma once

#include <guiddef.h>

#include <string>
#include <vector>

namespace orvex {

/// Binds SetupAPI by name, once. False when the system lacks it.
bool BindSetupApi();

/// The paths of the present devices that offer an interface class. None without SetupAPI.
std::vector<std::string> ListDeviceInterfaces(const GUID& interfaceClass);

}  // namespace orvex
