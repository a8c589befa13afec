#include "sdk/usb/frame_reader.h"

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/device/front_buffer.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/event.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

/// Transfers that may fail in a row, where they are counted, before the stream is given up.
constexpr int kErrorBudget = FrameReader::kSlots + 1;

constexpr auto kPauseAfterAbort = 20ms;
constexpr auto kPauseAfterReset = 50ms;
constexpr auto kPauseAroundStall = 10ms;

}  // namespace

/// The state of one call of `Read`.
struct FrameReader::Grab {
  std::span<uint8_t> frame;
  const GrabLimits& limits;
  const Event& stop;
  uint32_t blockCount;
  uint32_t tail;  ///< The length of the last block.
  Clock::Duration started;
  uint32_t blocksDone = 0;
  int retries = 0;
  bool tailExcused = false;
  bool stalled = false;

  unsigned Length() const { return static_cast<unsigned>(frame.size()); }
  unsigned TimeoutMs() const { return limits.timeout ? static_cast<unsigned>(limits.timeout->count()) : ~0U; }
};

std::unique_ptr<FrameReader> FrameReader::Create(UsbTransport& transport, Clock& clock, uint8_t endpoint,
                                                 uint32_t blockSize, bool zeroCopy) {
  auto reader = std::make_unique<FrameReader>(transport, clock, endpoint, blockSize);
  for (std::unique_ptr<BulkRead>& read : reader->reads_) {
    read = transport.NewRead(endpoint, blockSize, zeroCopy ? ReadUse::FramesZeroCopy : ReadUse::Frames);
    if (!read) return nullptr;
  }
  return reader;
}

FrameReader::FrameReader(UsbTransport& transport, Clock& clock, uint8_t endpoint, uint32_t blockSize)
    : transport_(transport),
      clock_(clock),
      endpoint_(endpoint),
      blockSize_(blockSize),
      perBlock_(transport.Policy() == GrabPolicy::PerBlock),
      errorBudget_(kErrorBudget) {}

int FrameReader::Read(std::span<uint8_t> frame, const GrabLimits& limits, const Event& stop) {
  const auto length = static_cast<uint32_t>(frame.size());
  Grab grab{frame, limits, stop, length / blockSize_ + 1, length % blockSize_, clock_.Now()};
  LOG_VERBOSE("UsbGrabFrame", "blocksize = %u, framesize = %u, timeout = %u, blocknum = %u, lastbytes = %u", blockSize_,
              length, grab.TimeoutMs(), grab.blockCount, grab.tail);

  const int result = Assemble(grab);
  CancelAndReap();

  if (grab.stalled && result >= 0) {
    clock_.Sleep(kPauseAroundStall);
    if (ResetPipe()) return kGrabDeviceGone;
    clock_.Sleep(kPauseAroundStall);
  }
  return result;
}

int FrameReader::Assemble(Grab& grab) {
  while (grab.blocksDone < grab.blockCount) {
    if (grab.stop.IsSet()) return kGrabNothing;
    if (const TransferStatus status = SubmitReads(grab); status != TransferStatus::Complete) {
      LOG_ERROR("SubmitTransfer", "ret = %d, blocksize = %u, timeout = %u", static_cast<int>(status), blockSize_,
                grab.TimeoutMs());
      return OnTransferError(grab, status);
    }

    const std::optional<TransferResult> block = ReapOldest(kReapSlice);
    if (!block) {
      if (grab.limits.timeout && clock_.Now() - grab.started >= *grab.limits.timeout) return OnTimeout(grab);
      continue;
    }

    if (block->status != TransferStatus::Complete) {
      LOG_ERROR("UsbGrabFrame", "status = %d(%s), blocksize = %u, framesize = %u, timeout = %u, blocknum = %u",
                static_cast<int>(block->status), TransferStatusName(block->status), blockSize_, grab.Length(),
                grab.TimeoutMs(), grab.blockCount);
      if (perBlock_ || block->status == TransferStatus::NoDevice) return OnTransferError(grab, block->status);
      grab.stalled |= block->status == TransferStatus::Stall;
    }

    errorBudget_ = kErrorBudget;
    if (perBlock_) grab.started = clock_.Now();
    if (!block->data.empty()) ++packets_;
    if (!OnGrabPacket(grab, *block) && !Restart(grab, *block)) return kGrabNothing;
  }
  return kGrabFrame;
}

