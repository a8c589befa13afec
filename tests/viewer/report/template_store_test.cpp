/*
 * Checks how templates travel from a shipped folder, "mso", to the user's folder, and how they are
 * resolved, cloned, deleted and reset there. The fixture writes small text files as the shipped
 * templates, and the tests then act through the store and read the files under "user" directly.
 * InstallMissing comes before the other calls on the store, since the user's folder starts without
 * templates.
 */
#include "viewer/report/model/template_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tests/support/interrupted_write.h"
#include "tests/viewer/report/report_fixture.h"

namespace skylarq::report {
namespace {

namespace fs = std::filesystem;

class TemplateStoreTest : public ReportTest {
 protected:
  // The base runs first because both paths start from its `folder`. Three of the six files get
  // installed: "@4C0061006200" holds the units 4C00 6100 6200, low byte first, which spell "Lab".
  // "@4G" is not hexadecimal, "@" has no digits and "notes.txt" is no template, so they stay
  // behind.
  void SetUp() override {
    ReportTest::SetUp();
    store = TemplateStore(folder / "mso", folder / "user");
    fs::create_directories(folder / "mso");
    for (const char* name : {"Report.docx", "@4C0061006200.docx", "@4G.docx", "@.docx", "Sheet.xlsx", "notes.txt"})
      Write(folder / "mso" / name, "shipped");
  }
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  // A file that cannot be opened reads as empty text, so a missing template shows as a mismatch.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::path& path : store.List()) names.push_back(path.filename().string());
    return names;
  }

  TemplateStore store{"", ""};
};

// The units are stored low byte first: 3DD8 00DE is the pair D83D DE00, one character of four
// UTF-8 bytes. In 3DD8 4100 the second unit is a plain "A", so the first becomes U+FFFD and the
// "A" survives.
TEST(InstalledNameTest, DecodesUtf16AndNeverWritesAMalformedName) {
  const struct {
    const char* shipped;
    std::string installed;
  } kCases[] = {
      {"@3DD800DE.docx", "\xF0\x9F\x98\x80.docx"},  // a pair of surrogates is one character
      {"@3DD84100.docx",
       "\xEF\xBF\xBD"
       "A.docx"},                            // a lone one is replaced, not written out as it stands
      {"@4C00000061006200.docx", "L.docx"},  // a zero unit ends the name
  };
  for (const auto& c : kCases) EXPECT_EQ(InstalledName(c.shipped), c.installed) << c.shipped;
}

TEST_F(TemplateStoreTest, InstallsDecodedNamesAndKeepsTheUsersEdits) {
  EXPECT_EQ(InstalledName("@4C0061006200.docx"), "Lab.docx");
  EXPECT_EQ(InstalledName("@4C0061006200002E0078006C0073007800.docx"), std::nullopt);  // a slash inside
  store.InstallMissing();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Lab.docx", "Report.docx", "Sheet.xlsx"}));
  Write(folder / "user" / "Report.docx", "edited");
  fs::remove(folder / "user" / "Lab.docx");
  // A report whose stored template has gone restores it, and only it.
  EXPECT_EQ(store.Resolve("Lab"), folder / "user" / "Lab.docx");
  // No file is spelled "report" here, so the one that matches without regard to case is taken.
  EXPECT_EQ(store.Resolve("report"), folder / "user" / "Report.docx");
  // Beside a name that differs only in case, each name fills its own template.
  Write(folder / "user" / "report.docx", "own");
  // An exact spelling wins over a match by case. This needs a file system that tells the two names
  // apart.
  EXPECT_EQ(store.Resolve("report"), folder / "user" / "report.docx");
  EXPECT_EQ(store.Resolve("Report.docx"), folder / "user" / "Report.docx");
  fs::remove(folder / "user" / "report.docx");
  EXPECT_EQ(TemplateStore::StoredFileName("Lab"), "Lab.docx");
  EXPECT_EQ(TemplateStore::StoredFileName("Lab."), "Lab.docx");
  EXPECT_EQ(TemplateStore::StoredFileName("Book.XLSX"), "Book.XLSX");
  EXPECT_EQ(Read(folder / "user" / "Report.docx"), "edited");
  // An unknown or empty name falls back to Lab.docx, the first of the installed names.
  EXPECT_EQ(store.Resolve("Gone.docx"), folder / "user" / "Lab.docx");
  EXPECT_EQ(store.Resolve(""), folder / "user" / "Lab.docx");
  store.Reset();
  EXPECT_EQ(Read(folder / "user" / "Report.docx"), "shipped");
}

TEST_F(TemplateStoreTest, ClonesUnderNewNamesAndNeverDeletesTheLast) {
  store.InstallMissing();
  EXPECT_EQ(store.Clone(folder / "user" / "Sheet.xlsx", " Q3 report "), folder / "user" / "Q3 report.xlsx");
  EXPECT_EQ(store.CheckCloneName("a/b", false), NameProblem::BadCharacter);
  // The flag chooses the extension to check: "Q3 report.xlsx" exists by now, "Q3 report.docx" does
  // not.
  EXPECT_EQ(store.CheckCloneName("Q3 report", true), NameProblem::Exists);
  EXPECT_EQ(store.CheckCloneName("Q3 report", false), NameProblem::None);
  EXPECT_EQ(store.CheckCloneName("  ", false), NameProblem::Empty);
  EXPECT_EQ(store.Clone(folder / "user" / "Lab.docx", "Report"), std::nullopt);
  // A copy that cannot be made says why, not that the temporary beside its target was never there.
  fs::create_directory(folder / "Folder.docx");
  // A successful call need not clear errno, so an old value could otherwise be taken for this
  // failure's reason.
  errno = 0;
  EXPECT_EQ(store.Clone(folder / "Folder.docx", "From a folder"), std::nullopt);
  EXPECT_NE(errno, ENOENT) << std::strerror(errno);
  EXPECT_EQ(TemplateStore::CloneName("Plain.", false), "Plain.docx");
  // Four templates are listed by now; the first three go and the last one is refused.
  for (const fs::path& path : store.List()) store.Delete(path);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Sheet.xlsx"}));
}

TEST_F(TemplateStoreTest, AFullDiskLeavesNoHalfTemplate) {
  const std::string shipped(64 << 10, 'x');
  Write(folder / "mso" / "Report.docx", shipped);
  store.InstallMissing();
  {
    const orvex::FullDisk disk(folder);
    // Without a disk that is really full, the checks below would pass without proving anything.
    ASSERT_TRUE(disk.IsFull());
    store.Reset();
    EXPECT_EQ(store.Clone(folder / "mso" / "Report.docx", "Copy"), std::nullopt);
  }
  // What could be installed is whole; what could not is not offered.
  EXPECT_EQ(std::ranges::count(Names(), "Copy.docx"), 0);
  for (const std::string& name : Names()) {
    EXPECT_EQ(Read(folder / "user" / name), name == "Report.docx" ? shipped : "shipped") << name;
  }
  // Counts the folder's entries against the listed names, so a leftover temporary file is noticed
  // too.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "user"), {}), std::ssize(Names())) << "left behind";
}

}  // namespace
}  // namespace skylarq::report
