#include "viewer/browse/browser.h"

#include <QByteArrayList>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/viewer/browse/browse_test.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/base/job_threads.h"
#include "viewer/browse/browser_window.h"
#include "viewer/browse/folder_model.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/record_options.h"
#include "viewer/files/files.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

class BrowserTest : public ShellTest {
 protected:
  BrowserTest() {
    folder = TempPath("pictures");
    QDir().mkpath(folder);
    StartShell({RegisterBrowser});
  }

  void Write(const QString& name, QSize size, int bits = 24) const {
    ASSERT_TRUE(SaveImageFile(folder + '/' + name, ImageDib::Create(size.width(), size.height(), {bits})));
  }

  BrowserWindow& Open() { return ShowBrowser(*shell, folder); }

  /// The pane of folders, shown, of a shell started anew in `start`; null when it has none.
  QDockWidget* ShowFolderPane(const QString& start) {
    shell->Service<Browser>().Go(start);
    StartShell({RegisterBrowser});
    auto* dock = shell->MainWindow()->findChild<QDockWidget*>("folders");
    if (dock) dock->show();
    return dock;
  }

  /// The tree of the pane of folders, shown in a window of its own size, of a shell started anew in `start`; null when
  /// it has none.
  QTreeView* ShowFolderTree(const QString& start) {
    QDockWidget* dock = ShowFolderPane(start);
    if (!dock) return nullptr;
    QWidget* window = shell->MainWindow();
    window->resize(900, 700);
    window->show();
    return QTest::qWaitForWindowExposed(window) ? dock->findChild<QTreeView*>() : nullptr;
  }

  static QStringList Names(const BrowserWindow& window) {
    QStringList names;
    for (const BrowseItem& item : window.Items()) names << item.FileName();
    return names;
  }

  QString folder;
};

TEST_F(BrowserTest, SortsByEachKeyBothWays) {
  Write("b.png", {30, 10});
  Write("A.png", {10, 40});
  Write("a.jpg", {20, 20});
  Write("B.tif", {40, 5});
  BrowserWindow& window = Open();
  struct Case {
    SortKey key;
    QStringList ascending;
  };
  const Case cases[] = {
      {SortKey::Name, {"A.png", "B.tif", "a.jpg", "b.png"}},
      {SortKey::Size, {"B.tif", "b.png", "A.png", "a.jpg"}},  // equal areas: the narrower first
      {SortKey::Width, {"A.png", "a.jpg", "b.png", "B.tif"}},
      {SortKey::Height, {"B.tif", "b.png", "a.jpg", "A.png"}},
  };
  for (const Case& c : cases) {
    window.SetDescending(false);
    window.SetSort(c.key);
    EXPECT_EQ(Names(window), c.ascending) << int(c.key);
    window.SetDescending(true);
    QStringList reversed(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(Names(window), reversed) << int(c.key);
  }
  window.SetDescending(false);
  window.SetSort(SortKey::Type);
  EXPECT_EQ(Names(window).size(), 4);
}

TEST_F(BrowserTest, ShowsTheThreeStatusTexts) {
  Write("a.png", {64, 48});
  Write("b.png", {64, 48});
  Write("c.png", {10, 10});
  ASSERT_TRUE(QFile::link(folder + "/c.png", folder + "/d.png"));
  BrowserWindow& window = Open();
  ASSERT_EQ(Names(window), (QStringList{"a.png", "b.png", "c.png", "d.png"}));
  TileView& view = window.View();
  view.Select(1);
  emit view.SelectionChanged();
  EXPECT_EQ(StatusText(StatusField::SelectionCount), "2/4");
  EXPECT_EQ(StatusText(StatusField::SelectedFile), "b.png");
  EXPECT_EQ(StatusText(StatusField::LoaderProgress), QString("64 × 48"));
  view.Select(0);
  emit view.SelectionChanged();
  EXPECT_EQ(StatusText(StatusField::SelectionCount), "2 of 4 selected");
  EXPECT_EQ(StatusText(StatusField::SelectedFile), "");
  view.Select(2);
  emit view.SelectionChanged();
  EXPECT_EQ(StatusText(StatusField::LoaderProgress), "") << "sizes differ";
  view.SelectNone();
  view.Select(3);
  emit view.SelectionChanged();
  EXPECT_EQ(StatusText(StatusField::SelectedFile), "d.png --> c.png");
}

TEST_F(BrowserTest, HandsTheFilesOfAJobOverInTileOrder) {
  Write("a.png", {16, 16});
  Write("b.png", {16, 16});
  Write("c.png", {16, 16}, 8);
  ASSERT_TRUE(QFile::link(folder + "/a.png", folder + "/d.png"));
  std::vector<std::pair<JoinJob, QStringList>> jobs;
  shell->Hooks().processFiles = [&](JoinJob job, const QStringList& paths) { jobs.emplace_back(job, paths); };
  BrowserWindow& window = Open();
  TileView& view = window.View();
  const QString a = folder + "/a.png", b = folder + "/b.png", c = folder + "/c.png";

  // None selected: the whole folder, a link by its target.
  RunCommand("browse.hdr");
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0], std::pair(JoinJob::Hdr, QStringList{a, b, c, a}));
  EXPECT_FALSE(shell->Commands().IsEnabled("browse.edf")) << "c.png is grey";

  view.Select(0);
  EXPECT_FALSE(shell->Commands().IsEnabled("browse.stitch")) << "one selected";
  view.Select(3);
  view.Select(1);
  RunCommand("browse.stitch");
  RunCommand("browse.edf");
  ASSERT_EQ(jobs.size(), 3);
  EXPECT_EQ(jobs[1], std::pair(JoinJob::Stitch, QStringList{a, b, a}));
  EXPECT_EQ(jobs[2], std::pair(JoinJob::FocusStack, QStringList{a, b, a}));
}

TEST_F(BrowserTest, ComposesTheSelectedFilesInTheOrderTheyWerePicked) {
  StartShell({RegisterImageView, RegisterFiles, RegisterBrowser});
  for (const char* name : {"a.png", "b.png", "c.png"}) Write(name, {16, 16});
  shell->OpenPath(folder + "/a.png");  // open already: its window is taken, not a second one
  QList<DocumentPtr> composed;
  shell->Hooks().composeImages = [&](const QList<DocumentPtr>& documents) { composed = documents; };
  BrowserWindow& window = Open();
  window.View().Select(2);
  window.View().Select(0);
  window.View().Select(1);
  shell->Commands().Update();
  RunCommand("browse.colorcomposite");
  QStringList names;
  for (const DocumentPtr& document : composed) names << QFileInfo(document->Path()).fileName();
  EXPECT_EQ(names, (QStringList{"c.png", "a.png", "b.png"}));
  EXPECT_EQ(shell->Windows().size(), 4) << "three pictures and the browser";
}

