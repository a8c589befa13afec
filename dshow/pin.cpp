
#include <algorithm>
#include <cstring>
#include <string_view>

#include "dshow/filter.h"
#include "dshow/media_type.h"
#include "dshow/property_page.h"
#include "include/orvex/constants.h"
#include "sdk/camera/frame_render.h"

namespace orvex::dshow {
namespace {

constexpr int kDefaultFrameRate = 30;
constexpr long kNoCameraWidth = 320;
constexpr long kNoCameraHeight = 240;
constexpr long kPreviewBuffers = 3;
constexpr long kStillBuffers = 1;
// The kernel-streaming flag for a property that can be read.
constexpr DWORD kPropertySupportGet = 1;

int FrameRateOf(ICam* camera, unsigned index) {
  auto* internal = camera ? Query<IInternal>(*camera) : nullptr;
  const int rate = internal ? internal->get_ResFrameRate(index) : 0;
  return rate > 0 ? rate : kDefaultFrameRate;
}

/// The type of resolution `index`; with `roiOfCurrent`, the current resolution has the size of the region of interest.
HRESULT ResolutionType(ICam& camera, unsigned index, bool roiOfCurrent, AM_MEDIA_TYPE& type) {
  int width = 0;
  int height = 0;
  unsigned current = 0;
  if (roiOfCurrent) {
    if (const HRESULT hr = camera.get_eSize(&current); FAILED(hr)) return hr;
  }
  if (roiOfCurrent && index == current) {
    unsigned roiWidth = 0;
    unsigned roiHeight = 0;
    if (const HRESULT hr = camera.get_Roi(nullptr, nullptr, &roiWidth, &roiHeight); FAILED(hr)) return hr;
    width = static_cast<int>(roiWidth);
    height = static_cast<int>(roiHeight);
  } else if (const HRESULT hr = camera.get_Resolution(index, &width, &height); FAILED(hr)) {
    return hr;
  }
  return BuildVideoInfo(width, height, FrameRateOf(&camera, index), type);
}

}  // namespace

Pin::Pin(Filter& filter, PinKind kind) : filter_(filter), kind_(kind) {}

Pin::~Pin() {
  Deactivate();
  Disconnect();
}

HRESULT Pin::QueryInterface(REFIID iid, void** object) {
  const InterfaceEntry own[] = {
      EntryOf<IPin>(IID_IUnknown, this),
      EntryOf<IPin>(IID_IPin, this),
      EntryOf<IQualityControl>(IID_IQualityControl, this),
      EntryOf<IAMStreamConfig>(IID_IAMStreamConfig, this),
      EntryOf<IKsPropertySet>(IID_IKsPropertySet, this),
  };
  return AnswerQuery(static_cast<IPin&>(*this), iid, object, {own, CameraInterfaces(this)});
}

ULONG Pin::AddRef() { return filter_.AddRef(); }
ICam* Pin::Camera() const { return filter_.Camera(); }
ULONG Pin::Release() { return filter_.Release(); }

HRESULT Pin::GetMediaType(int position, AM_MEDIA_TYPE& type) {
  if (position < 0) return E_INVALIDARG;
  std::lock_guard lock(filter_.StateLock());
  ICam* camera = filter_.Camera();
  if (!camera) {
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return BuildVideoInfo(kNoCameraWidth, kNoCameraHeight, kDefaultFrameRate, type);
  }
  const bool fixed =
      kind_ == PinKind::Preview ? filter_.Shared()->previewFormatFixed : filter_.Shared()->stillFormatFixed;
  if (fixed && position > 0) return VFW_S_NO_MORE_ITEMS;
  if (position >= camera->get_ResolutionNumber()) return VFW_S_NO_MORE_ITEMS;
  // A fixed format offers only the current one.
  if (fixed) return CurrentType(*camera, type);
  return ResolutionType(*camera, static_cast<unsigned>(position), kind_ == PinKind::Preview, type);
}

HRESULT Pin::CurrentType(ICam& camera, AM_MEDIA_TYPE& type) {
  unsigned index = 0;
  int count = 0;
  if (kind_ == PinKind::Preview) {
    if (const HRESULT hr = camera.get_eSize(&index); FAILED(hr)) return hr;
    count = camera.get_ResolutionNumber();
  } else {
    auto* still = Query<IStillImage>(camera);
    if (!still || FAILED(still->get_eStillSize(&index))) return E_UNEXPECTED;
    count = still->get_StillResolutionNumber();
  }
  if (index >= static_cast<unsigned>(std::max(count, 0))) return E_INVALIDARG;
  return ResolutionType(camera, index, kind_ == PinKind::Preview, type);
}

HRESULT Pin::CheckMediaType(const AM_MEDIA_TYPE& type) {
  if (const HRESULT hr = IsRgb24VideoType(&type); FAILED(hr)) return hr;
  const BITMAPINFOHEADER& bitmap = BitmapOf(type);
  long width = kNoCameraWidth;
  long height = kNoCameraHeight;
  if (ICam* camera = filter_.Camera()) {
    if (kind_ == PinKind::Preview) {
      unsigned roiWidth = 0;
      unsigned roiHeight = 0;
      if (const HRESULT hr = camera->get_Roi(nullptr, nullptr, &roiWidth, &roiHeight); FAILED(hr)) return hr;
      width = static_cast<long>(roiWidth);
      height = static_cast<long>(roiHeight);
    } else {
      auto* still = Query<IStillImage>(*camera);
      int stillWidth = 0;
      int stillHeight = 0;
      if (!still || FAILED(still->get_StillSize(&stillWidth, &stillHeight))) return E_UNEXPECTED;
      width = stillWidth;
      height = stillHeight;
    }
  }
  return bitmap.biWidth == width && std::abs(bitmap.biHeight) == height ? S_OK : E_INVALIDARG;
}

HRESULT Pin::SetMediaType(const AM_MEDIA_TYPE& type) {
  if (const HRESULT hr = IsRgb24VideoType(&type); FAILED(hr)) return hr;
  const BITMAPINFOHEADER& bitmap = BitmapOf(type);
  ICam* camera = filter_.Camera();
  if (!camera) return bitmap.biWidth == kNoCameraWidth && bitmap.biHeight == kNoCameraHeight ? S_OK : E_INVALIDARG;
  if (kind_ == PinKind::Preview) {
    unsigned current = 0;
    if (const HRESULT hr = camera->get_eSize(&current); FAILED(hr)) return hr;
    const int count = camera->get_ResolutionNumber();
    for (int index = 0; index < count; ++index) {
      int width = 0;
      int height = 0;
      if (static_cast<unsigned>(index) == current) {
        unsigned roiWidth = 0;
        unsigned roiHeight = 0;
        camera->get_Roi(nullptr, nullptr, &roiWidth, &roiHeight);
        width = static_cast<int>(roiWidth);
        height = static_cast<int>(roiHeight);
      } else {
        camera->get_Resolution(index, &width, &height);
      }
      if (width != bitmap.biWidth || height != bitmap.biHeight) continue;
      if (static_cast<unsigned>(index) == current) return S_OK;
      if (filter_.Shared()->previewFormatFixed) return E_INVALIDARG;
      return camera->put_eSize(index);
    }
    return E_INVALIDARG;
  }
  auto* still = Query<IStillImage>(*camera);
  if (!still) return E_UNEXPECTED;
  unsigned current = 0;
  still->get_eStillSize(&current);
  const int count = still->get_StillResolutionNumber();
  for (int index = 0; index < count; ++index) {
    int width = 0;
    int height = 0;
    if (FAILED(still->get_StillResolution(index, &width, &height)) || width != bitmap.biWidth ||
        height != bitmap.biHeight)
      continue;
    if (filter_.Shared()->stillFormatFixed && static_cast<unsigned>(index) != current) return E_INVALIDARG;
    return still->put_eStillSize(index);
  }
  return E_INVALIDARG;
}

HRESULT Pin::TryConnect(IPin* receiver, const AM_MEDIA_TYPE& type) {
  if (FAILED(CheckMediaType(type))) return VFW_E_TYPE_NOT_ACCEPTED;
  connected_ = receiver;
  connected_->AddRef();
  HRESULT hr = CopyMediaType(type_, type);
  if (SUCCEEDED(hr)) hr = SetMediaType(type);
  if (SUCCEEDED(hr)) hr = receiver->ReceiveConnection(this, &type);
  if (SUCCEEDED(hr)) hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
  if (SUCCEEDED(hr)) hr = DecideAllocator(*input_);
  if (SUCCEEDED(hr)) return S_OK;
  if (input_) input_->Release();
  input_ = nullptr;
  receiver->Disconnect();
  connected_->Release();
  connected_ = nullptr;
  FreeMediaType(type_);
  return hr;
}

HRESULT Pin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (!receiver) return E_POINTER;
  std::lock_guard lock(filter_.StateLock());
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // A fully given type is tried alone; otherwise each of ours in turn.
  if (type && type->majortype != GUID_NULL && type->subtype != GUID_NULL && type->formattype != GUID_NULL)
    return TryConnect(receiver, *type);
  for (int position = 0;; ++position) {
    AM_MEDIA_TYPE offered{};
    if (GetMediaType(position, offered) != S_OK) break;
    const bool matches = !type || ((type->majortype == GUID_NULL || type->majortype == offered.majortype) &&
                                   (type->subtype == GUID_NULL || type->subtype == offered.subtype));
    const HRESULT hr = matches ? TryConnect(receiver, offered) : VFW_E_TYPE_NOT_ACCEPTED;
    FreeMediaType(offered);
    if (SUCCEEDED(hr)) return hr;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT Pin::DecideAllocator(IMemInputPin& input) {
  ALLOCATOR_PROPERTIES request{};
  input.GetAllocatorRequirements(&request);
  if (request.cBuffers == 0) request.cBuffers = kind_ == PinKind::Preview ? kPreviewBuffers : kStillBuffers;
  if (request.cbAlign == 0) request.cbAlign = 1;
  request.cbBuffer = AnnouncedSize();
  IMemAllocator* allocator = nullptr;
  if (FAILED(input.GetAllocator(&allocator)) &&
      FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                              reinterpret_cast<void**>(&allocator))))
    return VFW_E_NO_ALLOCATOR;
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(&request, &actual);
  if (SUCCEEDED(hr) && actual.cbBuffer < request.cbBuffer) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = input.NotifyAllocator(allocator, FALSE);
  if (FAILED(hr)) {
    allocator->Release();
    return hr;
  }
  allocator_ = allocator;
  return S_OK;
}

