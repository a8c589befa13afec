#include "viewer/browse/file_operations.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/viewer/browse/browse_test.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/browse/browser.h"
#include "viewer/browse/browser_window.h"
#include "viewer/browse/tile_view.h"
#include "viewer/formats/image_file.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

TEST(FileMime, CarriesTheFilesAndWhetherTheyWereCut) {
  for (const bool cut : {false, true}) {
    const auto data = MakeFileMime({.paths = {"/a/b.png", "/a/c d.png"}, .cut = cut});
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
              QByteArray(cut ? "cut" : "copy") + "\nfile:///a/b.png\nfile:///a/c%20d.png");
    EXPECT_EQ(data->data("application/x-kde-cutselection"), cut ? "1" : "0");
    const FileList back = ReadFileMime(data.get());
    EXPECT_EQ(back.paths, (QStringList{"/a/b.png", "/a/c d.png"}));
    EXPECT_EQ(back.cut, cut);
  }
  QMimeData kde;
  kde.setUrls({QUrl::fromLocalFile("/x.png")});
  kde.setData("application/x-kde-cutselection", "1");
  EXPECT_TRUE(ReadFileMime(&kde).cut);
}

TEST(DropTransfer, GoesByTheKeysAndOnlyLinksFilesDroppedWhereTheyCameFrom) {
  using enum Transfer;
  const struct {
    Qt::KeyboardModifiers keys;
    std::optional<Transfer> fromElsewhere, fromSelf;
  } kCases[] = {
      {{}, Move, std::nullopt},
      {Qt::ControlModifier, Copy, std::nullopt},
      {Qt::AltModifier, Link, Link},
      {Qt::ControlModifier | Qt::ShiftModifier, Link, Link},
      {Qt::ShiftModifier, Move, std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DropTransfer(c.keys, false), c.fromElsewhere) << c.keys.toInt();
    EXPECT_EQ(DropTransfer(c.keys, true), c.fromSelf) << c.keys.toInt();
  }
}

