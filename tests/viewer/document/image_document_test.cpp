/*
 * Drives a document through edits, undo, redo and saving, and checks what it holds and whether it
 * still needs a save at each point. The history is a list of steps, each with its picture and
 * annotations; a labelled edit adds a step, while an annotation set without a label changes the
 * present one. The saved state belongs to one step, so moving along the history changes the answer
 * of NeedsSave. Codecs stand apart from this and turn annotation values into bytes and back when a
 * caller asks.
 */
#include "viewer/document/image_document.h"

#include <QSignalSpy>

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using ImageDocumentTest = ViewerTest;

// Every call makes a new picture, so comparing pointers tells one step's picture from another's.
SharedImage AnImage() { return Share(ImageDib::Create(2, 2, {24})); }

constexpr AnnotationKey kMarks{"test.marks"};

TEST_F(ImageDocumentTest, UndoWalksThroughImagesAndMeasurementsAndKnowsTheSavedState) {
  const SharedImage original = AnImage();
  ImageDocument document({.image = original, .path = "/a/b.png"});
  document.ReplaceImage(AnImage(), "Sharpen");
  document.SetAnnotation(kMeasureLayers, KeptBlock("line"), "Line");

  // The first Undo takes back the line but leaves the sharpened picture, so there is still
  // something to save.
  document.Undo();
  EXPECT_FALSE(document.Annotation(kMeasureLayers));
  EXPECT_TRUE(document.NeedsSave());
  document.Undo();
  EXPECT_EQ(document.Image(), original);
  EXPECT_FALSE(document.NeedsSave() || document.CanUndo());

  document.Redo();
  // The save is marked at step 1, so going back to step 0, the picture as opened, now counts as
  // unsaved.
  document.MarkSaved("/a/c.png");
  document.Undo();
  EXPECT_TRUE(document.NeedsSave());
  // A new edit at step 0 drops the two steps that could be redone, which leaves 2.
  document.ReplaceImage(AnImage(), "Blur");
  EXPECT_FALSE(document.CanRedo());
  EXPECT_EQ(document.History().size(), 2);
  // The new step took the place of the saved one, which it is not.
  document.Undo();
  document.Redo();
  EXPECT_TRUE(document.NeedsSave());
}

TEST_F(ImageDocumentTest, TheFirstStepIsTheOpenedImageItselfAndLongNamesAreCut) {
  const SharedImage original = AnImage();
  ImageDocument document({.image = original, .path = "/a/b.png"});
  EXPECT_EQ(document.History().front().image, original) << "no copy of the opened image";
  document.ReplaceImage(AnImage(), QString(100, QLatin1Char('x')));
  document.SetAnnotation(kMeasureLayers, KeptBlock("line"), QString(kMaxUndoLabel, QLatin1Char('y')));
  EXPECT_EQ(document.History()[1].label, QString(kMaxUndoLabel, QLatin1Char('x')));
  EXPECT_EQ(document.History()[2].label.size(), kMaxUndoLabel);
}

