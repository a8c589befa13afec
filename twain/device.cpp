#include "twain/device.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "pages/camera_page.h"
#include "pages/colour_page.h"
#include "pages/sensor_port.h"
#include "sdk/core/open.h"
#include "twain/settings.h"

namespace orvex::twain {
namespace {

/// Camera events that the pages hear of as page events of their own.
constexpr std::array<std::pair<unsigned, int>, 8> kRelayedEvents{{
    {ORVEX_EVENT_FFC, pages::kFlatFieldNotice},
    {ORVEX_EVENT_DFC, pages::kDarkFieldNotice},
    {ORVEX_EVENT_EXPOSURE, pages::kExposureChanged},
    {ORVEX_EVENT_TEMPTINT, pages::kWhiteBalanceChanged},
    {ORVEX_EVENT_WB_GAIN, pages::kWhiteBalanceChanged},
    {ORVEX_EVENT_LEVEL_RANGE, pages::kLevelRangeChanged},
    {ORVEX_EVENT_FPNC, pages::kFixedPatternNotice},
    {ORVEX_EVENT_BLACK_BALANCE, pages::kBlackBalanceChanged},
}};

/// The failure of a camera that another program holds.
constexpr HRESULT kCameraBusy = HRESULT_FROM_WIN32(ERROR_BUSY);

/// The preview's frame-rate limit by the image's area: the rate of the first tier that the area stays below, else the
/// last rate. The rates hold for a screen of the reference height, and scale with it.
constexpr std::array<std::pair<uint64_t, unsigned>, 3> kPreviewRateTiers{
    {{4920320, 50}, {12000000, 35}, {15200000, 25}}};
constexpr unsigned kLargestImageRate = 15;
constexpr unsigned kReferenceScreenHeight = 972;
/// A limit below this is raised to it; one above `kHighestPreviewRate` is no limit.
constexpr int kLowestPreviewRate = 2;
constexpr unsigned kHighestPreviewRate = 60;
constexpr int kNoRateLimit = 0;

/// Finds the bridge of a subclassed preview window.
constexpr wchar_t kPreviewProperty[] = L"{9B1E5C52-3F0D-4A6B-9C1E-58F2D6A4B7E3}";

/// The width of the settings list before it tells its own, in dialog units.
constexpr int kPaneUnits = 190;

void PostCameraEvent(unsigned event, void* context) {
  PostMessageW(static_cast<HWND>(context), kMsgCameraEvent, event, 0);
}

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }
bool BeginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

HostRules RulesFor(const Identity& app, bool swapRedBlue) {
  HostRules rules;
  rules.flipVertically = Contains(app.productName, "Image-Pro Plus") || BeginsWith(app.manufacturer, "Cybernetics") ||
                         BeginsWith(app.manufacturer, "Adobe");
  rules.swapRedBlue = swapRedBlue;
  return rules;
}

int PreviewFrameRateLimit(int width, int height, int screenHeight) {
  const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  unsigned base = kLargestImageRate;
  for (const auto& [below, rate] : kPreviewRateTiers) {
    if (area < below) {
      base = rate;
      break;
    }
  }
  const unsigned rate = base * kReferenceScreenHeight / static_cast<unsigned>(std::max(screenHeight, 1));
  if (rate < static_cast<unsigned>(kLowestPreviewRate)) return kLowestPreviewRate;
  if (rate > kHighestPreviewRate) return kNoRateLimit;
  return static_cast<int>(rate);
}

Device::Device(HostRules rules, bool showUi) : rules_(rules), showUi_(showUi) {}

Device::~Device() { CloseCamera(); }

void Device::Attach(HWND dialog, bool showUi) {
  dialog_ = dialog;
  showUi_ = showUi;
  preview_ = GetDlgItem(dialog, kIdPreview);
  if (preview_) {
    SetPropW(preview_, kPreviewProperty, this);
    previousPreviewProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(preview_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Device::PreviewProc)));
  }
  Layout();
}

