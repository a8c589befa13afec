// The public header comes before windows.h here, which must compile as well as the usual order.
#include "include/orvex/orvex.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/sdk/api/spy_camera.h"

namespace orvex {
namespace {

static_assert(ORVEX_E_WRONG_THREAD == RPC_E_WRONG_THREAD && ORVEX_E_TIMEOUT == RPC_E_TIMEOUT);
static_assert(sizeof(OrvexBitmapHeader) == sizeof(BITMAPINFOHEADER) && sizeof(OrvexRect) == sizeof(RECT));

TEST(WindowMessages, NeedAWindowAndAMessage) {
  SpyCamera camera;
  const HWND window = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(Orvex_StartPullModeWithWndMsg(camera.Handle(), window, 0), E_INVALIDARG);
  EXPECT_EQ(Orvex_StartPullModeWithWndMsg(camera.Handle(), nullptr, WM_APP), E_INVALIDARG);
  EXPECT_EQ(Orvex_StartPullModeWithWndMsg(camera.Handle(), window, WM_APP), S_OK);
  ASSERT_EQ(camera.calls.size(), 1U);
  EXPECT_EQ(camera.calls[0].arguments[10], 0x1234U);
  EXPECT_EQ(static_cast<UINT>(camera.calls[0].arguments[11]), UINT{WM_APP});
}

TEST(ParseToPidVid, ReadsDevicePathsWithTwoRealIds) {
  unsigned short vid = 0;
  unsigned short pid = 0;
  EXPECT_EQ(DllParseToPidVid(LR"(\\?\USB#VID_0547&PID_140A#5&1)", &vid, &pid), 1);
  EXPECT_EQ(vid, 0x0547);
  EXPECT_EQ(pid, 0x140A);
  EXPECT_EQ(DllParseToPidVid(LR"(\\?\usb#vid_0000&pid_140a#5&1)", &vid, &pid), 0);
  EXPECT_EQ(DllParseToPidVid(L"0-140a", &vid, &pid), 0);
}

}  // namespace
}  // namespace orvex
