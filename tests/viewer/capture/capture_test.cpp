/*
 * Drives capturing from end to end: stills, recordings, batches, time-lapses and the preference
 * pages that govern them. The fixtures start a live shell with a fake camera; a test feeds it
 * frames, runs a command by name and reads the outcome from signals, from files in a temporary
 * folder and from the recorded dialog messages. Answers to dialogs are queued before the command
 * that opens them, and capture time is the fixture's `now`, which a test moves by hand. Writing
 * happens away from the test's thread, so a test waits for the signal before it opens a file.
 * Failing disks are played by file size limits and by writers that stall or throw.
 */
#include "viewer/capture/capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWizard>
#include <tuple>
#include <utility>

#include "common/file_io.h"
#include "tests/support/interrupted_write.h"
#include "tests/viewer/support/live/live_test.h"
#include "tests/viewer/support/test_sheet.h"
#include "tests/viewer/support/test_video.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"
#include "viewer/capture/auto_capture_wizard.h"
#include "viewer/capture/batch_save.h"
#include "viewer/capture/external_app.h"
#include "viewer/capture/output_pages.h"
#include "viewer/formats/image_file.h"
#include "viewer/formats/metadata_fields.h"
#include "viewer/formats/ser_sequence.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/widgets/path_edit.h"

namespace skylarq {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::HasSubstr;

// The SER format puts this header before the first frame. Tests add it to a number of frames to
// set a file size limit that breaks a recording at a chosen point.
constexpr qint64 kSerHeaderBytes = 178;
// One time stamp for each frame, in a block after the last frame. Two raw frames of 640 x 480 at
// one byte a pixel thus make 178 + 2 * (307200 + 8) = 614594 bytes.
constexpr qint64 kSerStampBytes = 8;

/// Frames as the ffprobe of the system counts them by decoding; -1 when it cannot read the file.
int ProbeFrames(const QString& path) {
  // An independent reader: it decodes the first video stream, so a file whose headers promise more
  // than it holds does not pass. The output format drops the section name, which leaves a bare
  // number to parse.
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", path});
  // Waits up to a minute. A program that could not be started ends here as well, since waiting for
  // it fails, so a machine without ffprobe gives -1 and not a count of 0.
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return -1;
  // The probe can succeed and still print a text in place of a count. toInt() then gives 0, and
  // only this flag tells that from a file that truly has no frames.
  bool isNumber = false;
  const int frames = QString(probe.readAllStandardOutput()).trimmed().toInt(&isNumber);
  return isNumber ? frames : -1;
}

using orvex::FileSizeLimit;

/// A video writer that hands every call to the one it wraps; a test's writer overrides what it changes.
class ForwardingWriter : public capture::VideoWriter {
 public:
  // Takes the wrapped writer over, so it lives exactly as long as this one. The pointer must not
  // be null, as each method below goes through it unchecked.
  explicit ForwardingWriter(std::unique_ptr<capture::VideoWriter> writer) : writer_(std::move(writer)) {}
  QString Append(const ImageDib& frame) override { return writer_->Append(frame); }
  QString Finish() override { return writer_->Finish(); }
  // The count is the wrapped writer's own: a frame that an override holds back or throws at,
  // before it hands it on, is not in it.
  int64_t Frames() const override { return writer_->Frames(); }
  int64_t Bytes() const override { return writer_->Bytes(); }

 private:
  std::unique_ptr<capture::VideoWriter> writer_;
};

/// A disk that takes nothing until it is let go: every recording's writer waits in its first frame till then, and
/// whatever comes while a frame waits finds no room.
class StalledDisk {
 public:
  // The lambda copies the shared pointer to the gate, not `this`, so the sink and the writers it
  // opens may outlive the StalledDisk. RecordPastAStalledDisk relies on it: its disk is a local
  // that is gone while the recording still runs.
  capture::RecordSink Sink() const {
    return {.open = [gate = gate_](int container, const QString& path, const capture::VideoFormat& format,
                                   QString& error) -> std::unique_ptr<capture::VideoWriter> {
              std::unique_ptr<capture::VideoWriter> writer = capture::CreateVideoWriter(container, path, format, error);
              // `error` is already filled in by CreateVideoWriter; the null is passed on, so a
              // start that fails looks the same as without this wrapper.
              if (!writer) return nullptr;
              return std::make_unique<Writer>(std::move(writer), gate);
            },
            .maxPendingBytes = 1};
  }
  // Lets go for good: `released` is never set back, so later frames, and later recordings opened
  // through the same sink, pass at once. The flag is changed under the mutex, or a writer that has
  // just found it false could go to sleep after the notification and never wake.
  void Release() const {
    const std::scoped_lock lock(gate_->mutex);
    gate_->released = true;
    gate_->changed.notify_all();
  }

 private:
  // What the test's thread and the writers share: `released` is read and written under `mutex`
  // alone, and `changed` tells of its change.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  class Writer : public ForwardingWriter {
   public:
    Writer(std::unique_ptr<capture::VideoWriter> writer, std::shared_ptr<Gate> gate)
        : ForwardingWriter(std::move(writer)), gate_(std::move(gate)) {}
    // Blocks the thread that writes the recording, not the test's. The condition is checked before
    // sleeping and after each wake-up, so a frame that comes after Release does not wait, and a
    // spurious wake-up lets nothing through. A recording whose disk is never released would hang
    // here.
    QString Append(const ImageDib& frame) override {
      std::unique_lock lock(gate_->mutex);
      gate_->changed.wait(lock, [this] { return gate_->released; });
      return ForwardingWriter::Append(frame);
    }

   private:
    std::shared_ptr<Gate> gate_;
  };

  // Shared and not a plain member, because writers still hold it after this object is destroyed.
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

/// A disk whose writer throws what `raise` does at the second frame.
/// Throws once it holds `after` frames.
capture::RecordSink ThrowingSink(void (*raise)(), int64_t after = 1) {
  // Takes a plain function pointer, so a lambda without captures can be given for `raise`. The
  // type is of no concern to the writer, which lets a test throw something that is no
  // std::exception, such as an int.
  class Writer : public ForwardingWriter {
   public:
    Writer(std::unique_ptr<capture::VideoWriter> writer, void (*raise)(), int64_t after)
        : ForwardingWriter(std::move(writer)), raise_(raise), after_(after) {}
    QString Append(const ImageDib& frame) override {
      // Compared before the frame is handed on. With `after` 1 the first frame finds a count of 0
      // and is written, and the second finds 1 and throws; with `after` 0 the first throws
      // already. A frame that throws is not counted, so the count stays put and another call would
      // throw again.
      if (Frames() == after_) raise_();
      return ForwardingWriter::Append(frame);
    }

   private:
    void (*const raise_)();
    const int64_t after_;
  };
  // Only `open` is set here; the room for waiting frames stays at the sink's default, so frames
  // are not refused for want of room as they are with StalledDisk.
  return {.open = [raise, after](int container, const QString& path, const capture::VideoFormat& format,
                                 QString& error) -> std::unique_ptr<capture::VideoWriter> {
    std::unique_ptr<capture::VideoWriter> writer = capture::CreateVideoWriter(container, path, format, error);
    if (!writer) return nullptr;
    return std::make_unique<Writer>(std::move(writer), raise, after);
  }};
}

class CaptureTest : public LiveTest {
 protected:
  // The order matters: the recording settings are in place before the shell starts, the capture
  // service exists only once the shell has registered it, and the clock is set on that service
  // last. A frame has been shown by then, so a test can snap or record at once.
  void SetUp() override {
    LiveTest::SetUp();
    settings::kMicroRecordFolder.Set(TempPath("rec"));
    settings::kMicroRecordSubfolder.Set(0);
    // Running numbers make the file names predictable: the first recording in the empty folder is
    // 0001, the next 0002.
    settings::kMicroRecordNameStyle.Set(kRunningNumberStyle);
    // 0 is SER, 1 AVI and 2 MP4, throughout these tests. SER takes raw or grey frames, so a test
    // that leaves this at 0 also switches the camera to raw.
    settings::kMicroRecordContainer.Set(0);
    // Quick record starts without the wizard. Tests of the wizard turn it off again.
    settings::kQuickRecord.Set(true);
    StartLiveShell({RegisterCapture});
    OpenCamera();
    NextFrame();
    // The lambda reads the member at each call, so adding to `now` in a test is enough to let time
    // pass for the capture.
    capture().SetClock([this] { return now; });
  }

  // Looked up each time instead of kept, as the service belongs to the shell, which SetUp creates.
  Capture& capture() { return shell->Service<Capture>(); }

  /// Sends a frame with raw samples, and waits until the screen has it.
  /// Records raw frames into a SER file, the first frame delivered; the bytes of one frame.
  rlim_t StartRawRecording() {
    // The format is switched and a raw frame delivered before the command, so that the picture at
    // hand has samples when the recording starts. That frame, of level 1, is not recorded: the
    // file begins with the next one. The result is width times height, as DeliverRaw makes samples
    // of 8 bits: 640 x 480 gives 307200.
    Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
    DeliverRaw(1);
    const QSize size = Live().Session()->Geometry().FrameSize();
    RunCommand("capture.record");
    return static_cast<rlim_t>(size.width()) * size.height();
  }

  // `level` fills the samples and the picture alike, which makes it the mark by which a test knows
  // a frame again when it reads the file. The size is asked of the session each time, so frames
  // follow a change of resolution.
  void DeliverRaw(uint8_t level) {
    LiveSession& session = *Live().Session();
    const QSize size = session.Geometry().FrameSize();
    ImageDib raw = ImageDib::Create(size.width(), size.height(), {8, BayerCode::Rggb});
    std::ranges::fill(raw.Bytes(), level);
    const SharedImage image = FlatImage(size, level);
    // Taken before the frame is sent; read afterwards, it might already include this frame, and
    // the wait would then be for one that never comes.
    const uint64_t wanted = session.DeliveredFrames() + 1;
    Fake().Deliver({.image = image, .raw = Share(std::move(raw)), .info = kavrel::DescribeFrame(*image, level)});
    // An ASSERT in a helper leaves the helper alone: the test is marked as failed but goes on
    // after the call.
    ASSERT_TRUE(WaitFor([&] { return session.DeliveredFrames() >= wanted; }));
  }

  // Sends frames without raw samples in one burst and waits once, for the last. The levels 0, 20,
  // 40 and so on only make neighbouring frames differ; they wrap around a byte from the fourteenth
  // on (13 * 20 = 260 gives 4).
  void DeliverColour(int count) {
    LiveSession& session = *Live().Session();
    const uint64_t wanted = session.DeliveredFrames() + count;
    for (int i = 0; i < count; ++i) Fake().Deliver(static_cast<uint8_t>(i * 20));
    ASSERT_TRUE(WaitFor([&] { return session.DeliveredFrames() >= wanted; }));
  }

  /// Asks for a batch of two recordings, one right after the other.
  static void AskForABatchOfTwo() {
    // Both settings are read from the profile when the batch starts, so this has to come before
    // ToggleBatchRecord.
    settings::kBatchNumber.Set(2);
    settings::kBatchInterval.Set(0);
  }

  /// The batch of two has ended, each recording in its numbered file.
  void ExpectTheBatchOfTwoEnded() {
    // The wait comes first because the last file's signal may precede the end of the batch itself.
    EXPECT_TRUE(WaitFor([&] { return !capture().IsBatchRecording(); }));
    EXPECT_EQ(QDir(TempPath("rec")).entryList(QDir::Files), (QStringList{"0001.ser", "0002.ser"}));
  }

  /// Starts a raw recording whose disk takes its first frame only after the next two found no room, then lets the disk
  /// go.
  void RecordPastAStalledDisk(const std::function<void()>& start) {
    // `start` is a parameter because a single recording and a batch are begun by different calls.
    // Of the levels sent after it, 2 is stuck in the writer while 3 and 4 find no room and are
    // left out. DeliverRaw waits for each, so both are turned away before the disk is released.
    const StalledDisk disk;
    capture().SetRecordSink(disk.Sink());
    Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
    DeliverRaw(1);
    start();
    for (uint8_t level = 2; level < 5; ++level) DeliverRaw(level);
    disk.Release();
  }

  /// Waits for the end of the recording, and gives its path and what it said.
  std::pair<QString, QString> Finished(QSignalSpy& spy) {
    // RecordingFinished carries the path, the number of frames and a message that is empty when
    // the recording ended as asked. The spy has to exist before the recording can end. If nothing
    // comes in time, an empty pair is returned, so the caller's checks fail instead of reading a
    // missing entry.
    EXPECT_TRUE(WaitFor([&] { return !spy.isEmpty(); }));
    if (spy.isEmpty()) return {};
    return {spy.first().at(0).toString(), spy.first().at(2).toString()};
  }

  /// Stops the recording and opens its SER file; it must have ended without a word.
  void StopAndOpenSer(QSignalSpy& finished, SerSequence& ser) {
    // The command is a toggle: the one that starts a recording stops it when one is running.
    RunCommand("capture.record");
    const auto [path, message] = Finished(finished);
    EXPECT_EQ(message, "");
    ASSERT_TRUE(ser.Open(path));
  }

  // Starts at the clock's zero and stands still unless a test adds to it.
  capture::Instant now{};
};

// Two snaps of one scene. Without a still rule the document shares the frame's image, so its
// resolution and layers carry over unchanged; with the rule the camera delivers a picture of its
// own size, the resolution is scaled to it and the layers are dropped.
TEST_F(CaptureTest, SnapOpensAStillAtTheStillResolutionWithItsMetadata) {
  Live().Session()->SetResolution(1);
  const kavrel::Frame& frame = NextFrame();
  const int videoWidth = frame.image->Width();
  Live().Window()->Document()->SetResolution(2.0e5, "10x");
  // Whatever the measurement layers hold; capture hands them on without reading them.
  const auto layers = std::make_shared<const int>(28);
  Live().Window()->Document()->SetAnnotation(kMeasureLayers, layers);
  // Without a camera pane that asks for stills of the camera, a snap is the frame on the screen.
  RunCommand("capture.snap");
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  EXPECT_EQ(shell->StillDocuments().front()->Image(), frame.image) << "the frame itself, not a still";
  EXPECT_DOUBLE_EQ(shell->StillDocuments().front()->Resolution(), 2.0e5);
  EXPECT_EQ(shell->StillDocuments().front()->Annotation(kMeasureLayers), layers) << "the same pixels, the same layers";

  // A rule that answers yes makes the session ask the camera for a still instead of taking the
  // frame on the screen.
  Live().Session()->SetStillRule([] { return true; });
  // The camera's temperature is read on a thread of its own, which a busy machine may run after the snap.
  ASSERT_TRUE(WaitFor([&] { return Live().Session()->Temperature().has_value(); }));
  RunCommand("capture.snap");
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 2; }));
  const DocumentPtr still = shell->StillDocuments().back();
  EXPECT_EQ(still->Image()->Width(), 640);
  // Guards the next check: were both widths the same, the scaling would be a factor of 1 and prove
  // nothing.
  ASSERT_NE(videoWidth, 640);
  // The resolution grows with the number of pixels over the same scene: a video 320 wide and a
  // still 640 wide give 2.0e5 * 640 / 320 = 4.0e5.
  EXPECT_DOUBLE_EQ(still->Resolution(), 2.0e5 * 640 / videoWidth);
  EXPECT_FALSE(still->Annotation(kMeasureLayers)) << "objects of the video's pixels would not fit";
  EXPECT_EQ(still->MagnificationName(), "10x");
  EXPECT_EQ(still->Info().model, "Fake camera");
  EXPECT_EQ(still->Info().sensorTemperature, "21.5");
  EXPECT_TRUE(still->NeedsSave());
}

