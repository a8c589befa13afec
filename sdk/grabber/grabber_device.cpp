/*
 * Drives a camera behind a GenTL producer by writing named features into the registers that its
 * description maps. A feature name leads through Description() to a node and out by RemoteWrite()
 * to the camera; the numeric and enumeration setters repeat the write by DeviceWrite() where the
 * grabber's own map has a matching name, so that both ends agree. In CtiImpl, acquire() opens the
 * device, bFirstOpen() writes pixel format, binning and region, bEng() creates the engine that
 * delivers frames to onframe(), and release() closes the device. mutex_ guards device_, engine_
 * and frames_.
 */
#include "sdk/grabber/grabber_device.h"

#include <array>

#include "sdk/base/log.h"
#include "sdk/base/options.h"

namespace orvex::grabber {
namespace {

using namespace gentl;

/// The model flag of a camera that resets its own defect table, and where the capability word carries it.
constexpr unsigned kOwnDefectResetFlagBit = 56;
constexpr unsigned kOwnDefectResetCapabilityBit = 16;
/// The device event of a stream whose producer stopped answering.
constexpr uint32_t kEventStreamBroken = 0x0081;
/// The device event of a region that the camera took.
constexpr uint32_t kEventRoiApplied = 11;
/// Below this a temperature reading is the sensor's "no value".
constexpr int32_t kNoTemperature = -2730;

struct FormatNames {
  PixelFormat format;
  std::string_view mono;
  std::array<std::string_view, 4> bayer;  ///< By mosaic order: GBRG, RGGB, BGGR, GRBG.
};

// The HDR formats repeat one name in every slot, so PixelFormatName needs no special case for
// them. A new format needs a row here, or its name comes out empty.
constexpr FormatNames kFormatNames[] = {
    {PixelFormat::Raw8, "Mono8", {"BayerGB8", "BayerRG8", "BayerBG8", "BayerGR8"}},
    {PixelFormat::Raw10, "Mono10", {"BayerGB10", "BayerRG10", "BayerBG10", "BayerGR10"}},
    {PixelFormat::Raw12, "Mono12", {"BayerGB12", "BayerRG12", "BayerBG12", "BayerGR12"}},
    {PixelFormat::Raw14, "Mono14", {"BayerGB14", "BayerRG14", "BayerBG14", "BayerGR14"}},
    {PixelFormat::Raw16, "Mono16", {"BayerGB16", "BayerRG16", "BayerBG16", "BayerGR16"}},
    {PixelFormat::Raw12Pack,
     "Mono12Packed",
     {"BayerGB12Packed", "BayerRG12Packed", "BayerBG12Packed", "BayerGR12Packed"}},
    {PixelFormat::Raw10Pack,
     "Mono10Packed",
     {"BayerGB10Packed", "BayerRG10Packed", "BayerBG10Packed", "BayerGR10Packed"}},
    {PixelFormat::Raw14Pack,
     "Mono14Packed",
     {"BayerGB14Packed", "BayerRG14Packed", "BayerBG14Packed", "BayerGR14Packed"}},
    {PixelFormat::Hdr8Hl, "HDR8HL", {"HDR8HL", "HDR8HL", "HDR8HL", "HDR8HL"}},
    {PixelFormat::Hdr10Hl, "HDR10HL", {"HDR10HL", "HDR10HL", "HDR10HL", "HDR10HL"}},
    {PixelFormat::Hdr11Hl, "HDR11HL", {"HDR11HL", "HDR11HL", "HDR11HL", "HDR11HL"}},
    {PixelFormat::Hdr12Hl, "HDR12HL", {"HDR12HL", "HDR12HL", "HDR12HL", "HDR12HL"}},
    {PixelFormat::Hdr14Hl, "HDR14HL", {"HDR14HL", "HDR14HL", "HDR14HL", "HDR14HL"}},
};

// Logs under the caller's own tag and returns E_NOTIMPL, so that a caller can log and leave in one
// statement.
HRESULT NotImpl(const char* kind, std::string_view name) {
  LOG_DEBUG(kind, "notimpl, %.*s", static_cast<int>(name.size()), name.data());
  return E_NOTIMPL;
}

// The pointers borrow from `names`: they hold only while that vector and its strings stay alive
// and unchanged.
std::vector<const char*> NamePointers(const std::vector<std::string>& names) {
  std::vector<const char*> pointers;
  pointers.reserve(names.size());
  for (const std::string& name : names) pointers.push_back(name.c_str());
  return pointers;
}

/// A region smaller than the binned frame; no region, or one as large, means the whole frame.
bool IsPartial(const Rect& r, uint32_t binWidth, uint32_t binHeight) {
  // The sides are compared as unsigned numbers, so an inverted region, say of width -10, becomes
  // huge and does not count as smaller. In a binned frame of 1920x1080, a region of 1920x800 is
  // partial because one smaller side is enough.
  const auto width = static_cast<uint32_t>(r.right - r.left), height = static_cast<uint32_t>(r.bottom - r.top);
  return !r.IsNull() && (width < binWidth || height < binHeight);
}

}  // namespace

// A `bayer` value of 4 or more selects the mono name: Raw12 with 1 gives "BayerRG12", with 4
// "Mono12". The views point at string literals and so never expire.
std::string_view PixelFormatName(PixelFormat format, uint8_t bayer) {
  for (const FormatNames& names : kFormatNames) {
    if (names.format != format) continue;
    return bayer < names.bayer.size() ? names.bayer[bayer] : names.mono;
  }
  return {};
}

// Resolves the entry by its text and writes the number that this map gives it. Nothing is written
// unless the node exists, is an enumeration and has the entry.
HRESULT WriteEntry(const TLPort& write, const TLXml& map, std::string_view name, std::string_view entry) {
  const TLNode* node = map.findNode(name);
  if (!node) return NotImpl("TLWriteEnum", name);
  if (node->type != TLType::Enumeration) {
    LOG_DEBUG("TLWriteEnum", "invalidarg, %s", node->name.c_str());
    return E_INVALIDARG;
  }
  const TLEnumEntry* found = node->Entry(entry);
  if (!found) {
    LOG_DEBUG("TLWriteEnum", "invalidarg, %s, %.*s", node->name.c_str(), static_cast<int>(entry.size()), entry.data());
    return E_INVALIDARG;
  }
  return WriteIntegral<uint32_t>(write, *node, found->value);
}

// Only logs; no engine is stopped here.
void LogStreamStop(const void* engine) {
  if (engine) {
    LOG_DEBUG("StopStream", "%p", engine);
  } else {
    LOG_DEBUG("StopStream", "sfalse");
  }
}

// Opens NotImpl, which is local to this file, to code elsewhere.
HRESULT GrabberDevice::NotImplemented(const char* kind, std::string_view name) { return NotImpl(kind, name); }

// record_ copies the pointer before device_ takes it by move, so record_ must stay declared first.
// release() empties device_ but not record_, which is why the description and the port functions
// can still reach the record afterwards.
CtiImpl::CtiImpl(std::shared_ptr<CtiCam> device, const Model& model, const Implcfg& config, Clock& clock)
    : GrabberDevice(model, config, clock), record_(device), device_(std::move(device)) {}

CtiImpl::~CtiImpl() {
  // The engine works on the device handle, so it is let go before release() closes that handle.
  TakeEngine(mutex_, engine_).reset();
  release();
}

std::shared_ptr<TLCamXml> CtiImpl::Description() const { return record_->camera; }

// Hands out a shared copy taken under the lock, so the engine stays alive for the caller even when
// another thread replaces or ends engine_ meanwhile.
std::shared_ptr<CtiEng> CtiImpl::Engine() const {
  const std::lock_guard lock(mutex_);
  return engine_;
}

// The handle is loaded at each transfer, not when the function is made, so a port taken before
// acquire() works after it. The function captures `this` and must not outlive the object.
TLPort CtiImpl::RemoteRead() const {
  return [this](uint64_t address, void* data, uint64_t* size) {
    return record_->module->ReadPort(remote_.load())(address, data, size);
  };
}

TLPort CtiImpl::RemoteWrite() const {
  return [this](uint64_t address, void* data, uint64_t* size) {
    return record_->module->WritePort(remote_.load())(address, data, size);
  };
}

// Uses the handle from IFOpenDevice, where RemoteRead uses the port from DevGetPort. The grabber's
// map goes with this pair, the camera's description with the remote pair; mixing them would
// address the wrong register space.
TLPort CtiImpl::DeviceRead() const {
  return [this](uint64_t address, void* data, uint64_t* size) {
    return record_->module->ReadPort(handle_.load())(address, data, size);
  };
}

TLPort CtiImpl::DeviceWrite() const {
  return [this](uint64_t address, void* data, uint64_t* size) {
    return record_->module->WritePort(handle_.load())(address, data, size);
  };
}

bool CtiImpl::IsCxp() const { return record_->interface && record_->interface->tlType == "CXP"; }

std::string GrabberDevice::SerialNumber() const {
  const auto camera = Description();
  return camera ? camera->deviceId() : std::string();
}

HRESULT CtiImpl::acquire(FrontBufferSource& frames) {
  std::shared_ptr<CtiCam> device;
  {
    // The local copy keeps the record alive through the open, even if release() empties device_
    // meanwhile.
    const std::lock_guard lock(mutex_);
    device = device_;
  }
  if (!device || !device->interface || !device->module) return E_UNEXPECTED;
  RETURN_IF_FAILED(hold_.Take(device->interface->lock, static_cast<uint32_t>(device->number), clock_, device->key));
  // The producer's own id follows the second "^" of the camera id.
  const size_t mark = device->key.find('^', 1);
  // The search starts at index 1 and so passes over a leading "^": in "^abc^cam0" it stops at
  // index 4 and the id is "cam0". A key without a second "^" is used whole.
  const std::string producerId = mark == std::string::npos ? device->key : device->key.substr(mark + 1);
  const FunctionTable& f = device->module->functions();
  DEV_HANDLE handle = nullptr;
  if (const GC_ERROR error =
          f.IFOpenDevice(device->interface->handle, producerId.c_str(), DEVICE_ACCESS_EXCLUSIVE, &handle);
      error < 0 || !handle) {
    LOG_ERROR("bOpen", "IFOpenDevice, err = %d, id = %s", error, device->key.c_str());
    // A producer that reports success but gives no handle ends here too, as E_FAIL.
    return error < 0 ? gentl_hresult(error) : E_FAIL;
  }
  // Stored before the steps that follow: DeviceWrite() needs it at once, and release() can close
  // the device when a later step fails.
  handle_ = handle;
  const bool magewellCxp = device->module->vendor()[Vendor::Magewell] && IsCxp();
  // The result of this write is not looked at, so a grabber without the feature still opens.
  if (magewellCxp && device->deviceModule) {
    constexpr uint32_t kCxpControlPacketSize = 128;
    TLWriteIntegral<uint32_t>(DeviceWrite(), device->deviceModule.get(), "CxpCtrlPktPayloadSize",
                              kCxpControlPacketSize);
  }
  PORT_HANDLE remote = nullptr;
  if (const GC_ERROR error = f.DevGetPort(handle, &remote); error < 0) {
    LOG_ERROR("bOpen", "DevGetPort, err = %d, id = %s", error, device->key.c_str());
    return gentl_hresult(error);
  }
  remote_ = remote;
  if (magewellCxp && device->camera) set_connection_config(*device->module, *device->camera, remote);
  // Set last, so onframe() passes no frame on until the open has succeeded. The source is borrowed
  // and must live until release() clears the pointer.
  const std::lock_guard lock(mutex_);
  frames_ = &frames;
  return S_OK;
}

// May be called more than once, as the destructor does after an explicit release: the first call
// moves device_ out under the lock, and a later one finds it empty and skips the close.
void CtiImpl::release() {
  std::shared_ptr<CtiCam> device;
  {
    const std::lock_guard lock(mutex_);
    device = std::move(device_);
    frames_ = nullptr;
  }
  if (device) {
    // The exchange lets just one caller obtain the handle, so DevClose runs once for it. remote_
    // is cleared first because the port belongs to the device being closed.
    if (DEV_HANDLE handle = handle_.exchange(nullptr)) {
      remote_ = nullptr;
      device->module->functions().DevClose(handle);
    }
  }
  // Given back only after the close, so that whoever waits for the device does not meet it still
  // open.
  hold_.Give();
}

HRESULT GrabberDevice::bFirstOpen() {
  // After a refused open another object may be streaming from the device: its settings are not ours to rewrite.
  if (!Opened()) return E_UNEXPECTED;
  // The first failure ends the sequence. WriteBinning answers S_FALSE for a camera without a
  // choice of binning, which is a success code and lets the region still be written.
  RETURN_IF_FAILED(WritePixelFormat());
  RETURN_IF_FAILED(WriteBinning());
  return WriteRoi();
}

HRESULT CtiImpl::bFirstOpen() {
  // Repeated from the base method because this override writes to the grabber before it calls that
  // one.
  if (!Opened()) return E_UNEXPECTED;
  if (Vendor()[Vendor::Magewell] && record_->interface && record_->interface->tlType == "CL") {
    constexpr char kCameraType[] = "CLCameraType";
    // A failure here is at most logged and does not stop the opening.
    if (const std::shared_ptr<TLXml> grabber = GrabberMap()) {
      WriteEntry(DeviceWrite(), *grabber, kCameraType, "AreaScan");
    } else {
      NotImpl("TLWriteEnum", kCameraType);
    }
  }
  return GrabberDevice::bFirstOpen();
}

// Prepares the pipeline and the trigger but creates no engine; in CtiImpl that happens in bEng(),
// once there are buffers.
HRESULT GrabberDevice::StartStream(uint8_t resolution) {
  Host().InitPipeLineStep1(resolution);
  bSetTrigger(GetTriggerMode());
  return S_OK;
}

// Called by the engine for each frame it delivers. The source pointer is copied under the lock and
// used outside it, so a slow queue does not block other users of mutex_. Frames that come without
// a source, or that Take() refuses, are counted but go no further.
void CtiImpl::onframe(FrontBuffer& frame) {
  const uint32_t count = ++frameCount_;
  FrontBufferSource* frames = nullptr;
  {
    const std::lock_guard lock(mutex_);
    frames = frames_;
  }
  if (!frames) return;
  FrontBuffer* taken = frames->Take(&frame);
  if (!taken) return;
  if (count % 100 == 0) LOG_VERBOSE("onframe", "%u", count);
  // Runs before the buffer is queued, while this method still holds it.
  Host().DoAutoExposure(*taken);
  frames->Queue(*taken, true);
}

HRESULT CtiImpl::bEng(std::span<FrontBuffer* const> frames) {
  // An empty list is the request to stop. It answers S_OK, whereas a running engine answers
  // S_FALSE.
  if (frames.empty()) {
    StopStream();
    return S_OK;
  }
  std::shared_ptr<CtiEng> engine = Engine();
  if (!engine) {
    // A CXP camera is started before the engine exists, and a failed start leaves no engine
    // behind. When an engine is already there, this whole block is skipped and only its status is
    // reported.
    if (IsCxp()) RETURN_IF_FAILED(WriteCommand("AcquisitionStart"));
    if (!handle_.load()) return E_UNEXPECTED;
    // Both callbacks capture `this`, so the engine must end before this object does; the
    // destructor sees to that.
    engine = std::make_shared<CtiEng>(*record_->module, handle_.load(), record_->key,
                                      CtiEng::Owner{
                                          .onframe = [this](FrontBuffer& frame) { onframe(frame); },
                                          .onbroken = [this] { bEvtCallback(kEventStreamBroken); },
                                      },
                                      frames, StreamPriority(Host().Settings().threadPriority));
    const std::lock_guard lock(mutex_);
    engine_ = engine;
  }
  LOG_DEBUG("bEng", "hr = 0x%08x", static_cast<unsigned>(engine->status()));
  return FAILED(engine->status()) ? engine->status() : S_FALSE;
}

HRESULT CtiImpl::cycle(std::span<FrontBuffer* const> frames) {
  const std::shared_ptr<CtiEng> engine = Engine();
  return engine ? engine->cycle(frames) : E_UNEXPECTED;
}

// Without an engine nothing is stored here; the next engine takes its priority from the host's
// settings in bEng().
void CtiImpl::PutThreadPriority(uint32_t priority) {
  if (const std::shared_ptr<CtiEng> engine = Engine()) engine->SetPriority(StreamPriority(priority));
}

bool CtiImpl::interrupt_grab(bool enter) {
  const std::shared_ptr<CtiEng> engine = Engine();
  return engine && engine->interrupt_grab(enter);
}

// The result of the command is not looked at, so the engine is ended even when the camera no
// longer answers.
void CtiImpl::StopStream() {
  if (IsCxp()) WriteCommand("AcquisitionStop");
  EndEngine(mutex_, engine_);
}

Capabilities GrabberDevice::bQueryCaps() const {
  // Moves one flag from bit 56 to bit 16: a model with the flag contributes 0x10000, one without
  // it 0. Without a description this is the only capability reported.
  uint64_t word = ((GetModel().flags >> kOwnDefectResetFlagBit) & 1) << kOwnDefectResetCapabilityBit;
  if (const auto camera = Description()) word |= camera->queryCaps();
  return Capabilities::FromWord(word);
}

// Writes the camera first and then the grabber's feature of the matching name, if there is one.
// `index` is a byte offset added to both addresses, not an element number. An error from the
// second write leaves the camera already changed.
template <typename T>
HRESULT GrabberDevice::put_integral(std::string_view name, T value, uint32_t index) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const TLNode* node = camera->findNode(name);
  if (!node) return NotImpl("TLWriteIntegral", name);
  RETURN_IF_FAILED(WriteIntegral<T>(RemoteWrite(), *node, value, index));
  const std::shared_ptr<TLXml> grabber = GrabberMap();
  if (!grabber) return S_OK;
  const std::optional<std::string> mirror = grabber->matchName(name);
  // A grabber without a counterpart is normal and counts as success.
  if (!mirror) return S_OK;
  const TLNode* grabberNode = grabber->findNode(*mirror);
  if (!grabberNode) return NotImpl("TLWriteIntegral", *mirror);
  RETURN_IF_FAILED(WriteIntegral<T>(DeviceWrite(), *grabberNode, value, index));
  // For the log only: a difference between the two values is not an error, and a failed read shows
  // as 0.
  if (ReadsBack()) {
    T back{};
    TLReadIntegral<T>(DeviceRead(), grabber.get(), *mirror, back, index);
    LOG_DEBUG("put_integral", "%.*s, write = %u, read = %u", static_cast<int>(name.size()), name.data(),
              static_cast<unsigned>(value), static_cast<unsigned>(back));
  }
  return S_OK;
}