LRESULT CALLBACK Device::PreviewProc(HWND preview, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<Device*>(GetPropW(preview, kPreviewProperty));
  if (!self) return DefWindowProcW(preview, message, wParam, lParam);
  const WNDPROC previous = self->previousPreviewProc_;
  if (message == WM_MOUSEHWHEEL && self->camera_ && !self->fullScreen_) {
    const auto [numerator, denominator] = self->Zoom();
    if (const auto step = pages::WheelZoomStep(numerator, denominator, GET_WHEEL_DELTA_WPARAM(wParam) > 0))
      self->SetZoom(*step, 100);
    return 0;
  }
  if (self->OnPreviewMouse(message, lParam)) return 0;
  if (message == WM_LBUTTONDBLCLK && (self->fullScreen_ || self->camera_)) {
    self->ToggleFullScreen();
    return 0;
  }
  if (message == WM_KEYDOWN && self->OnPreviewKey(wParam)) return 0;
  // Over the whole screen the preview has no dialog to draw it.
  if (message == WM_PAINT && self->fullScreen_) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(preview, &paint);
    RECT client;
    GetClientRect(preview, &client);
    self->DrawPreview(dc, client);
    EndPaint(preview, &paint);
    return 0;
  }
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    self->ScrollPreview(message == WM_HSCROLL ? SB_HORZ : SB_VERT, static_cast<int>(wParam), 0, false);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(preview, kPreviewProperty);
  }
  return CallWindowProcW(previous, preview, message, wParam, lParam);
}

void Device::ShowHresult(HRESULT result) {
  if (!showUi_) return;
  std::wstring text;
  if (result == kCameraBusy) {
    text = L"The camera is used by other application.";
  } else {
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(result), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length && message) text.assign(message, length);
    if (message) LocalFree(message);
    if (text.empty()) {
      wchar_t code[32];
      swprintf(code, 32, L"Error. 0x%08x", static_cast<unsigned>(result));
      text = code;
    }
  }
  MessageBoxW(preview_ ? preview_ : dialog_, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

void Device::Warn(const wchar_t* text) {
  // A host that asked for no user interface hears of failures through the transfer alone.
  if (showUi_) MessageBoxW(dialog_, text, L"Error", MB_ICONWARNING);
}

bool Device::Open(const std::string& id) {
  CloseCamera();
  NotifyPages(pages::kClosed);
  // White balance by gains asks the core for a camera in that mode.
  const std::string openId = ReadBoolSetting(L"AwbRGB", false) ? "@" + id : id;
  camera_ = OpenCamera(openId);
  if (!camera_) return false;
  int openResult = 0;
  if (camera_->get_Option(ORVEX_OPTION_OPEN_RESULT, &openResult) == S_OK && openResult < 0) {
    CloseCamera();
    ShowHresult(openResult);
    return false;
  }
  camera_->put_RealTime(1);
  if (!StartPreview()) {
    // A camera that does not stream is of no use to a transfer: say so rather than count it as opened.
    CloseCamera();
    Warn(L"Failed to preview.");
    return false;
  }
  // The pages hear of the camera once it streams, as they would from a posted event: values such as the precise frame
  // rate's range and the histograms are there only then.
  NotifyPages(pages::kOpened);
  UpdateOverlays();
  return true;
}

bool Device::StartPreview() {
  if (!dialog_) return false;
  const HRESULT started = camera_->StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                             nullptr, PostCameraEvent, nullptr, dialog_, nullptr, 0);
  if (FAILED(started)) return false;
  int width = 0;
  int height = 0;
  imageWidth_ = imageHeight_ = 0;
  if (camera_->get_Size(&width, &height) == S_OK && width > 0 && height > 0) {
    imageWidth_ = width;
    imageHeight_ = height;
    camera_->put_Option(ORVEX_OPTION_FRAMERATE, PreviewFrameRateLimit(width, height, GetSystemMetrics(SM_CYSCREEN)));
    const pages::Resolution client = PreviewSize();
    if (client.width > 0 && client.height > 0)
      SetZoom(std::min({client.height * 100 / height, client.width * 100 / width, 100}), 100);
  }
  for (Overlay& overlay : overlays_) overlay.handle = pages::kOutside;
  UpdateOverlays();
  LoadAuxRects();
  return true;
}

bool Device::EnsureCamera() {
  if (camera_) return true;
  return dialog_ && Open(std::string());
}

void Device::ReturnHeldFrame() {
  if (IFrameAccess* frames = Frames())
    frames->ReturnFrame(held_);
  else
    held_ = {};
}

void Device::CloseCamera() {
  ReturnHeldFrame();
  if (camera_) {
    camera_->Close();
    camera_ = nullptr;
  }
  zoomNumerator_ = zoomDenominator_ = 100;
}

pages::Resolution Device::PreviewSize() const {
  RECT client{};
  if (preview_) GetClientRect(preview_, &client);
  return {client.right, client.bottom};
}

std::vector<pages::Resolution> Device::VideoResolutions() {
  std::vector<pages::Resolution> resolutions;
  if (!camera_) return resolutions;
  const int count = camera_->get_ResolutionNumber();
  for (int index = 0; index < count; ++index) {
    pages::Resolution resolution{};
    if (camera_->get_Resolution(index, &resolution.width, &resolution.height) == S_OK)
      resolutions.push_back(resolution);
  }
  return resolutions;
}