TEST_F(BrowserTest, AColourCompositeStopsAtAFileThatOpensAsVideo) {
  StartShell({RegisterImageView,
              [](Shell& shell) {
                // Stands for a player that takes TIFF files for clips.
                shell.AddOpener({.filters = {{"clip", {"*.tif"}}}, .open = [&shell](const OpenRequest& request) {
                                   shell.OpenImageWindow({.image = Share(ImageDib::Create(16, 16, {24})),
                                                          .path = request.file,
                                                          .kind = FrameKind::Playback});
                                 }});
              },
              RegisterFiles, RegisterBrowser});
  for (const char* name : {"a.png", "b.tif", "c.png"}) Write(name, {16, 16});
  bool composed = false;
  shell->Hooks().composeImages = [&](const QList<DocumentPtr>&) { composed = true; };
  BrowserWindow& window = Open();
  for (const int i : {0, 1, 2}) window.View().Select(i);
  shell->Commands().Update();
  dialogs.Press("OK");
  RunCommand("browse.colorcomposite");
  EXPECT_FALSE(composed);
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_TRUE(dialogs.Messages()[0].startsWith(Tr("ids_errfiletype"))) << dialogs.Messages()[0];
  EXPECT_TRUE(dialogs.Messages()[0].endsWith("/b.tif")) << "names the file";
  EXPECT_EQ(shell->Windows().size(), 3)
      << "the browser and what opened before and with the clip stay; c.png is not opened";
}

