/*
 * Starts a camera on a message-only window, lets one frame through and polls the window's messages
 * for its notice before pulling the image.
 */
#include <windows.h>

#include "tests/sdk/camera/scripted_camera.h"

namespace orvex {
namespace {

TEST(WindowMessages, AnnounceEachFrame) {
  constexpr UINT kCameraMessage = WM_APP + 1;
  const HWND window = CreateWindowExW(0, L"Message", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    ScriptedCamera camera;
    ASSERT_EQ(Orvex_StartPullModeWithWndMsg(camera, window, kCameraMessage), S_OK);
    camera.device->frames = 1;
    MSG message{};
    ASSERT_TRUE(Eventually([&] {
      return PeekMessageW(&message, window, kCameraMessage, kCameraMessage, PM_REMOVE) &&
             message.wParam == ORVEX_EVENT_IMAGE;
    }));
    EXPECT_EQ(Orvex_PullImage(camera, camera.image.data(), 24, nullptr, nullptr), S_OK);
  }
  // The inner scope has ended the camera by now, so it doesn't outlive the window it notifies.
  DestroyWindow(window);
}

}  // namespace
}  // namespace orvex
