/*
 * Runs each frame through hooks sorted by stage, over a list that is copied for every change. A
 * frame takes the current list and then locks one hook at a time, so hooks can be added or removed
 * while frames run. The handle from Add() removes its hook when the last copy of it goes.
 */
#include "viewer/document/frame_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace skylarq {

struct FrameHookChain::Link {
  HookStage stage;
  FrameHook hook;
  /// Held during a call. Recursive, so that a hook may remove itself.
  std::recursive_mutex calling{};
  // Read and written under `calling`; it stops a frame whose older list still names the hook.
  bool removed = false;
};

/// The list is replaced whole, so that a frame runs through the one that it started with.
struct FrameHookChain::Links {
  using List = std::vector<std::shared_ptr<Link>>;

  void Change(const std::function<void(List&)>& change) {
    const std::lock_guard lock(mutex);
    auto changed = std::make_shared<List>(*list);
    change(*changed);
    list = std::move(changed);
  }

  std::shared_ptr<const List> Current() {
    const std::lock_guard lock(mutex);
    return list;
  }

  std::mutex mutex;
  std::shared_ptr<const List> list = std::make_shared<List>();
};

FrameHookChain::FrameHookChain() : links_(std::make_shared<Links>()) {}

FrameHookHandle FrameHookChain::Add(HookStage stage, FrameHook hook) {
  const auto link = std::make_shared<Link>(stage, std::move(hook));
  links_->Change(
      [&](Links::List& list) { list.insert(std::ranges::upper_bound(list, stage, {}, &Link::stage), link); });

  const auto remove = [links = links_, link](void*) {
    links->Change([&](Links::List& list) { std::erase(list, link); });
    // Waits for a running call. The list's own mutex is already free again, so Current() does not
    // wait along.
    const std::lock_guard lock(link->calling);
    link->removed = true;
  };
  return {link.get(), remove};
}

bool FrameHookChain::Run(kavrel::Frame& frame, HookStage first) const {
  const auto list = links_->Current();
  for (const auto& link : *list) {
    if (!frame.image) break;
    if (link->stage < first) continue;
    const std::lock_guard lock(link->calling);
    if (!link->removed) link->hook(frame);
  }
  return frame.image != nullptr;
}

}  // namespace skylarq
