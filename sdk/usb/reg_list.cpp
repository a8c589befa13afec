#include "sdk/usb/reg_list.h"

namespace orvex {
namespace {

/// Byte `index` of the low `bits` bits of `value`.
uint8_t ByteOf(uint64_t value, int bits, int index) {
  return static_cast<uint8_t>((value & ((uint64_t{1} << bits) - 1)) >> (8 * index));
}

}  // namespace

RegList& RegList::Push(uint16_t tag, RegPair pair) {
  steps_.push_back({pair.address == kTagWait ? kTagWait : tag, pair.address, pair.value});
  return *this;
}

RegList& RegList::Add(RegPair pair) { return Push(kTagFpga, pair); }

RegList& RegList::Add(Reg32 halves, uint64_t value) { return Add(halves.high, value >> 16).Add(halves.low, value); }

RegList& RegList::Add(PortReg first, uint64_t value, int bits) {
  for (int i = 0; 8 * i < bits; ++i) {
    Add(PortReg{first.port, static_cast<uint8_t>(first.offset + i)}.Set(ByteOf(value, bits, i)));
  }
  return *this;
}

RegList& RegList::Sensor(uint16_t first, uint64_t value, int bits) {
  for (int i = 0; 8 * i < bits; ++i) Push(kTagSensor, {static_cast<uint16_t>(first + i), ByteOf(value, bits, i)});
  return *this;
}

RegList& RegList::Append(std::span<const RegPair> pairs) {
  for (const RegPair pair : pairs) Push(kTagFpga, pair);
  return *this;
}

RegList& RegList::Append(std::span<const HwTriple> steps) {
  steps_.insert(steps_.end(), steps.begin(), steps.end());
  return *this;
}

RegList& RegList::AppendSensor(std::span<const RegPair> pairs) {
  for (const RegPair pair : pairs) Push(kTagSensor, pair);
  return *this;
}

}  // namespace orvex
