#include "viewer/capture/capture.h"
#include "viewer/document/capture_naming.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

#include "viewer/base/app_settings.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/paths.h"
#include "viewer/capture/auto_capture_wizard.h"
#include "viewer/capture/batch_save.h"
#include "viewer/capture/external_app.h"
#include "viewer/capture/output_pages.h"
#include "viewer/capture/record_options.h"
#include "viewer/formats/metadata_fields.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/name_dialog.h"
#include "viewer/widgets/progress_dialog.h"
#include "viewer/widgets/rename_dialog.h"

namespace skylarq {
namespace {

// Tags of the stills that this feature asks for; others belong to somebody else.
constexpr uint64_t kSnapTag = 0x534E4150;
constexpr uint64_t kQuickSaveTag = 0x51534156;
constexpr int64_t kMegabyte = 1 << 20;
constexpr int32_t kMillisecondsPerSecond = 1000;

QString Created(const QString& folder) {
  QDir().mkpath(folder);
  return folder;
}

ImageInfo InfoOf(const kavrel::Frame& frame, const LiveSession& session) {
  ImageInfo info;
  const OrvexFrameInfoExt& raw = frame.info;
  if ((raw.flag & ORVEX_FRAMEINFO_EXPO_TIME) != 0 && raw.expoTime > 0) {
    info.exposureNumerator = static_cast<int32_t>(raw.expoTime);
    info.exposureDenominator = 1000000;
  }
  if ((raw.flag & ORVEX_FRAMEINFO_EXPO_GAIN) != 0) info.gain = raw.expoGain;
  // Only a camera that exposes by itself says with each frame how it was exposed; of the others, the camera knows.
  if (orvex::ICam* camera = session.Camera()) {
    if (unsigned time = 0; !info.HasExposure() && camera->get_ExpoTime(&time) >= 0 && time > 0) {
      info.exposureNumerator = static_cast<int32_t>(std::min<unsigned>(time, std::numeric_limits<int32_t>::max()));
      info.exposureDenominator = 1000000;
    }
    if (unsigned short gain = 0; (raw.flag & ORVEX_FRAMEINFO_EXPO_GAIN) == 0 && camera->get_ExpoAGain(&gain) >= 0) {
      info.gain = gain;
    }
    // The camera gives the pitch of its video resolution's pixels. The frame's own are larger by the software
    // binning, and those of a still of another size by the ratio of the two widths.
    const kavrel::VideoGeometry geometry = session.Geometry();
    const int shown = geometry.FrameSize().width();
    const int width = frame.image ? frame.image->Width() : shown;
    unsigned resolution = 0;
    if (float x = 0, y = 0; shown > 0 && width > 0 && camera->get_eSize(&resolution) >= 0 &&
                            camera->get_PixelSize(resolution, &x, &y) >= 0) {
      const double scale = static_cast<double>(geometry.binning) * shown / width;
      info.pixelWidth = static_cast<float>(x * scale);
      info.pixelHeight = static_cast<float>(y * scale);
    }
    // Sensor pixels along one of the video's, by the resolution, the camera's binning and the software's.
    info.binning = static_cast<int32_t>(std::lround(geometry.PixelPitch()));
    if (auto* serialNumber = orvex::Query<orvex::ISerialNumber>(*camera)) {
      char serial[ORVEX_MAX_TEXT] = "";
      if (serialNumber->get_SerialNumber(serial) >= 0) {
        info.serialNumber = QString::fromLatin1(serial, static_cast<qsizetype>(qstrnlen(serial, sizeof serial)));
      }
    }
    if (int tenths = 0; camera->get_TECTarget(&tenths) >= 0) {
      info.temperatureSetPoint = QString::number(tenths / 10.0, 'f', 1);
    }
  }
  // A picture that adds up several frames was exposed for all of them; beyond what microseconds hold, in milliseconds.
  if (info.HasExposure() && frame.exposures > 1) {
    const int64_t total = int64_t{info.exposureNumerator} * frame.exposures;
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    const bool fits = total <= kMost;
    info.exposureNumerator = static_cast<int32_t>(fits ? total : std::min(total / kMillisecondsPerSecond, kMost));
    info.exposureDenominator = fits ? info.exposureDenominator : kMillisecondsPerSecond;
  }
  if ((raw.flag & ORVEX_FRAMEINFO_TIMESTAMP) != 0) info.timestamp = raw.timestamp;
  if ((raw.flag & ORVEX_FRAMEINFO_SEQ) != 0) info.sequence = raw.seq;
  const QDateTime taken = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(frame.time.time_since_epoch()).count());
  info.dateTimeOriginal = taken.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss");
  info.dateTimeDigitized = info.dateTimeOriginal;
  info.model = session.Device().name;
  // Its colour stills are grey, and may be stored so.
  info.monochrome = session.Device().HasFlag(ORVEX_FLAG_MONO);
  if (const std::optional<int> temperature = session.Temperature()) {
    info.sensorTemperature = QString::number(*temperature / 10.0, 'f', 1);
  }
  const QString target = settings::kTarget.Get();
  if (target != settings::kNotApplicable) info.objectName = target;
  if (const QString type = settings::kImageType.Get(); AstronomyMode() && type != settings::kNotApplicable) {
    info.imageType = type;
  }
  // What the user switched off is left out, and the texts and place the user typed are added.
  return MetadataFieldStore::Load().CompleteCaptureInfo(info);
}

/// A container that cannot hold the frames as they are captured need not fail the recording: the one that holds them
/// is offered, and once accepted it is the stored choice from then on. False when the user declined.
bool FitContainer(LiveSession& session, RecordRequest& request) {
  const std::optional<capture::VideoFormat> format = capture::RecordedFormat(session);
  // Without a picture, or with no container at all that holds it, the recorder says why.
  const std::optional<int> fitting =
      format ? capture::FittingContainer(session, request.container, *format) : std::nullopt;
  if (!fitting) return true;
  const QString name = capture::ContainerExtension(*fitting);
  if (!Confirm(Tr("ids_caprecordas", capture::RefusalText(request.container, *format), name.toUpper()))) return false;
  const QFileInfo file(request.path);
  request.path = file.dir().filePath(file.completeBaseName() + '.' + name);
  request.container = *fitting;
  (AstronomyMode() ? settings::kRecordContainer : settings::kMicroRecordContainer).Set(*fitting);
  return true;
}

/// A number of the profile read as the unsigned number it was written as, within `minimum` and `maximum`.
int StoredUnsigned(const Setting<int>& setting, int minimum, int maximum) {
  const auto stored = static_cast<unsigned>(setting.Get());
  return static_cast<int>(std::clamp(stored, static_cast<unsigned>(minimum), static_cast<unsigned>(maximum)));
}

}  // namespace

