#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string_view>

#include "sdk/base/result.h"
#include "sdk/device/front_buffer.h"
#include "sdk/gige/wire/discovery_record.h"
#include "sdk/gige/wire/stream_codec.h"
#include "sdk/platform/udp_socket.h"

namespace orvex::gige {

/// The frames that can be gathered at once, and so the frames that a camera may send ahead.
inline constexpr uint32_t kBaskets = 4;

/// The settings of a running engine. The values are those that the filter driver takes.
enum class EngineSetting : uint32_t {
  WaitPercent = 0x40000001,  ///< How much of a frame may be missing for it to hold back the newer ones.
  Flush = 0x40000002,
  Pause = 0x40000003,
  SimulatedLoss = 0x40000004,
  LogTime = 0x40000007,
  ThreadPriority = 0x40000008,
};

/// Why an engine has given up: the low bits of the event 0x80000000.
enum class FatalReason : uint32_t { None = 0, Receive = 1, Oversized = 2 };

/// The named value "stat". Losses, discards and duplicates count packets.
struct StreamStatistics {
  uint64_t recv = 0;
  uint64_t forwardlost = 0;   ///< Asked for again because their frame had stalled.
  uint64_t backwardlost = 0;  ///< Asked for again because a later packet had come.
  uint32_t totalframe = 0;
  uint32_t discard = 0;
  uint32_t ack = 0;
  uint32_t drop = 0;  ///< Frames that the camera gave up.
  uint64_t duplicated = 0;
  uint64_t beind = 0;     ///< Of frames that were finished already.
  uint64_t overflow = 0;  ///< Found no free frame buffer.
};
static_assert(sizeof(StreamStatistics) == sizeof(FrameStats));

/// Where an engine gets frame buffers and leaves frames.
class FrameSink {
 public:
  virtual uint32_t FreeCount() const = 0;
  /// As `FrontBufferSource::Take`.
  virtual FrontBuffer* Take(FrontBuffer* wanted) = 0;
  /// Gives back a taken buffer, with `length` bytes of samples and trailer or with none.
  virtual void Done(FrontBuffer& frame, uint32_t length) = 0;

 protected:
  ~FrameSink() = default;
};

/// All that an engine is told about one acquisition. What it refers to outlives the engine's `Stop`.
struct StreamSetup {
  const DiscoveryRecord& camera;
  const AdapterInfo& adapter;
  FrameSink& sink;
  uint8_t session = 0;
  uint32_t dsize = kStandardPayload;  ///< The payload of a packet.
  StreamRequest request;
  Size size;  ///< Of a whole frame, after binning.
  uint32_t waitPercent = 0;
  std::span<FrontBuffer* const> buffers;
  bool gigepdrvBusy = false;

  uint32_t hsize() const { return camera.HeaderSize(); }
  /// The memory for one packet.
  uint32_t gsize() const { return hsize() + dsize + 64; }
  /// The longest frame, with its trailer.
  uint32_t fsize() const;
  /// The most packets of a frame.
  uint32_t maxnum() const { return (fsize() / dsize + 35) & ~31U; }
  /// The packets between two looks at the clock.
  uint32_t tick01ms() const;
  size_t StreamCount() const { return camera.Has(kFourStreams) ? 4 : 1; }
};

/// Decides from the number of bytes received for a taken buffer how many of them are its trailer, and stores that.
/// False when they cannot be one frame of the buffer's format and window.
bool fix_extrabytes(FrontBuffer& frame, const StreamSetup& setup, uint64_t received);

/// Receives the frames of one acquisition. It runs from its construction, unless `Status` is a failure, until `Stop`.
/// Every function may be called from any thread.
class GEng {
 public:
  virtual ~GEng() = default;

  HRESULT Status() const { return status_; }
  /// Not `None` once the engine has given up; the camera raises the event.
  FatalReason Fatal() const { return fatal_; }

  /// Ends the threads and gives back the buffers. Called once, by none of the engine's own threads.
  virtual void Stop() = 0;
  /// Buffers have become free.
  virtual HRESULT cycle(std::span<FrontBuffer* const> frames) = 0;
  virtual void put(EngineSetting setting, uint32_t value) = 0;
  virtual HRESULT query(std::string_view /*name*/, std::span<uint8_t> /*out*/) { return E_NOTIMPL; }
  virtual StreamStatistics getstat() = 0;
  virtual void logstat() = 0;
  /// Changes for as long as the camera is heard.
  virtual uint32_t ackcount() = 0;
  /// Parks (`enter`) or resumes the engine's threads. False from one of them.
  virtual bool interrupt_grab(bool enter) = 0;

 protected:
  /// Opens the socket for acknowledgements, and the receive socket of each stream.
  explicit GEng(StreamSetup setup);

  void Fail(FatalReason reason);
  void SendStart() const;
  static void LogSetting(EngineSetting setting, uint32_t value);

  const StreamSetup setup_;
  HRESULT status_ = S_OK;
  UdpSocket sendSocket_;
  std::vector<UdpSocket> receiveSockets_;
  Bytes startDatagram_;

 private:
  HRESULT OpenSockets();

  std::atomic<FatalReason> fatal_ = FatalReason::None;
};

/// The best engine for the camera and its adapter, running or with a failure as its status.
std::shared_ptr<GEng> StartEngine(const StreamSetup& setup);

}  // namespace orvex::gige
