#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace orvex {

/// Logical processors; at least 1.
unsigned ProcessorCount();

std::tm LocalTime(std::chrono::system_clock::time_point time);

/// Lines such as "cpu: ..." and "mem: ..." that describe this computer in a log.
std::vector<std::string> DescribeSystem();

/// "16G" for whole gibibytes, otherwise mebibytes: "3968M".
std::string MemorySizeText(uint64_t kibibytes);

}  // namespace orvex
