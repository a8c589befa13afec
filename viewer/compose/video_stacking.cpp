#include "viewer/compose/video_stacking.h"

#include <array>
#include <cstdint>
#include <vector>

#include "viewer/base/image_convert.h"
#include "viewer/base/paths.h"
#include "viewer/compose/picture_choice.h"
#include "viewer/formats/positioned_io.h"
#include "viewer/formats/ser_header.h"
#include "viewer/formats/ser_sequence.h"
#include "viewer/libs/kavrel/video_reader.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/align.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/live/live_commands.h"
#include "viewer/live/ser_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {
namespace {

constexpr int kStackBits = 24;
/// A file that plays to less than nine tenths of the frames it gives is cut short.
constexpr int64_t kWholeShare = 9;
constexpr int64_t kWholeParts = 10;

/// A SER file of samples deeper than eight bits, whether or not the viewer's own reader takes it.
bool IsDeepSer(const QString& path) {
  const orvex::File file = orvex::OpenFile(ToStdPath(path), "rb");
  std::array<uint8_t, SerHeader::kSize> bytes{};
  if (!file || !ReadAt(file, 0, bytes)) return false;
  SerHeader header;
  return header.Decode(bytes).error != FileError::UnknownFormat && header.sampleBits > 8;
}

/// The frames of a video one after the other. A SER recording is read as the viewer shows it, in the byte order its
/// header gives and with samples of fewer than 16 bits at their full brightness; any other file goes through the
/// video library.
class FrameSource {
 public:
  HRESULT OpenFile(const QString& path) {
    isSer_ = static_cast<bool>(ser_.Open(path));
    if (isSer_) return ORVEX_S_OK;
    // The video library would read deep samples in the wrong byte order and at the wrong depth: a deep recording that
    // the viewer's reader refuses, such as one cut short, is not stacked at all.
    return IsDeepSer(path) ? ORVEX_E_FAIL : video_.OpenFile(path);
  }

  /// Makes the next frame the current one: ORVEX_S_FALSE at the end, a failure when a frame cannot be read.
  HRESULT Next() {
    if (!isSer_) return video_.Next();
    if (index_ + 1 >= ser_.FrameCount()) return ORVEX_S_FALSE;
    LoadedImage frame = ser_.ReadFrame(static_cast<int>(index_ + 1));
    if (!frame.status) return ORVEX_E_FAIL;
    ++index_;
    image_ = Share(std::move(frame.image));
    return ORVEX_S_OK;
  }

  SharedImage Image() { return isSer_ ? image_ : video_.Image(); }
  int64_t Index() const { return isSer_ ? index_ : video_.Index(); }
  /// 0 when the file does not say.
  int64_t FrameCount() const { return isSer_ ? ser_.FrameCount() : video_.FrameCount(); }

 private:
  bool isSer_ = false;
  SerSequence ser_;
  int64_t index_ = -1;
  SharedImage image_;
  kavrel::VideoReader video_;
};

/// The current frame as 24-bit colour; null when it cannot be.
ImageDib Frame24(FrameSource& reader) {
  const SharedImage frame = reader.Image();
  if (!frame) return {};
  return frame->BitCount() == kStackBits ? frame->Clone() : DibToDib24(*frame);
}

QString FailureText(StackingFailure failure, const QString& path) {
  switch (failure) {
    case StackingFailure::CannotOpen: return Tr("ids_videofilestartfail") + QStringLiteral("\n") + path;
    case StackingFailure::TooFewFrames: return Tr("ids_stackingfail");
    case StackingFailure::Memory: return Tr("ids_memory");
    case StackingFailure::Cancelled: return {};
  }
  return {};
}

}  // namespace