// The scale between video and still must come from the resolutions, not from the widths of the two
// pictures, since a region narrows the video but not the still.
TEST_F(CaptureTest, AStillOfTheWholeSensorMeasuresAsTheLivePictureOfARegion) {
  // The camera's stills show the whole sensor at 640 x 480, whatever region the video is cut to.
  struct Case {
    int resolution;
    QRect roi;
    double stillOverVideo;  ///< how many still pixels one pixel of the video spans
  };
  // In the last case the video is 160 wide and the still 640. Dividing the widths would give 4,
  // but at resolution 1 the whole sensor is 320 wide, so each video pixel spans 2 still pixels and
  // 4.0e5 is expected.
  const Case cases[] = {
      {0, {}, 1},
      {1, {}, 2},
      {0, {100, 60, 320, 240}, 1},
      {1, {20, 20, 160, 120}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "resolution " << c.resolution << ", region " << c.roi.width());
    // Documents of earlier rounds stay open, so each round waits for one more than there were.
    const qsizetype before = shell->StillDocuments().size();
    Live().Session()->SetResolution(c.resolution);
    ASSERT_GE(Live().Session()->SetRoi(c.roi), 0);
    NextFrame();
    // Set anew in each round, after the frame of the new geometry, so that the expected value
    // rests on 2.0e5 whatever the change of resolution did to the document.
    Live().Window()->Document()->SetResolution(2.0e5, "10x");
    Live().Session()->SetStillRule([] { return true; });
    RunCommand("capture.snap");
    ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == before + 1; }));
    const DocumentPtr still = shell->StillDocuments().back();
    ASSERT_EQ(still->Image()->Width(), 640);
    EXPECT_DOUBLE_EQ(still->Resolution(), 2.0e5 * c.stillOverVideo);
  }
}

// The document made of raw samples has its sides swapped against the picture it is calibrated by.
// Comparing width with width, say 240 with 320, would put the resolution off by a third although
// not one pixel was scaled.
TEST_F(CaptureTest, ARawCopyOfATurnedLivePictureMeasuresAsThePictureOnTheScreen) {
  // Raw samples are never turned, so at a quarter turn their sides are the picture's the other way round.
  for (const QRect roi : {QRect(), QRect(0, 0, 320, 240)}) {
    SCOPED_TRACE(testing::Message() << "region " << roi.width());
    Fake().geometry.rotation = 90;
    Fake().geometry.roi = roi;
    LiveSession& session = *Live().Session();
    session.RefreshGeometry();
    session.SetCaptureFormat(kavrel::CaptureFormat::Raw);
    const QSize size = session.Geometry().FrameSize();
    const SharedImage image = FlatImage(size, 1);
    // Counts frames shown, not only delivered: without a still rule the snap takes what is on the
    // screen, so the new frame has to have got there.
    const uint64_t wanted = session.ShownFrames() + 1;
    Fake().Deliver({.image = image,
                    .raw = Share(ImageDib::Create(size.height(), size.width(), {8, BayerCode::Rggb})),
                    .info = kavrel::DescribeFrame(*image, 1)});
    ASSERT_TRUE(WaitFor([&] { return session.ShownFrames() >= wanted; }));
    Live().Window()->Document()->SetResolution(2.0e5, "10x");
    // An empty rule asks for no still of the camera, which makes the snap use the delivered frame
    // with its raw samples.
    session.SetStillRule({});
    const qsizetype before = shell->StillDocuments().size();
    RunCommand("capture.snap");
    ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == before + 1; }));
    EXPECT_DOUBLE_EQ(shell->StillDocuments().back()->Resolution(), 2.0e5);
  }
}

TEST_F(CaptureTest, AStillCarriesTheUsersTextsAndLeavesOutTheFieldsSwitchedOff) {
  // Capture is given no reference to this store. What is changed here reaches it through the saved
  // profile, so Save has to come before the snap.
  MetadataFieldStore fields;
  for (MetadataField& field : fields.Builtins()) {
    if (std::string_view(field.id) == "model") field.enabled = false;
  }
  fields.SetFieldValue("copyright", "Lab 3");
  fields.SetFieldValue("observer", "A. Reader");
  fields.Save();
  NextFrame();
  Live().Session()->SetStillRule([] { return true; });
  ASSERT_TRUE(WaitFor([&] { return Live().Session()->Temperature().has_value(); })) << "read on a thread of its own";
  RunCommand("capture.snap");
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  const ImageInfo& info = shell->StillDocuments().front()->Info();
  EXPECT_EQ(info.copyright, "Lab 3");
  EXPECT_EQ(info.observer, "A. Reader");
  EXPECT_EQ(info.model, "") << "switched off";
  EXPECT_EQ(info.sensorTemperature, "21.5") << "left on";
}

// Both commands run on the same frame, one straight after the other, which is when two stills are
// likeliest to claim one name. The signal's second argument is the failure, empty for a still that
// was written.
TEST_F(CaptureTest, QuickSaveWritesNewFilesAndKeepsExistingOnes) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  RunCommand("capture.quicksave");
  RunCommand("capture.quicksave");
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 2; }));
  EXPECT_NE(saved.at(0).at(0), saved.at(1).at(0));
  for (const QList<QVariant>& arguments : saved) {
    EXPECT_EQ(arguments.at(1).toString(), "");
    EXPECT_TRUE(QFileInfo::exists(arguments.at(0).toString()));
  }
}

TEST_F(CaptureTest, QuickSaveOfAPlayingVideoFileSavesTheFrameShown) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  // The camera's window has to go first, so that the session found afterwards is the one that
  // plays the file.
  ASSERT_TRUE(Live().Close());
  ASSERT_TRUE(WriteTestVideo(TempPath("a.mp4"), "libx264"));
  shell->OpenPath(TempPath("a.mp4"));
  // The video stops at its end; its last frame may reach the window a moment after.
  ASSERT_TRUE(WaitFor([this] {
    const DocumentPtr shown = shell->ActiveDocument();
    return Live().Session() && Live().Session()->IsPaused() && shown && shown->HasImage() &&
           TestVideoIndex(*shown->Image()) == kTestVideoFrames - 1;
  }));
  ASSERT_EQ(shell->ActiveDocument()->Kind(), FrameKind::Playback);
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  // Uses the general quick-save command, not the one for the live picture, since this document is
  // played back and not captured live.
  RunCommand("file.quicksave");
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 1; }));
  // The test video carries its frame number in its pixels, so the saved file itself shows which
  // frame was taken; a count of files would not.
  const LoadedImage loaded = LoadImageFile(saved.first().at(0).toString());
  ASSERT_TRUE(loaded) << loaded.status.Text().toStdString();
  EXPECT_EQ(TestVideoIndex(loaded.image), kTestVideoFrames - 1) << "the last frame, where the video stopped";
}

TEST_F(CaptureTest, AQuickSavedStillKeepsTheCalibrationOfTheLivePicture) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  Live().Session()->SetResolution(1);
  const int videoWidth = NextFrame().image->Width();
  Live().Window()->Document()->SetResolution(2.0e5, "10x");
  Live().Session()->SetStillRule([] { return true; });
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  RunCommand("capture.quicksave");
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 1; }));
  const LoadedImage loaded = LoadImageFile(saved.first().at(0).toString());
  ASSERT_TRUE(loaded) << loaded.status.Text().toStdString();
  // With equal widths the scaling below would be a factor of 1, and a calibration copied without
  // scaling would pass too.
  ASSERT_NE(videoWidth, loaded.image.Width()) << "a still of its own resolution";
  // At 320 pixels of video and 640 of still this is 4.0e5. It is compared within a margin, as the
  // number has been written to a file and read back.
  EXPECT_NEAR(loaded.metadata.resolution, 2.0e5 * loaded.image.Width() / videoWidth, 1e-6);
  EXPECT_EQ(loaded.metadata.magnificationName, "10x");
}

/// Writes a picture as the viewer does, except that one of an odd width throws, as an encoder may.
FileStatus SaveThrowingAtOddWidths(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                                   const SaveOptions& options) {
  // Only the parity of the width decides, so a test picks the image that fails by its size: of 20,
  // 21 and 20 the middle one throws.
  if (image.Width() % 2 != 0) throw std::runtime_error("The encoder gave up.");
  return SaveNewImageFile(path, image, metadata, options);
}

// The images are saved in turn, and an exception from one must neither reach the caller nor stop
// the loop. The result is false as soon as one of them failed, though the others now have files.
TEST_F(CaptureTest, ASaveOfSeveralImagesThatThrowsFailsThatOneAloneAndNamesIt) {
  const QString folder = TempPath("quick");
  settings::kQuickSaveFolder.Set(folder);
  // With renaming on, a dialog would ask for each name, and none is answered here.
  settings::kQuickSaveRename.Set(false);
  QList<DocumentPtr> documents;
  for (const int width : {20, 21, 20}) {
    documents += std::make_shared<ImageDocument>(DocumentContent{.image = FlatImage({width, 10}, 40)});
  }
  const qsizetype told = dialogs.Messages().size();
  // One answer for one message: the failure is told once for the whole call.
  dialogs.Press("OK");
  EXPECT_FALSE(QuickSaveDocuments(*shell, documents, SaveThrowingAtOddWidths));
  EXPECT_TRUE(documents[0]->HasFile());
  EXPECT_FALSE(documents[1]->HasFile());
  EXPECT_TRUE(documents[2]->HasFile()) << "the one after it is saved still";
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
  ASSERT_EQ(dialogs.Messages().size(), told + 1);
  const QString message = dialogs.Messages().last();
  // A message names a file by its full path, so counting the folder counts the files named. Three
  // images and one mention means that the two saved ones are not listed.
  EXPECT_EQ(message.count(folder), 1) << "only the image that was not saved is named: " << message.toStdString();
}

// A running live focus stacking's picture is replaced by the next result: there is nothing to quick-save or to hand to
// another program until it stops.
TEST_F(CaptureTest, ARunningLiveFocusStackingIsNoStillToSaveOrHandOver) {
  settings::kExternalApp.Set(TempPath("viewer.sh"));
  shell->OpenImageWindow({.image = NextFrame().image, .kind = FrameKind::LiveEdf});
  // The commands work out their state in Update, so it is called before each look; without it the
  // answer could be the one from before the document's kind changed.
  const auto enabled = [this](const char* command) {
    shell->Commands().Update();
    return shell->Commands().IsEnabled(command);
  };
  EXPECT_FALSE(enabled("file.quicksave"));
  EXPECT_FALSE(enabled("file.external"));
  // Changing the kind stands for the stop of the stacking: the same window and picture become an
  // ordinary image, and both commands are offered.
  shell->ActiveDocument()->SetKind(FrameKind::Image);
  EXPECT_TRUE(enabled("file.quicksave"));
  EXPECT_TRUE(enabled("file.external"));
}

// The program may only be started with a still that is already on the disk, and only with the one
// asked for by this command, not with another that happens to finish first.
TEST_F(CaptureTest, TheExternalApplicationGetsTheLiveStillOnceItIsWritten) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  EXPECT_FALSE(shell->Commands().IsEnabled("file.external")) << "no program set";
  WriteArgumentRecorder(TempPath("viewer.sh"), TempPath("arguments"));
  settings::kExternalApp.Set(TempPath("viewer.sh"));
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  RunCommand("capture.quicksave");  // an earlier still goes on to no program
  RunCommand("file.external");
  const QStringList arguments = WaitForArguments(TempPath("arguments"));
  // At the moment the program has run, both stills have been reported, so its start did not run
  // ahead of the writing of the second.
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(arguments, QStringList{saved.at(1).at(0).toString()});
  EXPECT_TRUE(QFileInfo::exists(arguments.value(0)));
}

TEST_F(CaptureTest, SerRecordingHoldsExactlyTheFrameLimit) {
  settings::kMicroRecordFrameLimitOn.Set(true);
  settings::kMicroRecordFrameLimit.Set(4);
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  // Seven frames, levels 10 to 16, go to a recording limited to four. The file must hold 10 to 13,
  // which shows that neither the frame from before the start nor those that come while it is
  // ending slip in.
  for (uint8_t level = 10; level < 17; ++level) DeliverRaw(level);
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, "");
  EXPECT_EQ(QFileInfo(path).fileName(), "0001.ser");
  SerSequence ser;
  ASSERT_TRUE(ser.Open(path));
  ASSERT_EQ(ser.FrameCount(), 4);
  EXPECT_EQ(ser.ReadFrame(0).image.Bytes()[0], 10);
  EXPECT_EQ(ser.ReadFrame(3).image.Bytes()[0], 13);
  EXPECT_EQ(finished.first().at(1).toLongLong(), 4);
  EXPECT_FALSE(capture().IsRecording());
}

// Whatever the writing of a frame throws ends the recording as a failure to write, told with why; the file keeps the
// frames before it, and plays.
TEST_F(CaptureTest, ARecordingWhoseWritingThrowsEndsWithWhyAndKeepsWhatItWrote) {
  // How an exception is turned into a status: lack of memory tells that the picture is too large,
  // an error of the file system keeps its own code, and anything else, even an int, is told as
  // unexpected.
  const std::pair<void (*)(), FileStatus> cases[] = {
      {[] { throw std::bad_alloc(); }, {FileError::TooLarge}},
      {[] { throw std::filesystem::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device)); },
       FileStatus::FromCode(std::make_error_code(std::errc::no_space_on_device))},
      {[] { throw 1; }, {FileError::Unexpected}},
  };
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  for (const auto& [raise, told] : cases) {
    capture().SetRecordSink(ThrowingSink(raise));
    QSignalSpy finished(&capture(), &Capture::RecordingFinished);
    dialogs.Press("OK");
    RunCommand("capture.record");
    // ThrowingSink lets one frame through by default: level 10 is written and 11 throws, so each
    // file below holds one frame and still opens.
    DeliverRaw(10);
    DeliverRaw(11);
    const auto [path, message] = Finished(finished);
    EXPECT_EQ(message, Tr("ids_caprecordfailed", told.Text()));
    EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
    EXPECT_FALSE(capture().IsRecording());
    SerSequence ser;
    ASSERT_TRUE(ser.Open(path));
    EXPECT_EQ(ser.FrameCount(), 1);
  }
}

// A recording whose first frame cannot be written keeps none, and does not say that it keeps them.
TEST_F(CaptureTest, ARecordingThatFailsAtItsFirstFrameSaysThatItKeepsNone) {
  // With `after` 0 the very first frame throws. The message then is another one than for a
  // recording that saved something, and the count sent along is 0.
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  capture().SetRecordSink(ThrowingSink([] { throw 1; }, 0));
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  dialogs.Press("OK");
  RunCommand("capture.record");
  DeliverRaw(10);
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, Tr("ids_caprecordlost", FileStatus(FileError::Unexpected).Text()));
  EXPECT_EQ(finished.first().at(1).toLongLong(), 0);
  EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
}