long Pin::AnnouncedSize() const { return type_.pbFormat ? static_cast<long>(BitmapOf(type_).biSizeImage) : 0; }

HRESULT Pin::Disconnect() {
  std::lock_guard lock(filter_.StateLock());
  if (!connected_) return S_FALSE;
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (allocator_) allocator_->Release();
  if (input_) input_->Release();
  connected_->Release();
  allocator_ = nullptr;
  input_ = nullptr;
  connected_ = nullptr;
  FreeMediaType(type_);
  return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = connected_;
  if (!connected_) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

HRESULT Pin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  std::lock_guard lock(filter_.StateLock());
  if (!connected_) {
    *type = {};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(*type, type_);
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  *info = {};
  info->pFilter = &filter_;
  filter_.AddRef();
  info->dir = PINDIR_OUTPUT;
  const std::wstring_view name = kind_ == PinKind::Preview ? L"Preview" : L"~Still";
  std::copy(name.begin(), name.end(), info->achName);
  return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = PINDIR_OUTPUT;
  return S_OK;
}

HRESULT Pin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  const wchar_t* name = kind_ == PinKind::Preview ? L"Preview" : L"~Still";
  const size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, name, bytes);
  return S_OK;
}

HRESULT Pin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return CheckMediaType(*type) == S_OK ? S_OK : S_FALSE;
}

