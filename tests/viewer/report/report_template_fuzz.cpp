#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "tests/viewer/support/fuzz_entry.h"
#include "viewer/report/model/ooxml.h"
#include "viewer/report/model/template_store.h"
#include "viewer/report/model/word_filler.h"
#include "viewer/report/model/workbook_filler.h"

namespace skylarq::report {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Template {
  bool spreadsheet;
  ooxml::Package package;
  std::vector<std::string> names;  ///< of its parts, which the edits choose from
};

/// The shipped templates, read from the folders of their parts.
std::vector<Template> Templates() {
  std::vector<Template> templates;
  for (const auto& folder : std::filesystem::directory_iterator(TEMPLATE_SOURCES)) {
    if (!folder.is_directory()) continue;
    Template shipped{.spreadsheet = IsSpreadsheet(folder.path())};
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder.path())) {
      if (!file.is_regular_file()) continue;
      const std::string name = file.path().lexically_relative(folder.path()).generic_string();
      shipped.package.Put(name, ReadFile(file.path()));
      shipped.names.push_back(name);
    }
    templates.push_back(std::move(shipped));
  }
  Require(!templates.empty());
  return templates;
}

/// Two sources' results, one with a picture.
ReportData Data() {
  ReportData data;
  data.fields = {{"{{YYYY}}", "2026"}, {"{{UNIT}}", "µm"}};
  data.columnTitles = {"No.", "Length", "Area"};
  data.tables = {{.rows = {{"1", "2.5", "3"}, {"2", "1e3", "-"}}}, {}};
  const std::string png = ReadFile(std::filesystem::path(TEMPLATE_SOURCES) / "Report.docx/word/media/placeholder.png");
  data.pictures = {{.png = png, .width = 8, .height = 6}, {}};
  return data;
}

void Fill(ooxml::Package& package, bool spreadsheet) {
  static const ReportData data = Data();
  if (spreadsheet) {
    FillWorkbook(package, data);
  } else {
    FillWordDocument(package, data);
  }
}

/// A file where a template would be, opened as a package and filled as either kind.
void FuzzArchive(orvex::ByteSpan bytes) {
  // One file for the run, removed when it ends.
  static const struct Scratch {
    std::string path =
        (std::filesystem::temp_directory_path() / ("report_template_fuzz_" + std::to_string(::getpid()) + ".zip"))
            .string();
    ~Scratch() { std::filesystem::remove(path); }
  } scratch;
  const std::string& path = scratch.path;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Require(file.good());
  }
  std::optional<ooxml::Package> package = ooxml::Package::Open(path);
  if (!package) return;
  ooxml::Package other = *package;
  Fill(*package, false);
  Fill(other, true);
}

/// A shipped template with one part edited: which template, which part, how much to cut off its end, then pairs of a
/// place and a byte.
void FuzzPart(orvex::ByteReader& edits) {
  static const std::vector<Template> templates = Templates();
  const Template& chosen = templates[edits.U8() % templates.size()];
  ooxml::Package package = chosen.package;
  const std::string& name = chosen.names[edits.U8() % chosen.names.size()];
  std::string part = *package.Find(name);
  EditBytes(part, edits);
  package.Put(name, std::move(part));
  Fill(package, chosen.spreadsheet);
}

}  // namespace
}  // namespace skylarq::report

/// With its first byte odd, the input is the file itself; else edits to a part of a shipped template.
void skylarq::FuzzInput(orvex::ByteReader& input) {
  using namespace report;
  if (input.U8() % 2 == 1) {
    FuzzArchive(input.Rest());
  } else {
    FuzzPart(input);
  }
}