// Two files of one name from different folders, and a file beside the target whose name a transfer might use for
// its unfinished copy: none of them may be overwritten without the user's word.
TEST(Transfer, NeverOverwritesAFileItWasNotToldTo) {
  QTemporaryDir temp;
  const QDir root(temp.path());
  for (const char* folder : {"a", "b", "to"}) root.mkpath(folder);
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(root.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  const auto read = [&](const QString& name) {
    QFile file(root.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
  };
  write("a/x.png", "from a");
  write("b/x.png", "from b");
  write("a/y.png", "y");
  write("to/y.png.part", "the user's");
  QStringList asked;
  const auto skip = [&](const QString& name, bool&) {
    asked << name;
    return Conflict::Skip;
  };
  const auto moves =
      PlanTransfer({root.filePath("a/x.png"), root.filePath("b/x.png")}, root.filePath("to"), Transfer::Move, skip);
  ASSERT_TRUE(moves);
  EXPECT_EQ(asked, QStringList{"x.png"});
  JobControl job;
  EXPECT_TRUE(RunTransfer(*moves, Transfer::Move, job).isEmpty());
  const auto copies = PlanTransfer({root.filePath("a/y.png")}, root.filePath("to"), Transfer::Copy, skip);
  ASSERT_TRUE(copies);
  EXPECT_TRUE(RunTransfer(*copies, Transfer::Copy, job).isEmpty());
  EXPECT_EQ(read("to/x.png"), "from a");
  EXPECT_EQ(read("b/x.png"), "from b");
  EXPECT_EQ(read("to/y.png"), "y");
  EXPECT_EQ(read("to/y.png.part"), "the user's");

  // A link moved beside the file it stands for takes a free name, and one that no other file of the move takes.
  write("to/z.png", "z");
  write("a/z (2).png", "the user's z (2)");
  ASSERT_TRUE(QFile::link(root.filePath("to/z.png"), root.filePath("a/z.png")));
  const auto together =
      PlanTransfer({root.filePath("a/z (2).png"), root.filePath("a/z.png")}, root.filePath("to"), Transfer::Move, skip);
  ASSERT_TRUE(together);
  EXPECT_TRUE(RunTransfer(*together, Transfer::Move, job).isEmpty());
  EXPECT_EQ(read("to/z (2).png"), "the user's z (2)");
  EXPECT_EQ(read("to/z.png"), "z");
  EXPECT_EQ(QFileInfo(root.filePath("to/z (3).png")).symLinkTarget(),
            QFileInfo(root.filePath("to/z.png")).canonicalFilePath());
  EXPECT_EQ(asked, QStringList{"x.png"}) << "nothing more was asked";
}

// A file that cannot be handled is told with the reason, and the file that it was to replace stays as it was.
TEST(Transfer, TellsWhyAFileCouldNotBeHandled) {
  QTemporaryDir temp;
  const QDir root(temp.path());
  root.mkpath("to");
  const QString source = root.filePath("x.png");
  for (const QString& path : {source, root.filePath("to/x.png")}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(path.toUtf8());
  }
  const auto replace = [](const QString&, bool&) { return Conflict::Replace; };
  const QString gone = QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message());
  for (const Transfer kind : {Transfer::Copy, Transfer::Move}) {
    const auto plan = PlanTransfer({source}, root.filePath("to"), kind, replace);
    ASSERT_TRUE(plan && plan->size() == 1);
    // Taken away after the user chose, as by another program.
    ASSERT_TRUE(QFile::rename(source, source + ".away"));
    JobControl job;
    EXPECT_EQ(RunTransfer(*plan, kind, job), QStringList{QDir::toNativeSeparators(source) + ": " + gone});
    QFile kept(root.filePath("to/x.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), root.filePath("to/x.png").toUtf8());
    EXPECT_EQ(QDir(root.filePath("to")).entryList(QDir::Files), QStringList{"x.png"}) << "nothing left beside it";
    ASSERT_TRUE(QFile::rename(source + ".away", source));
  }
}

class BrowserFilesTest : public ShellTest {
 protected:
  BrowserFilesTest() {
    here = TempPath("here");
    there = TempPath("there");
    QDir().mkpath(here);
    QDir().mkpath(there);
    StartShell({RegisterImageView, RegisterBrowser});
  }

  void Write(const QString& path) const { ASSERT_TRUE(SaveImageFile(path, ImageDib::Create(20, 10, {24}))); }

  BrowserWindow& Open(const QString& folder) { return ShowBrowser(*shell, folder); }

  void SelectOnly(BrowserWindow& window, const QString& name) {
    window.View().SelectNone();
    for (size_t i = 0; i < window.Items().size(); ++i) {
      if (window.Items()[i].FileName() == name) window.View().Select(static_cast<int>(i));
    }
    ASSERT_EQ(window.View().SelectedCount(), 1) << name.toStdString();
  }

  static QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

  QString here;
  QString there;
};

TEST_F(BrowserFilesTest, CopyIntoTheSameFolderTakesAFreeName) {
  Write(here + "/a.png");
  BrowserWindow& window = Open(here);
  SelectOnly(window, "a.png");
  RunCommand("edit.copy");
  RunCommand("edit.pasteasnew");
  RunCommand("edit.pasteasnew");
  EXPECT_EQ(Files(here), (QStringList{"a (2).png", "a (3).png", "a.png"}));
  EXPECT_TRUE(WaitFor([&] { return window.Items().size() == 3; }));
}

TEST_F(BrowserFilesTest, CutAndPasteMovesAndEmptiesTheClipboard) {
  Write(here + "/a.png");
  Write(there + "/a.png");
  Write(here + "/b.png");
  BrowserWindow& window = Open(here);
  SelectOnly(window, "a.png");
  RunCommand("edit.cut");
  Open(there);
  dialogs.Press("Yes");  // the folder holds a.png: replace it
  RunCommand("edit.pasteasnew");
  EXPECT_EQ(Files(here), QStringList{"b.png"});
  EXPECT_EQ(Files(there), QStringList{"a.png"});
  EXPECT_TRUE(ReadFileMime(QApplication::clipboard()->mimeData()).paths.isEmpty());

  // A move into the folder that the file is in does nothing.
  SelectOnly(window, "a.png");
  RunCommand("edit.cut");
  RunCommand("edit.pasteasnew");
  EXPECT_EQ(Files(there), QStringList{"a.png"});
}

TEST_F(BrowserFilesTest, ACutPasteThatIsCancelledKeepsTheClipboardAndCutFilesTakeNoLinks) {
  Write(here + "/a.png");
  Write(there + "/a.png");
  BrowserWindow& window = Open(here);
  SelectOnly(window, "a.png");
  RunCommand("edit.cut");
  Open(there);
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("edit.pasteshortcut")) << "the files are on their way elsewhere";
  dialogs.Press("Cancel");  // the folder holds a.png already
  RunCommand("edit.pasteasnew");
  EXPECT_EQ(Files(here), QStringList{"a.png"});
  const FileList left = ReadFileMime(QApplication::clipboard()->mimeData());
  EXPECT_EQ(left.paths.size(), 1) << "nothing moved, so it can still be pasted";
  EXPECT_TRUE(left.cut);
}

TEST_F(BrowserFilesTest, DeletesToTheTrashOrForGoodAfterAsking) {
  Write(here + "/a.png");
  Write(here + "/b.png");
  BrowserWindow& window = Open(here);
  SelectOnly(window, "a.png");
  dialogs.Press("No");
  RunCommand("edit.delete");
  EXPECT_EQ(Files(here), (QStringList{"a.png", "b.png"}));
  dialogs.Press("Yes");
  RunCommand("edit.delete");
  EXPECT_EQ(Files(here), QStringList{"b.png"});
  const QString trash = TempPath(".local/share/Trash");
  EXPECT_TRUE(QFile::exists(trash + "/files/a.png"));
  EXPECT_TRUE(QFile::exists(trash + "/info/a.png.trashinfo"));

  ASSERT_TRUE(WaitFor([&] { return window.Items().size() == 1; }));
  SelectOnly(window, "b.png");
  // Enter does not delete for good: No is the default there.
  dialogs.Then([](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); });
  QTest::keyClick(window.findChild<TileView*>(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Files(here), QStringList{"b.png"});
  dialogs.Press("Yes");
  window.DeleteSelected(true);
  EXPECT_TRUE(Files(here).isEmpty());
  EXPECT_FALSE(QFile::exists(trash + "/files/b.png"));
}

// A file that went from the disk after it was selected, as by another program, is not asked about again nor told as a
// failure: it is gone, as the user wanted.
TEST_F(BrowserFilesTest, AFileGoneBeforeItsDeletionIsNeitherAskedAboutAgainNorAFailure) {
  Write(here + "/a.png");
  Write(here + "/b.png");
  BrowserWindow& window = Open(here);
  for (const bool forGood : {false, true}) {
    ASSERT_TRUE(WaitFor([&] { return window.Items().size() == 2; }));
    window.View().SelectAll();
    ASSERT_TRUE(QFile::remove(here + "/b.png"));
    dialogs.Press("Yes");
    window.DeleteSelected(forGood);
    EXPECT_TRUE(dialogs.IsDone());
    EXPECT_TRUE(Files(here).isEmpty());
    Write(here + "/a.png");
    Write(here + "/b.png");
  }
}

// The browser may close while a deletion is asked about, as when the program is told to end: what the user confirmed
// is done all the same, and nothing more is done in the window that is gone.
TEST_F(BrowserFilesTest, ABrowserClosedWhileADeletionIsAskedAboutDeletesAndDoesNothingMore) {
  Write(here + "/a.png");
  BrowserWindow& window = Open(here);
  ASSERT_TRUE(WaitFor([&] { return window.Items().size() == 1; }));
  SelectOnly(window, "a.png");
  dialogs.Then([&](QDialog& box) {
    shell->CloseWindow(window, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ClickButton(box, "Yes"));
  });
  window.DeleteSelected(true);
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_TRUE(Files(here).isEmpty());
}

TEST_F(BrowserFilesTest, DropsMoveWithoutKeysAndLinkWithAlt) {
  Write(there + "/a.png");
  Write(there + "/b.png");
  BrowserWindow& window = Open(here);
  const auto drop = [&](const QString& path, Qt::KeyboardModifiers keys) {
    const auto data = MakeFileMime({.paths = {path}});
    QDragMoveEvent over(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                        keys);
    EXPECT_EQ(window.View().dropAction(over), keys & Qt::AltModifier ? Qt::LinkAction : Qt::MoveAction)
        << "the pointer shows what the drop will do";
    QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                     keys);
    window.View().drop(&event);
    EXPECT_EQ(event.dropAction(), keys & Qt::AltModifier ? Qt::LinkAction : Qt::CopyAction)
        << "the source must not delete what is moved later";
    QCoreApplication::processEvents();
  };
  drop(there + "/a.png", {});
  EXPECT_TRUE(WaitFor([&] { return Files(here) == QStringList{"a.png"}; }));
  EXPECT_EQ(Files(there), QStringList{"b.png"});
  drop(there + "/b.png", Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return Files(here).size() == 2; }));
  EXPECT_EQ(QFileInfo(here + "/b.png").symLinkTarget(), QFileInfo(there + "/b.png").canonicalFilePath());
  EXPECT_TRUE(QFile::exists(there + "/b.png"));
  EXPECT_TRUE(WaitFor([&] { return window.Items().size() == 2; }));
}

