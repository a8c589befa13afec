#include "viewer/report/model/workbook_filler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <regex>

#include "viewer/report/model/picture_shapes.h"
#include "viewer/report/model/placeholders.h"

namespace skylarq::report {
namespace {

constexpr std::string_view kWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr std::string_view kDrawing = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr std::string_view kChart = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
constexpr std::string_view kChartsheet =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet";
constexpr std::string_view kTable = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
constexpr const char* kWorkbook = "xl/workbook.xml";
// The table placeholders are looked for only in this region, as templates have always been laid out for it.
constexpr int kScanRows = 128;
constexpr int kScanColumns = 26;
/// Column names count in letters, A standing for 1.
constexpr int kLetters = 26;

struct Sheet {
  std::string name;
  std::string part;
};

// The parts beside a sheet that say where things lie on it, by row.
struct SheetParts {
  pugi::xml_document* drawing = nullptr;
  std::deque<ooxml::Part> tables;  // its tables of data, whose ranges grow with the rows inserted in them
};

// A number that a cell can hold: a text of more digits or a larger exponent than a double takes stays a text, as
// the sheet would not read the cell.
bool IsNumber(const std::string& text) {
  static const std::regex number(R"([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?)");
  if (!std::regex_match(text, number)) return false;
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);
  double value = 0;
  const std::from_chars_result parsed = std::from_chars(first, text.data() + text.size(), value);
  return parsed.ec == std::errc() && std::isfinite(value);
}

std::pair<int, int> ParseReference(std::string_view reference) {  // {column, row}, 0-based column, 1-based row
  int column = 0;
  size_t i = 0;
  for (; i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])); ++i)
    column = column * kLetters + (std::toupper(reference[i]) - 'A' + 1);
  return {column - 1, std::atoi(std::string(reference.substr(i)).c_str())};
}

class Workbook {
 public:
  explicit Workbook(ooxml::Package& package) : package_(package) {}

  bool Open() {
    if (!ooxml::Load(package_, workbook_, kWorkbook)) return false;
    const auto targets = ooxml::RelationshipsOfType(package_, kWorkbook, kWorksheet);
    for (pugi::xml_node sheet : workbook_.xml.child("workbook").child("sheets").children("sheet")) {
      const auto found = targets.find(sheet.attribute("r:id").value());
      if (found != targets.end()) sheets_.push_back({sheet.attribute("name").value(), found->second});
    }
    for (const auto& [id, target] : ooxml::RelationshipsOfType(package_, kWorkbook, kChartsheet))
      chartsheets_.push_back(target);
    for (const auto& [id, target] : ooxml::RelationshipsOfType(package_, kWorkbook, kSharedStrings))
      ooxml::Load(package_, strings_, target);
    return !sheets_.empty();
  }

  const Sheet& First() const { return sheets_.front(); }
  const Sheet& Active() const {
    const int tab =
        workbook_.xml.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int();
    return sheets_[std::clamp(tab, 0, int(sheets_.size()) - 1)];
  }

  pugi::xml_node SharedString(int index) const {
    int i = 0;
    for (pugi::xml_node item : strings_.xml.child("sst").children("si"))
      if (i++ == index) return item;
    return {};
  }
  int AddSharedString(pugi::xml_node item) {
    pugi::xml_node table = strings_.xml.child("sst");
    table.append_copy(item);
    const int count = int(std::distance(table.children("si").begin(), table.children("si").end()));
    table.attribute("uniqueCount").set_value(count);
    if (table.attribute("count")) table.attribute("count").set_value(table.attribute("count").as_int() + 1);
    return count - 1;
  }

  // The text of a string cell, or nothing for a number, a formula's result or an empty cell.
  std::optional<std::string> StringValue(pugi::xml_node cell) const {
    const std::string_view type = cell.attribute("t").value();
    if (type == "s") {
      pugi::xml_node item = SharedString(cell.child("v").text().as_int(-1));
      if (item) return ParagraphText(item, kSheetText);
    } else if (type == "inlineStr") {
      return ParagraphText(cell.child("is"), kSheetText);
    }
    return std::nullopt;
  }

  void ShiftDefinedNames(std::string_view sheet, int row, int count) {
    for (pugi::xml_node name : workbook_.xml.child("workbook").child("definedNames").children("definedName"))
      name.text().set(ShiftRows(name.text().get(), row, count, sheet, true).c_str());
  }

