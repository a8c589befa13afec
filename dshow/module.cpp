// The module: its entry, the class factory, registration as video capture devices and the plain exports.

#include <dshow.h>
#include <windows.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "dshow/com_object.h"
#include "dshow/filter.h"
#include "dshow/property_page.h"
#include "include/orvex/constants.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/core/accessories.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/library.h"
#include "sdk/core/transports.h"

namespace orvex::dshow {

const CLSID kDefaultFilterId = {0xEA6387A5, 0x60C7, 0x41D3, {0xB0, 0x58, 0x8D, 0x90, 0x58, 0x0A, 0x7B, 0xE1}};

CLSID SlotFilterId(int slot) {
  CLSID id = {0x8A09A751, 0xA475, 0x4A68, {0x8E, 0x30, 0x6D, 0x97, 0x88, 0xF0, 0xA3, 0x57}};
  id.Data4[5] = static_cast<BYTE>(0xF0 + slot);
  return id;
}

namespace {

// Filters of an earlier release, which registration removes.
constexpr CLSID kEarlierFilterId = {0x6A9BFA0C, 0x6994, 0x4F1F, {0xB6, 0xC7, 0x6D, 0xB9, 0x41, 0x63, 0xBA, 0xD6}};
constexpr wchar_t kFilterName[] = L"OrVex";
constexpr wchar_t kInstances[] = L"CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance";
constexpr wchar_t kCopyInstances[] =
    L"SOFTWARE\\WOW6432Node\\Classes\\CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance";
// The list text of DshowMon holds this many cameras.
constexpr unsigned kMonitoredCameras = kCameraSlots;
constexpr DWORD kMerit = MERIT_DO_NOT_USE;
/// Microseconds: 600 seconds.
constexpr uint32_t kTestHostLongestExposure = 600000000;

HMODULE module = nullptr;
std::atomic<long> serverLocks = 0;

std::wstring Text(const CLSID& id) {
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

/// The pages that the module can make.
std::vector<CLSID> PageIds() {
  std::vector<CLSID> ids;
  for (const PageClass& page : PageClasses())
    if (page.views) ids.push_back(page.id);
  return ids;
}

/// Every filter class id, the default filter first.
std::vector<CLSID> FilterIds() {
  std::vector<CLSID> ids{kDefaultFilterId};
  for (int slot = 0; slot < kCameraSlots; ++slot) ids.push_back(SlotFilterId(slot));
  return ids;
}

std::wstring ReadText(HKEY key, const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  DWORD bytes = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return value;
}

/// The names of the subkeys of `root\path` whose "CLSID" value is `id`'s text.
std::vector<std::wstring> InstancesOf(HKEY root, const wchar_t* path, const CLSID& id) {
  std::vector<std::wstring> found;
  HKEY instances = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &instances) != ERROR_SUCCESS) return found;
  const std::wstring wanted = Text(id);
  wchar_t name[261];
  for (DWORD index = 0;; ++index) {
    DWORD length = 261;
    if (RegEnumKeyExW(instances, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY instance = nullptr;
    if (RegOpenKeyExW(instances, name, 0, KEY_READ, &instance) != ERROR_SUCCESS) continue;
    if (_wcsicmp(ReadText(instance, L"CLSID").c_str(), wanted.c_str()) == 0) found.emplace_back(name);
    RegCloseKey(instance);
  }
  RegCloseKey(instances);
  return found;
}

void WriteText(HKEY key, const wchar_t* name, const std::wstring& value) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegisterCameraFilter(IFilterMapper2& mapper, const CLSID& id, bool copy, const std::wstring& friendlyName,
                          const std::wstring* cameraId) {
  REGPINTYPES type{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
  REGFILTERPINS2 pin{};
  pin.dwFlags = REG_PINFLAG_B_OUTPUT;
  pin.cInstances = 1;
  pin.nMediaTypes = 1;
  pin.lpMediaType = &type;
  pin.clsPinCategory = &PIN_CATEGORY_CAPTURE;
  REGFILTER2 filter{};
  filter.dwVersion = 2;
  filter.dwMerit = kMerit;
  filter.cPins2 = 1;
  filter.rgPins2 = &pin;
  mapper.RegisterFilter(id, friendlyName.c_str(), nullptr, &CLSID_VideoInputDeviceCategory, nullptr, &filter);

  const std::wstring path = std::wstring(kInstances) + L"\\" + Text(id);
  HKEY instance = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | KEY_WRITE, &instance) != ERROR_SUCCESS) return;
  if (cameraId) WriteText(instance, L"Id", *cameraId);
  if (copy) {
    BYTE data[256];
    DWORD bytes = sizeof data;
    if (RegQueryValueExW(instance, L"FilterData", nullptr, nullptr, data, &bytes) == ERROR_SUCCESS && bytes > 0) {
      HKEY other = nullptr;
      const std::wstring otherPath = std::wstring(kCopyInstances) + L"\\" + Text(id);
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, otherPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &other, nullptr) ==
          ERROR_SUCCESS) {
        RegSetValueExW(other, L"FilterData", 0, REG_BINARY, data, bytes);
        WriteText(other, L"CLSID", Text(id));
        WriteText(other, L"FriendlyName", friendlyName);
        if (cameraId) WriteText(other, L"Id", *cameraId);
        RegCloseKey(other);
      }
    }
  }
  RegCloseKey(instance);
}

