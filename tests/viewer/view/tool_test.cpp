/*
 * Checks how tools are registered, chosen and interrupted, using a probe tool that logs what
 * happens to it. The fixture registers the probe with two commands and a pane, and each canvas
 * that needs the tool gets its own instance, all of which write to the fixture's one log. The
 * tests then read menus and tool bar, run tool commands across several windows, and break off a
 * drag in different ways, comparing the log with the number of tools made, moves seen and drags
 * given up.
 */
#include <QLabel>
#include <QTest>

#include "tests/viewer/support/live/gestures.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

/// What every instance of the probe tool saw.
struct ProbeLog {
  // The canvases in the order in which tools were made for them. The pointers are compared but not
  // followed, so a closed window's entry does no harm.
  std::vector<const ImageCanvas*> madeFor;
  int drags = 0;
  int cancelled = 0;
};

/// Draws nothing; holds on to a drag until it is released or given up.
class ProbeTool : public Overlay {
 public:
  explicit ProbeTool(ProbeLog& log) : log_(log) {}

  void Paint(QPainter&, const PaintContext&) override {}
  // Takes the left button alone and reports whether it did; the same flag then decides whether
  // later moves count.
  bool Press(const PointerEvent& event) override { return dragging_ = event.button == Qt::LeftButton; }
  void Drag(const PointerEvent&) override { log_.drags += dragging_ ? 1 : 0; }
  void Release(const PointerEvent&) override { dragging_ = false; }
  // Clears the flag as it reads it, so a second Cancel, or one without a drag, adds nothing.
  void Cancel() override { log_.cancelled += std::exchange(dragging_, false) ? 1 : 0; }

 private:
  ProbeLog& log_;
  bool dragging_ = false;
};

class ToolTest : public ShellTest {
 protected:
  void SetUp() override {
    StartShell({RegisterImageView, [this](Shell& app) { RegisterProbe(app); }});
  }

  void RegisterProbe(Shell& app) {
    // The shell prefixes the ids of tools and panes, so these show up as "tool.probe" and
    // "pane.probe", while commands keep their ids as given.
    app.AddTool({.id = "probe",
                 .text = "ids_name",
                 .icon = "select",
                 .group = "measure.tools",
                 .make = [this](ToolContext& context) {
                   log.madeFor.push_back(&context.canvas);
                   return std::make_unique<ProbeTool>(log);
                 }});
    for (const char* id : {"probe.first", "probe.second"}) {
      app.AddCommand({.id = id, .text = "ids_color", .group = "measure.tools", .run = [] {}});
    }
    app.AddPane(
        {.id = "probe", .title = "ids_color", .create = [](QWidget* parent) { return new QLabel("probe", parent); }});
  }

  ImageWindow& Open() {
    auto& window = dynamic_cast<ImageWindow&>(
        *shell->OpenImageWindow({.image = Share(ImageDib::Create(200, 100, {24}))}, Activation::Activate, Zoom{}));
    QCoreApplication::processEvents();
    return window;
  }

  // Finds a menu by its translated title, and returns null when none has it.
  QMenu* Menu(const char* titleKey) const {
    for (QMenu* menu : shell->MainWindow()->findChildren<QMenu*>()) {
      if (menu->title() == Tr(titleKey)) return menu;
    }
    return nullptr;
  }

  static QStringList Ids(const QMenu& menu) {
    QStringList ids;
    for (const QAction* action : menu.actions()) {
      // Entries without an object name are left out, so that the list can be compared with command
      // ids alone.
      if (!action->objectName().isEmpty()) ids << action->objectName();
    }
    return ids;
  }

  static void StartDrag(ImageCanvas& canvas) {
    // Leaves the button down after a single move, which makes exactly one drag step; the count of
    // 1 in the last test rests on that.
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(canvas.viewport(), {30, 25});
  }

  ProbeLog log;
};

TEST_F(ToolTest, AFeaturesToolCommandsAndPaneAppearWhereTheirGroupsAre) {
  const QStringList group = {"tool.probe", "probe.first", "probe.second"};
  ASSERT_TRUE(Menu("ids_menumeasure"));
  EXPECT_EQ(Ids(*Menu("ids_menumeasure")), group);
  const QStringList edit = Ids(*Menu("ids_menuedit"));
  EXPECT_EQ(edit.mid(edit.indexOf("tool.pan"), 3), (QStringList{"tool.pan", "tool.select", "edit.selectall"}));
  ASSERT_TRUE(Menu("ids_menupanes"));
  EXPECT_EQ(Ids(*Menu("ids_menupanes")), QStringList{"pane.probe"});

  const QStringList buttons = shell->Frame().ToolBar().Buttons();
  const qsizetype pan = buttons.indexOf("tool.pan");
  ASSERT_GE(pan, 0);
  // Six entries: the two tools of the image view, the "-" between groups, and the three of the
  // probe's group in the order of their registration.
  EXPECT_EQ(buttons.mid(pan, 6), (QStringList{"tool.pan", "tool.select", "-"} + group));
}

