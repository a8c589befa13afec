/*
 * Drives the thumbnail window through a running shell: pictures are opened as document windows,
 * tiles are picked through the view, and the outcome is read from command states, hooks, dialogs,
 * the clipboard and the files written. One fixture opens still pictures, the other a live shell
 * whose camera video has a tile too. Hooks such as composeImages and processImages are replaced by
 * lambdas that record the documents handed over, so the tests check the choice of pictures, not
 * the computed result. An index passed to Select is also the position in Shown() and Tiles().
 * Thumbnails arrive after their tiles, hence the waits.
 */
#include "viewer/browse/thumbnail_window.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMimeData>

#include "tests/viewer/support/live/live_test.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/browse/browser.h"
#include "viewer/capture/capture.h"
#include "viewer/capture/external_app.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/compare_window.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

class ThumbnailWindowTest : public ShellTest {
 protected:
  // Capture and Browser are registered beside the two views because tests ask the shell for them
  // as services, for the quick-save folder and the folder browsed.
  ThumbnailWindowTest() { StartShell({RegisterImageView, RegisterCapture, RegisterBrowser, RegisterThumbnails}); }

  // Relies on a new window becoming the active one, whose document is returned. The fixed 300 x
  // 200 pixels at 24 bits let these pictures be joined or compared with each other; tests that
  // need a misfit open it themselves.
  DocumentPtr Open(const QString& name) {
    shell->OpenImageWindow({.image = Share(ImageDib::Create(300, 200, {24})), .name = name});
    return shell->ActiveDocument();
  }

  // Also brings existing tiles back to the front. The pointer is dereferenced unchecked, so the
  // command must leave a ThumbnailWindow active.
  ThumbnailWindow& Tiles() {
    RunCommand("window.thumbnails");
    return *shell->ActiveWindowAs<ThumbnailWindow>();
  }
};

TEST_F(ThumbnailWindowTest, GivesBackTheTilesInEitherOrder) {
  const DocumentPtr a = Open("A");
  const DocumentPtr b = Open("B");
  const DocumentPtr c = Open("C");
  ThumbnailWindow& tiles = Tiles();
  ASSERT_EQ(tiles.Shown().size(), 3);
  EXPECT_TRUE(WaitFor([&] { return !tiles.View().Tiles()[2].large.isNull(); }));
  // Picked as 2, 0, 1, so the order of picking (C, A, B) differs from the tile order (A, B, C) and
  // the two cannot be mistaken for each other.
  tiles.View().Select(2);
  tiles.View().Select(0);
  tiles.View().Select(1);
  EXPECT_EQ(tiles.SelectedDocuments(DocumentWindow::Order::Picked), (QList<DocumentPtr>{c, a, b}));
  EXPECT_EQ(tiles.SelectedDocuments(), (QList<DocumentPtr>{a, b, c}));

  QList<DocumentPtr> composed;
  shell->Hooks().composeImages = [&](const QList<DocumentPtr>& documents) { composed = documents; };
  DocumentPtr refused;
  // While `refused` is empty its pointer is null, which no document's address equals, so every
  // picture is accepted until one is assigned.
  shell->Hooks().canCompose = [&](const ImageDocument& first) { return &first != refused.get(); };
  // Replacing a hook changes no selection, so the command states are refreshed by hand.
  shell->Commands().Update();
  RunCommand("thumbnails.colorcomposite");
  EXPECT_EQ(composed, (QList<DocumentPtr>{c, a, b}));
  refused = c;  // a channel of an open composite already
  shell->Commands().Update();
  // C was picked first but is the last tile. Had the question gone to the first tile, A would be
  // accepted and the command would stay enabled.
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.colorcomposite")) << "asks about the first picked";
}