HRESULT Pin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<AM_MEDIA_TYPE> list;
  for (int position = 0;; ++position) {
    AM_MEDIA_TYPE type{};
    if (GetMediaType(position, type) != S_OK) break;
    list.push_back(type);
  }
  *types = NewMediaTypeEnumerator(std::move(list));
  return S_OK;
}

HRESULT Pin::SetFormat(AM_MEDIA_TYPE* type) {
  if (const HRESULT hr = IsRgb24VideoType(type); FAILED(hr)) return hr;
  const BITMAPINFOHEADER& bitmap = BitmapOf(*type);
  std::lock_guard lock(filter_.StateLock());
  ICam* camera = filter_.Camera();
  if (!camera) return bitmap.biWidth == kNoCameraWidth && bitmap.biHeight == kNoCameraHeight ? S_OK : E_INVALIDARG;
  auto* still = Query<IStillImage>(*camera);
  if (kind_ == PinKind::Still && !still) return E_UNEXPECTED;
  const int count = kind_ == PinKind::Preview ? camera->get_ResolutionNumber() : still->get_StillResolutionNumber();
  int found = -1;
  for (int index = 0; index < count && found < 0; ++index) {
    int width = 0;
    int height = 0;
    const HRESULT hr = kind_ == PinKind::Preview ? camera->get_Resolution(index, &width, &height)
                                                 : still->get_StillResolution(index, &width, &height);
    if (SUCCEEDED(hr) && width == bitmap.biWidth && height == bitmap.biHeight) found = index;
  }
  if (found < 0) return E_INVALIDARG;
  unsigned current = 0;
  if (const HRESULT hr = kind_ == PinKind::Preview ? camera->get_eSize(&current) : still->get_eStillSize(&current);
      FAILED(hr))
    return hr;
  if (connected_) {
    if (filter_.State() != State_Stopped) return VFW_E_WRONG_STATE;
    if (static_cast<unsigned>(found) != current) return VFW_E_ALREADY_CONNECTED;
  } else if (static_cast<unsigned>(found) != current) {
    kind_ == PinKind::Preview ? camera->put_eSize(found) : still->put_eStillSize(found);
  }
  (kind_ == PinKind::Preview ? filter_.Shared()->previewFormatFixed : filter_.Shared()->stillFormatFixed) = true;
  return S_OK;
}

