// A host of our own drives the data source through its one export, as a source manager would, over simulated cameras.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <vector>

#include "include/orvex/constants.h"
#include "tests/support/windows/simulated_machine.h"
#include "twain/protocol.h"

// After the system headers that it needs.
#include <commctrl.h>

namespace orvex::twain {
namespace {

using DsEntryProc = uint16_t(WINAPI*)(Identity*, uint32_t, uint16_t, uint16_t, void*);
using NoticesProc = unsigned (*)(uint16_t);

/// Where the source keeps its settings.
constexpr wchar_t kSettingsKey[] = L"Software\\Quellik\\twain";
constexpr int kIdCapture = 1092;
constexpr int kIdZoom = 1152;
constexpr int kIdPreview = 1103;
constexpr int kIdLiveList = 1143;
constexpr int kIdSnapList = 1147;
/// The message by which the source's dialog hears of its camera's events.
constexpr UINT kMsgCameraEvent = WM_APP + 100;

/// The first control of the dialog or of its pages with this id, and with this text when one is given.
HWND Control(HWND dialog, int id, const wchar_t* text = nullptr) {
  struct Search {
    int id;
    const wchar_t* text;
    HWND found;
  } search{id, text, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM context) -> BOOL {
        auto& wanted = *reinterpret_cast<Search*>(context);
        if (GetDlgCtrlID(child) != wanted.id) return TRUE;
        wchar_t shown[128] = {};
        GetWindowTextW(child, shown, 128);
        if (wanted.text && std::wcscmp(shown, wanted.text) != 0) return TRUE;
        wanted.found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

/// Picks item `index` of a list on the source's dialog, as the user would.
void Choose(HWND dialog, int id, int index) {
  HWND list = Control(dialog, id);
  SendMessageW(list, CB_SETCURSEL, index, 0);
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::wstring ItemText(HWND dialog, int id) {
  HWND list = Control(dialog, id);
  wchar_t text[64] = {};
  SendMessageW(list, CB_GETLBTEXT, SendMessageW(list, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
  return text;
}

/// The text of control `id` of a page or box.
std::wstring TextOf(HWND page, int id) {
  wchar_t text[128] = {};
  GetDlgItemTextW(page, id, text, 128);
  return text;
}

/// Types `text` into the edit `id` of a page and leaves it, as the user would.
void TypeInto(HWND page, int id, const wchar_t* text) {
  SetDlgItemTextW(page, id, text);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

/// Drags the slider `id` of a page to `position`.
void MoveSlider(HWND page, int id, int position) {
  const HWND slider = GetDlgItem(page, id);
  SendMessageW(slider, TBM_SETPOS, TRUE, position);
  SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider));
}

/// A path in the temporary folder where no file is yet.
std::wstring FreshTempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + name;
  DeleteFileW(path.c_str());
  return path;
}

/// The visible modal boxes of this thread besides the source's dialog.
std::vector<HWND> OpenBoxes() {
  std::vector<HWND> boxes;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        wchar_t kind[32] = {};
        wchar_t title[64] = {};
        GetClassNameW(window, kind, 32);
        GetWindowTextW(window, title, 64);
        if (IsWindowVisible(window) && std::wcscmp(kind, L"#32770") == 0 && std::wcscmp(title, L"TWAIN") != 0)
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&boxes));
  return boxes;
}

/// Answers `box` with `path` and OK when it is a file box.
bool AnswerFileBox(HWND box, const std::wstring& path) {
  // The name field of the two kinds of file box.
  constexpr int kFileNameBox = 0x47C, kFileNameEdit = 0x480;
  HWND name = GetDlgItem(box, kFileNameBox);
  if (!name) name = GetDlgItem(box, kFileNameEdit);
  if (!name) return false;
  SetWindowTextW(name, path.c_str());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return true;
}

/// The source as a host sees it. Every test leaves it closed again.
class Host {
 public:
  Host() {
    manager_ = LoadLibraryW(L"twaindsm.dll");
    source_ = LoadLibraryW(L"orvex_twain.ds");
    entry_ = reinterpret_cast<DsEntryProc>(reinterpret_cast<void*>(GetProcAddress(source_, "DS_Entry")));
    notices_ = reinterpret_cast<NoticesProc>(reinterpret_cast<void*>(GetProcAddress(manager_, "StandInNotices")));
    app_.id = 7;
    app_.protocolMajor = 2;
    app_.protocolMinor = 4;
    std::strcpy(app_.manufacturer, "Test house");
    std::strcpy(app_.productName, "Test host");
    news_ = SetWindowsHookExW(WH_GETMESSAGE, &Host::CountNews, nullptr, GetCurrentThreadId());
    frames_ = 0;
    settledAfter_ = -1;
  }
  ~Host() {
    Call(kDgControl, kDatUserInterface, kMsgDisableDs, &ui_);
    Call(kDgControl, kDatIdentity, kMsgCloseDs, &identity_);
    if (news_) UnhookWindowsHookEx(news_);
  }

  bool Loaded() const { return entry_ && notices_; }
  uint16_t Call(uint32_t dg, uint16_t dat, uint16_t msg, void* data) { return entry_(&app_, dg, dat, msg, data); }
  uint16_t CallFrom(Identity& origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
    return entry_(&origin, dg, dat, msg, data);
  }
  uint16_t Condition() {
    Status status{};
    Call(kDgControl, kDatStatus, kMsgGet, &status);
    return status.conditionCode;
  }
  uint16_t Open() {
    identity_.id = 42;
    return Call(kDgControl, kDatIdentity, kMsgOpenDs, &identity_);
  }
  uint16_t Enable(bool showUi) {
    ui_ = {static_cast<uint16_t>(showUi), 0, nullptr};
    return Call(kDgControl, kDatUserInterface, kMsgEnableDs, &ui_);
  }
  uint16_t Disable() { return Call(kDgControl, kDatUserInterface, kMsgDisableDs, &ui_); }
  uint16_t EndTransfer() {
    PendingXfers pending{99, 0};
    const uint16_t rc = Call(kDgControl, kDatPendingXfers, kMsgEndXfer, &pending);
    EXPECT_EQ(pending.count, 0);
    return rc;
  }
  unsigned TransfersReady() const { return notices_(kMsgXferReady); }
  /// Presses the dialog's Snap button and pumps messages until the source says an image is ready.
  void Snap(HWND dialog) {
    const unsigned before = TransfersReady();
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kIdCapture, BN_CLICKED), 0);
    for (MSG message; TransfersReady() == before && GetMessageW(&message, nullptr, 0, 0);) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  Identity& App() { return app_; }

  /// Pumps messages until the camera has said that automatic exposure settled, and `kFreshFrames` video frames have
  /// reached the source since then and since this call. Only then does a transfer show the picture as it now is: two
  /// transfers in a row can take the same frame, and the frames on their way when something changed were exposed or
  /// processed before. False when that takes too long.
  bool AwaitSettledFrames() {
    // The frame being processed and the one that waits for it may still come from before.
    constexpr int kFreshFrames = 3;
    constexpr DWORD kPatience = 30000;
    MSG message;
    // What waits already was posted before this call, and does not count.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) Dispatch(message);
    const int since = frames_;
    const DWORD end = GetTickCount() + kPatience;
    while (settledAfter_ < 0 || frames_ - std::max(since, settledAfter_) < kFreshFrames) {
      if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
      if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Dispatch(message);
      else
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
  }

  /// Pixels of a native transfer, or empty.
  std::vector<uint8_t> Native(BITMAPINFOHEADER* header = nullptr) {
    HGLOBAL image = nullptr;
    if (Call(kDgImage, kDatImageNativeXfer, kMsgGet, &image) != kRcXferDone) return {};
    const auto* block = static_cast<const uint8_t*>(GlobalLock(image));
    BITMAPINFOHEADER info;
    std::memcpy(&info, block, sizeof info);
    if (header) *header = info;
    std::vector<uint8_t> pixels(block + sizeof info, block + sizeof info + info.biSizeImage);
    GlobalUnlock(image);
    GlobalFree(image);
    return pixels;
  }

  /// Pixels of a memory transfer into a block that is too small at first, or empty.
  std::vector<uint8_t> Memory(ImageMemXfer* record = nullptr) {
    HGLOBAL block = GlobalAlloc(GHND, 65536);
    ImageMemXfer transfer{};
    transfer.memory = {0, 65536, GlobalLock(block)};
    const uint16_t rc = Call(kDgImage, kDatImageMemXfer, kMsgGet, &transfer);
    std::vector<uint8_t> pixels;
    if (rc == kRcXferDone) {
      const auto* data = static_cast<const uint8_t*>(transfer.memory.theMem);
      pixels.assign(data, data + transfer.bytesWritten);
    }
    if (record) *record = transfer;
    HGLOBAL now = GlobalHandle(transfer.memory.theMem);
    GlobalUnlock(now);
    GlobalFree(now);
    return pixels;
  }

  /// Pixels of a file transfer to `path`, or empty.
  std::vector<uint8_t> File(const char* path) {
    SetupFileXfer setup{};
    std::strcpy(setup.fileName, path);
    setup.format = kFileFormatBmp;
    if (Call(kDgControl, kDatSetupFileXfer, kMsgSet, &setup) != kRcSuccess) return {};
    if (Call(kDgImage, kDatImageFileXfer, kMsgGet, nullptr) != kRcXferDone) return {};
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
    uint32_t size = 0;
    std::memcpy(&size, &bytes[2], 4);
    EXPECT_EQ(size, bytes.size());
    return {bytes.begin() + 54, bytes.end()};
  }

 private:
  HMODULE manager_ = nullptr;
  HMODULE source_ = nullptr;
  DsEntryProc entry_ = nullptr;
  NoticesProc notices_ = nullptr;
  Identity app_{};
  Identity identity_{};
  UserInterface ui_{};
  HHOOK news_ = nullptr;

  static void Dispatch(MSG& message) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  /// Counts the camera's news as this thread takes it, also where the source pumps messages itself.
  static LRESULT CALLBACK CountNews(int code, WPARAM removal, LPARAM data) {
    const auto& message = *reinterpret_cast<const MSG*>(data);
    if (code == HC_ACTION && removal == PM_REMOVE && message.message == kMsgCameraEvent) {
      if (message.wParam == ORVEX_EVENT_IMAGE) ++frames_;
      if (message.wParam == ORVEX_EVENT_AUTOEXPO_DONE && settledAfter_ < 0) settledAfter_ = frames_;
    }
    return CallNextHookEx(nullptr, code, removal, data);
  }
  /// Video frames that the source heard of, and how many it had heard of when the camera first said that automatic
  /// exposure had settled, or -1.
  static inline int frames_ = 0;
  static inline int settledAfter_ = -1;
};

/// Opens the source and enables it with its dialog: the dialog, or null when the source refused.
HWND ShowDialog(Host& host) {
  const uint16_t opened = host.Open();
  EXPECT_EQ(opened, kRcSuccess);
  const uint16_t enabled = opened == kRcSuccess ? host.Enable(true) : opened;
  EXPECT_EQ(enabled, kRcSuccess);
  return enabled == kRcSuccess ? FindWindowW(nullptr, L"TWAIN") : nullptr;
}

class TwainSource : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Loaded()); }