// The body is in this file, so these are the types that code elsewhere can use.
template HRESULT GrabberDevice::put_integral<uint8_t>(std::string_view, uint8_t, uint32_t);
template HRESULT GrabberDevice::put_integral<uint16_t>(std::string_view, uint16_t, uint32_t);
template HRESULT GrabberDevice::put_integral<uint32_t>(std::string_view, uint32_t, uint32_t);
template HRESULT GrabberDevice::put_integral<int32_t>(std::string_view, int32_t, uint32_t);
template HRESULT GrabberDevice::put_integral<uint64_t>(std::string_view, uint64_t, uint32_t);

HRESULT GrabberDevice::WriteEnum(std::string_view name, std::string_view entry) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  // A camera of one format has nothing to choose, but its grabber must still be told.
  if (name != "PixelFormat" || camera->pixelFormats().size() >= 2) {
    RETURN_IF_FAILED(WriteEntry(RemoteWrite(), *camera, name, entry));
  }
  const std::shared_ptr<TLXml> grabber = GrabberMap();
  if (!grabber) return S_OK;
  const std::optional<std::string> mirror = grabber->matchName(name);
  if (!mirror) return S_OK;
  // The entry is looked up again by its text in the grabber's own map, because the two sides may
  // number the same entry differently.
  RETURN_IF_FAILED(WriteEntry(DeviceWrite(), *grabber, *mirror, entry));
  if (ReadsBack()) {
    uint32_t back = 0;
    TLReadIntegral(DeviceRead(), grabber.get(), *mirror, back);
    LOG_DEBUG("put_enum", "%.*s, write = %.*s, read = %u", static_cast<int>(name.size()), name.data(),
              static_cast<int>(entry.size()), entry.data(), back);
  }
  return S_OK;
}

