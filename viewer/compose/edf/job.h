#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

/// The description of one focus-stacking job and what it reports. Every source is an 8-bit picture of three samples a
/// pixel, blue first, rows from the top; all have one size.
namespace skylarq::edf {

enum class Method {
  PyramidMaximum = 0,   ///< per coefficient, the image of the greatest local activity wins
  PyramidWeighted = 1,  ///< coefficients averaged with the activities as weights
  Spectral = 2,         ///< a frequency-domain focus measure weights the colours; always aligned
  DepthMap = 3,         ///< each pixel sampled from the images around its depth in a smoothed depth map
};

enum class Alignment {
  None = 0,
  Shift = 1,
  ShiftAndTurn = 2,
};

/// The depth-map method's settings, in the units the options keep.
struct DepthParams {
  int steps = 3;       ///< 1-5: how strong a detail must be to set the depth
  int islandSize = 5;  ///< 1-9: how small a patch of depth is dropped as noise
  int lowPass = 250;   ///< 100-400: the passband of the depth map's smoothing, in thousandths; lower smooths more
  int highPass = 750;  ///< 600-900: where the sharpening's boost starts, in thousandths; lower sharpens more
  int contrast = 5;    ///< 1-9: how strongly the result's levels are stretched
};

/// The method's settings. The pyramid methods read the gains in percent; the spectral method reads `autoReference`.
struct Params {
  int brightness = 100;  ///< of the whole result
  int foreground = 100;  ///< of the fine detail
  int background = 100;  ///< of the coarse detail
  bool autoReference = true;
  int maxTurnTenths = 10;  ///< the largest rotation that alignment may find, in tenths of a degree
  DepthParams depth;
};

/// Why a job ended without a result. The values are those the job's reports carry.
enum class Failure : int {
  NothingAligned = -1,  ///< no image besides the reference could be aligned
  Memory = -3,
  Cancelled = -4,
  CannotOpen = -8,   ///< with the index of the file
  SizeDiffers = -9,  ///< with the index of the file
  Not24Bit = -10,
  TooMany = -11,     ///< more sources than a job takes; refused before it is posted
  Unexpected = -12,  ///< the job threw what it has no name for
};

/// At most this many sources make one job.
inline constexpr size_t kMaxSources = 512;

/// A decoded file: its pixels as a source, or as they came when `bitCount` is not 24; `owner` keeps them alive.
struct FileImage {
  cv::Mat pixels;
  int bitCount = 0;
  std::shared_ptr<const void> owner;
};
/// Nothing when the file cannot be read.
using FileReader = std::function<std::optional<FileImage>(const std::filesystem::path&)>;

/// Called on the engine's thread. A failure, or the result, is the last call of a job.
struct Reports {
  std::function<void(int percent)> progress;
  /// A job of pictures in memory by the pyramid rules or the depth map has taken in source `index`.
  std::function<void(int index)> imported;
  std::function<void(Failure failure, int fileIndex)> failed;
  /// The fused picture: the job's `output`, or what `output` made for a file job.
  std::function<void(const cv::Mat& result)> done;
  /// A file job asks for the picture to write its result into once it knows the size; empty refuses it.
  std::function<cv::Mat(int width, int height)> output;
};

struct Job {
  Method method = Method::PyramidMaximum;
  Alignment alignment = Alignment::None;
  Params params;
  /// Pictures in memory, kept alive by the poster until the job's last report...
  std::vector<cv::Mat> sources;
  /// ...or files, read by `read`, one at a time where the method allows.
  std::vector<std::filesystem::path> files;
  FileReader read;
  /// The result of a job of pictures in memory: the size of the sources, 8-bit, three samples.
  cv::Mat output;
  Reports reports;
};

/// What the fusion steps share with the engine: the flag that stops them, and the job's reports.
struct Run {
  const std::atomic<bool>& running;
  const Reports& reports;

  bool Stopped() const { return !running.load(std::memory_order_relaxed); }
  void Progress(int percent) const {
    if (reports.progress) reports.progress(percent);
  }
  void Imported(int index) const {
    if (reports.imported) reports.imported(index);
  }
  /// Reports the failure and returns false, so that a step can end with `return run.Fail(...)`.
  bool Fail(Failure failure, int fileIndex = -1) const {
    if (reports.failed) reports.failed(failure, fileIndex);
    return false;
  }
};

}  // namespace skylarq::edf