TEST_F(ThumbnailWindowTest, ShowsEachPictureInATileOf128Pixels) {
  shell->OpenImageWindow({.image = Share(ImageDib::Create(100, 400, {24})), .name = "tall"});
  shell->OpenImageWindow({.image = Share(ImageDib::Create(64, 64, {8})), .name = "small"});
  ThumbnailWindow& tiles = Tiles();
  // A reference, not a copy: the wait below has to see the pictures as they arrive in the view's
  // own vector.
  const std::vector<Tile>& shown = tiles.View().Tiles();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(WaitFor([&] { return !shown[0].large.isNull() && !shown[1].large.isNull(); }));
  // The longer side is brought to 128: 400 * 0.32 = 128 and 100 * 0.32 = 32. The
  // device-independent size is compared so that the screen's pixel ratio does not matter.
  EXPECT_EQ(shown[0].large.deviceIndependentSize(), QSizeF(32, 128));
  EXPECT_EQ(shown[1].large.deviceIndependentSize(), QSizeF(64, 64)) << "not enlarged";
  // A box of 128 with a margin of 4 on either side, 136 in all.
  EXPECT_EQ(tiles.View().Geometry().tile.width(), 128 + 2 * 4);
}

TEST_F(ThumbnailWindowTest, NamesItsCommandsInTheWordsOfItsMenu) {
  Open("A");
  Tiles();
  const std::pair<const char*, const char*> kTexts[] = {{"thumbnails.closeothers", "Close Ot&hers"},
                                                        {"thumbnails.properties", "&File Properties..."},
                                                        {"thumbnails.compare", "Co&mpare"},
                                                        {"thumbnails.openfolder", "&Open Containing Folder"},
                                                        {"edit.selectnone", "Select &None"}};
  // The ampersands are compared too, so a changed keyboard mnemonic fails here as well as a
  // changed word.
  for (const auto& [id, text] : kTexts) EXPECT_EQ(shell->Commands().Action(id)->text(), text) << id;
}

TEST_F(ThumbnailWindowTest, JoinsThePicturesOfTheFirstDepthInTileOrder) {
  const DocumentPtr a = Open("A");
  shell->OpenImageWindow({.image = Share(ImageDib::Create(300, 200, {16})), .name = "B"});  // no depth to join
  const DocumentPtr c = Open("C");
  shell->OpenImageWindow({.image = Share(ImageDib::Create(300, 200, {48})), .name = "D"});
  const DocumentPtr e = Open("E");
  std::vector<std::pair<JoinJob, QList<DocumentPtr>>> jobs;
  shell->Hooks().processImages = [&](JoinJob job, const QList<DocumentPtr>& documents) {
    jobs.emplace_back(job, documents);
  };
  ThumbnailWindow& tiles = Tiles();

  // A, the first tile, sets the depth of 24 bits. B with 16 and D with 48 drop out, which leaves
  // A, C and E.
  RunCommand("thumbnails.stitch");  // none selected: all tiles
  // Asserted rather than expected, since the next line would otherwise read from an empty vector.
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0], std::pair(JoinJob::Stitch, QList<DocumentPtr>{a, c, e}));

  tiles.View().Select(4);
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.hdr")) << "one selected";
  // The picks are now E, D, A. In tile order that is A, D, E, so A sets the depth, D drops out and
  // the job gets A before E although E was picked first.
  tiles.View().Select(3);
  tiles.View().Select(0);
  RunCommand("thumbnails.hdr");
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[1], std::pair(JoinJob::Hdr, QList<DocumentPtr>{a, e})) << "D is of another depth than A";
  EXPECT_TRUE(shell->Commands().IsEnabled("thumbnails.edf"));

  // With D and E selected, D comes first and sets 48 bits. E then drops out, and one picture is
  // too few for a join.
  tiles.View().SelectNone();
  tiles.View().Select(3);
  tiles.View().Select(4);
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.stitch")) << "D alone is of the first depth";
}

