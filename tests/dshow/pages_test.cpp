// The filter's settings pages as a host's property frame meets them: listed by the filter, made by the module's class
// factory, given the filter and shown in a window of the host's.

#include <dshow.h>
#include <ocidl.h>
// After the headers of windows.h.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dshow/advanced.h"
#include "include/orvex/constants.h"
#include "include/orvex/icam.h"
#include "tests/dshow/graph.h"
#include "tests/support/windows/simulated_machine.h"

namespace orvex {
namespace {

using namespace testing_dshow;

constexpr int kIdExposureTime = 1054;
constexpr int kIdPresetLoad = 1114;

const CLSID kExposurePage = {0x437833AF, 0x61D9, 0x436C, {0xBA, 0x69, 0xB8, 0x1F, 0x2B, 0xEE, 0xE6, 0xF8}};
const CLSID kColourPage = {0xC8B25F5E, 0x240C, 0x4B57, {0xBD, 0xB9, 0x6F, 0x26, 0x0E, 0x11, 0x3A, 0x93}};
const CLSID kPresetPage = {0x6B3453CB, 0xF2BD, 0x4EF9, {0x82, 0x36, 0x47, 0x33, 0xE0, 0x8C, 0xC3, 0xFF}};
const CLSID kCoolingPage = {0xE9C04D68, 0xB085, 0x4711, {0xA8, 0x31, 0xF3, 0x82, 0x86, 0x8E, 0x3B, 0xB6}};
const CLSID kAdvancedPage = {0xFE543156, 0x66DD, 0x4B2B, {0x82, 0x7E, 0xDF, 0xFE, 0xC7, 0x35, 0x0A, 0xE7}};
const CLSID kSizePage = {0x8C046962, 0x37C8, 0x4639, {0x89, 0x40, 0x94, 0xC5, 0x72, 0x52, 0x2C, 0xF5}};

std::wstring Text(const CLSID& id) {
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

/// What a property frame gives each of its pages: it hears which page became dirty.
class Site final : public IPropertyPageSite {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = iid == IID_IUnknown || iid == IID_IPropertyPageSite ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    if (flags & PROPPAGESTATUS_DIRTY) ++dirtied;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

  int dirtied = 0;
};

/// The page of `id` as the module's class factory makes it; null when it cannot.
IPropertyPage* NewPage(Module& module, const CLSID& id) {
  auto* get = module.Export<HRESULT WINAPI(REFCLSID, REFIID, void**)>("DllGetClassObject");
  IClassFactory* factory = nullptr;
  if (!get || FAILED(get(id, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
  IPropertyPage* page = nullptr;
  if (FAILED(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)))) page = nullptr;
  factory->Release();
  return page;
}

/// A window of the host's that holds the pages, one over the other, as a property frame does.
class Frame {
 public:
  explicit Frame(Module& module) : module_(module) {
    window_ = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                              nullptr, nullptr, nullptr);
  }
  ~Frame() {
    for (IPropertyPage* page : pages_) {
      page->Deactivate();
      page->SetObjects(0, nullptr);
      page->SetPageSite(nullptr);
      page->Release();
    }
    DestroyWindow(window_);
  }

  /// Makes the page of `id` for `object` and shows it; null when the module cannot make it.
  IPropertyPage* Open(const CLSID& id, IUnknown* object) {
    IPropertyPage* page = NewPage(module_, id);
    if (!page) return nullptr;
    PROPPAGEINFO info{};
    const RECT place{8, 8, 792, 592};
    if (page->SetPageSite(&site) != S_OK || page->GetPageInfo(&info) != S_OK || page->SetObjects(1, &object) != S_OK ||
        page->Activate(window_, &place, FALSE) != S_OK) {
      page->SetPageSite(nullptr);
      page->Release();
      return nullptr;
    }
    titles.push_back(info.pszTitle);
    sizes.push_back(info.size);
    CoTaskMemFree(info.pszTitle);
    for (IPropertyPage* shown : pages_) shown->Show(SW_HIDE);
    page->Show(SW_SHOW);
    pages_.push_back(page);
    return page;
  }

  /// Opens each page of `ids` for `object`, failing the test for each it cannot, and lets them settle.
  void OpenAll(const std::vector<CLSID>& ids, IUnknown* object) {
    for (const CLSID& id : ids) EXPECT_NE(Open(id, object), nullptr) << Text(id);
    Pump();
  }

  /// Lets the posted messages of the pages arrive.
  void Pump() {
    for (int round = 0; round < 20; ++round) {
      for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
      Sleep(10);
    }
  }

  /// The control `id` somewhere in the frame.
  HWND Control(int id) const {
    struct Search {
      int id;
      HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        window_,
        [](HWND child, LPARAM context) {
          auto* s = reinterpret_cast<Search*>(context);
          if (GetDlgCtrlID(child) != s->id) return TRUE;
          s->found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  /// The control `id` that shows `text`, on whichever page of the frame.
  HWND Control(int id, const std::wstring& text) const {
    struct Search {
      int id;
      const std::wstring& text;
      HWND found;
    } search{id, text, nullptr};
    EnumChildWindows(
        window_,
        [](HWND child, LPARAM context) {
          auto* s = reinterpret_cast<Search*>(context);
          wchar_t shown[128] = {};
          GetWindowTextW(child, shown, 128);
          if (GetDlgCtrlID(child) != s->id || s->text != shown) return TRUE;
          s->found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  bool Checked(int id) const { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  std::wstring TextOf(int id) const {
    wchar_t text[128] = {};
    GetWindowTextW(Control(id), text, 128);
    return text;
  }

  void Click(int id) {
    const HWND button = Control(id);
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }

  /// Checks or clears the button `id` as the user does: its state, then its click.
  void Check(int id, bool on = true) {
    CheckDlgButton(GetParent(Control(id)), id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(id);
  }

  std::vector<std::wstring> titles;
  std::vector<SIZE> sizes;
  Site site;

 private:
  Module& module_;
  HWND window_;
  std::vector<IPropertyPage*> pages_;
};

std::vector<CLSID> PagesOf(IUnknown* object) {
  ISpecifyPropertyPages* specify = nullptr;
  object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
  if (!specify) return {};
  CAUUID list{};
  std::vector<CLSID> pages;
  if (specify->GetPages(&list) == S_OK) pages.assign(list.pElems, list.pElems + list.cElems);
  CoTaskMemFree(list.pElems);
  specify->Release();
  return pages;
}

/// The ids of `pages` as text.
std::set<std::wstring> Listed(const std::vector<CLSID>& pages) {
  std::set<std::wstring> listed;
  for (const CLSID& id : pages) listed.insert(Text(id));
  return listed;
}

/// The first camera of a simulated machine with its camera interface, for tests that go through several machines.
/// Ends with the camera's last reference, so that one leaked fails the test.
struct OpenedCamera {
  OpenedCamera(Module& module, const char* devices)
      : machine(devices), camera(module.Export<IUnknown * WINAPI(unsigned)>("DshowOpenCamera")(0)) {
    if (camera) face = Ask<ICam>(camera);
  }
  ~OpenedCamera() {
    if (face) face->Release();
    if (camera) {
      EXPECT_EQ(camera->Release(), 0u) << "a reference leaked";
    }
  }
  SimulatedMachine machine;
  IUnknown* camera;
  ICam* face = nullptr;
};

/// A camera fixture with the camera interface of its camera.
template <typename Camera>
class WithFace : public Camera {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Camera::SetUp());
    face = Ask<ICam>(this->camera);
    ASSERT_NE(face, nullptr);
  }
  void TearDown() override {
    if (face) face->Release();
    Camera::TearDown();
  }
  ICam* face = nullptr;
};

/// A cooled mono camera with a precise frame rate and a choice of two bit depths.
class CooledCamera : public OneCamera {
 protected:
  CooledCamera() : OneCamera("usb 1531") {}
};

/// A camera that exposes for up to an hour: more microseconds than a signed position holds.
class HourCamera : public OneCamera {
 protected:
  HourCamera() : OneCamera("usb 12f2") {}
};

using ColourPages = WithFace<StillCamera>;
using CoolingPages = WithFace<CooledCamera>;
using HourPages = WithFace<HourCamera>;

bool Visible(HWND control) { return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE); }

/// Does `act` to the modal box captioned `caption` once the page has opened it.
class ModalProbe {
 public:
  ModalProbe(const wchar_t* caption, std::function<void(HWND)> act) : caption_(caption), act_(std::move(act)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, &ModalProbe::Tick);
  }
  ~ModalProbe() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool done = false;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalProbe* self = current_;
    if (!self || self->done) return;
    const HWND box = FindWindowW(nullptr, self->caption_);
    if (!box) return;
    self->done = true;
    self->act_(box);
  }

  static inline ModalProbe* current_ = nullptr;
  const wchar_t* caption_;
  std::function<void(HWND)> act_;
  UINT_PTR timer_ = 0;
};

TEST_F(StillCamera, OffersOnlyPagesItCanMakeAndShowsEach) {
  auto* advanced = static_cast<dshow::IAdvanced*>(nullptr);
  ASSERT_EQ(camera->QueryInterface(dshow::kAdvancedId, reinterpret_cast<void**>(&advanced)), S_OK);
  {
    const std::vector<CLSID> pages = PagesOf(camera);
    const std::set<std::wstring> listed = Listed(pages);
    // Exposure, colour by temperature and tint, histogram, advanced, the colour camera's misc page, preset, global.
    for (const wchar_t* id : {L"{437833AF-61D9-436C-BA69-B81F2BEEE6F8}", L"{C8B25F5E-240C-4B57-BDB9-6F260E113A93}",
                              L"{6B3453CB-F2BD-4EF9-8236-4733E08CC3FF}", L"{A69323A2-972C-49A5-BD9C-9BFC6E255452}"})
      EXPECT_EQ(listed.count(id), 1u) << id;

    Frame frame(module);
    frame.OpenAll(pages, camera);
    ASSERT_EQ(frame.titles.size(), pages.size());
    EXPECT_EQ(frame.titles.front(), L"Exposure");
    for (const SIZE& size : frame.sizes) EXPECT_GT(size.cx, size.cy);
    // The first page to come takes the camera's events for the others.
    HWND events = nullptr;
    EXPECT_EQ(advanced->get_EventWindow(&events), S_OK);
    EXPECT_NE(events, nullptr);
  }
  HWND events = reinterpret_cast<HWND>(1);
  EXPECT_EQ(advanced->get_EventWindow(&events), S_OK);
  EXPECT_EQ(events, nullptr) << "a page that went still holds the events";
  advanced->Release();
}

TEST_F(Com, OffersTheSensorPagesThatTheCameraHasAndShowsTheirGroups) {
  constexpr const wchar_t* kCooling = L"{E9C04D68-B085-4711-A831-F382868E3BB6}";
  constexpr const wchar_t* kSpeed = L"{4F828746-A860-4E54-AC37-5FD0128DBACB}";
  constexpr const wchar_t* kPrecise = L"{2D710A2B-3646-40DC-BFCD-84DA75799F8E}";
  constexpr const wchar_t* kMisc2BitDepth = L"{258A7368-51C1-4155-B090-930F1E3265DD}";
  constexpr const wchar_t* kMisc4 = L"{60E1F271-1A67-41AD-9824-A7F0AA8C5657}";
  constexpr const wchar_t* kMisc4BitDepth = L"{64D4DE96-A455-41E4-B863-A1376B8ADC90}";
  constexpr const wchar_t* kMisc5 = L"{5B4F4408-0958-471A-801B-3CC471E584AB}";
  const struct {
    const char* machine;
    std::vector<const wchar_t*> offered, left;
    /// Controls that the open pages show, with their texts.
    std::vector<std::pair<int, const wchar_t*>> shown;
    std::vector<std::pair<int, const wchar_t*>> absent;
    /// Controls that show the camera's state checked.
    std::vector<int> checked;
  } cases[] = {
      // A cooled mono camera with a precise frame rate and a choice of two bit depths.
      {"usb 1531",
       {kCooling, kPrecise, kMisc2BitDepth},
       {kSpeed, kMisc4, kMisc5},
       {{1003, L"8 Bits"}, {1036, L"On"}, {1222, L"Horizontal"}, {1108, L"NA"}, {-1, L"Heating"}, {1075, L""}},
       {{1024, L"Logarithmic"}, {1007, L"&Color"}, {1156, L""}},
       {1003}},
      // A colour camera without cooler: tone mapping, the colour mode and the bit depth on its misc page.
      {"usb 1388",
       {kSpeed, kMisc4BitDepth},
       {kCooling, kPrecise, kMisc2BitDepth},
       {{1024, L"Logarithmic"}, {1007, L"&Color"}, {1003, L"8 Bits"}, {1108, L"Bilinear (Default)"}},
       {{1036, L"On"}},
       {1003, 1007}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    OpenedCamera opened(module, c.machine);
    ASSERT_NE(opened.camera, nullptr);
    const std::vector<CLSID> pages = PagesOf(opened.camera);
    const std::set<std::wstring> listed = Listed(pages);
    for (const wchar_t* id : c.offered) EXPECT_EQ(listed.count(id), 1u) << id;
    for (const wchar_t* id : c.left) EXPECT_EQ(listed.count(id), 0u) << id;
    Frame frame(module);
    frame.OpenAll(pages, opened.camera);
    for (const auto& [id, text] : c.shown) EXPECT_TRUE(Visible(frame.Control(id, text))) << id;
    for (const auto& [id, text] : c.absent) EXPECT_EQ(frame.Control(id, text), nullptr) << id;
    for (const int id : c.checked) EXPECT_TRUE(frame.Checked(id)) << id;
    // The mono family's pages hold the high full-well box, and never show it.
    if (listed.count(kMisc2BitDepth)) {
      const HWND fullWell = frame.Control(1469, L"High Fullwell Capacity");
      EXPECT_NE(fullWell, nullptr);
      EXPECT_FALSE(Visible(fullWell));
    }
    // The cooling page tells the sensor's temperature.
    if (listed.count(kCooling)) {
      EXPECT_EQ(frame.TextOf(1450).rfind(L"Current Temperature: ", 0), 0u);
    }
  }
}

TEST_F(Com, TheAdvancedPageSetsTheDemosaicingOfAColourCameraOnly) {
  constexpr int kIdDebayer = 1108;
  constexpr unsigned kOptionDemosaic = 18;
  for (const auto& [model, colour] : {std::pair{"usb 1388", true}, std::pair{"usb 1531", false}}) {
    SCOPED_TRACE(model);
    OpenedCamera opened(module, model);
    ASSERT_NE(opened.camera, nullptr);
    ASSERT_NE(opened.face, nullptr);
    Frame frame(module);
    ASSERT_NE(frame.Open(kAdvancedPage, opened.camera), nullptr);
    frame.Pump();
    const HWND list = frame.Control(kIdDebayer);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(IsWindowEnabled(list) != FALSE, colour);
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), colour ? 4 : 1);
    // "Edge Aware", the second entry.
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(kIdDebayer, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    int method = -1;
    opened.face->get_Option(kOptionDemosaic, &method);
    if (colour)
      EXPECT_EQ(method, 4);
    else
      EXPECT_NE(method, 4) << "a mono sensor has no demosaicing to set";
  }
}

TEST_F(CoolingPages, TheCoolingPageWritesTheTypedTargetWhenTheFrameAppliesAfterAnEdit) {
  ASSERT_EQ(face->put_TEC(1), S_OK);
  ASSERT_EQ(face->put_TECTarget(-100), S_OK);
  constexpr int kIdTarget = 1041;
  const auto target = [this] {
    int value = 0;
    EXPECT_EQ(face->get_TECTarget(&value), S_OK);
    return value;
  };
  Frame frame(module);
  IPropertyPage* page = frame.Open(kCoolingPage, camera);
  ASSERT_NE(page, nullptr);
  frame.Pump();
  EXPECT_EQ(frame.TextOf(kIdTarget), L"-10.0");
  // Shown, not typed: an Apply leaves a target that another program set since.
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  ASSERT_EQ(face->put_TECTarget(-200), S_OK);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(target(), -200);
  EXPECT_EQ(frame.site.dirtied, 0);

  SetWindowTextW(frame.Control(kIdTarget), L"-12.5");
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_EQ(frame.site.dirtied, 1) << "the frame enables its Apply button";
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(target(), -125);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
}

TEST_F(StillCamera, APageWithoutItsSiteCannotApply) {
  IPropertyPage* page = NewPage(module, kSizePage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->SetObjects(1, &camera), S_OK);
  EXPECT_EQ(page->Apply(), E_UNEXPECTED);
  page->SetObjects(0, nullptr);
  page->Release();
}

TEST_F(ColourPages, TheExposurePageWritesBackItsAutoExposureAndShowsTheTimeAsAValueUntilTheMouseIsOverIt) {
  Frame frame(module);
  ASSERT_NE(frame.Open(kExposurePage, camera), nullptr);
  // Once it has read the camera, the page writes its auto-exposure box back, over what changed meanwhile.
  EXPECT_TRUE(frame.Checked(1046));
  ASSERT_EQ(face->put_AutoExpoEnable(0), S_OK);
  frame.Pump();
  int automatic = 0;
  EXPECT_EQ(face->get_AutoExpoEnable(&automatic), S_OK);
  EXPECT_EQ(automatic, 1);
  const HWND button = frame.Control(kIdExposureTime);
  ASSERT_NE(button, nullptr);
  const auto kind = [button] { return GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(kind(), BS_OWNERDRAW);
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(kind(), BS_PUSHBUTTON);
  SendMessageW(button, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(kind(), BS_OWNERDRAW);
  EXPECT_EQ(frame.TextOf(kIdExposureTime).substr(frame.TextOf(kIdExposureTime).size() - 2), L"ms");
}

TEST_F(HourPages, TheExposureTimeArrowsSpanTheCameraRangeAndFollowTheTypedTime) {
  unsigned low = 0, high = 0, initial = 0;
  ASSERT_EQ(face->get_ExpTimeRange(&low, &high, &initial), S_OK);
  ASSERT_GT(high, static_cast<unsigned>(INT_MAX));
  ASSERT_EQ(face->put_AutoExpoEnable(0), S_OK);
  Frame frame(module);
  ASSERT_NE(frame.Open(kExposurePage, camera), nullptr);
  frame.Pump();
  constexpr int kIdTimeEdit = 1041, kIdTimeArrows = 1447;
  int first = 0, last = 0, typed = 0;
  {
    ModalProbe probe(L"Exposure Time", [&](HWND box) {
      SendDlgItemMessageW(box, kIdTimeArrows, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&first),
                          reinterpret_cast<LPARAM>(&last));
      SetDlgItemTextW(box, kIdTimeEdit, L"2.5");
      typed = static_cast<int>(SendDlgItemMessageW(box, kIdTimeArrows, UDM_GETPOS32, 0, 0));
      SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    frame.Click(kIdExposureTime);
    EXPECT_TRUE(probe.done);
  }
  EXPECT_EQ(first, static_cast<int>(low));
  EXPECT_EQ(last, INT_MAX);
  EXPECT_EQ(typed, 2500);
}

TEST_F(ColourPages, TheColourPageSetsTheIntervalOfContinuousWhiteBalanceAndResetsItsGroupsApart) {
  constexpr unsigned kOptionContinuousWhiteBalance = 108;
  constexpr int kIdContinuous = 1102, kIdOptions = 1061, kIdInterval = 1044, kIdHue = 1156, kIdHueDefaults = 1010,
                kIdContrastDefaults = 1023;
  const auto interval = [this] {
    int value = -1;
    EXPECT_EQ(face->get_Option(kOptionContinuousWhiteBalance, &value), S_OK);
    return value;
  };
  Frame frame(module);
  ASSERT_NE(frame.Open(kColourPage, camera), nullptr);
  frame.Pump();
  // A hue of 0 stands in the middle of its range from -180 to 180, where its thumb is drawn.
  RECT thumb{}, channel{};
  SendMessageW(frame.Control(kIdHue), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(frame.Control(kIdHue), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_NEAR((thumb.left + thumb.right) / 2.0, (channel.left + channel.right) / 2.0, 3);
  frame.Check(kIdContinuous, true);
  EXPECT_GE(interval(), 100);
  {
    // Types a new interval into the options box and presses OK.
    ModalProbe answer(L"White Balance", [](HWND box) {
      SetDlgItemTextW(box, kIdInterval, L"2500");
      SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    });
    frame.Click(kIdOptions);
    EXPECT_TRUE(answer.done);
  }
  EXPECT_EQ(interval(), 2500) << "continuous mode takes the new interval at once";
  frame.Check(kIdContinuous, false);
  EXPECT_EQ(interval(), 0);
  // The interval was stored, and the next switch on takes it.
  frame.Check(kIdContinuous, true);
  EXPECT_EQ(interval(), 2500);

  // Each group's Defaults resets that group alone.
  const struct {
    int defaults;
    int hue, contrast;
  } resets[] = {{kIdHueDefaults, 0, 40}, {kIdContrastDefaults, 30, 0}};
  ASSERT_EQ(face->put_Contrast(40), S_OK);
  for (const auto& r : resets) {
    SCOPED_TRACE(r.defaults);
    ASSERT_EQ(face->put_Hue(30), S_OK);
    frame.Click(r.defaults);
    int hue = -1, contrast = -1;
    EXPECT_EQ(face->get_Hue(&hue), S_OK);
    EXPECT_EQ(face->get_Contrast(&contrast), S_OK);
    EXPECT_EQ(hue, r.hue);
    EXPECT_EQ(contrast, r.contrast);
  }
  frame.Check(kIdContinuous, false);
}

TEST_F(ColourPages, LoadingTheFactorySettingsMakesEveryPageReadAgain) {
  // A time of the user's, which the pages show when they come.
  ASSERT_EQ(face->put_AutoExpoEnable(0), S_OK);
  ASSERT_EQ(face->put_ExpoTime(123456), S_OK);
  Frame frame(module);
  ASSERT_NE(frame.Open(kExposurePage, camera), nullptr);
  ASSERT_NE(frame.Open(kPresetPage, camera), nullptr);
  frame.Pump();
  EXPECT_EQ(frame.TextOf(kIdExposureTime), L"123.456ms");

  // The preset page loads the factory settings; the exposure page, hidden behind it, reads them.
  frame.Click(kIdPresetLoad);
  frame.Pump();
  unsigned time = 0;
  ASSERT_EQ(face->get_ExpoTime(&time), S_OK);
  ASSERT_NE(time, 123456u);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.3fms", time / 1000.0);
  const std::string text(expected);
  EXPECT_EQ(frame.TextOf(kIdExposureTime), std::wstring(text.begin(), text.end()));
}

TEST_F(StillCamera, ThePagesShowWhatTheStandardControlsSet) {
  IAMVideoProcAmp* amp = AskCom<IAMVideoProcAmp>(camera, IID_IAMVideoProcAmp);
  ASSERT_NE(amp, nullptr);
  const struct {
    long property, value;
    int shownIn;
    const wchar_t* shown;
  } cases[] = {{VideoProcAmp_WhiteBalance, 4200, 1065, L"4200"},
               {VideoProcAmp_Brightness, -12, 1164, L"-12"},
               {VideoProcAmp_Contrast, 33, 1072, L"33"},
               {VideoProcAmp_Gamma, 150, 1071, L"1.50"}};
  for (const auto& c : cases) ASSERT_EQ(amp->Set(c.property, c.value, VideoProcAmp_Flags_Manual), S_OK) << c.property;
  {
    Frame frame(module);
    ASSERT_NE(frame.Open(kColourPage, camera), nullptr);
    frame.Pump();
    for (const auto& c : cases) EXPECT_EQ(frame.TextOf(c.shownIn), c.shown) << c.property;
  }
  amp->Release();
}

TEST_F(ColourPages, RelaysTheCameraEventsThatPagesFollowToEveryPageOfTheFrame) {
  auto* advanced = static_cast<dshow::IAdvanced*>(nullptr);
  camera->QueryInterface(dshow::kAdvancedId, reinterpret_cast<void**>(&advanced));
  ASSERT_NE(advanced, nullptr);
  constexpr int kTemperatureValue = 1065;
  {
    Frame frame(module);
    // The exposure page comes first and takes the events; the colour page hears of them through it.
    ASSERT_NE(frame.Open(kExposurePage, camera), nullptr);
    ASSERT_NE(frame.Open(kColourPage, camera), nullptr);
    frame.Pump();
    HWND events = nullptr;
    ASSERT_EQ(advanced->get_EventWindow(&events), S_OK);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(face->put_TempTint(5000, 1000), S_OK);
    frame.Pump();
    EXPECT_NE(frame.TextOf(kTemperatureValue), L"5000");
    // The page that balances by gains leaves that event, and the temperature page leaves the gains' event.
    const struct {
      long event;
      bool followed;
    } relayed[] = {{ORVEX_EVENT_WB_GAIN, false}, {ORVEX_EVENT_TEMPTINT, true}};
    for (const auto& r : relayed) {
      PostMessageW(events, dshow::kMsgPageEvent, r.event, 0);
      frame.Pump();
      const std::wstring shown = frame.TextOf(kTemperatureValue);
      EXPECT_EQ(shown == L"5000", r.followed) << r.event << " shows " << shown;
    }
  }
  advanced->Release();
}

TEST_F(ColourPages, AppliesTheChosenResolutionAndTellsWhenAConnectedPinRefusesIt) {
  constexpr int kFirstPreview = 1034, kSecondPreview = 1035, kFirstStill = 1038;
  Graph graph(camera, {L"Preview"});
  ASSERT_TRUE(graph.connected);
  IPin* pin = PinOf(graph.source, PINDIR_OUTPUT, L"Preview");
  ASSERT_NE(pin, nullptr);
  const std::vector<CLSID> pages = PagesOf(pin);
  // Two resolutions and stills: the page with a preview and a capture group.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Text(pages[0]), L"{8C046962-37C8-4639-8940-94C572522CF5}");
  // Chooses the second preview size on a fresh page and applies it: what Apply says and the size the camera takes.
  const auto chooseSecond = [&](HRESULT applied, unsigned index, bool showsSizes) {
    Frame frame(module);
    IPropertyPage* page = frame.Open(pages[0], pin);
    ASSERT_NE(page, nullptr);
    if (showsSizes) {
      frame.Pump();
      EXPECT_EQ(frame.TextOf(kFirstPreview), L"3840 * 2160");
      EXPECT_EQ(frame.TextOf(kFirstStill), L"3840 * 2160");
      EXPECT_EQ(frame.TextOf(kSecondPreview), L"1920 * 1080");
      EXPECT_TRUE(frame.Checked(kFirstPreview));
      EXPECT_EQ(page->IsPageDirty(), S_OK) << "applied on every OK";
    }
    frame.Check(kSecondPreview);
    EXPECT_EQ(page->Apply(), applied);
    unsigned taken = 9;
    EXPECT_EQ(face->get_eSize(&taken), S_OK);
    EXPECT_EQ(taken, index);
  };
  chooseSecond(static_cast<HRESULT>(VFW_E_ALREADY_CONNECTED), 0u, true);
  // Once the pin is free, the same choice is taken.
  ASSERT_EQ(pin->Disconnect(), S_OK);
  chooseSecond(S_OK, 1u, false);
  pin->Release();
}

}  // namespace
}  // namespace orvex
