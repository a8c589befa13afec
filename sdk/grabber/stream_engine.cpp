#include "sdk/grabber/stream_engine.h"

#include "sdk/base/log.h"
#include "sdk/grabber/producer.h"

namespace orvex::grabber {
namespace {

using namespace gentl;

constexpr size_t kStreamIdBuffer = 256;
/// How long one wait for a filled buffer lasts: the longest that a stop or a park request waits for the thread.
constexpr uint64_t kEventWaitMs = 20;

}  // namespace

HRESULT CtiEng::Fail(const char* step, GC_ERROR error) {
  LOG_ERROR("CtiEng", "%s, err = %d, id = %s", step, error, id_.c_str());
  status_ = gentl_hresult(error);
  return status_;
}

CtiEng::CtiEng(const CtiModule& module, DEV_HANDLE device, std::string id, Owner owner,
               std::span<FrontBuffer* const> buffers, ThreadPriority priority)
    : module_(module), id_(std::move(id)), owner_(std::move(owner)), priority_(priority) {
  LOG_DEBUG("CtiEng", "id = %s", id_.c_str());
  const FunctionTable& f = module_.functions();
  char streamId[kStreamIdBuffer] = {};
  size_t size = sizeof streamId;
  if (const GC_ERROR error = f.DevGetDataStreamID(device, 0, streamId, &size); error < 0) {
    Fail("DevGetDataStreamID", error);
    return;
  }
  if (const GC_ERROR error = f.DevOpenDataStream(device, streamId, &stream_); error < 0) {
    stream_ = nullptr;
    Fail("DevOpenDataStream", error);
    return;
  }
  if (const GC_ERROR error = f.GCRegisterEvent(stream_, EVENT_NEW_BUFFER, &event_); error < 0) {
    event_ = nullptr;
    Fail("GCRegisterEvent", error);
    return;
  }
  if (module_.vendor()[Vendor::Matrox]) {
    constexpr int32_t kStreamInfoPayloadSize = 7;
    uint64_t payload = 0;
    size_t payloadSize = sizeof payload;
    INFO_DATATYPE type = 0;
    const GC_ERROR error = f.DSGetInfo(stream_, kStreamInfoPayloadSize, &type, &payload, &payloadSize);
    const uint64_t first = buffers.empty() ? 0 : buffers.front()->capacity;
    if (error < 0 || first < payload) {
      LOG_ERROR("CtiEng", "DSGetInfo, err = %d, id = %s, ibuf = %lld, buffer = %lld", error, id_.c_str(),
                static_cast<long long>(first), static_cast<long long>(payload));
      status_ = error < 0 ? gentl_hresult(error) : E_FAIL;
      return;
    }
  }
  for (FrontBuffer* buffer : buffers) {
    BUFFER_HANDLE handle = nullptr;
    const size_t leader = static_cast<size_t>(buffer->data - buffer->buffer);
    if (const GC_ERROR error = f.DSAnnounceBuffer(stream_, buffer->data, buffer->capacity - leader, buffer, &handle);
        error < 0) {
      Fail("DSAnnounceBuffer", error);
      return;
    }
    buffer->transportWord = reinterpret_cast<uintptr_t>(handle);
    f.DSQueueBuffer(stream_, handle);
  }
  if (const GC_ERROR error = f.DSStartAcquisition(stream_, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE); error < 0) {
    Fail("DSStartAcquisition", error);
    return;
  }
  gate_.Reset();
  thread_ = std::thread([this] { loop(); });
}

CtiEng::~CtiEng() {
  LOG_DEBUG("~CtiEng", "id = %s", id_.c_str());
  if (thread_.joinable()) {
    gate_.Shutdown();
    // The last reference may go from inside a callback, on the thread itself, which must then touch nothing of
    // this object once the callback returns.
    if (thread_.get_id() == std::this_thread::get_id()) {
      if (destroyed_) *destroyed_ = true;
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  if (!stream_) return;
  const FunctionTable& f = module_.functions();
  f.DSStopAcquisition(stream_, ACQ_STOP_FLAGS_KILL);
  if (event_) f.GCUnregisterEvent(stream_, EVENT_NEW_BUFFER);
  f.DSClose(stream_);
}

HRESULT CtiEng::cycle(std::span<FrontBuffer* const> buffers) {
  for (FrontBuffer* buffer : buffers) {
    const auto handle = reinterpret_cast<BUFFER_HANDLE>(static_cast<uintptr_t>(buffer->transportWord));
    if (const GC_ERROR error = module_.functions().DSQueueBuffer(stream_, handle); error < 0) {
      return gentl_hresult(error);
    }
  }
  return S_OK;
}

bool ParkStreamThread(InterruptGate& gate, const std::thread& thread, bool enter) {
  if (!thread.joinable()) return false;
  if (thread.get_id() == std::this_thread::get_id()) {
    LOG_DEBUG("interrupt_grab", "ignore, wrong thread");
    return false;
  }
  if (!enter) {
    LOG_DEBUG("interrupt_grab", "leave");
    gate.Release();
    return true;
  }
  LOG_DEBUG("interrupt_grab", "<--, enter");
  gate.Request();
  if (!gate.WaitParked()) {
    // The thread has ended: there is nothing left to park, and the request must not stand.
    gate.Release();
    LOG_DEBUG("interrupt_grab", "ended");
    return false;
  }
  LOG_DEBUG("interrupt_grab", "-->, enter");
  return true;
}

bool CtiEng::interrupt_grab(bool enter) { return ParkStreamThread(gate_, thread_, enter); }

ThreadPriority StreamPriority(uint32_t setting) {
  return setting <= static_cast<uint32_t>(ThreadPriority::TimeCritical) ? static_cast<ThreadPriority>(setting)
                                                                        : ThreadPriority::Normal;
}

void CtiEng::loop() {
  LOG_DEBUG("loop", "<--");
  bool destroyed = false;
  destroyed_ = &destroyed;
  // Copies, which outlive the engine when a callback ends it.
  const Owner owner = owner_;
  const FunctionTable& f = module_.functions();
  ThreadPriority applied = ThreadPriority::Normal;
  while (gate_.Pass()) {
    if (applied != priority_) SetCurrentThreadPriority(applied = priority_);
    EVENT_NEW_BUFFER_DATA data{};
    size_t size = sizeof data;
    const GC_ERROR result = f.EventGetData(event_, &data, &size, kEventWaitMs);
    if (result == GC_ERR_TIMEOUT) continue;
    if (result == GC_ERR_SUCCESS && data.pUserPointer) {
      owner.onframe(*static_cast<FrontBuffer*>(data.pUserPointer));
      if (destroyed) return;
      continue;
    }
    LOG_ERROR("loop", "EventGetData, err = %d, id = %s", result, id_.c_str());
    owner.onbroken();
    if (destroyed) return;
    break;
  }
  // Shut, so that a later park request does not wait for a thread that is gone.
  gate_.Shutdown();
  LOG_DEBUG("loop", "-->");
}

}  // namespace orvex::grabber
