/*
 * Takes each finished frame, completes its description and passes it on in one of two ways. With a
 * data callback the application is called at once and the record is then recycled; without one,
 * but with events, the record is queued and an event announces it. `Configure` settles that choice
 * before the stream's threads run. When the stream breaks, `ReportFailure` makes the same callback
 * with empty arguments and raises an event.
 */
#include "sdk/camera/delivery.h"

#include "sdk/base/log.h"

namespace orvex {
namespace {

// Relies on `Deliver` having already stored the final, possibly exchanged, width and height in the
// record. Raw rows are counted without padding, so 1920 x 1080 at two bytes per pixel gives
// 4147200, while processed rows include theirs. A processed image keeps compression 0, which is
// plain RGB in a bitmap header.
BitmapHeader HeaderOf(const OutgoingFrame& frame) {
  const BackRecord& record = frame.record;
  BitmapHeader header{};
  header.size = sizeof header;
  header.width = static_cast<int32_t>(record.info.width);
  header.height = static_cast<int32_t>(record.info.height);
  header.planes = 1;
  if (record.raw) {
    header.bitCount = static_cast<uint16_t>(ReportedBitsPerPixel(record.format));
    header.compression = frame.fourCc;
    header.sizeImage = record.info.width * record.info.height * static_cast<uint32_t>(BytesPerPixel(record.format));
  } else {
    header.bitCount = static_cast<uint16_t>(frame.bitsPerPixel);
    header.sizeImage = static_cast<uint32_t>(PaddedRowBytes(header.width, frame.bitsPerPixel)) * record.info.height;
  }
  return header;
}

/// Where the frame's raw samples and its image are, as far as the application gets to see them.
struct Contents {
  const void* raw;
  const void* image;
};

// The application's memory takes precedence over the record's own. For a processed frame the raw
// pointer is null unless the application supplied raw memory, because the record then holds the
// image, not the samples.
Contents ContentsOf(const OutgoingFrame& frame) {
  const void* own = frame.record.Data();
  if (frame.record.raw) return {frame.caller.raw ? frame.caller.raw : own, nullptr};
  return {frame.caller.raw, frame.caller.image ? frame.caller.image : own};
}

}  // namespace

// A provider alone does not make a target: without one of the four data callbacks `target`
// converts to false, and frames are pulled if there are events.
void Delivery::Configure(const DataTarget& target, bool hasEvents) {
  target_ = target;
  pullMode_ = !target && hasEvents;
}

// Call only when `HasProvider` holds, since the pointer is not tested here. Buffers that the
// provider does not set stay null, and `ContentsOf` then falls back on the record's own image or
// raw data.
CallerBuffers Delivery::AskProvider(FrameKind kind, PixelFormat format) const {
  CallerBuffers buffers;
  target_.provider(kind == FrameKind::Still, &buffers.image, &buffers.raw, &buffers.wide, CodeOf(format),
                   target_.context);
  return buffers;
}

void Delivery::Deliver(OutgoingFrame frame) {
  // Refers into `frame.record`, so it must not be used once the record has been moved away.
  FrameInfoExt& info = frame.record.info;
  info.width = static_cast<uint32_t>(frame.size.width);
  info.height = static_cast<uint32_t>(frame.size.height);
  // `frame.size` is the size before rotation: a processed 1920 x 1080 frame turned by 90 degrees
  // is reported as 1080 x 1920, a raw one stays 1920 x 1080.
  if (parts_.IsTransposed(frame.record.raw)) std::swap(info.width, info.height);
  if (frame.kind == FrameKind::Still) info.flag |= ORVEX_FRAMEINFO_STILL;

  if (IsPullMode()) {
    Enqueue(std::move(frame));
    return;
  }

  // The start time is needed only for the verbose lines below, so the clock is not read here when
  // they are off.
  const uint64_t startUs = HasPrivateFlag(PrivateFlag::kLevelVerbose) ? parts_.clock.NowUs() : 0;
  DoCallback(frame);
  ++callbacks_;
  const auto elapsedUs = [&] { return static_cast<unsigned>(parts_.clock.NowUs() - startUs); };
  if (info.flag & ORVEX_FRAMEINFO_SEQ) {
    LOG_VERBOSE("DoCallback", "cnt = %u, us = %u, seq = %u, ts = %llu", callbacks_, elapsedUs(), info.seq,
                static_cast<unsigned long long>(info.timestamp));
  } else {
    LOG_VERBOSE("DoCallback", "cnt = %u, us = %u", callbacks_, elapsedUs());
  }
  // Comes last because the callback's pointers may lead into the record's memory and `info` is
  // still read for the log. The application may therefore use that memory only during the
  // callback.
  state_.back.Recycle(std::move(frame.record));
}

// The extended callback gets image and raw data separately; the others get one pointer, raw
// samples for a raw frame and the image otherwise. The header and the short info live on this
// stack, so they end with the call.
void Delivery::DoCallback(const OutgoingFrame& frame) {
  const FrameInfoExt& info = frame.record.info;
  const BitmapHeader header = HeaderOf(frame);
  const Contents contents = ContentsOf(frame);
  const void* data = frame.record.raw ? contents.raw : contents.image;
  const int still = frame.kind == FrameKind::Still;

  if (target_.extended) {
    target_.extended(contents.image, &header, still, contents.raw, frame.caller.wide, &info,
                     CodeOf(frame.record.format), frame.fourCc, frame.requestContext, target_.context);
  } else if (target_.v4) {
    target_.v4(data, &info, still, target_.context);
  } else if (target_.v2) {
    const FrameInfoV2 shortInfo{info.width, info.height, info.flag, info.seq, info.timestamp};
    target_.v2(data, &shortInfo, still, target_.context);
  } else if (target_.v1) {
    target_.v1(data, &header, still, target_.context);
  }
}

void Delivery::Enqueue(OutgoingFrame frame) {
  if (frame.kind == FrameKind::Still) {
    // The record is queued before the event is raised, so an application that pulls in response
    // finds it there. Stills ignore the intake's drop rule.
    state_.back.Push(FrameKind::Still, std::move(frame.record), false);
    state_.notifier.EvtCallback(ORVEX_EVENT_STILL_IMAGE);
    return;
  }
  state_.back.Push(FrameKind::Video, std::move(frame.record), state_.intake.Rule() == DropRule::KeepNewest);
  // When `Offer` returns true the image event is left out; the frame is in the queue by then.
  if (!state_.triggerSync.Offer()) state_.notifier.EvtCallback(ORVEX_EVENT_IMAGE);
}

// A null header or info tells the application that this is no frame, as `DoCallback` passes a
// valid one each time. In pull mode no callback is set, so the event is the sole notice.
void Delivery::ReportFailure(int result) {
  if (target_.extended) {
    target_.extended(nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, 0, target_.context);
  } else if (target_.v4) {
    target_.v4(nullptr, nullptr, 0, target_.context);
  } else if (target_.v2) {
    target_.v2(nullptr, nullptr, 0, target_.context);
  } else if (target_.v1) {
    target_.v1(nullptr, nullptr, 0, target_.context);
  }
  state_.notifier.EvtCallback(result == kGrabDeviceGone ? ORVEX_EVENT_DISCONNECTED : ORVEX_EVENT_ERROR);
}

}  // namespace orvex
