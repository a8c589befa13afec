#include "viewer/libs/langpak/langpak.h"

#include <QLocale>
#include <tuple>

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

// A number half-way between two at the precision asked for rounds as its binary value lies, to the even digit where
// it is exact, as a C format does; one that lies just below or above half-way goes to the nearer.
TEST_F(LangpakTest, FormatsAFractionHalfWayAsACFormatDoes) {
  using langpak::Format;
  for (const auto& [format, value, shown] :
       {std::tuple("%.2f", 100.125, "100.12"), std::tuple("%.0f", 74.5, "74"), std::tuple("%.0f", 75.5, "76"),
        std::tuple("%.1f", 0.25, "0.2"), std::tuple("%.2f", 2.675, "2.67"), std::tuple("%.2f", -0.125, "-0.12"),
        std::tuple("%6.1f", 3.25, "   3.2")}) {
    EXPECT_EQ(Format(format, {value}), QString(shown).replace('.', QLocale().decimalPoint())) << format << " " << value;
  }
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