int BatchNumber() { return StoredUnsigned(settings::kBatchNumber, kMinBatchNumber, kMaxBatchNumber); }

int BatchIntervalSeconds() { return StoredUnsigned(settings::kBatchInterval, 0, kMaxBatchInterval); }

Capture::Capture(Shell& shell)
    : shell_(shell),
      now_([] { return std::chrono::steady_clock::now(); }),
      recordNames_(IsNameTaken),
      queue_(std::make_unique<capture::SaveQueue>(
          settings::kSaveQueueMegabytes.Get() * kMegabyte, [this](const QString& path, const QString& failure) {
            QMetaObject::invokeMethod(this, [this, path, failure] { emit StillSaved(path, failure); });
          })) {
  batchTimer_.setSingleShot(true);
  connect(&batchTimer_, &QTimer::timeout, this, [this] {
    if (batch_ && !StartRecording(false)) batch_.reset();
  });
  connect(this, &Capture::StillSaved, this, [this](const QString& path, const QString& failure) {
    if (failure.isEmpty()) {
      saveFailureShown_ = false;
      return;
    }
    // A full disk or a folder that went away ends a time-lapse, which would otherwise lose every further still.
    if (timeLapse_) EndTimeLapse();
    // The stills that were waiting fail alike; the first says why.
    if (!std::exchange(saveFailureShown_, true)) ShowWarning(Tr("ids_capsavefailed", path, failure));
  });
  LiveVideo& live = shell_.Service<LiveVideo>();
  connect(&live, &LiveVideo::Started, this, [this](LiveSession* session) {
    stillConnection_ = connect(session, &LiveSession::StillArrived, this, &Capture::OnStill);
    lostConnection_ = connect(session, &LiveSession::StillLost, this, &Capture::OnStillLost);
    frameConnection_ = connect(session, &LiveSession::FrameChanged, this, &Capture::OnFrameForTimeLapse);
    connect(session, &LiveSession::AboutToStop, this, &Capture::Forget);
  });
}

