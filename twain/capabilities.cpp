/*
 * Answers capability requests of the TWAIN protocol from a table of entries, each with its
 * allowed, default and current items. CapTable::Handle finds the entry and Dispatch checks that it
 * permits the operation, then either builds a container in global memory or takes a new current
 * value from the one received. Items are kept in a fixed buffer in a native form, with floats for
 * FIX32, and ToWire and FromWire are the two ways between that form and the protocol's. What is
 * built belongs to the caller once its handle is in the Capability; nothing here frees it.
 */
#include "twain/capabilities.h"

#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

namespace orvex::twain {
namespace {

// The id under which the bit depth is kept, so that a lookup of the real id can be told from a stored one.
constexpr uint16_t kStoredBitDepthCap = 0x9002;

/// The characters of a text item before its NUL: a text of any length is kept as the shortest, STR32.
constexpr size_t kTextLength = sizeof(Str32) - 1;
/// One in FIX32, whose fraction counts 65536ths.
constexpr double kFix32One = 65536.0;

// Dispatch tests these bits before it acts, so an entry with kReadOnly refuses kMsgSet and
// kMsgReset. kMsgQuerySupport needs no bit and reports the mask itself.
constexpr uint32_t kReadOnly = kQcGet | kQcGetDefault | kQcGetCurrent;
constexpr uint32_t kReadWrite = kReadOnly | kQcSet | kQcReset;

// The buffer is zeroed first, so the bytes behind a short value are defined when an item is copied
// or widened.
Item U16(uint16_t value) {
  Item item{};
  std::memcpy(item.data(), &value, sizeof value);
  return item;
}

Item I16(int16_t value) { return U16(static_cast<uint16_t>(value)); }

// FIX32 items are kept as floats and become whole and fraction only in ToWire, so an entry of type
// kTyFix32 must be filled through here and not with a Fix32.
Item Float(float value) {
  Item item{};
  std::memcpy(item.data(), &value, sizeof value);
  return item;
}

// Longer text is cut so that the last byte of the zeroed buffer stays as its NUL.
Item Text(std::string_view text) {
  Item item{};
  std::memcpy(item.data(), text.data(), std::min(text.size(), item.size() - 1));
  return item;
}

// The arguments come as left, top, right, bottom but are stored with the top first. ToWire reads
// them back by position, with the left at 1 and the top at 0, so the two must change together.
Item FrameItem(float left, float top, float right, float bottom) {
  const std::array<float, 4> stored{top, left, right, bottom};
  Item item{};
  std::memcpy(item.data(), stored.data(), sizeof stored);
  return item;
}

// Compares codes as a range, so any type numbered between the two counts as text.
bool IsText(uint16_t type) { return type >= kTyStr32 && type <= kTyStr255; }

/// Writes one item in the protocol's form at `out`, which has room for `ItemSize`, or 4 bytes for a one-value.
void ToWire(uint16_t type, const Item& item, uint8_t* out, bool widen) {
  if (type == kTyFix32) {
    float value = 0;
    std::memcpy(&value, item.data(), sizeof value);
    const Fix32 fixed = ToFix32(value);
    std::memcpy(out, &fixed, sizeof fixed);
  } else if (type == kTyFrame) {
    std::array<float, 4> stored{};
    std::memcpy(stored.data(), item.data(), sizeof stored);
    const Frame frame{ToFix32(stored[1]), ToFix32(stored[0]), ToFix32(stored[2]), ToFix32(stored[3])};
    std::memcpy(out, &frame, sizeof frame);
  } else if (IsText(type)) {
    std::memcpy(out, item.data(), kTextLength);
    // The NUL is written here whatever the buffer holds, so a text of full length still ends.
    out[kTextLength] = 0;
  } else if (widen && ItemSize(type) < 4) {
    // 16-bit items are zero-extended into a one-value's 32-bit field.
    uint32_t value = 0;
    std::memcpy(&value, item.data(), ItemSize(type));
    std::memcpy(out, &value, sizeof value);
  } else {
    std::memcpy(out, item.data(), ItemSize(type));
  }
}

// The reverse of ToWire. It reads as many bytes as `type` asks for, so the caller must know that
// the block holds an item of that type; Dispatch compares the types first.
Item FromWire(uint16_t type, const uint8_t* in) {
  Item item{};
  if (type == kTyFix32) {
    Fix32 fixed{};
    std::memcpy(&fixed, in, sizeof fixed);
    return Float(FromFix32(fixed));
  }
  if (type == kTyFrame) {
    Frame frame{};
    std::memcpy(&frame, in, sizeof frame);
    return FrameItem(FromFix32(frame.left), FromFix32(frame.top), FromFix32(frame.right), FromFix32(frame.bottom));
  }
  if (IsText(type)) {
    std::memcpy(item.data(), in, kTextLength);
    item[kTextLength] = 0;
    return item;
  }
  std::memcpy(item.data(), in, ItemSize(type));
  return item;
}

// Text is equal up to its NUL, whatever bytes follow. Anything else is compared byte by byte, so
// floats must agree to the last bit; whole numbers such as 128.0 do after a trip through FIX32.
bool SameItem(uint16_t type, const Item& a, const Item& b) {
  if (IsText(type))
    return std::strncmp(reinterpret_cast<const char*>(a.data()), reinterpret_cast<const char*>(b.data()),
                        kTextLength) == 0;
  return std::memcmp(a.data(), b.data(), ItemSize(type)) == 0;
}

// Of equal items the first counts, so 2 in a list of 2, 2 is at index 0. An item that is not there
// gives the size of the list, one past its last index.
uint32_t FindItemIndex(const CapEntry& entry, const std::vector<Item>& list, const Item& item) {
  for (uint32_t index = 0; index < list.size(); ++index)
    if (SameItem(entry.itemType, list[index], item)) return index;
  return static_cast<uint32_t>(list.size());
}

/// A new moveable block of `bytes` filled by `fill`, or TWCC_LOWMEMORY.
template <typename Fill>
uint16_t Build(Capability& cap, uint16_t conType, size_t bytes, Fill fill) {
  // GHND gives moveable memory filled with zeros, so bytes that `fill` leaves alone are 0.
  HGLOBAL handle = GlobalAlloc(GHND, bytes);
  if (!handle) return kCcLowMemory;
  auto* block = static_cast<uint8_t*>(GlobalLock(handle));
  if (!block) {
    GlobalFree(handle);
    return kCcLowMemory;
  }
  fill(block);
  GlobalUnlock(handle);
  // The Capability is changed only from here on, after the block was filled and unlocked; when
  // memory runs out it keeps its old type and handle.
  cap.conType = conType;
  cap.container = handle;
  return kCcSuccess;
}

// The type takes two bytes and the value follows at offset 2. A 16-bit value is widened to four
// bytes, so it needs 6 of the 2 + 6 = 8 allocated; a frame needs 18 of 22.
uint16_t BuildOneValue(Capability& cap, uint16_t type, const Item& item) {
  return Build(cap, kConOneValue, ItemSize(type) + 6, [&](uint8_t* block) {
    std::memcpy(block, &type, sizeof type);
    ToWire(type, item, block + 2, true);
  });
}

// Builds an array or an enumeration; the two indices are written for an enumeration alone, so
// callers pass 0 for an array. Items stand one after another at their own size, not widened as in
// a one-value.
uint16_t BuildList(Capability& cap, uint16_t conType, const CapEntry& entry, std::span<const Item> items,
                   uint32_t currentIndex, uint32_t defaultIndex) {
  const uint32_t size = ItemSize(entry.itemType);
  const bool enumeration = conType == kConEnumeration;
  const size_t header = enumeration ? offsetof(Enumeration, items) : offsetof(Array, items);
  return Build(cap, conType, size * items.size() + header + 1, [&](uint8_t* block) {
    const uint32_t count = static_cast<uint32_t>(items.size());
    // The offsets of Array serve for both containers, which relies on both beginning with the item
    // type and the count.
    std::memcpy(block + offsetof(Array, itemType), &entry.itemType, sizeof entry.itemType);
    std::memcpy(block + offsetof(Array, numItems), &count, sizeof count);
    if (enumeration) {
      std::memcpy(block + offsetof(Enumeration, currentIndex), &currentIndex, sizeof currentIndex);
      std::memcpy(block + offsetof(Enumeration, defaultIndex), &defaultIndex, sizeof defaultIndex);
    }
    for (size_t index = 0; index < items.size(); ++index)
      ToWire(entry.itemType, items[index], block + header + index * size, false);
  });
}

// The fields of a range are 32 bits wide whatever the item type, hence the widening. The type must
// not be larger than four bytes, as ToWire writes straight into `value`; FIX32, which the ranges
// of the table use, fills it exactly.
uint32_t RangeValue(uint16_t type, const Item& item) {
  uint32_t value = 0;
  ToWire(type, item, reinterpret_cast<uint8_t*>(&value), true);
  return value;
}

// Takes `allowed` by position as low, high and step, the order in which the `range` helper of the
// constructor makes them. An entry with kConRange therefore needs three items there.
uint16_t BuildRange(Capability& cap, const CapEntry& entry) {
  return Build(cap, kConRange, sizeof(Range), [&](uint8_t* block) {
    const Range range{entry.itemType,
                      RangeValue(entry.itemType, entry.allowed[0]),
                      RangeValue(entry.itemType, entry.allowed[1]),
                      RangeValue(entry.itemType, entry.allowed[2]),
                      RangeValue(entry.itemType, entry.defaults[0]),
                      RangeValue(entry.itemType, entry.current[0])};
    std::memcpy(block, &range, sizeof range);
  });
}

// Serves the current and the default values: an array goes out whole, anything else as its first
// item. That item must exist, as at() throws on an empty list.
uint16_t BuildFrom(Capability& cap, const CapEntry& entry, const std::vector<Item>& list) {
  if (entry.currentContainer == kConArray) return BuildList(cap, kConArray, entry, list, 0, 0);
  return BuildOneValue(cap, entry.itemType, list.at(0));
}

// An enumeration and a range tell the host what may be chosen along with the current and default
// values. A one-value tells the current value alone: the count of transfers allows -1 and 1 to 25,
// but a get answers just -1 until another is set.
uint16_t CapGet(Capability& cap, const CapEntry& entry) {
  switch (entry.getContainer) {
    case kConArray: return BuildList(cap, kConArray, entry, entry.allowed, 0, 0);
    case kConEnumeration:
      return BuildList(cap, kConEnumeration, entry, entry.allowed,
                       FindItemIndex(entry, entry.allowed, entry.current[0]),
                       FindItemIndex(entry, entry.allowed, entry.defaults[0]));
    case kConRange: return BuildRange(cap, entry);
    default: return BuildOneValue(cap, entry.itemType, entry.current[0]);
  }
}

// The current items start as a copy of the defaults. Only an array keeps its container for current
// and default requests; enumerations and ranges answer those with a one-value.
CapEntry Entry(uint16_t id, uint16_t type, uint16_t getContainer, uint32_t operations, std::vector<Item> allowed,
               const std::vector<Item>& defaults) {
  const uint16_t current = getContainer == kConArray ? kConArray : kConOneValue;
  return {id, type, getContainer, current, operations, std::move(allowed), defaults, defaults};
}

// This list is what the host is told, while the entries in the constructor are what gets answered,
// so a new capability has to be added to both. The bit depth stands here under its real id, not
// the one it is stored under.
constexpr std::array<uint16_t, 35> kSupportedCaps{kCapSupportedCaps,
                                                  kCapPixelFlavor,
                                                  kCapXferMech,
                                                  kCapPlanarChunky,
                                                  kCapCompression,
                                                  kCapPhysicalWidth,
                                                  kCapPhysicalHeight,
                                                  kCapMinimumHeight,
                                                  kCapMinimumWidth,
                                                  kCapUnits,
                                                  kCapDeviceOnline,
                                                  kCapAutoFeed,
                                                  kCapFeederLoaded,
                                                  kCapAutoBright,
                                                  kCapBrightness,
                                                  kCapContrast,
                                                  kCapHighlight,
                                                  kCapOrientation,
                                                  kCapShadow,
                                                  kCapBitDepth,
                                                  kCapPixelType,
                                                  kCapBitDepthReduction,
                                                  kCapBitOrder,
                                                  kCapHalftones,
                                                  kCapThreshold,
                                                  kCapFrames,
                                                  kCapMaxFrames,
                                                  kCapXNativeResolution,
                                                  kCapYNativeResolution,
                                                  kCapXferCount,
                                                  kCapImageFileFormat,
                                                  kCapUndefinedImageSize,
                                                  kCapIndicators,
                                                  kCapUiControllable,
                                                  kCapSupportedSizes};

}  // namespace

// All text types have the size of STR32, the one form in which text is kept. The default covers
// the 16-bit types and the boolean, and any unknown type as well.
uint32_t ItemSize(uint16_t type) {
  switch (type) {
    case kTyInt8:
    case kTyUint8: return 1;
    case kTyInt32:
    case kTyUint32:
    case kTyFix32: return 4;
    case kTyFrame: return 16;
    case kTyStr32:
    case kTyStr64:
    case kTyStr128:
    case kTyStr255: return sizeof(Str32);
    default: return 2;
  }
}

Fix32 ToFix32(float value) {
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): hosts have always been told -1000.0 as whole -1000 and fraction 1
  const auto fixed = static_cast<int32_t>(static_cast<double>(value) * kFix32One + 0.5);
  return {static_cast<int16_t>(fixed >> 16), static_cast<uint16_t>(fixed & 0xFFFF)};
}