// A running live focus stacking replaces its picture with every result: its tile is no picture to join or to save
// until it stops, and the commands say so rather than leave it out.
TEST_F(ThumbnailWindowTest, ARunningLiveFocusStackingsTileIsNoPictureUntilItStops) {
  const DocumentPtr a = Open("A");
  shell->OpenImageWindow(
      {.image = Share(ImageDib::Create(300, 200, {24})), .name = "EDF1", .kind = FrameKind::LiveEdf});
  const DocumentPtr fusing = shell->ActiveDocument();
  // Marked as changed from the start, so that only the frame kind differs between the disabled and
  // the enabled checks of the save commands.
  fusing->SetModified(true);
  std::vector<std::pair<JoinJob, QList<DocumentPtr>>> jobs;
  shell->Hooks().processImages = [&](JoinJob job, const QList<DocumentPtr>& documents) {
    jobs.emplace_back(job, documents);
  };
  ThumbnailWindow& tiles = Tiles();
  const char* const joins[] = {"thumbnails.stitch", "thumbnails.hdr", "thumbnails.edf"};
  // Refreshes before asking, because SetKind() below changes the document and not the selection.
  const auto enabled = [this](const char* command) {
    shell->Commands().Update();
    return shell->Commands().IsEnabled(command);
  };
  tiles.View().Select(0);
  tiles.View().Select(1);
  for (const char* join : joins) EXPECT_FALSE(enabled(join)) << join << ": one picture to join";
  // With nothing selected a join takes all tiles, but here A is the only one that counts, so the
  // answer is the same as with both selected.
  tiles.View().SelectNone();
  for (const char* join : joins) EXPECT_FALSE(enabled(join)) << join << ": of all tiles, too";
  tiles.View().Select(1);
  EXPECT_FALSE(enabled("thumbnails.quicksave"));
  EXPECT_FALSE(enabled("thumbnails.batchsave"));

  // Tile 1 is still selected from above, so the save commands are asked about the same tile as
  // before.
  fusing->SetKind(FrameKind::Image);  // stopped: it keeps its last result
  EXPECT_TRUE(enabled("thumbnails.quicksave"));
  EXPECT_TRUE(enabled("thumbnails.batchsave"));
  // Tile 0 is picked after tile 1, yet the job below receives A first: joins go by tile order.
  tiles.View().Select(0);
  for (const char* join : joins) EXPECT_TRUE(enabled(join)) << join;
  RunCommand("thumbnails.stitch");
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].second, (QList<DocumentPtr>{a, fusing}));
}

TEST_F(ThumbnailWindowTest, ARunningLiveCompositionTakesNoPartInAJoinNorSetsItsDepth) {
  // Its picture is replaced by its next result, so the depth is that of the first picture that takes part.
  shell->OpenImageWindow(
      {.image = Share(ImageDib::Create(300, 200, {24})), .name = "running", .kind = FrameKind::LiveEdf});
  // G and H are grey while the running tile has 24 bits. If that tile set the depth, A alone would
  // match it and the stitch could not run; as it takes no part, G sets 8 bits and H joins it.
  shell->OpenImageWindow({.image = Share(ImageDib::Create(300, 200, {8})), .name = "G"});
  const DocumentPtr g = shell->ActiveDocument();
  shell->OpenImageWindow({.image = Share(ImageDib::Create(300, 200, {8})), .name = "H"});
  const DocumentPtr h = shell->ActiveDocument();
  const DocumentPtr a = Open("A");
  std::vector<QList<DocumentPtr>> jobs;
  shell->Hooks().processImages = [&](JoinJob, const QList<DocumentPtr>& documents) { jobs.push_back(documents); };
  ThumbnailWindow& tiles = Tiles();
  ASSERT_EQ(tiles.Shown().size(), 4);

  RunCommand("thumbnails.stitch");  // none selected: all tiles
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0], (QList<DocumentPtr>{g, h}));
  // Same tiles, other rule: stitching accepts 8-bit pictures, focus stacking does not.
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.edf")) << "the first that takes part is grey";

  // The running tile and A: two tiles are selected, but only one picture is left to join.
  tiles.View().Select(0);
  tiles.View().Select(3);
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.stitch")) << "A alone takes part";
  EXPECT_EQ(tiles.SelectedDocuments().size(), 2) << "the running one is still chosen";
}