Capture::~Capture() = default;

LiveSession* Capture::Session() const { return shell_.Service<LiveVideo>().Session(); }

void Capture::Forget() {
  if (recorder_) recorder_->Stop(Tr("ids_capsourcegone"));
  if (timeLapse_) EndTimeLapse();
  batch_.reset();
  batchTimer_.stop();
  quickSaves_.clear();
  disconnect(stillConnection_);
  disconnect(lostConnection_);
  disconnect(frameConnection_);
}

QString Capture::RecordFolder(bool create) const {
  const auto made = [create](const QString& folder) { return create ? Created(folder) : folder; };
  if (!AstronomyMode()) {
    const QString base = made(CaptureFolder(settings::kMicroRecordFolder));
    return made(capture::AppendDateFolder(base, settings::kMicroRecordSubfolder.Get(), QDate::currentDate()));
  }
  const QString base = made(CaptureFolder(settings::kRecordFolder));
  return made(capture::BuildDatedOutputPath(base, settings::kRecordSubfolder.Get(), settings::kTarget.Get(),
                                            QDate::currentDate()));
}

QString Capture::ImageFolder() const {
  const QString base = Created(CaptureFolder(settings::kAstroFolder));
  return Created(capture::BuildDatedOutputPath(base, settings::kAstroSubfolder.Get(), settings::kTarget.Get(),
                                               QDate::currentDate()));
}

QString Capture::QuickSaveFolder() const {
  if (AstronomyMode()) return ImageFolder();
  const QString base = Created(CaptureFolder(settings::kQuickSaveFolder));
  return Created(capture::AppendDateFolder(base, settings::kDateSubfolder.Get(), QDate::currentDate()));
}

void Capture::Snap() {
  LiveSession* session = Session();
  if (!session) return;
  if (const HRESULT result = session->Snap(kSnapTag); result < 0) ShowSystemErrorMessage(result);
}

void Capture::QuickSave(Written written) {
  LiveSession* session = Session();
  if (!session) return;
  queueFullShown_ = false;
  noFolderShown_ = false;
  // A camera may hand the still over within the call.
  quickSaves_.push_back(std::move(written));
  if (const HRESULT result = session->Snap(kQuickSaveTag); result < 0) {
    quickSaves_.pop_back();
    ShowSystemErrorMessage(result);
  }
}

Capture::Written Capture::TakeQuickSave() {
  if (quickSaves_.empty()) return {};
  Written written = std::move(quickSaves_.front());
  quickSaves_.pop_front();
  return written;
}

void Capture::OnStillLost(quint64 tag, const QString& reason) {
  if (tag != kSnapTag && tag != kQuickSaveTag) return;
  // Its program must not get the file of the next still instead.
  if (tag == kQuickSaveTag) TakeQuickSave();
  if (!reason.isEmpty()) Tell(reason);
}

void Capture::OnStill(const kavrel::Frame& still) {
  LiveSession* session = Session();
  if (!session) return;
  const kavrel::CaptureFormat format = session->GetCaptureFormat();
  if (still.tag != kSnapTag && still.tag != kQuickSaveTag) return;
  Written written = still.tag == kQuickSaveTag ? TakeQuickSave() : Written();
  const SharedImage& image = still.In(format);
  if (!image) return Tell(Tr("ids_capnostill"));
  // A frame that lacks the chosen form is kept in the one that it has, and the user hears of it.
  if ((format == kavrel::CaptureFormat::Raw && image != still.raw) ||
      (format == kavrel::CaptureFormat::Rgb48 && image != still.deep)) {
    Tell(
        Tr("ids_capotherform", format == kavrel::CaptureFormat::Raw ? QStringLiteral("RAW") : QStringLiteral("RGB48")));
  }
  if (still.tag == kSnapTag) {
    OpenStill(still, image, *session);
  } else if (still.tag == kQuickSaveTag) {
    Enqueue(still, QuickSaveFolder(), format == kavrel::CaptureFormat::Raw && still.raw,
            settings::kQuickSaveRename.Get(), std::nullopt, std::move(written));
  }
}

const ImageDocument* Capture::VideoDocument() const {
  const LiveWindow* live = shell_.Service<LiveVideo>().Window();
  return live ? live->Document().get() : nullptr;
}