TEST_F(BrowserTest, FollowsFilesThatComeGoAndChange) {
  Write("a.png", {20, 20});
  Write("b.png", {20, 20});
  // What a save or a copy killed midway leaves beside its target is no picture.
  for (const char* unfinished : {".0123456789abcdef.tmp", "c.png.part"}) {
    QFile file(folder + '/' + unfinished);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  BrowserWindow& window = Open();
  ASSERT_EQ(Names(window), (QStringList{"a.png", "b.png"}));

  Write("c.png", {20, 20});
  EXPECT_TRUE(WaitFor([&] { return Names(window).contains("c.png"); }));
  ASSERT_TRUE(QFile::remove(folder + "/a.png"));
  EXPECT_TRUE(WaitFor([&] { return !Names(window).contains("a.png"); }));
  ASSERT_TRUE(QFile::rename(folder + "/b.png", folder + "/d.png"));
  EXPECT_TRUE(WaitFor([&] { return Names(window).contains("d.png") && !Names(window).contains("b.png"); }));

  // Rewritten in place, which the watch on the folder need not see.
  const auto size = [&] {
    for (const BrowseItem& item : window.Items()) {
      if (item.FileName() == "c.png" && item.loaded) return item.imageSize;
    }
    return QSize();
  };
  ASSERT_TRUE(WaitFor([&] { return size() == QSize(20, 20); }));
  QThread::msleep(20);
  Write("c.png", {30, 10});
  // Until the new thumbnail comes, the tile shows no picture rather than the old one.
  bool staleShown = false;
  EXPECT_TRUE(WaitFor([&] {
    for (size_t i = 0; i < window.Items().size(); ++i) {
      staleShown = staleShown || (!window.Items()[i].loaded && !window.View().Tiles()[i].large.isNull());
    }
    return size() == QSize(30, 10);
  }));
  EXPECT_FALSE(staleShown);
}

// Refresh lists the folder again where the user was in it; another folder starts at its top.
TEST_F(BrowserTest, ARefreshKeepsThePlaceInTheFolder) {
  const QString other = TempPath("other");
  QDir().mkpath(other);
  for (int i = 0; i < 60; ++i) {
    const QString name = QString("p%1.png").arg(i, 2, 10, QChar('0'));
    Write(name, {20, 20});
    ASSERT_TRUE(QFile::copy(folder + '/' + name, other + '/' + name));
  }
  BrowserWindow& window = Open();
  window.resize(400, 300);
  QScrollBar& bar = *window.View().verticalScrollBar();
  ASSERT_TRUE(WaitFor([&] { return bar.maximum() > 500; }));
  bar.setValue(500);
  RunCommand("browse.refresh");
  ASSERT_TRUE(WaitFor([&] { return !window.IsBusy(); }));
  EXPECT_EQ(bar.value(), 500);
  ShowBrowser(*shell, other);
  EXPECT_EQ(bar.value(), 0);
}

// A link made to point at another file takes that file's thumbnails; the file it pointed at keeps its own.
TEST_F(BrowserTest, ALinkPointedElsewhereLeavesTheCacheOfItsFormerFile) {
  Write("x.png", {20, 20});
  Write("y.png", {30, 10});
  ASSERT_TRUE(QFile::link(folder + "/x.png", folder + "/l.png"));
  BrowserWindow& window = Open();
  const QString cached = shell->Service<Browser>().Cache()->CachePath(QFileInfo(folder + "/x.png").canonicalFilePath());
  ASSERT_TRUE(QFile::exists(cached));
  // Put in place at once, lest a look between the two steps find the link gone.
  ASSERT_TRUE(QFile::link(folder + "/y.png", folder + "/l.new"));
  ASSERT_EQ(
      std::rename(QFile::encodeName(folder + "/l.new").constData(), QFile::encodeName(folder + "/l.png").constData()),
      0);
  const auto linked = [&] {
    for (const BrowseItem& item : window.Items()) {
      if (item.FileName() == "l.png") return item.loaded ? item.imageSize : QSize();
    }
    return QSize();
  };
  EXPECT_TRUE(WaitFor([&] { return linked() == QSize(30, 10); }));
  EXPECT_TRUE(QFile::exists(cached));
}

TEST_F(BrowserTest, GoesBackAndForwardAndRemembersTheFolder) {
  Browser& browser = shell->Service<Browser>();
  const QString other = TempPath("other");
  QDir().mkpath(other);
  browser.Go(folder);
  browser.Go(other);
  EXPECT_TRUE(browser.CanGoBack());
  browser.Back();
  EXPECT_EQ(browser.Folder(), folder);
  browser.Forward();
  EXPECT_EQ(browser.Folder(), other);
  StartShell({RegisterBrowser});
  EXPECT_EQ(shell->Service<Browser>().Folder(), other);
}

TEST_F(BrowserTest, GoesToTheCaptureFolderAndToThatOfAPicture) {
  const QString captures = TempPath("captures");
  settings::kAutoFolder.Set(captures);
  RunCommand("browse.capturefolder");
  EXPECT_EQ(shell->Service<Browser>().Folder(), captures);
  EXPECT_TRUE(QFileInfo(captures).isDir());

  StartShell({RegisterImageView, RegisterBrowser});
  Write("a.png", {8, 8});
  shell->OpenImageWindow({.image = Share(ImageDib::Create(8, 8, {24})), .path = folder + "/a.png"});
  RunCommand("file.browsefolder");
  EXPECT_EQ(shell->Service<Browser>().Folder(), folder);
  ASSERT_TRUE(shell->ActiveWindowAs<BrowserWindow>());
  EXPECT_TRUE(WaitFor([&] { return shell->ActiveWindowAs<BrowserWindow>()->Items().size() == 1; }));
}

TEST_F(BrowserTest, MakesTheCaptureFolderThatItOpens) {
  const QString captures = TempPath("captures");
  settings::kAutoFolder.Set(captures);
  QTextBrowser desktop;  // stands in for the desktop's program, which is handed what is opened
  QDesktopServices::setUrlHandler("file", &desktop, "setSource");
  RunCommand("browse.explorecapture");
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(desktop.source(), QUrl::fromLocalFile(captures));
  EXPECT_TRUE(QFileInfo(captures).isDir());
}

// Each button that goes to a folder tells which in its tip; pointing at it makes no folder.
TEST_F(BrowserTest, TheFolderButtonsNameTheirFolderWithoutMakingIt) {
  const QString captures = TempPath("captures");
  const QString records = TempPath("records");
  settings::kAutoFolder.Set(captures);
  settings::kMicroRecordFolder.Set(records);
  QDockWidget* dock = ShowFolderPane(folder);
  ASSERT_TRUE(dock);
  const auto tip = [&](const char* id) {
    for (QToolBar* bar : dock->findChildren<QToolBar*>()) {
      if (QWidget* button = bar->widgetForAction(shell->Commands().Action(id))) {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(button, &event);
        return QToolTip::text();
      }
    }
    return QString("no button");
  };
  EXPECT_EQ(tip("browse.capturefolder"), Tr("ids_browse") + ' ' + captures);
  EXPECT_EQ(tip("browse.explorecapture"), Tr("ids_open") + ' ' + captures);
  EXPECT_TRUE(tip("browse.explorerecord").startsWith(Tr("ids_open") + ' ' + records));
  EXPECT_EQ(tip("browse.back"), Tr("ids_back")) << "a button of no folder keeps its own tip";
  EXPECT_FALSE(QFileInfo::exists(captures));
  EXPECT_FALSE(QFileInfo::exists(records));
}

TEST_F(BrowserTest, OpensWithThePaneOfFoldersToChooseOneBy) {
  auto* dock = shell->MainWindow()->findChild<QDockWidget*>("folders");
  ASSERT_TRUE(dock);
  dock->hide();
  RunCommand("browse.show");
  QCoreApplication::processEvents();
  EXPECT_TRUE(dock->isVisibleTo(shell->MainWindow()));

  dock->hide();
  RunCommand("browse.show");
  QCoreApplication::processEvents();
  EXPECT_FALSE(dock->isVisibleTo(shell->MainWindow()))
      << "a browser already open keeps the panes as the user left them";
}

/// The rows below a row of the model, by name.
QString RowNames(const FolderModel& model, const QModelIndex& at) {
  QStringList names;
  for (int row = 0; row < model.rowCount(at); ++row) names << model.index(row, 0, at).data().toString();
  return names.join(' ');
}

/// Whether the model has read the folder and those on the way to it that it was reading, waiting for them.
bool Settled(const FolderModel& model, const QModelIndex& at) {
  return WaitFor([&] {
    for (QModelIndex on = at; on.isValid(); on = on.parent()) {
      if (model.IsReading(on)) return false;
    }
    return true;
  });
}

TEST_F(BrowserTest, TheFolderPaneShowsTheRememberedFolderAmongMany) {
  // In a folder of its own, outside the temporary one that other programs keep changing: the model reads a changed
  // folder again before those it has yet to list, and a busy parent's readings would come first for as long as it is
  // busy. They would also hide a pane that lists nothing until some folder on the way changes.
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString many = quiet.filePath("many");
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(QDir().mkpath(many + QString("/f%1").arg(i, 3, 10, QChar('0'))));
  const QString remembered = many + "/f250";
  QDockWidget* dock = ShowFolderPane(remembered);
  ASSERT_TRUE(dock);
  auto* tree = dock->findChild<QTreeView*>();
  ASSERT_TRUE(tree);
  // Its row, that is: so far down, its name may start beyond the pane's width.
  const auto shown = [tree] {
    const QRect place = tree->visualRect(tree->currentIndex());
    return place.height() > 0 && place.top() >= 0 && place.bottom() < tree->viewport()->height();
  };
  auto* model = static_cast<FolderModel*>(tree->model());
  ASSERT_TRUE(WaitFor([&] { return model->rowCount(model->index(many)) == 400; })) << "every sibling is listed";
  EXPECT_EQ(model->filePath(tree->currentIndex()), remembered);
  EXPECT_TRUE(WaitFor(shown));
  // Nothing read or sorted later moves it away.
  QTest::qWait(500);
  EXPECT_TRUE(shown());
}

// The folder it was sent to stays whole in sight as the pane takes another size before the user takes it in hand, as
// when it comes forward from behind another pane, where it was laid out at the size that pane left it.
TEST_F(BrowserTest, TheFolderPaneKeepsTheFolderInSightAsItsSizeChanges) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString many = quiet.filePath("many");
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(QDir().mkpath(many + QString("/f%1").arg(i, 3, 10, QChar('0'))));
  QTreeView* tree = ShowFolderTree(quiet.path());
  ASSERT_TRUE(tree);
  QWidget* window = shell->MainWindow();
  shell->Service<Browser>().Go(many + "/f250");
  const auto whole = [tree] {
    const QRect place = tree->visualRect(tree->currentIndex());
    return place.height() > 0 && place.top() >= 0 && place.bottom() < tree->viewport()->height();
  };
  ASSERT_TRUE(WaitFor(whole));
  for (const int height : {400, 300}) {
    SCOPED_TRACE(height);
    const int before = tree->viewport()->height();
    window->resize(900, height);
    ASSERT_TRUE(WaitFor([&] { return tree->viewport()->height() < before; }));
    EXPECT_TRUE(WaitFor(whole)) << tree->visualRect(tree->currentIndex()).top() << " in " << tree->viewport()->height();
  }
}

