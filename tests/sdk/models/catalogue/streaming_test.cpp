// What an application may expect of every camera in the catalogue. Each looks at the chart: red and green above, blue
// and grey below. Frames are pulled raw, and small wherever their size is not the point.

#include <algorithm>

#include "sdk/base/geometry.h"
#include "sdk/base/pixel_format.h"
#include "tests/sdk/models/catalogue/registrations.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

// In microseconds. SetUp applies it and ExpectTheChart works out the expected grey from it, so a
// test that changes the exposure has to judge its frames another way.
constexpr unsigned kExposure = 4000;

// Each test runs once for each product id, on a fresh simulated device that is already open but
// not yet streaming. The test starts the stream itself, since some options have to be in place
// before that.
class EveryCamera : public CameraTest, public testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    // Success is taken as any non-negative result, so S_FALSE passes here as well as S_OK.
    ASSERT_GE(camera.Put(ORVEX_OPTION_RAW, 1), S_OK);
    ASSERT_GE(Orvex_put_ExpoTime(camera, kExposure), S_OK);
  }
  // Counts the errors of the fixture's own camera. A second camera that a test opens, and expects
  // to fail, does not count.
  void TearDown() override { EXPECT_EQ(camera.EventCount(ORVEX_EVENT_ERROR), 0); }

  bool IsLineSensor() const { return model.maxHeight == 1; }
  // Takes the last preview entry, so it relies on the table running from large to small.
  // ReturnsToVideoAfterAStill steps one index back from it for a larger picture.
  unsigned Smallest() const { return model.previewCount - 1; }
  Size SizeOf(unsigned resolution) const {
    const ResolutionRecord& record = model.resolutionTable[resolution];
    return {static_cast<int32_t>(record.width), static_cast<int32_t>(record.height)};
  }

  // Asks the camera afresh, so that Bits() and Corner() follow a change of format. The code it
  // reports must be one that ToPixelFormat knows, as the result is dereferenced at once.
  PixelFormat Format() const { return *ToPixelFormat(camera.Get(ORVEX_OPTION_PIXEL_FORMAT)); }
  // The room a pixel takes, not the depth of its samples: two bytes a pixel are pulled as 16 bits,
  // whatever the depth. Corner() scales by BitDepth instead.
  int Bits() const { return 8 * BytesPerPixel(Format()); }
  PulledFrame Pull() { return camera.Pull(Bits()); }
  PulledFrame PullFresh() { return camera.PullFresh(device, Bits()); }

  std::vector<PixelFormat> Formats() const {
    int count = 0;
    // Index -1 asks for the number of formats; the indices from 0 up then give one code each.
    Orvex_get_PixelFormatSupport(camera, -1, &count);
    std::vector<PixelFormat> formats;
    for (int index = 0, code = 0; index < count; ++index) {
      Orvex_get_PixelFormatSupport(camera, static_cast<signed char>(index), &code);
      formats.push_back(*ToPixelFormat(code));
    }
    return formats;
  }

  // An empty region restores the whole picture. The assertion leaves only this helper, so a caller
  // goes on after a failure unless it checks for one.
  void PutRoi(const Rect& region) {
    ASSERT_GE(Orvex_put_Roi(camera, region.left, region.top, region.Width(), region.Height()), S_OK);
  }

  /// A region that has a part of each quadrant, and that no camera can read out as it is.
  static Rect AroundTheCentre(Size size) {
    // Clearing the lowest bit keeps the corner on an even column and row, and so at the same place
    // in the colour cell. A width of 1600 gives 800 - 42 = 758. The extent is 140 x 76 whatever
    // the size, which the trigger test uses by passing an empty one.
    return Rect::FromOrigin((size.width / 2 - 42) & ~1, (size.height / 2 - 22) & ~1, 140, 76);
  }

  // Call it within ASSERT_NO_FATAL_FAILURE, or a failed start would not end the test. A line
  // sensor keeps its full width, as its single row leaves nothing to cut in height.
  void StartSmall() {
    if (!IsLineSensor()) PutRoi(AroundTheCentre(SizeOf(Smallest())));
    ASSERT_EQ(camera.Start(), S_OK);
  }

  /// The brightest site of the colour cell in one corner, as a share of full scale. Rows lie in memory from the bottom.
  double Corner(const PulledFrame& frame, bool right, bool top) const {
    // The cell is two sites wide and high, so the far corners begin two short of the edge. On a
    // line sensor ask only for the bottom: with a height of 1 the top row would be -1.
    const int column = right ? frame.width - 2 : 0;
    const int row = top ? frame.height - 2 : 0;
    // Channel 0 of a raw frame, and the middle one, 1, of a frame with three.
    const int channel = frame.channels / 2;
    unsigned brightest = 0;
    // Sites 0 to 3 are (0,0), (1,0), (0,1) and (1,1). A line sensor has only the first two.
    for (int site = 0; site < (IsLineSensor() ? 2 : 4); ++site) {
      brightest = std::max(brightest, frame.At(column + site % 2, row + site / 2, channel));
    }
    // The scale comes from the camera's present format, not from the frame, so a frame must be
    // measured before the format changes again.
    return static_cast<double>(brightest) / MaxSample(BitDepth(Format()));
  }
  double Grey(const PulledFrame& frame) const { return Corner(frame, true, false); }

  void ExpectTheChart(const PulledFrame& frame, Size size) const {
    // The size comes first: the corners below are read from the frame's own width and height, and
    // would mean little in a picture of another extent.
    ASSERT_EQ((Size{static_cast<int32_t>(frame.info.width), static_cast<int32_t>(frame.info.height)}), size);
    const sim::Readout settings = device.Settings();
    // A line sensor is exposed for at least as long as its readout takes.
    const double exposure = IsLineSensor() ? settings.exposureUs : kExposure;
    // The signal grows in proportion to gain and exposure until it saturates. The gain is what the
    // device really applies, so a camera that starts with more than unity still meets the
    // expectation.
    const double grey = sim::kChartGrey.g * settings.gain * exposure / sim::kSaturatingExposureUs;
    // An expected grey beyond full scale is cut to 1.0, while the tolerance stays a tenth of the
    // uncut value.
    EXPECT_NEAR(Grey(frame), std::min(grey, 1.0), grey / 10);
    EXPECT_LT(Corner(frame, false, false), 0.8 * Grey(frame)) << "blue";
    if (IsLineSensor()) return;
    EXPECT_LT(Corner(frame, false, true), 0.8 * Grey(frame)) << "red";
    EXPECT_GT(Corner(frame, true, true), 0.7 * Grey(frame)) << "green";
    // Red and blue both lie under 0.8 of grey, so those limits alone would pass with the two
    // swapped. On a mono camera only their order tells top from bottom.
    if (model.IsMono()) {
      EXPECT_GT(Corner(frame, false, true), Corner(frame, false, false)) << "upside down";
    }
  }

  // Members are built in this order: the device has to be on the bus before the camera can be
  // opened from it.
  const Model& model = *FindModelByPid(kVendorId, GetParam());
  sim::UsbCamera& device = bus.Attach(GetParam());
  OpenCamera camera = Open(device);
};