std::pair<double, QString> Capture::StillCalibration(const ImageDib& image) const {
  // The still keeps the live picture's calibration, in its own pixels: a still of twice the width has pixels of half
  // the size.
  const ImageDocument* video = VideoDocument();
  if (!video || video->Resolution() <= 0 || !video->HasImage() || video->Image()->Width() <= 0) return {0, {}};
  // A still of the camera shows the whole sensor, also while the video is cut to a region; the frame on the screen
  // shows what the video does.
  double wholeWidth = video->Image()->Width();
  QSize shown = image.Size();
  if (const LiveSession* session = Session()) {
    const kavrel::VideoGeometry& geometry = session->Geometry();
    const bool turned = geometry.rotation % 180 != 0;
    // Raw samples are never turned: they are measured as the picture on the screen is.
    if (turned && image.Form() == ImageForm::Raw) shown.transpose();
    if (shown != video->Image()->Size()) {
      const QSize region = geometry.Region().size();
      const int regionSide = turned ? region.height() : region.width();
      const int sensorSide = turned ? geometry.sensor.height() : geometry.sensor.width();
      if (regionSide > 0 && sensorSide > 0) wholeWidth = wholeWidth * sensorSide / regionSide;
    }
  }
  return {video->Resolution() * shown.width() / wholeWidth, video->MagnificationName()};
}

void Capture::OpenStill(const kavrel::Frame& still, const SharedImage& image, const LiveSession& session) {
  DocumentContent content{.image = image, .info = InfoOf(still, session), .captured = true};
  std::tie(content.resolution, content.magnificationName) = StillCalibration(*image);
  const ImageDocument* video = VideoDocument();
  // What was measured on the video stays with a still of the same pixels, and only there.
  if (video && video->HasImage() && video->Image()->Size() == image->Size()) {
    if (std::shared_ptr<const void> layers = video->Annotation(kMeasureLayers)) {
      content.annotations[kMeasureLayers] = std::move(layers);
    }
  }
  shell_.OpenCapturedImage(std::move(content));
}

void Capture::OpenTriggeredFrame(const kavrel::Frame& frame) {
  const LiveSession* session = Session();
  if (!session) return;
  if (const SharedImage& image = frame.In(session->GetCaptureFormat())) OpenStill(frame, image, *session);
}

bool Capture::SaveTriggeredFrame(const kavrel::Frame& frame, unsigned number) {
  const LiveSession* session = Session();
  if (!session) return false;
  const bool raw = session->GetCaptureFormat() == kavrel::CaptureFormat::Raw && frame.raw;
  return Enqueue(frame, TriggerFolder(), raw, false, number) == Queued::Yes;
}

QString Capture::TriggerFolder() const {
  if (AstronomyMode()) return ImageFolder();
  const QString base = Created(CaptureFolder(settings::kAutoFolder));
  return Created(capture::AppendDateFolder(base, settings::kDateSubfolder.Get(), QDate::currentDate()));
}

Capture::Queued Capture::Enqueue(const kavrel::Frame& frame, const QString& folder, bool raw, bool askName,
                                 std::optional<unsigned> number, Written written) {
  LiveSession* session = Session();
  const kavrel::CaptureFormat format = session ? session->GetCaptureFormat() : kavrel::CaptureFormat::Rgb24;
  const SharedImage& image = frame.In(format);
  // Checked before the still gets a name, so that a still left out takes no number.
  if (!image || !queue_->Fits(static_cast<int64_t>(image->Bytes().size()))) return QueueFull();
  const CaptureNameSettings names = CaptureNameSettings::Load();
  const bool deep = image == frame.deep && frame.deep != nullptr;
  // The astronomy edition keeps raw frames and deep colour in FITS, as its capture page shows.
  const std::optional<QString> path =
      stillNames_.MakeAutoCaptureFileName(names, {.folder = folder,
                                                  .stem = capture::NumberedStem(names.nameStyle, number),
                                                  .raw = raw || (AstronomyMode() && deep),
                                                  .deep = deep});
  if (!path) {
    // Said once until a still finds its folder again or another capture or trigger run begins, so that triggered
    // frames cannot bury the user in messages.
    if (!std::exchange(noFolderShown_, true)) Tell(Tr("ids_capnofolder", QDir::toNativeSeparators(folder)));
    return Queued::NoFolder;
  }
  noFolderShown_ = false;
  QString chosen = *path;
  if (askName) {
    const std::optional<QString> entered = AskCaptureName(shell_.MainWindow(), chosen, settings::kQuickSaveRename);
    if (!entered) return Queued::Refused;
    chosen = *entered;
  }
  capture::SaveJob job{.path = chosen, .image = image};
  if (session) job.metadata.info = InfoOf(frame, *session);
  // A saved still measures as the one that opens in a window does.
  std::tie(job.metadata.resolution, job.metadata.magnificationName) = StillCalibration(*image);
  if (written) {
    job.written = [this, written = std::move(written)](const QString& saved) {
      QMetaObject::invokeMethod(this, [written, saved] { written(saved); });
    };
  }
  return queue_->Push(std::move(job)) ? Queued::Yes : QueueFull();
}

