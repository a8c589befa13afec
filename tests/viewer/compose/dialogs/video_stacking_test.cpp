/*
 * Checks that the frames of a video are aligned and averaged into one picture, and that failures
 * and left-out frames are reported. Helpers build a known scene and write it as a recording,
 * through FFmpeg with shifts and noise or through SerWriter frame by frame; most tests then
 * compare the average with that scene or check the frame counts. StackVideoFrames hands back the
 * bare result with its counts and failure, while StackVideoFile works through the shell and ends
 * in a window, a message or both. Where a message is expected, its answer is queued in `dialogs`
 * before the call.
 */
#include "viewer/compose/video_stacking.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/app_settings.h"
#include "viewer/compose/compose.h"
#include "viewer/formats/ser_writer.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

using VideoStackingTest = LiveTest;

// The standard deviation of the noise in levels, per channel. Averaging n frames divides it by the
// square root of n: 30 frames leave about 2.2 and 20 leave about 2.7, both below the limit of
// kNoise / 3 = 4, with some room for what resampling costs.
constexpr double kNoise = 12;

// The seed is a constant, so every call gives the same picture and a test may call this again
// instead of keeping the first result.
cv::Mat Scene() {
  cv::Mat scene(120, 160, CV_8UC3);
  cv::RNG random(4);
  random.fill(scene, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 5);
  // The blur leaves little contrast, so the levels are spread again. Between 50 and 200 this
  // background stays about four deviations of the noise away from 0 and 255, where clipping would
  // bias an average.
  cv::normalize(scene, scene, 50, 200, cv::NORM_MINMAX);
  for (int i = 0; i < 50; ++i) {
    const cv::Point centre(random.uniform(0, 160), random.uniform(0, 120));
    cv::circle(scene, centre, random.uniform(4, 14), cv::Scalar(random.uniform(0, 255), 60, 190), 2, cv::LINE_AA);
  }
  // Soft enough that resampling by a fraction of a pixel changes it far less than the noise does.
  cv::GaussianBlur(scene, scene, cv::Size(0, 0), 1.2);
  return scene;
}

