#include "dshow/filter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "dshow/media_type.h"
#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/open.h"

namespace orvex::dshow {

std::atomic<long> liveObjects = 0;

namespace {

// Camera ids to their holders; an entry stays once made, its holder goes when the last filter of the camera goes.
std::map<std::wstring, std::shared_ptr<Holder>>& OpenCameras() {
  static auto* cameras = new std::map<std::wstring, std::shared_ptr<Holder>>;
  return *cameras;
}

constexpr HRESULT kNotConnected = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
constexpr uint32_t kLongestClockStep = 15000;

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += static_cast<char>(c);
  return narrow;
}

uint32_t NowMs() { return GetTickCount(); }

}  // namespace

Filter::Filter(int slot, unsigned index, HRESULT& result)
    : slot_(slot),
      classId_(slot < 0 ? kDefaultFilterId : SlotFilterId(slot)),
      stillEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      frameEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      stillReady_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  ++liveObjects;
  wchar_t host[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, host, MAX_PATH);
  const wchar_t* file = wcsrchr(host, L'\\');
  if (wcsncmp(file ? file + 1 : host, L"Leopard", 7) == 0) cameraTimes_ = 0;

  result = S_OK;
  std::vector<DeviceEntry> entries(ORVEX_MAX_DEVICES);
  const unsigned count = EnumDevices(entries.data());
  if (count == 0) {
    result = kNotConnected;
    return;
  }
  std::optional<unsigned> chosen;
  if (slot_ < 0) {
    if (index < count) chosen = index;
  } else {
    const std::wstring registered = FindRegisteredId(classId_);
    for (unsigned i = 0; i < count && !registered.empty(); ++i)
      if (registered == entries[i].id) {
        chosen = i;
        break;
      }
  }
  if (chosen) {
    cameraId_ = entries[*chosen].id;
    modelName_ = entries[*chosen].model && entries[*chosen].model->name ? entries[*chosen].model->name : L"";
    OpenCamera(result);
  }
  if (ICam* camera = Camera()) {
    camera->put_VignetEnable(0);
    camera->put_RealTime(1);
    preview_ = std::make_unique<Pin>(*this, PinKind::Preview);
    if (auto* still = Query<IStillImage>(*camera); still && still->get_StillResolutionNumber() > 0)
      still_ = std::make_unique<Pin>(*this, PinKind::Still);
  } else if (SUCCEEDED(result)) {
    result = kNotConnected;
  }
}

void Filter::OpenCamera(HRESULT& result) {
  auto& cameras = OpenCameras();
  std::shared_ptr<Holder>& entry = cameras[cameraId_];
  if (!entry) entry = std::make_shared<Holder>();
  holder_ = entry;
  if (holder_->camera) return;
  holder_->camera = orvex::OpenImpl(Narrow(cameraId_));
  int openResult = 0;
  if (holder_->camera && holder_->camera->get_Option(ORVEX_OPTION_OPEN_RESULT, &openResult) == S_OK && openResult < 0) {
    holder_->camera->Close();
    holder_->camera = nullptr;
    result = openResult;
  }
}

Filter::~Filter() {
  preview_.reset();
  still_.reset();
  holder_.reset();
  auto& cameras = OpenCameras();
  if (auto found = cameras.find(cameraId_); found != cameras.end() && found->second && found->second.use_count() == 1) {
    if (found->second->camera) found->second->camera->Close();
    found->second.reset();
  }
  if (clock_) clock_->Release();
  CloseHandle(stillEvent_);
  CloseHandle(frameEvent_);
  CloseHandle(stillReady_);
  --liveObjects;
}

HRESULT Filter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
    *object = static_cast<IBaseFilter*>(this);
  } else if (iid == IID_IAMFilterMiscFlags) {
    *object = static_cast<IAMFilterMiscFlags*>(this);
  } else if (iid == IID_IAMVideoControl) {
    *object = static_cast<IAMVideoControl*>(this);
  } else if (iid == IID_IAMVideoProcAmp) {
    *object = static_cast<IAMVideoProcAmp*>(this);
  } else if (iid == kPageHookId) {
    *object = static_cast<PageHook*>(this);
  } else if (iid == IID_IAMCameraControl) {
    *object = static_cast<IAMCameraControl*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG Filter::Release() {
  const ULONG left = --references_;
  if (!left) delete this;
  return left;
}

HRESULT Filter::GetClassID(CLSID* id) {
  if (!id) return E_POINTER;
  *id = classId_;
  return S_OK;
}

HRESULT Filter::Stop() {
  std::lock_guard lock(stateLock_);
  if (state_ != State_Stopped)
    for (Pin* pin : {preview_.get(), still_.get()})
      if (pin) pin->Deactivate();
  state_ = State_Stopped;
  return S_OK;
}

HRESULT Filter::Pause() {
  std::lock_guard lock(stateLock_);
  if (state_ == State_Stopped) {
    for (Pin* pin : {preview_.get(), still_.get()}) {
      if (!pin || !pin->IsConnected()) continue;
      if (const HRESULT hr = pin->Activate(); FAILED(hr)) {
        for (Pin* other : {preview_.get(), still_.get()})
          if (other) other->Deactivate();
        return hr;
      }
    }
  }
  // The workers see the state before each delivery. They are not waited for: a renderer downstream that is
  // paused already may hold a worker inside a delivery until the graph runs again.
  state_ = State_Paused;
  return S_OK;
}

HRESULT Filter::Run(REFERENCE_TIME) {
  std::lock_guard lock(stateLock_);
  if (state_ == State_Stopped)
    if (const HRESULT hr = Pause(); FAILED(hr)) return hr;
  state_ = State_Running;
  for (Pin* pin : {preview_.get(), still_.get()})
    if (pin) pin->Run();
  return S_OK;
}

HRESULT Filter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  // A live source has nothing to show while paused.
  return state_ == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

HRESULT Filter::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard lock(stateLock_);
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT Filter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  std::lock_guard lock(stateLock_);
  *clock = clock_;
  if (clock_) clock_->AddRef();
  return S_OK;
}

