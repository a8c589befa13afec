#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/viewer/app/frame/frame_test.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using ClosingTest = FrameTest;

TEST_F(ClosingTest, CloseAllHonoursEveryAnswer) {
  struct Case {
    QStringList open, answers, saved, left;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {"Yes to All"}, {"a", "b", "c"}, {}},
      {{"a", "b", "c"}, {"No to All"}, {}, {}},
      {{"a", "b", "c"}, {"Yes", "No", "Yes"}, {"a", "c"}, {}},
      {{"a", "b", "c"}, {"Cancel"}, {}, {"a", "b", "c", "unchanged"}},
      {{"a", "b", "c"}, {"No", "Cancel"}, {}, {"b", "c", "unchanged"}},
      {{"a", "unsavable", "c"}, {"Yes to All"}, {"a"}, {"unsavable", "c", "unchanged"}},
      {{"unsavable"}, {"Yes"}, {}, {"unsavable", "unchanged"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.join(", ").toStdString());
    savedTitles.clear();
    OpenUnsaved(c.open);
    shell->OpenImageWindow({.image = AnImage(), .name = "unchanged"});
    for (const QString& answer : c.answers) dialogs.Press(answer);
    RunCommand("window.closeall");

    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(savedTitles, c.saved);
    EXPECT_EQ(Titles(), c.left);
    for (DocumentWindow* window : shell->Windows()) shell->CloseWindow(*window, SavePrompt::Skip);
  }
}

TEST_F(ClosingTest, EnterAnswersNoneForAllAndLeavesEachImageToAsk) {
  OpenUnsaved({"a", "b", "c"});
  dialogs.Then([](QDialog& dialog) {
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
      EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    QWidget* focus = dialog.focusWidget();
    QTest::keyClick(focus ? focus : &dialog, Qt::Key_Return);
    if (dialog.isVisible()) dialog.done(QDialog::Rejected);
  });
  for (const char* answer : {"Yes", "No", "Yes"}) dialogs.Press(answer);
  RunCommand("window.closeall");

  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(savedTitles, (QStringList{"a", "c"}));
  EXPECT_EQ(Titles(), QStringList{});
  // Each asked with its own question, after the one for all.
  ASSERT_EQ(dialogs.Messages().size(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialogs.Messages()[i + 1], Tr("ids_saveimage", QString(QChar('a' + i))));
}

// A window may close while the question is open, as a composition ends or a camera goes: the answer is about the
// picture that the question named, and the next one is asked about in its own turn, never answered unasked. The
// window closed may be gone already when the answer comes, or only about to go.
TEST_F(ClosingTest, AnAnswerAboutAWindowThatClosedMeanwhileGoesToNoOther) {
  const auto closeFirst = [this](const QString& answer, bool deleted) {
    return [this, answer, deleted](QDialog& dialog) {
      shell->CloseWindow(*shell->Windows().front(), SavePrompt::Skip);
      if (deleted) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ClickButton(dialog, answer);
    };
  };
  for (const bool deleted : {false, true}) {
    for (const char* answer : {"Yes", "No"}) {
      SCOPED_TRACE(QString("%1, %2").arg(answer, deleted ? "deleted" : "closing").toStdString());
      savedTitles.clear();
      OpenUnsaved({"a", "b", "c"});
      const qsizetype asked = dialogs.Messages().size();
      dialogs.Then(closeFirst(answer, deleted));
      dialogs.Press("Yes to All");
      RunCommand("window.closeall");

      EXPECT_TRUE(dialogs.IsDone());
      EXPECT_EQ(savedTitles, (QStringList{"b", "c"})) << "b was asked about before anything was done to it";
      EXPECT_EQ(Titles(), QStringList{});
      ASSERT_EQ(dialogs.Messages().size(), asked + 2);
      EXPECT_EQ(dialogs.Messages().back(), Tr("ids_promptsave", "b", "c"));
      for (DocumentWindow* window : shell->Windows()) shell->CloseWindow(*window, SavePrompt::Skip);
    }

    // The question about the one window left is its own, and a Yes to it saves nothing once that window has gone.
    savedTitles.clear();
    OpenUnsaved({"a"});
    dialogs.Then(closeFirst("Yes", deleted));
    RunCommand("window.closeall");
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_EQ(savedTitles, QStringList{});
    EXPECT_EQ(Titles(), QStringList{});
  }
}

// Saving several pictures from the list of windows runs a dialog for each, in which another window may close: its
// picture is not asked about once it has gone.
TEST_F(ClosingTest, TheWindowListSavesNoPictureWhoseWindowClosedMeanwhile) {
  OpenUnsaved({"a", "b", "c"});
  shell->Hooks().saveModified = [this](ImageDocument& document) {
    savedTitles << document.Title();
    document.SetModified(false);
    for (DocumentWindow* window : shell->Windows()) {
      if (window->Document()->Title() == "b") shell->CloseWindow(*window, SavePrompt::Skip);
    }
    return true;
  };
  dialogs.Then([](QDialog& dialog) {
    dialog.findChild<QListWidget*>()->selectAll();
    ClickButton(dialog, "Save");
    dialog.reject();
  });
  RunCommand("window.list");
  EXPECT_EQ(savedTitles, (QStringList{"a", "c"}));
  EXPECT_EQ(Titles(), (QStringList{"a", "c"}));
}

TEST_F(ClosingTest, VideoClosesOnlyOnceEveryImageWasAnswered) {
  shell->OpenImageWindow({.image = AnImage(), .name = "camera", .kind = FrameKind::Live});
  OpenUnsaved({"a", "b"});
  dialogs.Press("Cancel");
  RunCommand("window.closeall");
  EXPECT_EQ(Titles(), (QStringList{"camera", "a", "b"}));

  dialogs.Press("No to All");
  RunCommand("window.closeall");
  EXPECT_EQ(Titles(), QStringList{});
}

TEST_F(ClosingTest, AFailedBatchSaveClosesOnlyWhatItSaved) {
  shell->Hooks().runBatchSave = [](const QList<DocumentPtr>& documents) {
    documents.back()->SetModified(false);
    return false;
  };
  OpenUnsaved({"a", "b"});
  dialogs.Press("Batch Save");
  RunCommand("window.closeall");
  EXPECT_EQ(Titles(), QStringList{"a"});
}

TEST_F(ClosingTest, NamedImagesOutliveTheTemporaryOnes) {
  OpenUnsaved({"a", "b", "c"});
  shell->Windows()[1]->Document()->Rename("keep");
  dialogs.Press("No to All");
  RunCommand("window.closetemporary");
  EXPECT_EQ(Titles(), QStringList{"keep"});
  EXPECT_FALSE(shell->Commands().IsEnabled("window.closetemporary"));
}

TEST_F(ClosingTest, ExitStopsAtAGuardOrAnUnsavedImage) {
  bool isBusy = true;
  int shutDowns = 0;
  shell->AddCloseGuard([&] { return !isBusy; });
  QObject::connect(shell.get(), &Shell::ShuttingDown, [&] { ++shutDowns; });
  OpenUnsaved({"a"});

  EXPECT_FALSE(shell->MainWindow()->close());
  isBusy = false;
  dialogs.Press("Cancel");
  EXPECT_FALSE(shell->MainWindow()->close());
  EXPECT_EQ(shutDowns, 0);
  dialogs.Press("Yes");
  EXPECT_TRUE(shell->MainWindow()->close());
  EXPECT_EQ(shutDowns, 1);
}

}  // namespace
}  // namespace skylarq
