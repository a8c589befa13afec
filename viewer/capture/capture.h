#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "viewer/base/settings.h"
#include "viewer/capture/capture_controller.h"
#include "viewer/capture/output_paths.h"
#include "viewer/capture/record_options.h"
#include "viewer/capture/recorder.h"
#include "viewer/capture/save_queue.h"
#include "viewer/document/capture_naming.h"
#include "viewer/view/shell.h"

namespace skylarq {

namespace settings {
inline const Setting<QString> kRecordFolder{"Record/Path"};
inline const Setting<QString> kRecordTitle{"Record/Title"};
inline const Setting<int> kRecordContainer{"Record/Ext", 0, 0, static_cast<int>(capture::Container::Mp4)};
inline const Setting<int> kRecordNameStyle{"Record/Format", 4, 0, kRunningNumberStyle};
inline const Setting<bool> kRecordTimeLimitOn{"Record/bLimitTime", false};
inline const Setting<bool> kRecordFrameLimitOn{"Record/bLimitFrame", false};
inline const Setting<int> kRecordTimeLimit{"Record/LimitTime", 60, 1, 36000};
inline const Setting<int> kRecordFrameLimit{"Record/LimitFrame", 1000, 1, 1000000};
inline const Setting<int> kRecordSubfolder{"Record/Subdir", static_cast<int>(capture::DatedFolder::DayTarget), 0,
                                           capture::kDatedFolderKinds - 1};
inline const Setting<bool> kRecordRename{"Record/ShowRenameDlg", false};

inline const Setting<QString> kAstroFolder{"Autoastro/Path"};
inline const Setting<bool> kAstroEveryFrame{"Autoastro/AutoastroAll", false};
inline const Setting<bool> kAstroTotalOn{"Autoastro/bAutoastroTimes", true};
inline const Setting<int> kAstroTotal{"Autoastro/AutoastroTimes", 100, 1, 99999};
inline const Setting<int> kAstroInterval{"Autoastro/AutoastroInteval", 6, 1, 86400};
inline const Setting<int> kAstroSubfolder{"Autoastro/Subdir", static_cast<int>(capture::DatedFolder::DayTarget), 0,
                                          capture::kDatedFolderKinds - 1};

inline const Setting<QString> kQuickSaveFolder{"QuickSave/Path"};
inline const Setting<bool> kQuickSaveRename{"QuickSave/ShowRenameDlg", false};
inline const Setting<int> kDateSubfolder{"Auto/Subdir", 0, 0, static_cast<int>(capture::DateFolder::Nested)};
inline const Setting<QString> kAutoFolder{"Auto/Path"};
inline const Setting<int> kSequenceStart{"Auto/SeqStart", 1};
inline const Setting<bool> kSequenceEnable{"Auto/SeqEnable", false};

/// Read through `BatchNumber`, which limits it as the number of videos of a batch.
inline const Setting<int> kBatchNumber{"BatchRecord/Number", 10};
inline const Setting<int> kBatchInterval{"BatchRecord/Inteval", 10};
/// How much memory stills that wait to be written may take, in megabytes.
inline const Setting<int> kSaveQueueMegabytes{"Capture/QueueMB", 512, 16, 65536};
}  // namespace settings

inline constexpr int kMinBatchNumber = 2;
inline constexpr int kMaxBatchNumber = 10000;
inline constexpr int kMaxBatchInterval = 36000;

/// The number of videos of a batch as stored, limited to 2 to 10000, negative numbers taken as large ones.
int BatchNumber();
/// The batch interval as stored: anything beyond 36000 seconds, negative numbers taken as large ones, is 36000.
int BatchIntervalSeconds();

/// Stills, quick save, time-lapse and recording of the live video. Features reach it as `Service<Capture>()`.
class Capture : public QObject {
  Q_OBJECT

 public:
  explicit Capture(Shell& shell);
  ~Capture() override;

  /// Where the clock for limits and intervals comes from; tests put their own.
  void SetClock(capture::Recorder::Now now) { now_ = std::move(now); }
  /// Where recordings write; tests put their own.
  void SetRecordSink(capture::RecordSink sink) { recordSink_ = std::move(sink); }

  /// Saved path of a quick-saved still, on the user-interface thread.
  using Written = std::function<void(const QString& path)>;

  void Snap();
  /// Takes a still into the quick-save folder; `written` hears of it once the file is there.
  void QuickSave(Written written = {});
  void ToggleRecord();
  void ToggleTimeLapse();
  void ToggleBatchRecord();

