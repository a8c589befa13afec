/*
 * Sends measured pictures through saving, opening, remapping and importing, and compares the
 * measurement layers that come out with those that went in. Measured opens a capture with two
 * finished points, and BlockOf turns its annotations into the bytes that image files and
 * measurement files carry. Tests either compare those bytes whole or decode them with
 * ReadMeasureBlock to look at calibration, records and groups. Where a message is expected, its
 * answer must be queued in `dialogs` before the call that raises it.
 */
#include "viewer/measure/measure_layers.h"

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/calibration/digest_file.h"
#include "viewer/files/files.h"
#include "viewer/formats/image_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_files.h"
#include "viewer/measure/model/layer_block.h"
#include "viewer/measure/model/measure_block.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/tool_defaults.h"

namespace skylarq {
namespace {

class MeasureLayersTest : public ShellTest {
 protected:
  MeasureLayersTest() {
    StartShell({RegisterFiles, RegisterMeasureLayers, [](Shell& app) {
                  app.Hooks().createImageWindow = [](const DocumentPtr& document, auto) {
                    return std::make_unique<DocumentWindow>(document);
                  };
                }});
  }

  /// Two points on a calibrated 64 x 48 capture.
  DocumentPtr Measured() {
    shell->OpenImageWindow(
        {.image = Share(NoiseImage(64, 48, {24})), .resolution = 1e6, .magnificationName = "40X", .captured = true});
    DocumentPtr document = shell->ActiveDocument();
    // The set takes over the picture's size and calibration, so that what is encoded from it
    // agrees with the document until a test changes one of them.
    auto set = std::make_shared<LayerSet>();
    set->SetImageRect({0, 0, 64, 48});
    set->SetResolution(document->Resolution());
    set->SetMagnificationName(document->MagnificationName());
    set->AddLayer("A");
    for (QPoint at : {QPoint(3, 4), QPoint(60, 40)}) {
      std::unique_ptr<Mobj> point = std::make_unique<PointMobj>(at);
      point->finished = true;
      set->AddToCurrentLayer(point);
    }
    document->SetAnnotation(kMeasureLayers, set, "Point");
    return document;
  }