// A source that offers only a copy, as one that shows files it may not give away, keeps them: the drop without keys
// copies, as the pointer said, and what the source offers nothing of is refused.
TEST_F(BrowserFilesTest, ADropTakesOnlyWhatItsSourceOffers) {
  Write(there + "/a.png");
  BrowserWindow& window = Open(here);
  const auto data = MakeFileMime({.paths = {there + "/a.png"}});
  QDragMoveEvent refused(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::AltModifier);
  refused.setDropAction(Qt::MoveAction);
  EXPECT_EQ(window.View().dropAction(refused), Qt::MoveAction) << "the source's own proposal";
  QDragMoveEvent over(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(window.View().dropAction(over), Qt::CopyAction);
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  window.View().drop(&event);
  EXPECT_EQ(event.dropAction(), Qt::CopyAction);
  ASSERT_TRUE(WaitFor([&] { return Files(here) == QStringList{"a.png"}; }));
  EXPECT_EQ(Files(there), QStringList{"a.png"}) << "the source keeps its file";
  EXPECT_FALSE(QFileInfo(here + "/a.png").isSymLink());
}

TEST_F(BrowserFilesTest, PasteShortcutLinksNamedAfterTheFileAndSkipsDanglingLinks) {
  Write(there + "/a.png");
  ASSERT_TRUE(QFile::link(there + "/gone.png", here + "/dangling.png"));
  ASSERT_TRUE(QFile::link(there, here + "/folder.png"));
  BrowserWindow& window = Open(here);
  EXPECT_TRUE(window.Items().empty());
  QApplication::clipboard()->setMimeData(MakeFileMime({.paths = {there + "/a.png"}}).release());
  ASSERT_EQ(ReadFileMime(QApplication::clipboard()->mimeData()).paths.size(), 1);
  ASSERT_EQ(shell->ActiveWindow(), &window);
  RunCommand("edit.pasteshortcut");
  EXPECT_TRUE(QFileInfo(here + "/a.png").isSymLink());
  EXPECT_TRUE(WaitFor([&] { return window.Items().size() == 1 && window.AllLoaded(); }));
  EXPECT_EQ(window.Items().front().target, QFileInfo(there + "/a.png").canonicalFilePath());
}

#ifndef _WIN32  // a pipe holds the copy
// The browser may close while files are copied into it, as when the program is told to end: the copy ends all the
// same, and nothing more is done in the window that is gone.
TEST_F(BrowserFilesTest, ABrowserClosedWhileFilesArePastedIntoItDoesNothingMore) {
  // The pipe is read only once the window has closed.
  const QString pipe = there + "/a.png";
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), S_IRUSR | S_IWUSR), 0);
  BrowserWindow& window = Open(here);
  QApplication::clipboard()->setMimeData(MakeFileMime({.paths = {pipe}}).release());
  bool closed = false;
  dialogs.OnProgress([&](QDialog&) {
    if (std::exchange(closed, true)) return;
    shell->CloseWindow(window, SavePrompt::Skip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The copy may have stopped reading by now; a write it no longer takes must not end the tests.
    signal(SIGPIPE, SIG_IGN);
    QFile writer(pipe);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("png");
  });
  window.RunEdit(EditTarget::Edit::Paste);
  dialogs.OnProgress({});
  EXPECT_TRUE(closed);
  EXPECT_EQ(Files(here), QStringList{"a.png"});
}
#endif

