// The source dialog: a resizable box of the settings list beside the preview, placed over the host's window, and what
// it hears from the camera, the pages and the system.

#include "twain/data_source.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "pages/windows/modal_box.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/transports.h"

namespace orvex::twain {
namespace {

/// The first size of the dialog, in its dialog units, before it fits itself to the screen.
constexpr int kDialogWidthUnits = 540;
constexpr int kDialogHeightUnits = 300;

/// Devices take a while to arrive after the system tells of them: the list is read again after half a second, two
/// and four, each timer once.
constexpr std::array<std::pair<UINT_PTR, UINT>, 3> kRelistTimers{{{1, 500}, {2, 2000}, {3, 4000}}};

/// The bits of a system command that name it; the others are the system's own.
constexpr WPARAM kSysCommandMask = 0xFFF0;

/// The dialog that hears of changes to the list of network cameras; the discovery's own thread reads it.
std::atomic<HWND> discoveryTarget = nullptr;

void NetworkCamerasChanged() {
  const HWND target = discoveryTarget;
  if (target && IsWindow(target)) PostMessageW(target, kMsgNetworkChanged, 0, 0);
}

INT_PTR CALLBACK SourceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DataSource* source = pages::BoxState<DataSource>(dialog, message, lParam);
  return source ? source->DialogProc(dialog, message, wParam, lParam) : FALSE;
}

bool IsRelistTimer(WPARAM timer) {
  return std::any_of(kRelistTimers.begin(), kRelistTimers.end(),
                     [&](const auto& entry) { return entry.first == timer; });
}

}  // namespace

bool DataSource::CreateDialogWindow(HWND parent, bool showUi) {
  DestroyDialogWindow();
  static const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // The children are made when the dialog starts, in the system's font.
  const std::vector<WORD> layout =
      pages::BoxTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | DS_CENTER, L"TWAIN",
                         kDialogWidthUnits, kDialogHeightUnits);
  showUi_ = showUi;
  const HWND owner = parent && IsWindowVisible(parent) ? parent : nullptr;
  dialog_ = CreateDialogIndirectParamW(module_, reinterpret_cast<const DLGTEMPLATE*>(layout.data()), owner,
                                       SourceDialogProc, reinterpret_cast<LPARAM>(this));
  return dialog_ != nullptr;
}

void DataSource::DestroyDialogWindow() {
  if (!dialog_) return;
  if (session_) session_->device->Detach(false);
  const HWND dialog = dialog_;
  DestroyWindow(dialog);
  dialog_ = nullptr;
}

