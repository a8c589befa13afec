#pragma once

#include "sdk/camera/camera_parts.h"
#include "sdk/camera/front_pool.h"
#include "sdk/pipeline/frame_rate.h"

namespace orvex {

/// What happens to frames when the application falls behind.
enum class DropRule : uint32_t {
  Never = ORVEX_REALTIME_OFF,               ///< Each stage waits for the next.
  KeepNewest = ORVEX_REALTIME_NEWEST,       ///< At most one frame waits at each stage.
  OnOverflow = ORVEX_REALTIME_DROP_OLDEST,  ///< The oldest frame gives way when a queue is full.
};

/// Where frames enter the camera object, from its grab thread or from a transport's own: the front pool under the drop
/// rule, and the count of arrivals.
class FrameIntake final : public FrontBufferSource {
 public:
  explicit FrameIntake(const CameraParts& parts);

  /// Fills the pool for the current resolution and pixel format, and returns the number of buffers.
  uint32_t Allocate();

  FrontBuffer* Take(FrontBuffer* wanted) override { return Take(wanted, "get_front"); }
  FrontBuffer* Take(FrontBuffer* wanted, const char* logName);
  void Queue(FrontBuffer& buffer, bool filled) override;
  uint32_t FreeCount() const override { return pool_.FreeCount(); }

  /// Triggered frames were each asked for, and are never dropped.
  DropRule Rule() const;

  FrontPool& pool() { return pool_; }
  CFrameRate& rate() { return rate_; }

 private:
  const CameraParts parts_;
  FrontPool pool_;
  CFrameRate rate_;
};

}  // namespace orvex
