#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "sdk/device/cam.h"
#include "sdk/usb/reg_list.h"
#include "sdk/usb/usb_backend.h"

namespace orvex {

/// A device's handle and the vendor requests that everything else is made of: register access, register lists and
/// block transfers. Each of them holds the device lock from its first request to its last.
class UsbLink : public Cam {
 public:
  /// Whether a request that gets no answer is counted in `UsbCounters::failedRequests`.
  enum class Failures { Count, Ignore };

  /// Opens the handle, and nothing more. S_OK when it is open already.
  HRESULT NewHandle();
  bool HasHandle() const { return hasHandle_; }
  bool bIsOpen() const override { return hasHandle_ && SUCCEEDED(OpenResult()); }

  const std::string& Id() const { return id_; }
  /// Zero until the handle has been opened.
  const UsbIdentity& Identity() const { return identity_; }
  bool IsBootDevice() const override;
  bool bIsNewProtocol() const;

  Clock& GetClock() const { return backend_->GetClock(); }
  void Sleep(uint32_t milliseconds) const;

  // Vendor requests. The first two return the number of bytes moved.
  int VenReq(const VenReqSetup& setup, std::span<uint8_t> data = {}, Failures failures = Failures::Count);
  int VenReqOut(const VenReqSetup& setup, std::span<const uint8_t> data, Failures failures = Failures::Count);
  /// An OUT request that fails unless the device takes all of `data`.
  HRESULT SendWhole(const VenReqSetup& setup, std::span<const uint8_t> data);
  /// An OUT request without data.
  HRESULT Command(uint8_t request, uint16_t value = 0, uint16_t index = 0);
  /// An IN request that fails unless it fills all of `reply`.
  HRESULT Query(uint8_t request, uint16_t value, uint16_t index, std::span<uint8_t> reply,
                Failures failures = Failures::Count);
  /// The same for a reply of one big-endian word. `word` is unchanged on failure.
  HRESULT QueryWord(uint8_t request, uint16_t value, uint16_t index, uint16_t& word,
                    Failures failures = Failures::Count);
  /// A request without data in the form that the device's generation expects.
  HRESULT VenWrite(uint8_t request, uint16_t index, uint16_t value);
  int RawVenReq(VenReqSetup setup, bool scramble, std::span<uint8_t> data) override;

  // Registers. A list ends at its first failure.
  /// `word` as it travels in a register request.
  uint16_t Scramble(uint16_t word) const { return word ^ key_; }
  /// `value` is unchanged on failure.
  HRESULT ReadRegister(uint16_t address, uint16_t& value);
  HRESULT Write(RegPair pair);
  /// Writes the low 16 bits of `value`.
  HRESULT Write(uint16_t address, uint64_t value) { return Write({address, value}); }
  HRESULT Write(Send how, const RegList& list);
  HRESULT WriteRegTable(const RegList& list) { return Write(Send::Singles, list); }
  HRESULT bWriteRegBulk(const RegList& list) { return Write(Send::Pairs, list); }
  HRESULT bWriteHwBulk(const RegList& list) { return Write(Send::Triples, list); }
  /// Writes a register of a sensor that is addressed directly.
  HRESULT WriteSensor(uint16_t address, uint16_t value);
  HRESULT bReadFPGA(uint16_t address, uint16_t& value);

  // The data area, which holds the defect block. Both return the number of bytes moved.
  int bDPRead(uint32_t address, std::span<uint8_t> buffer);
  int bDPWrite(uint32_t address, std::span<const uint8_t> data);

 protected:
  UsbLink(std::string_view id, const Model* model, const Implcfg* config);

  /// Null while the device is closed. A copy keeps the device open, for work that is done without the device lock.
  std::shared_ptr<UsbTransport> Transport() const;
  void DropHandle();
  void SetSessionWord(uint16_t word);

  // Block transfers in requests of 4096 bytes, with the address in value and index. A short reply ends them.
  int ReadBlocks(const char* name, uint8_t request, uint32_t address, std::span<uint8_t> buffer);
  int WriteBlocks(const char* name, uint8_t request, uint32_t address, std::span<const uint8_t> data);

  std::atomic<uint32_t> failedRequests_{0};

 private:
  HRESULT WriteSingles(std::span<const HwTriple> steps);
  HRESULT WritePairs(std::span<const HwTriple> steps);
  HRESULT WriteTriples(std::span<const HwTriple> steps);
  HRESULT SendInChunks(uint8_t request, std::span<const uint8_t> data, size_t chunkSize);

  const std::shared_ptr<UsbBackend> backend_;
  const std::string id_;
  std::shared_ptr<UsbTransport> transport_;
  std::atomic<bool> hasHandle_{false};
  UsbIdentity identity_;
  std::atomic<uint16_t> key_;
};

}  // namespace orvex
