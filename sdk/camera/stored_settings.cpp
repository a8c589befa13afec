/*
 * Keeps the chosen sizes, the binning and the region of interest in the configuration, and reads
 * the still size and the region back. `StoreRoi` and `StoredRoi` build their keys with the same
 * suffix, so a region is found again only under the resolution and binning it was stored for.
 */
#include "sdk/camera/stored_settings.h"

#include <algorithm>
#include <string>

namespace orvex {
namespace {

constexpr int32_t kNoRoi = -1;
/// Far more than any sensor, and small enough that an offset and a size can be added.
constexpr int32_t kLargestStoredCoordinate = 1 << 24;

// Resolution 1 with 2 x 2 binning gives "122", and so the key "roi122"; with a single bin value it
// is just "1". Another format would orphan the regions already stored.
std::string RoiKeySuffix(const CameraParts& parts) {
  std::string suffix = std::to_string(parts.pipeline.GetResIndex());
  if (parts.device.bBinValues().size() > 1) {
    const HardwareBin bin = parts.device.GetHardwareBin();
    suffix += std::to_string(bin.x) + std::to_string(bin.y);
  }
  return suffix;
}

}  // namespace

void RecordSizes(const CameraParts& parts) {
  // Only what offers a choice is recorded.
  if (parts.model.previewCount > 1) {
    parts.cfg.putUInt("PreviewSize", parts.pipeline.GetResIndex());
    if (parts.model.stillCount > 1) parts.cfg.putUInt("StillSize", parts.settings.stillIndex);
  }
  if (parts.device.bBinValues().size() > 1) {
    const HardwareBin bin = parts.device.GetHardwareBin();
    parts.cfg.putUInt("BinValue", bin.valueIndex);
    if (parts.device.bBinMethods().size() > 1) parts.cfg.putUInt("BinMethod", bin.methodIndex);
  }
  parts.pipeline.FlushCfg();
}

void RestoreStillSize(const CameraParts& parts) {
  // Also keeps `stillCount - 1` below from going under zero. With 3 sizes the accepted range is 0
  // to 2.
  if (parts.model.stillCount < 2) return;
  const uint32_t index = parts.cfg.getUInt("StillSize", parts.settings.stillIndex, 0, parts.model.stillCount - 1);
  parts.settings.stillIndex = static_cast<uint8_t>(index);
}

void StoreRoi(const CameraParts& parts, const Rect& region) {
  if (!parts.cfg.HasTree()) return;
  const std::string suffix = RoiKeySuffix(parts);
  // Only the marker is overwritten. The old coordinates remain, but `StoredRoi` stops at the
  // marker.
  if (region.IsNull()) {
    parts.cfg.putInt("roi" + suffix, kNoRoi);
    return;
  }
  parts.cfg.putInt("roi" + suffix, parts.pipeline.GetResIndex());
  parts.cfg.putInt("xOffset" + suffix, region.left);
  parts.cfg.putInt("xWidth" + suffix, region.Width());
  parts.cfg.putInt("yOffset" + suffix, region.top);
  parts.cfg.putInt("yHeight" + suffix, region.Height());
}

std::optional<Rect> StoredRoi(const CameraParts& parts) {
  if (!parts.cfg.HasTree() || parts.cfg.god) return std::nullopt;
  const std::string suffix = RoiKeySuffix(parts);
  // A missing key reads as -1, which no resolution index equals.
  if (parts.cfg.readInt("roi" + suffix, kNoRoi) != parts.pipeline.GetResIndex()) return std::nullopt;

  const auto read = [&](const char* key) { return parts.cfg.readInt(key + suffix, 0); };
  const int32_t values[] = {read("xOffset"), read("yOffset"), read("xWidth"), read("yHeight")};
  // Stored values may be anything, so all four are checked. With each at most 16777216, an offset
  // plus a size stays within 33554432 and cannot overflow.
  const auto [smallest, largest] = std::ranges::minmax(values);
  if (smallest < 0 || largest > kLargestStoredCoordinate) return std::nullopt;
  return Rect::FromOrigin(values[0], values[1], values[2], values[3]);
}

}  // namespace orvex
