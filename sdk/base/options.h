#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sdk/base/model.h"

namespace orvex {

/// Temperatures are in tenths of a degree Celsius; none lies below this one.
inline constexpr int32_t kAbsoluteZero = -2730;
inline constexpr int32_t kTecTargetNotSet = -2733;

inline constexpr int32_t kLowestMaxGamma = 180;
inline constexpr int32_t kHighestMaxGamma = 400;

inline constexpr uint32_t kLowestUsbBlockPercent = 10;
inline constexpr uint32_t kHighestUsbBlockPercent = 1000;

/// Bits of `SdkOptions::enableDefect`.
inline constexpr uint8_t kDefectByCamera = 1;
inline constexpr uint8_t kDefectByPipeline = 2;

/// Values of `SdkOptions::cpuPolicy`: how the processors are kept awake while a camera streams.
inline constexpr uint32_t kCpuPolicyNone = 0;
inline constexpr uint32_t kCpuPolicyPowerScheme = 1;
inline constexpr uint32_t kCpuPolicyUsageThread = 2;

/// The library-wide options, each named after its key. They are read once at load; the few that an application can
/// change later are meant to be set before it opens a camera.
struct SdkOptions {
  // Where a camera's settings are kept when its id names no source.
  bool cfgEEPROM = false;
  uint32_t addrEEPROM = 0;
  std::string cfgIni;            ///< A folder of INI files, one per model.
  std::string appName = "capi";  ///< The application's part of the default registry key.

  // Copied into every new configuration store.
  int32_t ispEnable = 0;
  int32_t cpuLatency = 0;
  bool tempTint = true;
  bool vFlip = false;
  bool hFlip = false;
  bool tecFan = true;
  bool gigepdrvBusy = false;

  // Streaming.
  uint32_t cpuPolicy = kCpuPolicyPowerScheme;
  uint32_t frontEnd = 4;  ///< Raw frame buffers per camera.
  uint32_t backEnd = 3;   ///< Processed frame buffers per camera.
  uint32_t realTime = 0;
  uint32_t threadPriority = 1;
  bool raw2 = false;  ///< A positive raw option is taken as its negative.
  bool assertRaw = false;
  bool flushTriggerSync = true;
  bool zeroCopy = false;        ///< Map usbfs transfer buffers, where the kernel can.
  uint32_t usbBlockSize = 100;  ///< Percent. Start-up has already applied it to the model table.

  // The pipeline.
  uint32_t frameRateHistogramV2 = 0;
  uint8_t enableDefect = kDefectByCamera | kDefectByPipeline;
  bool zeroPadding = false;
  bool ispGamma = true;
  bool ispMatrix = true;
  bool ispWB = true;
  bool pipelineMatrix = true;
  bool pipelineWB = true;
  bool thisMatrix = true;
  int32_t maxGamma = kLowestMaxGamma;
  int32_t minTecTarget = kTecTargetNotSet;
  int32_t maxTecTarget = kTecTargetNotSet;
  int32_t defTecTarget = kTecTargetNotSet;
  /// Microseconds: the longest exposure that the cameras' ranges reach. A front-end whose hosts cannot take longer
  /// ones sets it before it opens a camera; no file or registry value does.
  uint32_t longestExposure = UINT32_MAX;

  // Frame grabbers.
  bool disableCti = false;
  bool readMagewell = false;

  // Network cameras.
  bool supportWifi = false;
  bool gvspCheckPacket = false;
  bool gigepdrvLogtime = false;
  uint16_t gvcpRetry = 0;    ///< 0 leaves the choice to the transport.
  uint16_t gvcpTimeout = 0;  ///< 0 leaves the choice to the transport.
  uint16_t gvcpResendTrigger = 5;
  uint16_t gvspWaitPercent = 1;
  uint16_t gvcpLost = 0;
  uint16_t gvspLost = 0;
  uint16_t gvspBlock = 0;
  bool gvspCatchup = true;
  uint16_t gvspForwardLost = 20;
  int32_t gvspTick01ms = 0;
  uint32_t recvMmsg = 16;  ///< Datagrams per batched receive call.
};

SdkOptions& Options();

/// Reads an option that the application may change while streams and discovery run on other threads.
template <typename T>
T LiveOption(T SdkOptions::*field) {
  return std::atomic_ref<T>(Options().*field).load(std::memory_order_relaxed);
}

/// Changes an option that other threads may be reading through `LiveOption`.
template <typename T>
void SetLiveOption(T SdkOptions::*field, T value) {
  std::atomic_ref<T>(Options().*field).store(value, std::memory_order_relaxed);
}

struct TecTargets {
  int32_t min;
  int32_t max;
  int32_t def;
};

/// The model's TEC targets, with those that the options set in their place.
TecTargets TecTargetRange(const Model& model);

}  // namespace orvex
