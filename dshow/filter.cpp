/*
 * Implements the capture source filter: it finds and opens a camera, offers a preview pin and,
 * where the camera takes stills, a still pin, and carries the graph's state changes to them.
 * Filters of one camera share a Holder from a process-wide map, so the camera opens with the first
 * and closes with the last. Pins bracket their work with StartStreaming and StopStreaming, which
 * count users of the pipeline, and take their time stamps from SampleTimes. Requests to change the
 * camera come through the Change functions and LoadPreset, which refuse what would alter a
 * connected pin's frame size and hold running workers where the depth may change. stateLock_
 * covers state, clock and graph, streamingLock_ the count of users, and the map has a lock of its
 * own.
 */
#include "dshow/filter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "common/preset_record.h"
#include "dshow/media_type.h"
#include "dshow/property_page.h"
#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "pages/pixel_format_page.h"
#include "pages/windows/camera_ports.h"
#include "pages/windows/settings_store.h"
#include "sdk/camera/frame_render.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/open.h"

namespace orvex::dshow {

std::atomic<long> liveObjects = 0;

namespace {

// Camera ids to their holders; an entry stays once made, its holder goes when the last filter of the camera goes.
std::map<std::wstring, std::shared_ptr<Holder>>& OpenCameras() {
  // Never deleted, so a filter released late, while the process is ending, still finds the map;
  // the same goes for the lock below.
  static auto* cameras = new std::map<std::wstring, std::shared_ptr<Holder>>;
  return *cameras;
}
// Hosts may make and release filters on several threads at once; a camera is opened and closed under it.
std::mutex& OpenCamerasLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

constexpr HRESULT kNotConnected = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
// In milliseconds: the most that the system's clock may add between two samples in SampleTimes.
constexpr uint32_t kLongestClockStep = 15000;

// Keeps the low byte of each character, so only text within that range survives; it serves for
// camera ids.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += static_cast<char>(c);
  return narrow;
}

// The count wraps after about 49.7 days; SampleTimes subtracts unsigned values, which stays right
// across the wrap.
uint32_t NowMs() { return GetTickCount(); }

// Options whose change alters the size of the frames.
constexpr unsigned kSizeOptions[] = {ORVEX_OPTION_RAW, ORVEX_OPTION_RGB, ORVEX_OPTION_BINNING, ORVEX_OPTION_ROTATE};

/// Which pixel-format group the miscellaneous page needs, as the pages choose it.
pages::PixelFormatPageKind PixelFormatPageOf(ICam& camera) {
  const OrvexModelDescriptor* model = camera.query_Model();
  return pages::ChoosePixelFormatPage(model ? model->flags : 0, camera.query_Capability("isepf") == 1,
                                      pages::DeviceFormatsOf(camera));
}

// Binning codes: the factor in the low bits, which the core takes as 1 to 8.
constexpr int kBinFactorMask = 0x0F;
constexpr int kLargestBinFactor = 8;
// Bits above the factor, such as the method, are ignored: 0x83 gives 3, 0 gives 1 and 0x0F is held
// to 8.
int BinFactor(int code) { return std::clamp(code & kBinFactorMask, 1, kLargestBinFactor); }
// Only quarter turns swap width and height; a half turn keeps them.
bool Transposes(uint32_t presetFlags) { return (presetFlags & (PlFlagRotate90 | PlFlagRotate270)) != 0; }

// A null text equals an empty one, so an unset value or method does not look like a change.
bool SameText(const char* a, const char* b) { return (a ? std::string_view(a) : "") == (b ? std::string_view(b) : ""); }

}  // namespace

