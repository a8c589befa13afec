#include "viewer/app/hot_keys.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace skylarq {
namespace {

constexpr xcb_keysym_t kF4 = 0xFFC1;
constexpr xcb_keysym_t kF6 = 0xFFC3;
constexpr xcb_keysym_t kF8 = 0xFFC5;
constexpr std::pair<xcb_keysym_t, const char*> kHotKeys[] = {
    {kF8, "capture.snap"}, {kF6, "window.live"}, {kF4, "capture.quicksave"}};

constexpr uint16_t kModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
// X counts Caps Lock and Num Lock as modifiers, so a key is grabbed once for each state of the two.
constexpr uint16_t kLockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint8_t kSentByClient = 0x80;

template <typename T>
auto Owned(T* reply) {
  return std::unique_ptr<T, void (*)(void*)>(reply, std::free);
}

std::optional<xcb_keycode_t> FindKeyCode(xcb_connection_t* connection, xcb_keysym_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  const auto map = Owned(xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
  for (int i = 0; map && i < count; ++i) {
    if (xcb_get_keyboard_mapping_keysyms(map.get())[i * map->keysyms_per_keycode] == symbol)
      return setup->min_keycode + i;
  }
  return std::nullopt;
}

/// All lock states or none: a key that another program holds in one of them is left to it in all, rather than kept
/// from it in the others without ever being answered here.
bool Grab(xcb_connection_t* connection, xcb_window_t root, xcb_keycode_t code) {
  const bool grabbed = std::ranges::all_of(kLockStates, [&](uint16_t locks) {
    const auto request = xcb_grab_key_checked(connection, false, root, kModifiers | locks, code, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC);
    return !Owned(xcb_request_check(connection, request));
  });
  if (!grabbed) {
    // Releases only this program's own grabs.
    for (const uint16_t locks : kLockStates) xcb_ungrab_key(connection, code, root, kModifiers | locks);
  }
  return grabbed;
}

}  // namespace

HotKeys::HotKeys(CommandRegistry& commands) : commands_(commands) {
  // Other platforms may offer the interface too, without a connection of their own behind it.
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (QGuiApplication::platformName() != "xcb" || !connection || xcb_connection_has_error(connection)) return;
  connection_ = connection;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  for (const auto& [symbol, command] : kHotKeys) {
    const std::optional<xcb_keycode_t> code = FindKeyCode(connection_, symbol);
    if (code && Grab(connection_, root_, *code)) keys_.push_back({*code, command});
  }
  qGuiApp->installNativeEventFilter(this);
}

HotKeys::~HotKeys() {
  for (const Key& key : keys_) xcb_ungrab_key(connection_, key.code, root_, XCB_MOD_MASK_ANY);
}

bool HotKeys::nativeEventFilter(const QByteArray& /*eventType*/, void* message, qintptr* /*result*/) {
  const int type = static_cast<const xcb_generic_event_t*>(message)->response_type & ~kSentByClient;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  const auto& event = *static_cast<const xcb_key_press_event_t*>(message);
  const auto key = std::ranges::find(keys_, event.detail, &Key::code);
  if (event.event != root_ || key == keys_.end()) return false;

  // A held key repeats, either without releases or with a release at the very time of the next press.
  const bool isRepeat = std::exchange(isHeld_, type == XCB_KEY_PRESS) || event.time == releaseTime_;
  if (type == XCB_KEY_RELEASE) {
    releaseTime_ = event.time;
  } else if (!isRepeat) {
    QTimer::singleShot(0, &commands_, [&commands = commands_, id = key->command] { commands.Run(id); });
  }
  return true;
}

}  // namespace skylarq
