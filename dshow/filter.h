#pragma once

// The capture filter: one camera of the built-in core, its preview and still pins, and the graph's view of them.

#include <dshow.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "dshow/camera_face.h"
#include "dshow/com_object.h"
#include "dshow/controls.h"
#include "dshow/worker.h"
#include "include/orvex/icam.h"

namespace orvex::dshow {

/// One open camera, shared by every filter object of its id in the process.
struct Holder {
  ICam* camera = nullptr;
  bool previewFormatFixed = false;
  bool stillFormatFixed = false;
};

/// Objects alive in the module, for DllCanUnloadNow.
extern std::atomic<long> liveObjects;

class Filter;

enum class PinKind { Preview, Still };

/// The interfaces that the filter and each of its pins answer alike: the camera's own, the published controls over it,
/// and its settings pages.
template <typename Owner>
std::array<InterfaceEntry, 12> CameraInterfaces(Owner* owner) {
  return {
      EntryOf<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages, owner),
      EntryOf<IAMVideoProcAmp>(IID_IAMVideoProcAmp, owner),
      EntryOf<IAMCameraControl>(IID_IAMCameraControl, owner),
      EntryOf<IVideoProcAmp>(kVideoProcAmpId, owner),
      EntryOf<ICameraControl>(kCameraControlId, owner),
      EntryOf<IAdvanced>(kAdvancedId, owner),
      EntryOf<ICam>(IidOf<ICam>(), owner),
      EntryOf<IStillImage>(IidOf<IStillImage>(), owner),
      EntryOf<IInternal>(IidOf<IInternal>(), owner),
      EntryOf<ISerialNumber>(IidOf<ISerialNumber>(), owner),
      EntryOf<IVersion>(IidOf<IVersion>(), owner),
      EntryOf<IST4>(IidOf<IST4>(), owner),
  };
}

class Pin final : public IPin,
                  public IQualityControl,
                  public IAMStreamConfig,
                  public IKsPropertySet,
                  public ISpecifyPropertyPages,
                  public ProcAmpFace<Pin>,
                  public VideoProcAmpFace<Pin>,
                  public CameraControlFace<Pin>,
                  public CameraControlTimeFace<Pin>,
                  public CameraFace<Pin>,
                  public StillImageGuard<Pin>,
                  public InternalFace<Pin>,
                  public SerialNumberFace<Pin>,
                  public VersionFace<Pin>,
                  public ST4Face<Pin>,
                  public AdvancedFace<Pin> {
 public:
  Pin(Filter& filter, PinKind kind);
  ~Pin();

  // IUnknown: the pin lives as long as its filter and counts on it.
  // NOLINTNEXTLINE(clang-diagnostic-overloaded-virtual): each face's own is reached through its interface
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // IQualityControl: a live source cannot slow down or speed up for the graph.
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter*, Quality) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl*) override { return S_OK; }

  // IAMStreamConfig
  HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override;
  HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

  // IKsPropertySet
  // NOLINTNEXTLINE(clang-diagnostic-overloaded-virtual): the property faces' are reached through theirs
  HRESULT STDMETHODCALLTYPE Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
  // NOLINTNEXTLINE(clang-diagnostic-overloaded-virtual): the property faces' are reached through theirs
  HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                                DWORD* returned) override;
  HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  // ISpecifyPropertyPages: the resolution page that fits the camera's list.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  /// The type at `position` of the pin's list, as the pin offers it.
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE& type);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& type);
  bool IsConnected() const { return connected_ != nullptr; }
  ICam* Camera() const;
  Filter& FaceFilter() { return filter_; }

  // The filter's state changes.
  HRESULT Activate();
  void Run() { worker_.Send(Command::Run); }
  void Deactivate();
  /// For changes of the camera that the worker must not see half done. Without a running worker nothing is sent.
  HRESULT Hold() { return worker_.Send(Command::Pause); }
  HRESULT Resume() { return worker_.Send(Command::Run); }

 private:
  HRESULT SetMediaType(const AM_MEDIA_TYPE& type);
  /// The type of the pin's current resolution: the preview's at the size of its region of interest, the still's as
  /// the list of resolutions gives it.
  HRESULT CurrentType(ICam& camera, AM_MEDIA_TYPE& type);
  HRESULT TryConnect(IPin* receiver, const AM_MEDIA_TYPE& type);
  HRESULT DecideAllocator(IMemInputPin& input);
  void Loop();
  /// Waits while the graph is paused, answering its commands; false when it stopped meanwhile.
  bool AwaitRun();
  /// S_OK with a sample to deliver, S_FALSE to try again, a failure to end the stream.
  HRESULT FillPreview(IMediaSample& sample);
  HRESULT FillStill(IMediaSample& sample);
  /// The size that the sample's type announces.
  long AnnouncedSize() const;

  Filter& filter_;
  const PinKind kind_;
  IPin* connected_ = nullptr;
  IMemInputPin* input_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  AM_MEDIA_TYPE type_{};
  Worker worker_;
};