  SimulatedMachine machine{"usb 140a"};
  Host host;
};

TEST_F(TwainSource, RefusesTripletsOutOfStateWithTheirConditionCode) {
  struct Case {
    uint32_t dg;
    uint16_t dat;
    uint16_t msg;
    uint16_t condition;
  };
  PendingXfers pending{};
  std::vector<uint8_t> room(1024);
  // In state 3, then in state 4.
  const std::vector<Case> closed{
      {kDgControl, kDatPendingXfers, kMsgGet, kCcSeqError},
      {kDgControl, kDatUserInterface, kMsgDisableDs, kCcSeqError},
      {kDgControl, kDatIdentity, kMsgCloseDs, kCcSeqError},
      {kDgImage, kDatImageInfo, kMsgGet, kCcSeqError},
      {kDgImage, kDatImageFileXfer, kMsgGet, kCcSeqError},
      {kDgImage, kDatImageMemXfer, kMsgGet, kCcBadProtocol},
      {kDgControl, kDatUserInterface, kMsgEnableDsUiOnly, kCcBadProtocol},
  };
  const std::vector<Case> open{
      {kDgControl, kDatIdentity, kMsgOpenDs, kCcSeqError},   {kDgControl, kDatPendingXfers, kMsgReset, kCcSeqError},
      {kDgImage, kDatImageNativeXfer, kMsgGet, kCcSeqError}, {kDgImage, kDatImageFileXfer, kMsgGet, kCcSeqError},
      {kDgImage, kDatImageMemXfer, kMsgGet, kCcBadProtocol}, {kDgImage, kDatImageInfo, kMsgSet, kCcBadProtocol},
  };
  const auto expectRefused = [&](const std::vector<Case>& cases, void* data) {
    for (const Case& c : cases) {
      EXPECT_EQ(host.Call(c.dg, c.dat, c.msg, data), kRcFailure) << c.dat << "/" << c.msg;
      EXPECT_EQ(host.Condition(), c.condition) << c.dat << "/" << c.msg;
    }
  };
  expectRefused(closed, room.data());
  ASSERT_EQ(host.Open(), kRcSuccess);
  expectRefused(open, room.data());
  // An end of transfer out of state still writes the count; the code is read once.
  EXPECT_EQ(host.EndTransfer(), kRcFailure);
  EXPECT_EQ(host.Condition(), kCcSeqError);
  EXPECT_EQ(host.Condition(), kCcSuccess);
  // A failed control call keeps its code past another control call, but an image call clears it.
  EXPECT_EQ(host.Call(kDgControl, kDatPendingXfers, kMsgReset, &pending), kRcFailure);
  EXPECT_EQ(host.Call(kDgControl, kDatPendingXfers, kMsgGet, &pending), kRcSuccess);
  EXPECT_EQ(host.Condition(), kCcSeqError);
  EXPECT_EQ(host.Call(kDgControl, kDatPendingXfers, kMsgReset, &pending), kRcFailure);
  Palette8 palette{};
  EXPECT_EQ(host.Call(kDgImage, kDatPalette8, kMsgGet, &palette), kRcSuccess);
  EXPECT_EQ(palette.paletteType, 2);
  EXPECT_EQ(host.Condition(), kCcSuccess);
  // Triplets that read or write their record refuse to go without one.
  const std::vector<Case> withoutData{
      {kDgControl, kDatStatus, kMsgGet, kCcBadValue},
      {kDgControl, kDatPendingXfers, kMsgEndXfer, kCcBadValue},
      {kDgControl, kDatUserInterface, kMsgEnableDs, kCcBadValue},
      {kDgControl, kDatSetupMemXfer, kMsgGet, kCcBadValue},
      {kDgImage, kDatImageInfo, kMsgGet, kCcBadValue},
      {kDgImage, kDatImageLayout, kMsgGet, kCcBadValue},
  };
  expectRefused(withoutData, nullptr);
  // Another host is not served while this one holds the source.
  Identity other = host.App();
  other.id = 8;
  EXPECT_EQ(host.CallFrom(other, kDgControl, kDatIdentity, kMsgCloseDs, nullptr), kRcFailure);
  EXPECT_EQ(host.Call(kDgControl, kDatIdentity, kMsgCloseDs, nullptr), kRcSuccess);
  EXPECT_EQ(host.Call(kDgControl, kDatIdentity, kMsgCloseDs, nullptr), kRcFailure);
  EXPECT_EQ(host.Condition(), kCcSeqError);
}