// A negative slot opens the camera at `index` in the enumeration; any other slot opens the one
// whose id is registered for the slot's class, wherever it stands in the list. Failure is told
// through `result` only: the object exists all the same, without pins, and its maker still has to
// release it.
Filter::Filter(int slot, unsigned index, HRESULT& result)
    : slot_(slot),
      classId_(slot < 0 ? kDefaultFilterId : SlotFilterId(slot)),
      stillEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      stillReady_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      awbRgb_(pages::SettingsStore(L"dshow").ReadBool(L"AwbRGB", false)) {
  ++liveObjects;
  wchar_t host[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, host, MAX_PATH);
  const wchar_t* file = wcsrchr(host, L'\\');
  // The first seven letters of the host's file name, matched by case, decide whether samples start
  // out on the system's clock. The host can change this later through put_CameraTimes.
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
    // An empty registered id ends the loop at once, so it cannot match an entry. With nothing
    // chosen, the missing camera further down turns the result into kNotConnected.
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
    // The still pin exists only if the camera offers still resolutions, so code elsewhere must
    // allow for a null still_.
    if (auto* still = Query<IStillImage>(*camera); still && still->get_StillResolutionNumber() > 0)
      still_ = std::make_unique<Pin>(*this, PinKind::Still);
  } else if (SUCCEEDED(result)) {
    // Reached when no camera was chosen or the open gave none without a reason; a more precise
    // error from OpenCamera is kept.
    result = kNotConnected;
  }
}

// The lock is held through the whole open, so two filters made at once for one camera cannot both
// open it: the second waits and then finds it in the holder.
void Filter::OpenCamera(HRESULT& result) {
  std::lock_guard lock(OpenCamerasLock());
  auto& cameras = OpenCameras();
  std::shared_ptr<Holder>& entry = cameras[cameraId_];
  if (!entry) entry = std::make_shared<Holder>();
  // Taken before the camera is opened, so that the holder's use count covers this filter from here
  // on.
  holder_ = entry;
  if (holder_->camera) return;
  // White balance by gains asks the core for a camera in that mode.
  holder_->camera = orvex::OpenCamera((awbRgb_ ? "@" : "") + Narrow(cameraId_));
  int openResult = 0;
  // The core can hand out a camera whose opening failed, with the negative code in this option. It
  // is closed and the holder emptied, so a later filter of the same camera tries again.
  if (holder_->camera && holder_->camera->get_Option(ORVEX_OPTION_OPEN_RESULT, &openResult) == S_OK && openResult < 0) {
    holder_->camera->Close();
    holder_->camera = nullptr;
    result = openResult;
  }
}

Filter::~Filter() {
  // The pins refer back to this filter, so they go first, while its camera, clock and events are
  // still there.
  preview_.reset();
  still_.reset();
  {
    std::lock_guard lock(OpenCamerasLock());
    // This filter's share has to go before the count is read: a count of 1 then means that only
    // the map still holds the camera. With two filters, the first to go leaves 2 and the camera
    // stays open.
    holder_.reset();
    auto& cameras = OpenCameras();
    if (auto found = cameras.find(cameraId_);
        found != cameras.end() && found->second && found->second.use_count() == 1) {
      // Closed under the lock, so a filter being made meanwhile cannot pick up a camera that is
      // about to close.
      if (found->second->camera) found->second->camera->Close();
      found->second.reset();
    }
  }
  if (clock_) clock_->Release();
  CloseHandle(stillEvent_);
  CloseHandle(stillReady_);
  --liveObjects;
}

HRESULT Filter::QueryInterface(REFIID iid, void** object) {
  // IUnknown and the bases of IBaseFilter are all answered with the same pointer, as COM identity
  // requires. IPreset is in this table rather than in the one from CameraInterfaces.
  const InterfaceEntry own[] = {
      EntryOf<IBaseFilter>(IID_IUnknown, this),
      EntryOf<IBaseFilter>(IID_IBaseFilter, this),
      EntryOf<IBaseFilter>(IID_IMediaFilter, this),
      EntryOf<IBaseFilter>(IID_IPersist, this),
      EntryOf<IAMovieSetup>(IID_IAMovieSetup, this),
      EntryOf<IAMFilterMiscFlags>(IID_IAMFilterMiscFlags, this),
      EntryOf<IAMVideoControl>(IID_IAMVideoControl, this),
      EntryOf<IPreset>(IidOf<IPreset>(), this),
  };
  return AnswerQuery(static_cast<IBaseFilter&>(*this), iid, object, {own, CameraInterfaces(this)});
}

ULONG Filter::Release() {
  // The count is copied to a local because no member may be touched after the delete.
  const ULONG left = references_.Drop();
  if (!left) delete this;
  return left;
}

HRESULT Filter::GetClassID(CLSID* id) {
  if (!id) return E_POINTER;
  *id = classId_;
  return S_OK;
}

