#include <gtest/gtest.h>

#include "tests/viewer/support/model/model_test.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/point.h"

namespace skylarq {
namespace {

class RecordTest : public ModelTest {};

std::unique_ptr<Mobj> ReadBack(const orvex::Bytes& bytes, int version = kNewestRecordVersion) {
  orvex::ByteReader in(bytes);
  return CreateMobjFromRecord(in, version);
}

TEST_F(RecordTest, PointRoundTripsShiftedByTheWriteOffset) {
  PointMobj point({40, 30});
  point.name = "P";
  point.len = 5;
  point.pen = {.style = 2, .width = 3, .colour = 0x00ff00};
  point.labelOffset = {-4, 7};
  const orvex::Bytes bytes = WriteMobjRecord(point, {10, 20});
  ASSERT_EQ(bytes.size(), point.RecordSize());
  EXPECT_EQ(bytes.size(), kRecordHeadSize + 4);

  const auto read = ReadBack(bytes);
  ASSERT_TRUE(read);
  auto* back = dynamic_cast<PointMobj*>(read.get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->box, (Box{30, 10, 30, 10}));
  EXPECT_EQ(back->name, "P");
  EXPECT_EQ(back->len, 5);
  EXPECT_EQ(back->pen, point.pen);
  EXPECT_EQ(back->labelOffset, point.labelOffset);
  EXPECT_TRUE(back->finished);
}

}  // namespace
}  // namespace skylarq
