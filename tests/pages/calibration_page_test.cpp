/*
 * Drives CalibrationPage against an in-memory camera and checks both what the page shows and what
 * it sends. A test sets the fake's fields, calls the page or raises an event, then compares the
 * page's state with what the fake kept. A capture spans several steps: Capture starts the run, and
 * each later notice makes the page look at option 29 again, for progress or for the end.
 */
#include "pages/calibration_page.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

class FakeCalibration final : public CalibrationPort {
 public:
  bool IsOpen() const override { return true; }
  std::optional<unsigned> Status(unsigned option) override {
    if (!status.count(option)) return std::nullopt;
    return status[option];
  }
  bool SetStatus(unsigned option, unsigned value) override {
    if (refuse) return false;
    set.emplace_back(option, value);
    return true;
  }
  void Capture(Calibration calibration) override { captured.push_back(calibration); }
  // Fails for every path; only other.dfc raises mismatch, which is what lets a test tell the two
  // import messages apart.
  int Import(Calibration, const std::string& path, bool& mismatch) override {
    mismatch = path == "other.dfc";
    return -1;
  }
  int Export(Calibration, const std::string&) override { return -1; }
  bool HasShutter() override { return true; }
  void SetShutter(int value) override { shutter = value; }
  int StoredQuantity(const wchar_t*) override { return quantity; }
  void StoreQuantity(const wchar_t* setting, int frames) override {
    stored = setting;
    quantity = frames;
  }
  void ShowMessage(const std::string& text, const std::string& caption, bool) override {
    boxes.push_back(text + "|" + caption);
  }

  std::map<unsigned, unsigned> status;
  bool refuse = false;
  std::vector<std::pair<unsigned, unsigned>> set;
  std::vector<Calibration> captured;
  int shutter = -1;
  int quantity = 150;
  std::wstring stored;
  std::vector<std::string> boxes;
};

TEST(CalibrationPage, CapturesTheTypedNumberOfFramesAndShowsTheProgress) {
  FakeCalibration camera;
  CalibrationPage page(camera, Calibration::DarkField);
  // The stored quantity of 150 is cut to 99.
  EXPECT_EQ(page.InitialQuantity(), 99);
  page.OnEvent(kOpened);
  EXPECT_FALSE(page.EnableEnabled());
  EXPECT_FALSE(page.ExportEnabled());
  // Empty text counts as one frame, so 1 is stored and the value sent ends in the same 1.
  page.Capture("");
  EXPECT_EQ(camera.quantity, 1);
  EXPECT_EQ(camera.stored, L"DfcNum");
  EXPECT_EQ(camera.set.back(), (std::pair{29u, 0xFF000001u}));
  EXPECT_EQ(camera.shutter, 1);
  page.Capture("20");
  // The total starts at bit 16 and the frames done at bit 8, so 20 and 7 show as 7 / 20. The low
  // byte is 0 here: the run goes on and the shutter value stays 1.
  camera.status[29] = 20u << 16 | 7u << 8;
  page.OnEvent(kDarkFieldNotice);
  EXPECT_EQ(page.Progress(), "7 / 20");
  EXPECT_EQ(camera.shutter, 1);
  camera.status[29] = 1;
  page.OnEvent(kDarkFieldNotice);
  EXPECT_EQ(page.Progress(), "");
  EXPECT_EQ(camera.shutter, 0);
  EXPECT_TRUE(page.EnableChecked());
  EXPECT_TRUE(page.ExportEnabled());
  EXPECT_EQ(camera.captured.size(), 2u);

  camera.refuse = true;
  // The fake now refuses SetStatus, and the page must stop there: no third Capture reaches the
  // camera.
  page.Capture("5");
  EXPECT_EQ(camera.captured.size(), 2u);
}

TEST(CalibrationPage, ReportsFailedImportsAndExports) {
  FakeCalibration camera;
  CalibrationPage page(camera, Calibration::DarkField);
  page.Import("other.dfc");
  page.Import("broken.dfc");
  page.Export("out.dfc");
  EXPECT_EQ(camera.boxes, (std::vector<std::string>{"Failed to import, mismatch.|Error", "Failed to import.|Error",
                                                    "Failed to export.|Error"}));
}

}  // namespace
}  // namespace orvex::pages