// Both pins are deactivated whether connected or not; a filter already stopped leaves them alone.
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
        // One pin may have started before the other failed, so both are deactivated. The state
        // stays stopped, as if the call had not been made.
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
  // Pause takes stateLock_ again on this thread, so the lock has to be recursive. From stopped,
  // this is also what activates the pins.
  if (state_ == State_Stopped)
    if (const HRESULT hr = Pause(); FAILED(hr)) return hr;
  state_ = State_Running;
  for (Pin* pin : {preview_.get(), still_.get()})
    if (pin) pin->Run();
  return S_OK;
}

// Answers at once and ignores the timeout, since no state change is left pending here.
HRESULT Filter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  // A live source has nothing to show while paused.
  return state_ == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

HRESULT Filter::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard lock(stateLock_);
  // The new clock is referenced before the old one is released; otherwise setting the same clock
  // again could drop its last reference.
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT Filter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  std::lock_guard lock(stateLock_);
  *clock = clock_;
  // The caller receives a reference of its own; without a clock it gets null and still S_OK.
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
  // Copies one character less than the field holds; the zeroing above supplies the terminator, so
  // a long name is cut, never unterminated.
  std::copy_n(name_.c_str(), std::min<size_t>(name_.size(), MAX_FILTER_NAME - 1), info->achName);
  info->pGraph = graph_;
  // The reference is the caller's to release, unlike graph_ itself, which is held without one.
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
  // The sink is asked for at each event and released straight away, so no reference to the graph
  // is kept. Outside a graph the event is dropped.
  if (graph_ && SUCCEEDED(graph_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
    sink->Notify(code, first, second);
    sink->Release();
  }
}

// The pin is not looked at: the answer says whether the camera takes stills at all, and
// TriggerStill checks the pin.
HRESULT Filter::GetCaps(IPin*, LONG* caps) {
  if (!caps) return E_POINTER;
  *caps = 0;
  if (ICam* camera = Camera())
    if (auto* still = Query<IStillImage>(*camera); still && still->get_StillResolutionNumber() > 0)
      *caps = VideoControlFlag_Trigger;
  return S_OK;
}

HRESULT Filter::SetMode(IPin* pin, LONG mode) {
  // Other mode flags are accepted and ignored; only the trigger does anything.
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
  // An auto-reset event, so several triggers before the waiting side wakes count as one.
  SetEvent(stillEvent_);
  return S_OK;
}

void Filter::OnCameraEvent(unsigned event, void* context) {
  auto* filter = static_cast<Filter*>(context);
  if (event == ORVEX_EVENT_STILL_IMAGE) SetEvent(filter->stillReady_);
  // Posted rather than sent, so the thread that raises the event does not wait for the page. The
  // window is read once, so the null test and the post use the same one; put_EventWindow stores
  // the message before the window for the same pairing.
  if (HWND page = filter->eventWindow_) PostMessageW(page, filter->eventMessage_, event, 0);
}