  // What names rows of `sheet` from elsewhere: the formulas of the other sheets and the series of the charts, on
  // every sheet and on sheets of their own. `sheet` moves its own formulas.
  void ShiftReferencesElsewhere(const std::string& sheet, int row, int count) {
    const auto shift = [&](const std::string& name, const char* formulas) {
      ooxml::Part part;
      if (!ooxml::Load(package_, part, name)) return;
      bool changed = false;
      for (const pugi::xpath_node& formula : part.xml.select_nodes(formulas)) {
        const std::string shifted = ShiftRows(formula.node().text().get(), row, count, sheet, true);
        changed |= shifted != formula.node().text().get();
        formula.node().text().set(shifted.c_str());
      }
      if (changed) ooxml::Store(package_, part);
    };
    const auto shiftCharts = [&](const std::string& part) {
      for (const auto& [drawingId, drawing] : ooxml::RelationshipsOfType(package_, part, kDrawing))
        for (const auto& [chartId, chart] : ooxml::RelationshipsOfType(package_, drawing, kChart))
          shift(chart, "//*[local-name()='f']");  // whatever prefix the chart's namespace has, or none
    };
    for (const Sheet& other : sheets_) {
      if (other.name != sheet) shift(other.part, "//sheetData/row/c/f");
      shiftCharts(other.part);
    }
    for (const std::string& chartsheet : chartsheets_) shiftCharts(chartsheet);
  }

  void Store() {
    ooxml::Store(package_, workbook_);
    ooxml::Store(package_, strings_);
  }

 private:
  ooxml::Package& package_;
  ooxml::Part workbook_;
  ooxml::Part strings_;
  std::vector<Sheet> sheets_;             // the worksheets, in their order
  std::vector<std::string> chartsheets_;  // the parts of the sheets that hold a chart alone
};

// An empty text empties the cell, keeping its style, as entering nothing does: a cell holding an empty string would
// count as filled to the sheet's formulas and stop its searches for the end of the data.
void SetNumberOrString(pugi::xml_node cell, const std::string& text) {
  cell.remove_child("f");
  cell.remove_child("v");
  cell.remove_child("is");
  cell.remove_attribute("t");
  if (text.empty()) return;
  if (IsNumber(text)) {
    cell.append_child("v").text().set(text.c_str());
    return;
  }
  cell.append_attribute("t") = "inlineStr";
  pugi::xml_node t = cell.append_child("is").append_child("t");
  t.append_attribute("xml:space") = "preserve";
  t.text().set(text.c_str());
}

void ResolveSheetText(Workbook& book, pugi::xml_document& sheet, const PlaceholderLookup& lookup) {
  for (const pugi::xpath_node& found : sheet.select_nodes("//sheetData/row/c")) {
    pugi::xml_node cell = found.node();
    const std::string_view type = cell.attribute("t").value();
    pugi::xml_document copy;
    pugi::xml_node item;
    if (type == "s") {
      item = copy.append_copy(book.SharedString(cell.child("v").text().as_int(-1)));
    } else if (type == "inlineStr") {
      item = cell.child("is");
    }
    if (!item || !ResolvePlaceholders(item, kSheetText, lookup)) continue;
    const std::string text = ParagraphText(item, kSheetText);
    if (text.empty() || IsNumber(text)) {
      SetNumberOrString(cell, text);
    } else if (type == "s") {
      cell.child("v").text().set(book.AddSharedString(item));
    }
  }
}

class SheetRows {
 public:
  explicit SheetRows(pugi::xml_document& sheet) : sheet_(sheet), data_(sheet.child("worksheet").child("sheetData")) {}

  pugi::xml_node Row(int number, bool create) {
    for (pugi::xml_node row : data_.children("row")) {
      const int r = row.attribute("r").as_int();
      if (r == number) return row;
      if (r > number) {
        if (!create) return {};
        pugi::xml_node added = data_.insert_child_before("row", row);
        added.append_attribute("r") = number;
        return added;
      }
    }
    if (!create) return {};
    pugi::xml_node added = data_.append_child("row");
    added.append_attribute("r") = number;
    return added;
  }

