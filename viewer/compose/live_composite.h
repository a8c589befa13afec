#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "viewer/camera/camera_exposure.h"
#include "viewer/compose/composite/composite_session.h"
#include "viewer/document/frame_hooks.h"
#include "viewer/libs/kavrel/image_pool.h"

namespace skylarq {

class LiveSession;

inline constexpr DyeColour kNoNextChannel = 0xFFFFFFFF;

/// Composes as `CompositeSession::ComposeInto` does; tests give one that fails in the way they need.
using CanvasComposer = void (*)(const CompositeSession& composite, ImageDib& canvas, const SharedImage& liveFrame);

/// The live half of a colour composite. A frame hook keeps a copy of every untinted frame of the video's size and
/// shows the video tinted in the colour of the channel to capture next; a worker recomposes the channels with that
/// frame standing in for the next one. The user-interface thread owns the channels and hands each change over whole.
/// A composition that throws leaves the composite as it was, and is told as work in the background that failed.
class LiveComposite : public QObject {
  Q_OBJECT

 public:
  LiveComposite(LiveSession& session, CompositeSession composite, CanvasComposer compose = ComposeCanvas);
  /// Releases the hook, which waits for a frame being handled, and stops the worker.
  ~LiveComposite() override;

  /// The channels and global settings to compose from now on.
  void Update(const CompositeSession& composite);
  /// The colour that the video is tinted in, or `kNoNextChannel` to leave frames alone and compose none.
  void SetTint(DyeColour colour) { tint_.store(colour); }
  DyeColour Tint() const { return tint_.load(); }
  /// A frame kept from the video, and how many were kept up to it: a larger number is a later frame. The record is
  /// the source's; the time of arrival is kept on a clock that the clock of the day being set does not move.
  struct KeptFrame {
    SharedImage image;
    uint64_t number = 0;
    OrvexFrameInfoExt info{};
    std::chrono::steady_clock::time_point arrived{};
  };
  /// The latest untinted frame of the video's size; null, of number 0, before the first.
  KeptFrame Frame() const;
  /// Whether the video still sends the frames that the composite takes, of its size in 24-bit colour: after a change
  /// of resolution `Frame` is one from before it.
  bool VideoFits() const { return videoFits_.load(); }
  QSize Size() const { return {width_, height_}; }
  /// The latest composite; null before the first.
  SharedImage Canvas() const;
  /// Fits the global levels to the next composition, which then says `LevelsFitted`.
  void FitAll();

 signals:
  /// A composition finished. However many finish meanwhile, the user-interface thread hears of them once per turn.
  void Composed();
  void LevelsFitted(skylarq::Levels levels);
  /// The video stopped sending the frames that the composite takes, as `VideoFits` says; once until it sends them
  /// again.
  void VideoLeft();

 private:
  void OnFrame(kavrel::Frame& frame);
  void Work();
  /// Composes once what has changed; false once the worker is to stop.
  bool ComposeNext();
  static void ComposeCanvas(const CompositeSession& composite, ImageDib& canvas, const SharedImage& liveFrame);

  const int width_;
  const int height_;
  std::atomic<DyeColour> tint_{kNoNextChannel};
  std::atomic<bool> videoFits_{true};
  std::atomic<bool> notifying_{false};
  std::atomic<bool> failing_{false};  ///< a failure is on its way to be told
  const CanvasComposer compose_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  CompositeSession composite_;
  KeptFrame frame_;
  SharedImage canvas_;
  bool recompose_ = false;
  bool fit_ = false;
  bool stop_ = false;

  kavrel::ImagePool framePool_;
  kavrel::ImagePool tintPool_;
  kavrel::ImagePool canvasPool_;
  std::thread worker_;
  FrameHookHandle hook_;
};

/// An exposure that the camera was given, as it read before and after, and when.
struct ExposureChange {
  std::optional<camera::ExposureState> before;
  std::optional<camera::ExposureState> taken;
  std::chrono::steady_clock::time_point at;
  uint64_t frame = 0;   ///< the number of the last frame kept then
  bool byTime = false;  ///< whether a frame is known by when it came alone, whatever its record tells
};

/// Whether `frame` was exposed with what the camera took in `change`, and not with what it had before: frames still
/// in the camera, on their way or in the pipeline at the change were exposed before it.
bool ExposedAfter(const LiveComposite::KeptFrame& frame, const ExposureChange& change);

}  // namespace skylarq