// The tree holds the folders alone, and folders that come and go in one shown open come and go in it by themselves.
TEST_F(BrowserTest, TheFolderPaneFollowsFoldersThatComeAndGo) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString shown = quiet.filePath("shown");
  for (const char* sub : {"b", "d", "N10", "n9"}) ASSERT_TRUE(QDir().mkpath(shown + '/' + sub));
  // A file is never a row.
  ASSERT_TRUE(SaveImageFile(shown + "/c.png", ImageDib::Create(8, 8, {24})));
  QDockWidget* dock = ShowFolderPane(shown);
  ASSERT_TRUE(dock);
  auto* tree = dock->findChild<QTreeView*>();
  ASSERT_TRUE(tree);
  auto* model = static_cast<FolderModel*>(tree->model());
  const QModelIndex at = model->index(shown);
  ASSERT_TRUE(at.isValid());
  EXPECT_EQ(model->filePath(tree->currentIndex()), shown);
  tree->expand(at);
  ASSERT_TRUE(Settled(*model, at));
  const auto names = [&] {
    QStringList list;
    for (int row = 0; row < model->rowCount(at); ++row) list << model->index(row, 0, at).data().toString();
    return list;
  };
  EXPECT_EQ(names(), QStringList({"b", "d", "n9", "N10"})) << "in the order people count, whatever the case";
  const QModelIndex empty = model->index(shown + "/b");
  QList<QModelIndex> told;
  const QObject listening;
  QObject::connect(model, &QAbstractItemModel::dataChanged, &listening,
                   [&](const QModelIndex& first, const QModelIndex&) { told << first; });
  tree->expand(empty);
  ASSERT_TRUE(Settled(*model, empty));
  EXPECT_FALSE(model->hasChildren(empty)) << "an empty folder, once read, has no branch";
  EXPECT_TRUE(told.contains(empty)) << "and the tree, which asks again only when told, draws none";

  ASSERT_TRUE(QDir().mkpath(shown + "/a"));
  ASSERT_TRUE(QDir().mkpath(shown + "/c"));
  ASSERT_TRUE(QDir(shown + "/d").removeRecursively());
  EXPECT_TRUE(WaitFor([&] { return names() == QStringList({"a", "b", "c", "n9", "N10"}); })) << names().join(' ');
  EXPECT_EQ(model->filePath(tree->currentIndex()), shown) << "the current folder stays chosen";
  EXPECT_FALSE(model->index(shown + "/d").isValid());
  EXPECT_FALSE(model->index(shown + "/c.png").isValid());
}

// A folder shown open that is taken away and made again, as a capture folder emptied by hand, is followed again.
TEST_F(BrowserTest, TheFolderPaneFollowsAFolderMadeAgainWhileShownOpen) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString again = quiet.filePath("again");
  ASSERT_TRUE(QDir().mkpath(again + "/first"));
  FolderModel model;
  const QModelIndex top = model.index(quiet.path());
  model.SetOpen(top, true);
  const auto names = [&] {
    QStringList list;
    const QModelIndex at = model.index(again);
    for (int row = 0; row < model.rowCount(at); ++row) list << model.index(row, 0, at).data().toString();
    return list.join(' ');
  };
  model.SetOpen(model.index(again), true);
  model.fetchMore(model.index(again));
  ASSERT_TRUE(WaitFor([&] { return names() == "first"; })) << names().toStdString();
  ASSERT_TRUE(QDir(again).removeRecursively());
  ASSERT_TRUE(QDir().mkpath(again + "/second"));
  ASSERT_TRUE(WaitFor([&] { return names() == "second"; })) << names().toStdString();
  ASSERT_TRUE(QDir().mkpath(again + "/third"));
  EXPECT_TRUE(WaitFor([&] { return names() == "second third"; })) << names().toStdString();
}

// In a language with letters of its own, they go where its speakers look for them; the counting order stays.
TEST_F(BrowserTest, TheFolderPaneListsFoldersInTheOrderOfTheUsersLanguage) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  for (const char* sub : {"Zoo", "Été", "N10", "n9", "d", "Ärzte", "b"}) {
    ASSERT_TRUE(QDir().mkpath(quiet.filePath(QString::fromUtf8(sub))));
  }
  const QLocale before;
  struct Case {
    QLocale::Language language;
    const char* order;
  };
  for (const Case& c :
       {Case{QLocale::French, "Ärzte b d Été n9 N10 Zoo"}, Case{QLocale::C, "b d n9 N10 Zoo Ärzte Été"}}) {
    SCOPED_TRACE(c.order);
    QLocale::setDefault(QLocale(c.language));
    FolderModel model;
    const QModelIndex at = model.index(quiet.path());
    ASSERT_TRUE(at.isValid());
    model.fetchMore(at);
    ASSERT_TRUE(Settled(model, at));
    QStringList names;
    for (int row = 0; row < model.rowCount(at); ++row) names << model.index(row, 0, at).data().toString();
    EXPECT_EQ(names.join(' '), QString::fromUtf8(c.order));
  }
  QLocale::setDefault(before);
}

// A folder of thousands comes in as one insertion, and so do folders made side by side in it: the tree lays its rows
// out again after each insertion.
TEST_F(BrowserTest, TheFolderPaneTakesInAFolderOfThousandsAtOnce) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const auto name = [](int i) { return QString("f%1").arg(i, 4, 10, QChar('0')); };
  for (int i = 0; i < 3000; i += 2) ASSERT_TRUE(QDir().mkpath(quiet.filePath(name(i))));
  FolderModel model;
  const QModelIndex at = model.index(quiet.path());
  ASSERT_TRUE(at.isValid());
  QList<std::pair<int, int>> inserted;
  // Those of the folders on the way come too, as they are read.
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                   [&](const QModelIndex& above, int first, int last) {
                     if (model.filePath(above) == quiet.path()) inserted.append({first, last});
                   });
  model.fetchMore(at);
  ASSERT_TRUE(Settled(model, at));
  EXPECT_EQ(model.rowCount(at), 1500);
  EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{0, 0}, {0, 1499}})) << "the row that tells it is read, then all";

  inserted.clear();
  for (int i : {1, 3, 5, 2999}) ASSERT_TRUE(QDir().mkpath(quiet.filePath(name(i))));
  model.SetOpen(at, true);
  ASSERT_TRUE(Settled(model, at));
  EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{1, 1}, {3, 3}, {5, 5}, {1503, 1503}}));
  ASSERT_TRUE(QDir().mkpath(quiet.filePath("f1000a")));
  ASSERT_TRUE(QDir().mkpath(quiet.filePath("f1000b")));
  inserted.clear();
  model.SetOpen(at, true);
  ASSERT_TRUE(Settled(model, at));
  EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{504, 505}}));
  ASSERT_EQ(model.rowCount(at), 1506);
  EXPECT_EQ(model.index(503, 0, at).data().toString(), "f1000");
  EXPECT_EQ(model.index(504, 0, at).data().toString(), "f1000a");
  EXPECT_EQ(model.index(1505, 0, at).data().toString(), "f2999");
  model.SetOpen(at, false);
}

