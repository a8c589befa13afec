#include "sdk/gige/stream/reassembler.h"

#include <algorithm>
#include <cstring>

#include "sdk/base/options.h"

namespace orvex::gige {

Reassembler::Reassembler(const StreamSetup& setup, const Clock& clock, Sender send, size_t spareBuffers)
    : setup_(setup),
      clock_(clock),
      send_(std::move(send)),
      hsize_(setup.hsize()),
      maxnum_(setup.maxnum()),
      packetsPerTick_(setup.tick01ms()),
      fourStreams_(setup.StreamCount() > 1),
      baskets_(kBaskets, Basket(maxnum_)),
      waitPercent_(setup.waitPercent) {
  const uint64_t count = uint64_t{kBaskets} * maxnum_ + spareBuffers;
  const uint64_t stride = setup.gsize() / AlignedBuffer::kCacheLine * AlignedBuffer::kCacheLine;
  if (count * stride > PTRDIFF_MAX) throw std::bad_alloc();
  pool_ = AlignedBuffer(count * stride);
  free_.reserve(count);
  for (uint64_t index = count; index-- > 0;) free_.push_back(pool_.data() + index * stride);
}

uint8_t* Reassembler::TakeBuffer() {
  uint8_t* buffer = free_.back();
  free_.pop_back();
  return buffer;
}

bool Reassembler::OnDatagram(uint8_t* buffer, size_t length, bool firstStream) {
  ++counters_.recv;
  const ByteSpan datagram(buffer, length);
  if (const std::optional<DataPacket> packet = DecodeDataPacket(datagram, hsize_, maxnum_)) return datapkt(*packet);
  if (firstStream) {
    ackpkt(datagram);
  } else {
    ++counters_.discard;
  }
  return false;
}

void Reassembler::OnDiscarded() {
  ++counters_.recv;
  ++counters_.discard;
}

bool Reassembler::IsGathering() const { return !std::ranges::all_of(baskets_, &Basket::IsFree); }

Basket* Reassembler::Find(uint32_t fno) {
  const auto found = std::ranges::find(baskets_, fno, &Basket::fno);
  return found == baskets_.end() ? nullptr : &*found;
}

Basket* Reassembler::OldestAfter(uint32_t fno) {
  Basket* oldest = nullptr;
  for (Basket& basket : baskets_) {
    if (basket.fno > fno && (!oldest || basket.fno < oldest->fno)) oldest = &basket;
  }
  return oldest;
}

// ---- Gathering ----

bool Reassembler::datapkt(const DataPacket& packet) {
  if (paused_) {
    ++counters_.discard;
    return false;
  }
  if (packet.fno <= lastfno_) {
    ++counters_.beind;
    return false;
  }

  if (Basket* basket = Find(packet.fno)) {
    if (packet.tot != basket->tot) {
      ++counters_.discard;
      return false;
    }
    if (basket->Has(packet.pno)) {
      ++counters_.duplicated;
      return false;
    }
    Add(*basket, packet);
    return true;
  }

  Basket* basket = Begin(packet);
  if (!basket) return false;
  Add(*basket, packet);
  if (!force_ackf0(packet.fno)) pct100_lost(packet.fno - 1, packet.tot);
  return true;
}

Basket* Reassembler::Begin(const DataPacket& packet) {
  constexpr uint32_t kNoFrame = 0;
  if (!Find(kNoFrame) && packet.fno > kBaskets) {
    LOG_DEBUG("datapkt", "first packet, fno = %u, pno = %u, basket overflow", packet.fno, packet.pno);
    drop_less(packet.fno - kBaskets);
  }
  // Making room may have delivered a frame that is newer than this one.
  Basket* basket = packet.fno > lastfno_ ? Find(kNoFrame) : nullptr;
  if (!basket) {
    LOG_DEBUG("datapkt", "basket overflow, fno = %u, pno = %u", packet.fno, packet.pno);
    ++counters_.discard;
    return nullptr;
  }

  basket->frame = setup_.sink.Take(nullptr);
  if (!basket->frame) {
    ++counters_.overflow;
    LOG_DEBUG("datapkt", "first packet, fno = %u, pno = %u, front buffer overflow, %llu", packet.fno, packet.pno,
              static_cast<unsigned long long>(counters_.overflow));
    return nullptr;
  }
  LOG_VERBOSE("datapkt", "first packet, fno = %u, pno = %u, tot = %u", packet.fno, packet.pno, packet.tot);
  basket->fno = packet.fno;
  basket->tot = packet.tot;
  basket->progressUs = clock_.NowUs();
  return basket;
}

/// For a camera that sends a test pattern, in which every full packet is the same.
void Reassembler::check_packet(const Basket& basket, const DataPacket& packet) const {
  if (!basket.Has(0) || packet.pno + 1 >= packet.tot || setup_.request.format != PixelFormat::Raw8) return;
  const ByteSpan first = basket.Payload(0);
  const int order = std::memcmp(packet.payload.data(), first.data(), std::min(packet.payload.size(), first.size()));
  if (order == 0) return;
  constexpr int kTypeBeforePayload = 13;
  LOG_ERROR("check_packet", "ret = %d, type = %02hhx, fno = %u, pno = %u", order,
            packet.payload.data()[-kTypeBeforePayload], packet.fno, packet.pno);
}

void Reassembler::Add(Basket& basket, const DataPacket& packet) {
  if (Options().gvspCheckPacket) [[unlikely]]
    check_packet(basket, packet);
  basket.Add(packet.pno, packet.payload);
  if (basket.IsComplete()) return DeliverReady();

  request_gap(basket, packet.pno);
  if (basket.num % packetsPerTick_ == 0) basket.progressUs = clock_.NowUs();
}

// ---- Delivery ----

bool Reassembler::check_frame(const Basket& basket) {
  if (!basket.IsComplete()) return false;
  LOG_VERBOSE("check_frame", "full, fno = %u, num = %u, tot = %u, backwardlost = %u, forwardlost = %u", basket.fno,
              basket.num, basket.tot, basket.backwardlost, basket.forwardlost);

  for (const Basket& older : baskets_) {
    if (older.IsFree() || older.fno >= basket.fno) continue;
    if (uint64_t{older.tot} * waitPercent_ / 100 + older.num >= older.tot) {
      LOG_VERBOSE("check_frame", "wait frame, fno = %u", older.fno);
      return false;
    }
  }
  if (!WaitsForAll() || ackfno_ == 0 || lastfno_ == 0) return true;

  // The camera cannot be further ahead than its credit, so older frames are not to be had, whatever the numbers say.
  bool ready = true;
  for (uint32_t fno = std::max(lastfno_, basket.fno - std::min(basket.fno, kBaskets + 1)) + 1; fno < basket.fno;
       ++fno) {
    if (Find(fno)) continue;
    ++counters_.pct100lost;
    LOG_DEBUG("check_frame", "fno = %u, pct100lost = %u", fno, counters_.pct100lost);
    send_(EncodeResend(setup_.session, fno, PacketRange{}));
    ready = false;
  }
  return ready;
}

void Reassembler::DeliverReady() {
  for (Basket* basket = OldestAfter(0); basket;) {
    const uint32_t fno = basket->fno;
    if (check_frame(*basket)) scan_frame(*basket);
    basket = OldestAfter(fno);
  }
}

void Reassembler::scan_frame(Basket& basket) {
  ++counters_.totalframe;
  lastfno_ = std::max(lastfno_, basket.fno);
  LOG_VERBOSE("scan_frame", "fno = %u, num = %u, total = %u, lastfno = %u, ackfno = %u, recvfno = %u", basket.fno,
              basket.num, counters_.totalframe, lastfno_, ackfno_, recvfno_);

  FrontBuffer& frame = *basket.frame;
  uint32_t length = 0;
  if (fix_extrabytes(frame, setup_, basket.bytes)) {
    for (uint32_t pno = 0; pno < basket.tot; ++pno) {
      const ByteSpan payload = basket.Payload(pno);
      std::memcpy(frame.data + length, payload.data(), payload.size());
      length += static_cast<uint32_t>(payload.size());
    }
    frame.transportWord = basket.fno;
  }
  Release(basket, length);

  for (Basket& older : baskets_) {
    if (!older.IsFree() && older.fno < lastfno_) drop_basket(older);
  }
  update_ackfno();
  catchup_lastfno();
}

void Reassembler::Release(Basket& basket, uint32_t length) {
  // Last first, so that the next frame fills the same buffers in the same order.
  for (uint32_t pno = basket.tot; pno-- > 0;) {
    if (basket.Has(pno)) ReturnBuffer(const_cast<uint8_t*>(basket.Payload(pno).data()) - hsize_);
  }
  FrontBuffer& frame = *basket.frame;
  basket.Clear();
  setup_.sink.Done(frame, length);
}

void Reassembler::drop_basket(Basket& basket) {
  lastfno_ = std::max(lastfno_, basket.fno);
  ++counters_.dropbasket;
  LOG_DEBUG("drop_basket",
            "fno = %u, num = %u, tot = %u, backwardlost = %u, forwardlost = %u, lastfno = %u, ackfno = %u, "
            "recvfno = %u, dropbasket = %u",
            basket.fno, basket.num, basket.tot, basket.backwardlost, basket.forwardlost, lastfno_, ackfno_, recvfno_,
            counters_.dropbasket);
  Release(basket, 0);
}

uint32_t Reassembler::drop_less(uint32_t fno) {
  uint32_t dropped = 0;
  for (Basket& basket : baskets_) {
    if (basket.IsFree() || basket.fno > fno) continue;
    LOG_DEBUG("drop_less", "%u, fno = %u", fno, basket.fno);
    drop_basket(basket);
    ++dropped;
  }
  if (dropped > 0 || WaitsForAll()) {
    DeliverReady();
    update_ackfno();
  }
  return dropped;
}

void Reassembler::DropAll() {
  while (Basket* basket = OldestAfter(0)) drop_basket(*basket);
  lastfno_ = std::max(lastfno_, recvfno_);
}

void Reassembler::Flush() {
  DropAll();
  ackfno_ = 0;
  send_ack();
}

void Reassembler::SetPaused(bool paused) {
  paused_ = paused;
  if (!paused) return;
  DropAll();
  update_ackfno();
}

// ---- The camera's reports, and flow control ----

void Reassembler::ackpkt(ByteSpan datagram) {
  ByteReader in(datagram);
  in.Skip(kHeaderBytes);
  const uint32_t fno = in.Le<uint32_t>();
  const std::optional<Type> type = TypeOf(datagram);
  if (!in.Ok() || !type) ++counters_.discard;
  if (!in.Ok()) return;

  if (type == Type::Drop) OnCameraDropped(fno);
  if (type == Type::Acknowledge) OnCameraReached(fno);
  send_ack();
}

void Reassembler::OnCameraDropped(uint32_t fno) {
  ++counters_.drop;
  LOG_DEBUG("ackpkt", "drop packet, fno = %u, lastfno = %u, ackfno = %u, recvfno = %u", fno, lastfno_, ackfno_,
            recvfno_);
  recvfno_ = std::max(recvfno_, fno);
  if (fno > lastfno_) {
    lastfno_ = fno;
    update_ackfno();
  }
  if (drop_less(fno) > 0) catchup_lastfno();
}

void Reassembler::OnCameraReached(uint32_t fno) {
  ++counters_.ack;
  if (fno != 0 && fno != recvfno_) {
    if (fno < recvfno_) LOG_DEBUG("ackpkt", "decline, %u -> %u", recvfno_, fno);
    recvfno_ = fno;
    LOG_VERBOSE("ackpkt", "lastfno = %u, ackfno = %u, recvfno = %u", lastfno_, ackfno_, recvfno_);

    if (paused_) {
      SetPaused(true);
    } else if (ackfno_ == 0 && !force_ackf0(fno)) {
      // The stream starts with the first frame that was seen, not with the camera's first.
      const Basket* oldest = OldestAfter(0);
      const uint32_t skipped = oldest && oldest->fno <= fno ? oldest->fno - 1 : fno;
      if (skipped > lastfno_) {
        lastfno_ = skipped;
        LOG_DEBUG("force_ackfno", "fno = %u, lastfno = %u", fno, lastfno_);
        update_ackfno();
      }
    }
  }
  if (paused_) return;

  RequestStalled(fno);
  if (fno > lastfno_) {
    catchup_lastfno();
    pct100_lost(fno, 0);
  }
}

void Reassembler::update_ackfno() {
  if (ackfno_ >= lastfno_) return;
  const uint32_t freeFrames = setup_.sink.FreeCount();
  const auto freeBaskets = static_cast<uint32_t>(std::ranges::count_if(baskets_, &Basket::IsFree));
  const int64_t credited = freeFrames >= freeBaskets ? lastfno_ : int64_t{lastfno_} + freeFrames - kBaskets;
  if (freeFrames == 0 || credited <= ackfno_) return;

  ackfno_ = static_cast<uint32_t>(credited);
  LOG_VERBOSE("update_ackfno", "lastfno = %u, ackfno = %u, recvfno = %u, freefb = %u, freebasket = %u", lastfno_,
              ackfno_, recvfno_, freeFrames, freeBaskets);
  send_ack();
}

void Reassembler::catchup_lastfno() {
  if (!Options().gvspCatchup || WaitsForAll()) return;
  const Basket* next = OldestAfter(lastfno_);
  const uint32_t reached = next ? std::min(next->fno - 1, recvfno_) : recvfno_;
  if (reached <= lastfno_) return;

  counters_.catchup += reached - lastfno_;
  LOG_DEBUG("catchup_lastfno", "lastfno = %u, old = %u, recvfno = %u, catchup = %u", reached, lastfno_, recvfno_,
            counters_.catchup);
  lastfno_ = reached;
  update_ackfno();
}

void Reassembler::send_ack() { send_(EncodeFrameAcknowledgement(setup_.session, ackfno_)); }

}  // namespace orvex::gige
