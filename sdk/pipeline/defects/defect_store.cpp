/*
 * Holds a camera's defect tables and repairs frames with them. `Load` reads the defect area from
 * the device and decodes it, `Repair` compiles the table that fits a frame into a plan and applies
 * it. `Write` encodes a caller's positions for the device without touching the loaded tables, so
 * reading them back takes `Clear` and another `Load`. One mutex guards tables, tail, offsets and
 * plan; device calls are made outside it, so they do not hold up frame repair. Whatever changes
 * the tables or offsets also resets the plan.
 */
#include "sdk/pipeline/defects/defect_store.h"

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/device/cam.h"
#include "sdk/pipeline/serial_number.h"

namespace orvex {
namespace {

constexpr const char* kWriteName = "WrDefect";
constexpr uint32_t kUsualAreaLength = 8192;
constexpr uint32_t kMostPositions = 0xFFFFF;

/// Network and frame-grabber cameras keep the tables in this zone of their flash, if they have it.
constexpr uint8_t kDefectZone = 1;
constexpr uint32_t kFlashPollMs = 100;
constexpr int kErasePolls = 200;
constexpr int kWritePolls = 100;

uint32_t RoundUp(size_t length, int unit) {
  const auto step = static_cast<size_t>(unit);
  return static_cast<uint32_t>((length + step - 1) / step * step);
}

}  // namespace

void DefectStore::ReadIspOffsets() {
  std::vector<int16_t> offsets = device_.bIspOffset();
  const std::lock_guard lock(mutex_);
  ispOffsets_ = std::move(offsets);
  plan_ = {};
}

HRESULT DefectStore::Load() {
  // The lock ends with this statement, before the device is read. A failed load leaves `tables_`
  // empty, so a later call tries again; only decoded tables lead to `S_FALSE`.
  if (const std::lock_guard lock(mutex_); tables_) return S_FALSE;

  Bytes area;
  // A partial or failed read is treated as an empty area, which `DecodeDefectTables` refuses, so
  // the call ends in `E_FAIL`.
  if (const int length = device_.bReadDefectBlock(area); length != static_cast<int>(area.size())) area.clear();
  if (!area.empty()) LOG_DEBUG("OnReadDefect", "eepromlength = %u", static_cast<unsigned>(area.size()));
  const DefectAreaTail tail = model_.IsUsb() ? DecodeDefectAreaTail(area) : DefectAreaTail{};
  // The tail needs only the block's length, so the reserved area and the serial number are taken
  // up even when the tables themselves turn out to be damaged.
  if (tail.reservedLength != 0) device_.SetReservedEeprom(tail.reservedLength, tail.reservedAddress);
  device_.PutDeviceData(area);

  const std::lock_guard lock(mutex_);
  // An area that could not be read says nothing about the serial number.
  if (!tail.bytes.empty()) tail_ = tail;
  tables_ = DecodeDefectTables(area, model_.defectnum);
  plan_ = {};
  if (!tables_) return E_FAIL;
  LogTables();
  return S_OK;
}

void DefectStore::Clear() {
  LOG_DEBUG("DefectClear");
  const std::lock_guard lock(mutex_);
  // The tail and the offsets stay: `Serial` goes on answering, and a later `Write` still has the
  // records to put behind its block.
  tables_.reset();
  plan_ = {};
}

HRESULT DefectStore::Write(const DefectTables* tables, uint32_t length) {
  if (length == 0) length = kUsualAreaLength;
  if (length > kLargestDefectArea) {
    LOG_ERROR(kWriteName, "bad length, %u", length);
    return E_INVALIDARG;
  }
  LOG_DEBUG(kWriteName, "length = %u", length);

  // Without positions every table is written empty: a block without tables could not be read back.
  std::vector<std::span<const OrvexPoint>> lists(model_.defectnum);
  const uint32_t count = tables ? tables->count : 0;
  if (count != 0 && count != lists.size()) {
    LOG_ERROR(kWriteName, "bad num, %hu", static_cast<uint16_t>(count));
    return E_INVALIDARG;
  }
  for (size_t table = 0; table < count; ++table) {
    const DefectList* list = std::span(std::data(tables->lists), count)[table];
    if (!list || list->count > kMostPositions) return E_INVALIDARG;
    lists[table] = {std::data(list->pixels), list->count};
    const Rect frame = Rect::FromSize(SizeOf(HasDualTables() && table > 0 ? (table - 1) / 2 : table));
    for (const auto [x, y] : lists[table]) {
      if (frame.Contains(x, y)) continue;
      LOG_ERROR(kWriteName, "bad, %u, %u", static_cast<unsigned>(x), static_cast<unsigned>(y));
      return E_INVALIDARG;
    }
  }

  std::optional<Bytes> block = EncodeDefectTables(lists, length);
  if (!block) return E_OUTOFMEMORY;
  std::unique_lock lock(mutex_);
  Bytes tail = tail_.bytes;
  lock.unlock();
  // With no records from `Load`, a zero-filled serial field is used, since `DecodeDefectAreaTail`
  // wants a whole field behind the block.
  tail.resize(std::max(tail.size(), kSerialFieldBytes));
  if (block->size() + tail.size() > length) {
    LOG_ERROR(kWriteName, "length overflow, %u", static_cast<unsigned>(block->size()));
    return E_OUTOFMEMORY;
  }

  // The flash zone gets the block alone. The tail, though counted against `length` above, goes
  // only behind a block written with `bWriteDefect`.
  if (!model_.IsUsb() && device_.bRwcFlash(FlashWord(FlashAction::ZoneSize, kDefectZone), 0, 0, nullptr) > 0) {
    return WriteToFlash(std::move(*block));
  }
  block->insert(block->end(), tail.begin(), tail.end());
  const int result = device_.bWriteDefect(*block);
  LOG_DEBUG(kWriteName, "hr = 0x%08x", static_cast<unsigned>(result));
  return result;
}

std::string DefectStore::Serial() const {
  const std::lock_guard lock(mutex_);
  return tail_.serial;
}

std::optional<std::vector<std::vector<OrvexPoint>>> DefectStore::Positions() const {
  const std::lock_guard lock(mutex_);
  if (!tables_) return std::nullopt;
  std::vector<std::vector<OrvexPoint>> positions;
  for (const DefectTable& table : *tables_) {
    auto& points = positions.emplace_back();
    for (const DefectPixel& pixel : table) points.push_back({pixel.x, pixel.y});
  }
  return positions;
}

void DefectStore::Repair(uint8_t* samples, const DefectFrame& frame) {
  const std::lock_guard lock(mutex_);
  // The lock is held from compiling through applying, so the tables cannot change under a plan in
  // use. Without tables the frame is left as it is; `Compile` reads `tables_` unchecked and relies
  // on that.
  if (tables_) plan_.Get(frame, [&] { return Compile(frame); }).Apply(samples, frame.format);
}

Size DefectStore::SizeOf(size_t resolution) const {
  if (resolution >= model_.previewCount) return {};
  const ResolutionRecord& record = model_.resolutionTable[resolution];
  return {static_cast<int32_t>(record.width), static_cast<int32_t>(record.height)};
}

DefectPlan DefectStore::Compile(const DefectFrame& frame) const {
  size_t index = frame.resolution;
  // With dual tables, table 0 serves resolution 0 and each later resolution has two: resolution 2
  // uses table 3, or table 4 when `skip` is set.
  if (HasDualTables() && index > 0) index = 2 * index - (frame.skip ? 0 : 1);
  if (index >= tables_->size()) return {};
  DefectTable table = (*tables_)[index];

  // A device lists one pair of offsets for all tables, one for each table, or one for each resolution.
  std::optional<size_t> pair;
  // The last match wins. With 3 resolutions and 5 tables, 6 numbers are pairs by resolution, 10
  // are pairs by table, and 2 are a single pair. A count that matches nothing leaves `pair` unset,
  // and the table is not shifted.
  if (ispOffsets_.size() == 2 * size_t{model_.previewCount}) pair = frame.resolution;
  if (ispOffsets_.size() == 2 * tables_->size()) pair = index;
  if (ispOffsets_.size() == 2) pair = 0;
  const bool shifted = !frame.isp && pair && (ispOffsets_[2 * *pair] != 0 || ispOffsets_[2 * *pair + 1] != 0);
  if (shifted) {
    table = ShiftDefectTable(std::move(table), ispOffsets_[2 * *pair], ispOffsets_[2 * *pair + 1],
                             SizeOf(frame.resolution));
  }

  const Rect& area = frame.area;
  LOG_DEBUG("CalDefect", "cnt = %d, res = %hu, idx = %hu, raw = %d, roi = [%d, %d, %d, %d]",
            static_cast<int>(table.size()), uint16_t{frame.resolution}, static_cast<uint16_t>(index), shifted,
            area.left, area.top, area.right, area.bottom);
  // In a mosaic the nearest sample of the same colour is two pixels away; a direct neighbour would
  // mix colours.
  const bool mosaic = !model_.IsMono() && !IsYuv(frame.format) && frame.format != PixelFormat::Rgb888;
  DefectPlan plan(table, area, mosaic ? 2 : 1);
  LOG_DEBUG("CalDefect", "ok, %d", static_cast<int>(plan.Count()));
  return plan;
}

void DefectStore::LogTables() const {
  if (!HasPrivateFlag(PrivateFlag::kLogDefect)) return;
  for (size_t index = 0; index < tables_->size(); ++index) {
    const DefectTable& table = (*tables_)[index];
    if (table.empty()) continue;
    const bool reduced = HasDualTables() && index > 0;
    const Size size = SizeOf(reduced ? (index + 1) / 2 : index);
    const char* readout = !reduced ? "" : index % 2 != 0 ? ", Bin" : ", Skip";
    LOG_VERBOSE("OnReadDefect", "defect, %d, %d x %d%s", static_cast<int>(table.size()), size.width, size.height,
                readout);
    for (const DefectPixel& pixel : table) LOG_VERBOSE("OnReadDefect", "xy = %hd, %hd", pixel.x, pixel.y);
  }
}

HRESULT DefectStore::WriteToFlash(Bytes block) {
  const int writeUnit = device_.bRwcFlash(FlashWord(FlashAction::BlockSize), 0, 0, nullptr);
  const int eraseUnit = device_.bRwcFlash(FlashWord(FlashAction::EraseUnit), 0, 0, nullptr);
  RETURN_IF_FAILED(std::min(writeUnit, eraseUnit));
  if (writeUnit == 0 || eraseUnit == 0) return E_UNEXPECTED;
  // With an erase unit of 4096 and a write unit of 256, a block of 5000 bytes erases 8192 and
  // writes 5120. The block is padded to the write total so that the last step has a full unit to
  // read.
  const uint32_t eraseTotal = RoundUp(block.size(), eraseUnit);
  const uint32_t writeTotal = RoundUp(block.size(), writeUnit);
  LOG_DEBUG(kWriteName, "flash, rwblock = %d, eblock = %d, etotal = %u, rwtotal = %u", writeUnit, eraseUnit, eraseTotal,
            writeTotal);
  block.resize(writeTotal);

  const auto eraseStep = static_cast<uint32_t>(eraseUnit);
  // The whole range is erased before the first write. An error or timeout in either loop returns
  // at once and undoes nothing.
  for (uint32_t address = 0; address < eraseTotal; address += eraseStep) {
    RETURN_IF_FAILED(AwaitFlash(kErasePolls, "erase"));
    RETURN_IF_FAILED(device_.bRwcFlash(FlashWord(FlashAction::Erase, kDefectZone), address, eraseStep, nullptr));
  }
  const auto writeStep = static_cast<uint32_t>(writeUnit);
  for (uint32_t address = 0; address < writeTotal; address += writeStep) {
    RETURN_IF_FAILED(AwaitFlash(kWritePolls, "write"));
    RETURN_IF_FAILED(
        device_.bRwcFlash(FlashWord(FlashAction::Write, kDefectZone), address, writeStep, &block[address]));
  }
  LOG_DEBUG(kWriteName, "ok");
  return S_OK;
}

HRESULT DefectStore::AwaitFlash(int polls, const char* activity) {
  for (int poll = 0; poll < polls; ++poll) {
    const int busy = device_.bRwcFlash(FlashWord(FlashAction::Busy, kDefectZone), 0, 0, nullptr);
    // Zero is returned as success and a negative value as the error; a positive one means busy.
    // Erasing gets 200 polls of 100 ms, about 20 seconds, and writing half of that.
    if (busy <= 0) return busy;
    clock_.SleepMs(kFlashPollMs);
  }
  LOG_ERROR(kWriteName, "%s timeout", activity);
  return RPC_E_TIMEOUT;
}

}  // namespace orvex
