// The viewer, the real SDK and simulated cameras together.

#include "tests/support/simulator_order.h"
#include "tests/viewer/support/live/gestures.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/panes/histogram_pane.h"

namespace skylarq {
namespace {

using kavrel::CaptureFormat;
using orvex::Order;

// Opens a simulated camera through the SDK in a known state, and takes stills from it
// synchronously for the tests.
class SdkCameraTest : public LiveTest {
 protected:
  LiveSession& OpenColourCamera() {
    const auto& devices = Live().Devices();
    // Finds the first device without the monochrome flag; its distance from the start of the list
    // is the index that OpenCamera takes.
    const auto colour = std::ranges::find(devices, false, [](const auto& one) { return one.HasFlag(ORVEX_FLAG_MONO); });
    LiveSession& session = OpenCamera(static_cast<int>(colour - devices.begin()));
    // The SDK remembers what an earlier test set.
    session.ChangeGeometry([](kavrel::Source& source) {
      return orvex::Query<orvex::IPreset>(*source.Camera())->Load(orvex::IPreset::kDefaults);
    });
    // Rotation, binning and region are set back apart from the preset, so that a test starts from
    // the whole, unturned sensor.
    session.SetRotation(0);
    session.SetBinning(1);
    session.SetRoi({});
    return session;
  }