// A link whose file is gone has its name: the recording takes another, rather than fail or write where the link points.
TEST_F(CaptureTest, ARecordingLeavesALinkWhoseFileIsGoneAndTakesTheNextName) {
  // A limit of one frame ends the recording by itself, so the test does not have to stop it.
  settings::kMicroRecordFrameLimitOn.Set(true);
  settings::kMicroRecordFrameLimit.Set(1);
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  ASSERT_TRUE(QDir().mkpath(TempPath("rec")));
  // A link to nothing counts as missing when asked whether it exists, since the question follows
  // the link. A search for a free name that relies on that alone would pick 0001.ser and create
  // gone.ser through it.
  ASSERT_TRUE(QFile::link(TempPath("gone.ser"), TempPath("rec/0001.ser")));
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverRaw(10);
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, "");
  EXPECT_NE(QFileInfo(path).fileName(), "0001.ser");
  EXPECT_TRUE(QFileInfo(TempPath("rec/0001.ser")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(TempPath("gone.ser")));
}

// The limit is reached at 60 seconds exactly, not after them: the frame at 59 is recorded, the one
// at 60 ends the recording and is left out. Levels 2 and 3 are therefore the two frames in the
// file.
TEST_F(CaptureTest, TheTimeLimitEndsARecordingOnTheInjectedClock) {
  settings::kMicroRecordTimeLimitOn.Set(true);
  settings::kMicroRecordTimeLimit.Set(60);
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  // The status bar says where the frames go and how far the recording has come.
  EXPECT_EQ(StatusText(StatusField::Source), "Fake camera  ·  Recording 0001.ser  00:00 / 01:00  0 frames");
  DeliverRaw(2);
  now += std::chrono::seconds(59);
  DeliverRaw(3);
  // Waited for and not read at once, as the status text is brought up to date some time after the
  // frame arrives.
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Source).contains("00:59 / 01:00  2 frames"); }))
      << StatusText(StatusField::Source).toStdString();
  now += std::chrono::seconds(1);
  DeliverRaw(4);
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Source) == "Fake camera"; }));
  SerSequence ser;
  ASSERT_TRUE(ser.Open(path));
  EXPECT_EQ(ser.FrameCount(), 2);
}

TEST_F(CaptureTest, AContainerThatCannotHoldTheFramesOffersTheOneThatCan) {
  struct Case {
    int container;
    bool raw;
    const char* answer;
    std::string reason;
    QString recorded;  ///< the suffix of the file; empty when nothing was to be recorded
    int storedAfter;
  };
  // Declining leaves both the folder and the stored container as they were. Accepting records in
  // the offered container and stores it: SER becomes AVI for colour frames, and MP4 becomes SER
  // for raw ones.
  const Case cases[] = {
      {.container = 0, .raw = false, .answer = "No", .reason = "raw", .recorded = "", .storedAfter = 0},
      {.container = 0, .raw = false, .answer = "Yes", .reason = "raw", .recorded = "avi", .storedAfter = 1},
      {.container = 2, .raw = true, .answer = "Yes", .reason = "colour", .recorded = "ser", .storedAfter = 0},
  };
  for (const Case& test : cases) {
    // Starts each round with no folder, so the number of files afterwards is that round's alone.
    // The recording makes the folder again.
    QDir(TempPath("rec")).removeRecursively();
    settings::kMicroRecordContainer.Set(test.container);
    Live().Session()->SetCaptureFormat(test.raw ? kavrel::CaptureFormat::Raw : kavrel::CaptureFormat::Rgb24);
    if (test.raw) DeliverRaw(1);
    const qsizetype asked = dialogs.Messages().size();
    dialogs.Press(test.answer);
    QSignalSpy finished(&capture(), &Capture::RecordingFinished);
    RunCommand("capture.record");
    // Exactly one question; an ASSERT, since the next line reads the last message and would
    // otherwise look at one from an earlier round.
    ASSERT_EQ(dialogs.Messages().size(), asked + 1) << test.answer;
    EXPECT_THAT(dialogs.Messages().last().toStdString(), HasSubstr(test.reason));
    EXPECT_EQ(capture().IsRecording(), !test.recorded.isEmpty());
    if (capture().IsRecording()) {
      test.raw ? DeliverRaw(2) : DeliverColour(3);
      RunCommand("capture.record");
      EXPECT_EQ(Finished(finished).second, "");
    }
    const QStringList files = QDir(TempPath("rec")).entryList(QDir::Files);
    EXPECT_EQ(files.size(), test.recorded.isEmpty() ? 0 : 1);
    if (!files.isEmpty()) {
      EXPECT_EQ(QFileInfo(files[0]).suffix(), test.recorded);
    }
    EXPECT_EQ(settings::kMicroRecordContainer.Get(), test.storedAfter);
  }
}

// The frames come in a burst, faster than a camera would send them, and the stop follows at once.
// All seven must still pass through the encoder before the file is closed.
TEST_F(CaptureTest, AviAndMp4PassTheProbeWithEveryFrame) {
  for (const int container : {1, 2}) {
    settings::kMicroRecordContainer.Set(container);
    QSignalSpy finished(&capture(), &Capture::RecordingFinished);
    RunCommand("capture.record");
    ASSERT_TRUE(capture().IsRecording());
    DeliverColour(7);
    RunCommand("capture.record");
    const auto [path, message] = Finished(finished);
    EXPECT_EQ(message, "");
    EXPECT_EQ(QFileInfo(path).suffix(), container == 1 ? "avi" : "mp4");
    EXPECT_EQ(ProbeFrames(path), 7) << container;
  }
}

TEST_F(CaptureTest, AFullDiskStopsAnEncodedRecordingWithAMessageAndLeavesTheEarlierFile) {
  for (const int container : {1, 2}) {
    settings::kMicroRecordContainer.Set(container);
    // A good recording first. Its size and frame count are compared at the end, which shows that
    // the failing one neither reuses its name nor touches it.
    QSignalSpy earlier(&capture(), &Capture::RecordingFinished);
    RunCommand("capture.record");
    DeliverColour(3);
    RunCommand("capture.record");
    const QString earlierPath = Finished(earlier).first;
    const qint64 earlierSize = QFileInfo(earlierPath).size();

    QSignalSpy finished(&capture(), &Capture::RecordingFinished);
    dialogs.Press("OK");
    {
      // The encoder is started with the recording and inherits the limit.
      const FileSizeLimit full(1024);
      RunCommand("capture.record");
      ASSERT_TRUE(capture().IsRecording()) << container;
      // Stops as soon as the failure is known, and otherwise after 50 frames. An encoder may
      // buffer for long, so the frame at which it fails is not fixed.
      for (int round = 0; round < 10 && finished.isEmpty(); ++round) DeliverColour(5);
      // What the encoder keeps in memory may only fail to fit at the end.
      if (finished.isEmpty()) RunCommand("capture.record");
      // Waits inside the block: the limit has to hold until the recording has ended, or the last
      // bytes could still find room.
      ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); }));
    }
    const QString message = Finished(finished).second;
    EXPECT_THAT(message.toStdString(), AnyOf(HasSubstr("recording was stopped"), HasSubstr("could not write")))
        << container;
    // The disk took part of the headers alone.
    if (container == 1) {
      EXPECT_EQ(finished.first().at(1).toLongLong(), 0) << "the frames that the file holds";
    }
    EXPECT_FALSE(capture().IsRecording());
    EXPECT_EQ(QFileInfo(earlierPath).size(), earlierSize);
    EXPECT_EQ(ProbeFrames(earlierPath), 3) << container;
  }
}

// A video file has one frame size, so the recording cannot go on after the change. The five frames
// from before it are finished into a file that plays, and the message names the size as the
// reason.
TEST_F(CaptureTest, ASizeChangeEndsTheRecordingWithAPlayableFile) {
  settings::kMicroRecordContainer.Set(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverColour(5);
  dialogs.Press("OK");
  Live().Session()->SetResolution(1);
  const auto [path, message] = Finished(finished);
  EXPECT_THAT(message.toStdString(), HasSubstr("size"));
  EXPECT_EQ(ProbeFrames(path), 5);
}

// The frame size of the file has to be taken from the frames that arrive. Taken from the picture
// on the screen, it would be 640 x 480, and the first frame of 320 x 240 would end the recording
// as a change of size.
TEST_F(CaptureTest, ARecordingStartedBeforeTheFirstFrameOfANewSizeIsMadeOfTheFramesThatCome) {
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  // The picture on the screen is still one of 640 x 480 when the recording begins.
  Live().Session()->SetResolution(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverRaw(2);
  DeliverRaw(3);
  SerSequence ser;
  StopAndOpenSer(finished, ser);
  ASSERT_EQ(ser.FrameCount(), 2);
  EXPECT_EQ(ser.ReadFrame(0).image.Size(), QSize(320, 240));
}

// Frames that come while another format is chosen have no samples to store. They are skipped
// without a message and without ending the recording, so level 3 is the second frame of the file,
// right behind level 2.
TEST_F(CaptureTest, ARawRecordingLeavesOutFramesWithoutSamplesWhenAnotherCaptureFormatIsChosen) {
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  StartRawRecording();
  DeliverRaw(2);
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Rgb24);
  DeliverColour(2);
  DeliverRaw(3);
  SerSequence ser;
  StopAndOpenSer(finished, ser);
  ASSERT_EQ(ser.FrameCount(), 2);
  EXPECT_EQ(ser.ReadFrame(1).image.Bytes()[0], 3);
}

// Losing the camera ends the recording in good order: what was written is closed into a readable
// file, and the message gives the stop of the video as the reason.
TEST_F(CaptureTest, AnUnpluggedCameraEndsTheRecordingWithItsFrames) {
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverRaw(2);
  DeliverRaw(3);
  dialogs.Press("OK");  // the camera's failure
  dialogs.Press("OK");  // the recording's end
  Fake().Fail(ORVEX_E_NOT_FOUND);
  const auto [path, message] = Finished(finished);
  EXPECT_THAT(message.toStdString(), HasSubstr("video stopped"));
  SerSequence ser;
  ASSERT_TRUE(ser.Open(path));
  EXPECT_EQ(ser.FrameCount(), 2);
}

TEST_F(CaptureTest, ABatchRecordsItsNumberOfFilesOneAfterAnother) {
  AskForABatchOfTwo();
  settings::kMicroRecordFrameLimitOn.Set(true);
  settings::kMicroRecordFrameLimit.Set(2);
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  capture().ToggleBatchRecord();  // the command belongs to the astronomy edition
  // Sends frames until both recordings are done, because a frame that arrives between the two
  // belongs to neither and the number needed is not fixed. The bound of 100 keeps a batch that
  // never ends from hanging the test.
  for (uint8_t level = 2; finished.size() < 2 && level < 100; ++level) DeliverRaw(level);
  ASSERT_EQ(finished.size(), 2);
  ExpectTheBatchOfTwoEnded();
  for (const QList<QVariant>& arguments : finished) EXPECT_EQ(arguments.at(1).toLongLong(), 2);
}

// Leaving frames out is no failure: the signal's message stays empty and a notice of its own tells
// how many are missing. Of the levels 2, 3 and 4 the file holds the first, and the notice speaks
// of the other 2.
TEST_F(CaptureTest, FramesThatTheDiskCouldNotTakeAreToldAtTheEnd) {
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RecordPastAStalledDisk([this] { RunCommand("capture.record"); });
  const qsizetype told = dialogs.Messages().size();
  // Queued before the stop, since the notice opens when the recording ends.
  dialogs.Press("OK");
  RunCommand("capture.record");
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, "") << "it ended as asked";
  ASSERT_TRUE(WaitFor([&] { return dialogs.Messages().size() > told; }));
  EXPECT_THAT(dialogs.Messages().last().toStdString(), AllOf(HasSubstr("2 of them"), HasSubstr("0001.ser")));
  SerSequence ser;
  ASSERT_TRUE(ser.Open(path));
  EXPECT_EQ(ser.FrameCount(), 1);
}

TEST_F(CaptureTest, FramesLeftOutDoNotEndABatchAndAreToldOnce) {
  AskForABatchOfTwo();
  // The time limit ends each recording of the batch here. The loop below moves the clock 30
  // seconds with each frame, so two rounds are enough to reach the 60.
  settings::kMicroRecordTimeLimitOn.Set(true);
  settings::kMicroRecordTimeLimit.Set(60);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RecordPastAStalledDisk([this] { capture().ToggleBatchRecord(); });
  const qsizetype told = dialogs.Messages().size();
  dialogs.Press("OK");
  for (uint8_t level = 5; finished.size() < 2 && level < 100; ++level) {
    now += std::chrono::seconds(30);
    DeliverRaw(level);
    QTest::qWait(300);  // the time limit is looked at four times a second
  }
  ASSERT_EQ(finished.size(), 2);
  ExpectTheBatchOfTwoEnded();
  EXPECT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  // One notice for the whole batch. The batch goes on to its second file without waiting for an
  // answer in between.
  EXPECT_EQ(dialogs.Messages().size(), told + 1);
}

TEST(RecordingOutputTest, AContainerTakesOrRefusesEachKindOfStreamAndSaysWhatItIs) {
  using enum BayerCode;
  // The usual size lies within the limits of each container, so a refusal in the rows that use it
  // is due to the kind of frame alone. The last rows turn this round: a format that SER takes, in
  // a size it does not.
  constexpr QSize kUsual(640, 480);
  constexpr int kSer = 0, kAvi = 1, kMp4 = 2;
  const struct Case {
    const char* stream;
    QSize size;
    ImageFormat format;
    int container;
    bool takes;
    const char* refusal;  ///< what the refusal says; nothing when the container takes it
  } cases[] = {
      {"colour", kUsual, {24}, kSer, false, "SER files hold raw or grey frames. Choose the raw capture format"},
      {"colour", kUsual, {24}, kAvi, true, ""},
      {"colour", kUsual, {24}, kMp4, true, ""},
      {"deep colour", kUsual, {48}, kSer, false, "not deep colour. Choose the raw capture format."},
      {"deep colour", kUsual, {48}, kAvi, false, "24-bit colour frames, not deep colour"},
      {"deep colour", kUsual, {36}, kMp4, false, "24-bit colour frames, not deep colour"},
      {"grey", kUsual, {8}, kSer, true, ""},
      {"grey", kUsual, {8}, kAvi, false, "AVI and MP4 files hold colour frames."},
      {"deep grey", kUsual, {12}, kSer, true, ""},
      {"deep grey", kUsual, {16}, kMp4, false, "AVI and MP4 files hold colour frames."},
      {"raw", kUsual, {8, Rggb}, kSer, true, ""},
      {"raw", kUsual, {12, Mono}, kSer, true, ""},
      {"raw", kUsual, {12, Gbrg}, kAvi, false, "AVI and MP4 files hold colour frames."},
      // A small region binned, or a sensor wider than the file's headers allow: raw all the same.
      {"raw", {4, 4}, {8, Mono}, kSer, false, "8 to 8192 pixels each way, and these are 4 × 4"},
      {"raw", {9000, 16}, {16, Rggb}, kSer, false, "and these are 9000 × 16"},
      {"grey", {6, 480}, {8}, kSer, false, "and these are 6 × 480"},
  };
  // Asks the same question in two ways: whether the container takes the stream, and, only where it
  // does not, which text explains it. A row of 6 x 480 is refused for its width alone, although
  // its height is within the range.
  for (const Case& test : cases) {
    const capture::VideoFormat format{.size = test.size, .format = test.format};
    SCOPED_TRACE(testing::Message() << test.stream << " " << test.format.bitCount << " bits, " << test.size.width()
                                    << " x " << test.size.height() << ", container " << test.container);
    EXPECT_EQ(capture::CanWrite(test.container, format), test.takes);
    if (!test.takes) {
      EXPECT_THAT(capture::RefusalText(test.container, format).toStdString(), HasSubstr(test.refusal));
    }
  }
}