int CountDifferences(const PulledFrame& part, const PulledFrame& whole, const Rect& region) {
  // Regions count from the top of the picture, and its rows lie in memory from the bottom.
  const int firstRow = whole.height - region.bottom;
  int differences = 0;
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      // A driver may count the exposure in lines whose length depends on the window.
      const double expected = whole.At(region.left + x, firstRow + y);
      // One level for rounding and a twentieth of the value: an expected 200 may be off by 11. The
      // comparison counts as 0 or 1.
      differences += std::abs(part.At(x, y) - expected) > 1 + expected / 20;
    }
  }
  return differences;
}

TEST_P(EveryCamera, ShowsEveryResolutionInEveryFormatAndAnyPartOfIt) {
  for (unsigned resolution = 0; resolution < model.previewCount; ++resolution) {
    SCOPED_TRACE(testing::Message() << "resolution " << resolution);
    const Size size = SizeOf(resolution);
    ASSERT_GE(Orvex_put_eSize(camera, resolution), S_OK);
    // Clears the region left by the previous resolution, whose last one was the small corner at
    // the origin.
    PutRoi({});
    ASSERT_EQ(camera.Start(), S_OK);

    // The first format is the one of the start, and the last change leads back to it.
    const PixelFormat first = Format();
    const PulledFrame whole = Pull();
    ExpectTheChart(whole, size);
    std::optional<PixelFormat> other;
    for (const PixelFormat format : Formats()) {
      if (format == first) continue;
      SCOPED_TRACE(PixelFormatName(format));
      const HRESULT result = camera.Put(ORVEX_OPTION_PIXEL_FORMAT, CodeOf(format));
      // A refusal leaves the format as it was, so `other` keeps the last one that was accepted.
      if (result == E_NOTIMPL) continue;  // Not at this resolution.
      ASSERT_EQ(result, S_OK);
      ExpectTheChart(Pull(), size);
      other = format;
    }
    // Without a second format the first region below would be set and seen in the same one, and
    // would prove nothing about a change.
    ASSERT_TRUE(other) << "every camera has a second format";

    if (!IsLineSensor()) {
      // The first region is set in one format and seen in another: it must outlast the change.
      for (const Rect& region :
           {AroundTheCentre(size), Rect{size.width - 70, size.height - 22, size.width, size.height},
            Rect{0, 0, 70, 22}}) {
        SCOPED_TRACE(testing::Message() << "region at " << region.left << ", " << region.top);
        PutRoi(region);
        // `whole` was pulled in this format, so the samples compare one to one. After the first
        // region it changes nothing.
        ASSERT_GE(camera.Put(ORVEX_OPTION_PIXEL_FORMAT, CodeOf(first)), S_OK);
        // A frame already on its way may still have the old region or format, so a fresh one is
        // needed.
        const PulledFrame part = PullFresh();
        ASSERT_EQ((Size{part.width, part.height}), region.Extent());
        EXPECT_EQ(CountDifferences(part, whole, region), 0);
      }
    }
    ASSERT_EQ(Orvex_Stop(camera), S_OK);
    EXPECT_FALSE(device.IsStreaming());
  }
}

