/*
 * Declares one accessor per sensor family, each giving a view of that family's driver entries.
 * MakeUsbDevice walks them through its own list, kFamilies, so a family declared here takes part
 * only when it is listed there too. A span does not own what it shows, so the table behind it must
 * outlive the search; Mdl01Family and Mdl02Family meet this with constexpr arrays of static
 * storage.
 */
#pragma once

#include <span>

#include "sdk/models/common/sensor_driver.h"

// The models of each sensor family. A family is named for its first model.

namespace orvex {

std::span<const DriverEntry> Mdl01Family();
std::span<const DriverEntry> Mdl02Family();
std::span<const DriverEntry> Mdl03Family();
std::span<const DriverEntry> Mdl04Family();
std::span<const DriverEntry> Mdl06Family();
std::span<const DriverEntry> Mdl08Family();
std::span<const DriverEntry> Mdl09Family();
std::span<const DriverEntry> Mdl11Family();
std::span<const DriverEntry> Mdl12Family();
std::span<const DriverEntry> Mdl19Family();
std::span<const DriverEntry> Mdl22Family();
std::span<const DriverEntry> Mdl24Family();
std::span<const DriverEntry> Mdl25Family();
std::span<const DriverEntry> Mdl31Family();
std::span<const DriverEntry> Mdl35Family();
std::span<const DriverEntry> Mdl37Family();
std::span<const DriverEntry> Mdl41Family();
std::span<const DriverEntry> Mdl45Family();
std::span<const DriverEntry> Mdl49Family();
std::span<const DriverEntry> Mdl50Family();
std::span<const DriverEntry> Mdl52Family();
std::span<const DriverEntry> Mdl53Family();
std::span<const DriverEntry> Mdl58Family();
std::span<const DriverEntry> Mdl60Family();
std::span<const DriverEntry> Mdl62Family();
std::span<const DriverEntry> Mdl66Family();

}  // namespace orvex
