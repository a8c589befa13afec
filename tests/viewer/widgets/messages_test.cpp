#include "viewer/widgets/messages.h"

#include <QApplication>
#include <QWidget>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using MessagesTest = ViewerTest;

// A message stands over the window in front, which may go while the message is shown, as when the program is told to
// end: the message goes with it, unanswered.
TEST_F(MessagesTest, AMessageWhoseWindowGoesWhileItIsShownGoesWithIt) {
  auto* window = new QWidget;
  window->show();
  window->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }));
  dialogs.Then([&](QDialog& message) {
    EXPECT_EQ(message.parentWidget(), window);
    delete window;
  });
  EXPECT_EQ(Ask("Go on?", QMessageBox::Yes | QMessageBox::No, QMessageBox::Question), QMessageBox::NoButton);
  EXPECT_EQ(dialogs.Messages(), QStringList{"Go on?"});
}

}  // namespace
}  // namespace skylarq