/// Has FFmpeg write `frames` losslessly: each is the scene moved a little, as a shaking camera sees it, with noise. The
/// first, onto which the others are aligned, is in place.
bool WriteShakyVideo(const QString& path, const cv::Mat& scene, int frames, int strangers = 0) {
  QProcess ffmpeg;
  // Raw input has no header, so the size and pixel format given here must match the bytes written
  // below. FFV1 in bgr0 keeps the levels as they are, with no conversion to YUV.
  ffmpeg.start("ffmpeg", {"-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                          QString("%1x%2").arg(scene.cols).arg(scene.rows), "-r", "10", "-i", "-", "-c:v", "ffv1",
                          "-pix_fmt", "bgr0", path});
  if (!ffmpeg.waitForStarted()) return false;
  cv::RNG random(8);
  for (int i = 0; i < frames; ++i) {
    const double dx = i == 0 ? 0 : random.uniform(-3.0, 3.0);
    const double dy = i == 0 ? 0 : random.uniform(-3.0, 3.0);
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat frame;
    cv::warpAffine(scene, frame, shift, scene.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    // Signed 16-bit, since about half of the noise is negative; the sum is clipped to 0..255 when
    // it goes back to 8 bits.
    cv::Mat noise(scene.size(), CV_16SC3);
    random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(kNoise));
    frame.convertTo(frame, CV_16SC3);
    frame += noise;
    frame.convertTo(frame, CV_8UC3);
    // The last frames show something else, which cannot be aligned with the scene.
    if (i >= frames - strangers) random.fill(frame, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
    // The conversion to 8 bits allocated the frame afresh, so its rows follow one another without
    // gaps and one write of width x height x 3 bytes covers it.
    ffmpeg.write(reinterpret_cast<const char*>(frame.data), static_cast<qint64>(frame.total()) * 3);
  }
  // The end of the input is what lets FFmpeg finish the file; without it the wait below would run
  // into its time limit.
  ffmpeg.closeWriteChannel();
  return ffmpeg.waitForFinished() && ffmpeg.exitCode() == 0;
}

/// The spread of the difference from the scene, away from the edges that the shaking leaves out.
double NoiseAgainst(const cv::Mat& picture, const cv::Mat& scene) {
  // Ten pixels a side are more than the shifts of up to 3. The picture must be larger than 20
  // pixels both ways.
  const cv::Rect inside(10, 10, scene.cols - 20, scene.rows - 20);
  cv::Mat a;
  cv::Mat b;
  picture(inside).convertTo(a, CV_32FC3);
  scene(inside).convertTo(b, CV_32FC3);
  cv::Scalar mean;
  cv::Scalar spread;
  const cv::Mat difference = a - b;
  // Reshaped to one channel, so that a single figure covers blue, green and red. The mean is left
  // out of it: a picture brighter by a constant would show no spread.
  cv::meanStdDev(difference.reshape(1), mean, spread);
  return spread[0];
}

/// Writes 8-bit grey `frames` as a monochrome SER recording.
bool WriteMonoSer(const QString& path, const std::vector<cv::Mat>& frames) {
  SerWriter writer;
  // The first frame sets the size of the recording, so the others must share it.
  if (frames.empty() ||
      !writer.Create(path, {.size = {frames[0].cols, frames[0].rows}, .format = {8, BayerCode::Mono}})) {
    return false;
  }
  for (const cv::Mat& frame : frames) {
    ImageDib dib = ImageDib::Create(frame.cols, frame.rows, {8, BayerCode::Mono});
    for (int y = 0; y < frame.rows; ++y) std::memcpy(dib.Row(y), frame.ptr(y), static_cast<size_t>(frame.cols));
    if (!writer.Append(dib)) return false;
  }
  return static_cast<bool>(writer.Finish());
}

/// Stacks the video at `path`, which must give `frames` frames, and hands back their average (empty on failure).
cv::Mat StackedAverage(const QString& path, int frames) {
  JobControl job;
  const StackingResult result = StackVideoFrames(path, job);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; callers
  // assert that the picture is not empty.
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(result.stacked, frames);
  if (result.failure) return {};
  // The clone owns its pixels, so the picture handed back does not depend on `result`, which ends
  // here.
  return pixwerk::MatView(result.average).clone();
}

// Averages have three channels even when the recording is monochrome, and a difference needs the
// same number on both sides.
cv::Mat InColour(const cv::Mat& grey) {
  cv::Mat colour;
  cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
  return colour;
}

TEST_F(VideoStackingTest, AShakyNoisyVideoAveragesToAThirdOfAFramesNoise) {
  StartShell({RegisterImageView, RegisterCompose});
  const cv::Mat scene = Scene();
  const QString path = TempPath("shaky.mkv");
  ASSERT_TRUE(WriteShakyVideo(path, scene, 30));
  StackVideoFile(*shell, path);
  ASSERT_EQ(shell->Windows().size(), 1);
  const DocumentPtr average = shell->ActiveDocument();
  ASSERT_EQ(average->Image()->BitCount(), 24);
  EXPECT_LT(NoiseAgainst(pixwerk::MatView(*average->Image()), scene), kNoise / 3);
  EXPECT_FALSE(average->IsCaptured());
  EXPECT_TRUE(average->NeedsSave()) << "it exists nowhere else, so closing it asks first";
}

// Four rows leave nothing inside the margin of NoiseAgainst, so the count of frames is checked
// instead. No shell is started, as StackVideoFrames is called directly.
TEST_F(VideoStackingTest, AVideoOfLongThinFramesStacksAsItIs) {
  cv::Mat line(4, 2000, CV_8UC3);
  cv::randu(line, 0, 255);
  const QString path = TempPath("line.mkv");
  ASSERT_TRUE(WriteShakyVideo(path, line, 5));
  JobControl job;
  const StackingResult result = StackVideoFrames(path, job);
  ASSERT_FALSE(result.failure);
  EXPECT_EQ(result.stacked, 5) << "too thin to align, the frames are added where they are";
}

TEST_F(VideoStackingTest, ASerRecordingStacksLikeAnyVideo) {
  StartShell({RegisterImageView, RegisterCompose});
  cv::Mat scene;
  cv::cvtColor(Scene(), scene, cv::COLOR_BGR2GRAY);
  const QString path = TempPath("planet.ser");
  std::vector<cv::Mat> frames;
  cv::RNG random(5);
  // Noise without any shift, so this covers the reading and averaging of the recording rather than
  // the alignment.
  for (int i = 0; i < 20; ++i) {
    cv::Mat noise(scene.size(), CV_16SC1);
    random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(kNoise));
    cv::Mat frame;
    scene.convertTo(frame, CV_16SC1);
    frame += noise;
    frame.convertTo(frames.emplace_back(), CV_8UC1);
  }
  ASSERT_TRUE(WriteMonoSer(path, frames));
  const cv::Mat average = StackedAverage(path, 20);
  ASSERT_FALSE(average.empty());
  EXPECT_LT(NoiseAgainst(average, InColour(scene)), kNoise / 3);
}

