#pragma once

// The camera bridge: one camera of the built-in core, its preview in the source dialog, and the image a transfer takes.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "include/orvex/icam.h"
#include "pages/camera_page.h"
#include "pages/preview_geometry.h"
#include "pages/windows/camera_ports.h"
#include "sdk/base/pixel_format.h"
#include "sdk/camera/frame_access.h"
#include "twain/protocol.h"

namespace orvex::twain {

// Private messages of the source dialog.
constexpr UINT kMsgNetworkChanged = WM_APP + 5;
constexpr UINT kMsgCameraEvent = WM_APP + 100;
constexpr UINT kMsgTransferReady = WM_APP + 102;
/// Posted to a page, and to the dialog, after the settings list expanded or collapsed it.
constexpr UINT kMsgPageToggled = WM_APP + 103;
/// Posted to the dialog when the settings list shows or hides its scroll bar.
constexpr UINT kMsgPaneScrollBar = WM_APP + 200;

/// Between the dialog's edge and the settings list, and between the list and the preview, in dialog units.
constexpr int kMarginUnits = 4;

// Controls of the source dialog.
constexpr int kIdCapture = pages::kIdSnapButton;
constexpr int kIdPreview = 1103;

/// How the host wants its pixels.
struct HostRules {
  bool flipVertically = false;
  bool swapRedBlue = false;
};

HostRules RulesFor(const Identity& app, bool swapRedBlue);

/// The images that the source delivers: three samples of 8 bits to a pixel.
constexpr int kBitsPerPixel = 24;

/// Bytes in one row of pixels, padded to 4 bytes.
constexpr size_t Stride(int width) { return PaddedRowBytes(width, kBitsPerPixel); }

/// The frame-rate limit for a preview of that size on a screen that many pixels high.
int PreviewFrameRateLimit(int width, int height, int screenHeight);

/// The camera bridge of the data source.
class Device final : public pages::CameraPort, public pages::CameraSource {
 public:
  Device(HostRules rules, bool showUi);
  ~Device();

  void Attach(HWND dialog, bool showUi);
  /// An empty id opens the first camera.
  bool Open(const std::string& id);
  void SetSwapRedBlue(bool on) { rules_.swapRedBlue = on; }
  /// Where page events go.
  void OnPageEvent(std::function<void(int)> notify) { notify_ = std::move(notify); }
  /// Tells whether a settings page is present and expanded: the overlays of the preview follow their pages.
  void OnPageShown(std::function<bool(const char*)> shown) { pageShown_ = std::move(shown); }
  /// The width in pixels that the settings list takes at the dialog's right edge.
  void SetPaneWidth(int pixels) { paneWidth_ = pixels; }
  /// Reads the overlay rectangles again from the camera, after it mirrored its image.
  void LoadAuxRects();
  std::pair<int, int> Zoom() const { return {zoomNumerator_, zoomDenominator_}; }
  pages::Resolution FrameSize() const { return {held_.width, held_.height}; }
  pages::Resolution PreviewSize() const;
  /// The open camera, or null.
  ICam* Camera() const override { return camera_; }
  void Mirrored() override { LoadAuxRects(); }

  // The camera page's view of the camera.
  bool IsOpen() const override { return camera_ != nullptr; }
  bool Open(const pages::CameraEntry& camera) override { return Open(camera.id); }
  std::vector<pages::Resolution> VideoResolutions() override;
  std::vector<pages::Resolution> StillResolutions() override;
  std::optional<unsigned> VideoIndex() override;
  std::optional<unsigned> StillIndex() override;
  void PutStillIndex(unsigned index) override;
  bool SetVideoResolution(unsigned index) override;
  void SetZoom(int numerator, int denominator) override;

  // What the data source asks of the bridge.
  /// The size of the image that `GetImage` will deliver: the still size when it would snap, else the video size.
  void GetImageSize(int& width, int& height);
  /// Lets go of the dialog; with `close` also of the camera.
  void Detach(bool close);
  void CloseCamera();
  /// Fills `out` with a 24-bit image of rows padded to 4 bytes. False when it cannot.
  bool GetImage(uint8_t* out, size_t capacity);
  /// The dialog's messages that the bridge acts on.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /// Leaves a full-screen preview; true when it consumed the cancel.
  bool OnCancel();
  /// True while a transfer waits for the camera inside `GetImage`.
  bool Busy() const { return waiting_ > 0; }

 private:
  bool EnsureCamera();
  bool WouldSnap(unsigned& stillIndex);
  bool StartPreview();
  static LRESULT CALLBACK PreviewProc(HWND preview, UINT message, WPARAM wParam, LPARAM lParam);
  void NotifyPages(int code) {
    if (notify_) notify_(code);
  }
  void TakeVideoFrame();
  /// Gives the held preview frame back to the camera.
  void ReturnHeldFrame();
  IFrameAccess* Frames() const { return camera_ ? Query<IFrameAccess>(*camera_) : nullptr; }
  void OnCameraEvent(unsigned event);
  void DrawPreview(HDC dc, const RECT& area);
  void DrawOverlays(HDC dc, const pages::PreviewScale& scale);
  /// The zoom and the window pixel of the image's origin.
  pages::PreviewScale Scale() const;
  void UpdateScrollBars();
  void ScrollPreview(int bar, int code, int delta, bool relative);
  bool CanPan() const;
  void UpdateOverlays();
  /// A dragged rectangle follows the pointer, and the camera takes it at once.
  void ApplyAuxRect(POINT point);
  /// True when the preview took the mouse message.
  bool OnPreviewMouse(UINT message, LPARAM lParam);
  /// The paging, line and end keys scroll the preview; true when the key was one of them.
  bool OnPreviewKey(WPARAM key);
  /// Shows the preview over the whole screen with the whole image, or back in the dialog.
  void ToggleFullScreen();
  void Warn(const wchar_t* text);
  /// An error box for a failure code of the camera: its own words for a camera in use, else the system's.
  void ShowHresult(HRESULT result);
  void Layout();
  /// Dispatches one message of the thread; a still event of the camera is only noted. False on WM_QUIT.
  bool Dispatch(MSG& message);
  /// Dispatches what waits in the thread's queue.
  void Drain();
  /// Pumps the thread's messages until `done` holds or the camera has gone.
  template <typename Done>
  void Pump(Done done);

  HostRules rules_;
  bool showUi_;
  ICam* camera_ = nullptr;
  /// The last preview frame, held until the next one replaces it.
  BackFrame held_;
  bool firstFramePending_ = true;
  bool stillArrived_ = false;
  int waiting_ = 0;
  HWND dialog_ = nullptr;
  HWND preview_ = nullptr;
  WNDPROC previousPreviewProc_ = nullptr;
  int zoomNumerator_ = 100;
  int zoomDenominator_ = 100;
  std::function<void(int)> notify_;
  std::function<bool(const char*)> pageShown_;

  /// The overlays in their order: exposure, white balance, black balance.
  struct Overlay {
    pages::OverlayRect rect;
    bool shown = false;
    int handle = pages::kOutside;  ///< The handle being dragged.
  };
  std::array<Overlay, 3> overlays_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  bool panning_ = false;
  POINT last_{};
  int paneWidth_ = 0;
  bool fullScreen_ = false;
  RECT windowed_{};  ///< Where the preview stands in the dialog while it is full screen.
  int fullNumerator_ = 100;
  int fullDenominator_ = 100;
};

}  // namespace orvex::twain
