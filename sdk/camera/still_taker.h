#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "sdk/camera/delivery.h"
#include "sdk/camera/grab_worker.h"

namespace orvex {

struct StillRequest {
  uint64_t context = 0;  ///< Comes back with each still.
  uint32_t count = 0;
  uint8_t resolution = 0;
  bool raw = false;
};

/// The stills that have been asked for, and the taking of those that the video stream cannot supply. Requests may be
/// added from any thread; all else runs on the pipeline thread.
class StillTaker {
 public:
  StillTaker(const CameraParts& parts, StreamState& state, GrabWorker& grabber, Delivery& delivery)
      : parts_(parts), state_(state), grabber_(grabber), delivery_(delivery) {}

  void Add(const StillRequest& request);
  void Clear();

  /// The request to be served next. It stays the next until `CountOne` has been called for each of its stills.
  std::optional<StillRequest> Next() const;
  void CountOne();

  /// Whether the next video frames are just the stills that `request` asks for.
  bool IsServedByStream(const StillRequest& request) const;

  /// Serves the next request, which is `request`, by switching the device to its resolution and back. What an
  /// interruption leaves of it stays queued; a still that the device does not send in time is given up.
  void still_grab(const StillRequest& request);

 private:
  void Drop();
  bool StreamUsesIsp() const;
  bool StillUsesIsp(const StillRequest& request) const;
  /// The frame for one still with the memory it goes to; empty when there is none.
  std::optional<OutgoingFrame> Provide(const StillRequest& request);
  int Grab(const StillRequest& request, OutgoingFrame& frame);
  void end_to_still_grab(uint8_t videoResolution, bool flushDevice);

  const CameraParts parts_;
  StreamState& state_;
  GrabWorker& grabber_;
  Delivery& delivery_;
  mutable std::mutex mutex_;
  std::deque<StillRequest> requests_;
};

/// Room for an image of `size` at `bitsPerPixel`, whichever way it is rotated.
size_t RotatableImageBytes(Size size, int bitsPerPixel);

}  // namespace orvex
