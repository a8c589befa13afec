#include "viewer/document/image_document.h"

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using ImageDocumentTest = ViewerTest;

SharedImage AnImage() { return Share(ImageDib::Create(2, 2, {24})); }

TEST_F(ImageDocumentTest, UndoWalksThroughImagesAndMeasurementsAndKnowsTheSavedState) {
  const SharedImage original = AnImage();
  ImageDocument document({.image = original, .path = "/a/b.png"});
  document.ReplaceImage(AnImage(), "Sharpen");
  document.SetMeasureBlock("line", "Line");

  document.Undo();
  EXPECT_TRUE(document.MeasureBlock().isEmpty());
  EXPECT_TRUE(document.NeedsSave());
  document.Undo();
  EXPECT_EQ(document.Image(), original);
  EXPECT_FALSE(document.NeedsSave() || document.CanUndo());

  document.Redo();
  document.MarkSaved("/a/c.png");
  document.Undo();
  EXPECT_TRUE(document.NeedsSave());
  document.ReplaceImage(AnImage(), "Blur");
  EXPECT_FALSE(document.CanRedo());
  EXPECT_EQ(document.History().size(), 2);
}

TEST_F(ImageDocumentTest, RemovingStoredMeasurementsCountsAsAChangeExceptInAstronomy) {
  ImageDocument document({.image = AnImage(), .path = "/a/b.png", .measureBlock = "line"});
  document.SetMeasureBlock({});
  EXPECT_TRUE(document.NeedsSave());
  UseAstronomyMode();
  EXPECT_FALSE(document.NeedsSave());
}

TEST_F(ImageDocumentTest, ACaptureIsTemporaryUntilItIsNamedOrSaved) {
  ImageDocument named({.image = AnImage(), .captured = true});
  ImageDocument saved({.image = AnImage(), .captured = true});
  EXPECT_EQ(saved.Title().toInt(), named.Title().toInt() + 1);
  EXPECT_TRUE(named.IsTemporary() && named.NeedsSave());

  named.Rename("Slide 4");
  saved.MarkSaved("/a/b.png");
  EXPECT_FALSE(named.IsTemporary() || saved.IsTemporary());
  EXPECT_TRUE(named.NeedsSave());
  EXPECT_EQ(saved.Title(), "b.png");
  EXPECT_EQ(ImageDocument({.path = "https://host/x/m42.jpg?size=2"}).Title(), "m42.jpg");
}

}  // namespace
}  // namespace skylarq
