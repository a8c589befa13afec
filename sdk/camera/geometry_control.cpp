#include "sdk/camera/geometry_control.h"

#include "sdk/base/log.h"
#include "sdk/camera/stored_settings.h"

namespace orvex {

std::optional<uint32_t> FindResolution(const Model& model, int width, int height) {
  if (width == 0 && height == 0) return std::nullopt;
  const auto matches = [](int wanted, uint32_t side) { return wanted == 0 || static_cast<uint32_t>(wanted) == side; };
  for (uint32_t index = 0; index < model.previewCount; ++index) {
    const ResolutionRecord& resolution = model.resolutionTable[index];
    if (matches(width, resolution.width) && matches(height, resolution.height)) return index;
  }
  return std::nullopt;
}

void SelectResolution(CameraCore& camera, uint8_t index) {
  if (index == camera.pipeline.GetResIndex()) return;
  camera.device.ClearRoi();
  camera.pipeline.SetRes(index);
  RestoreRoi(camera);
}

void SelectHardwareBin(CameraCore& camera, HardwareBin bin) {
  camera.device.ClearRoi();
  camera.device.PutHardwareBin(bin);
  LOG_DEBUG("SetHwBin", "bin = %hhux%hhu", bin.x, bin.y);
  camera.pipeline.PLInit(camera.pipeline.GetPixelFormat(), false);
}

void RestoreRoi(CameraCore& camera) {
  const std::optional<Rect> region = StoredRoi(camera);
  if (!region) return;
  camera.self.put_Roi(static_cast<unsigned>(region->left), static_cast<unsigned>(region->top),
                      static_cast<unsigned>(region->Width()), static_cast<unsigned>(region->Height()));
}

std::optional<Rect> WindowInside(Size frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 uint32_t minSide) {
  const auto fits = [minSide](uint32_t start, uint32_t length, int32_t limit) {
    return length >= minSide && int64_t{start} + length <= limit;
  };
  if (!fits(x, width, frame.width) || !fits(y, height, frame.height)) return std::nullopt;
  return Rect::FromOrigin(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                          static_cast<int32_t>(height));
}

}  // namespace orvex
