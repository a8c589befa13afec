#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "sdk/device/front_buffer.h"
#include "sdk/gige/wire/stream_codec.h"

namespace orvex::gige {

/// The packets of one frame, while it is gathered. Payloads stay in the buffers that they were received into.
class Basket {
 public:
  explicit Basket(uint32_t mostPackets) : present_(mostPackets / kWordBits + 1), payloads_(mostPackets) {}

  bool IsFree() const { return fno == 0; }
  bool IsComplete() const { return num == tot; }
  bool Has(uint32_t pno) const { return (present_[pno / kWordBits] >> pno % kWordBits & 1) != 0; }
  ByteSpan Payload(uint32_t pno) const { return payloads_[pno]; }

  void Add(uint32_t pno, ByteSpan payload) {
    present_[pno / kWordBits] |= uint64_t{1} << pno % kWordBits;
    payloads_[pno] = payload;
    bytes += payload.size();
    ++num;
  }

  /// The run of missing packets that ends with `last`, which is missing, and begins no lower than `floor`.
  PacketRange GapEndingAt(uint32_t last, uint32_t floor) const {
    uint32_t first = last;
    while (first > floor && !Has(first - 1)) --first;
    return {first, last};
  }

  /// The first packet from `pno` on that is present, or missing; `tot` when there is none.
  uint32_t Next(uint32_t pno, bool present) const {
    while (pno < tot) {
      const uint64_t word = present ? present_[pno / kWordBits] : ~present_[pno / kWordBits];
      if (const uint64_t rest = word >> pno % kWordBits) return std::min<uint32_t>(pno + std::countr_zero(rest), tot);
      pno += kWordBits - pno % kWordBits;
    }
    return tot;
  }

  void Clear() {
    std::fill_n(present_.begin(), tot / kWordBits + 1, 0);
    fno = num = tot = backwardlost = forwardlost = 0;
    bytes = 0;
    frame = nullptr;
  }

  uint32_t fno = 0;
  uint32_t num = 0;  ///< The packets that are here.
  uint32_t tot = 0;
  uint64_t bytes = 0;
  uint64_t progressUs = 0;  ///< About when the last packet came.
  uint32_t backwardlost = 0;
  uint32_t forwardlost = 0;
  FrontBuffer* frame = nullptr;

 private:
  static constexpr uint32_t kWordBits = 64;

  std::vector<uint64_t> present_;
  std::vector<ByteSpan> payloads_;
};

}  // namespace orvex::gige