Capture::Queued Capture::QueueFull() {
  // Said once for each capture, so that a time-lapse cannot bury the user in messages.
  if (!std::exchange(queueFullShown_, true)) Tell(Tr("ids_capqueuefull"));
  return Queued::Refused;
}

void Capture::Tell(const QString& warning) {
  // Frames keep coming while a message box is open; they must not find a capture half way through a step.
  QMetaObject::invokeMethod(
      this, [warning] { ShowWarning(warning); }, Qt::QueuedConnection);
}

void Capture::ToggleTimeLapse() {
  if (timeLapse_) return EndTimeLapse();
  LiveSession* session = Session();
  if (!session) return;
  capture::TimeLapsePlan plan{.everyFrame = settings::kAstroEveryFrame.Get(),
                              .totalLimit = settings::kAstroTotalOn.Get(),
                              .total = static_cast<unsigned>(settings::kAstroTotal.Get()),
                              .interval = static_cast<unsigned>(settings::kAstroInterval.Get())};
  lapseFolder_.clear();
  lapseNumber_.reset();
  queueFullShown_ = false;
  noFolderShown_ = false;
  if (!AstronomyMode()) {
    const std::optional<AutoCapture> wizard =
        RunAutoCaptureWizard(shell_.MainWindow(), session->GetCaptureFormat() == kavrel::CaptureFormat::Raw);
    // The camera may have gone, or another may have come, while the wizard was open.
    session = Session();
    if (!wizard || !session) return;
    plan = wizard->plan;
    lapseFolder_ = wizard->folder;
    lapseDateFolder_ = wizard->dateFolder;
    lapseNumber_ = wizard->firstNumber;
    if (!wizard->aviPath.isEmpty()) {
      const SharedImage& picture = session->CurrentFrame().image;
      if (!picture) return;
      QString failure;
      lapseReplaces_ = QFileInfo::exists(wizard->aviPath);
      lapseVideo_ = capture::CreateReplacingVideoWriter(static_cast<int>(capture::Container::Avi), wizard->aviPath,
                                                        {.size = QSize(picture->Width(), picture->Height()),
                                                         .format = picture->Format(),
                                                         .frameRate = static_cast<double>(wizard->frameRate),
                                                         .quality = wizard->quality},
                                                        failure);
      if (!lapseVideo_) return ShowWarning(failure);
    }
  }
  if (!lapseVideo_) lapseBase_ = Created(lapseFolder_.isEmpty() ? CaptureFolder(settings::kAstroFolder) : lapseFolder_);
  timeLapse_.emplace(plan, now_());
  session->SetActivity(Activity::TimeLapse, true);
  OnFrameForTimeLapse();
}

void Capture::EndTimeLapse(const QString& failure, const QString& videoFailure) {
  timeLapse_.reset();
  QString message = failure;
  if (lapseVideo_) {
    const QString finish = lapseVideo_->Finish();
    const bool keepsNone = lapseVideo_->Frames() == 0;
    lapseVideo_.reset();
    // A video that replaces a file takes its place only when it has ended well; otherwise the file is still there.
    const bool replaced = lapseReplaces_ && finish.isEmpty();
    const char* stopped = lapseReplaces_ && !replaced ? "ids_capreplacefailed"
                          : keepsNone                 ? "ids_caprecordlost"
                                                      : "ids_caprecordfailed";
    if (!videoFailure.isEmpty()) {
      message = Tr(stopped, videoFailure);
    } else if (message.isEmpty() && !finish.isEmpty()) {
      message = lapseReplaces_ ? Tr("ids_capreplacefailed", finish) : finish;
    }
  }
  if (LiveSession* session = Session()) session->SetActivity(Activity::TimeLapse, false);
  if (!message.isEmpty()) ShowWarning(message);
}