TEST_F(ImageDocumentTest, EachStepKeepsTheValuesOfEveryFeature) {
  ImageDocument document({.image = AnImage(), .path = "/a/b.png", .annotations = {{kMarks, KeptBlock("3 marks")}}});
  const auto layers = std::make_shared<const std::vector<int>>(std::vector{1, 2});
  document.SetAnnotation(kMeasureLayers, layers, "Line");
  document.SetAnnotation(kMarks, nullptr, "Clear marks");
  // Without a label the value replaces the present step's, as a drag that is still under way does.
  const auto dragged = std::make_shared<const std::vector<int>>(std::vector{1, 2, 3});
  document.SetAnnotation(kMeasureLayers, dragged);
  const QSignalSpy changed(&document, &ImageDocument::LayersChanged);

  struct Step {
    size_t index;
    std::shared_ptr<const void> layers, marks;
  };
  // Values are compared by pointer: a step has to hand back the very object it was given, not an
  // equal copy.
  const std::shared_ptr<const void> marks = document.History()[0].annotations.at(kMarks);
  // The walk starts from step 2 and jumps to 0, 2 and 1. The layers differ at each stop, which
  // makes the three signals expected below.
  for (const auto& [index, expectedLayers, expectedMarks] :
       {Step{0, nullptr, marks}, Step{2, dragged, nullptr}, Step{1, layers, marks}}) {
    document.GoToStep(index);
    EXPECT_EQ(document.Annotation(kMeasureLayers), expectedLayers) << index;
    EXPECT_EQ(document.Annotation(kMarks), expectedMarks) << index;
  }
  // The drag replaced the value at step 2; step 1 still holds the two numbers it was given.
  EXPECT_EQ(*document.AnnotationAs<std::vector<int>>(kMeasureLayers), (std::vector{1, 2}));
  EXPECT_EQ(changed.size(), 3);
}

TEST_F(ImageDocumentTest, RemovingStoredMeasurementsCountsAsAChangeExceptInAstronomy) {
  ImageDocument document(
      {.image = AnImage(), .path = "/a/b.png", .annotations = {{kMeasureLayers, KeptBlock("line")}}});
  document.SetAnnotation(kMeasureLayers, nullptr);
  EXPECT_TRUE(document.NeedsSave());
  // The document is not touched between the two checks, so the mode has to be looked up when
  // NeedsSave is called.
  UseAstronomyMode();
  EXPECT_FALSE(document.NeedsSave());
}

TEST_F(ImageDocumentTest, LayersThatWereAndStayEmptyLeaveNothingToSave) {
  ImageDocument document({.image = AnImage(), .path = "/a/b.png"});
  document.SetAnnotation(kMeasureLayers, KeptBlock("line"));
  EXPECT_TRUE(document.AreLayersModified());
  // What counts is the comparison with the layers held at opening: none then and none now, though
  // a change came in between.
  document.SetAnnotation(kMeasureLayers, nullptr);
  EXPECT_FALSE(document.NeedsSave());
}

TEST_F(ImageDocumentTest, AChangeOfHowLayersAreShownLeavesNothingToSave) {
  ImageDocument document(
      {.image = AnImage(), .path = "/a/b.png", .annotations = {{kMeasureLayers, KeptBlock("line")}}});
  // The value is replaced without a new step or a mark of change. The same call without
  // Presentation, as further down, does count as a change.
  document.SetAnnotation(kMeasureLayers, KeptBlock("line, selected"), {}, AnnotationChange::Presentation);
  EXPECT_FALSE(document.NeedsSave());
  EXPECT_EQ(document.History().size(), 1);
  EXPECT_EQ(*document.AnnotationAs<QByteArray>(kMeasureLayers), "line, selected");
  document.SetAnnotation(kMeasureLayers, KeptBlock("line moved"), {});
  EXPECT_TRUE(document.NeedsSave());
}