bool GrabberDevice::ReadsBack() const { return Options().readMagewell && Vendor()[Vendor::Magewell]; }

// The node's type decides what is written: 1 or 0 for integers and enumerations, the description's
// own on and off values for booleans. Unlike put_integral, this goes to the camera alone.
HRESULT GrabberDevice::WriteBool(std::string_view name, bool on) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const TLNode* node = camera->findNode(name);
  if (!node) return NotImpl("TLWriteBool", name);
  switch (node->type) {
    case TLType::Integer:
    case TLType::Enumeration: return WriteIntegral<int32_t>(RemoteWrite(), *node, on ? 1 : 0);
    case TLType::Boolean: return WriteIntegral<uint8_t>(RemoteWrite(), *node, on ? node->onValue : node->offValue);
    default: LOG_DEBUG("TLWriteBool", "bad type, %s", node->name.c_str()); return E_INVALIDARG;
  }
}

HRESULT GrabberDevice::WriteCommand(std::string_view name) {
  const auto camera = Description();
  return camera ? TLWriteCommand(RemoteWrite(), camera.get(), name) : E_UNEXPECTED;
}

// A register that holds 0 and a failed read look the same to the caller; use ReadOrResult or
// ReadInto where that matters.
uint32_t GrabberDevice::ReadOrZero(std::string_view name) {
  uint32_t value = 0;
  const auto camera = Description();
  if (!camera || FAILED(TLReadIntegral(RemoteRead(), camera.get(), name, value))) return 0;
  return value;
}