void Capture::OnFrameForTimeLapse() {
  LiveSession* session = Session();
  if (!timeLapse_ || !session || !session->CurrentFrame().image) return;
  if (timeLapse_->Take(now_())) {
    const kavrel::Frame& frame = session->CurrentFrame();
    if (lapseVideo_) {
      if (const QString failure = lapseVideo_->Append(*frame.image); !failure.isEmpty()) {
        return EndTimeLapse({}, failure);
      }
    } else {
      // A folder that was removed, or whose disk was pulled out, is not made again elsewhere: the night ends here.
      if (!QFileInfo(lapseBase_).isDir()) {
        return EndTimeLapse(Tr("ids_capnofolder", QDir::toNativeSeparators(lapseBase_)));
      }
      const bool raw = session->GetCaptureFormat() == kavrel::CaptureFormat::Raw && frame.raw;
      // A night that runs past midnight goes on in the next day's folder.
      const QString folder = lapseFolder_.isEmpty()
                                 ? ImageFolder()
                                 : capture::AppendDateFolder(lapseFolder_, lapseDateFolder_, QDate::currentDate());
      const Queued queued = Enqueue(frame, folder, raw, false, lapseNumber_);
      if (queued == Queued::NoFolder) return EndTimeLapse();
      if (queued != Queued::Yes) {
        timeLapse_->Untake();
      } else if (lapseNumber_) {
        ++*lapseNumber_;
      }
    }
  }
  if (timeLapse_ && timeLapse_->IsDone()) EndTimeLapse();
}

std::optional<RecordRequest> Capture::AstroRecordRequest(bool allowRename) {
  capture::RecordNamer::AskName ask;
  if (allowRename && settings::kRecordRename.Get()) {
    ask = [this](const QString& proposed) -> std::optional<QString> {
      // A name no file may have is refused on OK with the reason, rather than by a button that will not press.
      NameDialog dialog(
          shell_.MainWindow(),
          {.title = Tr("ids_caprecordname"),
           .name = proposed,
           .objection = [](const QString& name) { return IsPlainFileName(name) ? QString() : Tr("ids_filenr"); },
           .objectionIsNotice = true});
      if (dialog.exec() != QDialog::Accepted) return std::nullopt;
      return dialog.Name();
    };
  }
  const std::optional<QString> path = recordNames_.Next({.folder = RecordFolder(),
                                                         .title = settings::kRecordTitle.Get(),
                                                         .nameStyle = settings::kRecordNameStyle.Get(),
                                                         .container = settings::kRecordContainer.Get()},
                                                        QDateTime::currentDateTime(), ask);
  if (!path) return std::nullopt;
  return RecordRequest{
      .path = *path,
      .container = settings::kRecordContainer.Get(),
      .limits = {.seconds = settings::kRecordTimeLimitOn.Get() ? settings::kRecordTimeLimit.Get() : 0,
                 .frames = settings::kRecordFrameLimitOn.Get() ? settings::kRecordFrameLimit.Get() : 0}};
}

std::optional<RecordRequest> Capture::MicroRecordRequest() {
  const bool quick = settings::kQuickRecord.Get();
  const QString folder = RecordFolder();
  const int container = settings::kMicroRecordContainer.Get();
  capture::RecordNamer::AskName ask;
  if (quick && settings::kRecordRename.Get()) {
    ask = [this, folder, container](const QString& proposed) -> std::optional<QString> {
      const std::optional<QString> path = AskCaptureName(
          shell_.MainWindow(), QDir(folder).filePath(proposed + '.' + capture::ContainerExtension(container)),
          settings::kRecordRename);
      if (!path) return std::nullopt;
      return QFileInfo(*path).completeBaseName();
    };
  }
  const std::optional<QString> path = recordNames_.Next({.folder = folder,
                                                         .title = settings::kMicroRecordTitle.Get(),
                                                         .nameStyle = settings::kMicroRecordNameStyle.Get(),
                                                         .container = container},
                                                        QDateTime::currentDateTime(), ask);
  if (!path) return std::nullopt;
  // Without quick record the wizard shows the generated name, which the user may change.
  if (!quick) return RunRecordWizard(shell_.MainWindow(), *path);
  return RecordRequest{.path = *path, .container = container, .limits = MicroRecordLimits()};
}

