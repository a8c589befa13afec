#include "sdk/platform/window_message.h"

#include "sdk/platform/module.h"

namespace orvex {

bool PostWindowMessage(void* window, uint32_t message, uint32_t wParam) {
  // Bound by name, so that a service which never asks for messages does not load the window manager.
  static const Module user32 = Module::Load("User32.dll");
  static const auto post = [] {
    int (*function)(void*, unsigned, uintptr_t, intptr_t) = nullptr;
    user32.Resolve("PostMessageW", function);
    return function;
  }();
  return post && post(window, message, wParam, 0) != 0;
}

}  // namespace orvex