  // Encodes what the document holds at the moment of the call, calibration included, so its place
  // before or after a change matters.
  QByteArray BlockOf(const ImageDocument& document) const {
    return shell->Service<AnnotationCodecs>().FileBlock(document.AllAnnotations(), document.PictureContext());
  }
};

// The block is compared twice: as read straight from the saved file, and as encoded anew from the
// opened document. The second shows that decoding loses nothing that encoding writes.
TEST_F(MeasureLayersTest, SavedImagesOpenWithTheSameLayers) {
  for (const char* name : {"a.png", "a.tif", "a.jpg"}) {
    SCOPED_TRACE(name);
    const QByteArray block = BlockOf(*Measured());
    // Without two records here, the comparisons below could hold between blocks without objects.
    ASSERT_EQ(ReadMeasureBlock(block).block.layers.at(0).records.size(), 2u);
    SaveAs(TempPath(name));
    EXPECT_EQ(LoadImageFile(TempPath(name)).metadata.measureBlock, block);
    // With the measured document closed, the active one below can only come from the file.
    RunCommand("window.close");
    ASSERT_FALSE(shell->ActiveDocument());

    shell->OpenPath(TempPath(name));
    const DocumentPtr opened = shell->ActiveDocument();
    ASSERT_TRUE(opened);
    const auto set = opened->AnnotationAs<LayerSet>(kMeasureLayers);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->ImageRect(), (Box{0, 0, 64, 48}));
    EXPECT_EQ(set->CountObjects(), 2);
    EXPECT_EQ(BlockOf(*opened), block);
    EXPECT_EQ(set->Resolution(), 1e6);
    EXPECT_EQ(set->MagnificationName(), "40X");
    EXPECT_EQ(opened->MagnificationName(), "40X");
    RunCommand("window.close");
  }
}

// The second point shows the mapping: (60, 40) * 2 + (1, 0) = (121, 80). `kept` points to the set
// from before and must still read (60, 40).
TEST_F(MeasureLayersTest, MovedLayersAreANewValueAndTheOldOneStaysForUndo) {
  const DocumentPtr document = Measured();
  const auto kept = document->AnnotationAs<LayerSet>(kMeasureLayers);
  const Annotations moved = shell->Service<AnnotationCodecs>().Remapped(
      document->AllAnnotations(), [](QPoint point) { return point * 2 + QPoint(1, 0); });
  ASSERT_EQ(moved.size(), 1u);
  // The reference outlives the temporary pointer because `moved` still owns the set.
  const auto& set = *std::static_pointer_cast<const LayerSet>(moved.at(kMeasureLayers));
  EXPECT_EQ(set.CurrentLayer()->At(1).box.First(), QPoint(121, 80));
  EXPECT_EQ(kept->CurrentLayer()->At(1).box.First(), QPoint(60, 40));
}

// The stored set still has the 64 x 48 rectangle; the editable one must take its size from the
// image shown last.
TEST_F(MeasureLayersTest, LayersToEditKeepToThePictureShownNow) {
  const DocumentPtr document = Measured();
  // As the next frame of a camera at twice the resolution.
  document->ShowImage(Share(NoiseImage(128, 96, {24})));
  EXPECT_EQ(EditableLayers(*document)->ImageRect(), (Box{0, 0, 128, 96}));
}

// Only the document is recalibrated; its layer set still says 1e6 and 40X. Both kinds of file must
// carry the document's values, the case without a calibration included.
TEST_F(MeasureLayersTest, APictureCalibratedAfterItsLastMeasurementIsStoredInItsOwnCalibration) {
  // Another reader of the picture or of the measurement file measures in the calibration shown here.
  const struct {
    double resolution;
    QString name;
  } kCalibrations[] = {{2e6, "10X"}, {0, ""}};
  for (const auto& [resolution, name] : kCalibrations) {
    SCOPED_TRACE(name.toStdString());
    const DocumentPtr document = Measured();
    // Taken before the calibration changes, to compare the stored records with byte for byte.
    const std::vector<QByteArray> records = ReadMeasureBlock(BlockOf(*document)).block.layers.at(0).records;
    document->SetResolution(resolution, name);
    const QString stem = TempPath(name.isEmpty() ? "plain" : name);
    SaveAs(stem + ".tif");
    ASSERT_TRUE(ExportMeasureFile(*document, stem + ".msm"));
    for (const QByteArray& stored :
         {LoadImageFile(stem + ".tif").metadata.measureBlock, ReadWholeFile(stem + ".msm").value_or("")}) {
      const BlockReadResult read = ReadMeasureBlock(stored);
      ASSERT_EQ(read.error, BlockError::None);
      EXPECT_EQ(read.block.resolution, resolution);
      EXPECT_EQ(read.block.magnificationName, name);
      EXPECT_EQ(read.block.layers.at(0).records, records) << "the objects stay as they were measured";
    }
    RunCommand("window.close");
  }
}

TEST_F(MeasureLayersTest, AnImageWhoseBlockIsDamagedOpensWithoutLayersAndSaysSo) {
  const QString path = TempPath("damaged.png");
  QByteArray block = BlockOf(*Measured());
  // One flipped bit keeps the block's length and alters its content.
  block[60] = char(block[60] ^ 1);
  ASSERT_TRUE(SaveImageFile(path, NoiseImage(64, 48, {24}), {.resolution = 1e6, .measureBlock = block}));
  dialogs.Press("OK");
  shell->OpenPath(path);
  ASSERT_TRUE(shell->ActiveDocument());
  // The measured document is open too, so the path tells that the active one is the damaged file.
  EXPECT_EQ(shell->ActiveDocument()->Path(), path);
  EXPECT_FALSE(shell->ActiveDocument()->Annotation(kMeasureLayers));
  // value() gives an empty string for index -1, so a missing message fails the comparison instead
  // of reading out of range.
  EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_errordata"));
}

TEST_F(MeasureLayersTest, GroupsThatNameNoObjectAreLeftOutWithAWordAndTheObjectsRead) {
  const DocumentPtr measured = Measured();
  MeasureBlock stored = ReadMeasureBlock(BlockOf(*measured)).block;
  ASSERT_EQ(stored.layers.size(), 1u);
  // The two records have the indices 0 and 1, so member 7 names none. The second group is valid,
  // yet it is dropped too, as it follows the bad one.
  stored.layers[0].groups = {{.members = {7}}, {.members = {0, 1}}};
  const QByteArray block = WriteMeasureBlock(stored);

  const QString image = TempPath("groups.png");
  ASSERT_TRUE(SaveImageFile(image, NoiseImage(64, 48, {24}), {.resolution = 1e6, .measureBlock = block}));
  dialogs.Press("OK");
  shell->OpenPath(image);
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_errorfile"));
  const auto opened = shell->ActiveDocument()->AnnotationAs<LayerSet>(kMeasureLayers);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->CountObjects(), 2);
  EXPECT_TRUE(opened->LayerAt(0).Groups().empty()) << "with the groups after it";

  const QString file = TempPath("groups.msm");
  ASSERT_TRUE(WriteFileAtomically(file, block));
  dialogs.Press("OK");
  EXPECT_TRUE(ImportMeasureFile(*measured, file));
  ASSERT_TRUE(dialogs.IsDone());
  EXPECT_EQ(dialogs.Messages().value(dialogs.Messages().size() - 1), Tr("ids_measurefilegroups", file));
  // Two objects, not four: the imported layers replace those the document had.
  EXPECT_EQ(measured->AnnotationAs<LayerSet>(kMeasureLayers)->CountObjects(), 2);
}

// The set's own 5 and 4X go into the block, but decoding takes calibration and size from the
// context passed in, and the label colour from the setting. The difference is not reported as a
// problem.
TEST_F(MeasureLayersTest, TheImageCalibrationAndLabelColourAreTheOnesInForce) {
  kLabelColour.Set(0x123456);
  LayerSet set;
  set.SetResolution(5);
  set.SetMagnificationName("4X");
  QString problem;
  const auto read = std::static_pointer_cast<const LayerSet>(MeasureLayersCodec().decode(
      WriteLayerSetBlock(set), {.imageSize = {640, 480}, .resolution = 2e6, .magnificationName = "10X"}, problem));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Resolution(), 2e6);
  EXPECT_EQ(read->MagnificationName(), "10X");
  EXPECT_EQ(read->ImageRect(), (Box{0, 0, 640, 480}));
  EXPECT_EQ(read->Display().labelColour, 0x123456u) << "what records without a colour of their own take";
  EXPECT_TRUE(problem.isEmpty());
}

}  // namespace
}  // namespace skylarq