bool Filter::StartStreaming() {
  ICam* camera = Camera();
  // Without a camera there is nothing to start, which counts as success. StopStreaming leaves the
  // count alone in the same case, so the two stay balanced.
  if (!camera) return true;
  std::lock_guard lock(streamingLock_);
  // Only the first user starts the pipeline; later ones join it, and the sample clock runs on
  // without a reset.
  if (streaming_++ > 0) return true;
  // The preview pin runs the pipeline itself, straight into its samples; no thread of the core's takes its frames.
  auto* render = Query<IFrameRender>(*camera);
  const HRESULT started = render ? render->StartRendering(&Filter::OnCameraEvent, this) : E_NOINTERFACE;
  if (FAILED(started)) return false;
  // The first sample of a new run starts from time 0 on the system's clock, and its length counts
  // from this moment.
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

// Gives each sample the previous stop as its start, so times join without gaps. Camera stamps are
// microseconds and reference times are 100 ns units: stamps 40000 and 73333 give 400000 to 400000,
// then 400000 to 733330. A stamp of 0 falls back to the system's clock.
void Filter::SampleTimes(uint64_t stamp, REFERENCE_TIME& start, REFERENCE_TIME& stop) {
  if (CameraTimes() && stamp != 0) {
    stop = static_cast<REFERENCE_TIME>(stamp * 10);
    // The first stamped sample has no predecessor, so it starts and stops at the same time.
    start = lastStop_ ? lastStop_ : stop;
  } else {
    const uint32_t now = NowMs();
    // A gap of 33 ms adds 330000 units; one of 20 s adds only 15 s, so a long stall does not push
    // the times far ahead.
    const uint32_t elapsed = std::min(now - lastTick_, kLongestClockStep);
    start = lastStop_;
    stop = start + static_cast<REFERENCE_TIME>(elapsed) * 10000;
    lastTick_ = now;
  }
  lastStop_ = stop;
}

// Runs `change` while the pins' running workers are held, and returns its result once they are let
// go. In any state but running it calls `change` directly.
template <typename Change>
auto Filter::WithPinsHeld(Change change) {
  // A paused graph's workers render nothing, and one of them may be held inside a delivery by a paused renderer until
  // the graph runs again: it could not answer. The core keeps its own frames whole across the change meanwhile.
  if (state_ != State_Running) return change();
  // Only the workers that were running take the hold, and only they are let go again.
  const bool previewHeld = preview_ && SUCCEEDED(preview_->Hold());
  const bool stillHeld = still_ && SUCCEEDED(still_->Hold());
  // The result waits in a local because the workers have to resume whether the change worked or
  // not.
  const auto result = change();
  if (previewHeld) preview_->Resume();
  if (stillHeld) still_->Resume();
  return result;
}

HRESULT Filter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  const bool colour = camera->get_MonoMode() != S_OK;
  int mode = 0;
  const bool sampling = SUCCEEDED(camera->get_Mode(&mode));
  // Null pointers are enough because only E_NOTIMPL matters: any other answer, even a failure,
  // means that the camera has the feature.
  const bool cooling = camera->get_Fan(nullptr) != E_NOTIMPL || camera->get_TEC(nullptr) != E_NOTIMPL;
  const bool precise = camera->get_Option(ORVEX_OPTION_PRECISE_FRAMERATE, nullptr) != E_NOTIMPL;
  std::vector<const wchar_t*> names{L"OrVexExposurePage", L"OrVexROIPage"};
  if (colour) names.push_back(awbRgb_ ? L"OrVexColorRgbPage" : L"OrVexColorTemptintPage");
  names.push_back(L"OrVexHistogramPage");
  names.push_back(precise ? L"OrVexPrecisePage" : L"OrVexSpeedPage");
  if (cooling) names.push_back(L"OrVexCoolingPage");
  names.push_back(L"OrVexAdvancedPage");
  // Rows are monochrome, colour without a sampling mode, and colour with one. Columns follow the
  // numeric values of PixelFormatPageKind, so reordering that enumeration would pick the wrong
  // page.
  static constexpr const wchar_t* kMisc[3][4] = {
      {L"OrVexMisc2Page", L"OrVexMisc2BitDepthPage", L"OrVexMisc2HdrPage", L"OrVexMisc2FormatPage"},
      {L"OrVexMisc4Page", L"OrVexMisc4BitDepthPage", L"OrVexMisc4HdrPage", L"OrVexMisc4FormatPage"},
      {L"OrVexMisc5Page", L"OrVexMisc5BitDepthPage", L"OrVexMisc5HdrPage", L"OrVexMisc5FormatPage"}};
  // Monochrome wins over sampling. A colour camera with a sampling mode and pixel-format kind 2
  // gets OrVexMisc5HdrPage.
  const int family = !colour ? 0 : sampling ? 2 : 1;
  names.push_back(kMisc[family][static_cast<size_t>(PixelFormatPageOf(*camera))]);
  names.push_back(L"OrVexPresetPage");
  names.push_back(L"OrVexGlobalPage");
  return OfferPages(names, pages);
}

HRESULT Filter::ChangeBitDepth(int high) {
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  // With no more than 8 bits there is no depth to switch, and the request succeeds without doing
  // anything.
  if (camera->get_MaxBitDepth() <= 8) return S_OK;
  int current = 0;
  if (const HRESULT hr = camera->get_BitDepth(&current); FAILED(hr)) return hr;
  // Compared as on and off, so 1 and 5 are the same request, and the workers are not held for a
  // change that changes nothing.
  if ((current != 0) == (high != 0)) return S_OK;
  return WithPinsHeld([&] { return camera->put_BitDepth(high); });
}