/// Holds the listings of the folders it is told of until it is told to let them go, as a slow share would, and counts
/// the listings of each folder, and how many of them ran at once.
class HeldListings {
 public:
  static HeldListings& Now() {
    static HeldListings held;
    return held;
  }

  static std::optional<QStringList> List(const QString& folder) {
    HeldListings& held = Now();
    {
      std::unique_lock lock(held.mutex_);
      ++held.started_[folder];
      held.most_[folder] = std::max(held.most_[folder], ++held.running_[folder]);
      held.released_.wait(lock, [&] { return !held.folders_.contains(folder); });
    }
    std::optional<QStringList> names = ListSubfolders(folder);
    const std::scoped_lock lock(held.mutex_);
    --held.running_[folder];
    return names;
  }

  void Hold(const QStringList& folders) {
    const std::scoped_lock lock(mutex_);
    folders_ = QSet<QString>(folders.begin(), folders.end());
  }
  void Release() {
    {
      const std::scoped_lock lock(mutex_);
      folders_.clear();
    }
    released_.notify_all();
  }
  int Started(const QString& folder) {
    const std::scoped_lock lock(mutex_);
    return started_.value(folder);
  }
  int Most(const QString& folder) {
    const std::scoped_lock lock(mutex_);
    return most_.value(folder);
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  QSet<QString> folders_;
  QHash<QString, int> started_;
  QHash<QString, int> running_;
  QHash<QString, int> most_;
};

/// Lets every reading that was held go, and takes in what came back of them.
void ReleaseAndTakeIn() {
  HeldListings::Now().Release();
  BackgroundThreads().WaitForDone();
  QCoreApplication::sendPostedEvents();
}

// A folder is read on a background thread, once at a time; meanwhile it says so, and the tree can still be expanded,
// chosen in and sent to the browser's folder, whose rows the listing keeps when it comes.
TEST_F(BrowserTest, TheFolderPaneReadsAFolderWithoutHoldingTheWindowUp) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString top = quiet.path();
  for (const char* sub : {"/a", "/b/inner", "/c"}) ASSERT_TRUE(QDir().mkpath(top + sub));
  FolderModel model(nullptr, HeldListings::List);
  QTreeView tree;
  tree.setModel(&model);
  HeldListings::Now().Hold({top, top + "/b"});
  const QModelIndex at = model.index(top);
  ASSERT_TRUE(at.isValid());
  tree.expand(at);
  model.fetchMore(at);
  model.SetOpen(at, true);
  EXPECT_EQ(RowNames(model, at), "\u2026") << "a folder being read says so";
  EXPECT_TRUE(model.IsReading(at));
  EXPECT_FALSE(model.canFetchMore(at));
  const QModelIndex busy = model.index(0, 0, at);
  EXPECT_EQ(model.flags(busy), Qt::NoItemFlags) << "and that row is no folder to choose";
  EXPECT_EQ(model.filePath(busy), QString());
  EXPECT_FALSE(model.hasChildren(busy));

  // The browser goes to a folder in it meanwhile: it is reached by its own entry, and chosen.
  const QModelIndex b = model.index(top + "/b");
  ASSERT_TRUE(b.isValid());
  EXPECT_EQ(RowNames(model, at), "b \u2026");
  tree.setCurrentIndex(b);
  tree.expand(b);
  model.SetOpen(b, true);  // as the pane does
  EXPECT_EQ(RowNames(model, b), "\u2026");
  HeldListings::Now().Release();
  ASSERT_TRUE(Settled(model, model.index(top + "/b/inner")));
  EXPECT_EQ(RowNames(model, at), "a b c");
  EXPECT_EQ(RowNames(model, model.index(top + "/b")), "inner");
  EXPECT_EQ(model.filePath(tree.currentIndex()), top + "/b") << "the row gone to is the one that stays";
  EXPECT_EQ(HeldListings::Now().Started(top), 1) << "asked three times, read once";
  EXPECT_EQ(HeldListings::Now().Most(top + "/b"), 1);
  model.SetOpen(model.index(top + "/b"), false);
  model.SetOpen(at, false);
}

// A reading that comes back for a folder taken away, renamed, closed or made again meanwhile is dropped, and leaves the
// folder to be read as it is opened next.
TEST_F(BrowserTest, TheFolderPaneDropsAReadingOfAFolderThatChangedMeanwhile) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString top = quiet.path();
  for (const char* sub : {"/gone/x", "/renamed/x", "/closed/x", "/again/x"}) ASSERT_TRUE(QDir().mkpath(top + sub));
  FolderModel model(nullptr, HeldListings::List);
  const QModelIndex at = model.index(top);
  model.fetchMore(at);
  ASSERT_TRUE(Settled(model, at));
  ASSERT_EQ(RowNames(model, at), "again closed gone renamed");
  const QStringList held{top + "/gone", top + "/renamed", top + "/closed", top + "/again"};
  HeldListings::Now().Hold(held);
  for (const QString& folder : held) model.fetchMore(model.index(folder));
  model.SetOpen(model.index(top + "/closed"), false);
  EXPECT_EQ(RowNames(model, model.index(top + "/closed")), "") << "closed, it no longer says it is read";
  ASSERT_TRUE(QDir(top + "/gone").removeRecursively());
  ASSERT_TRUE(QDir().rename(top + "/renamed", top + "/moved"));
  ASSERT_TRUE(QDir(top + "/again").removeRecursively());
  model.SetOpen(at, true);
  ASSERT_TRUE(Settled(model, at));
  ASSERT_EQ(RowNames(model, at), "closed moved");
  ASSERT_TRUE(QDir().mkpath(top + "/again/y"));
  model.SetOpen(at, true);
  ASSERT_TRUE(Settled(model, at));
  ASSERT_EQ(RowNames(model, at), "again closed moved");

  ReleaseAndTakeIn();
  EXPECT_EQ(RowNames(model, at), "again closed moved");
  for (const char* folder : {"/again", "/closed", "/moved"}) {
    SCOPED_TRACE(folder);
    const QModelIndex row = model.index(top + folder);
    EXPECT_EQ(RowNames(model, row), "");
    EXPECT_TRUE(model.canFetchMore(row)) << "not read yet";
    model.fetchMore(row);
    ASSERT_TRUE(Settled(model, row));
  }
  EXPECT_EQ(RowNames(model, model.index(top + "/again")), "y");
  EXPECT_EQ(RowNames(model, model.index(top + "/closed")), "x");
  model.SetOpen(at, false);
}