/// IAMVideoControl with the still trigger in the slot after its six operations, where hosts of the filter call it.
class VideoControlTrigger : public IAMVideoControl {
 public:
  /// Asks the still pin, which `pin` must be, for one still.
  virtual HRESULT STDMETHODCALLTYPE TriggerStill(IPin* pin) = 0;

 protected:
  ~VideoControlTrigger() = default;
};

class Filter final : public IBaseFilter,
                     public IAMovieSetup,
                     public IAMFilterMiscFlags,
                     public VideoControlTrigger,
                     public ISpecifyPropertyPages,
                     public ProcAmpFace<Filter>,
                     public VideoProcAmpFace<Filter>,
                     public CameraControlFace<Filter>,
                     public CameraControlTimeFace<Filter>,
                     public CameraFace<Filter>,
                     public StillImageGuard<Filter>,
                     public InternalFace<Filter>,
                     public SerialNumberFace<Filter>,
                     public VersionFace<Filter>,
                     public PresetFace<Filter>,
                     public ST4Face<Filter>,
                     public AdvancedFace<Filter> {
 public:
  /// `slot` is -1 for the default filter, else a registered camera slot; `index` the camera of the default filter.
  /// The result is a failure when the filter found no camera.
  Filter(int slot, unsigned index, HRESULT& result);

  // NOLINTNEXTLINE(clang-diagnostic-overloaded-virtual): each face's own is reached through its interface
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return references_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override;

  // IPersist, IMediaFilter, IBaseFilter
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
  // NOLINTNEXTLINE(clang-diagnostic-overloaded-virtual): ICam's Stop and Pause are reached through ICam
  HRESULT STDMETHODCALLTYPE Stop() override;
  // NOLINTNEXTLINE(clang-diagnostic-overloaded-virtual): ICam's Stop and Pause are reached through ICam
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // IAMovieSetup: the module registers one device for each camera itself; a filter object adds nothing to that.
  HRESULT STDMETHODCALLTYPE Register() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Unregister() override { return S_FALSE; }

  // IAMFilterMiscFlags
  ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

  // IAMVideoControl
  HRESULT STDMETHODCALLTYPE GetCaps(IPin* pin, LONG* caps) override;
  HRESULT STDMETHODCALLTYPE SetMode(IPin* pin, LONG mode) override;
  HRESULT STDMETHODCALLTYPE GetMode(IPin* pin, LONG* mode) override;
  HRESULT STDMETHODCALLTYPE GetCurrentActualFrameRate(IPin*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMaxAvailableFrameRate(IPin*, LONG, SIZE, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRateList(IPin*, LONG, SIZE, LONG*, LONGLONG**) override { return E_NOTIMPL; }
  // ISpecifyPropertyPages: the settings pages that fit the camera.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  // What the camera's interfaces on the filter and its pins leave to the filter. Each refuses, as a failure, a change
  // that would alter the size of the frames of a connected pin, and holds the pins' workers still around one that
  // alters their depth.
  Filter& FaceFilter() { return *this; }
  HRESULT ChangeBitDepth(int high);
  HRESULT ChangeRoi(unsigned x, unsigned y, unsigned width, unsigned height);
  HRESULT ChangeResolution(unsigned index);
  HRESULT ChangeSize(int width, int height);
  HRESULT ChangeBinning(const char* value, const char* method);
  HRESULT ChangeOption(unsigned id, int value);
  HRESULT ChangeStillResolution(unsigned index);
  HRESULT ChangeStillSize(int width, int height);
  HRESULT DisplayName(char* name) const;
  int LoadPreset(int index);

  HRESULT STDMETHODCALLTYPE TriggerStill(IPin* pin) override;

  ICam* Camera() const { return holder_ ? holder_->camera : nullptr; }
  Holder* Shared() const { return holder_.get(); }
  std::recursive_mutex& StateLock() { return stateLock_; }
  FILTER_STATE State() const { return state_; }
  /// True while the graph is paused: the workers then deliver nothing.
  bool Paused() const { return state_ != State_Running; }
  Pin* PreviewPin() const { return preview_.get(); }
  HANDLE StillEvent() const { return stillEvent_; }
  HANDLE StillReadyEvent() const { return stillReady_; }
  bool CameraTimes() const { return cameraTimes_ != 0; }
  /// Tells the graph of an event, as EC_ERRORABORT when the stream failed.
  void Notify(long code, LONG_PTR first, LONG_PTR second);

  /// The pins' workers start the camera with the first and stop it with the last.
  bool StartStreaming();
  void StopStreaming();
  /// The next preview sample's times from the frame's own time stamp in microseconds, or the clock when it has none.
  void SampleTimes(uint64_t stamp, REFERENCE_TIME& start, REFERENCE_TIME& stop);

  const std::wstring& ModelName() const { return modelName_; }

 private:
  ~Filter();
  void OpenCamera(HRESULT& result);
  static void OnCameraEvent(unsigned event, void* context);
  bool PreviewConnected() const { return preview_ && preview_->IsConnected(); }
  bool StillConnected() const { return still_ && still_->IsConnected(); }
  /// The region, binning, rotation and output mode shape the stills as well as the video.
  bool AnyPinConnected() const { return PreviewConnected() || StillConnected(); }
  /// False when loading preset `index` would change the size of the frames of a connected pin.
  bool PresetKeepsFrameSizes(ICam& camera, IPreset& presets, int index);
  /// Runs `change` with every pin's worker held, and lets them go on as they were.
  template <typename Change>
  auto WithPinsHeld(Change change);

  template <typename>
  friend class AdvancedFace;

  RefCount references_;
  const int slot_;
  const CLSID classId_;
  std::recursive_mutex stateLock_;
  std::atomic<FILTER_STATE> state_ = State_Stopped;
  IReferenceClock* clock_ = nullptr;
  IFilterGraph* graph_ = nullptr;
  std::wstring name_;
  std::wstring cameraId_;
  std::wstring modelName_;
  std::shared_ptr<Holder> holder_;
  std::unique_ptr<Pin> preview_;
  std::unique_ptr<Pin> still_;
  HANDLE stillEvent_;
  HANDLE stillReady_;
  /// The camera is opened for white balance by gains, and the colour page follows.
  const bool awbRgb_;
  std::atomic<uint32_t> cameraTimes_ = 1;
  std::atomic<HWND> eventWindow_ = nullptr;
  std::atomic<UINT> eventMessage_ = 0;
  std::mutex streamingLock_;
  int streaming_ = 0;
  REFERENCE_TIME lastStop_ = 0;
  uint32_t lastTick_ = 0;
};

HINSTANCE ModuleHandle();

// Class ids of the module.
extern const CLSID kDefaultFilterId;
/// The filter of camera slot `slot`, 0 to 15.
CLSID SlotFilterId(int slot);
constexpr int kCameraSlots = 16;

/// The "Id" value of the first registered video-input instance of `id`, or empty.
std::wstring FindRegisteredId(const CLSID& id);

}  // namespace orvex::dshow
