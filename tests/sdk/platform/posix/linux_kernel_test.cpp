/*
 * Runs the Linux queries against a made-up file tree in a temporary folder, so the results don't
 * depend on the machine. Each test writes files with Put and passes the folder as the root; later
 * files in a test add to or replace earlier ones.
 */
#include "sdk/platform/posix/linux_kernel.h"

#include <gtest/gtest.h>

#include "common/file_io.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

class LinuxKernel : public testing::Test {
 protected:
  void Put(const std::string& path, std::string_view text) {
    std::filesystem::create_directories((dir_ / path).parent_path());
    ASSERT_FALSE(WriteFileAtomically(dir_ / path, AsBytes(text)));
  }

  const TempDir dir_;
  // Built from dir_, which therefore has to be declared first.
  const std::string root_ = dir_.Path();
};

TEST_F(LinuxKernel, NamesTheProcessorFromTheBestSourceThereIs) {
  Put("proc/cpuinfo", "CPU implementer\t: 0x51\nCPU part\t: 0x801\n");
  EXPECT_EQ(DescribeLinuxHardware(root_).front(), "cpu: 0x51(Qualcomm) 0x801");
  Put("proc/cpuinfo", "CPU implementer\t: 0x51\nHardware\t: Board\n");
  EXPECT_EQ(DescribeLinuxHardware(root_).front(), "cpu: Board");
  EXPECT_FALSE(IsRockchipBoard(root_));
  // The explicit length of 15 + 1 + 5 = 21 keeps the text past the null; only the first entry is
  // reported.
  Put("proc/device-tree/compatible", std::string_view("rockchip,rk3399\0other", 21));
  EXPECT_EQ(DescribeLinuxHardware(root_).front(), "cpu: rockchip,rk3399");
  EXPECT_TRUE(IsRockchipBoard(root_));
}

TEST_F(LinuxKernel, ReportsAndRaisesTheGovernors) {
  EXPECT_EQ(ReadGovernors(root_), "");
  Put("sys/devices/system/cpu/cpufreq/policy4/scaling_governor", "performance\n");
  Put("sys/devices/system/cpu/cpufreq/policy0/scaling_governor", "schedutil\n");
  Put("sys/devices/system/cpu/cpufreq/other/scaling_governor", "powersave\n");
  EXPECT_EQ(ReadGovernors(root_), "policy0 = schedutil, policy4 = performance");
  Put("sys/devices/platform/dmc/devfreq/dmc/governor", "dmc_ondemand\n");
  SetPerformanceGovernors(root_);
  // Policies that agree are reported as one "cpu" entry instead of one each.
  EXPECT_EQ(ReadGovernors(root_), "dmc = performance, cpu = performance");
}

TEST_F(LinuxKernel, MapsTransferBuffersFromRelease46) {
  // 4.5.256 passes as it does when the patch number has eight bits: 256 carries over and makes
  // 4.6.0.
  for (const char* release : {"4.6.0", "4.5.256", "5.0.1", "5.10.110-android12"})
    EXPECT_TRUE(KernelSupportsZeroCopy(release));
  for (const char* release : {"4.5.0", "4.4.302", "3.18.0", "6.1", ""}) EXPECT_FALSE(KernelSupportsZeroCopy(release));
}

}  // namespace
}  // namespace orvex