bool Capture::StartRecording(bool allowRename) {
  if (!Session()) return false;
  std::optional<RecordRequest> request = AstronomyMode() ? AstroRecordRequest(allowRename) : MicroRecordRequest();
  // The questions may have taken long enough for the camera to go.
  LiveSession* session = Session();
  if (!request || !session || !FitContainer(*session, *request)) return false;
  const int bitrate =
      request->container == static_cast<int>(capture::Container::Mp4) ? settings::kRecordBitrate.Get() : 0;
  auto recorder = std::make_unique<capture::Recorder>(*session, request->path, request->container, request->limits,
                                                      now_, bitrate, recordSink_);
  if (const QString failure = recorder->Start(); !failure.isEmpty()) {
    ShowWarning(failure);
    return false;
  }
  connect(recorder.get(), &capture::Recorder::Finished, this, &Capture::OnRecordingFinished, Qt::QueuedConnection);
  // The live window says where the frames go and how far the recording has come.
  const auto note = [this](const QString& text) {
    if (LiveWindow* window = shell_.Service<LiveVideo>().Window()) window->SetStatusNote("record", text);
  };
  connect(recorder.get(), &capture::Recorder::Progress, this, note);
  connect(recorder.get(), &capture::Recorder::Finished, this, [note] { note({}); });
  note(recorder->StatusText());
  recorder_ = std::move(recorder);
  if (batch_) batch_->Started();
  return true;
}

void Capture::ToggleRecord() {
  if (IsRecording()) {
    batch_.reset();
    recorder_->Stop();
    return;
  }
  droppedShown_ = false;
  StartRecording(true);
}

void Capture::ToggleBatchRecord() {
  if (batch_ || IsRecording()) {
    batch_.reset();
    batchTimer_.stop();
    if (IsRecording()) recorder_->Stop();
    return;
  }
  droppedShown_ = false;
  batch_.emplace(capture::BatchPlan{.number = BatchNumber(), .interval = BatchIntervalSeconds()});
  if (!StartRecording(false)) batch_.reset();
}

void Capture::OnRecordingFinished(const QString& path, qint64 frames, qint64 dropped, const QString& message) {
  emit RecordingFinished(path, frames, message);
  // Frames left out do not end a batch, whose later files may well keep up; its user hears of them once.
  const bool tellDropped = dropped > 0 && !std::exchange(droppedShown_, batch_.has_value());
  const QString lost = tellDropped ? Tr("ids_capdropped", dropped, QFileInfo(path).fileName()) : QString();
  if (!message.isEmpty()) {
    batch_.reset();
    ShowWarning(lost.isEmpty() ? message : message + "\n\n" + lost);
    return;
  }
  // Queued, so that a batch goes on while the message is open.
  if (!lost.isEmpty()) Tell(lost);
  if (!batch_) return;
  const std::optional<capture::Instant> next = batch_->Ended(now_());
  if (!next) {
    batch_.reset();
    return;
  }
  batchTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now_()));
}

void Capture::FinishQueue() {
  if (queue_->Pending() == 0) return;
  RunWithProgress(
      shell_.MainWindow(), Tr("ids_capfinishing"), [this](JobControl& progress) { queue_->Drain(progress); },
      Cancellable::No);
}

