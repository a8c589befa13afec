#pragma once

#include <cstdint>

#include "sdk/base/geometry.h"
#include "sdk/usb/reg_list.h"

// How an FPGA lays frames out in its memory, and cuts them into USB packets.

namespace orvex {

/// The frame memory, divided into one slot for each frame.
struct FrameMemory {
  uint32_t slot = 0;    ///< In the memory's own unit.
  uint16_t frames = 0;  ///< The slots that fit, less the one being filled.

  /// For a board that counts bytes.
  static FrameMemory InBytes(uint32_t frameBytes);
  /// For a board that counts bytes, with slots of `slotBytes` whatever headroom they hold.
  static FrameMemory WithSlot(uint32_t slotBytes);
  /// For a board that counts 16-bit words and leaves `headroom` of them behind each frame.
  static FrameMemory InWords(uint32_t frameBytes, uint32_t headroom);

  /// The five writes that set it up. In `realtime` mode no frame is kept but the newest.
  RegList Registers(bool realtime) const { return Registers(realtime, frames); }
  /// For boards that are told a total size for another number of frames: that of the layout before.
  RegList Registers(bool realtime, uint16_t framesInTotal) const;
};

/// The bytes of a frame of one or, when `deep`, two bytes a sample.
constexpr uint32_t FrameBytes(Size size, bool deep) { return static_cast<uint32_t>(size.Area()) * (deep ? 2 : 1); }

/// A number of bytes as whole packets of 1024, and a rest in units of 16.
struct PacketCount {
  uint32_t packets = 0;
  uint32_t rest = 0;

  static constexpr PacketCount Of(uint32_t bytes) { return {bytes / 1024, bytes % 1024 / 16}; }
  constexpr uint32_t RoundedUp() const { return packets + (rest != 0); }
};

/// The two writes of a board that packs each line by itself: the shape of a line, and the packets of a frame.
RegList LinePacking(Size size, bool deep, uint16_t lineRegister, uint16_t frameRegister);

/// The three writes of a board that packs a frame as a whole, together with the first 64 bytes of its trailer.
RegList FramePacking(uint32_t frameBytes);

}  // namespace orvex
