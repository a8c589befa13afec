#include "sdk/grabber/pcie_device.h"

#include "sdk/base/log.h"

namespace orvex::grabber {
namespace {

constexpr uint32_t kPortTimeoutMs = 50;
/// How often a stop asks a read that waits for a frame to end, until the thread has left.
constexpr auto kCancelRepeat = std::chrono::milliseconds(10);

constexpr uint8_t kBitsPerPixel[kPixelFormatCount] = {8,  10, 12, 14, 16, 12, 16, 24, 24, 8, 12,
                                                      12, 12, 11, 16, 16, 16, 16, 16, 10, 14};

}  // namespace

uint8_t PcieBitsPerPixel(PixelFormat format) {
  return CodeOf(format) < kPixelFormatCount ? kBitsPerPixel[CodeOf(format)] : 0;
}

PciEng::PciEng(std::shared_ptr<PciCam> camera, FrontBufferSource& frames, const Setup& setup)
    : camera_(std::move(camera)), frames_(frames), priority_(setup.priority) {
  PciBase& board = *camera_->board;
  LOG_DEBUG("PciEng", "id = %s", board.id().c_str());
  uint32_t error = 0;
  data_ = board.OpenData(error);
  if (!data_) {
    LOG_ERROR("PciEng", "errno = %u, %s", error, board.id().c_str());
    status_ = FromWin32(error);
  }
  if (camera_->description) {
    const uint8_t bits = PcieBitsPerPixel(setup.format);
    const int written = board.WriteBlock(PcieModeBlock(setup.tapGeometry, setup.configuration, bits));
    LOG_DEBUG("WriteMode", "tap = 0x%08x, bits = %hhu, cl = %hhu, hr = 0x%08x", setup.tapGeometry, bits,
              setup.configuration, static_cast<unsigned>(written));
  }
  const int started = board.WriteFPGA(kFpgaStreamStart);
  if (SUCCEEDED(status_)) status_ = started;
  if (FAILED(status_)) return;
  gate_.Reset();
  thread_ = std::thread([this] { loop(); });
}

PciEng::~PciEng() {
  LOG_DEBUG("~PciEng", "id = %s", camera_->board->id().c_str());
  if (thread_.joinable()) {
    gate_.Shutdown();
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      // A read that waits for a frame that never comes is called off, until the thread has seen the shutdown.
      std::unique_lock lock(mutex_);
      while (!done_) {
        data_->Cancel();
        ended_.wait_for(lock, kCancelRepeat, [this] { return done_; });
      }
      lock.unlock();
      thread_.join();
    }
  }
  camera_->board->WriteFPGA(kFpgaStreamStop);
}

void PciEng::flush() {
  if (!data_) return;
  LOG_DEBUG("flush");
  std::array<uint8_t, 0> none{};
  data_->Control(kPcieControlFlush, none);
}

void PciEng::loop() {
  LOG_DEBUG("loop", "<--");
  ThreadPriority applied = ThreadPriority::Normal;
  while (gate_.Pass()) {
    if (applied != priority_) SetCurrentThreadPriority(applied = priority_);
    FrontBuffer* buffer = frames_.Take(nullptr);
    if (!buffer) {
      std::this_thread::yield();
      continue;
    }
    const size_t leader = static_cast<size_t>(buffer->data - buffer->buffer);
    const PcieFile::Moved moved = data_->Read(0, {buffer->data, buffer->capacity - leader});
    if (moved.error != 0) LOG_ERROR("loop", "errno = %u", moved.error);
    frames_.Queue(*buffer, moved.error == 0 && moved.bytes != 0);
  }
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  LOG_DEBUG("loop", "-->");
}

PciImpl::PciImpl(std::shared_ptr<PciCam> camera, const Model& model, const Implcfg& config, Clock& clock)
    : GrabberDevice(model, config, clock), camera_(std::move(camera)) {}

PciImpl::~PciImpl() { TakeEngine(mutex_, engine_).reset(); }

std::shared_ptr<PciCam> PciImpl::Camera() const {
  const std::lock_guard lock(mutex_);
  return camera_;
}

std::shared_ptr<PciEng> PciImpl::Engine() const {
  const std::lock_guard lock(mutex_);
  return engine_;
}

bool PciImpl::Opened() const { return hold_.Held(); }

std::shared_ptr<TLCamXml> PciImpl::Description() const {
  const std::shared_ptr<PciCam> camera = Camera();
  return camera ? camera->description : nullptr;
}

