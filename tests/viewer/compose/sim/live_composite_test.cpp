#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <chrono>

#include "include/orvex/icam.h"
#include "tests/viewer/compose/composite_pictures.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/composite/presets.h"
#include "viewer/compose/composite_dialog.h"
#include "viewer/compose/composite_options.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

QPushButton* Button(QWidget& parent, const QString& text) {
  for (QPushButton* button : parent.findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

class LiveCompositeTest : public LiveTest {
 protected:
  /// Opens the live composite of the camera's first frame and applies its one stored preset.
  CompositeDialog* OpenWithThePreset() {
    NextFrame();
    RunCommand("image.colorcomposite");
    auto* const dialog = dynamic_cast<CompositeDialog*>(shell->Service<CompositeWindows>().Dialog());
    if (!dialog) return nullptr;
    QMenu* const presets = Button(*dialog, "Preset")->menu();
    emit presets->aboutToShow();
    presets->actions().last()->trigger();
    return dialog;
  }

  /// Stores `preset` as the one preset of the live composite, and opens the camera in a shell that composes.
  LiveSession& StartWithThePreset(const CompositePreset& preset) {
    StoreCompositePresets(std::span(&preset, 1));
    StartSdkShell({RegisterCameraPane, RegisterCompose});
    return OpenCamera();
  }

  /// The grey level of the frame that AddTheFirstChannelHeld adds.
  static constexpr uint8_t kFirstLevel = 30;

  /// Waits for the camera to take the first channel's `exposure`, holds it, and has Add take a frame that tells the
  /// time the camera fitted that exposure to, which is `fitted`, with `gain`.
  static void AddTheFirstChannelHeld(LiveSession& session, CompositeDialog& dialog, unsigned exposure, uint16_t gain,
                                     unsigned& fitted) {
    orvex::ICam& camera = *session.Camera();
    unsigned time = 0;
    ASSERT_TRUE(WaitFor([&] { return camera.get_ExpoTime(&time) >= 0 && time == exposure; }));
    ASSERT_GE(camera.get_RealExpoTime(&fitted), 0);
    ASSERT_TRUE(Hold(session));
    ASSERT_TRUE(Arrive(session, dialog, Flat(session, kFirstLevel, std::pair(fitted, gain))));
    Button(dialog, "Add")->click();
    ASSERT_TRUE(dialog.Session().Channels()[0].image);
  }

  /// Holds the camera, which then sends no more frames of its own, once those on their way have come.
  static bool Hold(LiveSession& session) {
    if (session.SetPaused(true) < 0) return false;
    return WaitFor([&] {
      const uint64_t delivered = session.DeliveredFrames();
      QTest::qWait(100);
      return session.DeliveredFrames() == delivered;
    });
  }

  /// A frame of one grey level in the size of the video, which tells its exposure time and gain when it is `told`.
  static kavrel::Frame Flat(LiveSession& session, uint8_t level,
                            std::optional<std::pair<uint32_t, uint16_t>> told = std::nullopt) {
    kavrel::Frame frame{.image = FlatImage(session.CurrentFrame().image->Size(), level)};
    frame.info = kavrel::DescribeFrame(*frame.image, level);
    if (told) {
      frame.info.flag |= ORVEX_FRAMEINFO_EXPO_TIME | ORVEX_FRAMEINFO_EXPO_GAIN;
      std::tie(frame.info.expoTime, frame.info.expoGain) = *told;
    }
    return frame;
  }

  /// Hands the composite `frame`, as the camera would have sent it, and waits for the composition made with it.
  static bool Arrive(LiveSession& session, CompositeDialog& dialog, kavrel::Frame frame) {
    QSignalSpy composed(&dialog, &CompositeDialog::Recomposed);
    session.InjectFrame(std::move(frame), HookStage::Camera);
    return WaitFor([&] { return !composed.empty(); });
  }

  static int Level(const CompositeChannel& channel) { return Pixel(*channel.image, 0, 0)[1]; }
};

/// The mean of blue, green and red over the picture.
std::array<double, 3> Means(const ImageDib& image) {
  std::array<double, 3> sums{};
  for (int y = 0; y < image.Height(); y += 8)
    for (int x = 0; x < image.Width(); x += 8)
      for (int c = 0; c < 3; ++c) sums[c] += image.Row(y)[3 * x + c];
  return sums;
}

TEST_F(LiveCompositeTest, AppliesEachChannelsExposureAndFillsThemInTurn) {
  const CompositePreset preset{.name = "three dyes",
                               .channels = {{.colour = 0x0000FF, .exposureTime = 20000, .gain = 150},
                                            {.colour = 0x00FF00, .exposureTime = 40000, .gain = 200},
                                            {.colour = 0xFF0000, .exposureTime = 30000, .gain = 120}}};
  kSkipDisabled.setting.Set(true);
  LiveSession& session = StartWithThePreset(preset);
  orvex::ICam& camera = *session.Camera();
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);

  unsigned time = 0;
  unsigned short gain = 0;
  ASSERT_TRUE(WaitFor([&] { return camera.get_ExpoTime(&time) >= 0 && time == 20000; }));
  camera.get_ExpoAGain(&gain);
  EXPECT_EQ(gain, 150);
  const std::array<double, 3> red = Means(*NextFrame().image);
  EXPECT_EQ(red[0] + red[1], 0) << "the video is tinted red";
  EXPECT_GT(red[2], 0);

  // The second channel is switched off: with "skip" the next Add passes it.
  auto* const list = dialog->findChild<QTreeWidget*>();
  Button(*dialog, "Add")->click();
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  ASSERT_TRUE(WaitFor([&] { return camera.get_ExpoTime(&time) >= 0 && time == 30000; }));
  NextFrame();
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(WaitFor([&] { return dialog->Session().Channels()[2].image != nullptr; }));
  EXPECT_FALSE(dialog->Session().Channels()[1].image);
  EXPECT_EQ(dialog->Session().Channels()[2].exposureTime, 30000u);
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  NextFrame();
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(WaitFor([&] { return !dialog->Session().NextChannel(true); }));
  ASSERT_TRUE(WaitFor([this] { return shell->Service<CompositeWindows>().Result() != nullptr; }));

  dialog->close();
  const std::array<double, 3> plain = Means(*NextFrame().image);
  EXPECT_GT(plain[0], 0) << "closed, the video is untinted from the next frame";
  EXPECT_GT(plain[1], 0);
}

// Frames exposed before the camera took the next channel's exposure still come after it: from the camera, the link
// and the pipeline. The channel waits for one exposed with its own.
TEST_F(LiveCompositeTest, AChannelTakesNoFrameExposedBeforeTheCameraTookItsExposure) {
  constexpr uint32_t kLongExposure = 1'000'000;
  const CompositePreset preset{.name = "three dyes",
                               .channels = {{.colour = 0x0000FF, .exposureTime = 20000, .gain = 150},
                                            {.colour = 0x00FF00, .exposureTime = 40000, .gain = 200},
                                            {.colour = 0xFF0000, .exposureTime = kLongExposure, .gain = 120}}};
  LiveSession& session = StartWithThePreset(preset);
  orvex::ICam& camera = *session.Camera();
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  auto* const list = dialog->findChild<QTreeWidget*>();
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(WaitFor([&] { return channels[0].image != nullptr; }));
  unsigned time = 0;
  unsigned short gain = 0;
  ASSERT_TRUE(WaitFor([&] { return camera.get_ExpoTime(&time) >= 0 && time == 40000; }));
  ASSERT_GE(camera.get_ExpoAGain(&gain), 0);

  // Held, the camera sends no more frames of its own: the test hands the composite the ones that came late.
  ASSERT_TRUE(Hold(session));
  const auto arrive = [&](uint8_t level, std::optional<std::pair<uint32_t, uint16_t>> told) {
    return Arrive(session, *dialog, Flat(session, level, told));
  };

  constexpr uint8_t kOld = 30, kNew = 60, kEarly = 90, kLate = 120;
  ASSERT_TRUE(arrive(kOld, std::pair(20000u, uint16_t{150})));
  Button(*dialog, "Add")->click();
  EXPECT_FALSE(channels[1].image) << "the frame tells the first channel's exposure";
  EXPECT_EQ(list->topLevelItem(1)->text(2), Tr("ids_compositeaddwaits"));
  ASSERT_TRUE(arrive(kNew, std::pair(time, gain)));
  ASSERT_TRUE(channels[1].image) << "what the camera took";
  EXPECT_EQ(Level(channels[1]), int{kNew});

  // A frame that tells nothing of its exposure is known by when it came, however the clock of the day is set
  // meanwhile: here an hour on, and back.
  constexpr std::chrono::hours kClockSet{1};
  Button(*dialog, "Add")->click();
  kavrel::Frame early = Flat(session, kEarly);
  early.time += kClockSet;
  ASSERT_TRUE(Arrive(session, *dialog, std::move(early)));
  EXPECT_FALSE(channels[2].image) << "too soon after the change to have been exposed for a second";
  QTest::qWait(static_cast<int>(
      std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(kLongExposure + 40000)).count()));
  kavrel::Frame late = Flat(session, kLate);
  late.time -= kClockSet;
  ASSERT_TRUE(Arrive(session, *dialog, std::move(late)));
  ASSERT_TRUE(channels[2].image);
  EXPECT_EQ(Level(channels[2]), int{kLate});
  EXPECT_TRUE(dialogs.Messages().empty());
  dialog->close();
}

