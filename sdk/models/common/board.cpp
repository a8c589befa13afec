#include "sdk/models/common/board.h"

#include "sdk/models/common/frame_memory.h"
#include "sdk/models/common/triggered_driver.h"

namespace orvex::board {
namespace {

constexpr uint32_t kPackedTrailerBytes = 64;
constexpr uint16_t kFrameRest = 0x5A00;
constexpr Reg32 kFrameBlocks{0x5E00, 0x5C00};
constexpr uint16_t kOlderPackedLine = 0x5C00;
constexpr uint16_t kOlderPackedFrame = 0x5E00;

}  // namespace

RegList ExposureTicks(uint64_t ticks) { return kExposureTicks.Set(ticks); }

RegList ReadoutTicks(uint64_t ticks) { return kReadoutTicks.Set(ticks); }

RegList Crop(Size size, int32_t fours, int32_t rows) {
  return kSecondCrop.Set(size.width / 4, size.height, fours, rows);
}

RegList OlderCrop(Size size, int32_t fours, int32_t rows) {
  return kFirstCrop.Set(size.width / 4, size.height, fours, rows);
}

RegList Packing::Registers(uint32_t frameBytes) const {
  const uint32_t bytes = frameBytes + kPackedTrailerBytes;
  const uint32_t blocks = bytes / block;
  return {
      {kFrameRest, bytes % block / unit << restShift}, {kFrameBlocks.low, blocks}, {kFrameBlocks.high, blocks >> 16}};
}

RegList OlderPacking(Size size, bool deep, uint32_t block) {
  // Blocks and units of half the size count as those of a line twice as long.
  size.width *= static_cast<int32_t>(1024 / block);
  return LinePacking(size, deep, kOlderPackedLine, kOlderPackedFrame);
}

RegList Relocated(const RegList& list, uint16_t (*addressOf)(uint16_t)) {
  RegList moved;
  for (const HwTriple& step : list.Steps()) moved.Add(addressOf(step.address), step.value);
  return moved;
}

RegList TriggerPulse() { return RegList(kTriggerPulse); }

}  // namespace orvex::board