StackingResult StackVideoFrames(const QString& path, JobControl& job) {
  StackingResult result;
  FrameSource reader;
  if (reader.OpenFile(path) < 0 || reader.Next() < 0) return {.failure = StackingFailure::CannotOpen};
  ImageDib first = Frame24(reader);
  if (first.IsNull()) return {.failure = StackingFailure::CannotOpen};
  const cv::Mat reference = pixwerk::MatView(first);
  std::vector<uint32_t> sums;
  try {
    sums.assign(reference.total() * 3, 0);
  } catch (const std::bad_alloc&) {
    return {.failure = StackingFailure::Memory};
  }
  const auto add = [&sums](const cv::Mat& frame) {
    size_t i = 0;
    for (int y = 0; y < frame.rows; ++y) {
      const uint8_t* row = frame.ptr<uint8_t>(y);
      for (int x = 0; x < 3 * frame.cols; ++x) sums[i++] += row[x];
    }
  };
  add(reference);
  result.stacked = 1;
  // A file that does not say how long it is shows no progress rather than a wrong one.
  const int64_t frames = reader.FrameCount();
  HRESULT next = ORVEX_S_OK;
  while ((next = reader.Next()) == ORVEX_S_OK) {
    if (job.IsCancelled()) return {.failure = StackingFailure::Cancelled};
    job.Report(reader.Index() + 1, frames > 0 ? std::max(frames, reader.Index() + 1) : 0);
    // A frame that is there but cannot be copied means that memory has run out: going on would only skip the rest.
    ImageDib frame = Frame24(reader);
    if (frame.IsNull() && reader.Image() && reader.Image()->BitCount() == kStackBits) {
      return {.failure = StackingFailure::Memory};
    }
    if (frame.IsNull() || frame.Size() != first.Size()) {
      ++result.skipped;
      continue;
    }
    const cv::Mat aligned = pixwerk::AlignedTo(pixwerk::MatView(frame), reference);
    if (aligned.empty()) {
      ++result.skipped;
      continue;
    }
    add(aligned);
    ++result.stacked;
  }
  // A file that cannot be read on is damaged. The length a file gives is worked out from its duration, which a
  // whole recording with dropped frames overstates, so only an end well before it says that the file is cut short.
  const int64_t reached = reader.Index() + 1;
  const bool endsEarly = frames > 0 && reached * kWholeParts < frames * kWholeShare;
  if (next < 0 || endsEarly) {
    result.damaged = true;
    result.announced = frames > 0 ? std::max(frames, reached) : 0;
    result.reached = reached;
  }
  if (result.stacked < 2) return {.failure = StackingFailure::TooFewFrames, .skipped = result.skipped};
  result.average = ImageDib::Create(first.Width(), first.Height(), {kStackBits});
  if (result.average.IsNull()) return {.failure = StackingFailure::Memory};
  cv::Mat out = pixwerk::MatView(result.average);
  size_t i = 0;
  const auto count = static_cast<uint32_t>(result.stacked);
  for (int y = 0; y < out.rows; ++y) {
    uint8_t* row = out.ptr<uint8_t>(y);
    for (int x = 0; x < 3 * out.cols; ++x) row[x] = static_cast<uint8_t>(std::min<uint32_t>(sums[i++] / count, 255));
  }
  return result;
}

void StackVideoFile(Shell& shell, const QString& path) {
  StackingResult result;
  RunWithProgress(shell.MainWindow(), Tr("ids_stackingtitle"),
                  [&](JobControl& job) { result = StackVideoFrames(path, job); });
  // A stacking that threw has been told, and left neither a picture nor a reason.
  if (!result.failure && result.average.IsNull()) return;
  if (result.failure) {
    const QString text = FailureText(*result.failure, path);
    if (!text.isEmpty()) ShowWarning(text);
    return;
  }
  shell.OpenImageWindow({.image = Share(std::move(result.average)), .unsaved = true});
  // The average is there, but it is not of every frame: say how many stayed out.
  if (result.skipped > 0) {
    ShowInformation(Tr("ids_stackingskipped", result.skipped, result.stacked + result.skipped, result.stacked));
  }
  if (result.damaged) {
    const QString text = result.announced > 0 ? Tr("ids_stackingcutshort", static_cast<int>(result.reached),
                                                   static_cast<int>(result.announced))
                                              : Tr("ids_stackingunreadable", static_cast<int>(result.reached));
    ShowWarning(text + QStringLiteral("\n") + path);
  }
}

void RegisterVideoStacking(Shell& shell) {
  shell.AddCommand({.id = "image.stacking", .text = "ids_cmdimagestacking", .run = [&shell] {
                      const QString path = ChooseFileToOpen(shell.MainWindow(), Tr("ids_stackingtitle"),
                                                            {VideoFileFilter(), SerFileFilter(), AllFilesFilter()});
                      if (!path.isEmpty()) StackVideoFile(shell, path);
                    }});
}

}  // namespace skylarq
