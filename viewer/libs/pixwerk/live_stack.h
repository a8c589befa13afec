#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/libs/pixwerk/frame_worker.h"

/// Stacking of live video: frames are aligned onto the first of a run and summed, which lowers the noise by the square
/// root of their number.
namespace skylarq::pixwerk {

/// The numbers are stored in the settings.
enum class LiveStackMode { Additive = 0, Average = 1 };
/// How frames are aligned. The numbers are stored in the settings.
enum class LiveStackTarget {
  Planet = 0,   ///< one bright disc: the shift that correlates best
  DeepSky = 1,  ///< a field of stars: the shift and turn that lays their centres over each other
};

/// What became of a frame. The numbers are those that the stacking dialog shows its texts by.
enum class LiveStackStatus {
  Stacked = 0,   ///< it went into the stack
  NewSize = 1,   ///< it has another size than the run: a new run starts with it
  FewStars = 2,  ///< it shows fewer stars than alignment needs
  NoMatch = 3,   ///< its stars match none of the run's
  NewField = 4,  ///< it ends a row of frames that match each other but not the run: a new run starts with it
  Clipped = 5,   ///< it went into a sum past white in places, which the picture cuts off, or into the run after one
};

/// One worker with a queue of two frames; a frame that comes while it is full is dropped, so the camera never waits.
/// Frames are 24-bit colour. After the number of frames a run holds, the next frame begins a new run; so does a frame
/// that a run of one frame cannot be aligned with, when that one frame lacks stars or matches none of the new one's;
/// and so does the last of `kNewFieldFrames` frames in a row that match none of the run's stars but each other's: the
/// mount has moved to another field. Frames without enough stars, as through clouds, break such a row. A frame that
/// cannot be stacked, for want of memory or at an unexpected error, is left out and the run goes on as it was.
class LiveStack {
 public:
  /// Called on the worker's thread for each frame taken; `stacked` is the picture so far when the frame went in, and
  /// null otherwise, `frames` the number of frames that it holds, `exposure` their exposures together in
  /// microseconds, 0 when that of one of them is unknown, and `gain` the gain in percent that each of them told, 0
  /// when one told none or another.
  using Stacked =
      std::function<void(LiveStackStatus status, SharedImage stacked, int frames, uint64_t exposure, uint16_t gain)>;

  static constexpr int kLeastStars = 8;
  static constexpr int kNewFieldFrames = 3;

  /// `failed` is told on the worker's thread of each frame left out so, and why.
  LiveStack(LiveStackMode mode, LiveStackTarget target, Stacked stacked, FrameWorker::Failed failed = {});
  LiveStack(const LiveStack&) = delete;
  LiveStack& operator=(const LiveStack&) = delete;

  /// Frames in a run, 1..99; others are refused. Takes effect with the next frame.
  bool SetNumber(int frames);
  /// Whether frames are aligned before they are summed. A change begins a new run with the next frame.
  void SetAlign(bool align) { align_ = align; }

  /// False when the frame was dropped: the queue is full, or the frame is not 24-bit colour. `exposure` is the frame's
  /// own in microseconds and `gain` its own in percent, each 0 when unknown.
  bool Add(SharedImage frame, uint32_t exposure = 0, uint16_t gain = 0);
  /// Waits until the frames added so far are stacked. For tests.
  void Settle() { worker_.Settle(); }

 private:
  /// What a frame is aligned by: its luminance for the planet's correlation, its stars, brightest first, otherwise.
  struct Reference {
    cv::Mat grey;
    std::vector<cv::Point2f> stars;
  };
  /// Pictures handed out that their users have let go of, to be filled again. Shared with the pictures, which may
  /// outlive the stack.
  struct Spares {
    std::mutex mutex;
    std::vector<std::unique_ptr<ImageDib>> images;
  };
  /// How a frame was exposed, as it told; 0 for what it did not.
  struct Exposure {
    uint32_t time = 0;  ///< microseconds
    uint16_t gain = 0;  ///< percent
  };

  void Take(const ImageDib& frame);
  /// Adds the frame, aligned when the run is, to the run.
  void Accumulate(const cv::Mat& frame);
  LiveStackStatus Stack(const cv::Mat& frame);
  /// Takes the frame's reference into `into`, in the buffers that it has.
  void TakeReference(const cv::Mat& frame, Reference& into);
  /// The transform that lays the frame over the reference, or the status that says why there is none.
  LiveStackStatus Alignment(const Reference& frame, const Reference& onto, cv::Mat& transform) const;
  /// A frame that stays out of a run of more than one, with its reference in `taken_`: it may be one more of a row of
  /// another field.
  LiveStackStatus TurnAway(const cv::Mat& frame, LiveStackStatus status);
  /// The run's picture, in the pixels of one that its users have let go of when there is one.
  SharedImage Picture(double scale, QSize density);
  /// Begins a run with the frame, aligned or not. Cut short, it leaves no run, and the next frame begins one.
  void Begin(const cv::Mat& frame, bool align);

  const LiveStackMode mode_;
  const LiveStackTarget target_;
  const Stacked stacked_;
  std::atomic<int> number_ = 10;
  std::atomic<bool> align_ = true;
  std::mutex exposuresMutex_;
  std::deque<Exposure> exposures_;  ///< of the frames that the worker holds, in their order

  // The worker's own: the run so far.
  cv::Size size_;
  cv::Mat sum_;          ///< 32-bit float colour
  cv::Mat window_;       ///< Hann window of the frame's size
  Reference reference_;  ///< the first frame's
  Reference elsewhere_;  ///< the first of the row of frames that match none of the run's
  int elsewhereFrames_ = 0;
  // The worker's own too: frame-sized buffers that each frame fills again, so that stacking allocates none per frame.
  cv::Mat grey_;     ///< the frame's 8-bit luminance
  cv::Mat aligned_;  ///< the frame laid over the run
  Reference taken_;  ///< the frame's
  std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
  int frames_ = 0;
  Exposure frameExposure_;       ///< the frame's in work
  uint64_t exposure_ = 0;        ///< the run's frames' together; 0 once one of them is unknown
  uint16_t gain_ = 0;            ///< the one of all the run's frames; 0 once one of them told none or another
  bool alignedRun_ = false;      ///< whether the run took its references; switching alignment begins a new run
  bool runClipped_ = false;      ///< whether the run's sum went past white in places
  bool lastRunClipped_ = false;  ///< whether the run before's did
  FrameWorker worker_;           ///< last, so that it ends before what it works on
};

/// The luminance of a 24-bit colour image in 32-bit floats, as correlation takes it.
cv::Mat FloatLuminance(const cv::Mat& colour);

/// The centres of the stars in a grey 8-bit image, brightest first: bright specks well above the background.
std::vector<cv::Point2f> StarCentres(const cv::Mat& grey);

}  // namespace skylarq::pixwerk