TEST_F(ThumbnailWindowTest, ComparesTwoOrFourSelectedPicturesOfOneSize) {
  for (const char* name : {"A", "B", "C", "D"}) Open(name);
  // The one picture of another size, used by the case {0, 4}.
  shell->OpenImageWindow({.image = Share(ImageDib::Create(30, 20, {24})), .name = "E"});
  ThumbnailWindow& tiles = Tiles();
  // Taken before the comparison opens, to name its expected sources afterwards.
  const QList<DocumentWindow*> shown = tiles.Shown();
  struct Case {
    std::vector<int> picked;
    bool enabled;
  };
  // One and three pictures are refused for their number, {0, 4} for its sizes. {3, 1} has to stay
  // last: the loop leaves it selected, and the command below runs on it.
  const Case cases[] = {{{0}, false}, {{0, 1, 2}, false}, {{0, 4}, false}, {{0, 1, 2, 3}, true}, {{3, 1}, true}};
  for (const Case& c : cases) {
    tiles.View().SelectNone();
    for (const int i : c.picked) tiles.View().Select(i);
    EXPECT_EQ(shell->Commands().IsEnabled("thumbnails.compare"), c.enabled) << c.picked.size();
  }
  RunCommand("thumbnails.compare");
  auto* const compare = shell->ActiveWindowAs<CompareWindow>();
  ASSERT_TRUE(compare);
  // Picked as 3, 1 but shown as 1, 3.
  EXPECT_EQ(compare->Sources(), (std::vector<DocumentWindow*>{shown[1], shown[3]})) << "in tile order";
}

TEST_F(ThumbnailWindowTest, ClosingTilesKeepsTheOrderOfTheRest) {
  Open("A");
  const DocumentPtr b = Open("B");
  Open("C");
  const DocumentPtr d = Open("D");
  ThumbnailWindow& tiles = Tiles();
  tiles.View().Select(0);
  tiles.View().Select(2);
  RunCommand("thumbnails.close");
  // Runs the pending events before counting, so that closing the windows is complete.
  QCoreApplication::processEvents();
  ASSERT_EQ(tiles.Shown().size(), 2);
  EXPECT_EQ(tiles.Shown()[0]->Document(), b);
  EXPECT_EQ(tiles.Shown()[1]->Document(), d);
  // D has moved from index 3 to 1. The view's tiles must move along with Shown(), or captions and
  // pictures would belong to other windows.
  EXPECT_EQ(tiles.View().Tiles()[1].caption, d->Title());
  tiles.View().SelectNone();
  tiles.View().Select(1);
  // D alone is selected, so B is the one to go.
  RunCommand("thumbnails.closeothers");
  QCoreApplication::processEvents();
  ASSERT_EQ(tiles.Shown().size(), 1);
  EXPECT_EQ(tiles.Shown()[0]->Document(), d);
  // Close Others goes by the tiles left unselected: none with every tile picked, all with none picked.
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.closeothers"));
  tiles.View().SelectNone();
  EXPECT_TRUE(shell->Commands().IsEnabled("thumbnails.closeothers"));
}

