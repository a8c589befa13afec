#pragma once

#include <atomic>
#include <map>

#include "viewer/libs/kavrel/source.h"

namespace skylarq {

/// A camera of 640 x 480 or 320 x 240 pixels that delivers exactly what a test tells it to, on the calling thread.
class FakeSource : public kavrel::Source {
 public:
  static kavrel::DeviceInfo Device() { return {kavrel::CameraKind::Uvc, "Fake camera", "fake"}; }
  explicit FakeSource(const kavrel::DeviceInfo& info = Device()) : Source(info) {}

  /// A frame of the current size, every sample of which is `level`. Nothing happens while stopped or paused.
  void Deliver(uint8_t level = 0);
  void Deliver(kavrel::Frame frame);
  void Fail(HRESULT reason) { listener_.load()->OnFailure(reason); }
  bool IsRunning() const { return listener_ != nullptr; }

  HRESULT Start(kavrel::SourceListener& listener) override;
  void Stop() override { listener_ = nullptr; }
  HRESULT Pause(bool paused) override;
  kavrel::VideoGeometry Geometry() override { return geometry; }
  QList<QSize> Resolutions() override { return {{640, 480}, {320, 240}}; }
  HRESULT SetResolution(int index) override;
  HRESULT SetRoi(const QRect& roi) override;
  HRESULT SetFlip(bool horizontal, bool vertical) override;
  std::optional<QRect> GetArea(kavrel::Area area) override;
  HRESULT SetArea(kavrel::Area area, const QRect& sensorRect) override;
  /// The still, of the largest resolution, is delivered at once.
  HRESULT RequestStill(kavrel::CaptureFormat format, uint64_t tag) override;
  std::optional<int> Temperature() override { return 215; }

  kavrel::VideoGeometry geometry{.sensor = {640, 480}};
  std::map<kavrel::Area, QRect> areas{{kavrel::Area::Exposure, {240, 180, 160, 120}}};
  HRESULT startResult = ORVEX_S_OK;

 private:
  std::atomic<kavrel::SourceListener*> listener_ = nullptr;
  std::atomic<bool> paused_ = false;
  uint32_t sequence_ = 0;
};

/// A 24-bit image every sample of which is `level`.
SharedImage FlatImage(QSize size, uint8_t level);

}  // namespace skylarq
