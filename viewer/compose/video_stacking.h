#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "viewer/base/image.h"
#include "viewer/base/jobs.h"

namespace skylarq {

class Shell;

/// Why a video gave no stacked picture.
enum class StackingFailure { CannotOpen, TooFewFrames, Memory, Cancelled };

struct StackingResult {
  ImageDib average;  ///< null after a failure
  std::optional<StackingFailure> failure;
  int stacked = 0;  ///< frames added
  int skipped = 0;  ///< frames that could not be aligned, or had another size than the first
  /// The file ended well before the frames it says it holds, or could not be read on: it is cut short or damaged.
  bool damaged = false;
  int64_t announced = 0;  ///< the frames that a damaged file says it holds; 0 when it does not say
  int64_t reached = 0;    ///< the frames a damaged file went to before it ended
};

/// Averages the frames of a video file, each moved onto the first, into one picture with less noise. Frames that
/// cannot be aligned or have another size than the first are left out. Progress follows the frames read.
StackingResult StackVideoFrames(const QString& path, JobControl& job);

/// Stacks the file under a progress dialog that cancels; the average opens in a new window, or a message says why
/// there is none.
void StackVideoFile(Shell& shell, const QString& path);

/// The command "Image &Stacking...", which asks for the video file.
void RegisterVideoStacking(Shell& shell);

}  // namespace skylarq