// The frame under way when the camera leaves automatic exposure was exposed for as long as that chose.
TEST_F(LiveCompositeTest, AChannelGivenAManualExposureWaitsOutTheAutomaticOneBefore) {
  constexpr uint32_t kChosen = 1'000'000, kManual = 20000;
  const CompositePreset preset{
      .name = "two dyes",
      .channels = {{.colour = 0x0000FF}, {.colour = 0x00FF00, .exposureTime = kManual, .gain = 150}}};
  LiveSession& session = StartWithThePreset(preset);
  orvex::ICam& camera = *session.Camera();
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  // Held, the camera's automatic exposure sees no frames and stays with what it chose.
  ASSERT_TRUE(Hold(session));
  ASSERT_GE(camera.put_ExpoTime(kChosen), 0);
  ASSERT_GE(camera.put_AutoExpoEnable(1), 0);

  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 30)));
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(channels[0].image) << "the first channel has no exposure to wait for";
  EXPECT_TRUE(channels[0].autoExposure);
  EXPECT_EQ(channels[0].exposureTime, 0u) << "an automatic exposure is stored as such";
  int automatic = 1;
  ASSERT_GE(camera.get_AutoExpoEnable(&automatic), 0);
  EXPECT_EQ(automatic, 0) << "the second channel's exposure is the camera's";

  const auto milliseconds = [](uint32_t us) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(us)).count());
  };
  // Long after the manual exposure time, long before the automatic one.
  QTest::qWait(10 * milliseconds(kManual));
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 60)));
  EXPECT_FALSE(channels[1].image) << "too soon after the change to have been exposed for a second";
  QTest::qWait(milliseconds(kChosen));
  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 90)));
  ASSERT_TRUE(channels[1].image);
  EXPECT_EQ(Level(channels[1]), 90);
  dialog->close();
}

