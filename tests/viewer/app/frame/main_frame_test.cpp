/*
 * Drives the main window as a user would, through commands, key presses and dialogs, then reads
 * back panes, toolbar, shortcut keys, zoom and tab groups. A command that opens a dialog returns
 * only after that dialog has closed, so a test queues its answers in `dialogs` first and runs the
 * command second. What should outlast the program is checked on both sides of Restart(), after
 * which panes and toolbar are looked up again through `shell`.
 */
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include "tests/viewer/app/frame/frame_test.h"
#include "viewer/app/frame/branding.h"
#include "viewer/base/app_settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

class MainFrameTest : public FrameTest {
 protected:
  // The result of Find is dereferenced at once, so `id` must name a pane that exists. The lookup
  // is repeated on each call and therefore also serves after a Restart().
  QDockWidget& PaneNamed(const QString& id) { return *shell->Frame().Panes().Find(id); }
  MainToolBar& ToolBar() { return shell->Frame().ToolBar(); }
  void Press(const char* keys) { QTest::keySequence(shell->MainWindow(), QKeySequence(keys)); }

  /// Opens the customisation dialog on a page, with a command chosen in its first list.
  void Customize(int pageIndex, const QString& command, const std::function<void(QWidget& page)>& edit) {
    // This only queues the handler, which runs once the command below opens the dialog. It copies
    // its captures.
    dialogs.Then([=](QDialog& dialog) {
      auto* pages = dialog.findChild<QTabWidget*>();
      pages->setCurrentIndex(pageIndex);
      // The combo box leads to the right list: its parent also holds the commands, and the search
      // starts there, so another list on the page is not picked up by mistake.
      auto* list = pages->currentWidget()->findChild<QComboBox*>()->parentWidget()->findChild<QListWidget*>();
      // The match is exact because "Close" would otherwise also find "Close All". With no match,
      // value(0) is null and no command is chosen.
      list->setCurrentItem(list->findItems(command, Qt::MatchExactly).value(0));
      edit(*pages->currentWidget());
      // The dialog is left by reject, yet the tests expect the edits to hold, so an edit has to
      // take effect at its button and not when the dialog closes.
      dialog.reject();
    });
    RunCommand("toolbar.customize");
  }

  /// The current keys of the command chosen on the keyboard page.
  static QStringList KeysShown(QWidget& page) {
    QStringList keys;
    // Only direct children are searched, as a deeper search could return the list of commands
    // instead of the list of keys.
    auto* list = page.findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int row = 0; row < list->count(); ++row) keys << list->item(row)->text();
    return keys;
  }
};

