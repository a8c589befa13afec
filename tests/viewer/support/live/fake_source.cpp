/*
 * Imitates a camera without hardware: settings are kept in members, and frames and stills go
 * straight to the listener that Start stored. That pointer doubles as the running state, so a
 * failed Start leaves a stopped source stopped.
 */
#include "tests/viewer/support/live/fake_source.h"

namespace skylarq {

SharedImage FlatImage(QSize size, uint8_t level) {
  ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
  std::ranges::fill(image.Bytes(), level);
  return Share(std::move(image));
}

void FakeSource::Deliver(uint8_t level) {
  const SharedImage image = FlatImage(geometry.FrameSize(), level);
  // The number is used up even if the frame is then dropped because the source is stopped or
  // paused.
  Deliver({.image = image, .info = kavrel::DescribeFrame(*image, sequence_++)});
}

void FakeSource::Deliver(kavrel::Frame frame) {
  // One load serves both the check and the call, so a Stop in between cannot make the pointer
  // null.
  if (kavrel::SourceListener* listener = listener_; listener && !paused_) listener->OnFrame(std::move(frame));
}

HRESULT FakeSource::Start(kavrel::SourceListener& listener) {
  if (startResult >= 0) listener_ = &listener;
  return startResult;
}

HRESULT FakeSource::Pause(bool paused) {
  paused_ = paused;
  return ORVEX_S_OK;
}

HRESULT FakeSource::SetResolution(int index) {
  if (IsRunning()) return ORVEX_E_UNEXPECTED;
  if (index < 0 || index >= Resolutions().size()) return ORVEX_E_INVALIDARG;
  // Replaces the whole geometry, so an earlier region or flip is lost. Index 1 gives 320 x 240
  // with sampling 2.0.
  geometry = {.sensor = Resolutions()[index], .resolutionIndex = index, .sampling = index + 1.0};
  return ORVEX_S_OK;
}

HRESULT FakeSource::SetRoi(const QRect& roi) {
  geometry.roi = roi;
  return ORVEX_S_OK;
}

HRESULT FakeSource::SetFlip(bool horizontal, bool vertical) {
  geometry.flipHorizontal = horizontal;
  geometry.flipVertical = vertical;
  return ORVEX_S_OK;
}

std::optional<QRect> FakeSource::GetArea(kavrel::Area area) {
  if (area == kavrel::Area::Roi) return geometry.Region();
  return areas.contains(area) ? std::optional(areas[area]) : std::nullopt;
}

HRESULT FakeSource::SetArea(kavrel::Area area, const QRect& sensorRect) {
  areas[area] = sensorRect;
  return ORVEX_S_OK;
}

HRESULT FakeSource::RequestStill(kavrel::CaptureFormat, uint64_t tag) {
  if (!IsRunning()) return ORVEX_E_UNEXPECTED;
  // Reaches the listener before this returns, even while paused, and at 640 x 480 whatever the
  // current resolution.
  listener_.load()->OnStill({.image = FlatImage(Resolutions().front(), 0), .tag = tag});
  return ORVEX_S_OK;
}

}  // namespace skylarq