// The top eight bits are 64 and 66 in each case: 0x4000 >> 8, 0x400 >> 4 and 0x100 >> 2 give 64,
// the second values give 66, hence the 65 expected below. A 16-bit 0x4000 read in the wrong byte
// order would be 0x0040, whose top bits are 0, so a mix-up cannot pass.
TEST_F(VideoStackingTest, DeepSerRecordingsStackAsTheyAreShownInEitherByteOrder) {
  // Two flat frames a little apart, which average to the middle of their top eight bits.
  const struct {
    int bits;
    ByteOrder order;
    uint16_t first;
    uint16_t second;
  } cases[] = {{16, ByteOrder::Big, 0x4000, 0x4200},
               {16, ByteOrder::Little, 0x4000, 0x4200},
               {12, ByteOrder::Big, 0x400, 0x420},
               {10, ByteOrder::Little, 0x100, 0x108}};
  int number = 0;
  for (const auto& [bits, order, first, second] : cases) {
    const QString path = TempPath(QString("deep%1.ser").arg(++number));
    SerWriter writer;
    ASSERT_TRUE(writer.Create(path, {.size = {48, 40}, .format = {bits, BayerCode::Mono}, .options = {order}}));
    for (const uint16_t value : {first, second}) {
      ImageDib frame = ImageDib::Create(48, 40, {bits, BayerCode::Mono});
      for (int y = 0; y < 40; ++y) std::fill_n(frame.Row<uint16_t>(y), 48, value);
      ASSERT_TRUE(writer.Append(frame));
    }
    ASSERT_TRUE(writer.Finish());
    JobControl job;
    const StackingResult result = StackVideoFrames(path, job);
    ASSERT_FALSE(result.failure) << bits;
    EXPECT_EQ(result.stacked, 2);
    EXPECT_EQ(pixwerk::MatView(result.average).at<cv::Vec3b>(20, 24), cv::Vec3b(65, 65, 65))
        << bits << ' ' << int(order);
    // Cut short, the recording is refused rather than read with its samples swapped.
    ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() - 100));
    EXPECT_EQ(StackVideoFrames(path, job).failure, StackingFailure::CannotOpen) << bits;
  }
}

TEST_F(VideoStackingTest, SaysWhyThereIsNoPicture) {
  StartShell({RegisterImageView, RegisterCompose});
  const QString single = TempPath("single.mkv");
  ASSERT_TRUE(WriteShakyVideo(single, Scene(), 1));
  struct Case {
    QString path;
    StackingFailure failure;
  };
  for (const Case& c :
       {Case{single, StackingFailure::TooFewFrames}, Case{TempPath("none.mkv"), StackingFailure::CannotOpen}}) {
    JobControl job;
    EXPECT_EQ(StackVideoFrames(c.path, job).failure, c.failure) << c.path;
    // Queued before the call, because the message has to be answered while StackVideoFile runs.
    dialogs.Press("OK");
    StackVideoFile(*shell, c.path);
    ASSERT_FALSE(dialogs.Messages().isEmpty());
  }
  // The missing file is the last case, so the last message must name it. Neither failure may leave
  // a window behind.
  EXPECT_TRUE(dialogs.Messages().back().contains("none.mkv"));
  EXPECT_EQ(shell->Windows().size(), 0);

  // An average that leaves frames out says how many.
  const QString mixed = TempPath("mixed.mkv");
  // Frames 8 to 11 of the 12 are plain noise and should be left out; the eight before them make
  // the average.
  ASSERT_TRUE(WriteShakyVideo(mixed, Scene(), 12, 4));
  JobControl job;
  const StackingResult result = StackVideoFrames(mixed, job);
  EXPECT_EQ(result.skipped, 4);
  EXPECT_EQ(result.stacked, 8);
  dialogs.Press("OK");
  StackVideoFile(*shell, mixed);
  EXPECT_EQ(shell->Windows().size(), 1);
  EXPECT_EQ(dialogs.Messages().back(), Tr("ids_stackingskipped", 4, 12, 8));

  // Even with the job cancelled beforehand, a single frame is reported as too few, so the
  // cancellation does not hide the reason.
  JobControl cancelled;
  cancelled.Cancel();
  EXPECT_EQ(StackVideoFrames(single, cancelled).failure, StackingFailure::TooFewFrames) << "nothing to cancel";
}