TEST_F(TwainSource, DeliversTheSamePixelsByNativeMemoryAndFileTransfer) {
  ASSERT_EQ(host.Open(), kRcSuccess);
  SetupMemXfer setup{};
  ASSERT_EQ(host.Call(kDgControl, kDatSetupMemXfer, kMsgGet, &setup), kRcSuccess);
  const unsigned before = host.TransfersReady();
  ASSERT_EQ(host.Enable(false), kRcSuccess);
  EXPECT_EQ(host.TransfersReady(), before + 1);

  ImageInfo info{};
  ASSERT_EQ(host.Call(kDgImage, kDatImageInfo, kMsgGet, &info), kRcSuccess);
  EXPECT_EQ(info.imageWidth, 2448);
  EXPECT_EQ(info.imageLength, 2048);
  EXPECT_EQ(info.bitsPerPixel, 24);

  BITMAPINFOHEADER header{};
  // Each transfer takes the newest frame: the first ones are exposed before automatic exposure has settled.
  ASSERT_TRUE(host.AwaitSettledFrames());
  const std::vector<uint8_t> native = host.Native(&header);
  ASSERT_EQ(native.size(), 2448u * 3 * 2048);
  EXPECT_EQ(header.biWidth, 2448);
  EXPECT_EQ(header.biHeight, 2048);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_GT(std::count_if(native.begin(), native.end(), [](uint8_t v) { return v != 0; }), 1000);
  // A second transfer follows an end of transfer without a new notice.
  ASSERT_EQ(host.EndTransfer(), kRcSuccess);

  ImageMemXfer record{};
  const std::vector<uint8_t> memory = host.Memory(&record);
  EXPECT_EQ(record.bytesPerRow, 2448u * 3);
  EXPECT_EQ(record.rows, 2048u);
  EXPECT_EQ(record.memory.length, 2448u * 3 * 2048);
  EXPECT_TRUE(memory == native);
  ASSERT_EQ(host.EndTransfer(), kRcSuccess);

  EXPECT_TRUE(host.File("transfer.bmp") == native);
  ASSERT_EQ(host.EndTransfer(), kRcSuccess);
  DeleteFileA("transfer.bmp");
}

TEST_F(TwainSource, EnablesAgainAfterDisablingWithAndWithoutUserInterface) {
  ASSERT_EQ(host.Open(), kRcSuccess);
  for (const bool showUi : {false, true, false, true}) {
    const unsigned before = host.TransfersReady();
    ASSERT_EQ(host.Enable(showUi), kRcSuccess) << showUi;
    if (showUi) {
      HWND dialog = FindWindowW(nullptr, L"TWAIN");
      ASSERT_NE(dialog, nullptr);
      host.Snap(dialog);
    }
    EXPECT_EQ(host.TransfersReady(), before + 1);
    EXPECT_EQ(host.Native().size(), 2448u * 3 * 2048) << showUi;
    ASSERT_EQ(host.EndTransfer(), kRcSuccess);
    ASSERT_EQ(host.Disable(), kRcSuccess);
    EXPECT_EQ(FindWindowW(nullptr, L"TWAIN"), nullptr);
  }
}

TEST_F(TwainSource, FailsATransferCleanlyWhenTheCameraIsGoneAndReopensItWhenItIsBack) {
  ASSERT_EQ(host.Open(), kRcSuccess);
  ASSERT_EQ(host.Enable(false), kRcSuccess);
  ASSERT_FALSE(host.Native().empty());
  ASSERT_EQ(host.EndTransfer(), kRcSuccess);
  machine.Order("unplug 0");
  // The camera's error closes it; a transfer cannot take a frame and reports that.
  std::vector<uint8_t> lost = host.Native();
  for (int attempt = 0; attempt < 600 && !lost.empty(); ++attempt) {
    ASSERT_EQ(host.EndTransfer(), kRcSuccess);
    // Until the camera core has noticed, the last frame is what the camera shows.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    lost = host.Native();
  }
  EXPECT_TRUE(lost.empty());
  EXPECT_EQ(host.Condition(), kCcOperationError);
  // A memory transfer that fills nothing says so, and still counts as one.
  EXPECT_TRUE(host.Memory().empty());
  EXPECT_EQ(host.Condition(), kCcOperationError);
  ASSERT_EQ(host.EndTransfer(), kRcSuccess);
  machine.Order("plug 0");
  EXPECT_EQ(host.Native().size(), 2448u * 3 * 2048);
}

/// A one-value container for MSG_SET.
HGLOBAL OneValueOf(uint16_t type, uint32_t item) {
  HGLOBAL handle = GlobalAlloc(GHND, 64);
  auto* block = static_cast<uint8_t*>(GlobalLock(handle));
  std::memcpy(block, &type, 2);
  std::memcpy(block + 2, &item, 4);
  GlobalUnlock(handle);
  return handle;
}

uint32_t Fixed(int16_t whole, uint16_t frac) { return static_cast<uint16_t>(whole) | uint32_t{frac} << 16; }

