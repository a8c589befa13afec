#include <fstream>
#include <iterator>

#include "tests/viewer/report/report_fixture.h"

namespace skylarq::report {
namespace {

using OoxmlTest = ReportTest;

TEST_F(OoxmlTest, APackageWhosePartFailsItsChecksumIsRefused) {
  ooxml::Package package;
  package.Put("word/document.xml", "<w:document>" + std::string(200, 'x') + "</w:document>");
  const std::string path = (folder / "a.docx").string();
  ASSERT_TRUE(package.Save(path));
  ASSERT_TRUE(ooxml::Package::Open(path));

  // The part's CRC, as its local header (14 bytes in) and the central directory (16 bytes in) both keep it.
  std::ifstream file(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), {}};
  file.close();
  for (const auto& [signature, offset] : {std::pair<std::string, size_t>{"PK\x03\x04", 14}, {"PK\x01\x02", 16}}) {
    const size_t record = bytes.find(signature);
    ASSERT_NE(record, std::string::npos);
    bytes[record + offset] = static_cast<char>(bytes[record + offset] ^ 1);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(ooxml::Package::Open(path));
}

}  // namespace
}  // namespace skylarq::report
