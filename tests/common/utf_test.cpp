/*
 * Checks conversion between UTF-8, UTF-16 and wide text, and copying into fixed fields, with
 * characters of each length and with malformed input.
 */
#include "common/utf.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(Utf, RoundTripsEverySequenceLength) {
  const std::string text = "aµ€🔬";
  EXPECT_EQ(ToUtf16(text), u"aµ€🔬");
  EXPECT_EQ(ToUtf8(ToUtf16(text)), text);
  EXPECT_EQ(ToUtf8(ToWide(text)), text);
}

TEST(Utf, ReplacesMalformedSequences) {
  // A stray continuation byte, a cut-off sequence, an overlong form, a surrogate and a value above
  // U+10FFFF: each gives a single replacement character.
  for (const char* bad : {"\x80", "\xE2\x82", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_EQ(ToUtf16(std::string(bad) + "x"), u"\uFFFDx");
  }
  EXPECT_EQ(ToUtf8(std::u16string{0xD83D, u'x'}), "\uFFFDx");
}

TEST(CopyText, NeverSplitsACharacter) {
  char narrow[4];
  // The text needs 1 + 3 + 1 bytes and the field has four, so the euro sign is dropped whole;
  // alone it fits exactly.
  EXPECT_FALSE(CopyText(narrow, "a€"));
  EXPECT_STREQ(narrow, "a");
  EXPECT_TRUE(CopyText(narrow, "€"));

  char16_t wide[3];
  // The microscope takes two UTF-16 units, which with the letter and the terminator makes four.
  EXPECT_FALSE(CopyText(wide, "a🔬"));
  EXPECT_EQ(FieldText(wide), u"a");
}

}  // namespace
}  // namespace orvex