TEST_F(TwainSource, AnswersCapabilitiesFromItsTable) {
  ASSERT_EQ(host.Open(), kRcSuccess);
  const auto get = [&](uint16_t msg, uint16_t id, std::vector<uint8_t>& block) {
    Capability cap{id, 0, nullptr};
    const uint16_t rc = host.Call(kDgControl, kDatCapability, msg, &cap);
    if (cap.container) {
      const auto* data = static_cast<const uint8_t*>(GlobalLock(cap.container));
      block.assign(data, data + GlobalSize(cap.container));
      GlobalUnlock(cap.container);
      GlobalFree(cap.container);
    }
    return std::pair{rc, cap.conType};
  };
  std::vector<uint8_t> block;
  // The bit depth: an enumeration of the one value 24.
  EXPECT_EQ(get(kMsgGet, 0x112B, block), (std::pair<uint16_t, uint16_t>{kRcSuccess, kConEnumeration}));
  Enumeration depth;
  std::memcpy(&depth, block.data(), sizeof depth);
  EXPECT_EQ(depth.numItems, 1u);
  EXPECT_EQ(depth.currentIndex, 0u);
  EXPECT_EQ(block[offsetof(Enumeration, items)], 24);
  // Brightness: a range whose minimum -1000.0 carries a fraction of 1.
  EXPECT_EQ(get(kMsgGet, 0x1101, block).second, kConRange);
  Range range;
  std::memcpy(&range, block.data(), sizeof range);
  EXPECT_EQ(range.minValue, Fixed(-1000, 1));
  EXPECT_EQ(range.stepSize, Fixed(1000, 0));
  EXPECT_EQ(get(kMsgQuerySupport, 0x0103, block).first, kRcSuccess);
  EXPECT_EQ(block[2], 0x1F);
  EXPECT_EQ(get(kMsgGet, 0x1119, block).first, kRcFailure);
  EXPECT_EQ(host.Condition(), kCcCapUnsupported);

  const struct {
    uint16_t id;
    uint16_t type;
    uint32_t item;
    uint16_t container;
    uint16_t rc;
    uint16_t condition;
  } sets[] = {
      {0x1101, kTyFix32, Fixed(500, 0), kConOneValue, kRcFailure, kCcBadValue},
      {0x1101, kTyFix32, Fixed(1000, 0), kConOneValue, kRcSuccess, kCcSuccess},
      {0x0001, kTyInt16, 0, kConOneValue, kRcFailure, kCcBadValue},
      {0x0001, kTyInt16, 26, kConOneValue, kRcFailure, kCcBadValue},
      {0x0001, kTyInt16, 25, kConOneValue, kRcSuccess, kCcSuccess},
      {0x1120, kTyUint16, 0, kConOneValue, kRcFailure, kCcCapBadOperation},
      {0x0102, kTyUint32, 1, kConOneValue, kRcFailure, kCcBadValue},
      // An enumeration is not read as a one-value: its count would pass for the value.
      {0x0102, kTyUint16, 1, kConEnumeration, kRcFailure, kCcBadValue},
      {0x0102, kTyUint16, 1, kConOneValue, kRcSuccess, kCcSuccess},
  };
  for (const auto& c : sets) {
    Capability cap{c.id, c.container, OneValueOf(c.type, c.item)};
    EXPECT_EQ(host.Call(kDgControl, kDatCapability, kMsgSet, &cap), c.rc) << c.id << " " << c.item;
    EXPECT_EQ(host.Condition(), c.condition) << c.id << " " << c.item;
    GlobalFree(cap.container);
  }
  EXPECT_EQ(get(kMsgGetCurrent, 0x0001, block).first, kRcSuccess);
  EXPECT_EQ(block[2], 25);
  // A reset gives the default back; -1 travels zero-extended.
  EXPECT_EQ(get(kMsgReset, 0x0001, block).first, kRcSuccess);
  uint32_t count = 0;
  std::memcpy(&count, block.data() + 2, 4);
  EXPECT_EQ(count, 0xFFFFu);
  for (const uint16_t id : {uint16_t{0x0102}, uint16_t{0x1101}}) get(kMsgReset, id, block);

  // A host of protocol 1.5 hears of a forbidden operation as a bad capability.
  ASSERT_EQ(host.Call(kDgControl, kDatIdentity, kMsgCloseDs, nullptr), kRcSuccess);
  host.App().protocolMajor = 1;
  host.App().protocolMinor = 5;
  ASSERT_EQ(host.Open(), kRcSuccess);
  Capability planar{0x1120, kConOneValue, OneValueOf(kTyUint16, 0)};
  EXPECT_EQ(host.Call(kDgControl, kDatCapability, kMsgSet, &planar), kRcFailure);
  EXPECT_EQ(host.Condition(), kCcBadCap);
  GlobalFree(planar.container);
}

TEST(TwainStill, TakesAFullSizeStillDuringASmallPreview) {
  const SimulatedMachine machine("usb 1388");
  Host host;
  ASSERT_TRUE(host.Loaded());
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  Choose(dialog, kIdLiveList, 1);
  Choose(dialog, kIdSnapList, 0);
  EXPECT_EQ(ItemText(dialog, kIdLiveList), L"1920 * 1080");
  EXPECT_EQ(ItemText(dialog, kIdSnapList), L"3840 * 2160");
  host.Snap(dialog);

  ImageInfo info{};
  ASSERT_EQ(host.Call(kDgImage, kDatImageInfo, kMsgGet, &info), kRcSuccess);
  EXPECT_EQ(info.imageWidth, 3840);
  EXPECT_EQ(info.imageLength, 2160);
  BITMAPINFOHEADER header{};
  EXPECT_EQ(host.Native(&header).size(), 3840u * 3 * 2160);
  EXPECT_EQ(header.biWidth, 3840);
  ASSERT_EQ(host.EndTransfer(), kRcSuccess);
  // With the snap resolution that of the preview, the preview's frame is what the host gets.
  Choose(dialog, kIdSnapList, 1);
  EXPECT_EQ(host.Native(&header).size(), 1920u * 3 * 1080);
}

/// A native transfer once frames repeat, the source enabled without its dialog; the transfer is ended again.
std::vector<uint8_t> SettledNative(Host& host) {
  std::vector<uint8_t> image;
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::vector<uint8_t> next = host.Native();
    EXPECT_EQ(host.EndTransfer(), kRcSuccess);
    if (next == image) break;
    image = std::move(next);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return image;
}

TEST_F(TwainSource, TurnsImagesUpsideDownForTheHostsThatWantIt) {
  // The chart is red above blue; a bitmap's first row is its bottom one. Its colours, not its exposure, tell which way
  // up an image is.
  const auto firstRowIsBlue = [&] {
    const std::vector<uint8_t> image = SettledNative(host);
    EXPECT_FALSE(image.empty());
    return image.size() > 2 && image[0] > image[2];
  };
  ASSERT_EQ(host.Open(), kRcSuccess);
  ASSERT_EQ(host.Enable(false), kRcSuccess);
  EXPECT_TRUE(firstRowIsBlue());
  ASSERT_EQ(host.Disable(), kRcSuccess);
  ASSERT_EQ(host.Call(kDgControl, kDatIdentity, kMsgCloseDs, nullptr), kRcSuccess);
  std::strcpy(host.App().manufacturer, "Adobe Systems");
  ASSERT_EQ(host.Open(), kRcSuccess);
  ASSERT_EQ(host.Enable(false), kRcSuccess);
  EXPECT_FALSE(firstRowIsBlue());
}

TEST_F(TwainSource, ClaimsOnlyTheEventsOfItsDialog) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  MSG forDialog{Control(dialog, kIdCapture), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  Event event{&forDialog, 0xFFFF};
  EXPECT_EQ(host.Call(kDgControl, kDatEvent, kMsgProcessEvent, &event), kRcDsEvent);
  EXPECT_EQ(event.message, kMsgNull);
  MSG other{nullptr, WM_USER, 0, 0, 0, {}};
  event = {&other, 0xFFFF};
  EXPECT_EQ(host.Call(kDgControl, kDatEvent, kMsgProcessEvent, &event), kRcNotDsEvent);
}