std::vector<pages::Resolution> Device::StillResolutions() {
  std::vector<pages::Resolution> resolutions;
  auto* still = camera_ ? Query<IStillImage>(*camera_) : nullptr;
  if (!still) return resolutions;
  const int count = still->get_StillResolutionNumber();
  for (int index = 0; index < count; ++index) {
    pages::Resolution resolution{};
    if (still->get_StillResolution(index, &resolution.width, &resolution.height) == S_OK)
      resolutions.push_back(resolution);
  }
  return resolutions;
}

std::optional<unsigned> Device::VideoIndex() {
  unsigned index = 0;
  if (!camera_ || camera_->get_eSize(&index) != S_OK) return std::nullopt;
  return index;
}

std::optional<unsigned> Device::StillIndex() {
  auto* still = camera_ ? Query<IStillImage>(*camera_) : nullptr;
  unsigned index = 0;
  if (!still || still->get_eStillSize(&index) != S_OK) return std::nullopt;
  return index;
}

void Device::PutStillIndex(unsigned index) {
  if (auto* still = camera_ ? Query<IStillImage>(*camera_) : nullptr) still->put_eStillSize(index);
}

bool Device::SetVideoResolution(unsigned index) {
  const std::optional<unsigned> current = VideoIndex();
  if (!current || *current == index) return false;
  firstFramePending_ = true;
  ReturnHeldFrame();
  camera_->Stop(false);
  const bool changed = SUCCEEDED(camera_->put_eSize(index));
  // A refused resolution must not leave the camera stopped: it goes on at the one it had.
  if (!changed) camera_->put_eSize(*current);
  if (!StartPreview()) {
    CloseCamera();
    NotifyPages(pages::kClosed);
    Warn(L"Failed to preview.");
    return false;
  }
  if (changed) NotifyPages(pages::kResolutionChanged);
  if (preview_) InvalidateRect(preview_, nullptr, FALSE);
  return changed;
}

void Device::SetZoom(int numerator, int denominator) {
  if (!camera_ || numerator <= 0 || denominator <= 0) return;
  std::tie(zoomNumerator_, zoomDenominator_) = pages::ClampZoom(numerator, denominator);
  UpdateScrollBars();
  if (preview_) InvalidateRect(preview_, nullptr, FALSE);
  NotifyPages(pages::kZoomChanged);
}

void Device::Detach(bool close) {
  if (fullScreen_) ToggleFullScreen();
  if (preview_ && previousPreviewProc_ && IsWindow(preview_)) {
    SetWindowLongPtrW(preview_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousPreviewProc_));
    RemovePropW(preview_, kPreviewProperty);
  }
  previousPreviewProc_ = nullptr;
  if (close) {
    CloseCamera();
    dialog_ = preview_ = nullptr;
  }
}

bool Device::WouldSnap(unsigned& stillIndex) {
  auto* still = Query<IStillImage>(*camera_);
  unsigned videoIndex = 0;
  if (!still || camera_->get_eSize(&videoIndex) != S_OK) return false;
  if (still->get_StillResolutionNumber() < 1) return false;
  if (still->get_eStillSize(&stillIndex) != S_OK) return false;
  return stillIndex != videoIndex;
}

void Device::GetImageSize(int& width, int& height) {
  width = height = 0;
  if (!EnsureCamera()) return;
  unsigned stillIndex = 0;
  if (WouldSnap(stillIndex)) {
    Query<IStillImage>(*camera_)->get_StillResolution(stillIndex, &width, &height);
  } else if (camera_->get_Size(&width, &height) != S_OK) {
    width = height = 0;
  }
}

