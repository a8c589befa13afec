#include "twain/data_source.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <filesystem>

#include "common/preset_codec.h"
#include "pages/windows/sensor_views.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/transports.h"
#include "twain/front_views.h"
#include "twain/settings.h"

namespace orvex::twain {
namespace {

DataSource* theSource = nullptr;
/// The dialog that hears of changes to the list of network cameras; the discovery's own thread reads it.
std::atomic<HWND> discoveryTarget = nullptr;

void NetworkCamerasChanged() {
  const HWND target = discoveryTarget;
  if (target && IsWindow(target)) PostMessageW(target, kMsgNetworkChanged, 0, 0);
}

INT_PTR CALLBACK TwainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return theSource ? theSource->DialogProc(dialog, message, wParam, lParam) : FALSE;
}

void CopyText(char* to, size_t room, const char* from) {
  const size_t length = std::min(std::strlen(from), room - 1);
  std::memcpy(to, from, length);
  to[length] = 0;
}

bool SameName(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b);
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(), [](wchar_t x, wchar_t y) { return towlower(x) == towlower(y); });
}

/// The dialog template of the source window: a resizable box captioned "TWAIN", its children made at start.
struct DialogTemplate {
  DLGTEMPLATE header;
  WORD menu = 0;
  WORD windowClass = 0;
  wchar_t title[6] = L"TWAIN";
};

/// The setting that holds a page's presence is named by the page.
std::wstring SettingName(const char* pageId) { return {pageId, pageId + std::strlen(pageId)}; }

bool AllWritten(HANDLE file, const void* data, DWORD bytes) {
  DWORD written = 0;
  return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

/// True when the triplet reads or writes the record it is given; the others may come without one.
bool NeedsData(uint32_t dg, uint16_t dat, uint16_t msg) {
  if (dg == kDgImage) {
    switch (dat) {
      case kDatImageFileXfer: return false;
      case kDatImageLayout: return msg != kMsgSet && msg != kMsgReset;
      case kDatImageInfo:
      case kDatImageMemXfer:
      case kDatImageNativeXfer:
      case kDatPalette8: return true;
      default: return false;
    }
  }
  switch (dat) {
    case kDatIdentity: return msg == kMsgGet;
    case kDatUserInterface: return msg == kMsgEnableDs;
    case kDatXferGroup: return msg != kMsgSet;
    case kDatCapability:
    case kDatPendingXfers:
    case kDatSetupMemXfer:
    case kDatSetupFileXfer:
    case kDatStatus: return true;
    default: return false;
  }
}

}  // namespace

HGLOBAL DsSession::NativeImage() {
  int width = 0;
  int height = 0;
  if (device) device->GetImageSize(width, height);
  if (width <= 0 || height <= 0) return nullptr;
  const size_t pixels = Stride(width) * static_cast<size_t>(height);
  HGLOBAL handle = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + pixels);
  if (!handle) return nullptr;
  auto* block = static_cast<uint8_t*>(GlobalLock(handle));
  if (!block) {
    GlobalFree(handle);
    return nullptr;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(pixels);
  std::memcpy(block, &header, sizeof header);
  const bool filled = device->GetImage(block + sizeof header, pixels);
  GlobalUnlock(handle);
  if (!filled) {
    GlobalFree(handle);
    return nullptr;
  }
  return handle;
}

DataSource::DataSource(HINSTANCE module) : module_(module) {
  theSource = this;
  ownIdentity_.version = {3, 2, 1, 1, {}};
  CopyText(ownIdentity_.version.info, sizeof ownIdentity_.version.info, "OrVex");
  ownIdentity_.protocolMajor = 1;
  ownIdentity_.protocolMinor = 8;
  ownIdentity_.supportedGroups = kDgControl | kDgImage;
  CopyText(ownIdentity_.manufacturer, sizeof ownIdentity_.manufacturer, "Quellik");
  CopyText(ownIdentity_.productFamily, sizeof ownIdentity_.productFamily, "OrVex");
  CopyText(ownIdentity_.productName, sizeof ownIdentity_.productName, "OrVex");

  std::array<wchar_t, MAX_PATH> path{};
  GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  hostExeName_ = path.data();
  hostExeName_.erase(0, hostExeName_.find_last_of(L"\\/") + 1);
  swapRedBlue_ = SameName(hostExeName_, L"imagecounter.exe");
  if (!hostExeName_.empty()) swapRedBlue_ = ReadBoolSetting(L"BGR" + hostExeName_, swapRedBlue_);
}

