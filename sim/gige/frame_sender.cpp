/*
 * Sends frames as numbered packets and holds each until the host acknowledges it. `Send` only
 * stores a frame; `Run`, called again at the time it returns, sends the packets that are due and
 * the reports, while `OnDatagram` frees frames or repeats packets. Three counters tie these
 * together, with `acknowledged_` <= `sent_` <= `begun_`. Callers ask `CanSend` before `Send`, so
 * that at most one frame is partly sent.
 */
#include "sim/gige/frame_sender.h"

#include <algorithm>

namespace orvex::sim {
namespace {

using namespace std::chrono_literals;

/// The frames that may be sent beyond the acknowledged one.
constexpr uint32_t kCredit = 4;
constexpr uint32_t kBlockPackets = 64;
/// Reports make the host look for missing packets, so they come quickly while it lacks a frame.
constexpr NetworkTime kBusyReportPeriod = 3ms;
constexpr NetworkTime kIdleReportPeriod = 100ms;
constexpr NetworkTime kPacingStep = 100us;
constexpr size_t kLongestDelay = 5;

}  // namespace

// With frame 3 acknowledged, frames up to 7 may leave.
bool FrameSender::CanSend() const { return begun_ == sent_ && sent_ < acknowledged_ + kCredit; }

void FrameSender::Send(Bytes frame, NetworkTime now) {
  frames_.push_back({++begun_, std::move(frame)});
  nextPacket_ = 0;
  begunAt_ = now;
}

uint32_t FrameSender::PacketCount(const Frame& frame) const {
  return static_cast<uint32_t>((frame.bytes.size() + target_.payloadBytes - 1) / target_.payloadBytes);
}

NetworkTime FrameSender::Run(NetworkTime now) {
  if (begun_ != sent_) {
    const Frame& frame = frames_.back();
    const uint64_t count = PacketCount(frame);
    // Microseconds times Mbit/s gives bits. At 1000 Mbit/s, 100 µs allow 12500 bytes, or 8
    // payloads of 1400; the added one lets the first packet go at once.
    const uint64_t due = mbps_ == 0 ? count : (now - begunAt_).count() * mbps_ / 8 / target_.payloadBytes + 1;
    while (nextPacket_ < std::min(count, due)) SendDamaged(frame, nextPacket_++);
    // `late_` holds packet numbers without their frame, so it is emptied before another frame can
    // begin.
    SendLate(frame);
    if (nextPacket_ == count) {
      sent_ = begun_;
      // Makes the report below due at once.
      reportedAt_ = {};
    }
  }

  const NetworkTime period = acknowledged_ < sent_ ? kBusyReportPeriod : kIdleReportPeriod;
  if (now - reportedAt_ >= period) {
    Report('A', sent_);
    reportedAt_ = now;
  }
  return begun_ != sent_ ? now + kPacingStep : reportedAt_ + period;
}

void FrameSender::OnDatagram(ByteSpan datagram) {
  ByteReader in(datagram.subspan(4));
  const uint32_t number = in.Le<uint32_t>();
  if (datagram[3] == 'A') {
    // An old acknowledgement can't move this back, nor one for an unsent frame move it past
    // `sent_`.
    acknowledged_ = std::clamp(number, acknowledged_, sent_);
    while (!frames_.empty() && frames_.front().number <= acknowledged_) frames_.pop_front();
    return;
  }

  // A request with one range is padded, one with eight is not.
  constexpr size_t kRangeRequestBytes = 72;
  for (int left = datagram.size() == kRangeRequestBytes ? 8 : 1; left > 0; --left) {
    const uint32_t first = in.Le<uint32_t>();
    const uint32_t last = in.Le<uint32_t>();
    if (in.Ok() && first != UINT32_MAX) Resend(number, first, last);
  }
}

void FrameSender::Resend(uint32_t number, uint32_t first, uint32_t last) {
  const auto frame = std::ranges::find(frames_, number, &Frame::number);
  if (frame == frames_.end()) {
    // Tells the host that the frame is no longer held.
    if (number <= sent_) Report('D', number);
    return;
  }
  // Of a frame still being sent, only packets already passed are repeated; `Run` brings the rest.
  const uint32_t available = number > sent_ ? nextPacket_ : PacketCount(*frame);
  for (uint32_t packet = first; packet <= last && packet < available; ++packet) SendDamaged(*frame, packet);
  SendLate(*frame);
}

void FrameSender::SendDamaged(const Frame& frame, uint32_t packet) {
  if (Happens(faults_.loss)) return;
  if (Happens(faults_.duplication)) SendPacket(frame, packet);
  if (Happens(faults_.reordering)) return late_.push_back(packet);
  SendPacket(frame, packet);
  // A held packet 10 goes out after packet 15 at the latest.
  if (!late_.empty() && packet >= late_.front() + kLongestDelay) SendLate(frame);
}

void FrameSender::SendLate(const Frame& frame) {
  for (const uint32_t packet : std::exchange(late_, {})) SendPacket(frame, packet);
}

void FrameSender::SendPacket(const Frame& frame, uint32_t packet) const {
  std::array<uint8_t, kLongPacketHead> head{0, 0, 'X', 'W', target_.session, 'V'};
  StoreLe(&head[6], frame.number);
  StoreLe(&head[10], packet);
  StoreLe(&head[14], PacketCount(frame));
  const ByteSpan rest = ByteSpan(frame.bytes).subspan(packet * target_.payloadBytes);
  // Blocks of 64 packets take turns: with four streams, packet 130 goes to the third. A short head
  // drops the two leading zeros.
  send_(target_.fromPort, target_.streams[packet / kBlockPackets % target_.streams.size()],
        ByteSpan(head).last(target_.headerBytes), rest.first(std::min(rest.size(), target_.payloadBytes)));
}

void FrameSender::Report(char type, uint32_t number) const {
  ByteWriter report;
  report.Append(AsBytes("XW")).U8(target_.session).U8(type).Le<uint32_t>(number);
  send_(target_.fromPort, target_.streams.front(), report.View(), {});
}

}  // namespace orvex::sim