bool Device::Dispatch(MSG& message) {
  if (message.hwnd == dialog_ && message.message == kMsgCameraEvent && message.wParam == ORVEX_EVENT_STILL_IMAGE) {
    stillArrived_ = true;
    return true;
  }
  if (message.message == WM_QUIT) {
    // The host's loop must still see it.
    PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

void Device::Drain() {
  MSG message;
  while (camera_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    if (!Dispatch(message)) return;
}

template <typename Done>
void Device::Pump(Done done) {
  while (camera_ && !done()) {
    MSG message;
    bool handled = false;
    while (camera_ && !done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      handled = true;
      if (!Dispatch(message)) return;
    }
    if (!handled && camera_ && !done()) WaitMessage();
  }
}

bool Device::GetImage(uint8_t* out, size_t capacity) {
  if (!out || !EnsureCamera()) return false;
  ++waiting_;
  struct Leave {
    int& count;
    ~Leave() { --count; }
  } leave{waiting_};
  // Events that wait in the queue come first: the newest frame, or the news that the camera is gone.
  Drain();
  if (!camera_) return false;

  int width = 0;
  int height = 0;
  unsigned stillIndex = 0;
  if (WouldSnap(stillIndex)) {
    if (FAILED(camera_->Snap(stillIndex, 1, 0, 0))) return false;
    firstFramePending_ = true;
    stillArrived_ = false;
    NotifyPages(pages::kStillBegins);
    Pump([&] { return stillArrived_; });
    if (dialog_) NotifyPages(pages::kStillEnded);
    if (!camera_ || !stillArrived_) return false;
    IFrameAccess* frames = Frames();
    if (!frames) return false;
    // The still leaves its queue whether or not it fits, so that the next still is not this one.
    BackFrame still;
    frames->PopStillFrame(still);
    width = still.width;
    height = still.height;
    const bool fits = !still.Empty() && width > 0 && height > 0 && Stride(width) * height <= capacity;
    if (fits) std::memcpy(out, still.pixels.data(), Stride(width) * height);
    frames->FreeFrame(still);
    if (!fits) return false;
  } else {
    // Without a preview running yet, the first frame is awaited.
    Pump([&] { return !held_.Empty(); });
    if (held_.Empty()) return false;
    width = held_.width;
    height = held_.height;
    if (width <= 0 || height <= 0 || Stride(width) * height > capacity) return false;
    std::memcpy(out, held_.pixels.data(), Stride(width) * height);
  }

  const size_t stride = Stride(width);
  if (rules_.flipVertically) {
    std::vector<uint8_t> row(stride);
    for (int top = 0; top < height / 2; ++top) {
      uint8_t* a = out + top * stride;
      uint8_t* b = out + (height - 1 - top) * stride;
      std::memcpy(row.data(), a, stride);
      std::memcpy(a, b, stride);
      std::memcpy(b, row.data(), stride);
    }
  }
  if (rules_.swapRedBlue) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) std::swap(out[y * stride + x * 3], out[y * stride + x * 3 + 2]);
  }
  return true;
}

void Device::TakeVideoFrame() {
  IFrameAccess* frames = Frames();
  if (!frames) return;
  BackFrame next;
  frames->PopVideoFrame(next);
  if (next.Empty()) return;
  frames->ReturnFrame(held_);
  held_ = std::move(next);
  if (preview_) InvalidateRect(preview_, nullptr, FALSE);
}

void Device::OnCameraEvent(unsigned event) {
  switch (event) {
    case ORVEX_EVENT_IMAGE:
      if (std::exchange(firstFramePending_, false)) NotifyPages(pages::kFirstFrame);
      TakeVideoFrame();
      break;
    case ORVEX_EVENT_ERROR:
    case ORVEX_EVENT_DISCONNECTED:
    case ORVEX_EVENT_NO_FRAME_TIMEOUT:
      NotifyPages(pages::kStopping);
      firstFramePending_ = true;
      CloseCamera();
      NotifyPages(pages::kClosed);
      Warn(event == ORVEX_EVENT_DISCONNECTED ? L"The camera was pulled out." : L"Failed to preview.");
      break;
    default:
      for (const auto& [cameraEvent, pageEvent] : kRelayedEvents)
        if (cameraEvent == event) NotifyPages(pageEvent);
      break;
  }
}

void Device::Layout() {
  if (!dialog_) return;
  RECT client;
  GetClientRect(dialog_, &client);
  // The settings list stands at the left, the preview beside it, both a margin from the edges and from each other.
  RECT margin{0, 0, kMarginUnits, kMarginUnits};
  MapDialogRect(dialog_, &margin);
  RECT pane{0, 0, kPaneUnits, 0};
  MapDialogRect(dialog_, &pane);
  if (paneWidth_ > 0) pane.right = paneWidth_;
  const int left = margin.right + pane.right + margin.right;
  if (preview_ && !fullScreen_)
    MoveWindow(preview_, left, margin.bottom, std::max<int>(client.right - left - margin.right, 0),
               std::max<int>(client.bottom - 2 * margin.bottom, 0), TRUE);
  UpdateScrollBars();
}

LRESULT Device::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: Layout(); return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID == kIdPreview) DrawPreview(item->hDC, item->rcItem);
      return 1;
    }
    case kMsgCameraEvent: OnCameraEvent(static_cast<unsigned>(wParam)); return 0;
    case kMsgPageToggled: UpdateOverlays(); return 0;
    default: return 0;
  }
}

}  // namespace orvex::twain