TEST_F(ToolTest, AToolChosenBeforeAnyImageIsTheOneTheFirstImageOpensWith) {
  EXPECT_EQ(shell->ActiveTool(), "pan");
  RunCommand("tool.probe");
  // Brings the checked states up to date before they are read, here with no image open.
  shell->Commands().Update();
  EXPECT_TRUE(shell->Commands().Action("tool.probe")->isChecked());
  ImageWindow& window = Open();
  EXPECT_TRUE(std::dynamic_pointer_cast<ProbeTool>(window.Canvas().Tool()));
  EXPECT_EQ(log.madeFor, std::vector<const ImageCanvas*>{&window.Canvas()});
}

TEST_F(ToolTest, TheChosenToolWorksInEveryWindowUntilAnotherIsChosen) {
  ImageWindow& first = Open();
  EXPECT_EQ(shell->ActiveTool(), "pan");
  EXPECT_FALSE(first.Canvas().Tool()) << "pan leaves the pointer to the canvas";

  ImageWindow& second = Open();
  RunCommand("tool.probe");
  ImageWindow& third = Open();
  // Choosing the tool makes one for each window already open, the inactive one included; the third
  // window gets its own when it opens.
  EXPECT_EQ(log.madeFor, (std::vector<const ImageCanvas*>{&first.Canvas(), &second.Canvas(), &third.Canvas()}));
  for (ImageWindow* window : {&first, &third, &second}) {
    shell->ActivateWindow(*window);
    shell->Commands().Update();
    EXPECT_TRUE(shell->Commands().Action("tool.probe")->isChecked());
    EXPECT_FALSE(shell->Commands().Action("tool.pan")->isChecked());
  }

  RunCommand("tool.probe");
  EXPECT_EQ(log.madeFor.size(), 3) << "choosing it again keeps what each window holds";
  // The new tool takes the probe's place in a window that isn't the last one opened, and the drag
  // proves that it works there: (10, 10) to (50, 40) selects 40 × 30.
  RunCommand("tool.select");
  EXPECT_FALSE(std::dynamic_pointer_cast<ProbeTool>(second.Canvas().Tool()));
  ASSERT_TRUE(second.Canvas().Tool());
  DragOnImage(second.Canvas(), {10, 10}, {50, 40});
  EXPECT_EQ(second.Selection(), QRect(10, 10, 40, 30));
}

TEST_F(ToolTest, WhatIsHalfDrawnIsGivenUp) {
  const auto crop = [](ImageWindow& window) {
    window.Document()->ReplaceImage(Share(ImageDib::Create(20, 20, {24})), "Crop");
  };
  struct Case {
    const char* what;
    std::function<void(ImageWindow&)> interrupt;
    // Runs before the drag. The last case passes an empty function, which would throw when called,
    // so the loop tests it first.
    std::function<void(ImageWindow&)> before = [](ImageWindow&) {};
    bool closes = false;
  };
  const std::vector<Case> cases = {
      {"Escape", [](ImageWindow& window) { QTest::keyClick(&window.Canvas(), Qt::Key_Escape); }},
      {"a dialog",
       [this](ImageWindow&) {
         // The answer has to be arranged beforehand, since exec returns only once the dialog is
         // closed.
         dialogs.Then([](QDialog& dialog) { dialog.reject(); });
         QDialog(shell->MainWindow()).exec();
       }},
      {"a new image", crop},
      {"undo", [](ImageWindow& window) { window.Document()->Undo(); }, crop},
      {"closing the window", [this](ImageWindow& window) { shell->CloseWindow(window, SavePrompt::Skip); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageWindow& window = Open();
    RunCommand("tool.probe");
    if (c.before) c.before(window);
    // Clears what choosing the tool and the preparation may have logged, so the counts belong to
    // this drag alone.
    log = {};
    StartDrag(window.Canvas());
    ASSERT_EQ(log.drags, 1);
    c.interrupt(window);
    EXPECT_EQ(log.cancelled, 1);
    // The reference is no longer valid once its window is closed.
    if (c.closes) continue;
    // The button is still down here, but the move must not count, as the drag was given up. The
    // release below keeps the button from staying pressed into the next case.
    QTest::mouseMove(window.Canvas().viewport(), {40, 30});
    EXPECT_EQ(log.drags, 1) << "the drag has ended";
    QTest::mouseRelease(window.Canvas().viewport(), Qt::LeftButton, {}, {40, 30});
  }
}

}  // namespace
}  // namespace skylarq