// The tree measures the names near those in sight as it lays them out: one far down, scrolled into sight later, widens
// the column so that it shows whole.
TEST_F(BrowserTest, TheFolderPaneShowsWholeALongNameScrolledIntoSight) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString many = quiet.filePath("many");
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(QDir().mkpath(many + QString("/f%1").arg(i, 4, 10, QChar('0'))));
  const QString longest = "zz a folder whose name is far longer than any other in it";
  ASSERT_TRUE(QDir().mkpath(many + '/' + longest));
  QTreeView* tree = ShowFolderTree(many + "/f0000");
  ASSERT_TRUE(tree);
  auto* model = static_cast<FolderModel*>(tree->model());
  ASSERT_TRUE(WaitFor([&] { return model->rowCount(model->index(many)) == 1501; }));
  const QModelIndex last = model->index(many + '/' + longest);
  const auto whole = [&] { return tree->visualRect(last).width() >= tree->sizeHintForIndex(last).width(); };
  QCoreApplication::processEvents();
  ASSERT_FALSE(whole()) << "laid out far above it, the column is narrower than it";
  tree->scrollTo(last);
  EXPECT_TRUE(WaitFor(whole)) << tree->visualRect(last).width() << " for " << tree->sizeHintForIndex(last).width();
}

TEST_F(BrowserTest, TheFolderPaneScrollsSidewaysToADeepFolder) {
  constexpr int kNarrowPane = 160;
  constexpr int kLevels = 12;
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  QString deep = quiet.path();
  for (int level = 0; level < kLevels; ++level) deep += QString("/level %1").arg(level);
  ASSERT_TRUE(QDir().mkpath(deep));
  QDockWidget* dock = ShowFolderPane(deep);
  ASSERT_TRUE(dock);
  dock->setMaximumWidth(kNarrowPane);
  auto* tree = dock->findChild<QTreeView*>();
  ASSERT_TRUE(tree);
  auto* model = static_cast<FolderModel*>(tree->model());
  const auto shown = [tree] {
    const QRect place = tree->visualRect(tree->currentIndex());
    return place.isValid() && tree->viewport()->rect().contains(place.topLeft());
  };
  ASSERT_TRUE(WaitFor([&] { return model->filePath(tree->currentIndex()) == deep && shown(); }))
      << "its name starts within the pane";
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);

  // Scrolled back to the left, it comes into sight again when the browser goes to it.
  tree->horizontalScrollBar()->setValue(0);
  ASSERT_FALSE(shown());
  tree->setCurrentIndex(model->index(deep).parent());
  shell->Service<Browser>().Go(deep);
  EXPECT_TRUE(WaitFor(shown));
}

TEST_F(BrowserTest, TheFolderPaneStaysWhereTheUserTakesIt) {
  constexpr int kWidePane = 700;
  // The pane brings the remembered folder into sight among many; then the user acts while folders are still read.
  struct Case {
    const char* act;
    std::function<void(QTreeView&, const QString& many)> user;
    std::function<void(const QString& many)> others;
    bool readsCurrent;  ///< whether the reading that follows is of the folder the user chose, else of `many`
    int folders;        ///< how many folders it then holds
  };
  const Case cases[] = {
      {"clicks a folder and expands it",
       [](QTreeView& tree, const QString&) {
         const QModelIndex row =
             tree.indexAt(QPoint(tree.visualRect(tree.currentIndex()).left() + 1, 2 * tree.sizeHintForRow(0)));
         ASSERT_TRUE(row.isValid());
         QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(row).center());
         ASSERT_TRUE(QDir().mkpath(static_cast<const FolderModel*>(tree.model())->filePath(row) + "/inner"));
         tree.expand(row);
       },
       {},
       true,
       1},
      {"scrolls a little while another program adds folders",
       [](QTreeView& tree, const QString&) {
         tree.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
       },
       [](const QString& many) {
         for (int i = 0; i < 100; ++i) ASSERT_TRUE(QDir().mkpath(many + QString("/e%1").arg(i, 3, 10, QChar('0'))));
       },
       false, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.act);
    const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
    ASSERT_TRUE(quiet.isValid());
    const QString many = quiet.filePath("many");
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(QDir().mkpath(many + QString("/f%1").arg(i, 3, 10, QChar('0'))));
    QDockWidget* dock = ShowFolderPane(many + "/f250");
    ASSERT_TRUE(dock);
    // Wide enough for the rows so far down to be clicked.
    dock->setMinimumWidth(kWidePane);
    auto* tree = dock->findChild<QTreeView*>();
    ASSERT_TRUE(tree);
    auto* model = static_cast<FolderModel*>(tree->model());
    ASSERT_TRUE(WaitFor([&] { return model->rowCount(model->index(many)) == 400; }));
    QTest::qWait(200);
    ASSERT_GT(tree->verticalScrollBar()->value(), 0) << "the remembered folder is far down";

    c.user(*tree, many);
    const QString current = model->filePath(tree->currentIndex());
    const int position = tree->verticalScrollBar()->value();
    if (c.others) c.others(many);
    const QString read = c.readsCurrent ? current : many;
    EXPECT_TRUE(WaitFor([&] { return model->rowCount(model->index(read)) == c.folders; }));
    QTest::qWait(200);
    EXPECT_EQ(tree->verticalScrollBar()->value(), position) << "the tree stays under the pointer";
    EXPECT_EQ(model->filePath(tree->currentIndex()), current);
  }
}

/// Lists subfolders, but cannot list a folder while a file of its name with ".locked" lies beside it, as one that can
/// be entered and not listed: the tests run as root, who lists every folder.
std::optional<QStringList> SubfoldersUnlessLocked(const QString& folder) {
  if (QFile::exists(folder + ".locked")) return std::nullopt;
  return ListSubfolders(folder);
}