// Folds the failure into the value: failed results have the top bit set, so the caller must take a
// value from 0x80000000 up as an error. FlashCheckSize applies the same test to its size.
uint32_t GrabberDevice::ReadOrResult(std::string_view name) {
  uint32_t value = 0;
  const auto camera = Description();
  if (!camera) return static_cast<uint32_t>(E_NOTIMPL);
  const HRESULT hr = TLReadIntegral(RemoteRead(), camera.get(), name, value);
  return FAILED(hr) ? static_cast<uint32_t>(hr) : value;
}

template <typename T>
HRESULT GrabberDevice::ReadInto(std::string_view name, T& value) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  return TLReadIntegral(RemoteRead(), camera.get(), name, value);
}

template HRESULT GrabberDevice::ReadInto<uint32_t>(std::string_view, uint32_t&);
template HRESULT GrabberDevice::ReadInto<int32_t>(std::string_view, int32_t&);

// Comes from the limit in the description; no register is read.
uint8_t GrabberDevice::bGetOverclockMax() {
  const auto camera = Description();
  const TLNode* node = camera ? camera->findNode("OverClock") : nullptr;
  return node ? static_cast<uint8_t>(node->max) : 0;
}

int GrabberDevice::bGetTecVoltage() {
  int32_t value = 0;
  // A failed read and a negative reading both come out as 0.
  return SUCCEEDED(ReadInto("TecVoltage", value)) && value >= 0 ? value : 0;
}