TEST_F(TwainSource, StepsThePreviewZoomWithTheHorizontalWheel) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  HWND zoom = Control(dialog, kIdZoom);
  Choose(dialog, kIdZoom, 6);  // 100 %
  SendMessageW(GetDlgItem(dialog, kIdPreview), WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(SendMessageW(zoom, CB_GETCURSEL, 0, 0), 7);  // 150 %
  SendMessageW(GetDlgItem(dialog, kIdPreview), WM_MOUSEHWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  SendMessageW(GetDlgItem(dialog, kIdPreview), WM_MOUSEHWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessageW(zoom, CB_GETCURSEL, 0, 0), 5);  // 80 %
}

bool RegistryFlag(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value != 0;
}

TEST_F(TwainSource, ScrollsAndPansAPreviewLargerThanItsWindow) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND preview = GetDlgItem(dialog, kIdPreview);
  // A frame to show first.
  BITMAPINFOHEADER header{};
  host.Snap(dialog);
  host.Native(&header);
  host.EndTransfer();
  PendingXfers pending{};
  host.Call(kDgControl, kDatPendingXfers, kMsgReset, &pending);
  Choose(dialog, kIdZoom, 9);  // 400 %
  ASSERT_TRUE(GetWindowLongW(preview, GWL_STYLE) & WS_HSCROLL);
  ASSERT_TRUE(GetWindowLongW(preview, GWL_STYLE) & WS_VSCROLL);
  SendMessageW(preview, WM_HSCROLL, SB_PAGEDOWN, 0);
  RECT client;
  GetClientRect(preview, &client);
  EXPECT_EQ(GetScrollPos(preview, SB_HORZ), client.right);
  // Dragging the image pans it the other way.
  SendMessageW(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  EXPECT_EQ(GetCapture(), preview);
  SendMessageW(preview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 80));
  SendMessageW(preview, WM_LBUTTONUP, 0, MAKELPARAM(70, 80));
  EXPECT_EQ(GetScrollPos(preview, SB_HORZ), client.right + 30);
  EXPECT_EQ(GetScrollPos(preview, SB_VERT), 20);
  Choose(dialog, kIdZoom, 0);  // 10 %
  EXPECT_FALSE(GetWindowLongW(preview, GWL_STYLE) & WS_HSCROLL);
  EXPECT_FALSE(GetWindowLongW(preview, GWL_STYLE) & WS_VSCROLL);

  // A double click shows it over the whole screen, and cancel brings it back.
  RECT before;
  GetWindowRect(preview, &before);
  SendMessageW(preview, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_NE(GetParent(preview), dialog);
  RECT full;
  GetWindowRect(preview, &full);
  EXPECT_EQ(full.right - full.left, GetSystemMetrics(SM_CXSCREEN));
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(GetParent(preview), dialog);
  RECT after;
  GetWindowRect(preview, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

/// A frame of the dialog's camera once its picture has settled and frames repeat; the transfer is reset again.
std::vector<uint8_t> SettledSnap(Host& host, HWND dialog, BITMAPINFOHEADER* header = nullptr) {
  std::vector<uint8_t> image;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (!host.AwaitSettledFrames()) {
      ADD_FAILURE() << "the camera's picture did not settle";
      return {};
    }
    host.Snap(dialog);
    std::vector<uint8_t> next = host.Native(header);
    EXPECT_EQ(host.EndTransfer(), kRcSuccess);
    PendingXfers pending{};
    host.Call(kDgControl, kDatPendingXfers, kMsgReset, &pending);
    if (next == image) break;
    image = std::move(next);
  }
  return image;
}

TEST_F(TwainSource, ExchangesRedAndBlueForThisHostWhenTheGlobalPageSaysSo) {
  constexpr int kIdSwapRedBlue = 1468;
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const std::vector<uint8_t> before = SettledSnap(host, dialog);
  const HWND swap = Control(dialog, kIdSwapRedBlue, L"RGB/BGR");
  ASSERT_NE(swap, nullptr);
  const bool was = SendMessageW(swap, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SendMessageW(swap, BM_CLICK, 0, 0);
  EXPECT_EQ(RegistryFlag(L"BGRtest_twain.exe"), !was);
  std::vector<uint8_t> after = SettledSnap(host, dialog);
  ASSERT_EQ(after.size(), before.size());
  for (size_t pixel = 0; pixel + 2 < after.size(); pixel += 3) std::swap(after[pixel], after[pixel + 2]);
  EXPECT_TRUE(after == before);
  SendMessageW(swap, BM_CLICK, 0, 0);
  EXPECT_EQ(RegistryFlag(L"BGRtest_twain.exe"), was);
}

Host* closingHost = nullptr;
bool closingAlsoCloses = true;

/// A window of the host whose message disables, and maybe closes, the source, as a host's own button might while a
/// still is awaited.
LRESULT CALLBACK ClosingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP && closingHost) {
    closingHost->Call(kDgControl, kDatUserInterface, kMsgDisableDs, nullptr);
    if (closingAlsoCloses) closingHost->Call(kDgControl, kDatIdentity, kMsgCloseDs, nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(TwainStill, OutlivesAHostThatDisablesOrClosesTheSourceDuringTheStillWait) {
  const SimulatedMachine machine("usb 1388");
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ClosingProc;
  windowClass.lpszClassName = L"ClosingHost";
  RegisterClassW(&windowClass);
  for (const bool close : {true, false}) {
    for (const bool memory : {false, true}) {
      SCOPED_TRACE(testing::Message() << "close " << close << ", memory " << memory);
      Host host;
      ASSERT_TRUE(host.Loaded());
      HWND dialog = ShowDialog(host);
      ASSERT_NE(dialog, nullptr);
      Choose(dialog, kIdLiveList, 1);
      Choose(dialog, kIdSnapList, 0);
      host.Snap(dialog);

      HWND window = CreateWindowW(L"ClosingHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
      closingHost = &host;
      closingAlsoCloses = close;
      PostMessageW(window, WM_APP, 0, 0);
      EXPECT_TRUE(memory ? host.Memory().empty() : host.Native().empty());
      EXPECT_EQ(host.Condition(), kCcOperationError);
      closingHost = nullptr;
      DestroyWindow(window);
      EXPECT_EQ(FindWindowW(nullptr, L"TWAIN"), nullptr);
      if (close) {
        // Closed, and open to the next host.
        EXPECT_EQ(host.Open(), kRcSuccess);
      } else {
        // Disabled: no transfer is under way, and the source can be enabled again.
        EXPECT_EQ(host.EndTransfer(), kRcFailure);
        EXPECT_EQ(host.Condition(), kCcSeqError);
        EXPECT_EQ(host.Enable(false), kRcSuccess);
        EXPECT_FALSE(host.Native().empty());
      }
    }
  }
}

SimulatedMachine* unpluggedMachine = nullptr;
HWND snapButton = nullptr;

/// A window whose timer pulls the camera out once the still is awaited (the Snap button is disabled while it is).
LRESULT CALLBACK UnpluggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && unpluggedMachine && !IsWindowEnabled(snapButton)) {
    KillTimer(window, wParam);
    unpluggedMachine->Order("unplug 0");
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CALLBACK CloseBoxes(HWND, UINT, UINT_PTR, DWORD);
void PumpFor(DWORD milliseconds);

TEST(TwainStill, FailsCleanlyWhenTheCameraIsPulledOutDuringTheStillWaitAndReopensItWhenItIsBack) {
  SimulatedMachine machine("usb 1388");
  Host host;
  ASSERT_TRUE(host.Loaded());
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  snapButton = Control(dialog, kIdCapture);
  ASSERT_NE(snapButton, nullptr);
  Choose(dialog, kIdLiveList, 1);
  Choose(dialog, kIdSnapList, 0);

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = UnpluggingProc;
  windowClass.lpszClassName = L"UnpluggingHost";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"UnpluggingHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  // The source tells the user that the camera is gone; the box is answered.
  const UINT_PTR boxes = SetTimer(nullptr, 0, 200, &CloseBoxes);
  unpluggedMachine = &machine;
  // A still that arrives before the camera is pulled out is an ordinary transfer: the next still is tried.
  bool failed = false;
  for (int attempt = 0; attempt < 10 && !failed; ++attempt) {
    host.Snap(dialog);
    SetTimer(window, 1, USER_TIMER_MINIMUM, nullptr);
    failed = host.Native().empty();
    if (!failed) {
      ASSERT_EQ(host.EndTransfer(), kRcSuccess);
      PendingXfers pending{};
      ASSERT_EQ(host.Call(kDgControl, kDatPendingXfers, kMsgReset, &pending), kRcSuccess);
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(host.Condition(), kCcOperationError);
  unpluggedMachine = nullptr;
  DestroyWindow(window);
  machine.Order("plug 0");
  // Back again, the camera opens for the next transfer.
  std::vector<uint8_t> image;
  for (int attempt = 0; attempt < 100 && image.empty(); ++attempt) {
    PumpFor(50);
    image = host.Native();
  }
  EXPECT_FALSE(image.empty());
  KillTimer(nullptr, boxes);
}

TEST_F(TwainSource, ClosingWhileEnabledTakesTheDialogAlong) {
  ASSERT_EQ(host.Open(), kRcSuccess);
  ASSERT_EQ(host.Enable(true), kRcSuccess);
  ASSERT_NE(FindWindowW(nullptr, L"TWAIN"), nullptr);
  EXPECT_EQ(host.Call(kDgControl, kDatIdentity, kMsgCloseDs, nullptr), kRcSuccess);
  EXPECT_EQ(FindWindowW(nullptr, L"TWAIN"), nullptr);
  // A dialog left behind would still be pumped; the next open starts from nothing.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  ASSERT_EQ(host.Open(), kRcSuccess);
  ASSERT_EQ(host.Enable(false), kRcSuccess);
  EXPECT_FALSE(host.Native().empty());
}

/// The settings page of the dialog that holds a control with this text.
HWND PageWith(HWND dialog, const wchar_t* text) {
  const HWND pane = FindWindowExW(dialog, nullptr, L"OrvexTaskPane", nullptr);
  for (HWND page = FindWindowExW(pane, nullptr, L"OrvexSettingsPage", nullptr); page;
       page = FindWindowExW(pane, page, L"OrvexSettingsPage", nullptr))
    if (FindWindowExW(page, nullptr, nullptr, text)) return page;
  return nullptr;
}

TEST_F(TwainSource, TheFlipPageMirrorsTheCamerasImage) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND flip = PageWith(dialog, L"Horizontal");
  ASSERT_NE(flip, nullptr);
  BITMAPINFOHEADER header{};
  const std::vector<uint8_t> before = SettledSnap(host, dialog, &header);
  SendMessageW(GetDlgItem(flip, 1222), BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(flip, 1222), BST_CHECKED);
  std::vector<uint8_t> after = SettledSnap(host, dialog, &header);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_GT(header.biWidth, 0);
  const size_t stride = (static_cast<size_t>(header.biWidth) * 24 + 31) / 32 * 4;
  for (size_t row = 0; row + stride <= after.size(); row += stride)
    for (int left = 0, right = header.biWidth - 1; left < right; ++left, --right)
      for (int byte = 0; byte < 3; ++byte) std::swap(after[row + left * 3 + byte], after[row + right * 3 + byte]);
  EXPECT_TRUE(after == before);
  SendMessageW(GetDlgItem(flip, 1222), BM_CLICK, 0, 0);
}

void SetRegistryFlag(const wchar_t* name, bool on) {
  const DWORD value = on ? 1 : 0;
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

TEST_F(TwainSource, PageControlsReachTheCameraAndThePaneRemembersItsPages) {
  SetRegistryFlag(L"IDD_COLORSHOW", true);
  SetRegistryFlag(L"IDD_EXPOSURESHOW", true);
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  HWND colour = PageWith(dialog, L"Gamma:");
  ASSERT_NE(colour, nullptr);
  // The gamma slider and its value label.
  constexpr int kIdGamma = 1074, kIdGammaValue = 1071;
  const std::vector<uint8_t> before = SettledSnap(host, dialog);
  MoveSlider(colour, kIdGamma, 150);
  EXPECT_EQ(TextOf(colour, kIdGammaValue), L"1.50");
  const std::vector<uint8_t> after = SettledSnap(host, dialog);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_FALSE(after == before);

  // The header of a page expands or collapses it, and the pane remembers that when the dialog goes.
  const HWND pane = FindWindowExW(dialog, nullptr, L"OrvexTaskPane", nullptr);
  ASSERT_TRUE(IsWindowVisible(colour));
  RECT page;
  GetWindowRect(colour, &page);
  POINT header{page.left + 4, page.top - 2};
  ScreenToClient(pane, &header);
  SendMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(header.x, header.y));
  EXPECT_FALSE(IsWindowVisible(colour));
  ASSERT_EQ(host.Disable(), kRcSuccess);
  EXPECT_FALSE(RegistryFlag(L"IDD_COLORSHOW"));

  ASSERT_EQ(host.Enable(true), kRcSuccess);
  dialog = FindWindowW(nullptr, L"TWAIN");
  colour = PageWith(dialog, L"Gamma:");
  ASSERT_NE(colour, nullptr);
  EXPECT_FALSE(IsWindowVisible(colour));
  EXPECT_TRUE(IsWindowVisible(PageWith(dialog, L"Auto Exposure")));
}

TEST_F(TwainSource, TheBlueLevelsOfTheHistogramPageChangeOnlyBlue) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND levels = PageWith(dialog, L"Left:");
  ASSERT_NE(levels, nullptr);
  constexpr int kIdChannel = 1024, kIdLow = 1041;
  const std::vector<uint8_t> before = SettledSnap(host, dialog);
  const HWND channel = GetDlgItem(levels, kIdChannel);
  SendMessageW(channel, CB_SETCURSEL, 0, 0);  // "Blue"
  SendMessageW(levels, WM_COMMAND, MAKEWPARAM(kIdChannel, CBN_SELCHANGE), reinterpret_cast<LPARAM>(channel));
  TypeInto(levels, kIdLow, L"200");
  const std::vector<uint8_t> after = SettledSnap(host, dialog);
  ASSERT_EQ(after.size(), before.size());
  // Rows of 24-bit pixels hold blue, green and red in that order.
  size_t blueChanged = 0, otherChanged = 0;
  for (size_t pixel = 0; pixel + 2 < after.size(); pixel += 3) {
    blueChanged += after[pixel] != before[pixel];
    otherChanged += after[pixel + 1] != before[pixel + 1] || after[pixel + 2] != before[pixel + 2];
  }
  EXPECT_GT(blueChanged, 0u);
  EXPECT_EQ(otherChanged, 0u);
  TypeInto(levels, kIdLow, L"0");
}

TEST_F(TwainSource, DraggingTheLowLineOfTheHistogramSetsTheLevels) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND levels = PageWith(dialog, L"Left:");
  ASSERT_NE(levels, nullptr);
  constexpr int kIdPlot = 1021, kIdLow = 1041, kIdHigh = 1449, kIdLowArrows = 1447;
  const HWND plot = GetDlgItem(levels, kIdPlot);
  ASSERT_NE(plot, nullptr);
  RECT client;
  GetClientRect(plot, &client);
  SendMessageW(plot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, client.bottom / 3));
  ASSERT_EQ(GetCapture(), plot);
  SendMessageW(plot, WM_LBUTTONUP, 0, MAKELPARAM(client.right / 2, client.bottom / 3));
  EXPECT_EQ(TextOf(levels, kIdLow), std::to_wstring(client.right / 2 * 255 / client.right));
  for (const int id : {kIdLow, kIdHigh}) TypeInto(levels, id, L"0");
  // A step of the low level's arrows past the high level is taken at once, and the two change places.
  const HWND arrows = GetDlgItem(levels, kIdLowArrows);
  ASSERT_NE(arrows, nullptr);
  RECT box;
  GetClientRect(arrows, &box);
  SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.right / 2, box.bottom / 4));
  SendMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(box.right / 2, box.bottom / 4));
  EXPECT_EQ(TextOf(levels, kIdLow), L"0");
  EXPECT_EQ(TextOf(levels, kIdHigh), L"1");
  TypeInto(levels, kIdHigh, L"255");
}

