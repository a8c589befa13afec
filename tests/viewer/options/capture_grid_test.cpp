#include <QFileInfo>
#include <QSignalSpy>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/capture/capture.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/options/grid_overlay.h"
#include "viewer/options/options.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/live_window.h"

namespace skylarq {
namespace {

using CaptureGridTest = LiveTest;

/// The stills that run out of memory below are a frame's size: each needs address space of its own.
constexpr size_t kSmallestFrame = 320 * 240 * 3;
const bool kStillsNeedAddressSpace = AllocationsNeedAddressSpace(kSmallestFrame);

/// The first and last rows and columns that hold the grid's red in a 24-bit image, counted from the top left.
std::vector<int> RedRows(const ImageDib& image) {
  std::vector<int> rows;
  for (int y = 0; y < image.Height(); ++y) {
    if (image.Row(y)[3 * 5 + 2] == 255) rows.push_back(y);
  }
  return rows;
}

std::vector<int> RedColumns(const ImageDib& image) {
  std::vector<int> columns;
  for (int x = 0; x < image.Width(); ++x) {
    if (image.Row(5)[3 * x + 2] == 255) columns.push_back(x);
  }
  return columns;
}

kavrel::Frame TakeStill(LiveSession& session) {
  std::optional<kavrel::Frame> still;
  QObject::connect(&session, &LiveSession::StillArrived, &session,
                   [&still](const kavrel::Frame& frame) { still = frame; });
  EXPECT_EQ(session.RequestStill(7), ORVEX_S_OK);
  EXPECT_TRUE(WaitFor([&still] { return still.has_value(); }));
  return still.value_or(kavrel::Frame{});
}

TEST_F(CaptureGridTest, StillsGetTheGridWhereTheVideoShowsIt) {
  StartLiveShell({RegisterOptions});
  LiveSession& session = OpenCamera();
  session.SetResolution(1);  // the video shows 320 x 240, the still comes at 640 x 480
  ASSERT_EQ(NextFrame().image->Size(), QSize(320, 240));
  const auto grid = Live().Window()->Canvas().FindOverlay<GridOverlay>();
  ASSERT_TRUE(grid);
  grid->SetLines({{GuideLine::kGrid, 100, 0}});

  const kavrel::Frame plain = TakeStill(session);  // off at first
  EXPECT_TRUE(RedRows(*plain.image).empty());

  kCaptureWithGrid.Set(true);
  const kavrel::Frame burnt = TakeStill(session);
  ASSERT_EQ(burnt.image->Size(), QSize(640, 480));
  EXPECT_EQ(RedColumns(*burnt.image), (std::vector<int>{200, 400, 600}));
  EXPECT_EQ(RedRows(*burnt.image), (std::vector<int>{200, 400}));  // from the top

  grid->SetMode(GridMode::None);
  EXPECT_TRUE(RedRows(*TakeStill(session).image).empty());
}

TEST_F(CaptureGridTest, AStillThatCannotGetItsGridForLackOfMemoryIsNotKeptAndTheUserIsTold) {
  if (!kCanLimitAddressSpace || !kStillsNeedAddressSpace) GTEST_SKIP() << "the address space cannot be limited here";
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  StartLiveShell({RegisterOptions, RegisterCapture});
  LiveSession& session = OpenCamera();
  const size_t frameBytes = NextFrame().image->Bytes().size();
  Live().Window()->Canvas().FindOverlay<GridOverlay>()->SetLines({{GuideLine::kGrid, 100, 0}});
  kCaptureWithGrid.Set(true);
  Capture& capture = shell->Service<Capture>();
  QSignalSpy arrived(&session, &LiveSession::StillArrived);
  QSignalSpy saved(&capture, &Capture::StillSaved);
  const qsizetype windows = shell->Windows().size();
  bool handedOn = false;
  const std::pair<const char*, std::function<void()>> takes[] = {
      {"snap", [this] { RunCommand("capture.snap"); }},
      {"quick save", [&] { capture.QuickSave([&handedOn](const QString&) { handedOn = true; }); }},
  };
  for (const auto& [name, take] : takes) {
    const qsizetype told = dialogs.Messages().size();
    dialogs.Press("OK");
    {
      const AddressSpaceLimit limit(frameBytes / 2);
      ASSERT_TRUE(limit.IsSet());
      take();
    }
    EXPECT_TRUE(WaitFor([this] { return dialogs.IsDone(); })) << name;
    EXPECT_EQ(dialogs.Messages().value(told), Tr("ids_memory")) << name;
  }
  EXPECT_TRUE(arrived.isEmpty());
  EXPECT_EQ(shell->Windows().size(), windows);
  EXPECT_TRUE(saved.isEmpty());

  // The next quick save goes to its own program, not to the one of the still that was lost.
  QString written;
  capture.QuickSave([&written](const QString& path) { written = path; });
  ASSERT_TRUE(WaitFor([&written] { return !written.isEmpty(); }));
  EXPECT_FALSE(handedOn);
  EXPECT_TRUE(QFileInfo::exists(written));
}

// A restart of the camera forgets the stills it was asked for; their programs must not get the next ones.
TEST_F(CaptureGridTest, AQuickSaveForgottenByARestartDoesNotTakeTheNextFile) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  StartLiveShell({RegisterOptions, RegisterCapture});
  LiveSession& session = OpenCamera();
  NextFrame();
  Capture& capture = shell->Service<Capture>();
  session.SetCaptureFormat(kavrel::CaptureFormat::Raw);  // the frame shown lacks the new form: the copy waits
  QString first, second;
  capture.QuickSave([&first](const QString& path) { first = path; });
  ASSERT_TRUE(session.IsDoing(Activity::StillPending));
  ASSERT_GE(session.SetResolution(1), 0);  // restarts the camera and forgets the waiting copy
  NextFrame();
  session.SetCaptureFormat(kavrel::CaptureFormat::Rgb24);
  NextFrame();
  capture.QuickSave([&second](const QString& path) { second = path; });
  EXPECT_TRUE(WaitFor([&] { return !first.isEmpty() || !second.isEmpty(); }));
  EXPECT_TRUE(first.isEmpty()) << "the first program got " << first.toStdString();
  EXPECT_FALSE(second.isEmpty());
}

}  // namespace
}  // namespace skylarq
