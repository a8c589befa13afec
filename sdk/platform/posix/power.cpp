#include "sdk/platform/power.h"

namespace orvex {

std::unique_ptr<PowerSchemes> PowerSchemes::Bind() { return nullptr; }

ProcessorTimes ReadProcessorTimes() { return {}; }

void MakeCurrentThreadIdle() {}

std::optional<uint32_t> SetPreciseTimer() { return std::nullopt; }

}  // namespace orvex
