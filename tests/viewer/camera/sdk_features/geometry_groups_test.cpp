// Rotation and digital binning from the pane, over a simulated camera.

#include <QComboBox>
#include <QRadioButton>

#include "include/orvex/options.h"
#include "tests/viewer/camera/sdk_features/sdk_feature_test.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/capture/capture.h"
#include "viewer/view/live_video.h"

namespace skylarq::camera {
namespace {

// Drives the rotation and binning controls as a user would and checks the outcome on the session's
// geometry, so widget, camera option and frame size are tested together. The helpers look widgets
// up by text or position and throw when one is missing, since functions that return a value cannot
// use the fatal ASSERT macros. The test is one chain of states: rotation and binning each go back
// to the full 3072 by 2048 frame before the next step relies on it.
class GeometryGroupsTest : public SdkFeatureTest {
 protected:
  QRadioButton& Rotation(int degrees) {
    for (QRadioButton* radio : Group(GroupId::Rotate).findChildren<QRadioButton*>()) {
      if (radio->text().startsWith(QString::number(degrees) + u'°')) return *radio;
    }
    throw std::runtime_error("There is no such angle.");
  }

  /// The binning group's lists: the method, then the factor.
  std::pair<QComboBox*, QComboBox*> Binning() {
    const QList<QComboBox*> boxes = Group(GroupId::DigitalBin).findChildren<QComboBox*>();
    if (boxes.size() != 2) throw std::runtime_error("The binning group has no two lists.");
    return {boxes[0], boxes[1]};
  }

  void Choose(QComboBox& box, int index) {
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so it is
    // emitted by hand. The index moves first, so that a slot reading the box finds the new entry.
    box.setCurrentIndex(index);
    emit box.activated(index);
  }
};

TEST_F(GeometryGroupsTest, RotationAndBinningChangeTheFrameSizeAndWaitWhileRecording) {
  LiveSession& session = Open("Orvex M22");
  EXPECT_EQ(session.Geometry().FrameSize(), QSize(3072, 2048));
  Rotation(90).click();
  EXPECT_EQ(session.Geometry().rotation, 90);
  EXPECT_EQ(session.Geometry().FrameSize(), QSize(2048, 3072));
  Rotation(0).click();
  EXPECT_EQ(session.Geometry().FrameSize(), QSize(3072, 2048));

  auto [method, factor] = Binning();
  ASSERT_EQ(factor->count(), 8);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(factor->itemText(n - 1), QStringLiteral("%1×%1").arg(n));
  EXPECT_EQ(method->itemText(0), "Add");
  EXPECT_EQ(method->itemText(1), "Average");
  Choose(*method, 1);  // average
  Choose(*factor, 1);  // 2 x 2
  int value = 0;
  session.Camera()->get_Option(ORVEX_OPTION_BINNING, &value);
  // Entry 1 stands for factor 2, and the average flag is packed into the same option; 3072 / 2 by
  // 2048 / 2 gives the 1536 by 1024 below.
  EXPECT_EQ(value, 2 | ORVEX_BINNING_AVERAGE);
  EXPECT_EQ(session.Geometry().FrameSize(), QSize(1536, 1024));
  // One pixel is no block to average.
  Choose(*factor, 0);
  session.Camera()->get_Option(ORVEX_OPTION_BINNING, &value);
  // The method list was last set to average, yet the option must hold a bare 1 without the flag.
  EXPECT_EQ(value, 1);
  EXPECT_EQ(session.Geometry().FrameSize(), QSize(3072, 2048));

  // A recording keeps its frame size: only a half turn remains.
  session.SetActivity(Activity::Recording, true);
  // A quarter turn swaps width and height, which would change the size of the frames being
  // recorded.
  EXPECT_FALSE(Rotation(90).isEnabled());
  EXPECT_FALSE(Rotation(270).isEnabled());
  EXPECT_TRUE(Rotation(180).isEnabled());
  EXPECT_FALSE(factor->isEnabled());
  session.SetActivity(Activity::Recording, false);
  EXPECT_TRUE(Rotation(90).isEnabled());
  EXPECT_TRUE(factor->isEnabled());
}

}  // namespace
}  // namespace skylarq::camera