DataSource::~DataSource() {
  DestroyDialogWindow();
  session_.reset();
  theSource = nullptr;
}

uint16_t DataSource::Entry(Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  // Another host than the one that holds the source is not served.
  if (origin && appIdentity_.id != 0 && origin->id != appIdentity_.id) return kRcFailure;
  if (msg == kMsgProcessEvent) {
    auto* event = static_cast<Event*>(data);
    if (neverClaimEvents_ || !event || !dialog_ || !IsDialogMessageW(dialog_, static_cast<MSG*>(event->event)))
      return kRcNotDsEvent;
    event->message = kMsgNull;
    return kRcDsEvent;
  }
  if (dg != kDgControl && dat != kDatStatus) conditionCode_ = kCcSuccess;
  return Dispatch(origin, dg, dat, msg, data);
}

uint16_t DataSource::Dispatch(Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  // A host that sends no record where one is read or written is refused, not followed into nothing.
  if (!data && NeedsData(dg, dat, msg)) return Fail(kCcBadValue);
  if (dg == kDgImage) return ImageTriplet(dat, msg, data);
  if (dg != kDgControl) return Fail(kCcBadProtocol);
  switch (dat) {
    case kDatCapability: {
      auto* cap = static_cast<Capability*>(data);
      return capTable_.Handle(msg, *cap, appIdentity_.protocolMajor, appIdentity_.protocolMinor, conditionCode_);
    }
    case kDatIdentity: return IdentityTriplet(origin, msg, static_cast<Identity*>(data));
    case kDatPendingXfers: return PendingXfersTriplet(msg, static_cast<PendingXfers*>(data));
    case kDatSetupMemXfer: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(4, 6)) return Fail(kCcSeqError);
      int width = 0;
      int height = 0;
      ImageSize(width, height);
      auto* setup = static_cast<SetupMemXfer*>(data);
      const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
      *setup = bytes ? SetupMemXfer{bytes, bytes, bytes} : SetupMemXfer{0x4000, 0xFFFF, 0xFFFF};
      return kRcSuccess;
    }
    case kDatSetupFileXfer: return SetupFileXferTriplet(msg, static_cast<SetupFileXfer*>(data));
    case kDatStatus: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      *static_cast<Status*>(data) = {conditionCode_, 0};
      conditionCode_ = kCcSuccess;
      return kRcSuccess;
    }
    case kDatUserInterface: return UserInterfaceTriplet(msg, static_cast<UserInterface*>(data));
    case kDatXferGroup:
      switch (msg) {
        case kMsgGet:
        case kMsgGetCurrent:
        case kMsgGetDefault:
        case kMsgReset: *static_cast<uint32_t*>(data) = kDgImage; return kRcSuccess;
        case kMsgSet: return kRcSuccess;
        default: return Fail(kCcBadProtocol);
      }
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::IdentityTriplet(Identity* origin, uint16_t msg, Identity* data) {
  switch (msg) {
    case kMsgGet: *data = ownIdentity_; return kRcSuccess;
    case kMsgOpenDs: {
      if (!In(3, 3)) return Fail(kCcSeqError);
      if (appIdentity_.id != 0) return Fail(kCcMaxConnections);
      if (origin) appIdentity_ = *origin;
      if (!session_) {
        session_ = std::make_unique<DsSession>();
        session_->device = std::make_unique<Device>(RulesFor(appIdentity_, swapRedBlue_), true);
      }
      sessionEndPending_ = false;
      if (data) ownIdentity_ = *data;
      state_ = 4;
      neverClaimEvents_ = std::strstr(appIdentity_.manufacturer, "MICSS") &&
                          std::strstr(appIdentity_.productFamily, "Generic") &&
                          SameName(hostExeName_, L"TWAIN-image.exe");
      return kRcSuccess;
    }
    case kMsgCloseDs:
      if (!In(4, 7)) return Fail(kCcSeqError);
      // The dialog goes first: its windows must not outlive the bridge that paints them.
      DestroyDialogWindow();
      if (session_ && session_->device->Busy())
        sessionEndPending_ = true;
      else
        EndSession();
      appIdentity_.id = 0;
      state_ = 3;
      return kRcSuccess;
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::UserInterfaceTriplet(uint16_t msg, UserInterface* data) {
  switch (msg) {
    case kMsgEnableDs: {
      if (!In(4, 4)) return Fail(kCcSeqError);
      parent_ = data->parent;
      if (!CreateDialogWindow(parent_, data->showUi != 0)) return Fail(kCcLowMemory);
      if (!data->showUi) {
        NotifyDsm(kMsgXferReady);
        state_ = 6;
        return kRcSuccess;
      }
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
      ShowWindow(dialog_, SW_SHOW);
      Relist();
      state_ = 5;
      return kRcSuccess;
    }
    case kMsgDisableDs:
      if (!In(5, 7)) return Fail(kCcSeqError);
      DestroyDialogWindow();
      state_ = 4;
      return kRcSuccess;
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::PendingXfersTriplet(uint16_t msg, PendingXfers* data) {
  switch (msg) {
    case kMsgGet:
      if (!In(4, 7)) return Fail(kCcSeqError);
      data->count = 0;
      return kRcSuccess;
    case kMsgReset:
      if (!In(6, 7)) return Fail(kCcSeqError);
      state_ = 5;
      data->count = 0;
      return kRcSuccess;
    case kMsgEndXfer:
      data->count = 0;
      if (!In(7, 7)) return Fail(kCcSeqError);
      state_ = 6;
      return kRcSuccess;
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::SetupFileXferTriplet(uint16_t msg, SetupFileXfer* data) {
  if (msg != kMsgSet && msg != kMsgGet && msg != kMsgGetCurrent && msg != kMsgGetDefault) return Fail(kCcBadProtocol);
  if (!In(4, 6)) return Fail(kCcSeqError);
  if (msg == kMsgSet) {
    char name[256] = {};
    CopyText(name, sizeof name, std::string(data->fileName, strnlen(data->fileName, 255)).c_str());
    HANDLE file =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kRcFailure;
    CloseHandle(file);
    if (session_) session_->fileName = name;
    return kRcSuccess;
  }
  char path[260] = {};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = "Image Files\0*.bmp\0All Files\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = "Save Image File";
  dialog.lpstrDefExt = "bmp";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  if (!GetSaveFileNameA(&dialog)) return kRcFailure;
  CopyText(data->fileName, sizeof data->fileName, path);
  data->format = kFileFormatBmp;
  data->vRefNum = 0;
  return kRcSuccess;
}

void DataSource::ImageSize(int& width, int& height) {
  width = height = 0;
  if (session_ && session_->device) session_->device->GetImageSize(width, height);
}

uint16_t DataSource::ImageTriplet(uint16_t dat, uint16_t msg, void* data) {
  switch (dat) {
    case kDatImageInfo: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(6, 6)) return Fail(kCcSeqError);
      int width = 0;
      int height = 0;
      ImageSize(width, height);
      ImageInfo info{};
      info.imageWidth = width;
      info.imageLength = height;
      info.samplesPerPixel = 3;
      for (int sample = 0; sample < 4; ++sample) info.bitsPerSample[sample] = 8;
      info.bitsPerPixel = 24;
      info.pixelType = kPixelTypeRgb;
      *static_cast<ImageInfo*>(data) = info;
      return kRcSuccess;
    }
    case kDatImageLayout: {
      if (msg == kMsgSet || msg == kMsgReset) return kRcSuccess;
      if (msg != kMsgGet && msg != kMsgGetCurrent && msg != kMsgGetDefault) return Fail(kCcBadProtocol);
      int width = 0;
      int height = 0;
      ImageSize(width, height);
      ImageLayout layout{};
      layout.frame = {ToFix32(0), ToFix32(0), ToFix32(static_cast<float>(width)), ToFix32(static_cast<float>(height))};
      *static_cast<ImageLayout*>(data) = layout;
      return kRcSuccess;
    }
    case kDatPalette8: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(4, 6)) return Fail(kCcSeqError);
      auto* palette = static_cast<Palette8*>(data);
      palette->numColors = 0;
      palette->paletteType = 2;
      return kRcSuccess;
    }
    case kDatImageNativeXfer:
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      if (!In(6, 6)) return Fail(kCcSeqError);
      return NativeTransfer(static_cast<HGLOBAL*>(data));
    case kDatImageMemXfer:
      if (!In(6, 6)) return Fail(kCcBadProtocol);
      return MemoryTransfer(static_cast<ImageMemXfer*>(data));
    case kDatImageFileXfer:
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      // Only an image that waits can be written; otherwise there is nothing to transfer.
      if (!In(6, 6) || !session_) return Fail(kCcSeqError);
      return FileTransfer();
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::NativeTransfer(HGLOBAL* data) {
  HGLOBAL image = session_ ? session_->NativeImage() : nullptr;
  if (sessionEndPending_) {
    if (image) GlobalFree(image);
    EndDeferredSession();
    return Fail(kCcOperationError);
  }
  if (!image) return Fail(kCcOperationError);
  *data = image;
  state_ = 7;
  return kRcXferDone;
}

uint16_t DataSource::MemoryTransfer(ImageMemXfer* data) {
  int width = 0;
  int height = 0;
  ImageSize(width, height);
  const uint32_t stride = static_cast<uint32_t>(Stride(width));
  const uint32_t bytes = stride * static_cast<uint32_t>(height);
  data->compression = 0;
  data->bytesPerRow = stride;
  data->columns = static_cast<uint32_t>(width);
  data->rows = static_cast<uint32_t>(height);
  data->xOffset = data->yOffset = 0;
  data->bytesWritten = bytes;
  if (data->memory.length < bytes) {
    HGLOBAL handle = GlobalHandle(data->memory.theMem);
    if (!handle) {
      state_ = 7;
      return Fail(kCcLowMemory);
    }
    GlobalUnlock(handle);
    HGLOBAL bigger = GlobalReAlloc(handle, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    void* memory = bigger ? GlobalLock(bigger) : nullptr;
    if (!memory) {
      // The host's block stays as it was, locked again.
      data->memory.theMem = GlobalLock(handle);
      state_ = 7;
      return Fail(kCcLowMemory);
    }
    data->memory.theMem = memory;
    data->memory.length = bytes;
  }
  const bool filled =
      bytes && session_ && session_->device->GetImage(static_cast<uint8_t*>(data->memory.theMem), bytes);
  if (sessionEndPending_) {
    EndDeferredSession();
    return Fail(kCcOperationError);
  }
  // A host that disabled the source while the still was awaited has left the transfer: its state stays.
  if (state_ != 6) return Fail(kCcOperationError);
  state_ = 7;
  if (!filled) return Fail(kCcOperationError);
  return kRcXferDone;
}

uint16_t DataSource::FileTransfer() {
  HGLOBAL image = session_->NativeImage();
  if (sessionEndPending_) {
    if (image) GlobalFree(image);
    EndDeferredSession();
    return Fail(kCcOperationError);
  }
  if (!image) return Fail(kCcOperationError);
  const auto* block = static_cast<const uint8_t*>(GlobalLock(image));
  if (!block) {
    GlobalFree(image);
    return Fail(kCcOperationError);
  }
  BITMAPINFOHEADER header;
  std::memcpy(&header, block, sizeof header);
  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;
  fileHeader.bfSize = static_cast<DWORD>(((header.biBitCount * header.biWidth + 31) / 32) * header.biHeight * 4 + 54);
  fileHeader.bfOffBits = header.biClrUsed * 4 + 54;
  bool written = false;
  HANDLE file =
      CreateFileA(session_->fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    written = AllWritten(file, &fileHeader, sizeof fileHeader) && AllWritten(file, block, fileHeader.bfSize - 14);
    // A file cut short is no image: it must not pass as one.
    written = CloseHandle(file) && written;
    if (!written) DeleteFileA(session_->fileName.c_str());
  }
  GlobalUnlock(image);
  GlobalFree(image);
  if (!written) return Fail(kCcOperationError);
  state_ = 7;
  conditionCode_ = kCcSuccess;
  return kRcXferDone;
}

bool DataSource::CreateDialogWindow(HWND parent, bool showUi) {
  DestroyDialogWindow();
  static const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  DialogTemplate layout{};
  layout.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | DS_CENTER;
  layout.header.cx = 540;
  layout.header.cy = 300;
  showUi_ = showUi;
  const HWND owner = parent && IsWindowVisible(parent) ? parent : nullptr;
  dialog_ = CreateDialogIndirectParamW(module_, &layout.header, owner, TwainDlgProc, 0);
  return dialog_ != nullptr;
}

void DataSource::DestroyDialogWindow() {
  if (!dialog_) return;
  if (session_) session_->device->Detach(false);
  const HWND dialog = dialog_;
  DestroyWindow(dialog);
  dialog_ = nullptr;
}

void DataSource::EndSession() {
  sessionEndPending_ = false;
  session_.reset();
}

void DataSource::EndDeferredSession() {
  if (sessionEndPending_ && session_ && !session_->device->Busy()) EndSession();
}

int DataSource::NotifyDsm(uint16_t msg) {
  static constexpr std::array<const wchar_t*, 3> kManagers{L"twaindsm.dll", L"twain_64.dll", L"twain_32.dll"};
  HMODULE manager = nullptr;
  bool loaded = false;
  for (const wchar_t* name : kManagers)
    if ((manager = GetModuleHandleW(name))) break;
  for (size_t index = 0; !manager && index < kManagers.size(); ++index) {
    manager = LoadLibraryW(kManagers[index]);
    loaded = manager != nullptr;
  }
  if (!manager) return 1;
  const auto entry = reinterpret_cast<DsmEntryProc>(reinterpret_cast<void*>(GetProcAddress(manager, "DSM_Entry")));
  if (!entry) {
    if (loaded) FreeLibrary(manager);
    return 1;
  }
  if (msg == kMsgXferReady) state_ = 6;
  entry(&ownIdentity_, &appIdentity_, kDgControl, kDatNull, msg, nullptr);
  if (loaded) FreeLibrary(manager);
  return 0;
}

void DataSource::SetSwapRedBlue(bool on) {
  swapRedBlue_ = on;
  if (session_) session_->device->SetSwapRedBlue(on);
}

bool DataSource::ReadBool(const std::wstring& name, bool fallback) const { return ReadBoolSetting(name, fallback); }

void DataSource::WriteBool(const std::wstring& name, bool value) { WriteBoolSetting(name, value); }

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

namespace {

using pages::ChoosePixelFormatPage;
using pages::PixelFormatPageKind;

/// When a page of the settings list applies to the open camera.
enum class Presence {
  Always,
  Gain,
  NoGain,
  ColourTempTint,
  ColourRgbGains,
  Colour,
  Mono,
  Flags,
  /// Any of `flags` is set.
  AnyFlag,
  Option,
  /// `option` is the pixel-format page kind that the camera takes.
  FormatPage,
};

/// The pages of the settings list, in their order.
struct PaneEntry {
  const char* caption;
  const char* pageId;
  Presence presence;
  uint64_t flags = 0;  ///< For `Flags`: all must be set; `excluded` none.
  uint64_t excluded = 0;
  unsigned option = 0;  ///< For `Option`: the option must be readable.
  /// The presence for the last camera is stored, for the next dialog to start with.
  bool remembered = false;
};

/// How a page's presence comes back from the settings before a camera opens: from the stored presence of `from`,
/// inverted with `invert`; absent without `from`. Pages not listed are present.
struct RestoredPresence {
  const char* pageId;
  const char* from;
  bool invert = false;
};

const std::array<RestoredPresence, 17> kRestoredPresence{{
    {"IDD_EXPOSURE", "IDD_EXPOSURE"},
    {"IDD_EXPOSUREGH", "IDD_EXPOSURE", true},
    {"IDD_MODE", "IDD_MODE"},
    // White balance by gains is a choice of the open camera.
    {"IDD_WBRGB", nullptr},
    {"IDD_TEMPTINT", "IDD_MODE"},
    {"IDD_BBRGB", "IDD_MODE"},
    {"IDD_BBMONO", "IDD_MODE", true},
    {"IDD_BITDEPTH", "IDD_BITDEPTH"},
    {"IDD_SPEED", "IDD_SPEED"},
    {"IDD_PRECISE", "IDD_SPEED", true},
    {"IDD_COOL", "IDD_COOL"},
    {"IDD_HEAT", "IDD_HEAT"},
    {"IDD_SAMPLE", "IDD_SAMPLE"},
    {"IDD_NR", "IDD_NR"},
    {"IDD_CDS", "IDD_CDS"},
    {"IDD_DYNAMICDEFECT", "IDD_DYNAMICDEFECT"},
    {"IDD_HDR", "IDD_HDR"},
}};

constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }

const std::array<PaneEntry, 33> kPaneEntries{{
    {"Exposure", "IDD_EXPOSURE", Presence::Gain, 0, 0, 0, true},
    {"Exposure", "IDD_EXPOSUREGH", Presence::NoGain, 0, 0, 0, true},
    {"White Balance", "IDD_TEMPTINT", Presence::ColourTempTint},
    {"White Balance", "IDD_WBRGB", Presence::ColourRgbGains},
    {"Black Balance", "IDD_BBRGB", Presence::Colour},
    {"Black Balance", "IDD_BBMONO", Presence::Mono},
    {"Bit Depth", "IDD_BITDEPTH", Presence::FormatPage, 0, 0, static_cast<unsigned>(PixelFormatPageKind::BitDepth),
     true},
    {"Pixel Format", "IDD_FORMAT", Presence::FormatPage, 0, 0, static_cast<unsigned>(PixelFormatPageKind::List), true},
    {"Pixel Format", "IDD_FORMAT3", Presence::FormatPage, 0, 0, static_cast<unsigned>(PixelFormatPageKind::ThreeWay),
     true},
    {"Color", "IDD_COLOR", Presence::Always},
    {"Frame Rate", "IDD_SPEED", Presence::Flags, 0, Bit(38), 0, true},
    {"Frame Rate", "IDD_PRECISE", Presence::Flags, Bit(38)},
    {"Mode", "IDD_MODE", Presence::Colour, 0, 0, 0, true},
    {"Flip", "IDD_FLIP", Presence::Always},
    {"Sampling", "IDD_SAMPLE", Presence::Flags, Bit(5), 0, 0, true},
    {"Anti-flicker (Power Frequency)", "IDD_HZ", Presence::Always},
    {"Cooling", "IDD_COOL", Presence::AnyFlag, Bit(16) | Bit(17), 0, 0, true},
    {"Heating", "IDD_HEAT", Presence::Flags, Bit(39), 0, 0, true},
    {"Conversion Gain", "IDD_CG", Presence::Flags, Bit(26), Bit(56) | Bit(35), 0, true},
    {"Conversion Gain", "IDD_CGHDR", Presence::Flags, Bit(35), Bit(56), 0, true},
    {"Conversion Gain", "IDD_CGHML", Presence::Flags, Bit(56), 0, 0, true},
    {"Histogram", "IDD_HISTOGRAM", Presence::Always},
    {"Denoise", "IDD_NR", Presence::Option, 0, 0, 53, true},
    {"Correlated double sampling", "IDD_CDS", Presence::Option, 0, 0, 110, true},
    {"High Dynamic Range (HDR)", "IDD_HDR", Presence::Option, 0, 0, 88, true},
    {"Sharpness", "IDD_USM", Presence::Always},
    {"Flat Field Correction", "IDD_FFC", Presence::Always},
    {"Dark Field Correction", "IDD_DFC", Presence::Always},
    {"Fixed Pattern Noise Correction", "IDD_FPNC", Presence::Always},
    {"Dynamic Defect Pixel Correction", "IDD_DYNAMICDEFECT", Presence::Always},
    {"Misc", "IDD_MISC", Presence::Always},
    {"Preset", "IDD_PRESET", Presence::Always},
    {"Status", "IDD_STATUS", Presence::Always},
}};

std::unique_ptr<pages::PageView> MakeView(const std::string& pageId, pages::CameraPorts& ports) {
  using namespace pages;
  if (pageId == "IDD_EXPOSURE") return MakeExposureView(ports, true);
  if (pageId == "IDD_EXPOSUREGH") return MakeExposureView(ports, false);
  if (pageId == "IDD_TEMPTINT") return MakeColourView(ports, ColourPageKind::TempTint);
  if (pageId == "IDD_WBRGB") return MakeColourView(ports, ColourPageKind::WhiteBalanceRgb);
  if (pageId == "IDD_BBRGB") return MakeColourView(ports, ColourPageKind::BlackBalanceRgb);
  if (pageId == "IDD_BBMONO") return MakeColourView(ports, ColourPageKind::BlackBalanceMono);
  if (pageId == "IDD_COLOR") return MakeColourView(ports, ColourPageKind::Colour);
  if (pageId == "IDD_MODE") return MakeRadioView(ports, RadioPageKind::ColourMode);
  if (pageId == "IDD_FLIP") return MakeFlipView(ports);
  if (pageId == "IDD_SAMPLE") return MakeRadioView(ports, RadioPageKind::Sampling);
  if (pageId == "IDD_HZ") return MakeRadioView(ports, RadioPageKind::Frequency);
  if (pageId == "IDD_CG") return MakeRadioView(ports, RadioPageKind::ConversionGain);
  if (pageId == "IDD_CGHDR") return MakeRadioView(ports, RadioPageKind::ConversionGainHdr);
  if (pageId == "IDD_CGHML") return MakeRadioView(ports, RadioPageKind::ConversionGainHml);
  if (pageId == "IDD_HISTOGRAM") return MakeLevelView(ports, &ports);
  if (pageId == "IDD_NR") return MakeSliderView(ports, SliderPageKind::NoiseReduction);
  if (pageId == "IDD_HDR") return MakeSliderView(ports, SliderPageKind::Hdr);
  if (pageId == "IDD_USM") return MakeSliderView(ports, SliderPageKind::Sharpening);
  if (pageId == "IDD_FFC") return MakeCalibrationView(ports, Calibration::FlatField);
  if (pageId == "IDD_DFC") return MakeCalibrationView(ports, Calibration::DarkField);
  if (pageId == "IDD_FPNC") return MakeCalibrationView(ports, Calibration::FixedPattern);
  if (pageId == "IDD_DYNAMICDEFECT") return MakeSliderView(ports, SliderPageKind::DynamicDefect);
  if (pageId == "IDD_BITDEPTH") return MakePixelFormatView(ports, PixelFormatPageKind::BitDepth);
  if (pageId == "IDD_FORMAT") return MakePixelFormatView(ports, PixelFormatPageKind::List);
  if (pageId == "IDD_FORMAT3") return MakePixelFormatView(ports, PixelFormatPageKind::ThreeWay);
  if (pageId == "IDD_SPEED") return MakeSpeedView(ports);
  if (pageId == "IDD_PRECISE") return MakePreciseView(ports);
  if (pageId == "IDD_COOL") return MakeCoolView(ports);
  if (pageId == "IDD_HEAT") return MakeHeatView(ports);
  if (pageId == "IDD_CDS") return MakeCdsView(ports);
  if (pageId == "IDD_MISC") return MakeMiscView(ports);
  if (pageId == "IDD_STATUS") return MakeStatusView(ports);
  return MakePresetView(ports, pages::PresetFilesOnDisk());
}

}  // namespace

void DataSource::CreatePane(HWND dialog, Device& device) {
  ports_ = std::make_unique<pages::CameraPorts>(device, L"twain", [this](int code) {
    if (pane_) pane_->Notify(code);
  });
  ports_->SetOwner(dialog);
  pane_ = std::make_unique<TaskPaneWindow>(dialog, module_);
  // The camera page comes first, always expanded; the global page last.
  pane_->Append("Camera", "IDD_CAMERA", MakeCameraView(*cameraPage_, device, cameraPageWindow_));
  for (const PaneEntry& entry : kPaneEntries)
    pane_->Append(entry.caption, entry.pageId, MakeView(entry.pageId, *ports_));
  pane_->Append("Global", "IDD_GLOBAL", MakeGlobalView(*globalPage_));
  UpdatePages();
  LayoutPane(dialog);
}

void DataSource::RestorePages() {
  const auto stored = [](const char* pageId) { return ReadBoolSetting(SettingName(pageId), true); };
  for (const PaneEntry& entry : kPaneEntries) {
    bool present = true;
    for (const RestoredPresence& restored : kRestoredPresence)
      if (std::strcmp(restored.pageId, entry.pageId) == 0)
        present = restored.from ? stored(restored.from) != restored.invert : false;
    pane_->SetPresent(entry.pageId, present);
  }
  // One conversion-gain page at most: the high, middle and low one before the one with HDR before the plain one.
  const bool hml = stored("IDD_CGHML");
  const bool hdr = !hml && stored("IDD_CGHDR");
  pane_->SetPresent("IDD_CGHML", hml);
  pane_->SetPresent("IDD_CGHDR", hdr);
  pane_->SetPresent("IDD_CG", !hml && !hdr && stored("IDD_CG"));
}

void DataSource::UpdatePages() {
  if (!pane_ || !ports_) return;
  const bool open = ports_->IsOpen();
  // Until a camera opens, the pages are those of the last one.
  if (!open) {
    ports_->SetFormatPageKind(static_cast<int>(PixelFormatPageKind::None));
    RestorePages();
    return;
  }
  const bool mono = ports_->IsMono();
  // The camera says whether it has an analogue gain; its gain range alone may be a single value.
  const bool hasGain = ports_->Capability("issupportgain") != 0;
  const bool rgbGains = ReadBool(L"AwbRGB", false);
  const uint64_t flags = ports_->ModelFlags();
  const PixelFormatPageKind formatPage =
      ChoosePixelFormatPage(flags, ports_->Capability("isepf") == 1, ports_->DeviceFormats());
  ports_->SetFormatPageKind(static_cast<int>(formatPage));
  for (const PaneEntry& entry : kPaneEntries) {
    bool present = true;
    switch (entry.presence) {
      case Presence::Always: break;
      case Presence::Gain: present = hasGain; break;
      case Presence::NoGain: present = !hasGain; break;
      case Presence::ColourTempTint: present = !mono && !rgbGains; break;
      case Presence::ColourRgbGains: present = !mono && rgbGains; break;
      case Presence::Colour: present = !mono; break;
      case Presence::Mono: present = mono; break;
      case Presence::Flags: present = (flags & entry.flags) == entry.flags && (flags & entry.excluded) == 0; break;
      case Presence::AnyFlag: present = (flags & entry.flags) != 0; break;
      case Presence::Option: present = ports_->HasOption(entry.option); break;
      case Presence::FormatPage: present = static_cast<unsigned>(formatPage) == entry.option; break;
    }
    pane_->SetPresent(entry.pageId, present);
    if (entry.remembered) WriteBoolSetting(SettingName(entry.pageId), present);
  }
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
      // Devices take a while to arrive: look again after half a second, two and four.
      for (const auto& [timer, delay] : {std::pair{1u, 500u}, {2u, 2000u}, {3u, 4000u}})
        SetTimer(dialog, timer, delay, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wParam >= 1 && wParam <= 3) {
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
      if ((wParam & 0xFFF0) == SC_CLOSE && device) device->CloseCamera();
      return FALSE;
    case kMsgPaneScrollBar:
      LayoutPane(dialog);
      return device ? device->WindowProc(dialog, WM_SIZE, SIZE_RESTORED, 0) : TRUE;
    case kMsgNetworkChanged:
      OnPageEvent(pages::kCameraListChanged);
      Relist();
      return TRUE;
    case kMsgDetachBridge:
      if (device) device->Detach(false);
      return TRUE;
    case kMsgTransferReady:
      if (state_ == 5) NotifyDsm(kMsgXferReady);
      return TRUE;
    case WM_SIZE: LayoutPane(dialog); return device ? device->WindowProc(dialog, message, wParam, lParam) : FALSE;
    default: return device ? device->WindowProc(dialog, message, wParam, lParam) : FALSE;
  }
}

}  // namespace orvex::twain
