#pragma once

#include <functional>
#include <vector>

#include "sdk/gige/stream/basket.h"
#include "sdk/gige/stream/stream_engine.h"
#include "sdk/platform/aligned_buffer.h"
#include "sdk/platform/clock.h"

namespace orvex::gige {

/// Gathers stream packets into frames, asks again for what is lost, and tells the camera how far it may go on. It
/// owns no socket and no thread, and is used by one thread at a time.
class Reassembler {
 public:
  using Sender = std::function<void(ByteSpan datagram)>;

  /// `spareBuffers` is how many packet buffers the caller may hold at once. Throws `std::bad_alloc`.
  Reassembler(const StreamSetup& setup, const Clock& clock, Sender send, size_t spareBuffers);

  /// A buffer to receive one datagram into. Never null while the caller keeps to its number.
  uint8_t* TakeBuffer();
  void ReturnBuffer(uint8_t* buffer) { free_.push_back(buffer); }

  /// A datagram in a buffer of the pool. True when the buffer was kept. Only the first stream carries reports.
  bool OnDatagram(uint8_t* buffer, size_t length, bool firstStream = true);
  /// Counts a datagram that the caller has thrown away.
  void OnDiscarded();

  /// Tells the camera about frames that were finished and frame buffers that became free.
  void update_ackfno();
  /// Forgets the frames that are under way, and tells the camera so.
  void Flush();
  void DropAll();
  void SetPaused(bool paused);
  void SetWaitPercent(uint32_t percent) { waitPercent_ = percent; }
  /// Losses while a stream gets going are not counted.
  void CountLosses() { countsLosses_ = true; }

  /// Whether a frame has begun to arrive.
  bool IsGathering() const;

  struct Counters : StreamStatistics {
    uint32_t dropbasket = 0;
    uint32_t pct100lost = 0;  ///< Frames of which nothing arrived.
    uint32_t catchup = 0;     ///< Frames that were skipped.
  };
  const Counters& counters() const { return counters_; }

 private:
  bool WaitsForAll() const { return waitPercent_ >= 100; }
  Basket* Find(uint32_t fno);
  /// The basket of the oldest frame after `fno`, or null.
  Basket* OldestAfter(uint32_t fno);

  // Gathering and delivery.
  bool datapkt(const DataPacket& packet);
  Basket* Begin(const DataPacket& packet);
  void check_packet(const Basket& basket, const DataPacket& packet) const;
  void Add(Basket& basket, const DataPacket& packet);
  bool check_frame(const Basket& basket);
  void DeliverReady();
  void scan_frame(Basket& basket);
  void Release(Basket& basket, uint32_t length);
  void drop_basket(Basket& basket);
  uint32_t drop_less(uint32_t fno);

  // The camera's reports, and flow control.
  void ackpkt(ByteSpan datagram);
  void OnCameraDropped(uint32_t fno);
  void OnCameraReached(uint32_t fno);
  void catchup_lastfno();
  void send_ack();

  // Requests to send again.
  void request_gap(Basket& basket, uint32_t pno);
  void RequestStreamGap(Basket& basket, uint32_t pno);
  void RequestStalled(uint32_t fno);
  bool forward_lost(Basket& basket);
  bool force_ackf0(uint32_t current);
  void pct100_lost(uint32_t newest, uint32_t tot);
  void CountBackwardLoss(Basket& basket, PacketRange gap);

  const StreamSetup& setup_;
  const Clock& clock_;
  const Sender send_;
  const uint32_t hsize_;
  const uint32_t maxnum_;
  const uint32_t packetsPerTick_;
  const bool fourStreams_;

  AlignedBuffer pool_;
  std::vector<uint8_t*> free_;  ///< A stack, so that the buffers in use stay few and in the cache.
  std::vector<Basket> baskets_;

  uint32_t waitPercent_;
  bool paused_ = false;
  bool countsLosses_ = false;
  uint32_t lastfno_ = 0;  ///< The newest frame that was delivered or given up.
  uint32_t ackfno_ = 0;   ///< The camera may send `kBaskets` frames beyond this one.
  uint32_t recvfno_ = 0;  ///< The newest frame that the camera has reported.
  uint64_t stallScanUs_ = 0;
  Counters counters_;
};

}  // namespace orvex::gige
