/*
 * Carries the SDK's transfers over a simulated USB link and translates the outcomes into the SDK's
 * status values and counts. Opening claims the device and gives the link to a transport, which
 * makes control and bulk transfers directly and creates reads that borrow the link. A read goes
 * from submit to reap, and may then be submitted again. Breaking that order aborts the process
 * with a message, so that a test fails at the mistake itself.
 */
#include "tests/support/usb/simulated_transport.h"

#include <cstdio>
#include <cstdlib>

#include "sim/usb/usb_link.h"

namespace orvex {
namespace {

TransferStatus ToTransferStatus(sim::Status status) {
  switch (status) {
    case sim::Status::Ok: return TransferStatus::Complete;
    case sim::Status::Stall: return TransferStatus::Stall;
    case sim::Status::Timeout: return TransferStatus::Timeout;
    case sim::Status::Cancelled: return TransferStatus::Cancelled;
    case sim::Status::Gone: return TransferStatus::NoDevice;
  }
  // Reached only by a status value that the switch does not list.
  return TransferStatus::Error;
}

int ToCount(const sim::Outcome& outcome) {
  // Success gives the number of bytes, which may be 0, while both failure codes are negative, so a
  // caller can tell them apart by the sign.
  if (outcome.status == sim::Status::Ok) return static_cast<int>(outcome.length);
  return outcome.status == sim::Status::Stall ? E_FAIL : E_GEN_FAILURE;
}

/// Over a real transport these mistakes would corrupt memory some time later.
void Require(bool condition, const char* mistake) {
  if (condition) return;
  std::fprintf(stderr, "simulated transport: %s\n", mistake);
  std::abort();
}

class SimulatedRead final : public BulkRead {
 public:
  // `read_` is a view of `buffer_`, which must therefore be declared, and so constructed, before
  // it.
  SimulatedRead(sim::UsbLink& link, uint8_t endpoint, size_t size)
      : link_(link), buffer_(size), read_{endpoint, buffer_} {}
  ~SimulatedRead() override { Require(!inFlight_, "a read was destroyed in flight"); }

  TransferStatus Submit() override {
    Require(!inFlight_, "a read was submitted twice");
    const sim::Status status = link_.Submit(read_);
    // A refused submit leaves the read idle, so it may be submitted again or destroyed without a
    // reap.
    inFlight_ = status == sim::Status::Ok;
    return ToTransferStatus(status);
  }

  // Cancelling does not end the flight: the read must still be reaped before it is submitted again
  // or destroyed.
  void Cancel() override { link_.Cancel(read_); }

  std::optional<TransferResult> Reap(std::chrono::milliseconds timeout) override {
    Require(inFlight_, "a read was reaped that is not in flight");
    constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24);
    // The cap keeps a huge timeout, such as the largest value of milliseconds, from overflowing
    // when it is added to the current time. When the wait runs out, the read stays in flight and
    // can be reaped later.
    if (link_.Await(sim::Now() + std::min(timeout, kLongestWait), &read_) == nullptr) return std::nullopt;
    inFlight_ = false;
    // The length counts whatever the status is, so a read that ended early still hands over the
    // bytes that arrived: 100 bytes in a buffer of 512 give a span of 100.
    return TransferResult{ToTransferStatus(read_.outcome->status), read_.buffer.first(read_.outcome->length)};
  }

 private:
  sim::UsbLink& link_;
  Bytes buffer_;
  sim::BulkIn read_;
  bool inFlight_ = false;
};

class SimulatedTransport final : public UsbTransport {
 public:
  SimulatedTransport(std::unique_ptr<sim::UsbLink> link, GrabPolicy policy) : link_(std::move(link)), policy_(policy) {}

  UsbIdentity Identity() const override {
    const sim::DeviceIdentity& identity = link_->Device().Identity();
    return {identity.vendorId, identity.productId, identity.revision};
  }

  GrabPolicy Policy() const override { return policy_; }

  int Control(const VenReqSetup& setup, std::span<uint8_t> data) override {
    return ToCount(link_->Control({setup.in, setup.request, setup.value, setup.index}, data));
  }

  int BulkWrite(uint8_t endpoint, std::span<const uint8_t> data) override {
    return ToCount(link_->Write(endpoint, data));
  }

  // The read keeps a reference to this transport's link, so it must be destroyed before the
  // transport.
  std::unique_ptr<BulkRead> NewRead(uint8_t endpoint, size_t size, ReadUse /*use*/) override {
    return std::make_unique<SimulatedRead>(*link_, endpoint, size);
  }

  TransferStatus ClearHalt(uint8_t endpoint) override { return ToTransferStatus(link_->ClearHalt(endpoint)); }

 private:
  std::unique_ptr<sim::UsbLink> link_;
  GrabPolicy policy_;
};

}  // namespace

HRESULT OpenSimulatedTransport(std::shared_ptr<sim::UsbDevice> device, GrabPolicy policy,
                               std::unique_ptr<UsbTransport>& transport) {
  auto link = std::make_unique<sim::UsbLink>(std::move(device));
  // On failure `transport` is left as it was. A device that is gone gives E_FAIL, and one that
  // cannot be claimed for another reason gives E_BUSY.
  if (!link->Claim()) return link->IsGone() ? E_FAIL : E_BUSY;
  transport = std::make_unique<SimulatedTransport>(std::move(link), policy);
  return S_OK;
}

}  // namespace orvex
