#pragma once

#include <QPoint>
#include <QRect>
#include <atomic>
#include <functional>
#include <mutex>
#include <opencv2/core.hpp>
#include <optional>

#include "viewer/base/image.h"
#include "viewer/libs/pixwerk/frame_worker.h"

/// Stitching of live video: frames from a moving stage are placed where they match the picture so far.
namespace skylarq::pixwerk {

enum class StitchBackground { Black = 0, White = 1, Grey = 2 };
/// The grey level of the canvas where no frame has gone.
uint8_t BackgroundLevel(StitchBackground background);

/// Where the last frame went.
enum class StitchState {
  Placed = 1,     ///< it matched, inside what the picture covered
  Searching = 2,  ///< nothing matched near the last place
  Growing = 3,    ///< it matched, and the picture grew
  Weak = 4,       ///< something matched, too weakly to trust
};

/// Why stitching cannot go on.
enum class StitchFailure {
  Failure = 1,  ///< the frames do not fit the canvas: another size than the first
  Edge = 2,     ///< the stage has reached the edge of the canvas
  Memory = 4,
  Unexpected = 5,  ///< the work on a frame threw what it has no words for
};

struct LiveStitchOptions {
  StitchBackground background = StitchBackground::Black;
  int precision = 2;  ///< 0 to 4: the search runs on frames reduced by 2 to the power of 4 - precision, but never
                      ///< below 128 pixels on their shorter side
  int threshold = 2;  ///< 0 to 4: how strong a match must be
  /// A copy of the whole picture after every frame; without, whoever shows it reads what it needs with `Read`.
  bool pictures = true;
};

struct LiveStitchStatus {
  StitchState state = StitchState::Searching;
  double percent = 0;  ///< how strong the match was, 0..100 in tenths
  QPoint place;        ///< of the frame's top left corner in the picture
  QSize extent;        ///< of the picture: what frames have covered
  QSize frame;
  /// Of the picture in the canvas, for `Read`: the picture grows up and left after this status too.
  QPoint origin;
};

/// One worker with a mailbox of one frame, like the live focus stack. The canvas is four frames wide and high, with
/// the first frame in its middle; the picture handed out is the part of it that frames have covered.
class LiveStitcher {
 public:
  using Stitched = std::function<void(SharedImage picture, const LiveStitchStatus& status)>;
  using Failed = std::function<void(StitchFailure failure)>;

  LiveStitcher(const LiveStitchOptions& options, Stitched stitched, Failed failed = {});
  LiveStitcher(const LiveStitcher&) = delete;
  LiveStitcher& operator=(const LiveStitcher&) = delete;

  /// False when the frame was dropped: the worker is busy, the frame is not 24-bit colour, or stitching has failed.
  bool Offer(SharedImage frame) { return !broken_ && worker_.Offer(std::move(frame)); }
  /// Waits until the frames offered so far are placed.
  void Settle() { worker_.Settle(); }

  /// From any thread: a 24-bit copy of `area` of the picture, clipped to it, made `scaled` large when that is given.
  /// Null when nothing of it is covered. `origin` is a status's, so that the area is in the picture as that status
  /// saw it, though later frames have grown it since; without, it is in the picture as it stands.
  ImageDib Read(const QRect& area, QSize scaled = {}, std::optional<QPoint> origin = {}) const;
  /// The picture so far: the part that frames covered, or with `cropped` off the whole canvas, its background
  /// around them. Null while nothing is covered.
  ImageDib Picture(bool cropped = true) const;

  /// The peak of the correlation that a match needs at each threshold.
  static double PeakFor(int threshold);

 private:
  void Fail(StitchFailure failure);
  void Place(const cv::Mat& frame);
  cv::Mat Reduced(const cv::Mat& colour) const;
  /// `place`, found on reduced frames `scale` times smaller, made good to the pixel.
  cv::Point Refined(const cv::Mat& frame, cv::Point place, double scale) const;

  const LiveStitchOptions options_;
  const Stitched stitched_;
  const Failed failed_;
  std::atomic<bool> broken_ = false;

  // The worker's own; it changes the canvas and what it covers under the lock, which readers take.
  mutable std::mutex lock_;
  cv::Mat canvas_;
  cv::Rect covered_;
  cv::Point last_;
  FrameWorker worker_;  ///< last, so that it ends before what it works on
};

}  // namespace skylarq::pixwerk
