#include "sdk/platform/posix/linux_kernel.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>

#include "common/file_io.h"
#include "sdk/platform/kernel_files.h"
#include "sdk/platform/system_info.h"

namespace orvex {
namespace {

constexpr char kBoardModel[] = "/proc/device-tree/model";
constexpr char kBoardCompatible[] = "/proc/device-tree/compatible";
constexpr char kCpuInfo[] = "/proc/cpuinfo";
constexpr char kMemoryGovernor[] = "/sys/devices/platform/dmc/devfreq/dmc/governor";
constexpr char kCpuPolicies[] = "/sys/devices/system/cpu/cpufreq";

struct Implementer {
  std::string_view code;
  const char* vendor;
};

constexpr Implementer kImplementers[] = {
    {"0x41", "ARM"},       {"0x42", "Broadcom"}, {"0x43", "Cavium"},    {"0x44", "DEC"},     {"0x46", "Fujitsu"},
    {"0x48", "HiSilicon"}, {"0x49", "Infineon"}, {"0x4d", "Freescale"}, {"0x4e", "Nvidia"},  {"0x50", "APM"},
    {"0x51", "Qualcomm"},  {"0x53", "Samsung"},  {"0x54", "Texas"},     {"0x56", "Marvell"}, {"0x61", "Apple"},
    {"0x66", "Faraday"},   {"0x69", "Intel"},    {"0x6d", "Microsoft"}, {"0x70", "Phytium"}, {"0xc0", "Ampere"},
};

std::string ProcessorName(const std::string& root) {
  for (const char* file : {kBoardModel, kBoardCompatible}) {
    if (std::string name = ReadFirstLine(root + file); !name.empty()) return name;
  }
  const std::string cpuInfo = root + kCpuInfo;
  for (const char* key : {"model name", "cpu model", "Hardware"}) {
    if (std::string name = ReadProcField(cpuInfo, key); !name.empty()) return name;
  }
  const std::string code = ReadProcField(cpuInfo, "CPU implementer");
  if (code.empty()) return {};
  const auto* known = std::ranges::find(kImplementers, code, &Implementer::code);
  const char* vendor = known == std::end(kImplementers) ? "Unknown" : known->vendor;
  return code + "(" + vendor + ") " + ReadProcField(cpuInfo, "CPU part");
}

/// The governor file of each frequency policy, by the policy's name.
std::map<std::string, std::string> PolicyGovernorFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(root + kCpuPolicies, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename();
    std::error_code ignored;
    if (name.starts_with("policy") && entry->is_directory(ignored)) files[name] = entry->path() / "scaling_governor";
  }
  return files;
}

void WritePerformance(const std::string& governorFile) {
  if (const File file = OpenFile(governorFile, "w")) std::fputs("performance", file.get());
}

}  // namespace

std::vector<std::string> DescribeLinuxHardware(const std::string& root) {
  std::vector<std::string> lines;
  if (const std::string name = ProcessorName(root); !name.empty()) lines.push_back("cpu: " + name);
  lines.push_back("cpu: " + std::to_string(ProcessorCount()));
  lines.push_back("mem: " + ReadProcField(root + "/proc/meminfo", "MemTotal"));
  return lines;
}

std::string KernelRelease() {
  utsname system{};
  return uname(&system) == 0 ? system.release : "";
}

bool KernelSupportsZeroCopy(const std::string& release) {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  if (std::sscanf(release.c_str(), "%u.%u.%u", &major, &minor, &patch) != 3) return false;
  // A plain sum, as the kernel's own version code is formed: a part above 255 carries into the next.
  constexpr uint64_t kFirstWithZeroCopy = 0x040600;
  return uint64_t{major} * 65536 + uint64_t{minor} * 256 + patch >= kFirstWithZeroCopy;
}

std::string ReadGovernors(const std::string& root) {
  std::string report;
  const auto add = [&](const std::string& name, const std::string& governor) {
    if (!governor.empty()) report += (report.empty() ? "" : ", ") + name + " = " + governor;
  };
  add("dmc", ReadFirstLine(root + kMemoryGovernor));

  std::map<std::string, std::string> governors;
  for (const auto& [policy, file] : PolicyGovernorFiles(root)) {
    if (std::string governor = ReadFirstLine(file); !governor.empty()) governors[policy] = std::move(governor);
  }
  if (governors.empty()) return report;
  const std::string& first = governors.begin()->second;
  if (std::ranges::all_of(governors, [&](const auto& entry) { return entry.second == first; })) {
    add("cpu", first);
  } else {
    for (const auto& [policy, governor] : governors) add(policy, governor);
  }
  return report;
}

bool IsRockchipBoard(const std::string& root) {
  return ReadFirstLine(root + kBoardModel).find("Rockchip") != std::string::npos ||
         ReadFirstLine(root + kBoardCompatible).find("rockchip") != std::string::npos;
}

void SetPerformanceGovernors(const std::string& root) {
  WritePerformance(root + kMemoryGovernor);
  for (const auto& [policy, file] : PolicyGovernorFiles(root)) WritePerformance(file);
}

}  // namespace orvex