void PumpFor(DWORD milliseconds);

/// Answers the file boxes of this thread with one path, and counts them and any other box, which it closes.
struct BoxAnswers {
  static inline std::wstring path;
  static inline int files = 0;
  static inline int others = 0;

  static void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) {
    for (const HWND box : OpenBoxes()) {
      if (AnswerFileBox(box, path)) {
        ++files;
      } else {
        ++others;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      return;
    }
  }
};

void CALLBACK CloseBoxes(HWND window, UINT message, UINT_PTR timer, DWORD time) {
  BoxAnswers::Answer(window, message, timer, time);
}

TEST_F(TwainSource, ADarkFieldSurvivesExportAndImport) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND dark = PageWith(dialog,
                             L"Cover the lens, and then push the \"Capture\" button to capture the dark field. Check "
                             L"the \"Enable\" button to enable \"Dark Field Correction\".");
  ASSERT_NE(dark, nullptr);
  constexpr int kIdQuantity = 1041, kIdImport = 1101, kIdExport = 1131;
  SetDlgItemTextW(dark, kIdQuantity, L"2");
  SendMessageW(GetDlgItem(dark, kIdCapture), BM_CLICK, 0, 0);
  for (int wait = 0; wait < 200 && !IsWindowEnabled(GetDlgItem(dark, kIdExport)); ++wait) PumpFor(100);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dark, kIdExport)));

  BoxAnswers::path = FreshTempFile(L"orvex_dark.dfc");
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, &BoxAnswers::Answer);
  SendMessageW(GetDlgItem(dark, kIdExport), BM_CLICK, 0, 0);
  WIN32_FILE_ATTRIBUTE_DATA file{};
  ASSERT_TRUE(GetFileAttributesExW(BoxAnswers::path.c_str(), GetFileExInfoStandard, &file));
  EXPECT_GT(file.nFileSizeLow, 0u);
  SendMessageW(GetDlgItem(dark, kIdImport), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);
  EXPECT_EQ(BoxAnswers::files, 2);
  EXPECT_EQ(BoxAnswers::others, 0) << "the import was refused";
  DeleteFileW(BoxAnswers::path.c_str());
}