// Whole -1000 with fraction 1 still comes back as -1000.0, since 1/65536 is less than half the
// distance between floats of that size. A host can therefore send back the value it was given and
// SameItem will match it.
float FromFix32(Fix32 value) { return static_cast<float>(value.whole) + static_cast<float>(value.frac / kFix32One); }

CapTable::CapTable() {
  const Item yes = U16(1);
  const Item no = U16(0);
  std::vector<Item> supported;
  supported.reserve(kSupportedCaps.size());
  for (const uint16_t id : kSupportedCaps) supported.push_back(U16(id));
  // -1 and 1 to 25, which makes 26 values; 0 is left out, so setting it is refused.
  std::vector<Item> counts{I16(-1)};
  for (int16_t count = 1; count <= 25; ++count) counts.push_back(I16(count));
  const auto range = [](float low, float high, float step) {
    return std::vector<Item>{Float(low), Float(high), Float(step)};
  };
  // The bottom of the frame is the physical height, as nothing else gives one.
  const Item frame = FrameItem(0.0f, 0.0f, 11.0f, 11.0f);
  entries_ = {
      Entry(kCapSupportedCaps, kTyUint16, kConArray, kReadOnly, supported, supported),
      Entry(kCapPixelFlavor, kTyUint16, kConEnumeration, kReadWrite, {U16(0), U16(1)}, {U16(0)}),
      Entry(kCapXferMech, kTyUint16, kConEnumeration, kReadWrite, {U16(0), U16(1), U16(2)}, {U16(0)}),
      Entry(kCapPlanarChunky, kTyUint16, kConEnumeration, kReadOnly, {U16(0)}, {U16(0)}),
      Entry(kCapCompression, kTyUint16, kConEnumeration, kReadWrite, {U16(0)}, {U16(0)}),
      Entry(kCapMinimumWidth, kTyFix32, kConOneValue, kReadOnly, {Float(1.0f)}, {Float(1.0f)}),
      Entry(kCapMinimumHeight, kTyFix32, kConOneValue, kReadOnly, {Float(1.0f)}, {Float(1.0f)}),
      Entry(kCapPhysicalWidth, kTyFix32, kConOneValue, kReadOnly, {Float(8.5f)}, {Float(8.5f)}),
      Entry(kCapPhysicalHeight, kTyFix32, kConOneValue, kReadOnly, {Float(11.0f)}, {Float(11.0f)}),
      Entry(kCapUnits, kTyUint16, kConEnumeration, kReadWrite, {U16(0), U16(1), U16(5)}, {U16(0)}),
      Entry(kCapDeviceOnline, kTyBool, kConOneValue, kReadOnly, {yes, no}, {yes}),
      Entry(kCapAutoFeed, kTyBool, kConOneValue, kReadOnly, {yes, no}, {no}),
      Entry(kCapFeederLoaded, kTyBool, kConOneValue, kReadOnly, {no, yes}, {no}),
      Entry(kCapAutoBright, kTyBool, kConOneValue, kReadWrite, {yes, no}, {no}),
      Entry(kCapBrightness, kTyFix32, kConRange, kReadWrite, range(-1000.0f, 1000.0f, 1000.0f), {Float(0.0f)}),
      Entry(kCapContrast, kTyFix32, kConRange, kReadWrite, range(-1000.0f, 1000.0f, 1000.0f), {Float(0.0f)}),
      Entry(kCapHighlight, kTyFix32, kConRange, kReadWrite, range(0.0f, 255.0f, 1.0f), {Float(128.0f)}),
      Entry(kCapOrientation, kTyUint16, kConEnumeration, kReadWrite, {U16(0)}, {U16(0)}),
      Entry(kCapShadow, kTyFix32, kConRange, kReadWrite, range(0.0f, 255.0f, 1.0f), {Float(128.0f)}),
      Entry(kStoredBitDepthCap, kTyUint16, kConEnumeration, kReadWrite, {U16(24)}, {U16(24)}),
      Entry(kCapPixelType, kTyUint16, kConEnumeration, kReadWrite, {U16(2), U16(2)}, {U16(2)}),
      Entry(kCapBitDepthReduction, kTyUint16, kConEnumeration, kReadWrite, {U16(0), U16(1), U16(3)}, {U16(0)}),
      Entry(kCapBitOrder, kTyUint16, kConEnumeration, kReadOnly, {U16(1), U16(0)}, {U16(1)}),
      Entry(kCapThreshold, kTyFix32, kConRange, kReadWrite, range(0.0f, 255.0f, 1.0f), {Float(128.0f)}),
      Entry(kCapHalftones, kTyStr32, kConEnumeration, kReadWrite, {Text("FLOYD/STEINBURG"), Text("ORDERED")},
            {Text("FLOYD/STEINBURG")}),
      Entry(kCapFrames, kTyFrame, kConOneValue, kReadWrite, {frame}, {frame}),
      Entry(kCapMaxFrames, kTyUint16, kConOneValue, kReadOnly, {U16(1)}, {U16(1)}),
      Entry(kCapXNativeResolution, kTyFix32, kConOneValue, kReadOnly, {Float(100.0f)}, {Float(100.0f)}),
      Entry(kCapYNativeResolution, kTyFix32, kConOneValue, kReadOnly, {Float(100.0f)}, {Float(100.0f)}),
      Entry(kCapXferCount, kTyInt16, kConOneValue, kReadWrite, counts, {I16(-1)}),
      Entry(kCapImageFileFormat, kTyUint16, kConEnumeration, kReadWrite, {U16(kFileFormatBmp)}, {U16(kFileFormatBmp)}),
      Entry(kCapUndefinedImageSize, kTyBool, kConOneValue, kReadWrite, {no, yes}, {no}),
      Entry(kCapIndicators, kTyBool, kConOneValue, kReadWrite, {yes, no}, {yes}),
      Entry(kCapUiControllable, kTyBool, kConOneValue, kReadOnly, {yes, no}, {yes}),
      Entry(kCapSupportedSizes, kTyUint16, kConEnumeration, kReadWrite, {U16(3)}, {U16(3)}),
  };
}