TEST_F(MainFrameTest, MenusHoldOnlyWhatExists) {
  QStringList titles;
  for (const QAction* menu : shell->Frame().menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Setup", "&Window", "&About"}));
  // The entries are joined by spaces, so two "-" entries side by side would read "- -".
  EXPECT_FALSE(ToolBar().Buttons().join(' ').contains("- -"));
  EXPECT_EQ(StatusText(StatusField::Product), "Skylarq");
}

TEST_F(MainFrameTest, LayoutStyleToolBarAndShortcutsSurviveARestart) {
  RunCommand("pane.histogram");
  shell->Frame().addDockWidget(Qt::RightDockWidgetArea, &PaneNamed("camera"));
  settings::kUiStyle.Set(4);
  // Page 0 edits the toolbar and page 1 the keys. Add is expected to put the new button last,
  // which the check of back() after the restart relies on.
  Customize(0, "Close All", [](QWidget& page) { ClickButton(page, "Add"); });
  Customize(1, "Close", [](QWidget& page) {
    page.findChild<QKeySequenceEdit*>()->setKeySequence(QKeySequence("F11"));
    ClickButton(page, "Assign");
  });
  Restart();

  EXPECT_TRUE(PaneNamed("histogram").isVisible());
  EXPECT_EQ(shell->Frame().dockWidgetArea(&PaneNamed("camera")), Qt::RightDockWidgetArea);
  EXPECT_TRUE(IsDark(shell->MainWindow()->palette()));
  EXPECT_EQ(ToolBar().Buttons().back(), "window.closeall");
  shell->OpenImageWindow({.image = AnImage()});
  // The commands are brought up to date with the window just opened before the key is sent, since
  // Qt ignores the shortcut of a disabled action.
  shell->Commands().Update();
  Press("F11");
  // F11 is the default key of Full Screen, so both halves count: the window has closed, and full
  // screen was not entered as well.
  EXPECT_TRUE(Titles().isEmpty() && !shell->IsFullScreen());

  dialogs.Press("OK");
  RunCommand("toolbar.reset");
  // A reset removes the stored value instead of storing the default buttons.
  EXPECT_FALSE(Setting<QString>("Ui/ToolBar").IsStored());
}

// As when a release gives full screen a key that the user had already put on Close.
TEST_F(MainFrameTest, AKeyTheUserHadChosenIsNotTakenByANewDefault) {
  // The setting is written past the running shell, so it counts only from the restart on.
  Setting<QString>("Keyboard/window.close").Set("F11");
  Restart();
  Customize(1, "Full Screen", [](QWidget& page) { EXPECT_EQ(KeysShown(page), QStringList()); });
  Customize(1, "Close", [](QWidget& page) { EXPECT_EQ(KeysShown(page), QStringList{"F11"}); });

  shell->OpenImageWindow({.image = AnImage()});
  shell->Commands().Update();
  Press("F11");
  EXPECT_TRUE(Titles().isEmpty() && !shell->IsFullScreen());
}

// A key in use is named before it is assigned, and then moves: two commands never share it.
TEST_F(MainFrameTest, AssigningAKeyInUseMovesItFromItsOwner) {
  // Ctrl+W is named as belonging to Close although Close is the chosen command; F12 stands for a
  // key without an owner.
  const std::pair<const char*, const char*> typedAndOwner[] = {
      {"F11", "Assigned to: Full Screen"}, {"Ctrl+W", "Assigned to: Close"}, {"F12", "Assigned to: nothing yet"}};
  Customize(1, "Close", [&](QWidget& page) {
    auto* edit = page.findChild<QKeySequenceEdit*>();
    for (const auto& [typed, owner] : typedAndOwner) {
      edit->setKeySequence(QKeySequence(typed));
      // The labels are searched afresh for each key and one match is enough, so the test does not
      // depend on which label carries the text.
      const QList<QLabel*> labels = page.findChildren<QLabel*>();
      EXPECT_TRUE(std::ranges::any_of(labels, [&](const QLabel* label) { return label->text() == owner; })) << typed;
    }
    edit->setKeySequence(QKeySequence("F11"));
    ClickButton(page, "Assign");
    // An assigned key is added behind the two defaults and does not replace them.
    EXPECT_EQ(KeysShown(page), (QStringList{"Ctrl+W", "Ctrl+F4", "F11"}));
  });
  // The dialog is opened a second time, so the loss of F11 is seen in the commands themselves and
  // not just on a page still open.
  Customize(1, "Full Screen", [](QWidget& page) { EXPECT_EQ(KeysShown(page), QStringList()); });
}

TEST_F(MainFrameTest, ResettingAllKeysAsksFirst) {
  // F12 replaces both default keys, so the list shows whether a reset took place: F12 alone before
  // it, Ctrl+W and Ctrl+F4 after.
  shell->Commands().SetShortcuts("window.close", {QKeySequence("F12")});
  Customize(1, "Close", [this](QWidget& page) {
    // The answer is queued inside the handler because the question opens on top of the dialog
    // while ClickButton is still running.
    dialogs.Press("No");
    ClickButton(page, "Reset All");
    EXPECT_EQ(KeysShown(page), QStringList{"F12"});
    dialogs.Press("Yes");
    ClickButton(page, "Reset All");
    EXPECT_EQ(KeysShown(page), (QStringList{"Ctrl+W", "Ctrl+F4"}));
  });
  EXPECT_EQ(dialogs.Messages(), QStringList(2, "Reset all shortcut keys to their defaults?"));
  EXPECT_FALSE(Setting<QString>("Keyboard/window.close").IsStored());
}

TEST_F(MainFrameTest, TheCustomisationOpensLargeEnoughForBothOfItsPages) {
  dialogs.Then([](QDialog& dialog) {
    auto* pages = dialog.findChild<QTabWidget*>();
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      // The dialog is not resized between pages, so the size it opened with has to cover the hint
      // of each one.
      const QSize needed = dialog.sizeHint();
      EXPECT_GE(dialog.width(), needed.width()) << page;
      EXPECT_GE(dialog.height(), needed.height()) << page;
      // No command's name is cut behind a horizontal scroll bar.
      for (QListWidget* list : pages->currentWidget()->findChildren<QListWidget*>()) {
        if (list->count() > 0) {
          EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width()) << page;
        }
      }
    }
    dialog.reject();
  });
  // A name as long as the longest of the full program's.
  shell->Commands().Add({.id = "test.long", .text = "Append Removed Measurements to a CSV File", .run = [] {}});
  RunCommand("toolbar.customize");
  // The size checks run inside the handler; if the dialog had never opened, they would be skipped
  // unnoticed but for this line.
  EXPECT_TRUE(dialogs.IsDone());
}