TEST_P(EveryCamera, FollowsExposureAndGain) {
  ASSERT_NO_FATAL_FAILURE(StartSmall());
  // Sets the time and measures the first frame that has it. The expectation inside does not end
  // the test, so a refused time also shows up in the ratios.
  const auto greyAt = [&](unsigned time) {
    EXPECT_GE(Orvex_put_ExpoTime(camera, time), S_OK);
    return Grey(PullFresh());
  };
  if (IsLineSensor()) {
    // Nothing is shorter than its readout, and it has no amplifier.
    const double shorter = greyAt(30'000);
    // 120,000 over 30,000 microseconds is 4.
    EXPECT_NEAR(greyAt(120'000) / shorter, 4, 0.1);
    return;
  }
  const double bright = greyAt(kExposure);
  EXPECT_LT(greyAt(model.expoMin), bright / 8);
  const double dim = greyAt(kExposure / 4);
  // 4000 over 1000 microseconds is 4; the wide tolerance leaves room for exposures rounded to
  // whole lines.
  EXPECT_NEAR(bright / dim, 4, 1);

  if (model.HasGain()) {
    ASSERT_GE(Orvex_put_ExpoAGain(camera, 300), S_OK);
    // The exposure is still the quarter that `dim` was taken with, so only the gain of 300 percent
    // separates the two. At full exposure the tripled grey could saturate.
    EXPECT_NEAR(Grey(PullFresh()) / dim, 3, 1);
  }
  ASSERT_GE(Orvex_put_ExpoTime(camera, 3'000'000), S_OK);
  // Read from the device within one percent, since pulling such a frame would take three seconds.
  EXPECT_NEAR(device.Settings().exposureUs, 3e6, 3e4);
}

TEST_P(EveryCamera, TakesOneFrameForEachTrigger) {
  // Set before the start, so that no freely running frame comes ahead of the first trigger.
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
  ASSERT_NO_FATAL_FAILURE(StartSmall());
  const Size size = IsLineSensor() ? SizeOf(0) : AroundTheCentre({}).Extent();

  // A priming frame would be one too many, and nearly black.
  const auto expectFrames = [&](int triggers, uint16_t framesEach) {
    // Counts from here, so that frames of an earlier mode do not matter.
    const uint32_t taken = device.FrameCount();
    for (int trigger = 0; trigger < triggers; ++trigger) {
      ASSERT_EQ(Orvex_Trigger(camera, framesEach), S_OK);
      for (int frame = 0; frame < framesEach; ++frame) ExpectTheChart(Pull(), size);
    }
    // Without triggers of its own a camera runs freely, and the library picks frames.
    if (model.Has(ModelFlag::AnyTrigger)) {
      EXPECT_EQ(device.FrameCount() - taken, static_cast<uint32_t>(triggers * framesEach));
    }
  };
  expectFrames(3, 1);
  // Waits for the third event and then checks the total, which would show a fourth. It has to come
  // before any other frame is taken, as the count runs from the opening.
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_IMAGE, 3));
  EXPECT_EQ(camera.EventCount(ORVEX_EVENT_IMAGE), 3);

  if (!model.Has(ModelFlag::TriggerSingle)) {
    expectFrames(1, 2);
    ASSERT_EQ(Orvex_Trigger(camera, ORVEX_TRIGGER_CONTINUOUS), S_OK);
    for (int frame = 0; frame < 3; ++frame) Pull();
    // Ends the continuous run, which would otherwise go on delivering frames into the next mode.
    ASSERT_EQ(Orvex_Trigger(camera, ORVEX_TRIGGER_CANCEL), S_OK);
  }

  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_VIDEO), S_OK);
  ExpectTheChart(PullFresh(), size);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
  // Coming back from video must leave the exact count of frames intact, not only the first time.
  expectFrames(2, 1);

  if (!model.Has(ModelFlag::TriggerExternal)) return;
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_EXTERNAL), S_OK);
  ASSERT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_SET_TRIGGER_SOURCE, 0, nullptr), S_OK);
  // The pulse takes the place of Orvex_Trigger, on the input chosen just above.
  device.PulseInput(0);
  ExpectTheChart(Pull(), size);
}

