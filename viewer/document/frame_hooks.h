#pragma once

#include <functional>
#include <memory>

#include "viewer/libs/kavrel/frame.h"

namespace skylarq {

/// Where a hook stands in the chain. Hooks of one stage run in the order in which they were added.
enum class HookStage {
  Camera,   ///< sees the frame as the source made it: stitching, focus stacking
  Process,  ///< changes the picture: live stacking, dyeing
  Mark,     ///< draws what belongs into recordings too: watermarks
  Capture,  ///< sees the finished frame: recording, triggered output
};

/// Called for every frame on the source's thread, which waits for it. It may put other images into the frame, or take
/// `image` out, which ends the frame's way: later hooks and the screen do not see it.
using FrameHook = std::function<void(kavrel::Frame&)>;

/// Keeps a hook in its chain. Letting go of it removes the hook, and waits for a call that is running on another
/// thread, so a hook must never wait for the thread that owns its handle. It may outlive the chain.
using FrameHookHandle = std::shared_ptr<void>;

/// An ordered chain of frame hooks. Safe on any thread.
class FrameHookChain {
 public:
  FrameHookChain();

  [[nodiscard]] FrameHookHandle Add(HookStage stage, FrameHook hook);
  /// Passes the frame through the hooks from the stage `first` on. False when one of them kept it.
  bool Run(kavrel::Frame& frame, HookStage first = HookStage::Camera) const;

 private:
  struct Link;
  struct Links;
  std::shared_ptr<Links> links_;
};

}  // namespace skylarq