TEST_F(ThumbnailWindowTest, QuickSaveTheFileCommandsAndDeleteActOnTheSelectedTilesOnly) {
  // Keeps the files written by this test in its temporary folder.
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  const DocumentPtr a = Open("A");
  const DocumentPtr b = Open("B");
  const DocumentPtr c = Open("C");
  ThumbnailWindow& tiles = Tiles();
  tiles.View().Select(0);
  tiles.View().Select(2);
  RunCommand("thumbnails.quicksave");
  const QStringList saved = QDir(shell->Service<Capture>().QuickSaveFolder()).entryList(QDir::Files);
  EXPECT_EQ(saved.size(), 2);
  // Quick save gives the document itself a file, which the path and folder commands below depend
  // on.
  EXPECT_TRUE(a->HasFile() && c->HasFile());
  EXPECT_FALSE(b->HasFile());

  // The file commands take the one picture selected that has a file; one without copies its title, as its window does.
  tiles.View().SelectNone();
  // B was not selected for the quick save and so has no file: the folder commands are off, while
  // Copy Path still works with the title.
  tiles.View().Select(1);
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.browsefolder")) << "B has no file";
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.openfolder"));
  RunCommand("thumbnails.copypath");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), b->Title());
  EXPECT_EQ(b->Title(), "B");
  tiles.View().SelectNone();
  tiles.View().Select(2);
  RunCommand("thumbnails.copypath");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), c->Path());
  RunCommand("thumbnails.browsefolder");
  EXPECT_EQ(shell->Service<Browser>().Folder(), QFileInfo(c->Path()).absolutePath());
  // Brings the tiles to the front again before the general edit.delete command is used.
  RunCommand("window.thumbnails");

  // Delete closes the selected windows without asking to save them, once the user agreed.
  b->ReplaceImage(Share(ImageDib::Create(30, 20, {24})), "edit");
  tiles.View().SelectNone();
  tiles.View().Select(1);
  // Answers are queued before the command that asks. B now has an unsaved edit, so a question
  // about saving would show up as an extra dialog.
  dialogs.Press("No");
  RunCommand("edit.delete");
  QCoreApplication::processEvents();
  EXPECT_EQ(tiles.Shown().size(), 3) << "No changes nothing";
  dialogs.Press("Yes");
  RunCommand("edit.delete");
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.IsDone()) << "no question about saving";
  ASSERT_EQ(tiles.Shown().size(), 2);
  EXPECT_EQ(tiles.Shown()[1]->Document(), c);
}

// The tiles take no pasted or dropped picture of their own: the main window opens it, as it does elsewhere.
TEST_F(ThumbnailWindowTest, APictureIsPastedOrDroppedAsANewWindowWhileTheTilesAreInFront) {
  Open("A");
  ThumbnailWindow& tiles = Tiles();
  // Five pixels wide, which tells the pasted picture from the 300 pixels of A.
  QImage picture(5, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  // The clipboard was changed from outside the shell, so the commands are refreshed before the
  // text is read.
  shell->Commands().Update();
  EXPECT_EQ(shell->Commands().Action("edit.pasteasnew")->text(), Tr("ids_cmdpasteasnew"));
  RunCommand("edit.pasteasnew");
  ASSERT_TRUE(WaitFor([&] { return tiles.Shown().size() == 2; }));
  EXPECT_EQ(tiles.Shown()[1]->Document()->Image()->Width(), 5);

  // The pasted picture opened in a window of its own, so the tiles have to be brought back before
  // the drop.
  RunCommand("window.thumbnails");
  // The drag events keep only a pointer to this object, so it must outlive both of them.
  QMimeData data;
  data.setImageData(picture);
  // A scroll area receives its drag and drop events through the viewport, not through the view
  // itself.
  QWidget* const viewport = tiles.View().viewport();
  const QPoint at = viewport->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &enter);
  // Qt delivers a drop only where the drag was accepted. The drop below is sent by hand and would
  // arrive regardless, so acceptance is checked on its own.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(WaitFor([&] { return tiles.Shown().size() == 3; }));
}

TEST_F(ThumbnailWindowTest, HandsTheOneSelectedPictureToTheExternalApplicationOnceItHasAFile) {
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  const DocumentPtr a = Open("A");
  Open("B");
  ThumbnailWindow& tiles = Tiles();
  tiles.View().Select(0);
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.external")) << "no program set";
  // The script stands in for a viewer and writes down its arguments, which shows the path that was
  // handed over.
  WriteArgumentRecorder(TempPath("viewer.sh"), TempPath("arguments"));
  settings::kExternalApp.Set(TempPath("viewer.sh"));
  tiles.View().Select(1);
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.external")) << "two selected";
  tiles.View().SelectNone();
  tiles.View().Select(0);
  RunCommand("thumbnails.external");
  ASSERT_TRUE(a->HasFile()) << "quick-saved first";
  // The program runs in a process of its own, so its record has to be waited for.
  EXPECT_EQ(WaitForArguments(TempPath("arguments")), QStringList{a->Path()});

  // A program that cannot be started is reported; a cancelled name hands nothing over.
  settings::kExternalApp.Set(TempPath("missing"));
  dialogs.Press("OK");
  RunCommand("thumbnails.external");
  ASSERT_EQ(dialogs.Messages().size(), 1);
  EXPECT_EQ(dialogs.Messages()[0], Tr("ids_externalfailed", TempPath("missing")));
  // With renaming on, the command asks for a name. The missing program is still set, so going on
  // after Cancel would add a second failure message; the count staying at 1 shows that it stopped.
  settings::kQuickSaveRename.Set(true);
  dialogs.Press("Cancel");
  RunCommand("thumbnails.external");
  EXPECT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().size(), 1) << "nothing started, so nothing failed";
}