// Any value but zero counts as on. `on` keeps its old value when the read fails.
HRESULT GrabberDevice::bGetSequencer(bool& on) {
  uint32_t value = 0;
  RETURN_IF_FAILED(ReadInto("SequencerMode", value));
  on = value != 0;
  return S_OK;
}

HRESULT GrabberDevice::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  // The step's place is a byte offset: index 3 with an increment of 8 writes 24 bytes past the
  // feature's address.
  return put_integral<uint32_t>("SequencerExposureTime", time, uint32_t{index} * camera->sequencerInc());
}

HRESULT GrabberDevice::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  return put_integral<uint32_t>("SequencerGain", gain, uint32_t{index} * camera->sequencerInc());
}

// Sends the bytes as they are, with no byte swapping and no comparison with node->length, so the
// caller must lay out the block exactly as the register expects.
HRESULT GrabberDevice::WriteData(std::string_view name, ByteSpan data) {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const TLNode* node = camera->findNode(name);
  if (!node) return E_NOTIMPL;
  uint64_t count = data.size();
  // TLPort has one signature for both directions and takes a plain void*, hence the cast; a write
  // port is expected only to read from it.
  const HRESULT hr = RemoteWrite()(node->address, const_cast<uint8_t*>(data.data()), &count);
  if (FAILED(hr)) {
    LOG_DEBUG("TLWriteData", "%s, hr = 0x%08x, length = %zu, addr = 0x%llx", node->name.c_str(),
              static_cast<unsigned>(hr), data.size(), static_cast<unsigned long long>(node->address));
    return hr;
  }
  if (count != data.size()) {
    LOG_DEBUG("TLWriteData", "%s, outlen = %u, length = %zu, addr = 0x%llx", node->name.c_str(),
              static_cast<unsigned>(count), data.size(), static_cast<unsigned long long>(node->address));
    return kWrongByteCount;
  }
  LOG_DEBUG("TLWriteData", "%s, ok, length = %zu, addr = 0x%llx", node->name.c_str(), data.size(),
            static_cast<unsigned long long>(node->address));
  return S_OK;
}

