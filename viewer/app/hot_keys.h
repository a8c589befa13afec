#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <vector>

#include "viewer/view/command_registry.h"

struct xcb_connection_t;

namespace skylarq {

/// Ctrl+Alt+Shift with F8 (snap), F6 (show the video) and F4 (quick save), whichever program has the keyboard, so that
/// a foot switch works. A key that another program holds is left to it. Only X11 offers such keys: elsewhere, as on
/// Wayland, there are none.
class HotKeys : public QAbstractNativeEventFilter {
 public:
  explicit HotKeys(CommandRegistry& commands);
  ~HotKeys() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Key {
    uint8_t code;
    const char* command;
  };

  CommandRegistry& commands_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  std::vector<Key> keys_;
  bool isHeld_ = false;
  uint32_t releaseTime_ = 0;
};

}  // namespace skylarq
