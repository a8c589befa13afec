#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "include/orvex/icam.h"
#include "viewer/base/video_results.h"
#include "viewer/libs/kavrel/frame.h"
#include "viewer/libs/kavrel/video_geometry.h"

namespace skylarq::kavrel {

class FamilyDevice;
class NetCamera;
class Playback;
class V4l2Device;

enum class CameraKind { None = 0, Sdk = 1, Network = 2, Uvc = 3, File = 4 };

/// One entry of the camera list, or a video file or stream.
struct DeviceInfo {
  CameraKind kind = CameraKind::None;
  QString name{};
  QString id{};                                 ///< the SDK's id, the device file, the path or the URL
  const OrvexModelDescriptor* model = nullptr;  ///< of an SDK camera

  bool HasFlag(uint64_t modelFlags) const { return model && (model->flags & modelFlags); }
  bool operator==(const DeviceInfo&) const = default;
};

/// The rectangles that the user can drag on live video.
enum class Area { Exposure = 0, WhiteBalance = 1, Roi = 2, BlackBalance = 3, Focus = 6 };

/// Hears a running source, on the source's own threads. It must neither stop the source nor change its geometry.
class SourceListener {
 public:
  virtual void OnFrame(Frame frame) = 0;
  virtual void OnStill(Frame still) = 0;
  /// `code` is an ORVEX_EVENT_* of an SDK camera; other kinds have codes of their own.
  virtual void OnEvent(unsigned code, int value) = 0;
  /// No more frames will come. `kDisconnected` says that the device is gone.
  virtual void OnFailure(HRESULT reason) = 0;

 protected:
  ~SourceListener() = default;
};

/// An open camera, stream or video file. It is used from one thread at a time, and what it lacks answers
/// ORVEX_E_NOTIMPL. Changes of geometry go through the live session, which stops the source where that is needed.
class Source {
 public:
  explicit Source(DeviceInfo info) : info_(std::move(info)) {}
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  /// A derived class stops itself first.
  virtual ~Source() = default;

  const DeviceInfo& Info() const { return info_; }
  CameraKind Kind() const { return info_.kind; }

  virtual HRESULT Start(SourceListener& listener) = 0;
  /// The listener is not called again once this returns.
  virtual void Stop() = 0;
  virtual HRESULT Pause(bool paused) = 0;

  // What lies behind the source; each is null for the other kinds.

  virtual orvex::ICam* Camera() { return nullptr; }
  virtual V4l2Device* V4l2() { return nullptr; }
  virtual FamilyDevice* Family() { return nullptr; }
  virtual NetCamera* Network() { return nullptr; }
  virtual Playback* Player() { return nullptr; }

  // Geometry.

  virtual VideoGeometry Geometry() = 0;
  virtual QList<QSize> Resolutions() { return {Geometry().sensor}; }
  /// Needs a stopped source.
  virtual HRESULT SetResolution(int /*index*/) { return ORVEX_E_NOTIMPL; }
  /// In sensor coordinates; a null rectangle is the whole sensor.
  virtual HRESULT SetRoi(const QRect& /*roi*/) { return ORVEX_E_NOTIMPL; }
  virtual HRESULT SetFlip(bool /*horizontal*/, bool /*vertical*/) { return ORVEX_E_NOTIMPL; }
  virtual HRESULT SetRotation(int /*degrees*/) { return ORVEX_E_NOTIMPL; }
  /// `value` is a factor with ORVEX_BINNING_*.
  virtual HRESULT SetBinning(int /*value*/) { return ORVEX_E_NOTIMPL; }

  /// In sensor coordinates; nothing when the source has no such rectangle. `Area::Roi` gives the region in force.
  virtual std::optional<QRect> GetArea(Area /*area*/) { return std::nullopt; }
  /// For every area but `Area::Roi`.
  virtual HRESULT SetArea(Area /*area*/, const QRect& /*sensorRect*/) { return ORVEX_E_NOTIMPL; }

  // Codecs of devices that offer several: FourCCs for UVC devices, indices for network cameras.

  virtual QList<uint32_t> Codecs() { return {}; }
  virtual uint32_t Codec() { return 0; }
  /// Needs a stopped source.
  virtual HRESULT SetCodec(uint32_t /*codec*/) { return ORVEX_E_NOTIMPL; }