// On a shared server, a folder that can be entered but not listed still leads to the folders below it that the user
// goes to, which are the only ones it shows, and those only as long as they are there.
TEST_F(BrowserTest, TheFolderPaneReachesFoldersBelowOneThatCannotBeListed) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString lab = quiet.filePath("lab");
  for (const char* sub : {"/zoe/2027", "/bob", "/N10", "/n9", "/.hidden"}) ASSERT_TRUE(QDir().mkpath(lab + sub));
  ASSERT_TRUE(QFile(lab + "/notes.txt").open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile(lab + ".locked").open(QIODevice::WriteOnly));
  FolderModel model(nullptr, SubfoldersUnlessLocked);

  const QModelIndex deep = model.index(lab + "/zoe/2027");
  ASSERT_TRUE(deep.isValid());
  ASSERT_TRUE(Settled(model, deep));
  EXPECT_EQ(model.filePath(deep), lab + "/zoe/2027");
  EXPECT_EQ(RowNames(model, model.index(quiet.path())), "lab");
  EXPECT_EQ(RowNames(model, model.index(lab)), "zoe");
  EXPECT_EQ(model.filePath(model.index(lab + "/zoe")), lab + "/zoe") << "the same row, not a second one";
  EXPECT_EQ(RowNames(model, model.index(lab)), "zoe");
  EXPECT_FALSE(model.index(lab + "/ann").isValid()) << "a folder that is not there";
  EXPECT_FALSE(model.index(lab + "/notes.txt").isValid()) << "a file";
  EXPECT_FALSE(model.index(lab + "/.hidden").isValid()) << "a hidden folder, which a listing leaves out too";
  for (const char* sub : {"n9", "bob", "N10"}) ASSERT_TRUE(model.index(lab + '/' + sub).isValid()) << sub;
  EXPECT_EQ(RowNames(model, model.index(lab)), "bob n9 N10 zoe") << "in the order of the rows that a listing gives";

  // It cannot be watched: it is checked again as it is shown open, as one of the folders known in it is gone to,
  // and as the pane is shown, and keeps the folders known in it while they are there.
  for (QModelIndex on = model.index(lab); on.isValid(); on = on.parent()) model.SetOpen(on, true);
  ASSERT_TRUE(Settled(model, model.index(lab)));
  struct Check {
    const char* gone;
    std::function<void()> check;
    const char* left;
  };
  const Check checks[] = {
      {"bob", [&] { model.SetOpen(model.index(lab), true); }, "n9 N10 zoe"},
      {"n9", [&] { ASSERT_TRUE(model.index(lab + "/zoe").isValid()); }, "N10 zoe"},
      {"N10", [&] { model.CheckUnlisted(); }, "zoe"},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.gone);
    ASSERT_TRUE(QDir(lab + '/' + c.gone).removeRecursively());
    c.check();
    ASSERT_TRUE(Settled(model, model.index(lab)));
    EXPECT_EQ(RowNames(model, model.index(lab)), c.left);
  }
  EXPECT_TRUE(model.hasChildren(model.index(lab)));
  model.SetOpen(model.index(lab), false);

  // Once it can be listed, it is listed whole.
  ASSERT_TRUE(QDir().mkpath(lab + "/amy"));
  ASSERT_TRUE(QFile::remove(lab + ".locked"));
  model.SetOpen(model.index(lab), true);
  ASSERT_TRUE(Settled(model, model.index(lab)));
  EXPECT_EQ(RowNames(model, model.index(lab)), "amy zoe");
  model.SetOpen(model.index(lab), false);
}

#ifndef _WIN32
// A folder whose name is not text in the system's encoding cannot be named by a path, and is left out, its siblings
// listed as ever; a link to a folder above is a folder like another, read only as far as it is opened.
TEST_F(BrowserTest, TheFolderPaneLeavesOutNamesItCannotReadAndFollowsALoopOneLevelAtATime) {
  const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
  ASSERT_TRUE(quiet.isValid());
  const QString odd = quiet.filePath("odd");
  ASSERT_TRUE(QDir().mkpath(odd + "/ok"));
  const QByteArrayList unreadable{QFile::encodeName(odd) + "/bad\xff", QFile::encodeName(odd) + "/caf\xe9"};
  // Taken away by their bytes: the temporary folder, which goes by names, cannot see them to take them away.
  const std::unique_ptr<const QByteArrayList, void (*)(const QByteArrayList*)> remove(
      &unreadable, [](const auto* paths) {
        for (const QByteArray& path : *paths) ::rmdir(path.constData());
      });
  for (const QByteArray& path : unreadable) ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
  ASSERT_TRUE(QFile::link("..", odd + "/ok/up"));
  FolderModel model;
  const QModelIndex at = model.index(odd);
  ASSERT_TRUE(at.isValid());
  model.fetchMore(at);
  ASSERT_TRUE(Settled(model, at));
  EXPECT_EQ(RowNames(model, at), "ok");
  EXPECT_FALSE(model.index(odd + "/bad\uFFFD").isValid());

  const QString loop = odd + "/ok/up/ok/up/ok";
  const QModelIndex deep = model.index(loop);
  ASSERT_TRUE(deep.isValid());
  ASSERT_TRUE(Settled(model, deep));
  EXPECT_EQ(model.filePath(deep), loop);
  EXPECT_EQ(RowNames(model, model.index(odd + "/ok/up")), "ok");
  EXPECT_TRUE(model.canFetchMore(deep)) << "nothing below it read before it is opened";
  model.fetchMore(deep);
  ASSERT_TRUE(Settled(model, deep));
  EXPECT_EQ(RowNames(model, deep), "up");
  EXPECT_TRUE(model.canFetchMore(model.index(0, 0, deep)));
}
#endif