TEST(RecordingOutputTest, AFileNotYetWrittenHasNotVanishedButOneRemovedHas) {
  // An encoder that is slow to start creates its file late; that must not end the recording as a lost folder.
  QTemporaryDir folder;
  const QString path = folder.filePath("0001.avi");
  // Remembered between calls by the caller: OutputVanished sets it once it has found the file, and
  // a missing file counts as vanished only from then on.
  bool seen = false;
  // Not there and never seen yet: the encoder may simply not have created it.
  EXPECT_FALSE(capture::OutputVanished(path, seen));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // This call finds the file and notes it in `seen`; without it, the removal that follows would
  // look like a file not yet written.
  EXPECT_FALSE(capture::OutputVanished(path, seen));
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_TRUE(capture::OutputVanished(path, seen));
  bool unseen = false;
  ASSERT_TRUE(folder.remove());
  // A file never seen does count as vanished when its folder is gone, for then it can no longer
  // come.
  EXPECT_TRUE(capture::OutputVanished(path, unseen));
}

// The encoder cannot end an AVI file that the disk has no more room for: the file is finished for the whole frames
// in it, with an index after them where the disk has room for one.
TEST(RecordingOutputTest, AnAviCutShortByAFullDiskIsFinishedForTheFramesInIt) {
  const QTemporaryDir folder;
  const QString path = folder.filePath("cut.avi");
  // Kept as they are, so that every frame takes as many bytes.
  const capture::VideoFormat format{.size = {64, 48}, .format = {24}, .quality = 0};
  // 64 x 48 pixels of 3 bytes are 9216 bytes a frame, so a limit of 40000 bytes leaves room for at
  // most four frames.
  const ImageDib frame = ImageDib::Create(64, 48, {24});
  // Records into a disk with room for `room` bytes; the encoder inherits the limit, and the writer shares it only
  // when `forWriterToo`. `counted` is what the writer counts once it is finished.
  int64_t counted = -1;
  const auto record = [&](rlim_t room, bool forWriterToo) {
    QFile::remove(path);
    // An optional, so that the limit can be lifted in the middle of the function. A process keeps
    // the limit it was started with, so the encoder stays bound after this one is let go.
    std::optional<FileSizeLimit> full(room);
    QString error;
    const std::unique_ptr<capture::VideoWriter> writer = capture::CreateVideoWriter(1, path, format, error);
    EXPECT_TRUE(writer) << error.toStdString();
    if (!writer) return QByteArray();
    // From here the writer itself is free to add to the file, which the encoder could not. Whether
    // it is allowed to decides if an index can still be written.
    if (!forWriterToo) full.reset();
    QString failure;
    // A hundred frames are far more than fit, so one call or the final Finish must fail. After a
    // failed Append, Finish is not called: the writer has to have put the file in order by then.
    for (int i = 0; i < 100 && failure.isEmpty(); ++i) failure = writer->Append(frame);
    if (failure.isEmpty()) failure = writer->Finish();
    EXPECT_FALSE(failure.isEmpty());
    counted = writer->Frames();
    // Read while the writer still exists, so the file must be complete through Append or Finish
    // and not only once the writer is destroyed.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  // Reads a little-endian 32-bit number, as AVI headers store them. A place outside the bytes
  // gives 0, so a file that is too short fails a comparison instead of being read past its end.
  const auto field = [](const QByteArray& bytes, qsizetype at) {
    return at < 0 || at + 4 > bytes.size() ? 0 : orvex::LoadLe<uint32_t>(bytes.constData() + at);
  };
  // The headers and a few frames fit; then, so little more than those frames that no index fits after them.
  qsizetype framesEnd = 40000;
  for (const bool indexFits : {true, false}) {
    SCOPED_TRACE(indexFits ? "room for the index" : "no room for the index");
    // The second round depends on the first: it uses the end of the frames found there and allows
    // 8 bytes more. An index chunk needs 8 bytes for its own head and 16 for each frame, so it
    // cannot fit. Only in that round does the writer share the limit.
    const QByteArray bytes = record(indexFits ? framesEnd : framesEnd + 8, !indexFits);
    // The name `movi` stands 8 bytes into its list, behind the list's mark and size, so taking 8
    // off gives the start of the list.
    const qsizetype frames = bytes.indexOf("movi") - 8;
    const qsizetype index = bytes.indexOf("idx1", frames);
    // Past the chunk's name and size, 8 bytes, the count of frames is the fifth 32-bit field of
    // the main header, at offset 16.
    const uint32_t count = field(bytes, bytes.indexOf("avih") + 8 + 16);
    // The size field of a list counts what follows it, so the end is the start plus 8 plus that
    // size. It must meet the index, or the end of the file when there is none.
    framesEnd = frames + 8 + field(bytes, frames + 4);
    // The size at offset 4 leaves out the 8 bytes of the file's own mark and size.
    EXPECT_EQ(field(bytes, 4), bytes.size() - 8) << "the file's size";
    EXPECT_EQ(framesEnd, index < 0 ? bytes.size() : index) << "the frames' size";
    EXPECT_GT(count, 0u);
    EXPECT_EQ(counted, count) << "the frames that the recording tells of";
    // The stream's header holds a second count, at offset 32 behind the chunk's name and size.
    // Players may go by either one, so both have to agree with the frames present.
    EXPECT_EQ(field(bytes, bytes.indexOf("strh") + 8 + 32), count);
    EXPECT_EQ(index >= 0, indexFits);
    if (index >= 0) {
      // An index entry takes 16 bytes, and there must be one for each frame that the headers
      // count.
      EXPECT_EQ(field(bytes, index + 4), count * 16);
    }
    EXPECT_EQ(ProbeFrames(path), static_cast<int>(count));
  }
}

// A short AVI that the encoder finished in its buffer, with every size and count, and that the disk then cut short.
TEST(RecordingOutputTest, AShortAviCutByAFullDiskAfterTheEncoderEndedItIsFinishedForItsWholeFrames) {
  const QTemporaryDir folder;
  const QString path = folder.filePath("short.avi");
  const capture::VideoFormat format{.size = {64, 48}, .format = {24}, .quality = 0};
  const ImageDib frame = ImageDib::Create(64, 48, {24});
  // The headers and one frame of the two fit, with room for an index of one.
  constexpr rlim_t kRoom = 20000;
  // Holds for encoder and writer alike until the end of the test. Two frames are 18432 bytes of
  // pixels, which together with the headers go beyond the 20000 bytes; one frame leaves ample
  // room.
  const FileSizeLimit full(kRoom);
  QString error;
  const std::unique_ptr<capture::VideoWriter> writer = capture::CreateVideoWriter(1, path, format, error);
  ASSERT_TRUE(writer) << error.toStdString();
  // Neither frame fails here, as the encoder still has them in its buffer. The full disk shows
  // only in Finish, when the encoder writes them out.
  EXPECT_EQ(writer->Append(frame), "");
  EXPECT_EQ(writer->Append(frame), "");
  EXPECT_NE(writer->Finish(), "");
  // The encoder's headers spoke of two frames. The count is brought down to the one that is whole,
  // and the probe then finds just as many.
  EXPECT_EQ(writer->Frames(), 1);
  EXPECT_EQ(ProbeFrames(path), 1);
}

/// Appends up to a hundred frames until one fails, then finishes the file: the failure and the frames that it holds.
std::pair<QString, int64_t> WriteUntilItFails(capture::VideoWriter& writer, const ImageDib& frame) {
  // The bound of a hundred ends the loop for an encoder that buffers everything; its failure then
  // comes from Finish. Finish is skipped after a failed Append, so the count must be right without
  // it.
  QString failure;
  for (int i = 0; i < 100 && failure.isEmpty(); ++i) failure = writer.Append(frame);
  if (failure.isEmpty()) failure = writer.Finish();
  return {failure, writer.Frames()};
}

// An encoder that fails tells the frames that its file holds, and leaves no file that holds none.
TEST(RecordingOutputTest, AFailedEncoderCountsTheFramesInItsFileAndLeavesNoneWithoutAFrame) {
  const QTemporaryDir folder;
  const capture::VideoFormat format{.size = {64, 48}, .format = {24}};
  const ImageDib frame = ImageDib::Create(64, 48, {24});
  // An encoder that ends at once, before it has written anything.
  const QString programs = folder.filePath("programs");
  // The encoder is looked up on the PATH. A folder with a script of that name, put in front, makes
  // it exit at once with a failure while everything else is still found.
  ASSERT_TRUE(QDir().mkpath(programs));
  {
    QFile encoder(programs + "/ffmpeg");
    ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
    encoder.write("#!/bin/sh\nexit 1\n");
    encoder.close();
    encoder.setPermissions(encoder.permissions() | QFile::ExeOwner);
  }
  // Kept to be put back, as the environment belongs to the whole process and the other cases need
  // the real encoder.
  const QByteArray searched = qgetenv("PATH");
  // The `room` is a file size limit, infinite where the encoder is the script. What decides in the
  // last column is whether frame data reached the file, not whether frames could be counted: the
  // count is 0 in each row.
  const struct {
    const char* name;
    int container;
    bool endsAtOnce;
    rlim_t room;  ///< of the disk, for an encoder that does run
    bool fileStays;
  } kCases[] = {
      {"ended.avi", 1, true, RLIM_INFINITY, false},
      {"ended.mp4", 2, true, RLIM_INFINITY, false},
      // The disk takes part of the headers alone, or less than the file's own head.
      {"headers.avi", 1, false, 1024, false},
      {"head.avi", 1, false, 8, false},
      // The frames are in the file, but not the index that a player needs to find them.
      {"unindexed.mp4", 2, false, 1024, true},
  };
  for (const auto& [name, container, endsAtOnce, room, fileStays] : kCases) {
    SCOPED_TRACE(name);
    const QString path = folder.filePath(name);
    if (endsAtOnce) qputenv("PATH", QFile::encodeName(programs) + ':' + searched);
    QString failure;
    int64_t frames = -1;
    {
      const FileSizeLimit full(room);
      QString error;
      const std::unique_ptr<capture::VideoWriter> writer = capture::CreateVideoWriter(container, path, format, error);
      // Restored as soon as the encoder has been started, and before the ASSERT, which could leave
      // the test with the changed PATH in place.
      qputenv("PATH", searched);
      ASSERT_TRUE(writer) << error.toStdString();
      // The writer is destroyed at the end of this block, and only then is the file looked for, so
      // cleaning up in its destructor would count as well.
      std::tie(failure, frames) = WriteUntilItFails(*writer, frame);
    }
    EXPECT_EQ(failure, Tr("ids_capencoderfailed", path));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(QFileInfo::exists(path), fileStays);
  }
}

// A video that was to replace a file and fails never takes its place, so none of its frames are kept anywhere.
TEST(RecordingOutputTest, AFailedReplacementCountsNoFrameAndLeavesTheEarlierFileAsItWas) {
  const QTemporaryDir folder;
  const capture::VideoFormat format{.size = {64, 48}, .format = {24}};
  const ImageDib frame = ImageDib::Create(64, 48, {24});
  const QByteArray earlier = "the earlier recording";
  for (const int container : {1, 2}) {
    SCOPED_TRACE(container);
    const QString path = folder.filePath(container == 1 ? "old.avi" : "old.mp4");
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(earlier);
    }
    QString failure;
    int64_t frames = -1;
    {
      // Too little for a playable video of either container, so the replacement is bound to fail
      // however the encoder buffers.
      const FileSizeLimit full(1024);
      QString error;
      const std::unique_ptr<capture::VideoWriter> writer =
          capture::CreateReplacingVideoWriter(container, path, format, error);
      ASSERT_TRUE(writer) << error.toStdString();
      std::tie(failure, frames) = WriteUntilItFails(*writer, frame);
    }
    EXPECT_EQ(failure, Tr("ids_capencoderfailed", path));
    EXPECT_EQ(frames, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The new video was written beside the file and not into it, so the earlier bytes are all
    // there.
    EXPECT_EQ(file.readAll(), earlier);
    // Hidden files are listed too: the failed video's temporary file must be gone, with the
    // earlier recording left alone in the folder. Hence the removal at the end of the round,
    // without which the second one would find two files.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    QFile::remove(path);
  }
}

TEST(RecordingOutputTest, ANameTakenByARecordingThatIsStartingIsRefusedAndItsFileLeftToIt) {
  const QTemporaryDir folder;
  const capture::VideoFormat format{.size = {64, 48}, .format = {24}};
  const ImageDib frame = ImageDib::Create(64, 48, {24});
  for (const int container : {1, 2}) {
    SCOPED_TRACE(container);
    const QString path = folder.filePath(container == 1 ? "same.avi" : "same.mp4");
    QString error;
    const std::unique_ptr<capture::VideoWriter> first = capture::CreateVideoWriter(container, path, format, error);
    ASSERT_TRUE(first) << error.toStdString();
    // Refused although the first encoder may not have created its file yet: the name is claimed
    // when the writer is made. Looking for an existing file alone would let both write to one
    // path.
    EXPECT_FALSE(capture::CreateVideoWriter(container, path, format, error));
    EXPECT_EQ(error, Tr("ids_capexists", path));
    // The refusal must not disturb the holder of the name, for instance by removing the file while
    // giving up. The first writer goes on and ends with all of its frames.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first->Append(frame), "");
    EXPECT_EQ(first->Finish(), "");
    EXPECT_EQ(ProbeFrames(path), 3);
  }
  // An encoder that cannot be started leaves the name free again.
  const QByteArray searched = qgetenv("PATH");
  // The PATH now names a folder without an encoder, so the start itself fails, unlike a program
  // that starts and then exits.
  qputenv("PATH", QFile::encodeName(folder.path()));
  const QString path = folder.filePath("unstarted.avi");
  QString error;
  EXPECT_FALSE(capture::CreateVideoWriter(1, path, format, error));
  qputenv("PATH", searched);
  // What was put there to claim the name is removed again when the encoder does not start;
  // otherwise the name would be taken for good by an empty file.
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(CaptureTest, AVanishedFolderStopsTheRecordingWithAClearMessage) {
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverRaw(2);
  dialogs.Press("OK");
  // On Unix an open file can still be written after its name is gone, so the writing does not fail
  // by itself. The recording has to notice that its path has vanished, and no further frame is
  // sent to help it.
  ASSERT_TRUE(QDir(TempPath("rec")).removeRecursively());
  const auto [path, message] = Finished(finished);
  EXPECT_THAT(message.toStdString(), HasSubstr("cannot be written"));
  EXPECT_FALSE(capture().IsRecording());
}

TEST_F(CaptureTest, TheRecordWizardProposesTheNameAndNeverTakesAFileThatExists) {
  settings::kQuickRecord.Set(false);
  settings::kMicroRecordContainer.Set(1);
  ASSERT_TRUE(QDir().mkpath(TempPath("rec")));
  {
    QFile taken(TempPath("rec/taken.avi"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
  }
  QString proposed;
  // Runs inside the wizard. The first OK meets a file that exists once the container's suffix is
  // added, so a message comes and the wizard stays open; the second name is free and is accepted.
  // Both are typed without a suffix.
  dialogs.Then([&](QDialog& dialog) {
    auto* file = dialog.findChild<QLineEdit*>();
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    proposed = file->text();
    file->setText(TempPath("rec/taken"));
    ok->click();
    file->setText(TempPath("rec/mine"));
    ok->click();
  });
  // Answers the message that the first OK brings up. It is queued behind the script, as that
  // dialog opens while the wizard is still shown.
  dialogs.Press("OK");
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  ASSERT_TRUE(capture().IsRecording());
  DeliverColour(3);
  RunCommand("capture.record");
  const auto [path, message] = Finished(finished);
  // The field shows the path in the manner of the system, so it is turned back before the
  // comparison.
  EXPECT_EQ(QDir::fromNativeSeparators(proposed), TempPath("rec/0001.avi"));
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(), HasSubstr("exists"));
  EXPECT_EQ(path, TempPath("rec/mine.avi"));
  EXPECT_EQ(ProbeFrames(path), 3);
  QFile taken(TempPath("rec/taken.avi"));
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), "keep");
}

TEST_F(CaptureTest, TheRecordWizardRefusesALimitItsFieldCannotTakeAndRecordsToTheOneTyped) {
  settings::kQuickRecord.Set(false);
  settings::kMicroRecordContainer.Set(1);
  settings::kMicroRecordFrameLimitOn.Set(true);
  bool stayed = false;
  dialogs.Then([&](QDialog& dialog) {
    // The third number box is the limit of frames. The text goes into its inner line edit, since
    // setting the box's value would be cut to its range and the wizard would never see the 0.
    QLineEdit* frames = dialog.findChildren<QSpinBox*>().at(2)->findChild<QLineEdit*>();
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    frames->setText("0");
    ok->click();
    stayed = dialog.isVisible();
    frames->setText("2");
    ok->click();
  });
  dialogs.Press("OK");
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  EXPECT_TRUE(stayed);
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(), HasSubstr("out of range"));
  ASSERT_TRUE(capture().IsRecording());
  // Four frames for a typed limit of 2. Two in the file shows that the number accepted in the
  // wizard is the one the recording uses.
  DeliverColour(4);
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, "");
  EXPECT_EQ(ProbeFrames(path), 2);
}