  pugi::xml_node Cell(int column, int row, bool create) {
    pugi::xml_node line = Row(row, create);
    if (!line) return {};
    const std::string reference = ColumnName(column) + std::to_string(row);
    for (pugi::xml_node cell : line.children("c")) {
      const int at = ParseReference(cell.attribute("r").value()).first;
      if (at == column) return cell;
      if (at > column) {
        if (!create) return {};
        pugi::xml_node added = line.insert_child_before("c", cell);
        added.append_attribute("r") = reference.c_str();
        return added;
      }
    }
    if (!create) return {};
    pugi::xml_node added = line.append_child("c");
    added.append_attribute("r") = reference.c_str();
    return added;
  }

  // An empty value makes no cell where there is none.
  void Write(int column, int row, const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (pugi::xml_node cell = Cell(column + int(i), row, !values[i].empty())) SetNumberOrString(cell, values[i]);
    }
  }

  // Inserts `count` - 1 rows above row `row`, in its style and height, moving everything from it on down.
  void InsertTemplateRows(Workbook& book, SheetParts& parts, const std::string& sheetName, int row, int count) {
    if (count <= 1) return;
    const int shift = count - 1;
    pugi::xml_node worksheet = sheet_.child("worksheet");
    for (pugi::xml_node line : data_.children("row")) {
      if (line.attribute("r").as_int() < row) continue;
      line.attribute("r").set_value(line.attribute("r").as_int() + shift);
      for (pugi::xml_node cell : line.children("c"))
        cell.attribute("r").set_value(ShiftRows(cell.attribute("r").value(), row, shift, "").c_str());
    }
    for (const pugi::xpath_node& formula : sheet_.select_nodes("//sheetData/row/c/f"))
      formula.node().text().set(ShiftRows(formula.node().text().get(), row, shift, sheetName).c_str());
    for (const char* path :
         {"//mergeCells/mergeCell/@ref", "//conditionalFormatting/@sqref", "//dataValidations/dataValidation/@sqref",
          "//hyperlinks/hyperlink/@ref", "//dimension/@ref", "/worksheet/autoFilter/@ref", "//c/f/@ref"}) {
      for (const pugi::xpath_node& found : worksheet.select_nodes(path))
        found.attribute().set_value(ShiftRows(found.attribute().value(), row, shift, sheetName).c_str());
    }
    for (const char* path :
         {"//conditionalFormatting/cfRule/formula", "//dataValidation/formula1", "//dataValidation/formula2"}) {
      for (const pugi::xpath_node& found : worksheet.select_nodes(path))
        found.node().text().set(ShiftRows(found.node().text().get(), row, shift, sheetName).c_str());
    }
    for (ooxml::Part& table : parts.tables) {
      for (const pugi::xpath_node& found : table.xml.select_nodes("//@ref"))
        found.attribute().set_value(ShiftRows(found.attribute().value(), row, shift, sheetName).c_str());
    }
    if (pugi::xml_document* drawing = parts.drawing) {
      for (const pugi::xpath_node& found : drawing->select_nodes("//xdr:from/xdr:row | //xdr:to/xdr:row")) {
        const int zeroBased = found.node().text().as_int();
        if (zeroBased + 1 >= row) found.node().text().set(zeroBased + shift);
      }
    }
    book.ShiftDefinedNames(sheetName, row, shift);
    book.ShiftReferencesElsewhere(sheetName, row, shift);
    // The template row, now at the bottom, lends its style and height to the rows above it.
    pugi::xml_node model = Row(row + shift, true);
    for (int r = row; r < row + shift; ++r) {
      pugi::xml_node line = Row(r, true);
      for (pugi::xml_attribute attribute : model.attributes())
        if (std::strcmp(attribute.name(), "r") != 0 && std::strcmp(attribute.name(), "spans") != 0)
          line.append_attribute(attribute.name()) = attribute.value();
      for (pugi::xml_node cell : model.children("c")) {
        if (!cell.attribute("s")) continue;
        const int column = ParseReference(cell.attribute("r").value()).first;
        Cell(column, r, true).append_attribute("s") = cell.attribute("s").value();
      }
    }
  }

 private:
  pugi::xml_document& sheet_;
  pugi::xml_node data_;
};

