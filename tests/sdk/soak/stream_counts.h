#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>

#include "include/orvex/orvex.h"

namespace orvex::soak {

/// What a stream delivers, counted on the library's threads: its frames, and its events of the kinds in `counted`.
struct StreamCounts {
  std::span<const unsigned> counted;
  std::atomic<uint64_t> frames = 0;
  std::atomic<int> events = 0;
};

/// Starts `camera` streaming in push mode, each frame and event counted into `counts`, which must outlive the stream.
inline HRESULT StartCounting(OrvexHandle camera, StreamCounts& counts) {
  const OrvexDataCallbackV4 onFrame = [](const void* /*image*/, const OrvexFrameInfoExt* /*info*/, int /*still*/,
                                         void* context) { ++static_cast<StreamCounts*>(context)->frames; };
  const OrvexEventCallback onEvent = [](unsigned event, void* context) {
    StreamCounts& into = *static_cast<StreamCounts*>(context);
    if (std::ranges::find(into.counted, event) != into.counted.end()) ++into.events;
  };
  return Orvex_StartPushModeV4(camera, onFrame, &counts, onEvent, &counts);
}

}  // namespace orvex::soak
