#pragma once

// The engine that leaves the stream to the network card's filter driver: the driver assembles each frame in a frame
// buffer by itself, and the engine only waits for its reports and gives the buffers back.

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "sdk/device/interrupt_gate.h"
#include "sdk/gige/stream/stream_engine.h"
#include "sdk/platform/thread.h"

namespace orvex::gige {

/// The driver's device, opened for one camera. Errors are Windows error codes, 0 for success.
class FilterDriver {
 public:
  struct Result {
    uint32_t error = 0;
    uint32_t bytes = 0;
  };
  virtual ~FilterDriver() = default;
  virtual Result Control(uint32_t code, ByteSpan input, std::span<uint8_t> output) = 0;
  /// The event that the driver signals when it has a report, as the bind block names it.
  virtual uint64_t EventHandle() const = 0;
  /// Waits at most `timeout` for that event.
  virtual void WaitEvent(std::chrono::milliseconds timeout) = 0;
};

/// The driver of this computer, or null where there is none.
std::unique_ptr<FilterDriver> OpenFilterDriver();

struct DriverVersion {
  uint32_t major = 0, minor = 0, build = 0;
};

/// The status record that the driver writes, with the return slots behind it.
struct alignas(8) DriverStatus {
  std::array<uint8_t, 104> bytes{};
  /// Where the return slots begin: behind the loss counts of a driver of major version 5 or later.
  static constexpr size_t SlotOffset(uint32_t major) { return major >= 5 ? 40 : 32; }
};

/// Selects the adapter and checks the version: the driver when it can serve the camera, else null (logged).
std::unique_ptr<FilterDriver> chkdrv(std::unique_ptr<FilterDriver> driver, const StreamSetup& setup,
                                     DriverVersion& version);

/// The block that binds the driver to the adapter, the camera and the frame buffers.
Bytes BindBlock(const StreamSetup& setup, uint32_t major, std::span<const uint16_t> localPorts, uint32_t hostAddress,
                uint64_t event, uint64_t status, std::span<FrontBuffer* const> buffers);

/// The standard IPv4 header checksum.
uint16_t Ipv4Checksum(ByteSpan header);

class GDrv final : public GEng {
 public:
  GDrv(const StreamSetup& setup, std::unique_ptr<FilterDriver> driver, const DriverVersion& version);
  ~GDrv() override { Stop(); }

  void Stop() override;
  HRESULT cycle(std::span<FrontBuffer* const> frames) override;
  void put(EngineSetting setting, uint32_t value) override;
  HRESULT query(std::string_view name, std::span<uint8_t> out) override;
  StreamStatistics getstat() override;
  void logstat() override;
  uint32_t ackcount() override;
  bool interrupt_grab(bool enter) override;

 private:
  void binddrv();
  void loopdrv();
  void putdrv(uint32_t code, uint32_t value);
  HRESULT Return(size_t channel, FrontBuffer& frame);

  std::unique_ptr<FilterDriver> driver_;
  const DriverVersion version_;
  DriverStatus status_record_;
  std::array<std::atomic<bool>, 4> channels_{};
  std::mutex oldReturns_;
  /// Held shared by returns of buffers, which other threads make, and alone by the end of the driver.
  std::shared_mutex using_;
  std::atomic<bool> flushRequested_ = false;
  std::atomic<ThreadPriority> priority_ = ThreadPriority::Normal;
  std::atomic<bool> stopped_ = false;
  InterruptGate gate_;
  Thread thread_;
};

}  // namespace orvex::gige
