#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sdk/base/model.h"
#include "sdk/platform/power.h"

namespace orvex {

/// Takes (`start`) or releases a camera's hold on the CPU policy, which keeps the processors out of their deep idle
/// states while a camera without frame memory streams. Every start needs one stop with the same arguments.
void cpu_policy_hold(bool start, const Model& model, int32_t cpuLatency);

/// Sets up the policy that the options ask for. Until then holds do nothing.
void StartCpuPolicy(const std::function<std::unique_ptr<PowerSchemes>()>& bindPowerSchemes = PowerSchemes::Bind);
/// Undoes whatever the policy changed, even if cameras still hold it.
void StopCpuPolicy();

}  // namespace orvex
