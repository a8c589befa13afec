#pragma once

// What a Linux kernel, Android's included, says about its machine. `root` is put before every path that is read.

#include <string>
#include <vector>

namespace orvex {

/// The "cpu:" and "mem:" lines of the log's banner.
std::vector<std::string> DescribeLinuxHardware(const std::string& root = "");

/// "5.10.110-android12", say. Empty if unknown.
std::string KernelRelease();

/// Whether usbfs can map transfer buffers.
bool KernelSupportsZeroCopy(const std::string& release = KernelRelease());

/// The frequency governors: "dmc = performance, cpu = schedutil", or one item per policy when they differ.
std::string ReadGovernors(const std::string& root = "");

bool IsRockchipBoard(const std::string& root = "");

/// Sets the memory controller and every processor to full speed, as far as the process is allowed to.
void SetPerformanceGovernors(const std::string& root = "");

}  // namespace orvex
