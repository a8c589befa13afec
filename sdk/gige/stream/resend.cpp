// The part of the reassembler that asks the camera for lost packets and frames.

#include <array>

#include "sdk/base/options.h"
#include "sdk/gige/stream/reassembler.h"

namespace orvex::gige {
namespace {

/// Four streams take turns with blocks of this many packets.
constexpr uint32_t kBlockPackets = 64;
constexpr uint32_t kRoundPackets = 4 * kBlockPackets;

/// The packet that comes before `pno` on the same one of four streams.
std::optional<uint32_t> PredecessorOnStream(uint32_t pno) {
  if (pno % kBlockPackets != 0) return pno - 1;
  if (pno < kRoundPackets) return std::nullopt;
  return pno - (kRoundPackets - kBlockPackets) - 1;
}

/// Collects ranges into as few requests as they fit in.
class RangeRequest {
 public:
  RangeRequest(const Reassembler::Sender& send, uint8_t session, uint32_t fno)
      : send_(send), session_(session), fno_(fno) {}

  void Add(PacketRange range) {
    ranges_[used_++] = range;
    if (used_ == ranges_.size()) Send();
  }

  /// Sends what is left, and returns the number of requests so far.
  uint32_t Send() {
    if (used_ == 0) return sent_;
    send_(EncodeResend(session_, fno_, std::span(ranges_).first(std::exchange(used_, 0))));
    return ++sent_;
  }

 private:
  const Reassembler::Sender& send_;
  const uint8_t session_;
  const uint32_t fno_;
  std::array<PacketRange, kRangesPerRequest> ranges_;
  size_t used_ = 0;
  uint32_t sent_ = 0;
};

}  // namespace

void Reassembler::CountBackwardLoss(Basket& basket, PacketRange gap) {
  if (!countsLosses_) return;
  counters_.backwardlost += gap.Count();
  basket.backwardlost += gap.Count();
}

void Reassembler::request_gap(Basket& basket, uint32_t pno) {
  if (fourStreams_) return RequestStreamGap(basket, pno);
  if (pno <= 1 || basket.Has(pno - 1)) return;
  const PacketRange gap = basket.GapEndingAt(pno - 1, 0);
  CountBackwardLoss(basket, gap);
  send_(EncodeResend(setup_.session, basket.fno, gap));
}

/// Only the packets of the same stream are overdue: the other streams may simply be behind.
void Reassembler::RequestStreamGap(Basket& basket, uint32_t pno) {
  std::optional<uint32_t> last = PredecessorOnStream(pno);
  if (!last || basket.Has(*last)) return;

  RangeRequest request(send_, setup_.session, basket.fno);
  while (last && !basket.Has(*last)) {
    const PacketRange gap = basket.GapEndingAt(*last, *last - *last % kBlockPackets);
    CountBackwardLoss(basket, gap);
    request.Add(gap);
    last = PredecessorOnStream(gap.first);
  }
  request.Send();
}

/// The camera has sent all of frame `fno`, so whatever is missing of it or of older frames will not come by itself.
void Reassembler::RequestStalled(uint32_t fno) {
  constexpr uint64_t kUsPerTick = 100;
  if (Basket* newest = Find(fno); newest && !newest->IsComplete()) request_gap(*newest, newest->tot);

  const uint64_t now = clock_.NowUs();
  const uint64_t patienceUs = Options().gvspForwardLost * kUsPerTick;
  if (now - stallScanUs_ < patienceUs) return;
  for (Basket& basket : baskets_) {
    const bool stalled = !basket.IsComplete() && basket.fno <= fno && now - basket.progressUs > patienceUs;
    if (stalled && forward_lost(basket)) stallScanUs_ = now;
  }
}

bool Reassembler::forward_lost(Basket& basket) {
  const bool takesRanges = fourStreams_ || setup_.camera.Has(Feature::RangeResend);
  RangeRequest request(send_, setup_.session, basket.fno);
  uint32_t gaps = 0;
  for (uint32_t first = basket.Next(0, false); first < basket.tot; ++gaps) {
    const PacketRange gap{first, basket.Next(first, true) - 1};
    if (takesRanges) {
      request.Add(gap);
    } else {
      send_(EncodeResend(setup_.session, basket.fno, gap));
    }
    first = basket.Next(gap.last + 1, false);
  }
  const uint32_t sent = takesRanges ? request.Send() : gaps;

  const uint32_t lost = basket.tot - basket.num;
  if (countsLosses_) {
    counters_.forwardlost += lost;
    basket.forwardlost += lost;
  }
  LOG_DEBUG("forward_lost", "fno = %u, cnt = %u, lost = %u, send = %u", basket.fno, gaps, lost, sent);
  return lost > 0;
}

/// Where no frame may be lost, a stream begins with all the frames that the camera still has.
bool Reassembler::force_ackf0(uint32_t current) {
  if (ackfno_ != 0 || !WaitsForAll() || !setup_.camera.Has(Feature::ResendAtStart)) return false;
  if (current > kBaskets && lastfno_ < current - kBaskets) {
    lastfno_ = current - kBaskets;
    LOG_DEBUG("force_ackf0", "curfno = %u, lastfno = %u", current, lastfno_);
    update_ackfno();
  }
  for (uint32_t before = lastfno_; before < current; ++before) {
    if (Find(before + 1)) continue;
    LOG_DEBUG("force_ackf0", "fno = %u", before + 1);
    send_(EncodeResend(setup_.session, before + 1, PacketRange{}));
  }
  return true;
}

/// Asks for the frames up to `newest` of which nothing has come. `tot` is their likely packet count, or 0.
void Reassembler::pct100_lost(uint32_t newest, uint32_t tot) {
  if (!WaitsForAll() || recvfno_ == 0 || lastfno_ == 0 || newest <= lastfno_) return;
  uint32_t count = 0;
  while (count <= kBaskets && newest - count > lastfno_ && !Find(newest - count)) ++count;
  if (count == 0) return;

  const uint32_t first = newest - count + 1;
  counters_.pct100lost += count;
  LOG_DEBUG("pct100_lost", "fno = [%u, %u], lastfno = %u, ackfno = %u, recvfno = %u, tot = %u, pct100lost = %u", first,
            newest, lastfno_, ackfno_, recvfno_, tot, counters_.pct100lost);
  for (uint32_t index = 0; index < count; ++index) {
    send_(EncodeResend(setup_.session, first + index, PacketRange{0, tot == 0 ? 0 : tot - 1}));
  }
}

}  // namespace orvex::gige