// The three values are widened to 32-bit words and sent as one block in the order led, state,
// period, so the camera receives them in a single transfer.
HRESULT GrabberDevice::bSetLEDState(uint16_t led, uint16_t state, uint16_t period) {
  ByteWriter block;
  for (const uint32_t word : {uint32_t{led}, uint32_t{state}, uint32_t{period}}) block.Le<uint32_t>(word);
  return WriteData("Led", block.View());
}

// The cast keeps the bit pattern of a negative gain: -1 is passed on as 0xFFFFFFFF.
HRESULT GrabberDevice::bIspSetWB(std::span<const int32_t, 3> gains) {
  ByteWriter block;
  for (const int32_t gain : gains) block.Le<uint32_t>(static_cast<uint32_t>(gain));
  return WriteData("WhiteBalance", block.View());
}

HRESULT GrabberDevice::bIspSetBB(std::span<const uint16_t, 3> offsets) {
  ByteWriter block;
  for (const uint16_t offset : offsets) block.Le<uint32_t>(offset);
  return WriteData("BlackBalance", block.View());
}

// The argument is ignored and the object's current mode is used, so that mode must be set before
// the call. Results are dropped because a camera may lack either feature.
HRESULT GrabberDevice::bSetTrigger(TriggerMode) {
  WriteBool("TriggerMode", GetTriggerMode() != TriggerMode::Video);
  WriteBool("SoftwareTriggerAlwaysEnable", GetTriggerMix());
  return S_OK;
}

HRESULT GrabberDevice::bTrigger(uint16_t count) {
  // The count must be in place before the trigger fires; if it cannot be written, no trigger is
  // sent.
  RETURN_IF_FAILED(put_integral<uint16_t>("BurstCounter", count));
  return WriteCommand("SoftwareTrigger");
}

HRESULT GrabberDevice::bGetTemperature(int16_t& temperature) {
  int32_t value = kNoTemperature;
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  RETURN_IF_FAILED(TLReadIntegral(RemoteRead(), camera.get(), "SensorTemperature", value));
  // A reading equal to kNoTemperature is refused as well. `temperature` is assigned only after
  // this test, so it keeps its old value on failure.
  if (value <= kNoTemperature) return E_FAIL;
  temperature = static_cast<int16_t>(value);
  return S_OK;
}

HRESULT GrabberDevice::WritePixelFormat() {
  if (!Description()) return E_UNEXPECTED;
  RETURN_IF_FAILED(WriteEnum("PixelFormat", PixelFormatName(Host().Settings().pixelFormat, GetModel().bayer)));
  return WriteTapGeometry();
}