  kavrel::Frame TakeStill(CaptureFormat format) {
    LiveSession& session = *Live().Session();
    std::optional<kavrel::Frame> still;
    // The connection lasts as long as this object. It is destroyed before `still`, so a late still
    // cannot write into a variable that is gone.
    const QObject receiver;
    QObject::connect(&session, &LiveSession::StillArrived, &receiver,
                     [&](const kavrel::Frame& frame) { still = frame; });
    // The format has to be set before the request, so that the still arrives with the data asked
    // for.
    session.SetCaptureFormat(format);
    EXPECT_EQ(session.RequestStill(42), ORVEX_S_OK);
    EXPECT_TRUE(WaitFor([&] { return still.has_value(); }));
    EXPECT_TRUE(session.IsIdle());
    return still.value();
  }
};

/// A difference of two pictures' green samples that is clearly more than the noise between frames.
constexpr int kClearDifference = 60;

/// Where two pictures differ clearly, to within a few pixels.
QRect DifferenceOf(const ImageDib& one, const ImageDib& other) {
  // Grows from an empty rectangle by each pixel that differs, so equal pictures give an empty one.
  // Both must be 8-bit colour of the same size: green is the middle of three samples, 3 * x + 1.
  // As every second pixel is skipped, an edge may be off by one.
  QRect bounds;
  for (int y = 0; y < one.Height(); y += 2) {
    for (int x = 0; x < one.Width(); x += 2) {
      if (std::abs(one.Row(y)[3 * x + 1] - other.Row(y)[3 * x + 1]) > kClearDifference) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

/// How many of the pixels of `part`, in every second row and column, differ clearly from those of `whole` at `place`.
int Mismatches(const ImageDib& whole, const ImageDib& part, QPoint place) {
  // The part, moved to `place`, must lie inside the whole, because the rows and columns are not
  // checked. A part of 1200 × 800 gives 600 × 400 = 240,000 comparisons.
  int mismatches = 0;
  for (int y = 0; y < part.Height(); y += 2) {
    for (int x = 0; x < part.Width(); x += 2) {
      mismatches +=
          std::abs(part.Row(y)[3 * x + 1] - whole.Row(place.y() + y)[3 * (place.x() + x) + 1]) > kClearDifference;
    }
  }
  return mismatches;
}

/// The mean of the samples in a part of the picture, which is given in fractions of its width and height.
double Brightness(const ImageDib& image, const QRectF& part) {
  // The width is scaled by the channels too, so columns count samples, not pixels: in a picture
  // 2448 wide with three channels, a fraction of 0.5 is sample 3672. The mean therefore mixes the
  // colours, and raw pictures can be measured in the same way.
  const QRect samples = QTransform::fromScale(image.Width() * image.Channels(), image.Height()).mapRect(part).toRect();
  double sum = 0;
  for (int y = samples.top(); y <= samples.bottom(); ++y) {
    for (int i = samples.left(); i <= samples.right(); ++i) {
      sum += image.SampleBits() > 8 ? image.Row<uint16_t>(y)[i] : image.Row(y)[i];
    }
  }
  return sum / (samples.width() * samples.height());
}

/// The slide has a grey patch at its bottom right, and no other corner as dark.
bool IsUpright(const ImageDib& image) {
  // Compares four small patches near the corners. A mirrored or turned picture has the grey patch
  // at another corner, so the bottom right is no longer the darkest.
  const auto corner = [&](double x, double y) { return Brightness(image, {x, y, 0.06, 0.06}); };
  return corner(0.87, 0.85) < std::min({corner(0.07, 0.85), corner(0.87, 0.09), corner(0.07, 0.09)});
}

TEST_F(SdkCameraTest, OneClickLeadsToLiveVideoWithItsFiguresAndHistogram) {
  StartSdkShell({RegisterHistogramPane});
  ASSERT_EQ(Live().Devices().size(), 2);
  ClickButton(*shell->MainWindow(), "Orvex M38");
  // More than three painted images show a running video and not just one first frame.
  ASSERT_TRUE(WaitFor([this] { return Live().Session() && Live().Window()->Canvas().PaintedImages() > 3; }));
  EXPECT_TRUE(IsUpright(*NextFrame().image));
  EXPECT_TRUE(WaitFor([this] { return Live().Session()->FrameRate() > 0; }));
  EXPECT_EQ(StatusText(StatusField::VideoSize), "2448 × 2048");
  EXPECT_TRUE(WaitFor([this] { return StatusText(StatusField::Temperature).endsWith("°C"); }));

  const HistogramCtrl& histogram = shell->MainWindow()->findChild<HistogramPane*>()->Control();
  Live().Session()->ChangeGeometry([](kavrel::Source& source) { return source.Camera()->put_BitDepth(1); });
  // The camera changes to deeper samples while it runs. The histogram must follow to more than 8
  // bits and still show colour.
  EXPECT_TRUE(WaitFor([&] { return histogram.Data().bitDepth > 8 && !histogram.Data().grey; }));
}

/// The camera is asked to make the rectangle that it measures blink, which shows where it takes that to be.
TEST_F(SdkCameraTest, MetersThePlaceThatTheDraggedRectangleCovers) {
  struct Case {
    bool horizontal, vertical;
    int rotation, binning;
    QRect roi{};
  };
  // Flips, rotations, binning and regions are combined because each moves a point between picture
  // and sensor; a mapping that is right for one alone can still apply them in the wrong order.
  const Case kCases[] = {{false, false, 0, 1},
                         {true, false, 90, 1},
                         {false, true, 270, 2},
                         {true, true, 180, 2},
                         {true, true, 180, 3, {400, 200, 1600, 1400}},
                         {false, false, 90, 1, {600, 700, 1200, 1000}}};
  StartSdkShell();
  LiveSession& session = OpenColourCamera();
  LiveWindow& window = *Live().Window();
  // With automatic exposure the brightness could change between the two pictures compared below,
  // and they would differ outside the rectangle too.
  session.Camera()->put_AutoExpoEnable(0);
  window.ShowArea(kavrel::Area::Exposure, true);

  for (const Case& turn : kCases) {
    SCOPED_TRACE(testing::Message() << turn.rotation << " degrees, binning " << turn.binning);
    session.SetFlip(turn.horizontal, turn.vertical);
    session.SetRotation(turn.rotation);
    session.SetBinning(turn.binning | ORVEX_BINNING_AVERAGE);
    session.SetRoi(turn.roi);
    const SharedImage plain = NextFrame().image;
    const QSize size = plain->Size();
    ASSERT_EQ(size, session.Geometry().FrameSize());

    // Puts the area at the picture's top left corner, a quarter as wide and as high as the
    // picture. It is set on the source directly, so the window has to be told to read it again
    // before the drag.
    session.Source().SetArea(kavrel::Area::Exposure, session.Geometry().ToSensor({QPoint(), size / 4}));
    window.RefreshAreas();
    const QRect wanted(QPoint(size.width() / 10, size.height() * 6 / 10), size / 4);
    // Dragging from the middle of the old place to the middle of the new one moves the rectangle
    // without resizing it.
    DragOnImage(window.Canvas(), QRect(QPoint(), size / 4).center(), wanted.center());

    QRect blinking;
    session.Camera()->put_PipelineFlag(1);
    // The rectangle blinks, so some frames look like the plain one; this waits for one in which it
    // shows.
    ASSERT_TRUE(WaitFor([&] { return !(blinking = DifferenceOf(*plain, *session.CurrentFrame().image)).isEmpty(); }));
    // Switched off again, so that the plain picture of the next case has no blinking in it.
    session.Camera()->put_PipelineFlag(0);
    // Two hundredths of the width: 48 pixels in a picture 2448 wide. The limit is for the
    // horizontal and vertical errors added together.
    const int slack = size.width() / 50;
    EXPECT_LT((blinking.topLeft() - wanted.topLeft()).manhattanLength(), slack);
    EXPECT_LT((blinking.bottomRight() - wanted.bottomRight()).manhattanLength(), slack);
  }
}

/// Where the camera measures is part of the sensor, set before a region comes and kept after it goes.
TEST_F(SdkCameraTest, AMeasuringRectangleKeepsItsPlaceOnTheSensorAsARegionComesAndGoes) {
  StartSdkShell();
  LiveSession& session = OpenColourCamera();
  session.Camera()->put_AutoExpoEnable(0);
  const QRect rect(600, 400, 400, 300);
  ASSERT_GE(session.Source().SetArea(kavrel::Area::Exposure, rect), 0);
  // The empty rectangle of the second pass stands for the whole sensor. The area is set once,
  // before the loop, so both passes test what the camera kept.
  for (const QRect roi : {QRect(400, 200, 1200, 800), QRect()}) {
    SCOPED_TRACE(testing::Message() << "region " << roi.y() << " to " << roi.bottom());
    ASSERT_GE(session.SetRoi(roi), 0);
    const SharedImage plain = NextFrame().image;
    QRect blinking;
    session.Camera()->put_PipelineFlag(1);
    ASSERT_TRUE(WaitFor([&] { return !(blinking = DifferenceOf(*plain, *session.CurrentFrame().image)).isEmpty(); }));
    session.Camera()->put_PipelineFlag(0);
    // The wanted place is worked out anew for each geometry: with the region at (400, 200), the
    // corner (600, 400) on the sensor is (200, 200) in the frame.
    const QRect wanted = session.Geometry().ToFrame(rect);
    EXPECT_LT((blinking.topLeft() - wanted.topLeft()).manhattanLength(), 24);
    EXPECT_LT((blinking.bottomRight() - wanted.bottomRight()).manhattanLength(), 24);
  }
}

TEST_F(SdkCameraTest, ARegionShowsItsPartOfTheSensor) {
  StartSdkShell();
  LiveSession& session = OpenColourCamera();
  session.Camera()->put_AutoExpoEnable(0);
  // Starts at 1, so that an option that could not be read does not pass for 0.
  int upsideDown = 1;
  session.Camera()->get_Option(ORVEX_OPTION_UPSIDE_DOWN, &upsideDown);
  EXPECT_EQ(upsideDown, 0) << "frames of the whole sensor come top row first, and need no turning";
  const SharedImage whole = NextFrame().image;
  const QRect roi(400, 200, 1200, 800);
  ASSERT_GE(session.SetRoi(roi), 0);
  EXPECT_EQ(session.Geometry().Region(), roi);
  const SharedImage part = NextFrame().image;
  ASSERT_EQ(part->Size(), roi.size());
  // Allows 1200 * 800 / 400 = 2400 mismatches among 240,000 comparisons, or 1 %, for noise.
  EXPECT_LT(Mismatches(*whole, *part, roi.topLeft()), roi.width() * roi.height() / 400);
  // The same region counted from the bottom would start at row 2048 - 999 - 1 = 1048. There more
  // than 24,000 samples, or 10 %, must differ; otherwise the check above would prove nothing.
  EXPECT_GT(Mismatches(*whole, *part, {roi.x(), 2048 - roi.bottom() - 1}), roi.width() * roi.height() / 40)
      << "the slide tells a region from its mirror image";
}

TEST_F(SdkCameraTest, FramesAndStillsComeUprightInEveryFormat) {
  StartSdkShell();
  LiveSession& session = OpenColourCamera();
  // Asks for deep samples first, as the raw and 48-bit pictures are expected to have more than 8
  // bits.
  session.ChangeGeometry([](kavrel::Source& source) { return source.Camera()->put_BitDepth(1); });
  for (const int resolution : {0, 1}) {
    ASSERT_GE(session.SetResolution(resolution), 0);
    for (const CaptureFormat format : {CaptureFormat::Rgb24, CaptureFormat::Raw, CaptureFormat::Rgb48}) {
      SCOPED_TRACE(testing::Message() << "resolution " << resolution << ", format " << static_cast<int>(format));
      const kavrel::Frame still = TakeStill(format);
      EXPECT_EQ(still.tag, 42);
      // The still has the first of the still sizes, whatever the video resolution; a camera that
      // lists none gives stills as large as the sensor.
      EXPECT_EQ(still.In(format)->Size(), session.Source().StillResolutions().value(0, session.Geometry().sensor));
      for (const SharedImage& image : {still.In(format), NextFrame().In(format)}) {
        EXPECT_EQ(image->Form() == ImageForm::Raw, format == CaptureFormat::Raw);
        EXPECT_EQ(image->SampleBits() > 8, format != CaptureFormat::Rgb24);
        EXPECT_TRUE(IsUpright(*image));
      }
    }
  }

  session.SetCaptureFormat(CaptureFormat::Raw);
  session.SetRotation(90);
  const kavrel::Frame turned = NextFrame();
  // Rotation is applied to the shown image but not to the raw data, so their widths and heights
  // are exchanged and the raw picture is still upright.
  EXPECT_EQ(turned.raw->Size(), turned.image->Size().transposed());
  EXPECT_TRUE(IsUpright(*turned.raw));
}

TEST_F(SdkCameraTest, UnpluggingSaysSoAndLosesNoImage) {
  StartSdkShell({RegisterHistogramPane});
  OpenColourCamera();
  // This window holds an image that came from the camera, and it has to survive the loss of that
  // camera.
  shell->OpenImageWindow({.image = NextFrame().image, .captured = true}, Activation::Background);

  dialogs.Press("OK");
  Order("unplug");
  ASSERT_TRUE(WaitFor([this] { return dialogs.IsDone() && Live().Devices().isEmpty(); }));
  EXPECT_TRUE(dialogs.Messages().back().startsWith("Orvex M38 was disconnected."));
  // The live window is gone, and the one left is the image opened above.
  ASSERT_EQ(shell->Windows().size(), 1);
  EXPECT_TRUE(IsUpright(*shell->ActiveDocument()->Image()));

  Order("plug");
  ASSERT_TRUE(WaitFor([this] {
    // Repeats the notice at each poll, so that the list is searched again until both cameras are
    // back.
    emit shell->DevicesChanged();
    return Live().Devices().size() == 2;
  }));
  OpenColourCamera();
  EXPECT_TRUE(IsUpright(*NextFrame().image));
}

}  // namespace
}  // namespace skylarq