// Fitted to the mains, the two times are exposed alike: the frames tell the time fitted.
TEST_F(LiveCompositeTest, AChannelKnowsAFrameByTheExposureThatTheCameraFittedItsOwnTo) {
  constexpr int k60Hz = 0;
  constexpr uint16_t kGain = 150;
  const CompositePreset preset{.name = "two dyes",
                               .channels = {{.colour = 0x0000FF, .exposureTime = 24000, .gain = kGain},
                                            {.colour = 0x00FF00, .exposureTime = 21000, .gain = kGain}}};
  LiveSession& session = StartWithThePreset(preset);
  orvex::ICam& camera = *session.Camera();
  int mains = 0;
  ASSERT_GE(camera.get_HZ(&mains), 0);
  ASSERT_GE(camera.put_HZ(k60Hz), 0);
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  unsigned fitted = 0;
  ASSERT_NO_FATAL_FAILURE(AddTheFirstChannelHeld(session, *dialog, 24000, kGain, fitted));
  unsigned time = 0;
  ASSERT_GE(camera.get_ExpoTime(&time), 0);
  ASSERT_EQ(time, 21000u);
  unsigned refitted = 0;
  ASSERT_GE(camera.get_RealExpoTime(&refitted), 0);
  ASSERT_EQ(refitted, fitted) << "both come to one time";
  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 60, std::pair(fitted, kGain))));
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(channels[1].image) << "the camera exposes as it did";
  EXPECT_EQ(Level(channels[1]), 60);
  dialog->close();
  camera.put_HZ(mains);
}