TEST_F(MainFrameTest, ARequestedResetIgnoresTheLayoutOnce) {
  RunCommand("pane.histogram");
  // The request is stored like any other setting and read at the next start, where it overrides
  // the histogram pane just shown.
  Setting<int>("Ui/ResetLayout").Set(0x12345678);
  Restart();
  EXPECT_FALSE(PaneNamed("histogram").isVisible());
  // The pane is shown again so that the second restart has a layout to restore. Were the request
  // still standing, the pane would be hidden once more.
  RunCommand("pane.histogram");
  Restart();
  EXPECT_TRUE(PaneNamed("histogram").isVisible());
}

TEST_F(MainFrameTest, LeavingFullScreenRestoresPanesAndZoom) {
  settings::kFullScreenFitWindow.Set(true);
  DocumentWindow* window = shell->OpenImageWindow({.image = AnImage()});
  window->SetZoom({3, 1});
  Press("F11");
  // A pane asked for during full screen stays hidden until full screen ends; the checks after Esc
  // expect it to be visible then.
  shell->ShowPane("camera");
  EXPECT_FALSE(PaneNamed("camera").isVisible() || ToolBar().isVisible() || shell->Frame().menuBar()->isVisible());
  // The fitted zoom may arrive with later events, so it is awaited.
  EXPECT_TRUE(WaitFor([&] { return window->CurrentZoom() == Zoom{1, 7}; }));

  RunCommand("pane.histogram");
  // The pane just shown may have become the active window, and the shortcut for Esc fires only
  // while the main window is active.
  shell->MainWindow()->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == shell->MainWindow(); }));
  Press("Esc");
  EXPECT_TRUE(PaneNamed("camera").isVisible() && ToolBar().isVisible() && shell->Frame().menuBar()->isVisible());
  // Unlike the camera pane, a pane toggled by its command during full screen does not outlast it.
  EXPECT_FALSE(PaneNamed("histogram").isVisible());
  EXPECT_EQ(window->CurrentZoom(), (Zoom{3, 1}));
}

TEST_F(MainFrameTest, TheZoomBoxTakesPercentagesAndFitModes) {
  shell->OpenImageWindow({.image = AnImage()});
  shell->Commands().Update();
  QLineEdit* edit = ToolBar().findChild<QComboBox*>()->lineEdit();
  // The order matters, as a refused entry must leave the zoom before it: "letters" and "-5" both
  // fall back to the 33.3% of the first case. "Fit to Window" gives 14.3%, which is 1/7.
  const std::pair<const char*, const char*> cases[] = {
      {"33.3 %", "33.3%"}, {"letters", "33.3%"}, {"-5", "33.3%"}, {"200%", "200%"}, {"Fit to Window", "14.3%"}};
  for (const auto& [typed, shown] : cases) {
    // With the old text selected, the typed keys replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(StatusText(StatusField::Zoom), shown) << typed;
    EXPECT_EQ(edit->text(), shown) << typed;
  }
}