TEST_P(EveryCamera, ReturnsToVideoAfterAStill) {
  ASSERT_NO_FATAL_FAILURE(StartSmall());
  const PulledFrame before = PullFresh();
  if (model.stillCount > 1) {
    // One step larger than the video, so that the still really has to switch the resolution and
    // the region back and forth.
    const unsigned resolution = Smallest() - 1;
    ExpectTheChart(camera.SnapRaw(resolution, Bits()), SizeOf(resolution));
  } else {
    // Taken from the video, and as small.
    ASSERT_EQ(Orvex_Snap(camera, ORVEX_SNAP_VIDEO_SIZE), S_OK);
    ASSERT_TRUE(camera.AwaitEvent(ORVEX_EVENT_STILL_IMAGE));
  }
  const PulledFrame after = PullFresh();
  ASSERT_EQ(after.info.width, before.info.width);
  // The region is the whole frame, so the start row is 0. It shows that window, exposure and
  // format are all back as they were.
  EXPECT_EQ(CountDifferences(after, before, Rect::FromSize({before.width, before.height})), 0);
}

TEST_P(EveryCamera, KeepsStreamingThroughItsOwnExtras) {
  ASSERT_NO_FATAL_FAILURE(StartSmall());
  // An option the model lacks may be refused, but only with E_NOTIMPL.
  const auto offered = [](HRESULT result) { return SUCCEEDED(result) || result == E_NOTIMPL; };
  for (const unsigned option :
       {ORVEX_OPTION_CG, ORVEX_OPTION_LOW_NOISE, ORVEX_OPTION_GLOBAL_RESET, ORVEX_OPTION_DENOISE}) {
    // On and then off, so that the next option starts from a plain camera.
    for (const int value : {1, 0}) {
      EXPECT_PRED1(offered, camera.Put(option, value)) << "option " << option;
      EXPECT_GT(Grey(PullFresh()), 0.05) << "option " << option << " = " << value;
    }
  }

  ASSERT_GE(Orvex_put_Speed(camera, 0), S_OK);
  EXPECT_GT(Grey(PullFresh()), 0.05) << "at the lowest speed";
  if (model.Has(ModelFlag::Temperature)) {
    short tenths = 0;
    EXPECT_EQ(Orvex_get_Temperature(camera, &tenths), S_OK);
    // In tenths of a degree: anything within 60 degrees of zero will do.
    EXPECT_NEAR(tenths, 0, 600);
  }
}