uint16_t CapTable::Handle(uint16_t msg, Capability& cap, uint16_t protocolMajor, uint16_t protocolMinor,
                          uint16_t& condition) {
  const uint16_t wanted = cap.cap == kCapBitDepth ? kStoredBitDepthCap : cap.cap;
  CapEntry* entry = nullptr;
  for (CapEntry& candidate : entries_)
    if (candidate.capId == wanted) entry = &candidate;
  if (!entry) {
    condition = kCcCapUnsupported;
    return kRcFailure;
  }
  // Every way out of Dispatch sets `condition`, so the test below looks at the outcome of this
  // request and not at a value left by the caller.
  const uint16_t rc = Dispatch(msg, *entry, cap, condition);
  // Hosts of protocol 1.5 and older know no condition code beyond the bad destination.
  if (protocolMajor <= 1 && protocolMinor <= 5 && condition > kCcBadDest) condition = kCcBadCap;
  return rc;
}

// Carries out one message on one entry. The return code says whether it worked and `condition` why
// not; containers go out through `cap`, and a successful kMsgSet leaves `cap` as it was.
uint16_t CapTable::Dispatch(uint16_t msg, CapEntry& entry, Capability& cap, uint16_t& condition) {
  const auto allows = [&](uint32_t operation) {
    if (entry.operations & operation) return true;
    condition = kCcCapBadOperation;
    return false;
  };
  const auto built = [&](uint16_t code) {
    condition = code;
    return code == kCcSuccess ? kRcSuccess : kRcFailure;
  };
  switch (msg) {
    case kMsgGet:
      if (!allows(kQcGet)) return kRcFailure;
      return built(CapGet(cap, entry));
    case kMsgGetCurrent:
      if (!allows(kQcGetCurrent)) return kRcFailure;
      return built(BuildFrom(cap, entry, entry.current));
    case kMsgGetDefault:
      if (!allows(kQcGetDefault)) return kRcFailure;
      return built(BuildFrom(cap, entry, entry.defaults));
    case kMsgReset:
      if (!allows(kQcReset)) return kRcFailure;
      // Copied item by item up to the shorter of the two lists. The reply then carries the
      // defaults, which are the current values by now.
      for (size_t index = 0; index < entry.current.size() && index < entry.defaults.size(); ++index)
        entry.current[index] = entry.defaults[index];
      return built(BuildFrom(cap, entry, entry.defaults));
    case kMsgQuerySupport: {
      Item operations{};
      // The mask has four bytes and goes out as a UINT32, whatever the type of the entry.
      std::memcpy(operations.data(), &entry.operations, sizeof entry.operations);
      return built(BuildOneValue(cap, kTyUint32, operations));
    }
    case kMsgSet: {
      if (!allows(kQcSet)) return kRcFailure;
      // Set in advance, so that each refusal below reports a bad value; a match replaces it with
      // success.
      condition = kCcBadValue;
      // Only a one-value can be read as one: an enumeration's count is not a value.
      if (cap.conType != kConOneValue || !cap.container) return kRcFailure;
      const auto* block = static_cast<const uint8_t*>(GlobalLock(cap.container));
      if (!block) return kRcFailure;
      uint16_t type = 0;
      std::memcpy(&type, block, sizeof type);
      // Decoded only if the types agree, as the type decides how many bytes are read. The item is
      // a copy, so the block can be unlocked before the types are tested for the refusal, and it
      // is unlocked on either path. The container is not freed here.
      const Item item = type == entry.itemType ? FromWire(type, block + 2) : Item{};
      GlobalUnlock(cap.container);
      if (type != entry.itemType) return kRcFailure;
      for (const Item& allowed : entry.allowed) {
        if (SameItem(entry.itemType, allowed, item)) {
          // Keeps the item from the table rather than the one received, so later comparisons with
          // the allowed items match exactly, down to the bytes behind a text's NUL.
          entry.current[0] = allowed;
          condition = kCcSuccess;
          return kRcSuccess;
        }
      }
      return kRcFailure;
    }
    default: condition = kCcCapBadOperation; return kRcFailure;
  }
}

}  // namespace orvex::twain
