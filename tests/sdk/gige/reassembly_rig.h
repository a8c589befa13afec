/*
 * Feeds hand-made datagrams to a Reassembler and serves as its frame sink, with five frame buffers
 * that move between the free list and the reassembler. Packet, Frame and Report build datagrams
 * and pass them through Receive; what the reassembler sends lands in sent, and the numbers of the
 * frames it completes in delivered.
 */
#pragma once

#include <array>

#include "sdk/gige/stream/reassembler.h"

namespace orvex::gige {

/// A reassembler between a list of what it sent and a list of what it delivered. A frame is `packets` of 16 bytes.
class ReassemblyRig final : public FrameSink {
 public:
  static constexpr uint32_t kPayload = 16;

  ReassemblyRig(uint32_t packets, uint32_t waitPercent, uint64_t flags = 0, uint32_t features = 0)
      : packets_(packets),
        camera_{.flags = flags, .features = features, .resolutions = {{kPayload, packets}}},
        setup_{.camera = camera_,
               .adapter = adapter_,
               .sink = *this,
               .dsize = kPayload,
               .size = {kPayload, static_cast<int32_t>(packets)},
               .waitPercent = waitPercent},
        reassembler(
            setup_, clock, [this](ByteSpan datagram) { sent.emplace_back(datagram.begin(), datagram.end()); }, 1) {
    // The reassembler is already constructed at this point, with free still empty; the buffers
    // join the list only now.
    for (size_t i = 0; i < frames_.size(); ++i) {
      memory_[i].resize(setup_.fsize());
      frames_[i] = {.data = memory_[i].data(), .capacity = setup_.fsize()};
      free.push_back(&frames_[i]);
    }
  }

  void Receive(ByteSpan datagram) {
    uint8_t* buffer = reassembler.TakeBuffer();
    const size_t length = std::min<size_t>(datagram.size(), setup_.hsize() + kPayload);
    std::copy_n(datagram.begin(), length, buffer);
    // OnDatagram tells whether it kept the buffer. If it did not, the buffer goes back here, so
    // that none is lost or returned twice.
    if (!reassembler.OnDatagram(buffer, length)) reassembler.ReturnBuffer(buffer);
  }

  /// Every byte of a packet is its number.
  void Packet(uint32_t fno, uint32_t pno, uint32_t tot = 0) {
    ByteWriter packet = GigeHeader(Type::Reply, 1);
    packet.Le<uint32_t>(fno).Le<uint32_t>(pno).Le<uint32_t>(tot == 0 ? packets_ : tot);
    Receive(packet.Append(Bytes(kPayload, static_cast<uint8_t>(pno))).View());
  }

  void Frame(uint32_t fno, std::initializer_list<uint32_t> without = {}) {
    for (uint32_t pno = 0; pno < packets_; ++pno) {
      if (std::ranges::count(without, pno) == 0) Packet(fno, pno);
    }
  }

  void Report(Type type, uint32_t fno) { Receive(GigeHeader(type, 1).Le<uint32_t>(fno).View()); }

  uint32_t FreeCount() const override { return static_cast<uint32_t>(free.size()); }

  FrontBuffer* Take(FrontBuffer*) override {
    if (free.empty()) return nullptr;
    FrontBuffer* frame = free.back();
    free.pop_back();
    return frame;
  }

  void Done(FrontBuffer& frame, uint32_t length) override {
    // A length of 0 hands back a frame that is not delivered; its buffer returns to the free list
    // either way.
    if (length != 0) {
      delivered.push_back(static_cast<uint32_t>(frame.transportWord));
      lastFrame.assign(frame.data, frame.data + length);
    }
    free.push_back(&frame);
  }

 private:
  const uint32_t packets_;
  const DiscoveryRecord camera_;
  const AdapterInfo adapter_;
  const StreamSetup setup_;
  std::array<Bytes, 5> memory_;
  std::array<FrontBuffer, 5> frames_;

 public:
  VirtualClock clock;
  std::vector<FrontBuffer*> free;
  std::vector<Bytes> sent;
  std::vector<uint32_t> delivered;
  Bytes lastFrame;
  // Declared last because members are constructed in this order: the setup, the clock and the list
  // that the send callback fills exist before it and outlive it.
  Reassembler reassembler;
};

}  // namespace orvex::gige