TransferStatus FrameReader::SubmitReads(const Grab& grab) {
  // Never more reads than the frame has blocks left: one too many would take the start of the next frame.
  while (inFlight_ < kSlots && grab.blocksDone + inFlight_ < grab.blockCount) {
    const TransferStatus status = reads_[(oldest_ + inFlight_) % kSlots]->Submit();
    if (status != TransferStatus::Complete) return status;
    ++inFlight_;
  }
  return TransferStatus::Complete;
}

std::optional<TransferResult> FrameReader::ReapOldest(std::chrono::milliseconds timeout) {
  const std::optional<TransferResult> block = reads_[oldest_]->Reap(timeout);
  if (block) {
    oldest_ = (oldest_ + 1) % kSlots;
    --inFlight_;
  }
  return block;
}

bool FrameReader::OnGrabPacket(Grab& grab, const TransferResult& block) {
  const uint32_t number = grab.blocksDone + 1;
  const uint32_t expected = number == grab.blockCount ? grab.tail : blockSize_;
  const auto returned = static_cast<uint32_t>(block.data.size());
  if (block.status != TransferStatus::Complete || returned != expected) {
    LOG_ERROR("OnGrabPacket", "bad, read = %u, length = %u, return = %u", number, expected, returned);
    ++badPackets_;
    return false;
  }
  // Not ranges::copy, which GCC 12 turns into a loop over single bytes when the source is const.
  std::copy_n(block.data.data(), returned, grab.frame.data() + size_t{grab.blocksDone} * blockSize_);
  grab.blocksDone = number;
  LOG_VERBOSE("OnGrabPacket", "ok, read = %u, length = %u, return = %u", number, expected, returned);
  return true;
}

bool FrameReader::Restart(Grab& grab, const TransferResult& block) {
  // After a fault in mid-frame the rest of that frame still arrives, and its last block is bad as well. Giving up there
  // would cancel reads that hold the start of the next frame, so that one fault would cost two frames.
  const bool endOfSpoiltFrame = grab.retries > 0 && !grab.tailExcused && block.status == TransferStatus::Complete &&
                                block.data.size() == grab.tail;
  if (endOfSpoiltFrame) {
    grab.tailExcused = true;
  } else if (grab.retries >= grab.limits.retries) {
    LOG_ERROR("UsbGrabFrame", "retry give up, %d >= %d", grab.retries, grab.limits.retries);
    return false;
  } else {
    ++grab.retries;
    ++retries_;
    LOG_DEBUG("UsbGrabFrame", "retry = %d", grab.retries);
  }
  grab.blocksDone = 0;
  return true;
}

int FrameReader::OnTimeout(const Grab& grab) {
  LOG_ERROR("UsbGrabFrame", "timeout, blocksize = %u, framesize = %u, timeout = %u, blocknum = %u", blockSize_,
            grab.Length(), grab.TimeoutMs(), grab.blockCount);
  if (perBlock_) {
    CancelAndReap();
    clock_.Sleep(kPauseAfterAbort);
    ResetPipe();
  }
  return grab.limits.silenceIsFault ? kGrabNoPacket : kGrabNothing;
}

int FrameReader::OnTransferError(Grab& grab, TransferStatus status) {
  if (status == TransferStatus::NoDevice) return kGrabDeviceGone;
  if (perBlock_) return OnErrorBudget(status);
  grab.stalled = true;
  return kGrabNothing;
}

int FrameReader::OnErrorBudget(TransferStatus status) {
  if (status == TransferStatus::Cancelled) return kGrabNothing;
  if (errorBudget_ <= 0) return kGrabFailed;
  --errorBudget_;

  CancelAndReap();
  clock_.Sleep(kPauseAfterAbort);
  if (ResetPipe()) return kGrabDeviceGone;
  clock_.Sleep(kPauseAfterReset);
  return kGrabNothing;
}

void FrameReader::CancelAndReap() {
  // Newest first, or data that arrives meanwhile would skip a cancelled read and land in a later one.
  for (size_t i = inFlight_; i-- > 0;) reads_[(oldest_ + i) % kSlots]->Cancel();
  while (inFlight_ > 0) {
    if (!ReapOldest(kReapSlice)) reads_[oldest_]->Cancel();
  }
}

bool FrameReader::ResetPipe() {
  LOG_ERROR("ResetPipe");
  return transport_.ClearHalt(endpoint_) == TransferStatus::NoDevice;
}

}  // namespace orvex