void FillTables(Workbook& book, ooxml::Part& sheet, SheetParts& parts, const std::string& sheetName,
                const ReportData& data) {
  SheetRows rows(sheet.xml);
  for (int r = kScanRows; r >= 1; --r) {
    for (int column = 0; column < kScanColumns; ++column) {
      pugi::xml_node cell = rows.Cell(column, r, false);
      const auto text = cell ? book.StringValue(cell) : std::nullopt;
      const auto request = text ? ParseTableRequest(*text, data) : std::nullopt;
      if (!request) continue;
      const auto values = RequestedRows(*request, data);
      if (request->kind == TableRequest::Kind::Table || request->kind == TableRequest::Kind::All)
        rows.InsertTemplateRows(book, parts, sheetName, r, int(values.size()));
      for (size_t i = 0; i < values.size(); ++i) rows.Write(column, r + int(i), *values[i]);
      // A row or a table ends the row's scan; the others go on after what they wrote, which is not scanned again.
      if (request->kind == TableRequest::Kind::Row || request->kind == TableRequest::Kind::Table) break;
      if (!values.empty() && !values.front()->empty()) column += int(values.front()->size()) - 1;
    }
  }
}

// A table of data is named in its header row by its columns' names, which must be what the header's cells hold: a
// header that the report filled in names its columns anew. A cell that is empty, or holds a name that another column
// has, leaves its column's name.
void NameTableColumns(const Workbook& book, SheetRows& rows, pugi::xml_document& table) {
  pugi::xml_node root = table.child("table");
  if (root.attribute("headerRowCount") && root.attribute("headerRowCount").as_int() == 0) return;
  const std::string range = root.attribute("ref").value();
  const auto [firstColumn, headerRow] = ParseReference(range.substr(0, range.find(':')));
  std::vector<pugi::xml_node> columns;
  for (pugi::xml_node column : root.child("tableColumns").children("tableColumn")) columns.push_back(column);
  for (size_t i = 0; i < columns.size(); ++i) {
    const pugi::xml_node cell = rows.Cell(firstColumn + int(i), headerRow, false);
    const std::optional<std::string> text = cell ? book.StringValue(cell) : std::nullopt;
    if (!text || text->empty() || *text == columns[i].attribute("name").value()) continue;
    if (std::ranges::any_of(columns, [&](pugi::xml_node other) { return *text == other.attribute("name").value(); }))
      continue;
    columns[i].attribute("name").set_value(text->c_str());
  }
}

std::vector<PictureShape> SheetPictures(pugi::xml_document& drawing) {
  std::vector<PictureShape> shapes;
  for (pugi::xml_node anchor : drawing.child("xdr:wsDr").children()) {
    pugi::xml_node picture = anchor.child("xdr:pic");
    PictureShape shape{.properties = picture.child("xdr:nvPicPr").child("xdr:cNvPr")};
    shape.blip = picture.child("xdr:blipFill").child("a:blip");
    shape.shapeExtent = picture.child("xdr:spPr").child("a:xfrm").child("a:ext");
    const auto number = ShapePictureNumber(shape.properties);
    if (!number || !shape.blip) continue;
    if (std::string_view(anchor.name()) == "xdr:twoCellAnchor") {
      // Its box follows the cells; the picture gets a fixed extent from its top left corner.
      if (!shape.shapeExtent) continue;
      anchor.set_name("xdr:oneCellAnchor");
      anchor.remove_attribute("editAs");
      anchor.remove_child("xdr:to");
      pugi::xml_node extent = anchor.insert_child_after("xdr:ext", anchor.child("xdr:from"));
      extent.append_attribute("cx") = shape.shapeExtent.attribute("cx").value();
      extent.append_attribute("cy") = shape.shapeExtent.attribute("cy").value();
    }
    shape.frame = anchor.child("xdr:ext");
    if (shape.frame.attribute("cx").as_llong() <= 0 || shape.frame.attribute("cy").as_llong() <= 0) continue;
    shape.number = *number;
    shapes.push_back(shape);
  }
  return shapes;
}

