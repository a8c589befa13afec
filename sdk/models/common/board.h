#pragma once

#include <cstdint>

#include "sdk/base/geometry.h"
#include "sdk/usb/reg_list.h"

/// The registers with which an FPGA times, crops and packs its sensor's frames.
namespace orvex::board {

/// The frames that may leave the sensor: none, a count, or `kEndless`.
inline constexpr uint16_t kFrameFlow = 0x0100;
inline constexpr uint16_t kEndless = 0xFFFF;
inline constexpr uint16_t kMode = 0x0400;
inline constexpr Reg32 kFrameLines{0x0500, 0x0600};
inline constexpr uint16_t kLineLength = 0x0700;
inline constexpr uint16_t kPacing = 0x1A00;
inline constexpr Reg32 kExposureLines{0xEC62, 0xEC63};
inline constexpr uint16_t kReadoutLines = 0xEC66;

// The same on the older boards.
inline constexpr uint16_t kOlderFrameFlow = 0x0A00;
inline constexpr uint16_t kOlderMode = 0x2000;
inline constexpr Reg32 kOlderFrameLines{0x4000, 0x5000};
inline constexpr uint16_t kOlderLineLength = 0x8000;

/// What most image processors are told of the mosaic, and their two demosaic methods.
inline constexpr uint16_t kIspBayer = 4;
inline constexpr uint16_t kIspDemosaic = 2;
inline constexpr uint16_t kIspFineDemosaic = 4;

// 48-bit numbers of FPGA ticks.
RegList ExposureTicks(uint64_t ticks);
RegList ReadoutTicks(uint64_t ticks);

/// Keeps `size` of what the sensor sends, from `fours` times four columns and `rows` rows into it.
RegList Crop(Size size, int32_t fours, int32_t rows);
RegList OlderCrop(Size size, int32_t fours, int32_t rows);

/// How a board counts a frame: in whole blocks, and a rest in units that it keeps `restShift` bits up.
struct Packing {
  uint32_t block = 1024;
  uint32_t unit = 16;
  int restShift = 0;

  /// The three writes for a frame, which is packed together with the first 64 bytes of its trailer.
  RegList Registers(uint32_t frameBytes) const;
};

/// The two writes of an older board, which packs each line by itself into blocks of 512 or 1024 bytes.
RegList OlderPacking(Size size, bool deep, uint32_t block);

/// `list` for a board that keeps the same registers elsewhere.
RegList Relocated(const RegList& list, uint16_t (*addressOf)(uint16_t usual));

/// One software trigger.
RegList TriggerPulse();

}  // namespace orvex::board