HRESULT Pin::GetFormat(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  std::lock_guard lock(filter_.StateLock());
  ICam* camera = filter_.Camera();
  if (!camera) return E_UNEXPECTED;
  AM_MEDIA_TYPE built{};
  if (const HRESULT hr = CurrentType(*camera, built); hr != S_OK) return FAILED(hr) ? hr : E_INVALIDARG;
  *type = NewMediaType(built);
  FreeMediaType(built);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT Pin::GetNumberOfCapabilities(int* count, int* size) {
  ICam* camera = filter_.Camera();
  if (!camera) return S_FALSE;
  if (count) *count = camera->get_ResolutionNumber();
  if (size) *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

HRESULT Pin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
  if (index < 0) return E_INVALIDARG;
  ICam* camera = filter_.Camera();
  if (!camera || index >= camera->get_ResolutionNumber()) return S_FALSE;
  int width = 0;
  int height = 0;
  if (const HRESULT hr = camera->get_Resolution(index, &width, &height); FAILED(hr)) return hr;
  AM_MEDIA_TYPE built{};
  if (const HRESULT hr = BuildVideoInfo(width, height, FrameRateOf(camera, index), built); FAILED(hr)) return hr;
  if (type) {
    *type = NewMediaType(built);
    if (!*type) {
      FreeMediaType(built);
      return E_OUTOFMEMORY;
    }
  }
  if (caps) {
    auto* config = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps);
    *config = {};
    config->guid = built.formattype;
    config->InputSize = config->MinCroppingSize = config->MaxCroppingSize = config->MinOutputSize = {width, height};
    // Kept as hosts have always read them.
    config->MinFrameInterval = 1;
    config->MaxFrameInterval = 30;
    config->MinBitsPerSecond = built.lSampleSize * 8;
    config->MaxBitsPerSecond = built.lSampleSize * 200;
  }
  FreeMediaType(built);
  return S_OK;
}

HRESULT Pin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (!data && !returned) return E_POINTER;
  if (returned) *returned = sizeof(GUID);
  if (!data) return S_OK;
  if (size < sizeof(GUID)) return E_UNEXPECTED;
  *static_cast<GUID*>(data) = kind_ == PinKind::Preview ? PIN_CATEGORY_CAPTURE : PIN_CATEGORY_STILL;
  return S_OK;
}