void DataSource::PlaceDialog() {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT reference = work;
  const LONG parentStyle = parent_ ? GetWindowLongW(parent_, GWL_STYLE) : 0;
  if (parent_ && (parentStyle & WS_VISIBLE) && !(parentStyle & WS_MINIMIZE)) GetWindowRect(parent_, &reference);
  RECT box;
  GetWindowRect(dialog_, &box);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  const auto place = [](LONG low, LONG high, int size, LONG workLow, LONG workHigh) {
    int at = (low + high) / 2 - size / 2;
    if (at < workLow) return static_cast<int>(workLow);
    if (at + size > workHigh) return static_cast<int>(workHigh - size);
    return at;
  };
  SetWindowPos(dialog_, nullptr, place(reference.left, reference.right, width, work.left, work.right),
               place(reference.top, reference.bottom, height, work.top, work.bottom), 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void DataSource::Relist() {
  if (!cameraPage_) return;
  std::vector<pages::CameraEntry> cameras;
  for (const CameraIdentity& camera : ListDevices()) cameras.push_back({camera.id, camera.displayName});
  cameraPage_->Relist(cameras);
  if (cameraPageWindow_) cameraPageWindow_->Refresh();
}

void DataSource::OnPageEvent(int code) {
  if (!cameraPage_) return;
  if (code == pages::kZoomChanged) {
    const auto [numerator, denominator] = session_->device->Zoom();
    cameraPage_->ShowZoom(numerator, denominator);
  } else {
    cameraPage_->OnEvent(code);
  }
  if (cameraPageWindow_) cameraPageWindow_->Refresh();
  if (!pane_) return;
  if (code == pages::kOpened) UpdatePages();
  pane_->Notify(code);
}

void DataSource::LayoutPane(HWND dialog) {
  if (!pane_) return;
  RECT client;
  GetClientRect(dialog, &client);
  RECT margin{0, 0, kMarginUnits, kMarginUnits};
  MapDialogRect(dialog, &margin);
  const int width = pane_->Width();
  if (session_) session_->device->SetPaneWidth(width);
  pane_->Move(
      {margin.right, margin.bottom, margin.right + width, std::max(client.bottom - margin.bottom, margin.bottom)});
}

void DataSource::SizeDialog(HWND dialog) {
  if (!pane_) return;
  RECT margin{0, 0, kMarginUnits, kMarginUnits};
  MapDialogRect(dialog, &margin);
  const int height = GetSystemMetrics(SM_CYSCREEN) * 2 / 3;
  const int paneWidth = pane_->PageWidth() + GetSystemMetrics(SM_CXVSCROLL);
  RECT box{0, 0, margin.right + paneWidth + margin.right + height * 4 / 3 + margin.right, height + 2 * margin.bottom};
  AdjustWindowRectEx(&box, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  SetWindowPos(dialog, nullptr, 0, 0, box.right - box.left, box.bottom - box.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR DataSource::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Device* device = session_ ? session_->device.get() : nullptr;
  switch (message) {
    case WM_INITDIALOG:
      discoveryTarget = dialog;
      gige_init("", NetworkCamerasChanged);
      CreateWindowExW(WS_EX_CLIENTEDGE, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, 0, 0, 0,
                      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdPreview)), module_, nullptr);
      if (device) {
        cameraPage_ = std::make_unique<pages::CameraPage>(*device);
        globalPage_ = std::make_unique<pages::GlobalPage>(*this);
        device->OnPageEvent([this](int code) { OnPageEvent(code); });
        device->OnPageShown([this](const char* pageId) { return pane_ && pane_->Shown(pageId); });
        CreatePane(dialog, *device);
        SizeDialog(dialog);
        device->Attach(dialog, showUi_);
      }
      return TRUE;
    case WM_DESTROY:
      discoveryTarget = nullptr;
      if (device) {
        device->Detach(true);
        device->OnPageEvent(nullptr);
        device->OnPageShown(nullptr);
      }
      pane_.reset();
      ports_.reset();
      cameraPage_.reset();
      globalPage_.reset();
      return FALSE;
    case WM_DEVICECHANGE:
      for (const auto& [timer, delay] : kRelistTimers) SetTimer(dialog, timer, delay, nullptr);
      return TRUE;
    case WM_TIMER:
      if (IsRelistTimer(wParam)) {
        KillTimer(dialog, wParam);
        Relist();
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        if (!device || !device->OnCancel()) NotifyDsm(kMsgCloseDsReq);
        return TRUE;
      }
      if (LOWORD(wParam) == kIdCapture && HIWORD(wParam) == BN_CLICKED) {
        PostMessageW(dialog, kMsgTransferReady, 0, 0);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if ((wParam & kSysCommandMask) == SC_CLOSE && device) device->CloseCamera();
      return FALSE;
    case kMsgPaneScrollBar: LayoutPane(dialog); return device ? device->WindowProc(WM_SIZE, SIZE_RESTORED, 0) : TRUE;
    case kMsgNetworkChanged:
      OnPageEvent(pages::kCameraListChanged);
      Relist();
      return TRUE;
    case kMsgTransferReady:
      if (state_ == kSourceEnabled) NotifyDsm(kMsgXferReady);
      return TRUE;
    case WM_SIZE: LayoutPane(dialog); return device ? device->WindowProc(message, wParam, lParam) : FALSE;
    default: return device ? device->WindowProc(message, wParam, lParam) : FALSE;
  }
}

}  // namespace orvex::twain
