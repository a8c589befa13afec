// The camera pane over a network camera whose parameters a test holds.

#include <QCheckBox>
#include <QComboBox>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/slider_row.h"

namespace skylarq::camera {
namespace {

class FakeNetSource final : public FakeSource, public kavrel::NetCamera {
 public:
  FakeNetSource(const kavrel::DeviceInfo& info, uint32_t flags) : FakeSource(info) {
    for (QuintelParameter& parameter : record_.parameters) parameter.fixed = 1;
    record_.flags = flags;
    const std::pair<unsigned, QuintelParameter> kParameters[] = {{QUINTEL_PARA_EXPO_TIME, {0, 100, 1'000'000, 20'000}},
                                                                 {QUINTEL_PARA_GAIN, {0, 100, 1600, 100}},
                                                                 {QUINTEL_PARA_AUTO_EXPO, {0, 0, 1, 0}},
                                                                 {QUINTEL_PARA_AWB, {0, 0, 2, 0}},
                                                                 {QUINTEL_PARA_RED, {0, -127, 127, 0}},
                                                                 {QUINTEL_PARA_GREEN, {0, -127, 127, 0}},
                                                                 {QUINTEL_PARA_BLUE, {0, -127, 127, 0}},
                                                                 {QUINTEL_PARA_HFLIP, {0, 0, 1, 0}},
                                                                 {QUINTEL_PARA_RESOLUTION, {0, 0, 1, 0}}};
    for (const auto& [id, parameter] : kParameters) {
      record_.parameters[id] = parameter;
      values[id] = parameter.initial;
    }
  }

  kavrel::NetCamera* Network() override { return this; }
  kavrel::VideoGeometry Geometry() override {
    kavrel::VideoGeometry shown = geometry;
    shown.resolutionIndex = values[QUINTEL_PARA_RESOLUTION];
    return shown;
  }
  const NetworkDeviceRecord& Record() const override { return record_; }
  // A library may answer reads of parameters that the record marks fixed; `readsFixed` plays such a library.
  std::optional<int> GetPara(unsigned id) override {
    if (id >= QUINTEL_PARA_COUNT || (!Has(id) && !readsFixed)) return std::nullopt;
    return values[id];
  }
  HRESULT PutPara(unsigned id, int value) override {
    if (!Has(id)) return ORVEX_E_NOTIMPL;
    values[id] = value;
    return ORVEX_S_OK;
  }

  void Fix(unsigned id) { record_.parameters[id].fixed = 1; }

  std::array<int, QUINTEL_PARA_COUNT> values{};
  bool readsFixed = false;

 private:
  NetworkDeviceRecord record_{};
};

class NetPaneTest : public LiveTest {
 protected:
  CameraPane& OpenCamera(uint32_t flags) {
    const kavrel::DeviceInfo info{kavrel::CameraKind::Network, "Net camera", "net"};
    StartLiveShell({RegisterCameraPane, [this, info, flags](Shell& shell) {
                      shell.Service<LiveVideo>().AddProvider({info.kind, [info] { return QList{info}; },
                                                              [this, flags](const kavrel::DeviceInfo& opened) {
                                                                auto source =
                                                                    std::make_unique<FakeNetSource>(opened, flags);
                                                                camera = source.get();
                                                                return kavrel::OpenResult{std::move(source)};
                                                              }});
                    }});
    Live().EnumerateCameras();
    EXPECT_TRUE(WaitFor([this] { return Live().Devices().size() == 2; }));
    LiveTest::OpenCamera(1);
    CameraPane& pane = *shell->MainWindow()->findChild<CameraPane*>();
    for (GroupSection* section : pane.Sections()) section->SetCollapsed(false);
    return pane;
  }

  static SliderRow& Row(CameraPane& pane, const QString& caption) {
    for (SliderRow* row : pane.findChildren<SliderRow*>()) {
      if (row->Slider().accessibleName() == caption) return *row;
    }
    throw std::runtime_error("There is no such slider.");
  }

  FakeNetSource* camera = nullptr;
};

TEST_F(NetPaneTest, ReportsOfParametersMoveTheirRowsAndStrayCodesChangeNothing) {
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_WB_GAINS);
  SliderRow& gain = Row(pane, "Gain");
  gain.Slider().setValue(800);
  EXPECT_EQ(camera->values[QUINTEL_PARA_GAIN], 800);

  camera->values[QUINTEL_PARA_GAIN] = 400;
  for (GroupSection* section : pane.Sections()) {
    // Codes beyond the record, and a parameter that the camera lacks, reach nothing.
    for (const unsigned stray : {64u, 0xFFFFu, unsigned{QUINTEL_PARA_HUE}}) section->Body().OnCameraEvent(stray);
  }
  EXPECT_EQ(gain.Slider().value(), 800);
  for (GroupSection* section : pane.Sections()) section->Body().OnCameraEvent(QUINTEL_PARA_GAIN);
  EXPECT_EQ(gain.Slider().value(), 400);
  EXPECT_FALSE(pane.Section(GroupId::ColourAdjust)) << "the camera has no colour settings";
}

TEST_F(NetPaneTest, ABalanceModeOtherThanManualTakesTheGainsFromTheUser) {
  CameraPane& pane = OpenCamera(QUINTEL_FLAG_WB_GAINS | QUINTEL_FLAG_AWB_MODES);
  SliderRow& red = Row(pane, "Red");
  EXPECT_TRUE(red.isEnabled());
  auto* mode = pane.Section(GroupId::WhiteBalance)->findChild<QComboBox*>();
  ASSERT_NE(mode, nullptr);
  mode->setCurrentIndex(mode->findData(2));
  emit mode->activated(mode->currentIndex());
  EXPECT_EQ(camera->values[QUINTEL_PARA_AWB], 2);
  EXPECT_FALSE(red.isEnabled());
  // The camera went back to manual by itself.
  camera->values[QUINTEL_PARA_AWB] = 0;
  pane.Section(GroupId::WhiteBalance)->Body().OnCameraEvent(QUINTEL_PARA_AWB);
  EXPECT_TRUE(red.isEnabled());
  EXPECT_EQ(mode->currentData().toInt(), 0);
}

TEST_F(NetPaneTest, TheLiveWindowFollowsAVideoSizeThatTheCameraChose) {
  CameraPane& pane = OpenCamera(0);
  auto* resolution = pane.Section(GroupId::Capture)->findChild<QComboBox*>();
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(resolution->currentIndex(), 0);
  camera->values[QUINTEL_PARA_RESOLUTION] = 1;
  pane.Section(GroupId::Capture)->Body().OnCameraEvent(QUINTEL_PARA_RESOLUTION);
  EXPECT_EQ(Live().Session()->Geometry().resolutionIndex, 1);
  EXPECT_EQ(resolution->currentIndex(), 1);

  // A report of a size that the record marks fixed is ignored, even where the library still answers its reads.
  camera->Fix(QUINTEL_PARA_RESOLUTION);
  camera->readsFixed = true;
  camera->values[QUINTEL_PARA_RESOLUTION] = 0;
  pane.Section(GroupId::Capture)->Body().OnCameraEvent(QUINTEL_PARA_RESOLUTION);
  EXPECT_EQ(Live().Session()->Geometry().resolutionIndex, 1);
  EXPECT_EQ(resolution->currentIndex(), 1);
}

}  // namespace
}  // namespace skylarq::camera