TEST_F(VideoStackingTest, AVideoCutShortGivesTheAverageOfWhatIsLeftAndSaysSo) {
  StartShell({RegisterImageView, RegisterCompose});
  const QString whole = TempPath("whole.mkv");
  ASSERT_TRUE(WriteShakyVideo(whole, Scene(), 30));
  const QString cut = TempPath("cut.mkv");
  ASSERT_TRUE(QFile::copy(whole, cut));
  QFile file(cut);
  ASSERT_TRUE(file.resize(file.size() / 2));

  JobControl job;
  const StackingResult played = StackVideoFrames(whole, job);
  EXPECT_EQ(played.stacked, 30);
  EXPECT_FALSE(played.damaged) << "a whole file plays to its end";
  const StackingResult shortened = StackVideoFrames(cut, job);
  EXPECT_FALSE(shortened.failure);
  EXPECT_TRUE(shortened.damaged);
  EXPECT_GE(shortened.stacked, 2);
  EXPECT_EQ(shortened.announced, 30);
  // A frame that was reached is either added or left out. Half the bytes of 30 equally noisy
  // frames hold about 15 of them, so the limit of 20 leaves a margin.
  EXPECT_EQ(shortened.reached, shortened.stacked + shortened.skipped);
  EXPECT_LT(shortened.reached, 20);

  dialogs.Press("OK");
  StackVideoFile(*shell, cut);
  EXPECT_EQ(shell->Windows().size(), 1) << "the average of the frames before the cut";
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].startsWith(Tr("ids_stackingcutshort", static_cast<int>(shortened.reached), 30)));
  EXPECT_TRUE(dialogs.Messages()[0].contains("cut.mkv"));
}

TEST_F(VideoStackingTest, AveragesRoundDownAndStayInPlace) {
  // The scene a little brighter in some frames: the frames lie on each other as they are, and the sums divide down.
  cv::Mat scene;
  cv::cvtColor(Scene(), scene, cv::COLOR_BGR2GRAY);
  const QString path = TempPath("steady.ser");
  std::vector<cv::Mat> frames;
  // The sum is 4 v + 3, so rounding to the nearest would give v + 1 where dividing down gives v.
  for (const int brighter : {0, 1, 1, 1}) frames.push_back(scene + brighter);
  ASSERT_TRUE(WriteMonoSer(path, frames));
  const cv::Mat average = StackedAverage(path, 4);
  ASSERT_FALSE(average.empty());
  // The whole picture is compared, edges included, so a shift by even one pixel would show.
  EXPECT_EQ(cv::norm(average, InColour(scene), cv::NORM_INF), 0) << "sums of 4 v + 3 over 4 give v";
}

TEST_F(VideoStackingTest, TheVideoIsChosenFromTheFolderLastUsedWhichThenBecomesItsFolder) {
  StartShell({RegisterImageView, RegisterCompose});
  const QString last = TempPath("pictures");
  const QString videos = TempPath("videos");
  ASSERT_TRUE(QDir().mkpath(last) && QDir().mkpath(videos));
  const QString single = videos + "/single.mkv";
  // One frame is too few to stack, so the failure message later shows that the chosen file was
  // really tried.
  ASSERT_TRUE(WriteShakyVideo(single, Scene(), 1));
  settings::kCurrentDirectory.Set(last);
  QString start;
  QStringList filters;
  // Queued in the order in which the command opens them: the file dialog here, then the message
  // answered with OK. The handler fills `start` and `filters`, which are read after the command
  // returns.
  dialogs.Then([&](QDialog& dialog) {
    auto& files = dynamic_cast<QFileDialog&>(dialog);
    start = files.directory().absolutePath();
    filters = files.nameFilters();
    files.selectFile(single);
    // QFileDialog::accept is protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(&files, "accept");
  });
  dialogs.Press("OK");
  RunCommand("image.stacking");
  EXPECT_EQ(start, last);
  ASSERT_EQ(filters.size(), 3);
  EXPECT_TRUE(filters[0].startsWith(Tr("ids_videofiles")) && filters[0].contains("*.mkv")) << filters[0];
  EXPECT_EQ(filters[1], "SER (*.ser)") << "the recordings it stacks like any video";
  EXPECT_TRUE(filters[2].startsWith(Tr("ids_allfiles")));
  EXPECT_EQ(dialogs.Messages().value(0), Tr("ids_stackingfail")) << "the chosen video was stacked";
  EXPECT_EQ(settings::kCurrentDirectory.Get(), videos);
}

}  // namespace
}  // namespace skylarq