TEST_F(ImageDocumentTest, UndoingBackToTheSavedStateLeavesNothingToSave) {
  // savedAfterUndo tells whether one Undo reaches the state that is in the file. It does when the
  // edit began with a labelled step; it does not when the saved step itself was altered first,
  // because the undo then stops at the altered step.
  struct Case {
    const char* name;
    std::function<void(ImageDocument&)> edit;
    bool savedAfterUndo;
  };
  const Case cases[] = {
      {"a line drawn on stored layers",
       [](ImageDocument& document) { document.SetAnnotation(kMeasureLayers, KeptBlock("two lines"), "Line"); }, true},
      // A count shows its own picture in place of the file's.
      {"a count begun",
       [](ImageDocument& document) {
         document.SetAnnotation(kObjectCount, KeptBlock("count"), "Count");
         document.ShowImage(AnImage());
       },
       true},
      {"an object moved at the saved step, then a filter",
       [](ImageDocument& document) {
         // No label, so this changes step 0 in place, and the Blur is the one step that Undo can
         // take back.
         document.SetAnnotation(kMeasureLayers, KeptBlock("line moved"));
         document.ReplaceImage(AnImage(), "Blur");
       },
       false},
      {"a calibration at the saved step, then a filter",
       [](ImageDocument& document) {
         document.SetResolution(1e6);
         document.ReplaceImage(AnImage(), "Blur");
       },
       false},
  };
  for (const Case& test : cases) {
    ImageDocument document(
        {.image = AnImage(), .path = "/a/b.png", .annotations = {{kMeasureLayers, KeptBlock("line")}}});
    test.edit(document);
    EXPECT_TRUE(document.NeedsSave()) << test.name;
    document.Undo();
    EXPECT_EQ(document.NeedsSave(), !test.savedAfterUndo) << test.name;
    document.Redo();
    EXPECT_TRUE(document.NeedsSave()) << test.name;
    // Saved at the edited state, the document must find that state again after an undo and a redo.
    document.MarkSaved("/a/c.png");
    document.Undo();
    document.Redo();
    EXPECT_FALSE(document.NeedsSave()) << test.name << ", saved after the edit";
  }
}

// Undo takes a calibration back whole: its resolution and the magnification it was made with.
TEST_F(ImageDocumentTest, UndoAndRedoTakeTheMagnificationWithTheResolution) {
  ImageDocument document({.image = AnImage()});
  document.SetResolution(1e6, "10X");
  document.SetAnnotation(kMeasureLayers, KeptBlock("line"), "Line");
  // The second calibration comes after the line, so one Undo has to restore both values of the
  // first, and Redo both of the second.
  document.SetResolution(2e6, "20X");
  document.Undo();
  EXPECT_EQ(std::pair(document.Resolution(), document.MagnificationName()), std::pair(1e6, QString("10X")));
  document.Redo();
  EXPECT_EQ(std::pair(document.Resolution(), document.MagnificationName()), std::pair(2e6, QString("20X")));
}