TEST_F(MainFrameTest, TheKeypadFitsAndShowsTheActualSize) {
  DocumentWindow* window = shell->OpenImageWindow({.image = AnImage()});
  shell->Commands().Update();
  const std::pair<Qt::Key, Zoom> cases[] = {{Qt::Key_0, {1, 7}}, {Qt::Key_Slash, {}}, {Qt::Key_Asterisk, {1, 7}}};
  for (const auto& [key, zoom] : cases) {
    // Each key starts from 3:1, which none of them should produce, so a key that does nothing
    // fails the test.
    window->SetZoom({3, 1});
    QTest::keyClick(shell->MainWindow(), key, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(window->CurrentZoom(), zoom) << QKeySequence(key).toString().toStdString();
  }
}

TEST_F(MainFrameTest, TheWindowListIsTabbedThroughInTheOrderOfItsButtons) {
  shell->OpenImageWindow({.image = AnImage()});
  QStringList order;
  dialogs.Then([&order](QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>();
    // The focus chain is a ring, so the walk ends when it is back at the list.
    for (QWidget* widget = list->nextInFocusChain(); widget != list; widget = widget->nextInFocusChain()) {
      if (auto* button = qobject_cast<QPushButton*>(widget)) order << PlainText(button->text());
    }
    dialog.reject();
  });
  RunCommand("window.list");
  EXPECT_EQ(order, (QStringList{"Activate", "Save", "Close Windows", "Tile Horizontally", "Tile Vertically", "Close"}));
}

TEST_F(MainFrameTest, TabGroupsComeAndGoWithTheirWindows) {
  for (const char* name : {"a", "b", "c"}) shell->OpenImageWindow({.image = AnImage(), .name = name});
  // The active window, c, moves to a second group and leaves a and b in the first.
  RunCommand("window.splitvertical");
  EXPECT_EQ(shell->Frame().Area().GroupCount(), 2);
  EXPECT_FALSE(shell->Commands().IsEnabled("window.splithorizontal") ||
               shell->Commands().IsEnabled("window.nextgroup"));

  // From c the order wraps round to a. When a closes, its neighbour would be b, but c was active
  // before it.
  RunCommand("window.next");
  EXPECT_EQ(shell->ActiveDocument()->Title(), "a");
  RunCommand("window.close");
  EXPECT_EQ(shell->ActiveDocument()->Title(), "c");  // the one used before, not the neighbour
  // c was alone in its group, so moving it in with b leaves that group empty, and the count falls
  // from 2 to 1.
  RunCommand("window.previousgroup");
  EXPECT_EQ(shell->Frame().Area().GroupCount(), 1);
}

TEST_F(MainFrameTest, ACaptureStaysBehindWhenTheUserPrefersThat) {
  shell->OpenImageWindow({.image = AnImage(), .name = "front"});
  settings::kFocusNewCapture.Set(false);
  const DocumentWindow* capture = shell->OpenCapturedImage({.image = AnImage()});
  EXPECT_EQ(shell->ActiveDocument()->Title(), "front");
  EXPECT_FALSE(capture->isVisible());
}

TEST_F(MainFrameTest, AWideStartPageStillFitsAScreenAtTwiceTheScale) {
  // It is static so that the hook's lambda can use it without a capture.
  static constexpr QSize kScaledScreen(683, 384);  // 1366 x 768 at 200 %
  StartShell({[](Shell& app) {
    app.Hooks().createCameraChooser = [] {
      auto* cameras = new QLabel("cameras");
      // The chooser demands 1366 x 768, twice the scaled screen each way, so the window fits only
      // if it does not pass that minimum on.
      cameras->setMinimumSize(kScaledScreen * 2);
      return cameras;
    };
  }});
  const QSize smallest = shell->MainWindow()->minimumSizeHint();
  // boundedTo takes the smaller width and the smaller height, so equality means both fit: 700 x
  // 300 would become 683 x 300 and differ.
  EXPECT_EQ(smallest.boundedTo(kScaledScreen), smallest);
}

TEST_F(MainFrameTest, TheAboutTitleDoesNotRepeatTheCompany) {
  EXPECT_EQ(AboutTitle({.app = "Scope", .company = "Acme", .appTradeMark = "tm", .companyTradeMark = "r"}),
            "Acme® Scope™");
  // The company's mark goes together with its name when the product's name already begins with it.
  EXPECT_EQ(AboutTitle({.app = "Acme Scope", .company = "Acme", .companyTradeMark = "r"}), "Acme Scope");
  EXPECT_EQ(AboutCaption({.app = "Scope"}, "ja"), "Scope About");
}

}  // namespace
}  // namespace skylarq
