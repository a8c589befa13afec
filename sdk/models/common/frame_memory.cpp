#include "sdk/models/common/frame_memory.h"

#include "sdk/usb/registers.h"

namespace orvex {
namespace {

constexpr uint32_t kMemoryBytes = 512'000'000;
constexpr uint32_t kHeadroomBytes = 4096;
constexpr uint32_t kPackedTrailerBytes = 64;

constexpr Reg32 kSlotSize{0xBA00, 0xB800};
constexpr Reg32 kTotalSize{0xBE00, 0xBC00};
constexpr uint32_t kSlotAlignmentMask = 0xFFF8;

constexpr uint16_t kFrameRest = 0x5A00;
constexpr Reg32 kFramePackets{0x5E00, 0x5C00};

FrameMemory Divide(uint32_t capacity, uint32_t slot) { return {slot, static_cast<uint16_t>(capacity / slot - 1)}; }

}  // namespace

FrameMemory FrameMemory::InBytes(uint32_t frameBytes) { return WithSlot(frameBytes + kHeadroomBytes); }

FrameMemory FrameMemory::WithSlot(uint32_t slotBytes) { return Divide(kMemoryBytes, slotBytes); }

FrameMemory FrameMemory::InWords(uint32_t frameBytes, uint32_t headroom) {
  return Divide(kMemoryBytes / 2, frameBytes / 2 + headroom);
}

RegList FrameMemory::Registers(bool realtime, uint16_t framesInTotal) const {
  const uint32_t total = framesInTotal * slot;
  return {{reg::kBufferFrames, realtime ? 0U : frames},
          {kSlotSize.low, slot & kSlotAlignmentMask},
          {kSlotSize.high, slot >> 16},
          {kTotalSize.low, total},
          {kTotalSize.high, total >> 16}};
}

RegList LinePacking(Size size, bool deep, uint16_t lineRegister, uint16_t frameRegister) {
  const PacketCount line = PacketCount::Of(FrameBytes({size.width, 1}, deep));
  return {{lineRegister, line.rest << 8 | line.packets},
          {frameRegister, line.RoundedUp() * static_cast<uint32_t>(size.height)}};
}

RegList FramePacking(uint32_t frameBytes) {
  const PacketCount frame = PacketCount::Of(frameBytes + kPackedTrailerBytes);
  return {{kFrameRest, frame.rest}, {kFramePackets.low, frame.packets}, {kFramePackets.high, frame.packets >> 16}};
}

}  // namespace orvex
