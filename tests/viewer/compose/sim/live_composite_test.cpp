#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "include/orvex/icam.h"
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
  StoreCompositePresets(std::span(&preset, 1));
  kSkipDisabled.setting.Set(true);
  StartSdkShell({RegisterCameraPane, RegisterCompose});
  LiveSession& session = OpenCamera();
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
  EXPECT_TRUE(dialog->Session().Channels()[2].image);
  EXPECT_FALSE(dialog->Session().Channels()[1].image);
  EXPECT_EQ(dialog->Session().Channels()[2].exposureTime, 30000u);
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  NextFrame();
  Button(*dialog, "Add")->click();
  EXPECT_FALSE(dialog->Session().NextChannel(true));
  ASSERT_TRUE(WaitFor([this] { return shell->Service<CompositeWindows>().Result() != nullptr; }));

  dialog->close();
  const std::array<double, 3> plain = Means(*NextFrame().image);
  EXPECT_GT(plain[0], 0) << "closed, the video is untinted from the next frame";
  EXPECT_GT(plain[1], 0);
}

TEST_F(LiveCompositeTest, AddAfterAChangeOfResolutionSaysSoAndStoresNothing) {
  const CompositePreset preset{.name = "two dyes", .channels = {{.colour = 0x0000FF}, {.colour = 0x00FF00}}};
  StoreCompositePresets(std::span(&preset, 1));
  StartSdkShell({RegisterCameraPane, RegisterCompose});
  LiveSession& session = OpenCamera();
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
