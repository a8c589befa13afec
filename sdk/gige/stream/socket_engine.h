#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "sdk/device/interrupt_gate.h"
#include "sdk/gige/simulated_loss.h"
#include "sdk/gige/stream/reassembler.h"
#include "sdk/platform/thread.h"

namespace orvex::gige {

/// The engine that receives packets itself, with a socket and a thread for each of the camera's one or four streams.
/// The threads receive in parallel, and take the lock once for each batch of packets.
class GSock final : public GEng {
 public:
  explicit GSock(const StreamSetup& setup);
  ~GSock() override { Stop(); }

  void Stop() override;
  HRESULT cycle(std::span<FrontBuffer* const> frames) override;
  void put(EngineSetting setting, uint32_t value) override;
  StreamStatistics getstat() override;
  void logstat() override;
  uint32_t ackcount() override;
  bool interrupt_grab(bool enter) override;

 private:
  struct Worker {
    InterruptGate gate;
    Thread thread;
  };
  /// What a thread receives into.
  struct Batch {
    std::array<uint8_t*, UdpSocket::kLargestBatch> buffers{};
    std::array<int, UdpSocket::kLargestBatch> lengths{};
    int count = 0;
  };

  void SizeReceiveBuffers();
  void loopsock(size_t stream);
  void Pause(size_t stream, bool gathering);
  /// Applies the requests of other threads and hands over the batch. True when a frame is under way.
  bool Serve(size_t stream, Batch& batch);
  void OnOversized();
  Reassembler::Counters Counters() const;

  const size_t batchSize_;
  /// How long a thread lets packets pile up in the middle of a frame; zero for not at all.
  std::chrono::microseconds nap_{};

  // Other threads only leave requests: the lock may be held while a frame is handed on, and that can wait for them.
  std::atomic<uint32_t> waitPercent_;
  std::atomic<ThreadPriority> priority_ = ThreadPriority::Normal;
  std::atomic<bool> paused_ = false;
  std::atomic<bool> flushRequested_ = false;
  std::atomic<bool> buffersFreed_ = false;
  std::atomic<bool> countsLosses_ = false;

  std::mutex mutex_;
  std::optional<Reassembler> reassembler_;
  SimulatedLoss loss_;
  SimulatedBlock block_;
  uint64_t oversized_ = 0;

  mutable std::mutex countersMutex_;
  Reassembler::Counters counters_;

  std::vector<Worker> workers_;
};

}  // namespace orvex::gige