class LiveThumbnailTest : public LiveTest {
 protected:
  /// A video frame of one grey level, which its thumbnail keeps.
  static SharedImage Frame(int grey) {
    // All bytes get the same value, so the three channels are equal and the red one is enough for
    // GreyOf(). The cast keeps the low eight bits, so levels must stay within 0 to 255.
    ImageDib frame = ImageDib::Create(64, 48, {24});
    std::ranges::fill(frame.Bytes(), static_cast<uint8_t>(grey));
    return Share(std::move(frame));
  }
  static int GreyOf(const Tile& tile) {
    return qRed(tile.large.pixel(tile.large.width() / 2, tile.large.height() / 2));
  }
  /// The thumbnail jobs not yet taken back: each holds a watcher under its window until then.
  static qsizetype JobsOf(const ThumbnailWindow& tiles) {
    // A watcher released with deleteLater() stays a child of the window until its deferred
    // deletion runs. Flushing those first keeps finished jobs out of the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return tiles.findChildren<QFutureWatcherBase*>().size();
  }
};

TEST_F(LiveThumbnailTest, TheLiveTileMakesOnePictureAtATimeFromTheNewestFrameWhileItCanBeSeen) {
  StartLiveShell({RegisterThumbnails});
  OpenCamera();
  NextFrame();
  RunCommand("window.thumbnails");
  ThumbnailWindow& tiles = *shell->ActiveWindowAs<ThumbnailWindow>();
  ImageDocument& video = *tiles.Shown()[0]->Document();
  // No events are processed inside the loop, so a job started by an early frame cannot be taken
  // back before frame 100 is shown. The later frames must wait for it instead of starting 99 more.
  for (int grey = 1; grey <= 100; ++grey) video.ShowImage(Frame(grey));
  EXPECT_LE(JobsOf(tiles), 1) << "one job for a burst of frames, not one a frame";
  EXPECT_TRUE(WaitFor([&] { return GreyOf(tiles.View().Tiles()[0]) == 100; })) << "the newest frame comes next";

  // Behind another window the tile makes nothing, and shows the newest frame once it is seen again.
  shell->OpenImageWindow({.image = Frame(7), .name = "A"});
  ASSERT_FALSE(tiles.isVisible());
  // Waiting for the running jobs to end matters for the count below, which could otherwise include
  // one started before the tiles were hidden.
  ASSERT_TRUE(WaitFor([&] { return JobsOf(tiles) == 0 && GreyOf(tiles.View().Tiles()[1]) == 7; }))
      << "a picture's tile is made while the tiles are hidden";
  // Eleven frames for a hidden tile must start no job; activating the window then goes straight to
  // the last, 160.
  for (int grey = 150; grey <= 160; ++grey) video.ShowImage(Frame(grey));
  EXPECT_EQ(JobsOf(tiles), 0);
  shell->ActivateWindow(tiles);
  EXPECT_TRUE(WaitFor([&] { return GreyOf(tiles.View().Tiles()[0]) == 160; }));
}

