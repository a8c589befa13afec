/*
 * Follows a picture into the viewer by each route tested here: a path, a link, the recent list, a
 * drop, the clipboard, a URL and the message of a second instance. OpeningTest works on files in a
 * temporary folder and on a local HTTP server, while PastingTest starts a shell with the real
 * image view. Pastes, drops and messages may take effect after the call that caused them, so their
 * results are awaited. Answers to dialogs are queued before the step that asks.
 */
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLocalSocket>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>

#include "tests/viewer/app/frame/frame_test.h"
#include "tests/viewer/app/frame/http_server.h"
#include "viewer/app/frame/device_watcher.h"
#include "viewer/app/frame/recent_files.h"
#include "viewer/app/frame/single_instance.h"
#include "viewer/base/app_settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

class OpeningTest : public FrameTest {
 protected:
  /// What the window answers to a drag that would rather move.
  Qt::DropAction Drop(const QString& path) {
    // Both events keep only a pointer to the data, so it has to live until the drop has been
    // handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter({500, 300}, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(shell->MainWindow(), &enter);
    // As in a real drag, a refused entry is never followed by a drop.
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop({500, 300}, enter.possibleActions(), &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(shell->MainWindow(), &drop);
    // Shift asks for a move, so a CopyAction here shows that the window changed it; after a move
    // the source could remove its file.
    return drop.dropAction();
  }

  HttpServer server;
};

TEST_F(OpeningTest, AnOpenFileIsActivatedEvenThroughALinkButCaseMatters) {
  const QString path = WriteTempFile("a.img", "a");
  ASSERT_TRUE(QFile::link(path, TempPath("link.img")));
  shell->OpenPath(path);
  // This name differs from the first in case alone and has to count as another file, which needs a
  // file system that keeps the two apart.
  shell->OpenPath(WriteTempFile("A.IMG", "A"));
  shell->OpenPath(TempPath("link.img"));
  EXPECT_EQ(Titles(), (QStringList{"a.img", "A.IMG"}));
  // The link activated the window already open, and the status bar still shows the path it was
  // opened by.
  EXPECT_EQ(StatusText(StatusField::File), path);
}

TEST_F(OpeningTest, TheRecentListKeepsTheNewestAndDropsWhatIsGone) {
  // With room for two, opening a, b and c pushes a out.
  settings::kMaxRecentFiles.Set(2);
  for (const char* name : {"a.img", "b.img", "c.img"}) shell->OpenPath(WriteTempFile(name, ""));
  Restart();
  EXPECT_EQ(recent_files::List(), (QStringList{TempPath("c.img"), TempPath("b.img")}));

  QFile::remove(TempPath("c.img"));
  QMenu* menu = shell->Commands().Action("file.recent")->menu();
  // The signal is sent by hand because the menu is never really shown, and its entries are
  // expected to be in place after it.
  emit menu->aboutToShow();
  dialogs.Press("OK");
  menu->actions()[0]->trigger();
  // Index 1 is still b.img, although the click before dropped c.img from the list: the menu keeps
  // its entries until it is next shown.
  menu->actions()[1]->trigger();
  EXPECT_EQ(dialogs.Messages(), QStringList{"The file was not found.\n" + TempPath("c.img")});
  EXPECT_EQ(Titles(), QStringList{"b.img"});
  EXPECT_EQ(recent_files::List(), QStringList{TempPath("b.img")});
}

TEST_F(OpeningTest, TheRecentListShowsAFileOnceWhenTwoViewersWroteIt) {
  // Each viewer writes only the entries it changed, so two of them may leave a name in two places.
  settings::kMaxRecentFiles.Set(4);
  int entry = 0;
  for (const char* name : {"a.img", "b.img", "a.img"})
    Setting<QString>("Recent File List/File" + QString::number(++entry)).Set(TempPath(name));
  // Of the stored a, b, a the first a stays and the later one is dropped.
  EXPECT_EQ(recent_files::List(), (QStringList{TempPath("a.img"), TempPath("b.img")}));
  recent_files::Add(TempPath("c.img"));
  EXPECT_EQ(recent_files::List(), (QStringList{TempPath("c.img"), TempPath("a.img"), TempPath("b.img")}));
}

TEST_F(OpeningTest, DropsCopyKnownFilesAndRefuseTheRest) {
  // The folder carries a known extension, so a check of the name alone would wrongly accept it.
  QDir().mkdir(TempPath("folder.img"));
  EXPECT_EQ(Drop(TempPath("folder.img")), Qt::IgnoreAction);
  EXPECT_EQ(Drop(WriteTempFile("notes.txt", "")), Qt::IgnoreAction);
  EXPECT_EQ(Drop(WriteTempFile("a.img", "")), Qt::CopyAction);
  EXPECT_TRUE(WaitFor([&] { return Titles() == QStringList{"a.img"}; }));
}

TEST_F(OpeningTest, PastingOpensAPictureAndReportsADamagedOne) {
  auto damaged = std::make_unique<QMimeData>();
  damaged->setData("application/x-qt-image", "BM too short");
  // The clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(damaged.release());
  dialogs.Press("OK");
  RunCommand("edit.pasteasnew");
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));

  QImage picture(5, 2, QImage::Format_RGB32);
  // A new QImage holds undefined pixels until it is filled.
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  RunCommand("edit.pasteasnew");
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Size) == "5 × 2, 24 bits"; }));

  QGuiApplication::clipboard()->setText("words");
  EXPECT_FALSE(shell->Commands().IsEnabled("edit.pasteasnew"));
}