HRESULT Pin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = kPropertySupportGet;
  return S_OK;
}

HRESULT Pin::Activate() {
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  if (const HRESULT hr = allocator_->Commit(); FAILED(hr)) return hr;
  const HRESULT started = worker_.Start([this] { return filter_.StartStreaming() ? S_OK : E_FAIL; }, [this] { Loop(); },
                                        [this] { filter_.StopStreaming(); });
  if (FAILED(started)) {
    allocator_->Decommit();
    return started;
  }
  worker_.Send(Command::Pause);
  return S_OK;
}

void Pin::Deactivate() {
  if (!worker_.Running()) return;
  // Decommitting first frees a worker that waits for a buffer.
  if (allocator_) allocator_->Decommit();
  worker_.Send(Command::Stop);
  worker_.Join();
}

void Pin::Loop() {
  for (;;) {
    if (const std::optional<Command> command = worker_.Peek()) {
      worker_.Reply(S_OK);
      if (*command == Command::Stop) return;
      if (*command == Command::Pause) worker_.WaitForCommand();
      continue;
    }
    if (filter_.Paused()) {
      worker_.WaitForCommand();
      continue;
    }
    IMediaSample* sample = nullptr;
    if (FAILED(allocator_->GetBuffer(&sample, nullptr, nullptr, 0))) {
      Sleep(1);
      continue;
    }
    const HRESULT filled = kind_ == PinKind::Preview ? FillPreview(*sample) : FillStill(*sample);
    // A frame of video filled while the graph paused is dropped, as a live source does. A still is the camera's one
    // answer to a trigger that is used up by now, so it waits for the graph to run again.
    if (filled == S_OK && filter_.Paused()) {
      if (kind_ == PinKind::Preview) {
        sample->Release();
        continue;
      }
      if (!AwaitRun()) {
        sample->Release();
        return;
      }
    }
    if (filled == S_FALSE) {
      sample->Release();
      continue;
    }
    if (FAILED(filled)) {
      sample->Release();
      connected_->EndOfStream();
      filter_.Notify(EC_ERRORABORT, filled, 0);
      // Stay for the graph's stop, which ends the worker.
      while (worker_.Peek() != Command::Stop) {
        if (worker_.Peek()) worker_.Reply(S_OK);
        WaitForSingleObject(worker_.CommandEvent(), INFINITE);
      }
      worker_.Reply(S_OK);
      return;
    }
    const HRESULT delivered = input_->Receive(sample);
    sample->Release();
    if (delivered != S_OK) {
      while (worker_.Peek() != Command::Stop) {
        if (worker_.Peek()) worker_.Reply(S_OK);
        WaitForSingleObject(worker_.CommandEvent(), INFINITE);
      }
      worker_.Reply(S_OK);
      return;
    }
  }
}

bool Pin::AwaitRun() {
  while (filter_.Paused()) {
    worker_.WaitForCommand();
    const std::optional<Command> command = worker_.Peek();
    worker_.Reply(S_OK);
    if (command == Command::Stop) return false;
  }
  return true;
}

HRESULT Pin::FillPreview(IMediaSample& sample) {
  ICam* camera = filter_.Camera();
  auto* render = camera ? Query<IFrameRender>(*camera) : nullptr;
  if (!render) return E_FAIL;
  BYTE* data = nullptr;
  sample.GetPointer(&data);
  // The pipeline writes straight into the sample, and no more than the type announced on connection.
  const long room = std::min(sample.GetSize(), AnnouncedSize());
  FrameInfoExt info{};
  const HRESULT rendered = render->Render(data, static_cast<size_t>(std::max(room, 0L)), 24, &info);
  if (rendered == S_FALSE) {
    Sleep(1);
    return S_FALSE;
  }
  if (rendered != S_OK) return E_FAIL;
  const BITMAPINFOHEADER& bitmap = BitmapOf(type_);
  if (static_cast<long>(info.width) != bitmap.biWidth || static_cast<long>(info.height) != std::abs(bitmap.biHeight))
    return E_FAIL;
  sample.SetActualDataLength(RowStride(static_cast<long>(info.width)) * static_cast<long>(info.height));
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  filter_.SampleTimes(info.timestamp, start, stop);
  sample.SetTime(&start, &stop);
  sample.SetSyncPoint(TRUE);
  return S_OK;
}