/// Drives the preset boxes as a user would: names a new preset, and in the management box exports every preset,
/// removes them all, imports the file again and presses OK.
struct PresetScript {
  static inline std::wstring path;
  static inline int step = 0;
  static inline bool exported = false;
  static inline int leftAfterRemoval = -1;

  static void CALLBACK Run(HWND, UINT, UINT_PTR, DWORD) {
    const std::vector<HWND> boxes = OpenBoxes();
    constexpr int kIdName = 1041, kIdList = 1005, kIdImport = 1118, kIdExport = 1119, kIdRemove = 1124;
    for (const HWND box : boxes) {
      if (AnswerFileBox(box, path)) return;
    }
    for (const HWND box : boxes) {
      if (const HWND edit = GetDlgItem(box, kIdName); edit && !GetDlgItem(box, kIdList)) {
        SetWindowTextW(edit, L"Kept");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      const HWND list = GetDlgItem(box, kIdList);
      if (!list || !IsWindowEnabled(box)) continue;
      SendMessageW(list, LB_SETSEL, TRUE, -1);
      SendMessageW(box, WM_COMMAND, MAKEWPARAM(kIdList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      const int command = step == 0 ? kIdExport : step == 1 ? kIdRemove : step == 2 ? kIdImport : IDOK;
      if (step == 1) exported = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (step == 2) leftAfterRemoval = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
      ++step;
      PostMessageW(box, WM_COMMAND, command, 0);
      return;
    }
  }
};

std::vector<std::wstring> ListItems(HWND page, int id) {
  std::vector<std::wstring> items;
  const int count = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0));
  for (int item = 0; item < count; ++item) {
    wchar_t text[128] = {};
    SendDlgItemMessageW(page, id, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

TEST_F(TwainSource, PresetsSurviveExportAndImport) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND preset = PageWith(dialog, L"Overwrite");
  ASSERT_NE(preset, nullptr);
  constexpr int kIdPresetList = 1452, kIdSave = 1112, kIdManagement = 1122;
  PresetScript::path = FreshTempFile(L"orvex_presets.pgt");
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, &PresetScript::Run);
  SendMessageW(GetDlgItem(preset, kIdSave), BM_CLICK, 0, 0);
  const std::vector<std::wstring> saved = ListItems(preset, kIdPresetList);
  ASSERT_NE(std::find(saved.begin(), saved.end(), L"Kept"), saved.end());
  SendMessageW(GetDlgItem(preset, kIdManagement), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(PresetScript::exported);
  EXPECT_EQ(PresetScript::step, 4);
  EXPECT_GE(PresetScript::leftAfterRemoval, 0);
  EXPECT_LT(PresetScript::leftAfterRemoval, static_cast<int>(saved.size()) - 1);
  EXPECT_EQ(ListItems(preset, kIdPresetList), saved);
  DeleteFileW(PresetScript::path.c_str());
}

/// Answers the auto-exposure options box: the first time turns peak mode off with a percent of 30, the second time
/// notes the percent it shows, then what its defaults show, and cancels.
struct AutoExposureScript {
  static inline int step = 0;
  static inline std::wstring shownPercent;
  static inline std::wstring defaultTime;
  static inline std::wstring defaultPercent;

  static void CALLBACK Run(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = FindWindowW(L"#32770", L"Auto Exposure");
    if (!box || !IsWindowVisible(box)) return;
    constexpr int kIdPeakOn = 1221, kIdPeakOff = 1209, kIdPercent = 1057;
    if (step++ == 0) {
      CheckDlgButton(box, kIdPeakOn, BST_UNCHECKED);
      CheckDlgButton(box, kIdPeakOff, BST_CHECKED);
      SetDlgItemTextW(box, kIdPercent, L"30");
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
      constexpr int kIdMaxTime = 1041, kIdDefaults = 1099;
      shownPercent = TextOf(box, kIdPercent);
      SetDlgItemTextW(box, kIdMaxTime, L"1234");
      SendMessageW(box, WM_COMMAND, MAKEWPARAM(kIdDefaults, BN_CLICKED), 0);
      defaultTime = TextOf(box, kIdMaxTime);
      defaultPercent = TextOf(box, kIdPercent);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }
};

TEST_F(TwainSource, TheAutoExposureOptionsRememberThePeakPercentWhilePeakModeIsOff) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND exposure = PageWith(dialog, L"Exposure Target:");
  ASSERT_NE(exposure, nullptr);
  constexpr int kIdOptions = 1092;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegDeleteValueW(key, L"AePercent");
  RegCloseKey(key);
  AutoExposureScript::step = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, &AutoExposureScript::Run);
  SendMessageW(GetDlgItem(exposure, kIdOptions), BM_CLICK, 0, 0);
  DWORD stored = 0;
  DWORD size = sizeof stored;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"AePercent", RRF_RT_REG_DWORD, nullptr, &stored, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(stored, 30u);
  // Peak mode is off on the camera now, so the box shows the remembered percent.
  SendMessageW(GetDlgItem(exposure, kIdOptions), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);
  EXPECT_EQ(AutoExposureScript::step, 2);
  EXPECT_EQ(AutoExposureScript::shownPercent, L"30");
  EXPECT_EQ(AutoExposureScript::defaultTime, L"350");
  EXPECT_EQ(AutoExposureScript::defaultPercent, L"1");
}

TEST_F(TwainSource, LoadingTheFactorySettingsMakesEveryPageReadAgain) {
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND colour = PageWith(dialog, L"Gamma:");
  const HWND preset = PageWith(dialog, L"Overwrite");
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(preset, nullptr);
  constexpr int kIdGamma = 1074, kIdGammaValue = 1071, kIdPresetList = 1452, kIdLoad = 1114;
  MoveSlider(colour, kIdGamma, 60);
  ASSERT_EQ(TextOf(colour, kIdGammaValue), L"0.60");
  wchar_t item[64] = {};
  SendDlgItemMessageW(preset, kIdPresetList, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"Factory Settings");
  EXPECT_EQ(SendDlgItemMessageW(preset, kIdPresetList, CB_GETCURSEL, 0, 0), 0);
  SendMessageW(GetDlgItem(preset, kIdLoad), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(colour, kIdGammaValue), L"1.00");
}

/// Pumps the thread's messages for a while, so that the pages' timers run.
void PumpFor(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

TEST(TwainSensorPages, ACooledCameraTakesTheTargetTypedOnTheCoolingPage) {
  const SimulatedMachine machine("usb 15ac");
  Host host;
  ASSERT_TRUE(host.Loaded());
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND cooling = PageWith(dialog, L"Target Temperature:");
  ASSERT_NE(cooling, nullptr);
  constexpr int kIdOn = 1036, kIdTarget = 1041, kIdTotal = 1453, kIdTemperature = 1182;
  ASSERT_EQ(IsDlgButtonChecked(cooling, kIdOn), BST_CHECKED);

  // Enter in the target box sets the cooler's target, which the simulated cooler reaches at once.
  const HWND target = GetDlgItem(cooling, kIdTarget);
  SetWindowTextW(target, L"-12.5");
  SendMessageW(target, WM_KEYDOWN, VK_RETURN, 0);
  PumpFor(1500);
  HWND status = nullptr;
  for (HWND page = cooling; page; page = GetWindow(page, GW_HWNDNEXT))
    if (TextOf(page, kIdTemperature).rfind(L"Current Temperature: ", 0) == 0) status = page;
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(TextOf(status, kIdTemperature), L"Current Temperature: -12.5");
  EXPECT_EQ(TextOf(status, kIdTotal).rfind(L"Total Frames: ", 0), 0u);
}

TEST(TwainSensorPages, TheNegativeBoxInvertsTheImageAndThePagesOfTheCameraAreRemembered) {
  const SimulatedMachine machine("usb 1531");
  Host host;
  ASSERT_TRUE(host.Loaded());
  HWND dialog = ShowDialog(host);
  ASSERT_NE(dialog, nullptr);
  const HWND misc = PageWith(dialog, L"Anti Shutter Effect");
  ASSERT_NE(misc, nullptr);
  constexpr int kIdNegative = 1467;
  BITMAPINFOHEADER header{};
  const std::vector<uint8_t> before = SettledSnap(host, dialog, &header);
  SendMessageW(GetDlgItem(misc, kIdNegative), BM_CLICK, 0, 0);
  const std::vector<uint8_t> after = SettledSnap(host, dialog, &header);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_FALSE(after.empty());
  size_t inverted = 0;
  for (size_t at = 0; at < after.size(); ++at) inverted += after[at] == 255 - before[at];
  EXPECT_GT(inverted, after.size() * 9 / 10);
  SendMessageW(GetDlgItem(misc, kIdNegative), BM_CLICK, 0, 0);

  // The pages of this mono camera with a precise frame rate are remembered for the next dialog.
  const struct {
    const wchar_t* page;
    bool present;
  } remembered[] = {{L"IDD_MODE", false},  {L"IDD_BITDEPTH", true}, {L"IDD_FORMAT", false}, {L"IDD_COOL", true},
                    {L"IDD_SPEED", false}, {L"IDD_HEAT", false},    {L"IDD_CG", true},      {L"IDD_CGHML", false}};
  for (const auto& [name, present] : remembered) EXPECT_EQ(RegistryFlag(name), present) << name;
}

TEST(TwainSensorPages, BeforeACameraOpensTheDialogShowsThePagesOfTheLastOne) {
  const SimulatedMachine machine("");
  for (const bool cooledMono : {false, true}) {
    SetRegistryFlag(L"IDD_MODE", !cooledMono);
    SetRegistryFlag(L"IDD_COOL", cooledMono);
    SetRegistryFlag(L"IDD_MODESHOW", true);
    SetRegistryFlag(L"IDD_COOLSHOW", true);
    Host host;
    ASSERT_TRUE(host.Loaded());
    HWND dialog = ShowDialog(host);
    ASSERT_NE(dialog, nullptr);
    const HWND mode = PageWith(dialog, L"&Color");
    const HWND cooling = PageWith(dialog, L"Target Temperature:");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(cooling, nullptr);
    EXPECT_EQ(IsWindowVisible(mode) != FALSE, !cooledMono);
    EXPECT_EQ(IsWindowVisible(cooling) != FALSE, cooledMono);
  }
}

}  // namespace
}  // namespace orvex::twain
