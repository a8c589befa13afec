#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace orvex {

/// One register write, as it travels in a list of pairs.
struct RegPair {
  uint16_t address = 0;
  uint16_t value = 0;

  /// Keeps the low 16 bits of a computed value, as the register does.
  constexpr RegPair(uint16_t to, std::integral auto content) : address(to), value(static_cast<uint16_t>(content)) {}
  friend bool operator==(const RegPair&, const RegPair&) = default;
};

/// One step of a list of triples, which the device works through by itself.
struct HwTriple {
  uint16_t tag = 0;
  uint16_t address = 0;
  uint16_t value = 0;

  friend bool operator==(const HwTriple&, const HwTriple&) = default;
};

inline constexpr uint16_t kTagFpga = 0x02BA;    ///< Writes an FPGA register.
inline constexpr uint16_t kTagSensor = 0x0134;  ///< Writes a register of the sensor on its own bus.
inline constexpr uint16_t kTagWait = 0xFFFF;    ///< Also the address of a wait.

/// The entry of a register table that waits.
constexpr RegPair WaitMs(uint16_t milliseconds) { return {kTagWait, milliseconds}; }

/// Two registers that hold the halves of one number. The high half is written first.
struct Reg32 {
  uint16_t high = 0;
  uint16_t low = 0;
};

/// A sensor register behind an FPGA port, which takes its offset in the high byte and its content in the low byte.
struct PortReg {
  uint16_t port = 0;
  uint8_t offset = 0;

  /// The write of the low byte of `content`.
  constexpr RegPair Set(uint64_t content) const { return {port, uint64_t{offset} << 8 | (content & 0xFF)}; }
};

/// How a list reaches the device.
enum class Send : uint8_t {
  Singles,  ///< A scrambled request for each write; the host waits.
  Pairs,    ///< One request for all writes up to a wait; the host waits. For FPGA registers only.
  Triples,  ///< One request for everything; the device waits.
};

/// An ordered list of register writes and waits, independent of how it is sent.
class RegList {
 public:
  RegList() = default;
  RegList(std::initializer_list<RegPair> pairs) { Append(std::span(pairs)); }
  explicit RegList(std::span<const RegPair> pairs) { Append(pairs); }

  RegList& Add(RegPair pair);
  RegList& Add(uint16_t address, uint64_t value) { return Add({address, value}); }
  RegList& Add(Reg32 halves, uint64_t value);
  /// The low `bits` bits of `value` into consecutive sensor registers, lowest byte first.
  RegList& Add(PortReg first, uint64_t value, int bits = 8);
  /// The same for a sensor that is addressed directly.
  RegList& Sensor(uint16_t first, uint64_t value, int bits = 8);
  RegList& Wait(uint16_t milliseconds) { return Add(WaitMs(milliseconds)); }

  RegList& Append(std::span<const RegPair> pairs);
  RegList& Append(std::span<const HwTriple> steps);
  RegList& Append(const RegList& other) { return Append(other.Steps()); }
  /// A table of directly addressed sensor registers and waits.
  RegList& AppendSensor(std::span<const RegPair> pairs);

  std::span<const HwTriple> Steps() const { return steps_; }
  friend bool operator==(const RegList&, const RegList&) = default;

 private:
  RegList& Push(uint16_t tag, RegPair pair);

  std::vector<HwTriple> steps_;
};

}  // namespace orvex