// A request moves at most 16 bits of bytes: longer transfers go in pieces.
TLPort PciImpl::RemoteRead() const {
  return [camera = Camera()](uint64_t address, void* data, uint64_t* size) -> HRESULT {
    if (!camera) return E_UNEXPECTED;
    const auto count = static_cast<uint32_t>(*size);
    *size = count;
    uint32_t done = 0;
    do {
      const uint32_t piece = std::min(count - done, kPcieMostRead);
      const int result = camera->board->ReadPort(static_cast<uint32_t>(address) + done,
                                                 static_cast<uint8_t*>(data) + done, piece, kPortTimeoutMs);
      if (result < 0) {
        LOG_ERROR("ReadPort", "hr = 0x%08x", static_cast<unsigned>(result));
        return result;
      }
      done += piece;
    } while (done < count);
    return S_OK;
  };
}

TLPort PciImpl::RemoteWrite() const {
  return [camera = Camera()](uint64_t address, void* data, uint64_t* size) -> HRESULT {
    if (!camera) return E_UNEXPECTED;
    const auto count = static_cast<uint32_t>(*size);
    uint32_t done = 0;
    do {
      const uint32_t piece = std::min(count - done, kPcieMostWrite);
      const HRESULT hr = camera->board->WritePort(static_cast<uint32_t>(address) + done,
                                                  data ? static_cast<uint8_t*>(data) + done : nullptr, piece);
      if (FAILED(hr)) {
        LOG_ERROR("WritePort", "hr = 0x%08x", static_cast<unsigned>(hr));
        return hr;
      }
      done += piece;
    } while (done < count);
    return S_OK;
  };
}

HRESULT PciImpl::acquire(FrontBufferSource& frames) {
  const std::shared_ptr<PciCam> camera = Camera();
  if (!camera) return E_UNEXPECTED;
  // A board carries one camera, whose bit is the first.
  RETURN_IF_FAILED(hold_.Take(*camera->board, 0, clock_, camera->board->id()));
  const std::lock_guard lock(mutex_);
  frames_ = &frames;
  return S_OK;
}

void PciImpl::release() {
  std::shared_ptr<PciCam> camera;
  {
    const std::lock_guard lock(mutex_);
    camera = std::move(camera_);
    frames_ = nullptr;
  }
  if (camera) LOG_DEBUG("release", "id = %s", camera->board->id().c_str());
  hold_.Give();
}

uint32_t PciImpl::SetupValue(std::string_view name) {
  const auto camera = Description();
  const TLNode* node = camera ? camera->findNode(name) : nullptr;
  if (!node) return 0;
  if (node->entries.size() == 1) return node->entries.front().value;
  uint32_t value = 0;
  return SUCCEEDED(TLReadIntegral(RemoteRead(), camera.get(), name, value)) ? value : 0;
}

HRESULT PciImpl::bEng(std::span<FrontBuffer* const> frames) {
  if (frames.empty()) {
    StopStream();
    return S_OK;
  }
  std::shared_ptr<PciEng> engine = Engine();
  if (!engine) {
    const std::shared_ptr<PciCam> camera = Camera();
    FrontBufferSource* source = nullptr;
    {
      const std::lock_guard lock(mutex_);
      source = frames_;
    }
    if (!camera || !source) return E_UNEXPECTED;
    const PciEng::Setup setup{.tapGeometry = SetupValue("DeviceTapGeometry"),
                              .configuration = static_cast<uint8_t>(SetupValue("ClConfiguration")),
                              .format = Host().Settings().pixelFormat,
                              .priority = StreamPriority(Host().Settings().threadPriority)};
    engine = std::make_shared<PciEng>(camera, *source, setup);
    const std::lock_guard lock(mutex_);
    engine_ = engine;
  }
  LOG_DEBUG("bEng", "hr = 0x%08x", static_cast<unsigned>(engine->status()));
  return engine->status();
}

bool PciImpl::interrupt_grab(bool enter) {
  const std::shared_ptr<PciEng> engine = Engine();
  return engine && engine->interrupt_grab(enter);
}

void PciImpl::StopStream() { EndEngine(mutex_, engine_); }

void PciImpl::PutThreadPriority(uint32_t priority) {
  if (const std::shared_ptr<PciEng> engine = Engine()) engine->SetPriority(StreamPriority(priority));
}

HRESULT PciImpl::bFlush() {
  if (const std::shared_ptr<PciEng> engine = Engine()) engine->flush();
  return WriteCommand("Flush");
}

}  // namespace orvex::grabber