// A folder that is chosen, or one on the way to it, that is taken away or renamed leaves the pane and the browser on
// the folder it was in, not on one beside it; a folder beside it that goes leaves the choice where it is. A browser
// sent on to a folder that the tree does not hold stays there.
TEST_F(BrowserTest, TheFolderPaneGoesUpFromAFolderTakenAway) {
  struct Case {
    const char* change;
    std::function<bool(const QString& top)> act;
    const char* chosen;             ///< below the top folder, after the change
    const char* browsed = nullptr;  ///< where the browser is sent before the change, and stays; else it is `chosen`
  };
  const Case cases[] = {
      {"the folder chosen is taken away", [](const QString& top) { return QDir(top + "/a/b/c").removeRecursively(); },
       "/a/b"},
      {"the folder chosen is renamed", [](const QString& top) { return QDir().rename(top + "/a/b/c", top + "/a/b/e"); },
       "/a/b"},
      {"a folder on the way is renamed", [](const QString& top) { return QDir().rename(top + "/a/b", top + "/a/f"); },
       "/a"},
      {"a folder beside it is taken away", [](const QString& top) { return QDir(top + "/a/b/d").removeRecursively(); },
       "/a/b/c"},
      {"the folder chosen is taken away once the browser is in a hidden one",
       [](const QString& top) { return QDir(top + "/a/b/c").removeRecursively(); }, "/a/b", "/a/.hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const QTemporaryDir quiet(QDir::current().filePath("folders-XXXXXX"));
    ASSERT_TRUE(quiet.isValid());
    const QString top = quiet.path();
    for (const char* sub : {"/a/b/c/inner", "/a/b/b2", "/a/b/d", "/a/a2", "/a/g", "/a/.hidden"})
      ASSERT_TRUE(QDir().mkpath(top + sub));
    QDockWidget* dock = ShowFolderPane(top + "/a/b/c");
    ASSERT_TRUE(dock);
    auto* tree = dock->findChild<QTreeView*>();
    ASSERT_TRUE(tree);
    auto* model = static_cast<FolderModel*>(tree->model());
    const auto chosen = [&] { return model->filePath(tree->currentIndex()); };
    ASSERT_EQ(chosen(), top + "/a/b/c");
    tree->expand(tree->currentIndex());
    const QString browsed = top + (c.browsed ? c.browsed : c.chosen);
    if (c.browsed) {
      shell->Service<Browser>().Go(browsed);
      ASSERT_EQ(chosen(), top + "/a/b/c") << "the tree has no row of it";
    }
    ASSERT_TRUE(c.act(top));
    const QString expected = top + c.chosen;
    EXPECT_TRUE(
        WaitFor([&] { return !model->index(top + "/a/b/d").isValid() || !model->index(top + "/a/b/c").isValid(); }));
    EXPECT_TRUE(WaitFor([&] { return chosen() == expected; })) << chosen().toStdString();
    QTest::qWait(400);
    EXPECT_EQ(chosen(), expected);
    EXPECT_EQ(shell->Service<Browser>().Folder(), browsed);
  }
}

/// Lists a folder, but throws while a file of its name with ".broken" lies beside it, where the watch on the folder
/// does not see it come.
std::optional<std::vector<BrowseItem>> ListUnlessBroken(const QString& folder) {
  if (QFile::exists(folder + ".broken")) throw std::length_error("too many");
  return ListFolder(folder);
}

/// Lists a folder, but cannot read it while a file of its name with ".locked" lies beside it, as one without
/// permission: the tests run as root, who reads every folder.
std::optional<std::vector<BrowseItem>> ListUnlessLocked(const QString& folder) {
  if (QFile::exists(folder + ".locked")) return std::nullopt;
  return ListFolder(folder);
}

TEST_F(BrowserTest, AFolderThatCannotBeListedSaysSoAndIsListedOnceItCan) {
  Write("a.png", {20, 20});
  const QString other = TempPath("other");
  ASSERT_TRUE(QDir().mkpath(other));
  ASSERT_TRUE(SaveImageFile(other + "/b.png", ImageDib::Create(20, 20, {24})));
  BrowserWindow window(*shell, shell->Service<Browser>().Cache(), ListUnlessBroken);
  const auto listed = [&](const QStringList& names) {
    return WaitFor([&] { return !window.IsBusy() && Names(window) == names; });
  };
  const auto told = [&] { return window.Status(StatusField::LoaderProgress).text == Tr("ids_browselistfailed"); };
  window.SetFolder(folder);
  ASSERT_TRUE(listed({"a.png"}));
  EXPECT_FALSE(told());

  // Refreshed, the folder keeps what it showed; another folder shows nothing of it. Either way the status says why.
  dialogs.Press("OK");  // the work in the background that failed, told once
  WriteTempFile("pictures.broken", "");
  window.Refresh();
  EXPECT_TRUE(listed({"a.png"}));
  EXPECT_TRUE(told());
  WriteTempFile("other.broken", "");
  window.SetFolder(other);
  EXPECT_TRUE(listed({}));
  EXPECT_TRUE(told());
  EXPECT_TRUE(dialogs.IsDone());

  // The next look lists it whole, as a first visit would.
  ASSERT_TRUE(QFile::remove(other + ".broken"));
  window.CheckDisk();
  EXPECT_TRUE(listed({"b.png"}));
  EXPECT_FALSE(told());
}

// A folder that cannot be read says so as one that cannot be listed, at a refresh or at a look at the disk, without
// a message of work that failed, and keeps what it showed; once it can be read it is listed again.
TEST_F(BrowserTest, AFolderThatCannotBeReadSaysSoAndKeepsWhatItShowed) {
  Write("a.png", {20, 20});
  BrowserWindow window(*shell, shell->Service<Browser>().Cache(), ListUnlessLocked);
  const auto listed = [&](const QStringList& names) {
    return WaitFor([&] { return !window.IsBusy() && Names(window) == names; });
  };
  const auto told = [&] { return window.Status(StatusField::LoaderProgress).text == Tr("ids_browselistfailed"); };
  const QString locked = TempPath("pictures.locked");
  window.SetFolder(folder);
  ASSERT_TRUE(listed({"a.png"}));
  for (const bool refreshed : {true, false}) {
    WriteTempFile("pictures.locked", "");
    if (refreshed) {
      window.Refresh();
    } else {
      window.CheckDisk();
    }
    EXPECT_TRUE(WaitFor(told)) << refreshed;
    EXPECT_TRUE(listed({"a.png"})) << refreshed;
    ASSERT_TRUE(QFile::remove(locked));
    Write("b.png", {20, 20});
    window.CheckDisk();
    EXPECT_TRUE(listed({"a.png", "b.png"})) << refreshed;
    EXPECT_FALSE(told()) << refreshed;
    ASSERT_TRUE(QFile::remove(folder + "/b.png"));
    window.Refresh();
    ASSERT_TRUE(listed({"a.png"}));
  }
  EXPECT_TRUE(dialogs.Messages().isEmpty());
}

TEST_F(BrowserTest, SecondVisitDecodesNothing) {
  for (int i = 0; i < 30; ++i) Write(QString("%1.png").arg(i, 2, 10, QChar('0')), {200, 150});
  BrowserWindow& window = Open();
  EXPECT_EQ(window.Loader().DecodedCount(), 30);
  window.Refresh();
  ASSERT_TRUE(WaitFor([&] { return window.AllLoaded() && !window.IsBusy(); }));
  EXPECT_EQ(window.Loader().DecodedCount(), 30);
}

#ifndef _WIN32
// A pipe under a picture's name holds no picture, and reading it, for a thumbnail or a copy, would wait for ever.
TEST_F(BrowserTest, ListsFilesAndLinksToThemButNoPipe) {
  Write("a.png", {8, 8});
  ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/b.png").constData(), S_IRUSR | S_IWUSR), 0);
  ASSERT_TRUE(QFile::link(folder + "/b.png", folder + "/c.png"));
  ASSERT_TRUE(QFile::link(folder + "/a.png", folder + "/d.png"));
  const std::optional<std::vector<BrowseItem>> listed = ListFolder(folder);
  ASSERT_TRUE(listed);
  QStringList names;
  for (const BrowseItem& item : *listed) names << item.FileName();
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.png", "d.png"}));
}
#endif

// A file deleted or moved away before its thumbnail was made has no time on record; it is gone all the same.
TEST(CheckOnDisk, FindsAFileGoneBeforeItsThumbnailWasMade) {
  QTemporaryDir temp;
  const QString path = temp.filePath("a.png");
  const QString link = temp.filePath("b.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QFile::link(path, link));
  BrowseItem item{.path = path};
  BrowseItem linked{.path = link, .target = path};
  EXPECT_EQ(CheckOnDisk(item), DiskState::Unchanged) << "not loaded yet";
  EXPECT_EQ(CheckOnDisk(linked), DiskState::Unchanged);
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(CheckOnDisk(item), DiskState::Gone);
  EXPECT_EQ(CheckOnDisk(linked), DiskState::Gone);
}

}  // namespace
}  // namespace skylarq
