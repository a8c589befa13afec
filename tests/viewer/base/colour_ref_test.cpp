#include "viewer/base/colour_ref.h"

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

TEST(ColourRef, KeepsRedInTheLowByte) {
  struct Case {
    uint32_t ref;
    QColor colour;
  };
  for (const Case& c : {Case{0x000000ff, QColor(255, 0, 0)}, Case{0x0000ff00, QColor(0, 255, 0)},
                        Case{0x00ff0000, QColor(0, 0, 255)}, Case{0x00123456, QColor(0x56, 0x34, 0x12)}}) {
    EXPECT_EQ(FromColorRef(c.ref), c.colour) << c.ref;
    EXPECT_EQ(ToColorRef(c.colour), c.ref) << c.ref;
  }
  // The top byte is no part of the colour: it is passed over when read and written as nought.
  EXPECT_EQ(FromColorRef(0xff123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(ToColorRef(QColor(0x56, 0x34, 0x12, 0x80)), 0x00123456u);
  EXPECT_EQ(FromColorRef(0x00123456).rgb(), qRgb(0x56, 0x34, 0x12));
}

}  // namespace
}  // namespace skylarq