TEST_F(LiveThumbnailTest, TheLiveVideoIsTheFirstTileAndNoPictureOfTheSelection) {
  StartLiveShell({RegisterThumbnails});
  OpenCamera();
  NextFrame();
  for (const char* name : {"A", "B", "C"}) {
    shell->OpenImageWindow({.image = Share(ImageDib::Create(30, 20, {24})), .name = name});
  }
  RunCommand("window.thumbnails");
  ThumbnailWindow& tiles = *shell->ActiveWindowAs<ThumbnailWindow>();
  ASSERT_EQ(tiles.Shown().size(), 4);
  EXPECT_TRUE(tiles.View().Tiles()[0].caption.startsWith(Tr("ids_video") + " [")) << tiles.View().Tiles()[0].caption;
  EXPECT_EQ(tiles.View().Tiles()[1].caption, "A");
  // C is picked before Select All. If that command numbered all tiles afresh, the video or A would
  // come first in picking order instead of C.
  tiles.View().Select(3);
  RunCommand("edit.selectall");
  EXPECT_EQ(StatusText(StatusField::SelectionCount), "4/4");
  EXPECT_EQ(tiles.SelectedDocuments(DocumentWindow::Order::Picked).front()->Title(), "C")
      << "a tile picked before Select All keeps its place";
  // The two lists differ on purpose: the windows include the video, the documents only the three
  // still pictures.
  EXPECT_EQ(tiles.SelectedWindows().size(), 4);
  EXPECT_EQ(tiles.SelectedDocuments().size(), 3) << "reports and the database take pictures, not the video";
  RunCommand("edit.selectnone");
  EXPECT_EQ(StatusText(StatusField::SelectionCount), "0/4");

  // The live tile alone starts a composite of the live video.
  QList<DocumentPtr> composed;
  shell->Hooks().composeImages = [&](const QList<DocumentPtr>& documents) { composed = documents; };
  // Accepts everything, so that the selection alone decides what the composite receives.
  shell->Hooks().canCompose = [](const ImageDocument&) { return true; };
  tiles.View().Select(0);
  shell->Commands().Update();
  RunCommand("thumbnails.colorcomposite");
  EXPECT_EQ(composed, QList<DocumentPtr>{tiles.Shown()[0]->Document()});
  // Added to the live tile, which stays selected: A must arrive alone, not as the second of two.
  tiles.View().Select(1);
  shell->Commands().Update();
  RunCommand("thumbnails.colorcomposite");
  EXPECT_EQ(composed.size(), 1);
  EXPECT_EQ(composed.front()->Title(), "A") << "with a picture the live tile is left out";

  // A selected live tile is left alone by the external application.
  settings::kQuickSaveFolder.Set(TempPath("quick"));
  // A program that cannot start would raise a failure message, so an attempt to hand over the
  // video would not go unnoticed.
  settings::kExternalApp.Set(TempPath("missing"));
  tiles.View().SelectNone();
  tiles.View().Select(0);
  RunCommand("thumbnails.external");
  // There is no event to wait for when nothing is to happen, so a fixed time is given for a still
  // to appear.
  QTest::qWait(200);
  EXPECT_TRUE(QDir(TempPath("quick")).isEmpty()) << "no still taken, and no failure to report";
}

TEST_F(LiveThumbnailTest, QuickSaveOfTheLiveTileWaitsForItsSourceToRun) {
  StartLiveShell({RegisterThumbnails});
  // Calls the live service directly and does not run the event loop, which keeps the state between
  // asking for the camera and having a session.
  Live().OpenCamera(Live().Devices()[0]);
  RunCommand("window.thumbnails");
  ThumbnailWindow& tiles = *shell->ActiveWindowAs<ThumbnailWindow>();
  ASSERT_FALSE(Live().Session()) << "the camera opens once control is back in the event loop";
  tiles.View().Select(0);
  shell->Commands().Update();
  EXPECT_FALSE(shell->Commands().IsEnabled("thumbnails.quicksave")) << "nothing to take a still from yet";
  ASSERT_TRUE(WaitFor([&] { return Live().Session() != nullptr; }));
  // The session started without any change of the selection, so the command is evaluated again
  // before it is asked.
  shell->Commands().Update();
  EXPECT_TRUE(shell->Commands().IsEnabled("thumbnails.quicksave"));
}

}  // namespace
}  // namespace skylarq