HRESULT Pin::FillStill(IMediaSample& sample) {
  ICam* camera = filter_.Camera();
  if (!camera) return E_FAIL;
  const HANDLE triggers[] = {worker_.CommandEvent(), filter_.StillEvent()};
  const DWORD woken = WaitForMultipleObjects(2, triggers, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0) return S_FALSE;
  if (woken != WAIT_OBJECT_0 + 1) return E_FAIL;
  auto* still = Query<IStillImage>(*camera);
  unsigned index = 0;
  if (!still || FAILED(still->get_eStillSize(&index))) return E_FAIL;
  if (FAILED(camera->Snap(index, 1, 0, 0))) return E_FAIL;
  const HANDLE ready[] = {filter_.StillReadyEvent(), worker_.CommandEvent()};
  FrameInfoExt info{};
  auto* render = Query<IFrameRender>(*camera);
  for (;;) {
    const HRESULT peeked = camera->pull_stillimage(0, nullptr, 24, ORVEX_PITCH_PADDED, &info);
    if (peeked == S_OK) break;
    if (peeked != E_PENDING) return E_FAIL;
    // Stills are taken by the steps of the pipeline; without a preview that renders, this pin takes them itself.
    const Pin* preview = filter_.PreviewPin();
    const bool previewRenders = preview && preview->worker_.Running();
    if (!previewRenders && render && FAILED(render->Render(nullptr, 0, 0, nullptr))) return E_FAIL;
    // A command ends the wait; the still is then left for the next trigger to find.
    if (WaitForMultipleObjects(2, ready, FALSE, previewRenders ? INFINITE : 0) == WAIT_OBJECT_0 + 1) return S_FALSE;
  }
  BYTE* data = nullptr;
  sample.GetPointer(&data);
  const long needed = RowStride(static_cast<long>(info.width)) * static_cast<long>(info.height);
  const BITMAPINFOHEADER& bitmap = BitmapOf(type_);
  if (needed > sample.GetSize() || static_cast<long>(info.width) != bitmap.biWidth ||
      static_cast<long>(info.height) != std::abs(bitmap.biHeight))
    return E_FAIL;
  if (camera->pull_stillimage(0, data, 24, ORVEX_PITCH_PADDED, &info) != S_OK) return E_FAIL;
  sample.SetActualDataLength(needed);
  sample.SetSyncPoint(TRUE);
  return S_OK;
}

HRESULT Pin::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  ICam* camera = filter_.Camera();
  if (!camera) return kind_ == PinKind::Preview ? E_UNEXPECTED : E_FAIL;
  const int count = camera->get_ResolutionNumber();
  if (count < 1) return E_FAIL;
  auto* still = Query<IStillImage>(*camera);
  const bool stills = still && still->get_StillResolutionNumber() > 0;
  // One page per length of the resolution list; a length without a page offers none.
  static constexpr const wchar_t* kPreviewPages[] = {L"OrVexSize10Page", L"OrVexSize20Page", L"OrVexSize30Page",
                                                     L"OrVexSize40Page", L"OrVexSize50Page", L"OrVexSize60Page",
                                                     L"OrVexSize70Page", L"OrVexSize88Page"};
  static constexpr const wchar_t* kStillPages[] = {
      nullptr, L"OrVexSize22Page", L"OrVexSize33Page", L"OrVexSize40Page", nullptr, nullptr,
      nullptr, L"OrVexSize88Page"};
  const wchar_t* page = nullptr;
  if (count <= 8) {
    page = kind_ == PinKind::Still || (stills && (count == 2 || count == 3)) ? kStillPages[count - 1]
                                                                             : kPreviewPages[count - 1];
  }
  std::vector<const wchar_t*> names;
  if (page) names.push_back(page);
  return OfferPages(names, pages);
}

}  // namespace orvex::dshow
