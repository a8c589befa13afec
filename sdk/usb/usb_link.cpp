#include "sdk/usb/usb_link.h"

#include <algorithm>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/platform/clock.h"
#include "sdk/usb/handshake.h"
#include "sdk/usb/requests.h"

namespace orvex {
namespace {

constexpr uint16_t kFirstNewProtocolRevision = 0x100;
constexpr size_t kMaxRequestBytes = 0xFFFF;
constexpr size_t kChunkBytes = 4096;
constexpr size_t kTripleChunkBytes = kChunkBytes / sizeof(HwTriple) * sizeof(HwTriple);
constexpr uint8_t kFpgaReadOk = 8;

static_assert(sizeof(RegPair) == 4 && sizeof(HwTriple) == 6, "both are sent as they lie in memory");

template <typename T>
ByteSpan BytesOf(std::span<const T> items) {
  return {reinterpret_cast<const uint8_t*>(items.data()), items.size_bytes()};
}

/// Moves `data` through `transfer` a chunk at a time, and returns the bytes moved.
template <typename Byte, typename Transfer>
int InBlocks(const char* name, VenReqSetup setup, uint32_t address, std::span<Byte> data, Transfer transfer) {
  size_t done = 0;
  while (done < data.size()) {
    const std::span<Byte> chunk = data.subspan(done, std::min(kChunkBytes, data.size() - done));
    setup.value = static_cast<uint16_t>(address + done);
    setup.index = static_cast<uint16_t>((address + done) >> 16);
    const int moved = transfer(setup, chunk);
    if (moved < 0) return moved;
    done += static_cast<size_t>(moved);
    if (static_cast<size_t>(moved) < chunk.size()) break;
  }
  LOG_DEBUG(name, "ok, %u", static_cast<unsigned>(done));
  return static_cast<int>(done);
}

}  // namespace

UsbLink::UsbLink(std::string_view id, const Model* model, const Implcfg* config)
    : Cam(model, config), backend_(CurrentUsbBackend()), id_(id), key_(RegisterKey(0)) {}

HRESULT UsbLink::NewHandle() {
  const auto lock = Lock();
  if (transport_) return S_OK;
  LOG_DEBUG("NewHandle");
  if (id_.empty()) return E_FAIL;

  using Access = UsbHandleTable::Access;
  const Access access = HasModel() && !GetModel().IsAccessory() ? Access::Exclusive : Access::Shared;
  RETURN_IF_FAILED(backend_->Handles().acquire(*backend_, id_, access, transport_));
  LOG_DEBUG("PostNewHandle");
  identity_ = transport_->Identity();
  hasHandle_ = true;
  LOG_DEBUG("GetRevision", "%hu", identity_.revision);
  return S_OK;
}

void UsbLink::DropHandle() {
  const auto lock = Lock();
  hasHandle_ = false;
  transport_.reset();
}

std::shared_ptr<UsbTransport> UsbLink::Transport() const {
  const auto lock = Lock();
  return transport_;
}

bool UsbLink::IsBootDevice() const { return identity_.vid == kBootVendorId && identity_.pid == kBootProductId; }

bool UsbLink::bIsNewProtocol() const {
  return identity_.revision >= kFirstNewProtocolRevision ||
         (HasModel() && GetModel().Has(ModelFlag::Usb32 | ModelFlag::Usb32OverUsb30));
}

void UsbLink::Sleep(uint32_t milliseconds) const { GetClock().SleepMs(milliseconds); }

void UsbLink::SetSessionWord(uint16_t word) { key_ = RegisterKey(word); }

int UsbLink::VenReq(const VenReqSetup& setup, std::span<uint8_t> data, Failures failures) {
  const auto lock = Lock();
  if (!transport_) return E_UNEXPECTED;
  if (data.size() > kMaxRequestBytes) return E_INVALIDARG;
  LOG_DEBUG_TRACE("VenReq", "%s, req = 0x%02x, index = 0x%04x, value = 0x%04x, byte = %u", setup.in ? "IN" : "OUT",
                  setup.request, setup.index, setup.value, static_cast<unsigned>(data.size()));
  const int result = transport_->Control(setup, data);
  if (result == E_GEN_FAILURE && failures == Failures::Count) ++failedRequests_;
  return result;
}

int UsbLink::VenReqOut(const VenReqSetup& setup, std::span<const uint8_t> data, Failures failures) {
  // A transport only reads the data of an OUT request.
  return VenReq({false, setup.request, setup.value, setup.index}, {const_cast<uint8_t*>(data.data()), data.size()},
                failures);
}

HRESULT UsbLink::SendWhole(const VenReqSetup& setup, std::span<const uint8_t> data) {
  const int sent = VenReqOut(setup, data);
  RETURN_IF_FAILED(sent);
  if (static_cast<size_t>(sent) == data.size()) return S_OK;
  LOG_ERROR("VenReq", "short write, req = 0x%02x, byte = %d of %u", setup.request, sent,
            static_cast<unsigned>(data.size()));
  return E_FAIL;
}

HRESULT UsbLink::Command(uint8_t request, uint16_t value, uint16_t index) {
  return VenReq({false, request, value, index});
}

HRESULT UsbLink::Query(uint8_t request, uint16_t value, uint16_t index, std::span<uint8_t> reply, Failures failures) {
  const int received = VenReq({true, request, value, index}, reply, failures);
  RETURN_IF_FAILED(received);
  if (static_cast<size_t>(received) == reply.size()) return S_OK;
  LOG_ERROR("VenReq", "short reply, req = 0x%02x, byte = %d", request, received);
  return E_FAIL;
}

HRESULT UsbLink::QueryWord(uint8_t request, uint16_t value, uint16_t index, uint16_t& word, Failures failures) {
  std::array<uint8_t, 2> reply{};
  RETURN_IF_FAILED(Query(request, value, index, reply, failures));
  word = LoadBe<uint16_t>(reply.data());
  return S_OK;
}

HRESULT UsbLink::VenWrite(uint8_t request, uint16_t index, uint16_t value) {
  if (bIsNewProtocol()) return Command(request, value, index);
  std::array<uint8_t, 1> status{};
  RETURN_IF_FAILED(VenReq({true, request, value, index}, status));
  return S_OK;
}

int UsbLink::RawVenReq(VenReqSetup setup, bool scramble, std::span<uint8_t> data) {
  if (scramble) {
    setup.value = Scramble(setup.value);
    setup.index = Scramble(setup.index);
  }
  return VenReq(setup, data, Failures::Ignore);
}

HRESULT UsbLink::ReadRegister(uint16_t address, uint16_t& value) {
  const auto lock = Lock();
  // The first reply is stale: the FPGA only latches the register during that request.
  std::array<uint8_t, 2> stale{};
  RETURN_IF_FAILED(VenReq({true, request::kReadRegister, Scramble(0), Scramble(address)}, stale));
  Sleep(1);
  return QueryWord(request::kReadRegister, Scramble(0), Scramble(address), value);
}

HRESULT UsbLink::Write(RegPair pair) {
  return VenWrite(request::kWriteRegister, Scramble(pair.address), Scramble(pair.value));
}

HRESULT UsbLink::WriteSensor(uint16_t address, uint16_t value) {
  return VenWrite(request::kWriteSensor, Scramble(address), Scramble(value));
}

HRESULT UsbLink::Write(Send how, const RegList& list) {
  const auto lock = Lock();
  if (how == Send::Singles) return WriteSingles(list.Steps());
  return how == Send::Pairs ? WritePairs(list.Steps()) : WriteTriples(list.Steps());
}

HRESULT UsbLink::WriteSingles(std::span<const HwTriple> steps) {
  for (const HwTriple& step : steps) {
    if (step.tag == kTagWait) {
      Sleep(step.value);
    } else {
      RETURN_IF_FAILED(step.tag == kTagFpga ? Write(step.address, step.value) : WriteSensor(step.address, step.value));
    }
  }
  return S_OK;
}

HRESULT UsbLink::WritePairs(std::span<const HwTriple> steps) {
  while (!steps.empty()) {
    std::vector<RegPair> pairs;
    for (; !steps.empty() && steps.front().tag == kTagFpga; steps = steps.subspan(1)) {
      pairs.emplace_back(steps.front().address, steps.front().value);
      LOG_DEBUG_TRACE("bWriteRegBulk", "0x%04x, 0x%04x", pairs.back().address, pairs.back().value);
    }
    RETURN_IF_FAILED(SendInChunks(request::kWritePairs, BytesOf<RegPair>(pairs), kChunkBytes));
    if (steps.empty()) break;

    // What a pair cannot express goes by itself, between two requests.
    RETURN_IF_FAILED(WriteSingles(steps.first(1)));
    steps = steps.subspan(1);
  }
  return S_OK;
}

HRESULT UsbLink::WriteTriples(std::span<const HwTriple> steps) {
  for (const HwTriple& step : steps) {
    LOG_DEBUG_TRACE("bWriteHwBulk", "0x%04x, 0x%04x, 0x%04x", step.tag, step.address, step.value);
  }
  return SendInChunks(request::kWriteTriples, BytesOf(steps), kTripleChunkBytes);
}

HRESULT UsbLink::SendInChunks(uint8_t request, std::span<const uint8_t> data, size_t chunkSize) {
  while (!data.empty()) {
    const size_t length = std::min(chunkSize, data.size());
    RETURN_IF_FAILED(SendWhole({.request = request}, data.first(length)));
    data = data.subspan(length);
  }
  return S_OK;
}

HRESULT UsbLink::bReadFPGA(uint16_t address, uint16_t& value) {
  constexpr size_t kStatus = 2;
  std::array<uint8_t, 4> reply{};
  RETURN_IF_FAILED(Query(request::kReadFpga, 0, address, reply));
  if (reply[kStatus] != kFpgaReadOk) {
    LOG_ERROR("bReadFPGA", "err, 0x%02x", reply[0]);
    return E_FAIL;
  }
  value = LoadBe<uint16_t>(reply.data());
  return S_OK;
}

int UsbLink::ReadBlocks(const char* name, uint8_t request, uint32_t address, std::span<uint8_t> buffer) {
  const auto lock = Lock();
  return InBlocks(name, {true, request}, address, buffer,
                  [this](const VenReqSetup& setup, auto chunk) { return VenReq(setup, chunk, Failures::Ignore); });
}

int UsbLink::WriteBlocks(const char* name, uint8_t request, uint32_t address, std::span<const uint8_t> data) {
  const auto lock = Lock();
  return InBlocks(name, {false, request}, address, data,
                  [this](const VenReqSetup& setup, auto chunk) { return VenReqOut(setup, chunk, Failures::Ignore); });
}

int UsbLink::bDPRead(uint32_t address, std::span<uint8_t> buffer) {
  return ReadBlocks("bDPRead", request::kReadData, address, buffer);
}

int UsbLink::bDPWrite(uint32_t address, std::span<const uint8_t> data) {
  return WriteBlocks("bDPWrite", request::kWriteData, address, data);
}

}  // namespace orvex