void RegisterCapture(Shell& shell) {
  AddCapturePages(shell);
  AddExternalAppCommand(shell);
  shell.Hooks().openTriggeredFrame = [&shell](const kavrel::Frame& frame) {
    shell.Service<Capture>().OpenTriggeredFrame(frame);
  };
  shell.Hooks().saveTriggeredFrame = [&shell](const kavrel::Frame& frame, unsigned number) {
    return shell.Service<Capture>().SaveTriggeredFrame(frame, number);
  };
  shell.Hooks().beginTriggerRun = [&shell] { shell.Service<Capture>().BeginTriggerRun(); };
  shell.Hooks().runBatchSave = [&shell](const QList<DocumentPtr>& documents) { return RunBatchSave(shell, documents); };
  const auto unsaved = [&shell] {
    QList<DocumentPtr> documents;
    // A running live focus stacking is left out, as the other commands leave it: the next result replaces its
    // picture. Its window asks about what it shows when it closes.
    for (const DocumentPtr& document : shell.StillDocuments()) {
      if (document->HasImage() && document->NeedsSave()) documents += document;
    }
    return documents;
  };
  shell.AddCommand({.id = "file.batchsave",
                    .text = "ids_cmdbatchsave",
                    .icon = "batch-save",
                    .run = [&shell, unsaved] { RunBatchSave(shell, unsaved()); },
                    .enabled = [unsaved] { return !unsaved().isEmpty(); }});
  Capture& capture = shell.Service<Capture>();
  const auto hasLive = [&shell] { return shell.Service<LiveVideo>().Session() != nullptr; };
  QObject::connect(&shell, &Shell::ShuttingDown, &capture, [&capture] {
    if (capture.IsRecording()) capture.ToggleRecord();
    capture.FinishQueue();
  });
  shell.AddCommand({.id = "capture.snap",
                    .text = "ids_cmdsnap",
                    .icon = "snap",
                    .shortcut = "F8",
                    .run = [&capture] { capture.Snap(); },
                    .enabled = hasLive});
  shell.AddCommand({.id = "capture.quicksave",
                    .text = "ids_cmdquicksavestill",
                    .icon = "quick-save",
                    .shortcut = "Ctrl+F8",
                    .run = [&capture] { capture.QuickSave(); },
                    .enabled = hasLive});
  // The picture in front: a still of the camera or the frame of the video file shown, or the still picture itself
  // under a capture name.
  shell.AddCommand({.id = "file.quicksave",
                    .text = "ids_cmdquicksave",
                    .icon = "quick-save",
                    .run =
                        [&shell, &capture] {
                          const DocumentPtr document = shell.ActiveDocument();
                          if (!IsStillKind(document->Kind())) return capture.QuickSave();
                          QuickSaveDocuments(shell, {document});
                        },
                    .enabled =
                        [&shell, hasLive] {
                          const DocumentPtr document = shell.ActiveDocument();
                          if (!document) return false;
                          return IsStillKind(document->Kind()) ? document->HasImage() : hasLive();
                        }});
  // A recording and a time-lapse do not start beside each other, nor beside a broadcast; what runs can always be
  // stopped.
  const auto doing = [&shell](Activity activity) {
    const LiveSession* session = shell.Service<LiveVideo>().Session();
    return session && session->IsDoing(activity);
  };
  // Ready to record: live, with no time-lapse, no still on its way and no broadcast.
  const auto readyToRecord = [hasLive, doing, &capture] {
    return hasLive() && !capture.IsTimeLapse() && !doing(Activity::StillPending) && !doing(Activity::Broadcasting);
  };
  shell.AddCommand({.id = "capture.timelapse",
                    .text = "ids_cmdtimelapse",
                    .icon = "time-lapse",
                    .run = [&capture] { capture.ToggleTimeLapse(); },
                    .enabled =
                        [hasLive, doing, &capture] {
                          return capture.IsTimeLapse() ||
                                 (hasLive() && !capture.IsRecording() && !capture.IsBatchRecording() &&
                                  !doing(Activity::Broadcasting));
                        },
                    .checked = [&capture] { return capture.IsTimeLapse(); }});
  shell.AddCommand({.id = "capture.record",
                    .text = "ids_cmdrecord",
                    .icon = "record",
                    .shortcut = "F9",
                    .run = [&capture] { capture.ToggleRecord(); },
                    .enabled =
                        [readyToRecord, &capture] {
                          if (capture.IsBatchRecording()) return false;
                          return capture.IsRecording() || readyToRecord();
                        },
                    .checked = [&capture] { return capture.IsRecording() && !capture.IsBatchRecording(); }});
  shell.AddCommand(
      {.id = "capture.batchrecord",
       .text = "ids_cmdbatchrecord",
       .icon = "batch-record",
       .modes = Modes::Astronomy,
       .run = [&capture] { capture.ToggleBatchRecord(); },
       .enabled = [readyToRecord,
                   &capture] { return capture.IsBatchRecording() || (readyToRecord() && !capture.IsRecording()); },
       .checked = [&capture] { return capture.IsBatchRecording(); }});
  // The folders of the astronomy edition's captures; the microscope edition's are chosen in the capture pages.
  shell.AddCommand({.id = "capture.imagefolder",
                    .text = "ids_cmdimagefolder",
                    .icon = "folder",
                    .modes = Modes::Astronomy,
                    .run = [&capture] { OpenWithDesktop(capture.ImageFolder()); }});
  shell.AddCommand({.id = "capture.recordfolder",
                    .text = "ids_cmdrecordfolder",
                    .icon = "folder",
                    .modes = Modes::Astronomy,
                    .run = [&capture] { OpenWithDesktop(capture.RecordFolder()); }});
}

}  // namespace skylarq