HRESULT Filter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  std::vector<IPin*> list;
  for (Pin* pin : {preview_.get(), still_.get()})
    if (pin) list.push_back(pin);
  *pins = NewPinEnumerator(*this, std::move(list));
  return S_OK;
}

HRESULT Filter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  if (preview_ && wcscmp(id, L"Preview") == 0) *pin = preview_.get();
  if (still_ && wcscmp(id, L"~Still") == 0) *pin = still_.get();
  if (!*pin) return VFW_E_NOT_FOUND;
  (*pin)->AddRef();
  return S_OK;
}

HRESULT Filter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  *info = {};
  std::copy_n(name_.c_str(), std::min<size_t>(name_.size(), MAX_FILTER_NAME - 1), info->achName);
  info->pGraph = graph_;
  if (graph_) graph_->AddRef();
  return S_OK;
}

HRESULT Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  std::lock_guard lock(stateLock_);
  // The graph owns the filter, not the other way round.
  graph_ = graph;
  name_ = name ? name : L"";
  return S_OK;
}

void Filter::Notify(long code, LONG_PTR first, LONG_PTR second) {
  IMediaEventSink* sink = nullptr;
  if (graph_ && SUCCEEDED(graph_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
    sink->Notify(code, first, second);
    sink->Release();
  }
}

HRESULT Filter::GetCaps(IPin*, LONG* caps) {
  if (!caps) return E_POINTER;
  *caps = 0;
  if (ICam* camera = Camera())
    if (auto* still = Query<IStillImage>(*camera); still && still->get_StillResolutionNumber() > 0)
      *caps = VideoControlFlag_Trigger;
  return S_OK;
}

HRESULT Filter::SetMode(IPin* pin, LONG mode) {
  if (!(mode & VideoControlFlag_Trigger)) return S_OK;
  return TriggerStill(pin);
}

HRESULT Filter::GetMode(IPin*, LONG* mode) {
  if (!mode) return E_POINTER;
  *mode = 0;
  return S_OK;
}

HRESULT Filter::TriggerStill(IPin* pin) {
  if (!Camera()) return E_UNEXPECTED;
  if (!still_ || pin != static_cast<IPin*>(still_.get())) return E_FAIL;
  SetEvent(stillEvent_);
  return S_OK;
}

void Filter::OnCameraEvent(unsigned event, void* context) {
  auto* filter = static_cast<Filter*>(context);
  // A stream that stopped wakes the preview worker too, which then finds no frame will come.
  if (event == ORVEX_EVENT_IMAGE || event == ORVEX_EVENT_ERROR || event == ORVEX_EVENT_DISCONNECTED)
    SetEvent(filter->frameEvent_);
  if (event == ORVEX_EVENT_STILL_IMAGE) SetEvent(filter->stillReady_);
  if (HWND page = filter->pageWindow_) PostMessageW(page, kMsgPageCameraEvent, event, 0);
}

bool Filter::StartStreaming() {
  ICam* camera = Camera();
  if (!camera) return true;
  std::lock_guard lock(streamingLock_);
  if (streaming_++ > 0) return true;
  const HRESULT started = camera->StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, &Filter::OnCameraEvent, nullptr, this, nullptr, 0);
  if (FAILED(started)) return false;
  lastStop_ = 0;
  lastTick_ = NowMs();
  return true;
}

void Filter::StopStreaming() {
  ICam* camera = Camera();
  if (!camera) return;
  std::lock_guard lock(streamingLock_);
  if (--streaming_ == 0) camera->Stop(false);
}

void Filter::SampleTimes(uint64_t stamp, REFERENCE_TIME& start, REFERENCE_TIME& stop) {
  if (CameraTimes() && stamp != 0) {
    stop = static_cast<REFERENCE_TIME>(stamp * 10);
    start = lastStop_ ? lastStop_ : stop;
  } else {
    const uint32_t now = NowMs();
    const uint32_t elapsed = std::min(now - lastTick_, kLongestClockStep);
    start = lastStop_;
    stop = start + static_cast<REFERENCE_TIME>(elapsed) * 10000;
    lastTick_ = now;
  }
  lastStop_ = stop;
}

}  // namespace orvex::dshow