TEST_P(EveryCamera, DoesNotStartWithAnotherChipId) {
  // An address of 0 marks a family without a chip id, which then has to start in spite of the
  // changed value.
  const sim::RegisterWrite chipId = sim::FindProfile(GetParam())->family->chipId;
  sim::UsbCamera& impostor = bus.Attach(GetParam());
  impostor.PinRegister(chipId.address, chipId.value + 1);
  EXPECT_EQ(Open(impostor).Start(), chipId.address != 0 ? E_GEN_FAILURE : S_OK) << "where there is one to check";
}

INSTANTIATE_TEST_SUITE_P(, EveryCamera, testing::ValuesIn(SimulatedProducts()), ProductName);

using SequencingCamera = EveryCamera;

TEST_P(SequencingCamera, StepsThroughExposuresAndGains) {
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
  ASSERT_NO_FATAL_FAILURE(StartSmall());
  ASSERT_GE(camera.Put(ORVEX_OPTION_SEQUENCER_NUMBER, 3), S_OK);
  for (const auto& [step, gain] : {std::pair{1U, 100}, {2U, 300}}) {
    // The step sits in the low bits of the option's number.
    ASSERT_GE(camera.Put(ORVEX_OPTION_SEQUENCER_EXPO_TIME | step, kExposure / 4), S_OK);
    ASSERT_GE(camera.Put(ORVEX_OPTION_SEQUENCER_EXPO_GAIN | step, gain), S_OK);
  }
  ASSERT_GE(camera.Put(ORVEX_OPTION_SEQUENCER, 1), S_OK);
  ASSERT_EQ(Orvex_Trigger(camera, 3), S_OK);
  // Step 0 has the plain exposure of 4000 microseconds, expected at half of full scale. Step 1 has
  // a quarter of it, 0.125, and step 2 the same with triple gain, 0.375.
  for (const double grey : {0.5, 0.125, 0.375}) EXPECT_NEAR(Grey(Pull()), grey, grey / 5);
}

// One for each layout of a step.
INSTANTIATE_TEST_SUITE_P(, SequencingCamera, testing::Values(0x1337, 0x133B, 0x149F, 0x1341, 0x128A, 0x148F, 0x154A),
                         ProductName);

using EveryColourCamera = EveryCamera;

TEST_P(EveryColourCamera, TellsTheColoursApart) {
  ASSERT_GE(camera.Put(ORVEX_OPTION_RAW, 0), S_OK);
  // Puts red in channel 0, the order in which the corners below are listed.
  ASSERT_GE(camera.Put(ORVEX_OPTION_BYTE_ORDER, 0), S_OK);
  for (unsigned resolution = 0; resolution < model.previewCount; ++resolution) {
    ASSERT_GE(Orvex_put_eSize(camera, resolution), S_OK);
    PutRoi(AroundTheCentre(SizeOf(resolution)));
    ASSERT_EQ(camera.Start(), S_OK);
    const PulledFrame frame = camera.Pull(24);
    constexpr int kMargin = 8;
    // Rows count from the bottom, so the top patch lies at 76 - 8 = 68. The margin keeps the
    // samples off the edge, where the colours have fewer neighbours to be worked out from.
    const int top = frame.height - kMargin;
    const std::pair<int, int> redGreenBlue[] = {{kMargin, top}, {frame.width - kMargin, top}, {kMargin, kMargin}};
    for (int channel = 0; const auto& [x, y] : redGreenBlue) {
      const unsigned others = std::max(frame.At(x, y, (channel + 1) % 3), frame.At(x, y, (channel + 2) % 3));
      // At least a quarter brighter than the stronger of the other two: 100 there asks for more
      // than 125 here.
      EXPECT_GT(frame.At(x, y, channel), others * 5 / 4) << "resolution " << resolution << ", channel " << channel;
      ++channel;
    }
    ASSERT_EQ(Orvex_Stop(camera), S_OK);
  }
}

std::vector<uint16_t> ColourProducts() {
  std::vector<uint16_t> products = SimulatedProducts();
  std::erase_if(products, [](uint16_t product) { return FindModelByPid(kVendorId, product)->IsMono(); });
  return products;
}

INSTANTIATE_TEST_SUITE_P(, EveryColourCamera, testing::ValuesIn(ColourProducts()), ProductName);

}  // namespace
}  // namespace orvex