// Free while no pin is connected. After that the region may move but not change its size: 640x480
// can go from (0, 0) to (100, 50), but 800x600 is refused.
HRESULT Filter::ChangeRoi(unsigned x, unsigned y, unsigned width, unsigned height) {
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  if (!AnyPinConnected()) return camera->put_Roi(x, y, width, height);
  unsigned currentWidth = 0;
  unsigned currentHeight = 0;
  if (FAILED(camera->get_Roi(nullptr, nullptr, &currentWidth, &currentHeight))) return E_UNEXPECTED;
  // The height is not looked at. The full size replaces the zeros so that the comparison below
  // judges the frame that clearing would give.
  if (x == 0 && y == 0 && width == 0) {
    // Clearing the region asks for the full frame.
    int fullWidth = 0;
    int fullHeight = 0;
    if (const HRESULT hr = camera->get_Size(&fullWidth, &fullHeight); FAILED(hr)) return hr;
    width = static_cast<unsigned>(fullWidth);
    height = static_cast<unsigned>(fullHeight);
  }
  if (width != currentWidth || height != currentHeight) return E_UNEXPECTED;
  return camera->put_Roi(x, y, width, height);
}

HRESULT Filter::ChangeResolution(unsigned index) {
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  unsigned current = 0;
  // Only the preview's connection matters, as stills have their own resolution. Asking for the
  // current index again is allowed; if the current one cannot be read, the change is refused.
  if (PreviewConnected() && (FAILED(camera->get_eSize(&current)) || current != index)) return VFW_E_ALREADY_CONNECTED;
  return camera->put_eSize(index);
}

HRESULT Filter::ChangeSize(int width, int height) {
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  int currentWidth = 0;
  int currentHeight = 0;
  if (PreviewConnected() &&
      (FAILED(camera->get_Size(&currentWidth, &currentHeight)) || currentWidth != width || currentHeight != height))
    return VFW_E_ALREADY_CONNECTED;
  return camera->put_Size(width, height);
}

HRESULT Filter::ChangeBinning(const char* value, const char* method) {
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  const char* currentValue = nullptr;
  const char* currentMethod = nullptr;
  // Value and method must both stay the same here, which is stricter than the binning option in
  // ChangeOption, where another method with the same factor passes.
  if (AnyPinConnected() && (FAILED(camera->get_Binning(&currentValue, &currentMethod)) ||
                            !SameText(currentValue, value) || !SameText(currentMethod, method)))
    return VFW_E_ALREADY_CONNECTED;
  return camera->put_Binning(value, method);
}

HRESULT Filter::ChangeOption(unsigned id, int value) {
  ICam* camera = Camera();
  if (!camera) return E_UNEXPECTED;
  if (AnyPinConnected() && std::find(std::begin(kSizeOptions), std::end(kSizeOptions), id) != std::end(kSizeOptions)) {
    // For rotation, 0 to 180 and 90 to 270 pass because the remainders by 180 agree, while 0 to 90
    // is refused. Binning codes 0x83 and 0x03 share the factor 3 and pass. The RAW and RGB options
    // must keep their exact value.
    int current = 0;
    if (FAILED(camera->get_Option(id, &current))) return VFW_E_ALREADY_CONNECTED;
    // Another binning method, or a half turn, keeps the size.
    const bool sameSize = id == ORVEX_OPTION_BINNING  ? BinFactor(current) == BinFactor(value)
                          : id == ORVEX_OPTION_ROTATE ? current % 180 == value % 180
                                                      : current == value;
    if (!sameSize) return VFW_E_ALREADY_CONNECTED;
  }
  return camera->put_Option(id, value);
}

HRESULT Filter::ChangeStillResolution(unsigned index) {
  ICam* camera = Camera();
  IStillImage* still = camera ? Query<IStillImage>(*camera) : nullptr;
  if (!still) return E_UNEXPECTED;
  unsigned current = 0;
  // The still pin alone guards this setting; a connected preview does not stop it.
  if (StillConnected() && (FAILED(still->get_eStillSize(&current)) || current != index)) return VFW_E_ALREADY_CONNECTED;
  return still->put_eStillSize(index);
}