TEST_F(CaptureTest, AnUnpluggedCameraSaysSoWhenItsRecordingCouldNotBeFinished) {
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  const rlim_t frameBytes = StartRawRecording();
  DeliverRaw(2);
  DeliverRaw(3);
  // Two answers for two messages: one for the camera that failed and one for the recording that
  // ended.
  dialogs.Press("OK");
  dialogs.Press("OK");
  {
    // The two frames fit, their time stamps at the end do not.
    const FileSizeLimit full(kSerHeaderBytes + frameBytes * 2);
    // At 640 x 480 the limit is 178 + 2 * 307200 = 614578 bytes, and the stamps need 16 more. The
    // recording fails only while it is being closed, and its message has to give both reasons, the
    // camera's and the disk's.
    Fake().Fail(ORVEX_E_NOT_FOUND);
    ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); }));
  }
  const QString message = Finished(finished).second;
  EXPECT_THAT(message.toStdString(), AllOf(HasSubstr("video stopped"), HasSubstr("large")));
}

// The frame that reaches the limit ends the recording while it may still be waiting to be written.
// If that write then fails, the recording must not be told as one that ended well.
TEST_F(CaptureTest, AFrameThatFailsAfterTheFrameLimitStillTellsTheRecordingFailed) {
  for (const Setting<bool>* on : {&settings::kRecordFrameLimitOn, &settings::kMicroRecordFrameLimitOn}) on->Set(true);
  for (const Setting<int>* limit : {&settings::kRecordFrameLimit, &settings::kMicroRecordFrameLimit}) limit->Set(3);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  const rlim_t frameBytes = StartRawRecording();
  dialogs.Press("OK");
  {
    // The third frame reaches the limit, and then does not fit.
    const FileSizeLimit full(kSerHeaderBytes + frameBytes * 5 / 2);
    // Levels 2 to 4 are three frames. With frames of 307200 bytes the limit is 178 + 768000 =
    // 768178: two end at 614578 and fit, the third would end at 921778.
    for (uint8_t level = 2; level < 5; ++level) DeliverRaw(level);
    ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); }));
  }
  EXPECT_THAT(Finished(finished).second.toStdString(), HasSubstr("recording was stopped"));
}

TEST_F(CaptureTest, AFullDiskStopsTheRecordingAndKeepsTheFramesWritten) {
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  const rlim_t frameBytes = StartRawRecording();
  dialogs.Press("OK");
  {
    // The header and two frames fit; the third does not.
    const FileSizeLimit full(kSerHeaderBytes + frameBytes * 5 / 2);
    // Up to four frames, of which the third does not fit. The loop stops at the end of the
    // recording, since its failure may be noticed only a frame later.
    for (uint8_t level = 2; level < 6 && finished.isEmpty(); ++level) DeliverRaw(level);
    ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); })) << dialogs.Messages().join("|").toStdString();
  }
  const auto [path, message] = Finished(finished);
  EXPECT_THAT(message.toStdString(), HasSubstr("recording was stopped"));
  EXPECT_FALSE(capture().IsRecording());
  SerSequence ser;
  ASSERT_TRUE(ser.Open(path));
  ASSERT_EQ(ser.FrameCount(), 2);
  // The frame of level 1 came before the start, so the file holds levels 2 and 3.
  EXPECT_EQ(ser.ReadFrame(1).image.Bytes()[0], 3);
  // Nothing of the third frame is left behind; the two frames' time stamps close the file.
  EXPECT_EQ(QFileInfo(path).size(), kSerHeaderBytes + 2 * (static_cast<qint64>(frameBytes) + kSerStampBytes));
}

// A limit of 64 bytes is less than the SER header of 178, so the recording fails while the file is
// being created and before any frame. Not even a hidden file may be left in the folder.
TEST_F(CaptureTest, ARecordingThatCannotBeginNamesItsFileAndLeavesNone) {
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  DeliverRaw(1);
  dialogs.Press("OK");
  {
    const FileSizeLimit full(64);
    RunCommand("capture.record");
  }
  EXPECT_FALSE(capture().IsRecording());
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(),
              AllOf(HasSubstr("could not be started"), HasSubstr("0001.ser"), HasSubstr("large")));
  EXPECT_EQ(QDir(TempPath("rec")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(CaptureTest, AFullDiskOrAVanishedFolderEndsATimeLapseAndKeepsItsStills) {
  enum class Fault { FullDisk, VanishedFolder };
  const std::pair<Fault, const char*> cases[] = {{Fault::FullDisk, "could not be saved"},
                                                 {Fault::VanishedFolder, "cannot be written"}};
  settings::kCaptureNameStyle.Set(kRunningNumberStyle);
  // Each frame is to be saved and no total ends the series, so when it stops, the fault has
  // stopped it.
  settings::kAutoEveryFrame.Set(true);
  settings::kAutoTotalOn.Set(false);
  for (const auto& [fault, text] : cases) {
    const QString folder = TempPath(fault == Fault::FullDisk ? "full" : "vanished");
    settings::kAutoFolder.Set(folder);
    QSignalSpy saved(&capture(), &Capture::StillSaved);
    dialogs.Then([](QDialog& dialog) {
      auto& wizard = dynamic_cast<QWizard&>(dialog);
      wizard.next();
      wizard.button(QWizard::FinishButton)->click();
    });
    RunCommand("capture.timelapse");
    ASSERT_TRUE(capture().IsTimeLapse());
    // One still is written without trouble first. It shows that the folder worked, and it is the
    // file that must survive the fault.
    ASSERT_TRUE(WaitFor([&] { return saved.size() == 1; }));
    const QStringList kept = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const qsizetype before = dialogs.Messages().size();
    dialogs.Press("OK");
    // Optional, because only one of the two faults needs it, and so that it can be lifted before
    // the folder is looked at.
    std::optional<FileSizeLimit> full;
    if (fault == Fault::FullDisk) {
      full.emplace(64);
    } else {
      ASSERT_TRUE(QDir(folder).removeRecursively());
    }
    NextFrame();
    // Waits for both, as the series may end before its message is shown.
    EXPECT_TRUE(WaitFor([&] { return !capture().IsTimeLapse() && dialogs.Messages().size() > before; }));
    full.reset();
    JobControl progress;
    // Stills may still be queued when the series ends. They have to be through before the folder
    // is inspected, or one could be written after the look.
    capture().Queue().Drain(progress);
    EXPECT_THAT(dialogs.Messages().value(before).toStdString(), HasSubstr(text));
    if (fault == Fault::FullDisk) {
      EXPECT_EQ(QDir(folder).entryList(QDir::Files), kept);
    }
    // A still that was waiting must not create the removed folder anew, which would hide from the
    // user that it had gone.
    EXPECT_FALSE(QFileInfo::exists(folder) && fault == Fault::VanishedFolder) << "made again";
  }
}

/// Goes through the time-lapse wizard to its end, with the file for a video.
void FinishWizard(QDialog& dialog, const QString& videoPath = {}) {
  // The video's file is on the second page, whose first line edit takes its path. It is left alone
  // when no path is given, as for single stills. A dialog that is no wizard makes the cast throw,
  // which fails the test.
  auto& wizard = dynamic_cast<QWizard&>(dialog);
  wizard.next();
  if (!videoPath.isEmpty()) wizard.currentPage()->findChild<QLineEdit*>()->setText(videoPath);
  wizard.button(QWizard::FinishButton)->click();
}

TEST_F(CaptureTest, TheTimeLapseWizardRefusesAPrefixThatNoFileNameCanHold) {
  settings::kAutoFolder.Set(TempPath("lapse"));
  settings::kAutoAvi.Set(false);
  bool stayed = false;
  dialogs.Then([&](QDialog& dialog) {
    auto& wizard = dynamic_cast<QWizard&>(dialog);
    wizard.next();
    // The second line edit of the output fields is the prefix. Its text is set directly, as
    // pasting would, so the check on Finish has to catch it and not the one on each key.
    wizard.currentPage()->findChild<OutputLocation*>()->findChildren<QLineEdit*>().at(1)->setText("a|b");
    wizard.button(QWizard::FinishButton)->click();
    stayed = wizard.isVisible();
    // The wizard is still open after the refusal and would wait for ever, so the script closes it
    // once it has noted that it stayed.
    wizard.reject();
  });
  dialogs.Press("OK");
  RunCommand("capture.timelapse");
  EXPECT_TRUE(stayed);
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(), HasSubstr("cannot contain"));
  EXPECT_FALSE(capture().IsTimeLapse());
}

TEST_F(CaptureTest, TheTimeLapseWizardRefusesANumberItsFieldCannotTakeAndStaysOnThePage) {
  settings::kAutoAvi.Set(true);
  settings::kAutoMjpg.Set(true);
  settings::kAutoEveryFrame.Set(false);
  struct Case {
    int page;  ///< 0 the rhythm, 1 the video's file
    int box;   ///< in the order of the page's number fields
    const char* typed;
    const char* told;
  };
  // One bad number at a time: below the range, empty, and below and above the range on the video's
  // page. Each expects the message that fits it.
  const Case cases[] = {{.page = 0, .box = 0, .typed = "0", .told = "from 1 to 86400"},
                        {.page = 0, .box = 1, .typed = "", .told = "whole number"},
                        {.page = 1, .box = 0, .typed = "24", .told = "out of range"},
                        {.page = 1, .box = 1, .typed = "31", .told = "out of range"}};
  for (const Case& test : cases) {
    int stayedOn = -1;
    dialogs.Then([&](QDialog& dialog) {
      auto& wizard = dynamic_cast<QWizard&>(dialog);
      // Gets to the video's page and fills in a usable name, so that only the number can be what
      // is refused.
      if (test.page == 1) {
        wizard.next();
        wizard.currentPage()->findChild<QLineEdit*>()->setText(TempPath("clip"));
      }
      QSpinBox* box = wizard.currentPage()->findChildren<QSpinBox*>().at(test.box);
      box->findChild<QLineEdit*>()->setText(test.typed);
      wizard.button(test.page == 0 ? QWizard::NextButton : QWizard::FinishButton)->click();
      // The page's id when the wizard is still open, or -1 when it has closed. The video's page
      // has the id 2, though it is the second one gone through.
      stayedOn = wizard.isVisible() ? wizard.currentId() : -1;
      wizard.reject();
    });
    const qsizetype before = dialogs.Messages().size();
    dialogs.Press("OK");
    RunCommand("capture.timelapse");
    EXPECT_EQ(stayedOn, test.page == 0 ? 0 : 2) << test.typed;
    EXPECT_THAT(dialogs.Messages().value(before).toStdString(), HasSubstr(test.told)) << test.typed;
    EXPECT_FALSE(capture().IsTimeLapse());
  }
  EXPECT_EQ(settings::kAutoInterval.Get(), 6) << "nothing kept of a refused page";
}

// The four choices are two pairs on one page. Radio buttons that share a parent would exclude each
// other all together, so clicking a rhythm could clear the kind.
TEST_F(CaptureTest, TheTimeLapseKindAndRhythmAreChosenApart) {
  settings::kAutoAvi.Set(false);
  settings::kAutoEveryFrame.Set(false);
  dialogs.Then([](QDialog& dialog) {
    // A missing button is reported as a failure, and a fresh one stands in for it, owned by the
    // dialog, so the clicks below have something to act on.
    const auto radio = [&dialog](const QString& text) {
      for (QRadioButton* button : dialog.findChildren<QRadioButton*>()) {
        if (button->text() == text) return button;
      }
      ADD_FAILURE() << text.toStdString();
      return new QRadioButton(&dialog);
    };
    QRadioButton* avi = radio("AVI");
    for (const char* clicked : {"AVI", "ids_everyframe", "ids_timeslot", "ids_everyframe"}) {
      radio(QString(clicked) == "AVI" ? "AVI" : Tr(clicked))->click();
      EXPECT_TRUE(avi->isChecked()) << clicked;
      // Exactly one of the two rhythms is chosen after each click, the one on AVI included.
      EXPECT_NE(radio(Tr("ids_everyframe"))->isChecked(), radio(Tr("ids_timeslot"))->isChecked()) << clicked;
    }
    EXPECT_FALSE(radio(Tr("ids_image"))->isChecked());
    dialog.reject();
  });
  RunCommand("capture.timelapse");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_FALSE(capture().IsTimeLapse());
}

// The first frame is taken at once and the next when 10 seconds have passed, which makes the total
// of 2 and ends the series. Numbers start at 5, so the files are 0005 and 0006.
TEST_F(CaptureTest, TimeLapseTakesOneStillPerIntervalUpToItsTotal) {
  settings::kAutoFolder.Set(TempPath("lapse"));
  settings::kCaptureNameStyle.Set(kRunningNumberStyle);
  settings::kSequenceStart.Set(5);
  settings::kAutoTotal.Set(2);
  settings::kAutoInterval.Set(10);
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  dialogs.Then([](QDialog& dialog) {
    auto& wizard = dynamic_cast<QWizard&>(dialog);
    wizard.next();
    // The check box switches the start of the numbering on; without it the value of 5 would not be
    // used.
    wizard.currentPage()->findChild<QCheckBox*>()->setChecked(true);
    wizard.button(QWizard::FinishButton)->click();
  });
  RunCommand("capture.timelapse");
  EXPECT_TRUE(capture().IsTimeLapse());
  NextFrame();
  now += std::chrono::seconds(10);
  NextFrame();
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 2; }));
  EXPECT_FALSE(capture().IsTimeLapse());
  EXPECT_EQ(QDir(TempPath("lapse")).entryList(QDir::Files), (QStringList{"0005.tif", "0006.tif"}));
}

