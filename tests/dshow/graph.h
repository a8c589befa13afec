#pragma once

// The capture filter as a host meets it: its module and exports, and graphs of the system's own filters around it.

#include <dshow.h>
#include <qedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "tests/support/windows/simulated_machine.h"

namespace orvex::testing_dshow {

const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

/// The filter module and its exports.
struct Module {
  Module() : handle(LoadLibraryW(L"orvex_capture.ax")) {}
  template <typename Function>
  Function* Export(const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
  }
  HMODULE handle;
};

/// The friendly names that the system device enumerator lists as video inputs.
class Com : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_NE(module.handle, nullptr);
  }
  void TearDown() override { CoUninitialize(); }
  Module module;
};

/// A camera interface of `object`, by the camera's own id; null when it has none.
template <typename T>
T* Ask(IUnknown* object) {
  void* found = nullptr;
  object->QueryInterface(reinterpret_cast<const IID&>(T::kId), &found);
  return static_cast<T*>(found);
}

/// A COM interface of `object`; null when it has none.
template <typename T>
T* AskCom(IUnknown* object, const IID& id) {
  void* found = nullptr;
  object->QueryInterface(id, &found);
  return static_cast<T*>(found);
}

/// The default filter as the class factory makes it, camera or not.
inline IUnknown* NewDefaultFilter(Module& module) {
  auto* get = module.Export<HRESULT WINAPI(REFCLSID, REFIID, void**)>("DllGetClassObject");
  const CLSID filterId = {0xEA6387A5, 0x60C7, 0x41D3, {0xB0, 0x58, 0x8D, 0x90, 0x58, 0x0A, 0x7B, 0xE1}};
  IClassFactory* factory = nullptr;
  if (!get || FAILED(get(filterId, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
  IUnknown* filter = nullptr;
  factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&filter));
  factory->Release();
  return filter;
}

/// The filter of the first camera of a simulated machine, as a host opens it without registration. The test ends with
/// the filter's last reference, so that one leaked by the filter or the test fails it.
class OneCamera : public Com {
 protected:
  explicit OneCamera(const char* devices) : machine(devices) {}
  void SetUp() override {
    Com::SetUp();
    camera = module.Export<IUnknown * WINAPI(unsigned)>("DshowOpenCamera")(0);
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override {
    if (camera) {
      EXPECT_EQ(camera->Release(), 0u) << "a reference leaked";
    }
    Com::TearDown();
  }

  SimulatedMachine machine;
  IUnknown* camera = nullptr;
};

/// A colour camera of 3840 x 2160 with two still resolutions.
class StillCamera : public OneCamera {
 protected:
  StillCamera() : OneCamera("usb 1388") {}
};

/// A camera of more than 8 bits a sample.
class DeepCamera : public OneCamera {
 protected:
  DeepCamera() : OneCamera("usb 140a") {}
};

/// Counts the samples that reach the grabber and keeps the last one's times and bytes.
class Grabber final : public ISampleGrabberCB {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ISampleGrabberCB) return E_NOINTERFACE;
    *object = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    timed = sample->GetTime(&start, &stop) == S_OK && stop >= start;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::array<bool, 256> seen{};
    for (long i = 0; i < sample->GetActualDataLength(); ++i) seen[data[i]] = true;
    distinctValues = std::count(seen.begin(), seen.end(), true);
    bytes = sample->GetActualDataLength();
    ++samples;
    SetEvent(arrived);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

  Grabber() = default;
  Grabber(const Grabber&) {}

  /// True once `count` more samples have come within `rounds` waits of 50 ms.
  bool WaitFor(int count, int rounds = 400) {
    const int target = samples + count;
    for (int attempt = 0; attempt < rounds && samples < target; ++attempt) WaitForSingleObject(arrived, 50);
    return samples >= target;
  }

  std::atomic<int> samples = 0;
  std::atomic<bool> timed = false;
  std::atomic<size_t> distinctValues = 0;
  std::atomic<long> bytes = 0;
  HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

inline IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION wanted, const wchar_t* name = nullptr) {
  IEnumPins* pins = nullptr;
  filter->EnumPins(&pins);
  IPin* found = nullptr;
  for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK;) {
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    if (info.pFilter) info.pFilter->Release();
    if (info.dir == wanted && (!name || std::wstring(info.achName) == name))
      found = pin;
    else
      pin->Release();
  }
  pins->Release();
  return found;
}

/// A graph of the system's own builder: each named pin of the camera into a sample grabber and a null renderer.
struct Graph {
  Graph(IUnknown* camera, std::initializer_list<const wchar_t*> pinNames) : grabbers(pinNames.size()) {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&builder));
    camera->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&source));
    if (!builder || !source) return;
    builder->AddFilter(source, L"camera");
    connected = true;
    size_t chain = 0;
    for (const wchar_t* pinName : pinNames) connected = Chain(pinName, grabbers[chain++]) && connected;
    builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
  }
  ~Graph() {
    if (control_) {
      control_->Stop();
      control_->Release();
    }
    for (IUnknown* object : filters) object->Release();
    if (source) source->Release();
    if (builder) builder->Release();
  }
  HRESULT Run() { return control_->Run(); }
  HRESULT Pause() { return control_->Pause(); }
  /// Asks the camera for one still, as hosts do: the video control's trigger on the still pin.
  HRESULT TriggerStill() {
    auto* video = AskCom<IAMVideoControl>(source, IID_IAMVideoControl);
    IPin* still = PinOf(source, PINDIR_OUTPUT, L"~Still");
    const HRESULT result = video && still ? video->SetMode(still, VideoControlFlag_Trigger) : E_NOINTERFACE;
    if (still) still->Release();
    if (video) video->Release();
    return result;
  }

  IGraphBuilder* builder = nullptr;
  IBaseFilter* source = nullptr;
  std::vector<IBaseFilter*> filters;
  IMediaControl* control_ = nullptr;
  std::vector<Grabber> grabbers;
  bool connected = false;

 private:
  bool Chain(const wchar_t* pinName, Grabber& grabber) {
    IBaseFilter* grabberFilter = nullptr;
    IBaseFilter* renderer = nullptr;
    CoCreateInstance(kSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&grabberFilter));
    CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    if (!grabberFilter || !renderer) return false;
    filters.push_back(grabberFilter);
    filters.push_back(renderer);
    builder->AddFilter(grabberFilter, nullptr);
    builder->AddFilter(renderer, nullptr);
    ISampleGrabber* control = nullptr;
    grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&control));
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    control->SetMediaType(&type);
    control->SetCallback(&grabber, 0);
    control->Release();
    IPin* out = PinOf(source, PINDIR_OUTPUT, pinName);
    IPin* in = PinOf(grabberFilter, PINDIR_INPUT);
    IPin* grabbed = PinOf(grabberFilter, PINDIR_OUTPUT);
    IPin* rendered = PinOf(renderer, PINDIR_INPUT);
    const bool done = out && in && grabbed && rendered && builder->ConnectDirect(out, in, nullptr) == S_OK &&
                      builder->ConnectDirect(grabbed, rendered, nullptr) == S_OK;
    for (IPin* pin : {out, in, grabbed, rendered})
      if (pin) pin->Release();
    return done;
  }
};

}  // namespace orvex::testing_dshow