/// The default filter in the system's list of all filters, where graph editors offer it: its one output pin of RGB
/// video.
void RegisterListedFilter(IFilterMapper2& mapper) {
  REGPINTYPES type{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
  REGFILTERPINS pin{};
  pin.strName = const_cast<LPWSTR>(L"Preview");
  pin.bOutput = TRUE;
  pin.clsConnectsToFilter = &CLSID_NULL;
  pin.nMediaTypes = 1;
  pin.lpMediaType = &type;
  REGFILTER2 filter{};
  filter.dwVersion = 1;
  filter.dwMerit = kMerit;
  filter.cPins = 1;
  filter.rgPins = &pin;
  mapper.RegisterFilter(kDefaultFilterId, kFilterName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &filter);
}

void PurgeFilterInstances(IFilterMapper2& mapper, const CLSID& id, bool copy) {
  for (const std::wstring& name : InstancesOf(HKEY_CLASSES_ROOT, kInstances, id))
    mapper.UnregisterFilter(&CLSID_VideoInputDeviceCategory, name.c_str(), id);
  if (!copy) return;
  HKEY instances = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCopyInstances, 0, KEY_READ | KEY_WRITE, &instances) != ERROR_SUCCESS) return;
  for (const std::wstring& name : InstancesOf(HKEY_LOCAL_MACHINE, kCopyInstances, id))
    RegDeleteTreeW(instances, name.c_str());
  RegCloseKey(instances);
}

void PurgeAllCameraFilters(IFilterMapper2& mapper, bool copy) {
  for (const CLSID& id : FilterIds()) PurgeFilterInstances(mapper, id, copy);
  PurgeFilterInstances(mapper, kEarlierFilterId, copy);
}

IFilterMapper2* NewMapper() {
  IFilterMapper2* mapper = nullptr;
  CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                   reinterpret_cast<void**>(&mapper));
  return mapper;
}

std::wstring ModulePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

/// The class's server keys; a failure when they cannot be written, as the class could then not be made.
HRESULT RegisterServer(const CLSID& id, const std::wstring& name) {
  HKEY key = nullptr;
  const std::wstring path = L"CLSID\\" + Text(id);
  if (const LONG error =
          RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
      error != ERROR_SUCCESS)
    return HRESULT_FROM_WIN32(error);
  WriteText(key, nullptr, name);
  HKEY server = nullptr;
  const LONG error = RegCreateKeyExW(key, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server, nullptr);
  if (error == ERROR_SUCCESS) {
    WriteText(server, nullptr, ModulePath());
    WriteText(server, L"ThreadingModel", L"Both");
    RegCloseKey(server);
  }
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(error);
}

/// Makes the filters of one slot, or the settings pages of one class.
class Factory final : public ComObject<Factory, IClassFactory> {
 public:
  explicit Factory(int slot, const PageClass* page = nullptr) : slot_(slot), page_(page) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (page_) {
      IPropertyPage* page = NewPropertyPage(*page_);
      if (!page) return E_OUTOFMEMORY;
      const HRESULT hr = page->QueryInterface(iid, object);
      page->Release();
      return hr;
    }
    HRESULT result = S_OK;
    auto* filter = new (std::nothrow) Filter(slot_, 0, result);
    if (!filter) return E_OUTOFMEMORY;
    // A filter without a camera still answers, as the host may only want to ask it.
    const HRESULT hr = filter->QueryInterface(iid, object);
    filter->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++serverLocks : --serverLocks;
    return S_OK;
  }

 private:
  const int slot_;
  const PageClass* page_;
};

/// The module's list of cameras, as DshowMon compares and keeps it.
std::wstring ListText(const std::vector<DeviceEntry>& entries, unsigned count) {
  std::wstring text;
  for (unsigned i = 0; i < std::min(count, kMonitoredCameras); ++i)
    text += std::wstring(entries[i].displayName) + L"|" + entries[i].id + L"|";
  return text;
}

}  // namespace

HINSTANCE ModuleHandle() { return module; }

std::wstring FindRegisteredId(const CLSID& id) {
  for (const std::wstring& name : InstancesOf(HKEY_CLASSES_ROOT, kInstances, id)) {
    HKEY instance = nullptr;
    const std::wstring path = std::wstring(kInstances) + L"\\" + name;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &instance) != ERROR_SUCCESS) continue;
    std::wstring value = ReadText(instance, L"Id");
    RegCloseKey(instance);
    return value;
  }
  return {};
}

}  // namespace orvex::dshow

using namespace orvex::dshow;

