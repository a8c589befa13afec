#include "viewer/browse/thumbnail_window.h"

#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/view/image_commands.h"

namespace skylarq {
namespace {

class ThumbnailWindowTest : public ShellTest {
 protected:
  ThumbnailWindowTest() { StartShell({RegisterImageView, RegisterThumbnails}); }

  DocumentPtr Open(const QString& name) {
    shell->OpenImageWindow({.image = Share(ImageDib::Create(300, 200, {24})), .name = name});
    return shell->ActiveDocument();
  }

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
  tiles.View().Select(2);
  tiles.View().Select(0);
  tiles.View().Select(1);
  EXPECT_EQ(tiles.SelectedDocuments(DocumentWindow::Order::Picked), (QList<DocumentPtr>{c, a, b}));
  EXPECT_EQ(tiles.SelectedDocuments(), (QList<DocumentPtr>{a, b, c}));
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
  QCoreApplication::processEvents();
  ASSERT_EQ(tiles.Shown().size(), 2);
  EXPECT_EQ(tiles.Shown()[0]->Document(), b);
  EXPECT_EQ(tiles.Shown()[1]->Document(), d);
  EXPECT_EQ(tiles.View().Tiles()[1].caption, d->Title());
  tiles.View().SelectNone();
  tiles.View().Select(1);
  RunCommand("thumbnails.closeothers");
  QCoreApplication::processEvents();
  ASSERT_EQ(tiles.Shown().size(), 1);
  EXPECT_EQ(tiles.Shown()[0]->Document(), d);
}

}  // namespace
}  // namespace skylarq
