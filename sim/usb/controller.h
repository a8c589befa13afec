#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "sim/usb/handshake.h"
#include "sim/usb/memory.h"
#include "sim/usb/requests.h"
#include "sim/usb/usb_device.h"

namespace orvex::sim {

/// What tells one unit of a product from another.
struct UnitOptions {
  uint16_t revision = kCurrentRevision;
  std::string serialNumber = "OX260120120000SIM00000000000001";  ///< Empty for a unit without a factory record.
  bool becomesReady = true;                                      ///< Otherwise the self-check never succeeds.
  bool genuine = true;                                           ///< Otherwise the challenge is answered wrongly.
  std::string firmwareVersion = "3.1.0.20260120";                ///< Up to 16 characters, sent without an end mark.
};

/// The serial number of the `unit`th simulated device, counting from 1.
std::string SerialNumberOf(int unit);

enum class Store { Eeprom, DataArea, Flash };

/// The USB controller that cameras and accessories have in common: handshake and session, scrambled register access,
/// register lists, the memories, the event pipe and the small peripherals. Whatever is malformed gets a stall.
class Controller : public UsbDevice {
 public:
  Controller(DeviceIdentity identity, UnitOptions unit);

  /// Direct access to a memory. Both throw `std::out_of_range` past its end.
  Bytes Peek(Store store, size_t address, size_t length) const;
  void Poke(Store store, size_t address, ByteSpan data);

  /// Stalls every request that writes this register, alone or in a list; none to stop.
  void RefuseWritesTo(std::optional<uint16_t> address);

  /// Sends a record on the event pipe.
  void PostEvent(Bytes record);

 protected:
  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  Offer OnRead(uint8_t endpoint, TimePoint now) override;
  void OnReset() override;

  virtual uint16_t OnReadRegister(uint16_t address) = 0;
  virtual void OnWriteRegister(uint16_t address, uint16_t value) = 0;
  /// A register of a sensor that the host addresses directly.
  virtual void OnWriteSensor(uint16_t /*address*/, uint16_t /*value*/) {}
  /// The host starts or stops the data stream.
  virtual void OnRun(bool /*running*/) {}

  /// Whether a command without data has the form of this generation: the old one asks for a status byte.
  bool IsBareCommand(const Request& request) const;
  static Outcome Acknowledge(std::span<uint8_t> data);

  /// The key that scrambles register requests, once the self-check has set it.
  std::optional<uint16_t> Key() const { return state_.key; }

  /// Whether the host has switched the hardware event on.
  bool WantsEvent(uint16_t id) const { return state_.hardwareEvents.contains(id); }
  /// Records that nobody reads are lost, the oldest first.
  void QueueEvent(Bytes record);

  Memory& MemoryOf(Store store) { return memories_.at(store); }

 private:
  /// What does not outlast a loss of power.
  struct State {
    std::optional<uint16_t> key;
    std::optional<Challenge> challenge;
    bool session = false;
    uint16_t latchedRegister = 0;
    uint16_t heartbeat = 0;
    std::set<uint16_t> hardwareEvents;
    TimePoint guidingUntil;
    Bytes uart;
    std::deque<Bytes> events;
  };

  struct TaggedWrite {
    RegisterWrite write;
    bool toSensor;
  };

  Outcome OnQuery(const Request& request, std::span<uint8_t> data);
  Outcome OnCommand(const Request& request, ByteSpan data);
  Outcome OnSessionCommand(const Request& request);
  Outcome Answer(std::span<uint8_t> data);
  Outcome ReadMemory(Store store, size_t address, std::span<uint8_t> data);
  Outcome WriteMemory(Store store, size_t address, ByteSpan data);
  Outcome WriteList(ByteSpan list, bool tagged);
  Outcome WriteRegisters(std::span<const TaggedWrite> writes);
  void StoreFactoryRecords();
  bool IsLegacy() const { return Identity().revision < kCurrentRevision; }

  const UnitOptions unit_;
  std::map<Store, Memory> memories_;
  std::optional<uint16_t> refusedRegister_;
  State state_;
};

}  // namespace orvex::sim