// The frames on their way when the camera took a channel's exposure come also after another channel is made next.
TEST_F(LiveCompositeTest, AChannelMadeNextMeanwhileTakesNoFrameExposedBeforeTheChange) {
  constexpr uint32_t kLongExposure = 1'000'000;
  const CompositePreset preset{.name = "three dyes",
                               .channels = {{.colour = 0x0000FF, .exposureTime = 20000, .gain = 150},
                                            {.colour = 0x00FF00, .exposureTime = kLongExposure, .gain = 200},
                                            {.colour = 0xFF0000}}};
  kSkipDisabled.setting.Set(true);
  LiveSession& session = StartWithThePreset(preset);
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  unsigned fitted = 0;
  ASSERT_NO_FATAL_FAILURE(AddTheFirstChannelHeld(session, *dialog, 20000, 150, fitted));

  // The second channel, whose exposure the camera has just taken, is switched off: the third, which has none, is next.
  dialog->findChild<QTreeWidget*>()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 60)));
  EXPECT_FALSE(channels[2].image) << "too soon after the change to have been exposed for a second";
  QTest::qWait(static_cast<int>(
      std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(kLongExposure + 20000)).count()));
  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 90)));
  ASSERT_TRUE(channels[2].image);
  EXPECT_EQ(Level(channels[2]), 90);
  EXPECT_FALSE(channels[1].image);
  dialog->close();
}

// The exposure given to a channel is set otherwise in the pane while its Add waits: the frames tell neither.
TEST_F(LiveCompositeTest, AChannelWhoseExposureIsSetOtherwiseMeanwhileTakesAFrameOnceTheChangeIsOver) {
  const CompositePreset preset{.name = "two dyes",
                               .channels = {{.colour = 0x0000FF, .exposureTime = 20000, .gain = 150},
                                            {.colour = 0x00FF00, .exposureTime = 40000, .gain = 150}}};
  LiveSession& session = StartWithThePreset(preset);
  orvex::ICam& camera = *session.Camera();
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);
  const std::vector<CompositeChannel>& channels = dialog->Session().Channels();
  unsigned time = 0;
  ASSERT_NO_FATAL_FAILURE(AddTheFirstChannelHeld(session, *dialog, 20000, 150, time));
  ASSERT_TRUE(WaitFor([&] { return camera.get_ExpoTime(&time) >= 0 && time == 40000; }));

  // Nearer to the first channel's time than to the second's.
  ASSERT_GE(camera.put_ExpoTime(25000), 0);
  ASSERT_GE(camera.get_RealExpoTime(&time), 0);
  Button(*dialog, "Add")->click();
  constexpr int kLongAfterMs = 200;  // than the two channels' times together
  QTest::qWait(kLongAfterMs);
  ASSERT_TRUE(Arrive(session, *dialog, Flat(session, 60, std::pair(time, uint16_t{150}))));
  ASSERT_TRUE(channels[1].image) << "long after the change, the frame is exposed as the camera now is";
  EXPECT_EQ(Level(channels[1]), 60);
  EXPECT_EQ(channels[1].exposureTime, 25000u);
  dialog->close();
}

TEST_F(LiveCompositeTest, AddAfterAChangeOfResolutionSaysSoAndStoresNothing) {
  const CompositePreset preset{.name = "two dyes", .channels = {{.colour = 0x0000FF}, {.colour = 0x00FF00}}};
  LiveSession& session = StartWithThePreset(preset);
  CompositeDialog* const dialog = OpenWithThePreset();
  ASSERT_NE(dialog, nullptr);
  const QSize size = NextFrame().image->Size();

  ASSERT_GE(session.SetResolution(1), 0);
  ASSERT_NE(NextFrame().image->Size(), size);
  dialogs.Press("OK");
  Button(*dialog, "Add")->click();
  EXPECT_FALSE(dialog->Session().Channels()[0].image) << "the frame kept from before is not what the video shows";
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_compositelivesize", size.width(), size.height())});

  ASSERT_GE(session.SetResolution(0), 0);
  ASSERT_EQ(NextFrame().image->Size(), size);
  Button(*dialog, "Add")->click();
  ASSERT_TRUE(dialog->Session().Channels()[0].image);
  EXPECT_EQ(dialog->Session().Channels()[0].image->Size(), size);
  EXPECT_EQ(dialogs.Messages().size(), 1);
  dialog->close();
}

}  // namespace
}  // namespace skylarq
