#include "sdk/platform/system_info.h"

#include <windows.h>

#include <algorithm>

#include "sdk/platform/flavour.h"
#include "sdk/platform/module.h"
#include "sdk/platform/registry.h"

namespace orvex {
namespace {

std::string ComputerName() {
  const auto bios = RegistryKey::OpenMachineKey(R"(HARDWARE\DESCRIPTION\System\BIOS)");
  std::string name = bios ? bios->ReadText("SystemProductName") : "";
  if (name.empty()) return {};
  if (const std::string maker = bios->ReadText("SystemManufacturer"); !maker.empty()) name = maker + " " + name;
  const std::string family = bios->ReadText("SystemFamily");
  if (name.find(family) == std::string::npos) name += ", " + family;
  return name;
}

std::string ProcessorName() {
  const auto processor = RegistryKey::OpenMachineKey(R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)");
  return processor ? processor->ReadText("ProcessorNameString") : "";
}

unsigned CountCpuCores() {
  using Record = SYSTEM_LOGICAL_PROCESSOR_INFORMATION;
  DWORD size = 0;
  GetLogicalProcessorInformation(nullptr, &size);
  std::vector<Record> records(size / sizeof(Record));
  if (!GetLogicalProcessorInformation(records.data(), &size)) return 0;
  return static_cast<unsigned>(std::ranges::count(records, RelationProcessorCore, &Record::Relationship));
}

uint64_t InstalledKibibytes() {
  if (ULONGLONG installed = 0; GetPhysicallyInstalledSystemMemory(&installed)) return installed;
  MEMORYSTATUSEX status{.dwLength = sizeof status};
  GlobalMemoryStatusEx(&status);
  return status.ullTotalPhys / 1024;
}

std::string WindowsVersion() {
  OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof version};
  // GetVersionExW reports no version newer than those in the host program's manifest.
  const Module ntdll = Module::Load("ntdll.dll");
  LONG(WINAPI * trueVersion)(OSVERSIONINFOW*) = nullptr;
  if (!ntdll.Resolve("RtlGetVersion", trueVersion) || trueVersion(&version) != 0) GetVersionExW(&version);
  return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
         std::to_string(version.dwBuildNumber);
}

}  // namespace

Flavour ThisFlavour() { return Flavour::Windows; }

unsigned ProcessorCount() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

std::tm LocalTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

std::vector<std::string> DescribeSystem() {
  std::vector<std::string> lines;
  if (const std::string name = ComputerName(); !name.empty()) lines.push_back("computer: " + name);
  if (const std::string name = ProcessorName(); !name.empty()) lines.push_back("cpu: " + name);
  lines.push_back("cpu: cores = " + std::to_string(CountCpuCores()) +
                  ", threads = " + std::to_string(ProcessorCount()));
  lines.push_back("mem: " + MemorySizeText(InstalledKibibytes()));
  lines.push_back("os: win, " + WindowsVersion());
  lines.emplace_back("arch: x64");
  return lines;
}

}  // namespace orvex