// While streaming nothing is written, yet the answer is still S_OK. The format comes from the
// host's settings, so a later WritePixelFormat() picks up the change.
HRESULT GrabberDevice::bSetPixelFormat(bool) {
  if (!Streaming()) WritePixelFormat();
  return S_OK;
}

// The requested format is not used here; the host's settings must already hold it.
HRESULT GrabberDevice::bSwitchPixelFormat(PixelFormat) { return bSetPixelFormat(false); }

std::vector<PixelFormat> GrabberDevice::bPixelFormatList() {
  const auto camera = Description();
  return camera ? camera->pixelFormats() : std::vector<PixelFormat>{};
}

// Writes either one rectangle or a grid of strips; the grid is used only when both columns and
// rows are given. Every value goes through put_integral and so reaches a matching grabber feature
// too.
HRESULT GrabberDevice::WriteRoi() {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const RoiState roi = GetRoi();
  if (roi.columns.empty() || roi.rows.empty()) {
    const Rect& r = roi.effective;
    const auto width = static_cast<uint32_t>(r.right - r.left), height = static_cast<uint32_t>(r.bottom - r.top);
    const auto binWidth = static_cast<uint32_t>(GetBinWidth()), binHeight = static_cast<uint32_t>(GetBinHeight());
    if (IsPartial(r, binWidth, binHeight)) {
      LOG_DEBUG("WriteRoi", "%d, %d, %d, %d", r.left, r.top, width, height);
      RETURN_IF_FAILED(put_integral<int32_t>("OffsetX", r.left));
      RETURN_IF_FAILED(put_integral<int32_t>("OffsetY", r.top));
      RETURN_IF_FAILED(put_integral<int32_t>("Width", static_cast<int32_t>(width)));
      RETURN_IF_FAILED(put_integral<int32_t>("Height", static_cast<int32_t>(height)));
    } else {
      LOG_DEBUG("WriteRoi", "%d, %d, %d, %d", 0, 0, binWidth, binHeight);
      RETURN_IF_FAILED(put_integral<int32_t>("OffsetX", 0));
      RETURN_IF_FAILED(put_integral<int32_t>("OffsetY", 0));
      RETURN_IF_FAILED(put_integral<uint32_t>("Width", binWidth));
      RETURN_IF_FAILED(put_integral<uint32_t>("Height", binHeight));
    }
    // Sent after all four values, so the camera is told to apply a complete region.
    if (camera->hasNode("ROIEnable")) RETURN_IF_FAILED(WriteCommand("ROIEnable"));
    return S_OK;
  }
  // The numbers of strips go first, then each strip at its own offset: strip 2 with an increment
  // of 4 lies 8 bytes on, and one from 100 to 164 is written as offset 100, width 64.
  RETURN_IF_FAILED(put_integral<uint64_t>("HorizontalMultiROINumber", roi.columns.size()));
  RETURN_IF_FAILED(put_integral<uint64_t>("VerticalMultiROINumber", roi.rows.size()));
  const uint32_t inc = camera->multiRoiInc();
  for (uint32_t i = 0; i < roi.columns.size(); ++i) {
    const Range& strip = roi.columns[i];
    RETURN_IF_FAILED(put_integral<int32_t>("HorizontalMultiROIOffset", strip.start, i * inc));
    RETURN_IF_FAILED(put_integral<int32_t>("HorizontalMultiROIWidth", strip.end - strip.start, i * inc));
  }
  for (uint32_t i = 0; i < roi.rows.size(); ++i) {
    const Range& strip = roi.rows[i];
    RETURN_IF_FAILED(put_integral<int32_t>("VerticalMultiROIOffset", strip.start, i * inc));
    RETURN_IF_FAILED(put_integral<int32_t>("VerticalMultiROIHeight", strip.end - strip.start, i * inc));
  }
  return S_OK;
}

// The argument is ignored, since WriteRoi reads the region from the object's state. The event is
// raised only when every write succeeded.
HRESULT GrabberDevice::bWriteRoi(const Rect&) {
  RETURN_IF_FAILED(WriteRoi());
  bEvtCallback(kEventRoiApplied);
  return S_OK;
}

