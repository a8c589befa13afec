/*
 * Checks the binary form of measurement objects: an object is written to bytes, the bytes are
 * often patched at fixed offsets to imitate an older version or a damaged record, and the object
 * read from them is compared with the one written. ReadBack reads one record without a host and As
 * narrows the result to its class; tests that need a user's settings or an image call
 * CreateMobjFromRecord with a FakeHost instead. A record starts with its own size, so a test that
 * wants a valid record of another length has to store the new size before reading.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/viewer/measure/model/fake_host.h"
#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/point.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/scale_bar.h"
#include "viewer/measure/model/text.h"

namespace skylarq {
namespace {

class RecordTest : public ModelTest {};

// The bytes may be a temporary that is gone before the caller looks at the object, so the object
// must own all it took from them. A refused record comes back as null.
std::unique_ptr<Mobj> ReadBack(const orvex::Bytes& bytes, int version = kNewestRecordVersion) {
  orvex::ByteReader in(bytes);
  return CreateMobjFromRecord(in, version);
}

template <typename T>
T* As(const std::unique_ptr<Mobj>& object) {
  // Gives null for another class as well as for no object, so a true result shows both that the
  // record was read and what it became. The unique_ptr keeps ownership: a pointer taken from a
  // temporary is good only until the end of that full expression.
  return dynamic_cast<T*>(object.get());
}

// Offsets of fields in the head.
constexpr size_t kKindAt = 4;
constexpr size_t kPenStyleAt = 28;
constexpr size_t kLabelByteAt = 60;
// The name field is 64 UTF-16 units, 128 bytes, which puts the end of the old head at byte 197.
// The field starts at an odd offset, so its units are written with StoreLe and not through a
// char16_t pointer.
constexpr size_t kNameAt = 69;
constexpr size_t kOldHeadSize = kNameAt + 128;  ///< before version 11, the head ends with the name

TEST_F(RecordTest, EveryClassRoundTripsShiftedByTheWriteOffset) {
  PointMobj point({40, 30});
  point.name = "P";
  point.len = 5;
  point.pen = {.style = 2, .width = 3, .colour = 0x00ff00};
  point.labelOffset = {-4, 7};

  RectMobj line(RectSubtype::Line, {10, 20});
  line.box = {10, 20, 110, 70};
  line.startArrow = ArrowStyle::Bar;
  line.endArrow = ArrowStyle::FilledBar;
  line.options = kRectMidpoint;
  line.labelPos = 1;

  // The third point has to be added for pointCount to become 3, which the check after the loop
  // expects to survive the record.
  RectMobj dimension(RectSubtype::Line3P, {0, 0});
  dimension.TrackPoint({100, 0}, 0);
  dimension.AddPoint({30, 40}, 0);

  TextMobj text({5, 5});
  text.box.x2 = 60;
  text.SetText(u"ab\nçé"_qs);
  text.logFont.face = "Sans";
  text.alignment = 2;

  ScaleBarMobj bar({200, 100});
  bar.length = 200e-6;
  bar.rotation = 1;
  bar.flags |= kScaleBarShowMagnification;

  // Writing takes the offset away from the coordinates: the line's corners (10, 20) and (110, 70)
  // are stored as (0, 0) and (100, 50).
  const QPoint offset(10, 20);
  for (const Mobj* object : std::initializer_list<const Mobj*>{&point, &line, &dimension, &text, &bar}) {
    const orvex::Bytes bytes = WriteMobjRecord(*object, offset);
    ASSERT_EQ(bytes.size(), object->RecordSize()) << int(object->GetMeaType());
    const auto back = ReadBack(bytes);
    ASSERT_TRUE(back) << int(object->GetMeaType());
    // typeid needs a reference to the object to give its dynamic class.
    const Mobj& read = *back;
    EXPECT_EQ(typeid(read), typeid(*object));
    EXPECT_EQ(back->box, (Box{object->box.x1 - 10, object->box.y1 - 20, object->box.x2 - 10, object->box.y2 - 20}));
    EXPECT_EQ(back->pen, object->pen);
    EXPECT_EQ(back->name, object->name);
    EXPECT_EQ(back->labelOffset, object->labelOffset);
    EXPECT_TRUE(back->finished);
    // Offset subtracts as well, so the negative amounts move the object back to where it was.
    // Comparing whole records then covers the stored fields that have no check of their own above.
    back->Offset(-10, -20);
    EXPECT_EQ(WriteMobjRecord(*back), WriteMobjRecord(*object)) << int(object->GetMeaType());
  }
  EXPECT_EQ(As<RectMobj>(ReadBack(WriteMobjRecord(dimension)))->pointCount, 3);
  EXPECT_EQ(As<TextMobj>(ReadBack(WriteMobjRecord(text)))->Text(), text.Text());
}

TEST_F(RecordTest, ACopyBelongsToNoLayer) {
  FakeHost host;
  RectMobj line(RectSubtype::Line, {1, 2});
  line.SetHost(&host);
  // Clone leaves out the link to the host. The records still match, because the host is no part of
  // a record.
  const auto copy = line.Clone();
  EXPECT_EQ(copy->Host(), nullptr);
  EXPECT_EQ(WriteMobjRecord(*copy), WriteMobjRecord(line));
}

TEST_F(RecordTest, AStoredPenStyleOutsideTheFiveReadsAsTheLastOfThem) {
  RectMobj line(RectSubtype::Line);
  orvex::Bytes bytes = WriteMobjRecord(line);
  // 3 and 4 stay as they are and larger numbers become 4. The stored value counts as unsigned:
  // 0xffffffff goes to the top of the range and not to 0, as -1 would.
  for (const auto& [stored, read] : {std::pair{3u, 3u}, {4u, 4u}, {5u, 4u}, {9u, 4u}, {0xffffffffu, 4u}}) {
    orvex::StoreLe<uint32_t>(&bytes[kPenStyleAt], stored);
    EXPECT_EQ(ReadBack(bytes)->pen.style, read) << stored;
  }
}

TEST_F(RecordTest, ARecordWithoutALabelColourTakesTheUsersOne) {
  FakeHost host;
  host.display.labelColour = 0x123456;
  RectMobj line(RectSubtype::Line);
  line.labelColour = 0x00ff00;
  const orvex::Bytes newest = WriteMobjRecord(line);
  // Version 20 ends the head with the (empty) key list.
  constexpr size_t kColourAt = kRecordHeadSize - 4;
  // The last four bytes of the newest head hold the colour. The older record is everything before
  // them followed by the tail, four bytes shorter in all, and the size in front has to agree.
  orvex::Bytes older(newest.begin(), newest.begin() + kColourAt);
  older.insert(older.end(), newest.begin() + kRecordHeadSize, newest.end());
  orvex::StoreLe<uint32_t>(&older[0], static_cast<uint32_t>(older.size()));
  struct Case {
    const orvex::Bytes& bytes;
    int version;
    uint32_t colour;
  };
  for (const auto& [bytes, version, colour] :
       {Case{older, 20, 0x123456u}, Case{newest, 21, 0x00ff00u}, Case{newest, kNewestRecordVersion, 0x00ff00u}}) {
    orvex::ByteReader in(bytes);
    const auto back = CreateMobjFromRecord(in, version, &host);
    ASSERT_TRUE(back) << version;
    EXPECT_EQ(back->labelColour, colour) << version;
    EXPECT_EQ(back->box, line.box) << version;
  }
}

TEST_F(RecordTest, ANameThatFillsItsFieldWithoutANulEndsThere) {
  PointMobj point;
  orvex::Bytes bytes = WriteMobjRecord(point);
  // Overwriting all 64 units leaves no terminating NUL in the field. The reader takes 63 of them,
  // so the last unit is dropped even when it holds a letter.
  for (size_t unit = 0; unit < 64; ++unit) orvex::StoreLe<char16_t>(&bytes[kNameAt + 2 * unit], u'n');
  const auto back = ReadBack(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, QString(63, u'n'));
  EXPECT_EQ(As<PointMobj>(back)->len, point.len);  // the fields after the name are where they were
}

TEST_F(RecordTest, TheLongestTextIsKeptAndALongerOneIsCutBeforeItIsStored) {
  TextMobj text;
  // Cutting the text is not a failure: SetText still returns true.
  EXPECT_TRUE(text.SetText(QString(kMaxTextLength + 10, u'x')));
  EXPECT_EQ(text.Text().size(), kMaxTextLength);
  const auto back = ReadBack(WriteMobjRecord(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(As<TextMobj>(back)->Text().size(), kMaxTextLength);

  // A record of another writer that counts more than the longest text is refused.
  orvex::Bytes bytes = WriteMobjRecord(text);
  // The count lies in the tail, eight bytes past the font. Nothing else is changed, so the
  // refusals below come from the count alone.
  const size_t countAt = kRecordHeadSize + kLogFontSize + 8;
  orvex::StoreLe<uint32_t>(&bytes[countAt], kMaxTextLength + 2);
  EXPECT_FALSE(ReadBack(bytes));
  // A count of zero is refused too, and not read as an empty text.
  orvex::StoreLe<uint32_t>(&bytes[countAt], 0);
  EXPECT_FALSE(ReadBack(bytes));
}

TEST_F(RecordTest, KindsWithoutAClassAndSizesThatDoNotFitAreRefused) {
  const orvex::Bytes valid = WriteMobjRecord(RectMobj(RectSubtype::Line));
  // Size and contents stay those of a valid line, so only the kind can cause the refusal.
  for (const int32_t kind : {2, 4, 18, 24, 31, -1}) {
    orvex::Bytes bytes = valid;
    orvex::StoreLe<int32_t>(&bytes[kKindAt], kind);
    EXPECT_FALSE(ReadBack(bytes)) << kind;
  }
  // 0 and 3 are less than the four bytes of the size field itself; the other two claim more than
  // the buffer holds.
  for (const uint32_t size : {0u, 3u, static_cast<uint32_t>(valid.size() + 1), 0xffffffffu}) {
    orvex::Bytes bytes = valid;
    orvex::StoreLe<uint32_t>(&bytes[0], size);
    orvex::ByteReader in(bytes);
    EXPECT_FALSE(CreateMobjFromRecord(in, kNewestRecordVersion)) << size;
    // Without a usable size the next record cannot be found, so the reader itself is marked as
    // failed besides the null result.
    EXPECT_FALSE(in.Ok()) << size;
  }
}

TEST_F(RecordTest, RecordsAreReadBackToBackEachWithinItsSize) {
  orvex::ByteWriter out;
  PointMobj first({1, 2});
  RectMobj second(RectSubtype::Rect2, {3, 4});
  first.WriteRecord(out, {});
  second.WriteRecord(out, {});
  const orvex::Bytes bytes = out.Take();
  orvex::ByteReader in(bytes);
  EXPECT_TRUE(As<PointMobj>(CreateMobjFromRecord(in, kNewestRecordVersion)));
  EXPECT_TRUE(As<RectMobj>(CreateMobjFromRecord(in, kNewestRecordVersion)));
  // Each read has to leave the reader at the start of the next record; nothing left over means
  // that both sizes were met exactly.
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST_F(RecordTest, OlderVersionsKeepTheirLabelValueInOneByteAndLackLaterFields) {
  RectMobj rect(RectSubtype::Rect2, {0, 0});
  // Two values that the version 10 record cannot carry, so neither may turn up in the object read
  // from it.
  rect.labelColour = 0x123456;
  rect.options = kRectCross;
  const orvex::Bytes newest = WriteMobjRecord(rect);
  // Version 10: the head ends after the name; the tail has 16 more bytes after the arrows and no options.
  orvex::Bytes bytes(newest.begin(), newest.begin() + kOldHeadSize);
  // The 12 bytes are the subtype and the two arrows, four bytes each. The size is stored last,
  // once the length is final.
  bytes.insert(bytes.end(), newest.begin() + kRecordHeadSize, newest.begin() + kRecordHeadSize + 12);
  bytes.resize(bytes.size() + 16);
  orvex::StoreLe<uint32_t>(&bytes[0], static_cast<uint32_t>(bytes.size()));
  // The old byte numbers a single value and is no bit mask: 9 gives the Area bit alone. ReadBack
  // passes no host, so the label colour cannot come from a user's settings and is 0x0000ff.
  bytes[kLabelByteAt] = 9;
  const auto back = ReadBack(bytes, 10);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->labelMix, LabelBit(LabelValueId::Area));
  EXPECT_EQ(back->labelColour, 0x0000ffu);
  EXPECT_EQ(As<RectMobj>(back)->options, 0);
}

TEST_F(RecordTest, AnOlderScaleBarTakesItsSizesInProportionToTheImage) {
  FakeHost host;
  host.view.imageRect = {0, 0, 2048, 1000};
  ScaleBarMobj bar;
  bar.fontPercent = 64;  // image pixels, as version 7 stored them
  bar.pen.width = 8;
  const orvex::Bytes newest = WriteMobjRecord(bar);
  orvex::Bytes bytes(newest.begin(), newest.begin() + kOldHeadSize);
  bytes.insert(bytes.end(), newest.begin() + kRecordHeadSize, newest.end());
  orvex::StoreLe<uint32_t>(&bytes[0], static_cast<uint32_t>(bytes.size()));
  orvex::ByteReader in(bytes);
  const auto back = CreateMobjFromRecord(in, 7, &host);
  ASSERT_TRUE(back);
  // 64 of 2048 pixels is 1/32 of the image width and reads as 200; the pen's 8 pixels are 1/256
  // and read as 50. The factors differ, 3.125 and 6.25, so font and pen cannot share one
  // conversion.
  EXPECT_EQ(As<ScaleBarMobj>(back)->fontPercent, 200);
  EXPECT_EQ(back->pen.width, 50);
  EXPECT_EQ(back->Host(), &host);
}

TEST_F(RecordTest, ALineReadsItsArrowsWithinTheirRange) {
  RectMobj line(RectSubtype::Line);
  orvex::Bytes bytes = WriteMobjRecord(line);
  // The start arrow follows the four bytes of the subtype. A number out of range is brought to
  // FilledBar and does not cost the record.
  orvex::StoreLe<int32_t>(&bytes[kRecordHeadSize + 4], 9);
  EXPECT_EQ(As<RectMobj>(ReadBack(bytes))->startArrow, ArrowStyle::FilledBar);
}

// A shape this program does not know is kept as it was stored, so that one such record does not cost the picture all
// its measurements; like the unused subtype it has no values and draws nothing.
TEST_F(RecordTest, AShapeOfAnUnknownSubtypeIsKeptWithoutValues) {
  RectMobj line(RectSubtype::Line, {10, 20});
  line.box.x2 = 50;
  line.labelMix = 0;  // a kind without values keeps none
  for (const int32_t subtype : {1, 10, 12345, -2}) {
    orvex::Bytes bytes = WriteMobjRecord(line);
    // The subtype is the first field of the tail, right behind the head.
    orvex::StoreLe<int32_t>(&bytes[kRecordHeadSize], subtype);
    const auto back = ReadBack(bytes);
    ASSERT_TRUE(As<RectMobj>(back)) << subtype;
    EXPECT_EQ(static_cast<int32_t>(As<RectMobj>(back)->subtype), subtype);
    EXPECT_EQ(back->GetKind(), MobjKind::None) << subtype;
    EXPECT_FALSE(back->Length()) << subtype;
    // (30, 20) is halfway along a box from x 10 to 50, so the miss is due to the subtype and not
    // to the place.
    EXPECT_FALSE(back->HitTest({30, 20})) << subtype;
    EXPECT_EQ(WriteMobjRecord(*back), bytes) << "written back as it was read: " << subtype;
  }
}

TEST_F(RecordTest, AThreePointRectangleIsNotTakenForARectangle) {
  orvex::Bytes bytes = WriteMobjRecord(RectMobj(RectSubtype::Rect2));
  // Only the last four bytes differ from a valid Rect2 record, so this mark alone makes the reader
  // refuse it.
  std::copy_n("POLY", 4, bytes.end() - 4);
  EXPECT_FALSE(ReadBack(bytes));
}

TEST_F(RecordTest, ALabelKeepsOnlyTheValuesItsKindOffers) {
  RectMobj line(RectSubtype::Line);
  // All three bits are set directly on the object, and the trip through a record drops Area, which
  // a line does not offer.
  line.labelMix = LabelBit(LabelValueId::Length) | LabelBit(LabelValueId::Area) | LabelBit(LabelValueId::Name);
  EXPECT_EQ(ReadBack(WriteMobjRecord(line))->labelMix, LabelBit(LabelValueId::Length) | LabelBit(LabelValueId::Name));
}

TEST_F(RecordTest, DamagedRecordsAreRefusedOrReadWithoutReadingPastTheirEnd) {
  std::vector<orvex::Bytes> records;
  TextMobj text;
  text.SetText("some text");
  RectMobj dimension(RectSubtype::HLine3P, {0, 0});
  dimension.AddPoint({5, 5}, 0);
  for (const Mobj* object : std::initializer_list<const Mobj*>{&text, &dimension}) {
    records.push_back(WriteMobjRecord(*object));
  }
  records.push_back(WriteMobjRecord(PointMobj()));
  records.push_back(WriteMobjRecord(ScaleBarMobj()));
  // The fixed seed damages the same bytes in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    orvex::Bytes bytes = records[round % records.size()];
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int change = 0; change < changes; ++change) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    // The cut comes after the changes and leaves anything from no bytes to one short of the full
    // length. Every third round meets all four records in turn, since 3 and 4 share no factor.
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    const int version = 1 + static_cast<int>(random() % kNewestRecordVersion);
    orvex::ByteReader in(bytes);
    const auto object = CreateMobjFromRecord(in, version);
    // Null is a valid outcome here. An accepted object must have been read from within the buffer.
    if (object) {
      EXPECT_LE(in.Position(), bytes.size());
    }
  }
}

}  // namespace
}  // namespace skylarq