// Subfolder style 2 sorts by year, month and day, one folder in another. The total of 1 ends the
// series with its first still.
TEST_F(CaptureTest, TimeLapseStillsGoIntoTheDateFoldersOfTheirDay) {
  settings::kAutoFolder.Set(TempPath("lapse"));
  settings::kDateSubfolder.Set(2);
  settings::kAutoTotal.Set(1);
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  dialogs.Then([](QDialog& dialog) {
    auto& wizard = dynamic_cast<QWizard&>(dialog);
    wizard.next();
    wizard.button(QWizard::FinishButton)->click();
  });
  RunCommand("capture.timelapse");
  NextFrame();
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 1; }));
  const QString day = TempPath("lapse/" + QDate::currentDate().toString("yyyy/MM/dd"));
  EXPECT_EQ(QFileInfo(saved.first().at(0).toString()).absolutePath(), day);
}

TEST_F(CaptureTest, TimeLapseIntoOneAviHoldsEveryStillTaken) {
  settings::kAutoAvi.Set(true);
  settings::kAutoMjpg.Set(true);
  settings::kAutoTotal.Set(3);
  settings::kAutoInterval.Set(1);
  dialogs.Then([this](QDialog& dialog) { FinishWizard(dialog, TempPath("clip")); });
  RunCommand("capture.timelapse");
  ASSERT_TRUE(capture().IsTimeLapse());
  // Frames come every 600 ms for an interval of a second, so not each of them is due. Six span 3.6
  // seconds, enough for three stills; the loop stops when the total is reached.
  for (int i = 0; i < 6 && capture().IsTimeLapse(); ++i) {
    now += std::chrono::milliseconds(600);
    NextFrame();
  }
  EXPECT_FALSE(capture().IsTimeLapse());
  EXPECT_EQ(ProbeFrames(TempPath("clip.avi")), 3);
}

TEST_F(CaptureTest, ATimeLapseReplacesAnAviOnlyOnceItHasEndedWell) {
  settings::kAutoAvi.Set(true);
  settings::kAutoMjpg.Set(true);
  settings::kAutoTotal.Set(3);
  settings::kAutoInterval.Set(1);
  const QByteArray earlier = "the earlier recording";
  // A read-only file cannot be replaced, which is said before any frame is taken.
  const QString locked = WriteTempFile("locked.avi", earlier);
  // The user agrees to replace the file, yet its rights forbid it. That has to come out when the
  // time-lapse is started, and not after hours of stills.
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  dialogs.Then([this](QDialog& dialog) { FinishWizard(dialog, TempPath("locked")); });
  dialogs.Press("Yes");
  dialogs.Press("OK");
  RunCommand("capture.timelapse");
  EXPECT_FALSE(capture().IsTimeLapse());
  EXPECT_THAT(dialogs.Messages().back().toStdString(), HasSubstr("read-only"));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // The same replacement on a full disk and on a good one: the first must leave the earlier bytes,
  // the second must put the video of three frames in their place.
  for (const bool isFull : {true, false}) {
    const QString path = WriteTempFile("old.avi", earlier);
    dialogs.Then([this](QDialog& dialog) { FinishWizard(dialog, TempPath("old")); });
    dialogs.Press("Yes");
    // Counted before the start, so the question whether to replace the file is message `before`
    // and a failure is the one after it. On the good disk the question is the only one.
    const qsizetype before = dialogs.Messages().size();
    if (isFull) dialogs.Press("OK");
    {
      // The encoder is started with the time-lapse and inherits the limit.
      std::optional<FileSizeLimit> full;
      if (isFull) full.emplace(1024);
      RunCommand("capture.timelapse");
      for (int i = 0; i < 6 && capture().IsTimeLapse(); ++i) {
        now += std::chrono::milliseconds(600);
        NextFrame();
      }
      // An encoder that buffers may not have failed yet when the frames run out. Stopping the
      // series makes it write, and the failure shows.
      if (capture().IsTimeLapse()) RunCommand("capture.timelapse");
    }
    EXPECT_FALSE(capture().IsTimeLapse()) << isFull;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (isFull) {
      EXPECT_THAT(dialogs.Messages().value(before + 1).toStdString(),
                  AllOf(HasSubstr("could not write"), HasSubstr("left as it was")));
      EXPECT_EQ(file.readAll(), earlier);
    } else {
      EXPECT_EQ(dialogs.Messages().size(), before + 1);
      EXPECT_EQ(ProbeFrames(path), 3);
    }
    // The new video grows in a hidden temporary file in the same folder. It has to be gone in both
    // rounds, removed after the failure and renamed after the success.
    const QStringList left = QFileInfo(path).dir().entryList({".*.tmp"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList()) << isFull;
  }

  // A frame of another size ends the video well, so it does take the earlier file's place.
  const QString path = WriteTempFile("old.avi", earlier);
  settings::kAutoTotal.Set(5);
  dialogs.Then([this](QDialog& dialog) { FinishWizard(dialog, TempPath("old")); });
  dialogs.Press("Yes");
  dialogs.Press("OK");
  RunCommand("capture.timelapse");
  for (int i = 0; i < 8 && capture().IsTimeLapse(); ++i) {
    // The first two frames have the old size and the third the new one. The total of 5 is out of
    // reach, so the change of size is what ends the series, with at least two stills in the video.
    if (i == 2) Live().Session()->SetResolution(1);
    now += std::chrono::milliseconds(600);
    NextFrame();
  }
  EXPECT_FALSE(capture().IsTimeLapse());
  EXPECT_THAT(dialogs.Messages().back().toStdString(),
              AllOf(HasSubstr("another size"), HasSubstr("so far are kept"), Not(HasSubstr("left as it was"))));
  EXPECT_GE(ProbeFrames(path), 2);
}

TEST_F(CaptureTest, AVideoEndedBeforeItsFirstFrameLeavesNoFileAndReplacesNone) {
  settings::kMicroRecordContainer.Set(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  dialogs.Press("OK");
  // The size changes before any frame has been recorded. The signal still names a path, but no
  // file may be there, since a video without frames cannot be played.
  Live().Session()->SetResolution(1);
  EXPECT_FALSE(QFileInfo::exists(Finished(finished).first));

  // As a time-lapse that replaces a file but never got a picture.
  const QByteArray earlier = "the earlier recording";
  const QString path = WriteTempFile("old.avi", earlier);
  QString error;
  const std::unique_ptr<capture::VideoWriter> writer = capture::CreateReplacingVideoWriter(
      static_cast<int>(capture::Container::Avi), path, {.size = {64, 48}, .format = {24}}, error);
  ASSERT_TRUE(writer) << error.toStdString();
  // Finishing without a frame is no failure, but it must not put an empty video in the place of
  // the earlier one.
  EXPECT_EQ(writer->Finish(), "");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), earlier);
}

TEST_F(CaptureTest, ClosingEndsTheRecordingAndWritesEveryStillThatWaits) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  settings::kMicroRecordContainer.Set(1);
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverColour(2);
  for (int i = 0; i < 3; ++i) RunCommand("capture.quicksave");
  // Waits until the camera has delivered all three stills. They may then still wait to be written,
  // which is the state the closing has to deal with.
  ASSERT_TRUE(WaitFor([&] { return !Live().Session()->IsDoing(Activity::StillPending); }));
  // Emitted on the thread of its receivers, so their work is done when the line returns. The
  // checks that follow do not wait, which shows that closing itself holds on until all is written.
  emit shell->ShuttingDown();
  EXPECT_EQ(capture().Queue().Pending(), 0);
  EXPECT_EQ(QDir(TempPath("quick")).entryList(QDir::Files).size(), 3);
  EXPECT_FALSE(capture().IsRecording());
  const auto [path, message] = Finished(finished);
  EXPECT_EQ(message, "");
  EXPECT_EQ(ProbeFrames(path), 2);
}

TEST_F(CaptureTest, QuickRecordAsksForTheNameWhenToldAndStepsOverAFileOfThatName) {
  settings::kRecordRename.Set(true);
  settings::kMicroRecordContainer.Set(1);
  ASSERT_TRUE(QDir().mkpath(TempPath("rec")));
  // An empty file is enough to take the name. Its size of 0 is checked at the end, so a recording
  // that wrote into it would be noticed.
  QFile(TempPath("rec/orion.avi")).open(QIODevice::WriteOnly);
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("orion");
    dialog.accept();
  });
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  DeliverColour(2);
  RunCommand("capture.record");
  const auto [path, message] = Finished(finished);
  // The name the user typed is kept and a number in brackets is added; there is no second
  // question.
  EXPECT_EQ(path, TempPath("rec/orion(1).avi"));
  EXPECT_EQ(ProbeFrames(path), 2);
  EXPECT_EQ(QFileInfo(TempPath("rec/orion.avi")).size(), 0);
}

/// One page of the preferences, by its id, as the preferences dialog makes it.
std::unique_ptr<QWidget> CreatePage(Shell& shell, const QString& id) {
  // The page is made without a parent, so the caller owns it. An unknown id fails the test and
  // gives an empty widget, which spares callers a null check but holds none of the fields they
  // look for.
  for (const PreferencePage& page : shell.PreferencePages()) {
    if (page.id == id) return std::unique_ptr<QWidget>(page.create(nullptr));
  }
  ADD_FAILURE() << id.toStdString();
  return std::make_unique<QWidget>();
}

TEST_F(CaptureTest, TheQuickRecordPageOffersRenamingOnlyWithQuickRecordAndOpensTheNameOptions) {
  settings::kQuickRecord.Set(false);
  settings::kRecordRename.Set(true);
  const std::unique_ptr<QWidget> page = CreatePage(*shell, "quickrecord");
  // The first box is quick record, the second the renaming. The second shows its stored state even
  // while it is disabled, so the user's choice is not lost by turning the first off.
  const QList<QCheckBox*> boxes = page->findChildren<QCheckBox*>();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_FALSE(boxes[1]->isEnabled());
  EXPECT_TRUE(boxes[1]->isChecked());
  boxes[0]->setChecked(true);
  EXPECT_TRUE(settings::kQuickRecord.Get());
  EXPECT_TRUE(boxes[1]->isEnabled());

  settings::kMicroRecordTitle.Set("cells");
  settings::kMicroRecordContainer.Set(2);
  QString sample;
  bool showsFolder = true;
  dialogs.Then([&](QDialog& dialog) {
    auto* location = dialog.findChild<OutputLocation*>();
    sample = location->Sample();
    // The options dialog sets the name and type alone, so the folder's field is hidden. It is
    // asked relative to its parent, which gives the right answer whether or not the dialog is on
    // the screen.
    showsFolder = location->findChild<PathEdit*>()->isVisibleTo(location);
    dialog.accept();
  });
  page->findChildren<QPushButton*>().at(0)->click();
  EXPECT_FALSE(showsFolder);
  // The sample reflects the settings made after the page was created, so they are read when the
  // options open: title, running number and the suffix of container 2.
  EXPECT_EQ(sample, TempPath("rec/cells-0001.mp4"));
}

TEST_F(CaptureTest, OnTheSheetATypeThatTheListLacksIsReplacedOnlyWhenTheSheetApplies) {
  settings::kAllowBmp.Set(false);
  settings::kCaptureFormat.Set("bmp");
  // The first round leaves the sheet without applying, as Cancel does, and the stored type must
  // stay. The second starts from that same state and applies.
  for (const bool apply : {false, true}) {
    TestSheet sheet;
    QWidget* page = sheet.Add(CreatePage(*shell, "quicksave").release());
    // Lets what the page has left for the event loop run, so the check sees the page as it is when
    // shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->findChild<OutputLocation*>()->findChildren<QComboBox*>().at(2)->currentText(), "png (PNG)");
    EXPECT_EQ(settings::kCaptureFormat.Get(), "bmp");  // Cancel keeps it
    EXPECT_FALSE(sheet.pending.IsEmpty());
    if (apply) {
      ASSERT_TRUE(sheet.pending.Apply());
      EXPECT_EQ(settings::kCaptureFormat.Get(), "png");
    }
  }
}

class AstroCaptureTest : public CaptureTest {
 protected:
  void SetUp() override {
    // Before the base class, whose SetUp starts the shell: the edition has to be settled by then.
    UseAstronomyMode();
    CaptureTest::SetUp();
  }
};

TEST_F(AstroCaptureTest, TheCapturePageKeepsRawFramesAndDeepColourInFits) {
  settings::kCaptureFormat.Set("png");
  // The list follows the camera's format. For raw frames FITS is the only type offered. For deep
  // colour the others are listed too, but the sample shows `fit`, the type such a capture is saved
  // in.
  const std::pair<kavrel::CaptureFormat, QStringList> cases[] = {
      {kavrel::CaptureFormat::Rgb24, {"png (PNG)", "tif (TIFF)", "jpg (JPEG)", "fit (FITS)"}},
      {kavrel::CaptureFormat::Raw, {"fit (FITS)"}},
      {kavrel::CaptureFormat::Rgb48, {"png (PNG)", "tif (TIFF)", "jpg (JPEG)", "fit (FITS)"}},
  };
  for (const auto& [format, types] : cases) {
    Live().Session()->SetCaptureFormat(format);
    const std::unique_ptr<QWidget> page = CreatePage(*shell, "autocapture");
    auto* location = page->findChild<OutputLocation*>();
    const QComboBox* type = location->findChildren<QComboBox*>().at(2);
    QStringList offered;
    for (int i = 0; i < type->count(); ++i) offered += type->itemText(i);
    EXPECT_EQ(offered, types);
    EXPECT_EQ(QFileInfo(location->Sample()).suffix(), format == kavrel::CaptureFormat::Rgb24 ? "png" : "fit");
  }
  // Being shown as `fit` is the page's affair; the stored type comes back as soon as the camera
  // delivers ordinary colour again.
  EXPECT_EQ(settings::kCaptureFormat.Get(), "png");
}