TEST_F(ImageDocumentTest, TheHistoryWeighsWhatValuesHoldBesideThePictureEachBlockOnce) {
  // The planes of a value: pictures that are made and never written, whose pages cost nothing.
  struct Planes {
    SharedImage plane;
  };
  // A row takes 20000 * 3 = 60000 bytes, so a height of 1000 gives 60 MB and one of 10240 gives
  // 614,400,000 bytes.
  const auto planes = [](int height) {
    return std::make_shared<const Planes>(Share(ImageDib::Create(20000, height, {24})));
  };
  const SharedImage original = AnImage();
  ImageDocument document({.image = original, .path = "/a/b.png"});
  // Values are opaque to the document, so it has to be told which memory a value of this key
  // holds; the cast relies on every value under kMarks being a Planes.
  document.SetHeldBlocks(
      kMarks, [](const void* value) { return std::vector{static_cast<const Planes*>(value)->plane->Bytes()}; });
  const size_t picture = original->Bytes().size();
  const auto first = planes(1000);
  const size_t plane = first->plane->Bytes().size();
  document.SetAnnotation(kMarks, first, "Count");
  EXPECT_EQ(document.HistoryBytes(), picture + plane);
  // A step that shares its plane with the one before costs nothing more; a step whose value is gone leaves it.
  document.SetAnnotation(kMarks, std::make_shared<const Planes>(*first), "Select");
  document.SetAnnotation(kMarks, nullptr, "End");
  EXPECT_EQ(document.HistoryBytes(), picture + plane);

  // Two steps of planes of 586 MiB each outgrow the history's gigabyte: the oldest steps go, the last two stay.
  document.SetAnnotation(kMarks, planes(10240), "Count again");
  // The opened image, three earlier steps and this one: 60 MB and 614 MB together stay under the
  // limit, so nothing is dropped yet.
  EXPECT_EQ(document.History().size(), 5);
  document.SetAnnotation(kMarks, planes(10240), "Count once more");
  // The two steps left still weigh more than the limit, about 1229 MB, so trimming stops at the
  // last two whatever they weigh.
  ASSERT_EQ(document.History().size(), 2);
  EXPECT_EQ(document.History().front().label, "Count again");
  EXPECT_EQ(document.CurrentStep(), 1);

  // A value that grows within its step, as a count's result comes after the count's step, trims as well, never that
  // step itself.
  document.SetAnnotation(kMarks, planes(1), "Count small");
  document.SetAnnotation(kMarks, planes(1), "Count small again");
  ASSERT_EQ(document.History().size(), 3);
  const QSignalSpy changed(&document, &ImageDocument::HistoryChanged);
  document.SetAnnotation(kMarks, planes(10240));
  // "Count once more" goes, since it and the grown value together exceed the limit, and the
  // present step moves from index 2 to 1.
  ASSERT_EQ(document.History().size(), 2);
  EXPECT_EQ(document.History().back().label, "Count small again");
  EXPECT_EQ(document.CurrentStep(), 1);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(ImageDocumentTest, ACodecRunsOnlyWhenItsBlockIsAskedFor) {
  AnnotationCodecs codecs;
  int encoded = 0;
  using Marks = std::vector<int>;
  // The counter shows when the encoder runs. The block holds the number of marks alone, and
  // decoding makes a vector of that many elements.
  codecs.Add(CodecOf<Marks>(
      kMarks,
      [&encoded](const Marks& marks) {
        ++encoded;
        return QByteArray::number(marks.size());
      },
      [](const QByteArray& block) { return std::make_shared<const Marks>(block.toInt()); }));
  ImageDocument document({.image = AnImage()});
  for (int count = 1; count <= 3; ++count) {
    document.SetAnnotation(kMarks, std::make_shared<const std::vector<int>>(count), "Mark");
  }
  EXPECT_EQ(encoded, 0);
  EXPECT_EQ(codecs.Encode(document.AllAnnotations(), kMarks, document.PictureContext()), "3");
  EXPECT_EQ(encoded, 1);

  Annotations read;
  codecs.Decode(read, kMarks, "5");
  EXPECT_EQ(static_cast<const Marks*>(read.at(kMarks).get())->size(), 5);
  // An empty block removes the key instead of storing an empty value.
  codecs.Decode(read, kMarks, {});
  EXPECT_TRUE(read.empty());
  EXPECT_TRUE(codecs.Encode(document.AllAnnotations(), AnnotationKey("nobody"), {}).isEmpty());

  // The measurement block passes through untouched until its feature reads it.
  const QByteArray block("\0\xFF layers", 9);
  // No codec for measurements was added here, so the bytes have to come back as they are, the
  // leading zero included.
  EXPECT_EQ(codecs.FileBlock(codecs.FromFileBlock(block), {}), block);
  EXPECT_TRUE(codecs.FromFileBlock({}).empty());
}

TEST_F(ImageDocumentTest, EveryAnnotationWithACodecTravelsTogether) {
  AnnotationCodecs codecs;
  codecs.Add(KeepingCodec(kMarks));
  // Two of these can travel: the marks have a codec and the layers pass as raw bytes. The third
  // key has no codec and is left out.
  const Annotations all{{kMeasureLayers, KeptBlock(QByteArray("\0layers", 7))},
                        {kMarks, KeptBlock("marks")},
                        {AnnotationKey("nobody"), KeptBlock("unread")}};
  const QByteArray blocks = codecs.EncodeAll(all, {});
  const Annotations read = codecs.DecodeAll(blocks, {});
  EXPECT_EQ(read.size(), 2);
  EXPECT_EQ(codecs.FileBlock(read, {}), QByteArray("\0layers", 7));
  EXPECT_EQ(codecs.Encode(read, kMarks, {}), "marks");

  // Another program without the marks' feature keeps what it can read.
  EXPECT_EQ(AnnotationCodecs().DecodeAll(blocks, {}).size(), 1);
  EXPECT_TRUE(codecs.EncodeAll({}, {}).isEmpty());
  // Each damaged block has to give an empty map; the one cut in half must not give back part of
  // its values.
  for (const QByteArray& damaged : {QByteArray(), blocks.left(blocks.size() / 2), QByteArray("\xA1\x01\x02", 3)}) {
    EXPECT_TRUE(codecs.DecodeAll(damaged, {}).empty()) << damaged.toHex().toStdString();
  }
}

TEST_F(ImageDocumentTest, APictureMadeHereAsksToBeSavedUntilItIsAndAgainOnceChanged) {
  ImageDocument made({.image = AnImage(), .unsaved = true});
  EXPECT_TRUE(made.NeedsSave() && made.IsImageModified()) << "it is held nowhere but in memory";
  EXPECT_FALSE(made.IsTemporary()) << "nor is it a capture";
  made.ReplaceImage(AnImage(), "Sharpen");
  made.Undo();
  EXPECT_TRUE(made.NeedsSave()) << "the picture as it was made is in no file either";

  // Step 0 is the saved one from here, and the Sharpen step is still there to redo.
  made.MarkSaved("/a/made.png");
  EXPECT_FALSE(made.NeedsSave());
  made.Redo();
  EXPECT_TRUE(made.NeedsSave());
  made.Undo();
  EXPECT_FALSE(made.NeedsSave());

  EXPECT_FALSE(ImageDocument({.image = AnImage(), .name = "from the database"}).NeedsSave())
      << "a picture kept elsewhere than in a file is not marked";
}

// A running live composition's picture is what it shows, not one that other commands may take: the next result
// replaces it. Stopped, it is a picture like any other.
TEST_F(ImageDocumentTest, ARunningLiveCompositionHasNoPictureUntilItStops) {
  // Image() gives the picture in each of these kinds, while HasImage() tells whether commands may
  // take it; only the two live compositions say no.
  const struct {
    FrameKind kind;
    bool hasImage;
  } cases[] = {{FrameKind::Image, true},
               {FrameKind::SerFile, true},
               {FrameKind::LiveStitch, false},
               {FrameKind::LiveEdf, false},
               {FrameKind::Live, true}};
  for (const auto& c : cases) {
    ImageDocument document({.image = Share(ImageDib::Create(8, 4, {24})), .kind = c.kind});
    EXPECT_EQ(document.HasImage(), c.hasImage) << static_cast<int>(c.kind);
    EXPECT_NE(document.Image(), nullptr) << "it still shows one";
    EXPECT_EQ(document.PictureContext().imageSize, QSize(8, 4)) << static_cast<int>(c.kind);
    document.SetKind(FrameKind::Image);
    EXPECT_TRUE(document.HasImage()) << static_cast<int>(c.kind);
  }
}

TEST_F(ImageDocumentTest, ACaptureIsTemporaryUntilItIsNamedOrSaved) {
  ImageDocument named({.image = AnImage(), .captured = true});
  ImageDocument saved({.image = AnImage(), .captured = true});
  // Captures without a name get running numbers as titles, so the order in which the two are made
  // matters.
  EXPECT_EQ(saved.Title().toInt(), named.Title().toInt() + 1);
  EXPECT_TRUE(named.IsTemporary() && named.NeedsSave());

  named.Rename("Slide 4");
  saved.MarkSaved("/a/b.png");
  EXPECT_FALSE(named.IsTemporary() || saved.IsTemporary());
  // A name ends the temporary state but writes no file, so the capture still asks to be saved.
  EXPECT_TRUE(named.NeedsSave());
  EXPECT_EQ(saved.Title(), "b.png");
  EXPECT_EQ(ImageDocument({.path = "https://host/x/m42.jpg?size=2"}).Title(), "m42.jpg");
}

}  // namespace
}  // namespace skylarq