TEST_F(OpeningTest, APastedPictureAsksBeforeItClosesUntilItIsSaved) {
  QImage picture(5, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  const auto paste = [&]() -> DocumentWindow* {
    RunCommand("edit.pasteasnew");
    // Exactly one window must be open afterwards, so an earlier pasted window has to be closed
    // before pasting again.
    return WaitFor([&] { return shell->Windows().size() == 1; }) ? shell->Windows().front() : nullptr;
  };
  DocumentWindow* pasted = paste();
  ASSERT_TRUE(pasted);
  const QString title = pasted->Document()->Title();
  EXPECT_EQ(pasted->windowTitle(), title + "*");

  dialogs.Press("Cancel");
  EXPECT_FALSE(shell->CloseWindow(*pasted));
  // The list holds one message here; the later close answered with Yes adds the second, which the
  // count at the end relies on.
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_saveimage", title)});
  EXPECT_EQ(Titles(), QStringList{title}) << "Cancel keeps it";
  dialogs.Press("Yes");
  EXPECT_TRUE(shell->CloseWindow(*pasted));
  EXPECT_EQ(savedTitles, QStringList{title});

  // Once saved it closes without a question, as any picture in a file does.
  pasted = paste();
  ASSERT_TRUE(pasted);
  pasted->Document()->MarkSaved(QDir::temp().filePath("pasted.png"));
  EXPECT_TRUE(shell->CloseWindow(*pasted));
  // No answer is queued for this close, so a question here would have found none.
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().size(), 2) << "the question of each close of the first";
}

class PastingTest : public ShellTest {
 protected:
  // The cast to ImageWindow in the test below depends on this registration.
  PastingTest() { StartShell({RegisterImageView}); }
};