TEST_F(BrowserFilesTest, ALinkIntoTheFilesOwnFolderTakesAFreeNameAndLeavesTheFile) {
  Write(here + "/a.png");
  const QByteArray before = [&] {
    QFile file(here + "/a.png");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  BrowserWindow& window = Open(here);
  SelectOnly(window, "a.png");
  RunCommand("edit.copy");
  RunCommand("edit.pasteshortcut");
  // Dropped on the folder it came from with Alt, it links once more.
  const auto data = MakeFileMime({.paths = {here + "/a.png"}});
  QDropEvent event(QPointF(10, 10), Qt::LinkAction, data.get(), Qt::LeftButton, Qt::AltModifier);
  window.View().drop(&event);
  EXPECT_TRUE(WaitFor([&] { return Files(here).size() == 3; }));
  EXPECT_TRUE(dialogs.IsDone()) << "nothing is asked";
  EXPECT_EQ(Files(here), (QStringList{"a (2).png", "a (3).png", "a.png"}));
  EXPECT_FALSE(QFileInfo(here + "/a.png").isSymLink());
  QFile file(here + "/a.png");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  for (const char* link : {"/a (2).png", "/a (3).png"}) {
    EXPECT_EQ(QFileInfo(here + link).symLinkTarget(), QFileInfo(here + "/a.png").canonicalFilePath()) << link;
  }
}

TEST_F(BrowserFilesTest, ALinkToAFilePastedWhereThatFileIsTakesAFreeNameAndLeavesTheFile) {
  Write(here + "/a.png");
  QFile original(here + "/a.png");
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  original.close();
  ASSERT_TRUE(QFile::link(here + "/a.png", there + "/a.png"));
  BrowserWindow& window = Open(here);
  // Linked, copied or moved back beside the file that it stands for, the link would take that file's place.
  for (const Qt::DropAction action : {Qt::LinkAction, Qt::CopyAction}) {
    const int files = static_cast<int>(Files(here).size());
    const auto data = MakeFileMime({.paths = {there + "/a.png"}});
    QDropEvent event(QPointF(10, 10), action, data.get(), Qt::LeftButton,
                     action == Qt::LinkAction ? Qt::AltModifier : Qt::ControlModifier);
    window.View().drop(&event);
    EXPECT_TRUE(WaitFor([&] { return Files(here).size() == files + 1; })) << action;
  }
  EXPECT_TRUE(dialogs.IsDone()) << "nothing is asked";
  EXPECT_FALSE(QFileInfo(here + "/a.png").isSymLink());
  QFile file(here + "/a.png");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

}  // namespace
}  // namespace skylarq
