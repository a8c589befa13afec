#include "sdk/camera/frame_intake.h"

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// Up to this many buffers are used in turn; of more, only as many as the load needs.
constexpr uint32_t kLongestRotation = 4;

}  // namespace

FrameIntake::FrameIntake(const CameraParts& parts)
    : parts_(parts),
      pool_([this](std::span<FrontBuffer* const> freed) { parts_.device.cycle(freed); }),
      rate_(parts.clock) {}

uint32_t FrameIntake::Allocate() {
  const uint8_t resolution = parts_.pipeline.GetResIndex();
  const PixelFormat format = parts_.pipeline.GetPixelFormat();
  const HardwareBin bin = parts_.device.GetHardwareBin();
  const uint32_t extra = parts_.device.bExtraBytes();
  LOG_DEBUG("InitFrontbuffer", "esize = %u, eformat = %hhu(%s), bin = %hhux%hhu, extra = %u", unsigned{resolution},
            CodeOf(format), PixelFormatName(format), bin.x, bin.y, extra);

  // Raw frames stay in their front buffers while they wait to be pulled.
  const uint32_t frontLength = parts_.settings.frontLength;
  const uint32_t count = extra + frontLength + (parts_.cfg.raw ? parts_.settings.backLength.load() : 0);
  const uint32_t bytes = FrontBufferSize(parts_.model, resolution, parts_.device.GetBinSize(), format);
  return pool_.Allocate(count, bytes, frontLength > kLongestRotation);
}

FrontBuffer* FrameIntake::Take(FrontBuffer* wanted, const char* logName) {
  FrontBuffer* buffer = nullptr;
  if (!wanted) {
    buffer = pool_.TakeFree(Rule() == DropRule::OnOverflow);
  } else if (pool_.Claim(*wanted)) {
    buffer = wanted;
  }

  if (buffer) {
    parts_.pipeline.InitFrameInfo(*buffer);
  } else {
    pool_.NoteOverflow(logName);
  }
  return buffer;
}

void FrameIntake::Queue(FrontBuffer& buffer, bool filled) {
  if (!filled) {
    pool_.PutBack(buffer);
    return;
  }
  rate_.OnArrive();
  pool_.Queue(buffer, Rule() == DropRule::KeepNewest);
}

DropRule FrameIntake::Rule() const {
  return parts_.device.IsVideoMode() ? static_cast<DropRule>(parts_.pipeline.State().realTime) : DropRule::Never;
}

}  // namespace orvex