TEST_F(AstroCaptureTest, ARecordingNameThatNoFileMayHaveIsRefusedWithTheReasonAndTheNameAskedAgain) {
  settings::kRecordRename.Set(true);
  settings::kRecordFolder.Set(TempPath("rec"));
  settings::kRecordSubfolder.Set(0);
  settings::kRecordContainer.Set(1);
  dialogs.Then([this](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    edit->setText("m31:b");
    EXPECT_TRUE(ok->isEnabled());  // the user is told why on OK, not left with a dead button
    // Leaves early when the button is dead, since clicking it would do nothing and the dialog
    // would stay open for good.
    if (!ok->isEnabled()) return dialog.reject();
    // Queued inside the script, because the message opens during the next click, while this dialog
    // is still running.
    dialogs.Press("OK");
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    // The blanks on both sides are dropped, so the file becomes m31.avi.
    edit->setText(" m31 ");
    ok->click();
  });
  QSignalSpy finished(&capture(), &Capture::RecordingFinished);
  RunCommand("capture.record");
  ASSERT_EQ(dialogs.Messages(), QStringList{Tr("ids_filenr")});
  DeliverColour(2);
  RunCommand("capture.record");
  EXPECT_EQ(Finished(finished).first, TempPath("rec/m31.avi"));
}

TEST_F(AstroCaptureTest, AStillCarriesTheFrameTypeAndTheTarget) {
  settings::kImageType.Set("Dark Frame");
  settings::kTarget.Set("M42");
  RunCommand("capture.snap");
  ASSERT_TRUE(WaitFor([&] { return shell->StillDocuments().size() == 1; }));
  EXPECT_EQ(shell->StillDocuments().front()->Info().imageType, "Dark Frame");
  EXPECT_EQ(shell->StillDocuments().front()->Info().objectName, "M42");
}

// The stored type is png, while the page shows FITS for the raw camera. That difference is not the
// user's change, so it must not be held as one.
TEST_F(AstroCaptureTest, OnTheSheetTheRawCapturePageHoldsNothingUntilChanged) {
  settings::kCaptureFormat.Set("png");
  Live().Session()->SetCaptureFormat(kavrel::CaptureFormat::Raw);
  TestSheet sheet;
  sheet.Add(CreatePage(*shell, "autocapture").release());
  QCoreApplication::processEvents();
  EXPECT_TRUE(sheet.pending.IsEmpty());  // so Apply opens disabled
}

TEST_F(AstroCaptureTest, TheCapturePageTakesEveryIntervalUpToADay) {
  const std::unique_ptr<QWidget> page = CreatePage(*shell, "autocapture");
  QSpinBox* interval = page->findChildren<QSpinBox*>().at(0);
  ASSERT_EQ(interval->value(), settings::kAstroInterval.Get());
  // Off the sheet, the box checks each key. Typing 86401 gets as far as 8640, and the last 1 would
  // go beyond 86400, so it is not taken and 8640 is stored.
  for (const auto& [typed, stored] : {std::pair{"86400", 86400}, {"86401", 8640}, {"1", 1}}) {
    interval->selectAll();
    QTest::keyClicks(interval, typed);
    EXPECT_EQ(settings::kAstroInterval.Get(), stored) << typed;
  }
}

TEST_F(AstroCaptureTest, OnTheSheetTheRecordPageKeepsNothingUntilItsFolderIsChecked) {
  settings::kRecordFolder.Set(TempPath("rec"));
  settings::kRecordContainer.Set(0);
  TestSheet sheet;
  QWidget* page = sheet.Add(CreatePage(*shell, "record").release());
  auto* location = page->findChild<OutputLocation*>();
  auto* type = location->findChildren<QComboBox*>().at(2);
  QPushButton* options = page->findChildren<QPushButton*>().at(0);
  // The button for the options depends on the type shown and not on the one stored, so it reacts
  // while the setting still says 0.
  type->setCurrentIndex(2);
  EXPECT_TRUE(options->isEnabled());  // the page follows its list at once
  EXPECT_EQ(settings::kRecordContainer.Get(), 0);

  // A file where the folder should be cannot hold recordings.
  const QString blocked = WriteTempFile("blocked", "");
  auto* folder = location->findChild<PathEdit*>();
  folder->setText(blocked);
  // Setting the text by program does not emit this signal, so it is sent by hand, as when the user
  // leaves the field.
  emit folder->editingFinished();
  dialogs.Press("OK");
  // The sheet is applied as a whole or not at all: the folder is refused, and the container, valid
  // by itself, is not stored either. `shown` names the field that the user is led to.
  EXPECT_FALSE(sheet.pending.Apply());
  EXPECT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(sheet.shown, folder);
  EXPECT_EQ(settings::kRecordContainer.Get(), 0);
  EXPECT_EQ(settings::kRecordFolder.Get(), TempPath("rec"));

  // The path is stored in its cleaned form, without the step up through `rec`.
  folder->setText(TempPath("rec/../night"));
  emit folder->editingFinished();
  EXPECT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(settings::kRecordContainer.Get(), 2);
  EXPECT_EQ(settings::kRecordFolder.Get(), TempPath("night"));  // as checked
}

TEST_F(AstroCaptureTest, OnTheSheetANumberThatTheFieldCannotTakeIsRefusedAndShownAgain) {
  settings::kBatchNumber.Set(10);
  TestSheet sheet;
  QWidget* page = sheet.Add(CreatePage(*shell, "batchrecord").release());
  QSpinBox* number = page->findChildren<QSpinBox*>().at(0);
  // The field's smallest number is 2, so 1 is out of range; an empty field is no number at all and
  // gets a message of its own.
  const std::pair<QString, QString> cases[] = {{"1", "The value is out of range."}, {"", "Enter a whole number."}};
  for (const auto& [typed, message] : cases) {
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Backspace);
    QTest::keyClicks(number, typed);
    // Leaving the field, as OK does before it applies, keeps what was typed, a number beyond the range or none.
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(number, &left);
    ASSERT_EQ(number->text(), typed);
    dialogs.Press("OK");
    EXPECT_FALSE(sheet.pending.Apply()) << typed.toStdString();
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), message);
    // The refused text stays in the field for the user to correct; it is not replaced by the last
    // good number.
    EXPECT_EQ(number->text(), typed);
    EXPECT_EQ(sheet.shown, number);
  }
  number->selectAll();
  QTest::keyClicks(number, "25");
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(settings::kBatchNumber.Get(), 25);
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_F(AstroCaptureTest, OnTheSheetANumberTypedBeyondTheTopIsRefusedNotCutShort) {
  settings::kBatchNumber.Set(10);
  settings::kAstroInterval.Set(6);
  // The batch's number and the capture's interval, the one a plain box, the other over its setting.
  const struct {
    const char* page;
    const char* typed;
    const Setting<int>& setting;
  } kCases[] = {{"batchrecord", "10001", settings::kBatchNumber}, {"autocapture", "86401", settings::kAstroInterval}};
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.page);
    TestSheet sheet;
    QWidget* page = sheet.Add(CreatePage(*shell, one.page).release());
    QSpinBox* number = page->findChildren<QSpinBox*>().at(0);
    const int before = one.setting.Get();
    number->selectAll();
    // On a sheet the whole number stays in the field, where the same keys on a page by itself
    // would lose the last digit. 10001 and 86401 are each one above the top, so a field cut short
    // would store a number the user never meant.
    QTest::keyClicks(number, one.typed);
    EXPECT_EQ(number->text(), one.typed);
    dialogs.Press("OK");
    EXPECT_FALSE(sheet.pending.Apply());
    EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), "The value is out of range.");
    EXPECT_EQ(sheet.shown, number);
    EXPECT_EQ(one.setting.Get(), before);
  }
}

TEST_F(CaptureTest, ANumberTypedBeyondTheTopIsStillRefusedOnceItsBoxHasLostTheFocus) {
  // A click on OK takes the focus from the box before the dialog checks it, Enter in the box goes to the box before it
  // accepts the dialog, and the message that refuses the number takes the focus from the dialog: none of them puts the
  // box's last number back in place of what was typed.
  const std::unique_ptr<QSpinBox> box(NumberBox(1, 1000, 150));
  box->selectAll();
  QTest::keyClicks(box.get(), "1500");
  const auto loseFocus = [&box](Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(box.get(), &out);
  };
  // The steps run one after another on the same box, so each finds it as the one before left it.
  // What was typed must outlast all three.
  const std::function<void()> steps[] = {[&] { loseFocus(Qt::MouseFocusReason); },
                                         [&] { QTest::keyClick(box.get(), Qt::Key_Return); },
                                         [&] { loseFocus(Qt::ActiveWindowFocusReason); }};
  for (const auto& step : steps) {
    step();
    EXPECT_EQ(box->text(), "1500");
    dialogs.Press("OK");
    // The check refuses what is typed without changing the box: the text stays 1500 while the
    // value is still the last good one, 150.
    EXPECT_FALSE(TakesTypedNumber(*box, Tr("ids_outofrange")));
    EXPECT_EQ(box->value(), 150);
  }
  EXPECT_EQ(dialogs.Messages(), QStringList(3, Tr("ids_outofrange")));
}

// A stored -5 read as unsigned is 4294967291 and is cut to the top of 36000, and -1 becomes 10000
// in the same way. Too small a number, such as 1, is raised to 2, and 7 is within the range and
// stays.
TEST_F(AstroCaptureTest, TheBatchPageReadsItsStoredNumbersAsUnsignedAndLimitsThem) {
  // As a hand-edited profile may hold them: a negative number is a large one.
  const struct {
    int number, interval;
    const char *shownNumber, *shownInterval;
  } cases[] = {{1, 50000, "2", "36000"}, {20000, -5, "10000", "36000"}, {-1, 7, "10000", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // Written straight to the profile by its key, past the page and its limits.
    Setting<int>("BatchRecord/Number", 0).Set(c.number);
    Setting<int>("BatchRecord/Inteval", 0).Set(c.interval);
    const std::unique_ptr<QWidget> page = CreatePage(*shell, "batchrecord");
    const QList<QSpinBox*> boxes = page->findChildren<QSpinBox*>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->text(), c.shownNumber);
    EXPECT_EQ(boxes[1]->text(), c.shownInterval);
    // The batch must use the same limited number that the page shows, or it would record another
    // count than the user sees.
    EXPECT_EQ(QString::number(BatchNumber()), c.shownNumber) << "as a batch records them";
  }
}

// An emptied interval would be refused on Apply, but it has no meaning once every frame is taken.
// The field is skipped, and the stored interval of 6 stays for a later return to it.
TEST_F(AstroCaptureTest, OnTheSheetAFieldSwitchedOffIsNotChecked) {
  settings::kAstroEveryFrame.Set(false);
  settings::kAstroInterval.Set(6);
  TestSheet sheet;
  QWidget* page = sheet.Add(CreatePage(*shell, "autocapture").release());
  QSpinBox* interval = page->findChildren<QSpinBox*>().at(0);
  interval->selectAll();
  QTest::keyClick(interval, Qt::Key_Backspace);
  page->findChildren<QRadioButton*>().at(0)->setChecked(true);  // every frame
  EXPECT_FALSE(interval->isEnabled());
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_TRUE(settings::kAstroEveryFrame.Get());
  EXPECT_EQ(settings::kAstroInterval.Get(), 6);
}

TEST_F(AstroCaptureTest, OnTheSheetATypedFolderIsHeldBeforeTheFieldIsLeft) {
  settings::kRecordFolder.Set(TempPath("rec"));
  TestSheet sheet;
  QWidget* page = sheet.Add(CreatePage(*shell, "record").release());
  auto* folder = page->findChild<OutputLocation*>()->findChild<PathEdit*>();
  // The keys go in behind the stored folder and make `rec/../night`. Nothing leaves the field, so
  // the sheet has to learn of the change from the typing itself.
  QTest::keyClicks(folder, "/../night");
  EXPECT_FALSE(sheet.pending.IsEmpty());  // so Apply can be pressed
  EXPECT_EQ(settings::kRecordFolder.Get(), TempPath("rec"));
  ASSERT_TRUE(sheet.pending.Apply());
  EXPECT_EQ(settings::kRecordFolder.Get(), TempPath("night"));
}

using SaveQueueTest = ViewerTest;

TEST_F(SaveQueueTest, RefusesBeyondItsBytesAndNeverReplacesAFile) {
  const QString path = TempPath("a.png");
  {
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
  }
  std::mutex mutex;
  QStringList written;
  const SharedImage image = FlatImage({64, 64}, 9);
  // The bound is exactly one picture: the first still fills the queue, and a second is turned away
  // as long as it waits.
  const int64_t size = static_cast<int64_t>(image->Bytes().size());
  {
    // Called on the queue's own thread, hence the lock. The second text is empty for a still that
    // was saved, so `written` holds either the path or the failure.
    capture::SaveQueue queue(size, [&](const QString& done, const QString& failure) {
      const std::scoped_lock lock(mutex);
      written.push_back(failure.isEmpty() ? done : failure);
    });
    ASSERT_TRUE(queue.Push({.path = path, .image = image}));
    // Until the first still is written, a second would go beyond the bound. Either way, nothing is lost silently.
    const bool second = queue.Push({.path = path, .image = image});
    JobControl progress;
    // Returns when nothing is left to write, so each still that was accepted has been reported by
    // then. A refused one is known from what Push returned and never reaches the callback.
    queue.Drain(progress);
    EXPECT_EQ(queue.Pending(), 0);
    EXPECT_EQ(written.size(), second ? 2 : 1);
  }
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep");
  // The name a.png is taken, so the still goes to the next free one and the report gives the path
  // really used.
  EXPECT_EQ(written.first(), TempPath("a(1).png"));
}

// Begins the file beside its target, as every save does, and throws midway for a name that says what.
FileStatus SaveThrowing(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                        const SaveOptions& options) {
  // The name of the file picks what happens, so one function serves each case: `next` is saved as
  // usual, and any name not listed below ends in an int being thrown.
  const QString name = QFileInfo(path).completeBaseName();
  if (name == "next") return SaveNewImageFile(path, image, metadata, options);
  // Declared before the open file, so when an exception passes, the file is closed first and the
  // temporary one is removed after it.
  const orvex::AtomicFile file(ToStdPath(path));
  const orvex::File begun = orvex::OpenFile(file.TemporaryPath(), "wb");
  std::fputs("half", begun.get());
  if (name == "length") throw std::length_error("basic_string::_M_create");
  if (name == "disk")
    throw std::filesystem::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device));
  if (name == "memory") throw std::bad_alloc();
  throw 1;
}