// The report ends with A1 selected on the first sheet, where the reader starts. A sheet split into panes keeps a
// selection in each, which stay.
void SelectFirstCell(pugi::xml_document& sheet) {
  pugi::xml_node view = sheet.child("worksheet").child("sheetViews").child("sheetView");
  if (!view || view.child("pane")) return;
  while (pugi::xml_node selection = view.child("selection")) view.remove_child(selection);
  pugi::xml_node selection = view.prepend_child("selection");
  selection.append_attribute("activeCell") = "A1";
  selection.append_attribute("sqref") = "A1";
}

}  // namespace

std::string ColumnName(int column) {
  std::string name;
  for (++column; column > 0; column = (column - 1) / kLetters)
    name.insert(name.begin(), char('A' + (column - 1) % kLetters));
  return name;
}

std::string ShiftRows(std::string_view formula, int row, int count, std::string_view sheet, bool qualifiedOnly) {
  // A cell ("A5", "$B$6") or a range of whole rows ("5:7", "$5:$5"), either with an optional sheet.
  static const std::regex reference(
      R"(((?:'(?:[^']|'')+'|[A-Za-z_][\w.]*)!)?(?:(\$?[A-Za-z]{1,3}\$?)(\d+)|(\$?)(\d+):(\$?)(\d+))(?![\w(]))");
  std::string out;
  size_t done = 0;
  bool quoted = false;
  std::string lastQualifier;
  const std::string text(formula);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), reference); it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    const size_t at = size_t(match.position(0));
    quoted ^= std::count(text.begin() + long(done), text.begin() + long(at), '"') % 2 == 1;
    const bool glued = at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
    out += text.substr(done, at - done);
    done = at + size_t(match.length(0));
    std::string qualifier = match[1].str();
    if (!qualifier.empty()) qualifier.pop_back();
    if (qualifier.size() > 1 && qualifier.front() == '\'')
      qualifier = std::regex_replace(qualifier.substr(1, qualifier.size() - 2), std::regex("''"), "'");
    // The end of a range ("'Sheet1'!A1:B5") belongs to the sheet of its start.
    const bool rangeEnd = qualifier.empty() && at > 0 && text[at - 1] == ':';
    if (rangeEnd) qualifier = lastQualifier;
    lastQualifier = qualifier;
    const bool ours = qualifier.empty() ? !qualifiedOnly : qualifier == sheet;
    const auto moved = [&](const std::ssub_match& number) {
      const int value = std::stoi(number.str());
      return std::to_string(value < row ? value : value + count);
    };
    if (quoted || glued || !ours) {
      out += match.str(0);
    } else if (match[3].matched) {
      out += match[1].str() + match[2].str() + moved(match[3]);
    } else {
      out += match[1].str() + match[4].str() + moved(match[5]) + ':' + match[6].str() + moved(match[7]);
    }
  }
  return out + text.substr(done);
}

bool FillWorkbook(ooxml::Package& package, const ReportData& data) {
  Workbook book(package);
  if (!book.Open()) return false;
  ooxml::Part active;
  if (!ooxml::Load(package, active, book.Active().part)) return false;
  ResolveSheetText(book, active.xml, TextLookup(data));
  ooxml::Store(package, active);

  ooxml::Part first;
  if (!ooxml::Load(package, first, book.First().part)) return false;
  ooxml::Part drawing;
  for (const auto& [id, target] : ooxml::RelationshipsOfType(package, first.name, kDrawing)) {
    if (!ooxml::Load(package, drawing, target)) continue;
    PlacePictures(package, drawing.name, "xl/media", SheetPictures(drawing.xml), data);
    break;
  }
  SheetParts parts{.drawing = drawing.loaded ? &drawing.xml : nullptr};
  for (const auto& [id, target] : ooxml::RelationshipsOfType(package, first.name, kTable))
    if (!ooxml::Load(package, parts.tables.emplace_back(), target)) parts.tables.pop_back();
  if (data.TotalRows() > 0) FillTables(book, first, parts, book.First().name, data);
  SheetRows rows(first.xml);
  for (ooxml::Part& table : parts.tables) NameTableColumns(book, rows, table.xml);
  // A1 can be selected only on the sheet that is shown.
  if (book.First().part == book.Active().part) SelectFirstCell(first.xml);
  ooxml::Store(package, first);
  ooxml::Store(package, drawing);
  for (const ooxml::Part& table : parts.tables) ooxml::Store(package, table);
  book.Store();
  return true;
}

}  // namespace skylarq::report