TEST_F(PastingTest, CopyingTheWholeImageAndPastingItKeepsWhatIsDrawnOnIt) {
  // The length is given because the data starts with a zero byte, where a plain C string would
  // end. The space ends the hex escape: 1 + 1 + 7 bytes make 9.
  const QByteArray layers("\0\xFF layers", 9);
  shell->OpenImageWindow({.image = Share(ImageDib::Create(4, 3, {24})),
                          .name = "drawn",
                          .annotations = {{kMeasureLayers, KeptBlock(layers)}}});
  const auto pasted = [&] {
    RunCommand("edit.pasteasnew");
    EXPECT_TRUE(WaitFor([&] { return shell->Windows().size() == 2; }));
    // The document is held by its own pointer, so it can still be read after its window has
    // closed. That close leaves the drawn image as the only window for the next copy.
    const DocumentPtr document = shell->ActiveWindow()->Document();
    shell->CloseWindow(*shell->ActiveWindow(), SavePrompt::Skip);
    return shell->Service<AnnotationCodecs>().FileBlock(document->AllAnnotations(), document->PictureContext());
  };
  RunCommand("edit.copy");
  EXPECT_EQ(pasted(), layers);

  // A part of the image leaves the annotations behind, as they lie where the whole puts them.
  static_cast<ImageWindow*>(shell->ActiveWindow())->SetSelection({0, 0, 2, 2});
  RunCommand("edit.copy");
  // An empty block means that no annotations came along with the part.
  EXPECT_EQ(pasted(), QByteArray());
}

TEST_F(OpeningTest, AUrlOpensUnderItsOwnNameAndAnErrorPageDoesNot) {
  // The query is not part of the name: the title becomes m42.img, without "?big".
  shell->OpenPath(server.Serve("/m42.img?big", "pixels"));
  EXPECT_EQ(lastFileContent, "pixels");

  dialogs.Press("OK");
  shell->OpenPath(server.Url("/gone.img"));
  // value(0) yields an empty string when there was no message, so the check fails instead of
  // reading past the end.
  EXPECT_TRUE(dialogs.Messages().value(0).contains("404"));
  EXPECT_EQ(Titles(), QStringList{"m42.img"});
}

TEST_F(OpeningTest, ADownloadShowsItsProgressAndCancelsSilently) {
  dialogs.OnProgress([](QDialog& dialog) {
    // Cancel is pressed only once the bar has moved, so the download is surely under way.
    EXPECT_TRUE(WaitFor([&] { return dialog.findChild<QProgressBar*>()->value() == 25; }));
    ClickButton(dialog, "Cancel");
  });
  shell->OpenPath(server.Serve("/slow.img", "1", 3));
  EXPECT_TRUE(Titles().isEmpty());
}

TEST_F(OpeningTest, ASecondInstanceHandsOverWholePathsOnly) {
  SingleInstance first;
  // Nobody is listening yet, so the handover fails and this instance becomes the one that
  // receives.
  ASSERT_FALSE(first.HandOver({}));
  const QSignalSpy received(&first, &SingleInstance::Received);

  // Neither text is a complete request. Both are sent before the real one, and the count of 1
  // below shows that they were dropped.
  for (const char* message : {"OPEN/cut/off", "SHUT"}) {
    QLocalSocket stranger;
    stranger.connectToServer(first.SocketPath());
    stranger.write(message);
    ASSERT_TRUE(stranger.waitForBytesWritten());
  }
  // A space, a letter outside ASCII and a URL must all come through unchanged.
  const QStringList paths = {"/a b/ü.img", "https://host/c.img"};
  EXPECT_TRUE(SingleInstance().HandOver(paths));
  ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
  EXPECT_EQ(received.size(), 1);
  EXPECT_EQ(received.front().front().toStringList(), paths);
}

TEST_F(OpeningTest, PluggingInADeviceIsNoticed) {
  QDir().mkpath(TempPath("dev/bus/usb/001"));
  // The watcher is given a folder of the test's own in place of the system's device tree.
  DeviceWatcher watcher(TempPath("dev"));
  const QSignalSpy changed(&watcher, &DeviceWatcher::Changed);
  WriteTempFile("dev/bus/usb/001/007", "");
  EXPECT_TRUE(WaitFor([&] { return changed.size() == 3; }));
}

}  // namespace
}  // namespace skylarq