// Whatever a save throws fails that still alone: it is told once, nothing of it stays, and the queue saves the next.
TEST_F(SaveQueueTest, AStillWhoseSaveThrowsFailsAloneAndTheNextIsSaved) {
  const std::pair<const char*, FileStatus> cases[] = {
      {"length", {FileError::Unexpected}},
      {"disk", FileStatus::FromCode(std::make_error_code(std::errc::no_space_on_device))},
      {"memory", {FileError::TooLarge}},
      {"other", {FileError::Unexpected}},
  };
  // Each case has a folder of its own, so the listing at the end shows what that case left behind.
  for (const auto& [name, told] : cases) {
    const QString folder = TempPath(name);
    ASSERT_TRUE(QDir().mkpath(folder));
    std::mutex mutex;
    std::vector<std::pair<QString, QString>> reports;
    {
      capture::SaveQueue queue(
          int64_t{1} << 30,
          [&](const QString& path, const QString& failure) {
            const std::scoped_lock lock(mutex);
            reports.emplace_back(QFileInfo(path).fileName(), failure);
          },
          SaveThrowing);
      const SharedImage image = FlatImage({8, 8}, 9);
      ASSERT_TRUE(queue.Push({.path = folder + '/' + name + ".png", .image = image}));
      // Pushed right behind the one that fails. It can be saved only if the queue's thread has
      // survived the exception.
      ASSERT_TRUE(queue.Push({.path = folder + "/next.png", .image = image}));
      JobControl progress;
      queue.Drain(progress);
    }
    const std::vector<std::pair<QString, QString>> expected = {{QString(name) + ".png", told.Text()}, {"next.png", {}}};
    // Compares the order as well: stills are reported in the order they were pushed, and the one
    // that failed exactly once.
    EXPECT_EQ(reports, expected) << name;
    // Hidden files count too, so the half-written temporary file has to be gone.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"next.png"}) << name;
  }
}

// A link whose file is gone still has its name: a capture takes the next one, and the link stays.
TEST_F(SaveQueueTest, ALinkWhoseFileIsGoneKeepsItsName) {
  const QString link = TempPath("b.png");
  ASSERT_TRUE(QFile::link(TempPath("gone.png"), link));
  QString saved;
  // The name that was really used comes back in `saved`. The link is not followed, so nothing
  // appears at gone.png either.
  const FileStatus status = capture::SaveUnderFreeName(link, *FlatImage({8, 8}, 9), {}, SaveOptions(), saved);
  EXPECT_TRUE(status) << status.Text().toStdString();
  EXPECT_EQ(saved, TempPath("b(1).png"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(CaptureTest, BatchSaveNumbersFromTheSequenceStartAndMarksTheImagesSaved) {
  settings::kCaptureNameStyle.Set(kRunningNumberStyle);
  settings::kCaptureFormat.Set("png");
  // Makes the batch number its files from the start given, in place of each image's own number.
  settings::kSequenceEnable.Set(true);
  settings::kCapturePrefix.Set("cells");
  // A start of 0 is a number like any other, not a request for the next free one.
  const std::pair<int, QStringList> cases[] = {
      {7, {"cells0007.png", "cells0008.png", "cells0009.png"}},
      {0, {"cells0000.png", "cells0001.png", "cells0002.png"}},
  };
  for (const auto& [start, names] : cases) {
    const QString folder = TempPath(QString("batch%1").arg(start));
    settings::kAutoFolder.Set(folder);
    settings::kSequenceStart.Set(start);
    for (int i = 0; i < 3; ++i) shell->OpenImageWindow({.image = FlatImage({16, 8}, 50), .captured = true});
    QString sample;
    dialogs.Then([&](QDialog& dialog) {
      // The sample in the dialog has to announce the first file as it will be written, so it is
      // read before OK and compared with the folder afterwards.
      sample = dialog.findChild<OutputLocation*>()->Sample();
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    RunCommand("file.batchsave");
    EXPECT_EQ(sample, folder + '/' + names.first());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), names);
    // Covers the images of the first round as well; they were saved then and are not written a
    // second time, as the folder's listing shows.
    for (const DocumentPtr& document : shell->StillDocuments()) EXPECT_FALSE(document->NeedsSave());
  }
}

// A running live focus stacking's picture is replaced by the next result: Batch Save leaves it out, and is not offered
// for it alone, until it stops. Its window still asks about it when it closes.
TEST_F(CaptureTest, BatchSaveLeavesARunningLiveFocusStackingOutUntilItStops) {
  settings::kAutoFolder.Set(TempPath("batch"));
  settings::kCaptureNameStyle.Set(kRunningNumberStyle);
  settings::kCaptureFormat.Set("png");
  settings::kSequenceEnable.Set(false);
  shell->OpenImageWindow(
      {.image = FlatImage({16, 8}, 50), .name = "EDF1", .unsaved = true, .kind = FrameKind::LiveEdf});
  const DocumentPtr fusing = shell->ActiveDocument();
  ASSERT_TRUE(fusing->NeedsSave());
  // Updates the commands before asking, so the answer is about the documents as they are now.
  const auto enabled = [this] {
    shell->Commands().Update();
    return shell->Commands().IsEnabled("file.batchsave");
  };
  EXPECT_FALSE(enabled()) << "nothing else to save";
  const auto saveAll = [this] {
    dialogs.Then([](QDialog& dialog) { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
    RunCommand("file.batchsave");
  };

  shell->OpenImageWindow({.image = FlatImage({16, 8}, 60), .name = "0007", .captured = true});
  ASSERT_TRUE(enabled());
  saveAll();
  // The captured image keeps its own name, and the picture that is still being stacked is neither
  // written nor marked as saved.
  EXPECT_EQ(QDir(TempPath("batch")).entryList(QDir::Files), QStringList{"0007.png"});
  EXPECT_TRUE(fusing->NeedsSave());
  EXPECT_FALSE(fusing->HasFile());

  fusing->SetKind(FrameKind::Image);  // stopped: its last result is a picture like any other
  ASSERT_TRUE(enabled());
  saveAll();
  EXPECT_FALSE(fusing->NeedsSave());
  EXPECT_EQ(QDir(TempPath("batch")).entryList(QDir::Files).size(), 2);
  const LoadedImage loaded = LoadImageFile(fusing->Path());
  ASSERT_TRUE(loaded) << loaded.status.Text().toStdString();
  // The two images have levels of 50 and 60, so the pixel shows that the file belongs to the
  // stacked picture and not to the other one.
  EXPECT_EQ(loaded.image.Bytes()[0], 50);
}

TEST_F(CaptureTest, BatchSaveWithoutASequenceStartKeepsTheNumberOfEachImage) {
  settings::kAutoFolder.Set(TempPath("own"));
  settings::kCaptureNameStyle.Set(kRunningNumberStyle);
  settings::kCaptureFormat.Set("png");
  settings::kSequenceEnable.Set(false);
  QStringList names;
  for (int i = 0; i < 2; ++i) {
    shell->OpenImageWindow({.image = FlatImage({16, 8}, 50), .captured = true});
    // The title already carries the number the image was given when it was opened. With no start
    // set, the saved files must bear the same ones.
    names << shell->StillDocuments().back()->Title() + ".png";
  }
  dialogs.Then([](QDialog& dialog) { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
  RunCommand("file.batchsave");
  EXPECT_EQ(QDir(TempPath("own")).entryList(QDir::Files), names);
}

TEST_F(CaptureTest, TriggeredFramesTakeTheNumbersTheyAreGivenFromZeroOn) {
  settings::kAutoFolder.Set(TempPath("triggered"));
  settings::kCaptureNameStyle.Set(kRunningNumberStyle);
  settings::kCapturePrefix.Set("run");
  settings::kCaptureFormat.Set("tif");
  QSignalSpy saved(&capture(), &Capture::StillSaved);
  // The number comes from the trigger and is used as it is, so 0 gives run0000 and is not taken as
  // a wish for the next free number.
  for (const unsigned number : {0U, 1U}) {
    ASSERT_TRUE(capture().SaveTriggeredFrame(Live().Session()->CurrentFrame(), number));
  }
  ASSERT_TRUE(WaitFor([&] { return saved.size() == 2; }));
  EXPECT_EQ(QDir(TempPath("triggered")).entryList(QDir::Files), (QStringList{"run0000.tif", "run0001.tif"}));
}

TEST_F(CaptureTest, TriggeredFramesWithoutTheirFolderAreToldOfOnceARun) {
  // A plain file stands where a folder is needed, so the folder below it cannot be made, whatever
  // the rights of the user.
  WriteTempFile("file", "x");
  settings::kAutoFolder.Set(TempPath("file/below"));
  for (int run = 1; run <= 2; ++run) {
    // Begins a new run, and with it the right to one message; without this call the second run
    // would stay silent.
    shell->Hooks().beginTriggerRun();
    dialogs.Press("OK");
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_FALSE(capture().SaveTriggeredFrame(Live().Session()->CurrentFrame(), 1));
    }
    // Leaves time for a message that should not come. The total equals the number of runs, though
    // three frames failed in each.
    QTest::qWait(100);
    EXPECT_EQ(dialogs.Messages().size(), run);
  }
}

TEST_F(CaptureTest, BatchSaveOffersBmpOnlyWhenTheUserAllowedIt) {
  shell->OpenImageWindow({.image = FlatImage({16, 8}, 50), .captured = true});
  for (const bool allowed : {false, true}) {
    settings::kAllowBmp.Set(allowed);
    QStringList offered;
    dialogs.Then([&](QDialog& dialog) {
      // The third list of the output fields is the file type. The dialog is rejected once it has
      // been read, so no image is saved.
      const QComboBox* type = dialog.findChild<OutputLocation*>()->findChildren<QComboBox*>().at(2);
      for (int i = 0; i < type->count(); ++i) offered += type->itemText(i);
      dialog.reject();
    });
    RunCommand("file.batchsave");
    EXPECT_EQ(offered.contains("bmp (BMP)"), allowed) << offered.join(',').toStdString();
    EXPECT_TRUE(offered.contains("tif (TIFF)"));
  }
}

TEST_F(CaptureTest, BatchSaveWithAnEmptyFolderOrARefusedPrefixSaysSoAndStaysOpen) {
  settings::kAutoFolder.Set(TempPath("batch"));
  settings::kCapturePrefix.Set("cells");
  shell->OpenImageWindow({.image = FlatImage({16, 8}, 50), .captured = true});
  struct Case {
    QString folder;
    QString prefix;
    const char* start;  ///< typed into the running number's first one
    const char* told;
  };
  // One fault at a time, with the other fields valid, so the message expected can only come from
  // the field in question.
  const Case cases[] = {{.folder = "", .prefix = "cells", .start = "1", .told = "not valid"},
                        {.folder = TempPath("batch"), .prefix = "a:b", .start = "1", .told = "cannot contain"},
                        {.folder = TempPath("batch"), .prefix = "cells", .start = "", .told = "whole number"}};
  for (const Case& test : cases) {
    bool stayed = false;
    dialogs.Then([&](QDialog& dialog) {
      dialog.findChild<PathEdit*>()->setText(test.folder);
      // As pasted: the field holds what a file name cannot.
      dialog.findChild<OutputLocation*>()->findChildren<QLineEdit*>().at(1)->setText(test.prefix);
      dialog.findChild<OutputLocation*>()->findChildren<QComboBox*>().at(1)->setCurrentIndex(kRunningNumberStyle);
      // Switches the start of the numbering on, without which the text typed into its field would
      // not be checked.
      dialog.findChild<QCheckBox*>()->setChecked(true);
      dialog.findChild<QSpinBox*>()->findChild<QLineEdit*>()->setText(test.start);
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      stayed = dialog.isVisible();
      dialog.reject();
    });
    const qsizetype before = dialogs.Messages().size();
    dialogs.Press("OK");
    RunCommand("file.batchsave");
    EXPECT_TRUE(stayed) << test.told;
    EXPECT_THAT(dialogs.Messages().value(before).toStdString(), HasSubstr(test.told));
    EXPECT_TRUE(shell->StillDocuments().front()->NeedsSave());
    // The refusal comes before anything is written: no file appears, and the image still counts as
    // unsaved.
    EXPECT_EQ(QDir(TempPath("batch")).entryList(QDir::Files), QStringList()) << test.told;
  }
  EXPECT_EQ(settings::kCapturePrefix.Get(), "cells");
}

using OutputLocationTest = ViewerTest;

TEST_F(OutputLocationTest, TheSampleFollowsTheFieldsAndARefusedPrefixIsNotTaken) {
  settings::kRecordFolder.Set(TempPath("rec"));
  settings::kRecordSubfolder.Set(3);
  settings::kRecordNameStyle.Set(kRunningNumberStyle);
  settings::kRecordTitle.Set("M42");
  // Bound to the recording settings, so the fields write straight to them; the checks below read
  // the settings and not the widget.
  OutputLocation location(RecordBinding(settings::kRecordFolder, settings::kRecordSubfolder, settings::kRecordTitle,
                                        settings::kRecordNameStyle, settings::kRecordContainer, true));
  const QString day = QDate::currentDate().toString("yyyy/MM/dd");
  // As the recording will be named.
  EXPECT_EQ(location.Sample(), TempPath("rec/" + day + "/M42-0001.ser"));

  auto* type = location.findChildren<QComboBox*>().at(2);
  // A change of the list is stored at once and shows in the sample, whose suffix follows the
  // container.
  type->setCurrentIndex(2);
  EXPECT_EQ(settings::kRecordContainer.Get(), 2);
  EXPECT_TRUE(location.Sample().endsWith("M42-0001.mp4"));

  auto* prefix = location.findChildren<QLineEdit*>().at(1);
  dialogs.Press("OK");
  // Typed as a key, so the check on each key refuses it with a message, and neither the setting
  // nor the sample takes up the colon.
  QTest::keyClick(prefix, Qt::Key_Colon);
  EXPECT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(settings::kRecordTitle.Get(), "M42");
  EXPECT_TRUE(location.Sample().endsWith("M42-0001.mp4"));
}

TEST_F(OutputLocationTest, AFolderMustBeFullAndWritable) {
  dialogs.Press("OK");
  // Blanks alone count as no folder. The result is empty whenever a folder cannot be used, and the
  // message has been shown by then.
  EXPECT_EQ(CheckOutputDirectory("  "), "");
  EXPECT_THAT(dialogs.Messages().value(0).toStdString(), HasSubstr("not valid"));
  // The path is cleaned first and only then made, so `a/c` appears. The folder is found to be
  // empty afterwards: trying whether it can be written leaves nothing in it.
  EXPECT_EQ(CheckOutputDirectory(TempPath("a/b/../c")), TempPath("a/c"));
  EXPECT_TRUE(QFileInfo(TempPath("a/c")).isDir());
  EXPECT_TRUE(QDir(TempPath("a/c")).isEmpty());
  // A relative folder goes under the edition's own capture folder.
  settings::kAutoFolder.Set(TempPath("auto"));
  EXPECT_EQ(CheckOutputDirectory("caps"), TempPath("auto/caps"));

  // A file in the way of the folder is the system's to tell, not a matter of rights.
  QFile blocker(TempPath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Once the file is the folder itself and once it lies on the way to it. Both give the text of
  // the system, and the file must still be a file at the end.
  for (const char* folder : {"blocker", "blocker/sub"}) {
    const qsizetype before = dialogs.Messages().size();
    dialogs.Press("OK");
    EXPECT_EQ(CheckOutputDirectory(TempPath(folder)), "") << folder;
    EXPECT_THAT(dialogs.Messages().value(before).toStdString(), HasSubstr("Not a directory")) << folder;
  }
  EXPECT_TRUE(QFileInfo(TempPath("blocker")).isFile());
}

}  // namespace
}  // namespace skylarq