  bool IsRecording() const { return recorder_ && recorder_->IsRunning(); }
  bool IsTimeLapse() const { return timeLapse_.has_value(); }
  bool IsBatchRecording() const { return batch_.has_value(); }
  capture::SaveQueue& Queue() { return *queue_; }

  /// The folders with their sub-folders for today, created when missing; the recording folder only when asked to.
  QString RecordFolder(bool create = true) const;
  QString ImageFolder() const;
  QString QuickSaveFolder() const;

  /// A frame of a triggered capture, opened as a picture of its own as a snap is.
  void OpenTriggeredFrame(const kavrel::Frame& frame);
  /// A frame of a triggered capture, queued for the folder of triggered frames; `number` for the running-number
  /// style. False when it was not queued, which the user has been told.
  bool SaveTriggeredFrame(const kavrel::Frame& frame, unsigned number);
  /// A trigger run begins: a folder that its frames cannot find is told of again.
  void BeginTriggerRun() { noFolderShown_ = false; }
  /// The folder of triggered frames with its sub-folders for today, created when missing.
  QString TriggerFolder() const;

  /// Writes what waits in the queue, showing how far it is. At exit.
  void FinishQueue();

 signals:
  void RecordingFinished(const QString& path, qint64 frames, const QString& message);
  void StillSaved(const QString& path, const QString& failure);

 private:
  bool StartRecording(bool allowRename);
  std::optional<RecordRequest> AstroRecordRequest(bool allowRename);
  std::optional<RecordRequest> MicroRecordRequest();
  void OnRecordingFinished(const QString& path, qint64 frames, qint64 dropped, const QString& message);
  void OnStill(const kavrel::Frame& still);
  void OnStillLost(quint64 tag, const QString& reason);
  /// What to do with the quick-save still that has come, or has been lost.
  Written TakeQuickSave();
  void OpenStill(const kavrel::Frame& still, const SharedImage& image, const LiveSession& session);
  /// The live window's picture, whose calibration stills take over; null without one.
  const ImageDocument* VideoDocument() const;
  /// The pixels per metre and the magnification of a still of this picture, from the live picture's calibration; 0
  /// and empty while the live picture has none.
  std::pair<double, QString> StillCalibration(const ImageDib& image) const;
  void OnFrameForTimeLapse();
  enum class Queued { Yes, Refused, NoFolder };
  /// `number` for the running-number style; without one the still takes the next of the counter.
  Queued Enqueue(const kavrel::Frame& frame, const QString& folder, bool raw, bool askName = false,
                 std::optional<unsigned> number = std::nullopt, Written written = {});
  Queued QueueFull();
  /// Shows a warning once the current event is handled.
  void Tell(const QString& warning);
  /// `videoFailure`: why a frame could not be added to the video, which then ends too.
  void EndTimeLapse(const QString& failure = {}, const QString& videoFailure = {});
  LiveSession* Session() const;
  void Forget();

  Shell& shell_;
  capture::Recorder::Now now_;
  capture::RecordSink recordSink_;
  CaptureNamer stillNames_;
  capture::RecordNamer recordNames_;
  std::unique_ptr<capture::SaveQueue> queue_;
  std::unique_ptr<capture::Recorder> recorder_;
  std::optional<capture::TimeLapse> timeLapse_;
  QString lapseFolder_;
  int lapseDateFolder_ = 0;
  /// The folder that the time-lapse began in; when it goes, so does the time-lapse.
  QString lapseBase_;
  std::optional<unsigned> lapseNumber_;
  std::unique_ptr<capture::VideoWriter> lapseVideo_;
  bool lapseReplaces_ = false;  ///< the video takes the place of a file only once it has ended well
  std::optional<capture::BatchRecording> batch_;
  QTimer batchTimer_;
  QMetaObject::Connection stillConnection_;
  QMetaObject::Connection lostConnection_;
  QMetaObject::Connection frameConnection_;
  /// One for each quick-save still asked for and not yet arrived, in the order of asking.
  std::deque<Written> quickSaves_;
  uint64_t snapTag_ = 0;
  uint64_t quickSaveTag_ = 0;
  bool queueFullShown_ = false;
  bool noFolderShown_ = false;
  bool saveFailureShown_ = false;
  /// Frames left out of a recording of this batch have been told of.
  bool droppedShown_ = false;
};

void RegisterCapture(Shell& shell);

}  // namespace skylarq