  // Captures.

  /// Makes the coming frames carry this form beside the picture that is shown, if the source can.
  virtual void SetCaptureFormat(CaptureFormat /*format*/) {}
  /// Whether the source can send the sensor's own samples with its video, for a recording that keeps them.
  virtual bool CanSendRaw() { return false; }
  /// While on, every video frame also carries the sensor's samples, whatever the capture format.
  virtual void SetSendsRaw(bool /*on*/) {}
  /// Empty for a source whose stills are simply frames of its video.
  virtual QList<QSize> StillResolutions() { return {}; }
  virtual int StillResolution() { return 0; }
  virtual HRESULT SetStillResolution(int /*index*/) { return ORVEX_E_NOTIMPL; }
  /// Asks for one still at the still resolution, which arrives through `SourceListener::OnStill`.
  virtual HRESULT RequestStill(CaptureFormat /*format*/, uint64_t /*tag*/) { return ORVEX_E_NOTIMPL; }
  /// Whether every snap must be a still that the source takes itself, rather than a frame of its video.
  virtual bool TakesOwnStills() { return false; }

  /// Of the sensor, in tenths of a degree Celsius. This one may be asked from any thread.
  virtual std::optional<int> Temperature() { return std::nullopt; }

 private:
  const DeviceInfo info_;
};

/// The position in a video file.
class Playback {
 public:
  /// An estimate where the file does not say; 0 when there is none.
  virtual int64_t FrameCount() const = 0;
  virtual double FramesPerSecond() const = 0;
  /// The index of the frame delivered last.
  virtual int64_t Position() const = 0;
  virtual bool IsAtEnd() const = 0;
  /// Delivers that frame, also while paused, and goes on from there.
  virtual void Seek(int64_t index) = 0;

 protected:
  ~Playback() = default;
};

struct OpenResult {
  std::unique_ptr<Source> source{};
  HRESULT failure = ORVEX_E_FAIL;  ///< why there is no source
};

/// What a source's thread tells its listener of the exception that it caught, from within the handler: a lack of
/// memory, or a failure of no known kind.
HRESULT ResultOfCurrentException();

/// Tells the listener that its source failed, on a thread that nothing may be thrown out of. Short of memory, as the
/// failure itself may well be, a listener may throw while it is told: then it cannot be told.
void TellFailure(SourceListener& listener, HRESULT reason) noexcept;

/// Starts a source's own thread on `run`. Thrown out of the thread, an exception would end the program, and every
/// picture not yet saved with it: what the decoder or the listener throws ends the video as a failure of the source,
/// and says why.
template <typename Run>
std::jthread StartSourceThread(SourceListener& listener, Run run) {
  return std::jthread([&listener, run = std::move(run)](const std::stop_token& stop) {
    try {
      run(stop);
    } catch (...) {
      TellFailure(listener, ResultOfCurrentException());
    }
  });
}

/// Keeps what a listener or a copy throws on a thread of a camera's library, or within one of its calls, from crossing
/// back into it, where it would end the program and every picture not yet saved with it. The first throw fails the
/// camera, as the loss of the device would, and says why. A failure is told once, whether the device's or a throw's:
/// from then on no frame or still is delivered and no further failure told until the camera is started again, while
/// its other events are still told.
class CallbackGuard {
 public:
  /// At the start of a stream.
  void Arm() { failed_ = false; }

  template <typename Call>
  void Deliver(SourceListener& listener, Call&& call) noexcept {
    if (!failed_) Tell(listener, std::forward<Call>(call));
  }

  template <typename Call>
  void Tell(SourceListener& listener, Call&& call) noexcept {
    try {
      std::forward<Call>(call)();
    } catch (...) {
      Fail(listener, ResultOfCurrentException());
    }
  }

  /// The device's own failure, such as its loss.
  void Fail(SourceListener& listener, HRESULT reason) noexcept {
    if (!failed_.exchange(true)) TellFailure(listener, reason);
  }

 private:
  std::atomic<bool> failed_ = false;
};

/// One kind of camera. Both functions may be slow, and run on a background thread.
struct SourceProvider {
  CameraKind kind = CameraKind::None;
  std::function<QList<DeviceInfo>()> enumerate{};
  std::function<OpenResult(const DeviceInfo&)> open{};
};

}  // namespace skylarq::kavrel