HRESULT Filter::ChangeStillSize(int width, int height) {
  ICam* camera = Camera();
  IStillImage* still = camera ? Query<IStillImage>(*camera) : nullptr;
  if (!still) return E_UNEXPECTED;
  int currentWidth = 0;
  int currentHeight = 0;
  if (StillConnected() &&
      (FAILED(still->get_StillSize(&currentWidth, &currentHeight)) || currentWidth != width || currentHeight != height))
    return VFW_E_ALREADY_CONNECTED;
  return still->put_StillSize(width, height);
}

HRESULT Filter::DisplayName(char* name) const {
  if (!name) return E_POINTER;
  if (modelName_.empty()) return E_UNEXPECTED;
  // The interface promises a buffer of this many characters, and no more is written.
  std::snprintf(name, ORVEX_MAX_TEXT, "%ls", modelName_.c_str());
  return S_OK;
}

// Foretells whether loading preset `index` would leave the connected pins' frames at their size,
// without changing the camera. Whatever cannot be read counts as a change of size, except a
// missing or empty record.
bool Filter::PresetKeepsFrameSizes(ICam& camera, IPreset& presets, int index) {
  if (!AnyPinConnected()) return true;
  if (index == IPreset::kDefaults) {
    // The factory settings bring back the default resolution at full frame, unbinned and unrotated, and the first
    // still resolution.
    if (StillConnected()) {
      IStillImage* still = Query<IStillImage>(camera);
      unsigned stillIndex = 0;
      if (!still || FAILED(still->get_eStillSize(&stillIndex)) || stillIndex != 0) return false;
    }
    // The frames must already be whole and unbinned, at the default resolution when the video is connected.
    unsigned resolution = 0;
    if (FAILED(camera.get_eSize(&resolution))) return false;
    if (PreviewConnected()) {
      // The capability's answer is itself the resolution index, and a negative one means that the
      // camera does not tell it.
      const HRESULT defaultIndex = camera.query_Capability("defres");
      if (defaultIndex < 0 || static_cast<unsigned>(defaultIndex) != resolution) return false;
    }
    int width = 0, height = 0, fullWidth = 0, fullHeight = 0;
    // The final size equals the full resolution only if no region, binning or quarter turn alters
    // it, so one comparison covers all three.
    return SUCCEEDED(camera.get_FinalSize(&width, &height)) &&
           SUCCEEDED(camera.get_Resolution(resolution, &fullWidth, &fullHeight)) && width == fullWidth &&
           height == fullHeight;
  }
  // A preset of its own keeps the resolution and the region, and brings its binning and rotation.
  PresetRecord record;
  if (presets.get_Record(index, &record) < 0 || record.IsEmpty()) return true;  // The load refuses it itself.
  int binning = 0, rotation = 0;
  if (FAILED(camera.get_Option(ORVEX_OPTION_BINNING, &binning)) ||
      FAILED(camera.get_Option(ORVEX_OPTION_ROTATE, &rotation)))
    return false;
  // A preset turned by 270 passes on a camera turned by 90, since both swap the sides; on an
  // unturned camera it is refused.
  return BinFactor(record.binning) == BinFactor(binning) && Transposes(record.settings.flags) == (rotation % 180 != 0);
}

int Filter::LoadPreset(int index) {
  ICam* camera = Camera();
  IPreset* presets = camera ? Query<IPreset>(*camera) : nullptr;
  // Covers both a missing camera and a camera without presets.
  if (!presets) return E_UNEXPECTED;
  // A connected pin keeps the frame size it announced; a preset that would change it is refused before anything
  // changes, as the size itself is.
  {
    std::lock_guard lock(stateLock_);
    if (!PresetKeepsFrameSizes(*camera, *presets, index)) return VFW_E_ALREADY_CONNECTED;
  }
  // A preset may change the depth of the frames, and with it their size.
  if (camera->get_MaxBitDepth() <= 8) return presets->Load(index);
  // Frames cannot change their depth while the workers are held; the code that Load returns is
  // passed on unchanged.
  return WithPinsHeld([&] { return presets->Load(index); });
}

}  // namespace orvex::dshow
