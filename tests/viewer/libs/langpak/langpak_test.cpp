#include "viewer/libs/langpak/langpak.h"

#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

using LangpakTest = ViewerTest;

TEST_F(LangpakTest, FormatsByTheArgumentsOwnTypes) {
  using langpak::Format;
  EXPECT_EQ(Format("%04u %.1f%% %s 0x%08x", {42, 12.34, QString("µm"), -2147024891}), "0042 12.3% µm 0x80070005");
  EXPECT_EQ(Format("%2$s of %1$d", {3, "two"}), "two of 3");
  EXPECT_EQ(Format("%s %d %s %n", {1, "x"}), "1 x  %n");  // a wrong translation does no harm
}

TEST_F(LangpakTest, ATranslationFallsBackToEnglish) {
  WriteTempFile("de.txt", "# Deutsch\nids_cancel = Abbrechen\n");
  langpak::Init(TempPath(""), "de-AT");
  EXPECT_EQ(langpak::CurrentLanguage(), "de");
  EXPECT_EQ(langpak::Languages().back().name, "Deutsch");
  EXPECT_EQ(Tr("ids_cancel"), "Abbrechen");
  EXPECT_EQ(Tr("ids_close"), "Close");

  langpak::Init(TempPath(""), "fr");
  EXPECT_EQ(langpak::CurrentLanguage(), "en");
  EXPECT_EQ(Tr("ids_cancel"), "Cancel");
}

TEST(PlainText, DropsWhatOnlyAMenuNeeds) {
  EXPECT_EQ(PlainText("Open &Video..."), "Open Video");
  EXPECT_EQ(PlainText("開く(&O)..."), "開く");
  EXPECT_EQ(PlainText(EscapeMnemonics("A&B")), "A&B");
}

}  // namespace
}  // namespace skylarq