namespace {

/// Network cameras are looked for from the start, so that a host that lists devices soon after loading the filter
/// finds them. The search starts on a thread of its own, as the loader lock is held while the module attaches.
DWORD WINAPI StartNetworkSearch(void*) {
  orvex::gige_init("", {});
  return 0;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    module = instance;
    HMODULE pinned = nullptr;
    // Kept loaded until the process ends, so that none of the camera core's threads outlive its code.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
    std::setlocale(LC_ALL, "");
    wchar_t host[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, host, MAX_PATH);
    const wchar_t* file = wcsrchr(host, L'\\');
    file = file ? file + 1 : host;
    testHostMode = _wcsicmp(file, L"NIMax.exe") == 0 || _wcsicmp(file, L"CameraValidator.exe") == 0;
    orvex::InitDll();
    // The validating hosts cannot take the longest exposures of the slowest models.
    if (testHostMode) orvex::Options().longestExposure = kTestHostLongestExposure;
    if (const HANDLE search = CreateThread(nullptr, 0, StartNetworkSearch, nullptr, 0, nullptr)) CloseHandle(search);
  } else if (reason == DLL_PROCESS_DETACH) {
    // The module is pinned, so it detaches only when the process ends. Then the other threads are gone already,
    // perhaps holding a lock that stopping them would wait for; only the log, which takes no lock, is closed.
    if (reserved) {
      orvex::CloseLogFile();
    } else {
      orvex::FiniDll();
    }
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID id, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::vector<CLSID> ids = FilterIds();
  const auto row = std::find(ids.begin(), ids.end(), id);
  const PageClass* page = row == ids.end() ? FindPageClass(id) : nullptr;
  if (row == ids.end() && (!page || !page->views)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) Factory(static_cast<int>(row - ids.begin()) - 1, page);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI DllRegisterServer() {
  for (const CLSID& id : FilterIds())
    if (const HRESULT hr = RegisterServer(id, kFilterName); FAILED(hr)) return hr;
  for (const CLSID& id : PageIds())
    if (const HRESULT hr = RegisterServer(id, FindPageClass(id)->name); FAILED(hr)) return hr;
  IFilterMapper2* mapper = NewMapper();
  if (!mapper) return S_OK;
  RegisterListedFilter(*mapper);
  RegisterCameraFilter(*mapper, kDefaultFilterId, false, kFilterName, nullptr);
  PurgeFilterInstances(*mapper, kEarlierFilterId, true);
  mapper->Release();
  return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  if (IFilterMapper2* mapper = NewMapper()) {
    mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, kDefaultFilterId);
    mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, kFilterName, kDefaultFilterId);
    PurgeAllCameraFilters(*mapper, false);
    mapper->Release();
  }
  for (const CLSID& id : FilterIds()) RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + Text(id)).c_str());
  for (const PageClass& page : PageClasses()) RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + Text(page.id)).c_str());
  return S_OK;
}

extern "C" int WINAPI DshowEnumCamera() { return static_cast<int>(orvex::EnumDevices(nullptr)); }

extern "C" const wchar_t* WINAPI DshowGetModelName(unsigned index) {
  std::vector<orvex::DeviceEntry> entries(ORVEX_MAX_DEVICES);
  const unsigned count = orvex::EnumDevices(entries.data());
  if (index >= count || !entries[index].model) return nullptr;
  // Model records live as long as the module.
  return entries[index].model->name;
}

extern "C" IUnknown* WINAPI DshowOpenCamera(unsigned index) {
  if (index >= ORVEX_MAX_DEVICES) return nullptr;
  HRESULT result = S_OK;
  auto* filter = new (std::nothrow) Filter(-1, index, result);
  if (!filter) return nullptr;
  if (FAILED(result)) {
    filter->Release();
    return nullptr;
  }
  IUnknown* unknown = nullptr;
  filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
  filter->Release();
  return unknown;
}

extern "C" void WINAPI DshowMon(wchar_t* state, int copy) {
  std::vector<orvex::DeviceEntry> entries(ORVEX_MAX_DEVICES);
  std::wstring list;
  unsigned count = 0;
  if (state) {
    count = orvex::EnumDevices(entries.data());
    list = ListText(entries, count);
    if (list == state) return;
  }
  if (IFilterMapper2* mapper = NewMapper()) {
    PurgeAllCameraFilters(*mapper, copy != 0);
    if (!state) {
      RegisterCameraFilter(*mapper, kDefaultFilterId, copy != 0, kFilterName, nullptr);
    } else {
      for (unsigned i = 0; i < std::min(count, kMonitoredCameras); ++i) {
        const std::wstring id = entries[i].id;
        RegisterCameraFilter(*mapper, SlotFilterId(static_cast<int>(i)), copy != 0, entries[i].displayName, &id);
      }
    }
    mapper->Release();
  }
  if (state) std::copy(list.c_str(), list.c_str() + list.size() + 1, state);
}

// Autoguiding without a camera open, as the core offers it.
extern "C" int WINAPI AscomST4Connect(int connect) {
  if (connect) return orvex::ConnectGuider();
  orvex::DisconnectGuider();
  return 1;
}

extern "C" int WINAPI AscomST4PlusGuide(unsigned direction, unsigned durationMs) {
  return orvex::SendGuidePulse(direction, durationMs);
}

extern "C" int WINAPI AscomST4PlusGuideState() { return orvex::IsGuidePulseRunning(); }