Rect GrabberDevice::bAdjustRoi(const Rect& in) {
  Rect out = in;
  const auto camera = Description();
  if (!camera) return out;
  // Widens outward to the step, so the requested area stays covered: 13 to 30 with a step of 8
  // becomes 8 to 32. The early return for 0 and 1 also avoids a division by zero.
  const auto snap = [](int32_t& low, int32_t& high, uint32_t inc) {
    if (inc <= 1) return;
    const auto step = static_cast<int32_t>(inc);
    low -= low % step;
    if (high % step != 0) high += step - high % step;
  };
  if (const TLNode* node = camera->findNode("OffsetY")) snap(out.top, out.bottom, node->inc);
  if (const TLNode* node = camera->findNode("OffsetX")) snap(out.left, out.right, node->inc);
  const auto binWidth = static_cast<uint32_t>(GetBinWidth()), binHeight = static_cast<uint32_t>(GetBinHeight());
  // No region means the whole binned frame, and the minimum sizes need not be applied.
  if (out.IsNull()) return {0, 0, static_cast<int32_t>(binWidth), static_cast<int32_t>(binHeight)};
  const auto widen = [](int32_t& low, int32_t& high, uint32_t minimum, uint32_t extent) {
    if (minimum == 0 || static_cast<uint32_t>(high - low) >= minimum) return;
    // Grows toward the side with more room. With a minimum of 32 in a frame of 1000, 100 to 110
    // becomes 100 to 132, and 900 to 910 becomes 878 to 910.
    if (extent - static_cast<uint32_t>(high) > static_cast<uint32_t>(low)) {
      high = low + static_cast<int32_t>(minimum);
    } else {
      low = high - static_cast<int32_t>(minimum);
    }
  };
  if (const TLNode* node = camera->findNode("Width")) widen(out.left, out.right, node->min, binWidth);
  if (const TLNode* node = camera->findNode("Height")) widen(out.top, out.bottom, node->min, binHeight);
  return out;
}

HRESULT GrabberDevice::WriteBinning() {
  const auto camera = Description();
  if (!camera) return E_UNEXPECTED;
  const auto& names = camera->binningNames();
  if (names.size() < 2) return S_FALSE;
  const HardwareBin bin = GetHardwareBin();
  // An index past the end falls back to the last entry: 5 among three names gives 2. The size test
  // above keeps the subtraction from wrapping on an empty list.
  const size_t index = std::min<size_t>(bin.valueIndex, names.size() - 1);
  RETURN_IF_FAILED(WriteEnum("Binning", names[index]));
  const auto& methods = camera->binningMethods();
  if (methods.size() >= 2) {
    RETURN_IF_FAILED(WriteEnum("BinningMode", methods[std::min<size_t>(bin.methodIndex, methods.size() - 1)]));
  }
  return S_OK;
}

// Applies the same test as WriteRoi, so the grabber is told the size that the camera was given. In
// a binned frame of 1920x1080, a region of 640x480 gives 640x480, and no region gives 1920x1080.
Size GrabberDevice::GrabberFrame() const {
  const Rect& r = GetRoi().effective;
  const auto binWidth = static_cast<uint32_t>(GetBinWidth()), binHeight = static_cast<uint32_t>(GetBinHeight());
  if (IsPartial(r, binWidth, binHeight)) return {r.right - r.left, r.bottom - r.top};
  return {static_cast<int32_t>(binWidth), static_cast<int32_t>(binHeight)};
}

HRESULT GrabberDevice::bSetBinning() {
  RETURN_IF_FAILED(WriteBinning());
  const auto camera = Description();
  const std::shared_ptr<TLXml> grabber = GrabberMap();
  const VendorFlags& vendor = Vendor();
  if (!camera || !grabber || camera->binningNames().size() < 2) return S_OK;
  if (!vendor[Vendor::Magewell] && !vendor[Vendor::Dalsa]) return S_OK;
  // These grabbers do not follow the camera's binning by themselves: they are told the frame they now receive.
  const Size frame = GrabberFrame();
  for (const auto& [name, value] :
       {std::pair<std::string_view, int32_t>{"Width", frame.width}, {"Height", frame.height}}) {
    // put_integral would write the camera as well, so the grabber's counterpart is looked up and
    // written directly. A side without a counterpart is skipped, and a failed write does not undo
    // or fail the binning.
    const std::optional<std::string> mirror = grabber->matchName(name);
    if (!mirror) continue;
    const TLNode* node = grabber->findNode(*mirror);
    if (!node) {
      NotImpl("TLWriteIntegral", *mirror);
      continue;
    }
    WriteIntegral<int32_t>(DeviceWrite(), *node, value);
  }
  return S_OK;
}

// The names live in the description, which the device record holds for as long as this object.
std::vector<const char*> GrabberDevice::bBinValues() {
  const auto camera = Description();
  return camera ? NamePointers(camera->binningNames()) : std::vector<const char*>{};
}

std::vector<const char*> GrabberDevice::bBinMethods() {
  const auto camera = Description();
  // The order is that of the description, which is also how WriteBinning counts methodIndex.
  return camera ? NamePointers(camera->binningMethods()) : std::vector<const char*>{};
}

}  // namespace orvex::grabber
