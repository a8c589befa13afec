#include "viewer/report/model/word_filler.h"

#include <algorithm>

#include "viewer/report/model/picture_shapes.h"
#include "viewer/report/model/placeholders.h"

namespace skylarq::report {
namespace {

constexpr const char* kDocument = "word/document.xml";
constexpr std::string_view kHeader = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
constexpr std::string_view kFooter = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
// What a table without its own type size or cell margins takes: 11-point type, and margins of 108 twips each side.
constexpr long long kDefaultHalfPoints = 22;
constexpr long long kDefaultCellMargin = 108;
/// Character widths are told in hundredths of the type's size.
constexpr long long kWidthScale = 100;
constexpr long long kTwipsPerHalfPoint = 10;

void ResolveAll(pugi::xml_document& xml, const PlaceholderLookup& lookup) {
  for (const pugi::xpath_node& paragraph : xml.select_nodes("//w:p"))
    ResolvePlaceholders(paragraph.node(), kWordText, lookup);
}

std::vector<pugi::xml_node> Children(pugi::xml_node node, const char* name) {
  std::vector<pugi::xml_node> children;
  for (pugi::xml_node child : node.children(name)) children.push_back(child);
  return children;
}

std::string CellText(pugi::xml_node cell) {
  std::string text;
  for (pugi::xml_node paragraph : cell.children("w:p")) text += ParagraphText(paragraph, kWordText);
  return text;
}

// One paragraph holding `text` in the formatting of the cell's first paragraph and run.
void SetCellText(pugi::xml_node cell, const std::string& text) {
  std::vector<pugi::xml_node> paragraphs = Children(cell, "w:p");
  pugi::xml_node paragraph = paragraphs.empty() ? cell.append_child("w:p") : paragraphs.front();
  for (size_t i = 1; i < paragraphs.size(); ++i) cell.remove_child(paragraphs[i]);
  pugi::xml_document format;
  if (pugi::xml_node runFormat = paragraph.select_node(".//w:r/w:rPr").node()) format.append_copy(runFormat);
  std::vector<pugi::xml_node> removed;
  for (pugi::xml_node child : paragraph.children())
    if (std::string_view(child.name()) != "w:pPr") removed.push_back(child);
  for (pugi::xml_node child : removed) paragraph.remove_child(child);
  pugi::xml_node run = paragraph.append_child("w:r");
  if (format.first_child()) run.append_copy(format.first_child());
  pugi::xml_node t = run.append_child("w:t");
  t.append_attribute("xml:space") = "preserve";
  t.text().set(text.c_str());
}

int Span(pugi::xml_node cell) {
  const int span = cell.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1);
  return std::max(span, 1);
}

// The first grid column of `cell` within its row.
int GridColumn(pugi::xml_node cell) {
  pugi::xml_node row = cell.parent();
  int column = row.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
  for (pugi::xml_node other : row.children("w:tc")) {
    if (other == cell) break;
    column += Span(other);
  }
  return column;
}

void SetWidth(pugi::xml_node cell, long long width) {
  pugi::xml_node properties = cell.child("w:tcPr") ? cell.child("w:tcPr") : cell.prepend_child("w:tcPr");
  pugi::xml_node tcW = properties.child("w:tcW") ? properties.child("w:tcW") : properties.prepend_child("w:tcW");
  tcW.remove_attributes();
  tcW.append_attribute("w:w") = width;
  tcW.append_attribute("w:type") = "dxa";
}

// A generous width of a character in hundredths of the type's size, as wide as bold type of a wide face sets it.
long long CharacterWidth(char32_t c) {
  if (c > 0x7F) return 100;
  if (std::string_view("mwMW").find(char(c)) != std::string_view::npos) return 110;
  if (c >= 'A' && c <= 'Z') return 85;
  if (std::string_view("ijl.,:;|!'").find(char(c)) != std::string_view::npos) return 35;
  if (std::string_view("frt").find(char(c)) != std::string_view::npos) return 50;
  return 72;
}

// The width of the longest word of `text`, which a cell cannot wrap, in hundredths of the type's size.
long long LongestWord(std::string_view text) {
  long long longest = 0;
  long long word = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ' || byte == '\t' || byte == '\n') {
      word = 0;
    } else if ((byte & 0xC0) != 0x80) {  // the first byte of a character; the others add nothing
      longest = std::max(longest, word += CharacterWidth(byte));
    }
  }
  return longest;
}

// What each report column needs, in twips, so that no word of its title or of its values is broken: its longest word
// in the table's largest type, and the cell's margins.
std::vector<long long> ColumnNeeds(pugi::xml_node table, const ReportData& data) {
  long long halfPoints = 0;
  for (const pugi::xpath_node& size : table.select_nodes(".//w:rPr/w:sz"))
    halfPoints = std::max(halfPoints, size.node().attribute("w:val").as_llong());
  if (halfPoints <= 0) halfPoints = kDefaultHalfPoints;
  const pugi::xml_node margins = table.child("w:tblPr").child("w:tblCellMar");
  const long long margin = margins.child("w:left").attribute("w:w").as_llong(kDefaultCellMargin) +
                           margins.child("w:right").attribute("w:w").as_llong(kDefaultCellMargin);
  std::vector<long long> needs;
  for (size_t i = 0; i < data.columnTitles.size(); ++i) {
    long long longest = LongestWord(data.columnTitles[i]);
    for (const ReportTable& source : data.tables)
      for (const std::vector<std::string>& row : source.rows)
        if (i < row.size()) longest = std::max(longest, LongestWord(row[i]));
    needs.push_back(longest * halfPoints * kTwipsPerHalfPoint / kWidthScale + margin);
  }
  return needs;
}

// Shares `width` among columns that need `needs`: equally while every column's need fits its share; otherwise each
// column gets its need and the rest is shared equally, or, when the needs together do not fit, a share in proportion
// to its need; the last column then takes what rounding leaves.
std::vector<long long> ColumnWidths(long long width, const std::vector<long long>& needs) {
  const auto count = static_cast<long long>(needs.size());
  const long long equal = width / count;
  if (std::ranges::all_of(needs, [equal](long long need) { return need <= equal; }))
    return std::vector<long long>(needs.size(), equal);
  long long total = 0;
  for (const long long need : needs) total += need;
  std::vector<long long> widths;
  long long shared = 0;
  for (const long long need : needs)
    shared += widths.emplace_back(total <= width ? need + (width - total) / count : need * width / total);
  widths.back() += width - shared;  // what the division rounded away
  return widths;
}

// Splits the grid column of `cell` into one per report column, each row gaining cells there, as wide as `needs` lets
// them be.
void Widen(pugi::xml_node table, pugi::xml_node cell, const std::vector<long long>& needs) {
  const int columns = int(needs.size());
  if (columns <= 1) return;
  const int gridColumn = GridColumn(cell);
  std::vector<pugi::xml_node> grid = Children(table.child("w:tblGrid"), "w:gridCol");
  long long width = gridColumn < int(grid.size()) ? grid[gridColumn].attribute("w:w").as_llong() : 0;
  if (width <= 0) width = cell.child("w:tcPr").child("w:tcW").attribute("w:w").as_llong();
  const std::vector<long long> parts = ColumnWidths(width, needs);
  if (gridColumn < int(grid.size())) {
    grid[gridColumn].attribute("w:w").set_value(parts.back());
    for (int i = 0; i + 1 < columns; ++i)
      table.child("w:tblGrid").insert_copy_before(grid[gridColumn], grid[gridColumn]).attribute("w:w") = parts[i];
  }
  // Narrows a cell to the first piece and puts an empty cell after it for each further one; returns the last.
  const auto split = [&](pugi::xml_node row, pugi::xml_node first) {
    SetWidth(first, parts.front());
    pugi::xml_node last = first;
    for (int i = 1; i < columns; ++i) {
      SetCellText(last = row.insert_copy_after(first, last), "");
      SetWidth(last, parts[i]);
    }
    return last;
  };
  for (pugi::xml_node row : table.children("w:tr")) {
    int column = row.child("w:trPr").child("w:gridBefore").attribute("w:val").as_int(0);
    for (pugi::xml_node other : Children(row, "w:tc")) {
      const int span = Span(other);
      if (gridColumn >= column && gridColumn < column + span) {
        if (other == cell && span > 1) {
          // The placeholder cell gives one cell per piece; the last keeps the rest of its span.
          const long long rest = other.child("w:tcPr").child("w:tcW").attribute("w:w").as_llong() - width;
          other.child("w:tcPr").remove_child("w:gridSpan");
          const pugi::xml_node last = split(row, other);
          pugi::xml_node properties = last.child("w:tcPr");
          properties.insert_child_after("w:gridSpan", properties.child("w:tcW")).append_attribute("w:val") = span;
          SetWidth(last, parts.back() + std::max(rest, 0LL));
        } else if (span > 1) {
          other.child("w:tcPr").child("w:gridSpan").attribute("w:val").set_value(span + columns - 1);
        } else {
          split(row, other);
        }
        break;
      }
      column += span;
    }
  }
}

void WriteRow(pugi::xml_node row, size_t firstColumn, const std::vector<std::string>& values) {
  const std::vector<pugi::xml_node> cells = Children(row, "w:tc");
  for (size_t i = 0; i < values.size() && firstColumn + i < cells.size(); ++i)
    SetCellText(cells[firstColumn + i], values[i]);
}

// A copied row must not repeat the ids of the drawings in it, which the document keeps unique, nor its bookmarks.
void Renumber(pugi::xml_node copy) {
  long long next = 0;
  for (const pugi::xpath_node& found : copy.root().select_nodes("//wp:docPr"))
    next = std::max(next, found.node().attribute("id").as_llong());
  for (const pugi::xpath_node& found : copy.select_nodes(".//wp:docPr")) found.node().attribute("id") = ++next;
  for (const pugi::xpath_node& found : copy.select_nodes(".//w:bookmarkStart | .//w:bookmarkEnd"))
    found.node().parent().remove_child(found.node());
}

void FillTable(pugi::xml_node table, const ReportData& data) {
  std::vector<pugi::xml_node> rows = Children(table, "w:tr");
  for (int r = int(rows.size()) - 1; r >= 0; --r) {
    for (size_t c = 0;; ++c) {
      const std::vector<pugi::xml_node> cells = Children(rows[r], "w:tc");
      if (c >= cells.size()) break;
      const auto request = ParseTableRequest(CellText(cells[c]), data);
      if (!request) continue;
      if (c + 1 == cells.size()) Widen(table, cells[c], ColumnNeeds(table, data));
      const auto values = RequestedRows(*request, data);
      if (values.empty()) break;  // a table without rows leaves its placeholder
      for (size_t i = 1; i < values.size(); ++i) Renumber(table.insert_copy_before(rows[r], rows[r]));
      rows = Children(table, "w:tr");
      for (size_t i = 0; i < values.size(); ++i) WriteRow(rows[r + i], c, *values[i]);
      break;
    }
  }
}

std::vector<PictureShape> BodyPictures(pugi::xml_document& xml) {
  std::vector<PictureShape> shapes;
  for (const char* kind : {"//wp:inline", "//wp:anchor"}) {
    for (const pugi::xpath_node& found : xml.select_nodes(kind)) {
      pugi::xml_node shape = found.node();
      PictureShape picture{.frame = shape.child("wp:extent"), .properties = shape.child("wp:docPr")};
      picture.blip = shape.select_node(".//a:blip").node();
      picture.shapeExtent = shape.select_node(".//pic:spPr/a:xfrm/a:ext").node();
      const auto number = ShapePictureNumber(picture.properties);
      if (!number || !picture.blip || picture.frame.attribute("cx").as_llong() <= 0 ||
          picture.frame.attribute("cy").as_llong() <= 0)
        continue;
      picture.number = *number;
      shapes.push_back(picture);
    }
  }
  return shapes;
}

}  // namespace

bool FillWordDocument(ooxml::Package& package, const ReportData& data) {
  ooxml::Part document;
  if (!ooxml::Load(package, document, kDocument)) return false;
  const PlaceholderLookup lookup = TextLookup(data);
  ResolveAll(document.xml, lookup);
  for (std::string_view type : {kHeader, kFooter}) {
    for (const auto& [id, target] : ooxml::RelationshipsOfType(package, kDocument, type)) {
      ooxml::Part part;
      if (!ooxml::Load(package, part, target)) continue;
      ResolveAll(part.xml, lookup);
      ooxml::Store(package, part);
    }
  }
  PlacePictures(package, kDocument, "word/media", BodyPictures(document.xml), data);
  if (data.TotalRows() > 0)
    for (const pugi::xpath_node& table : document.xml.select_nodes("//w:body//w:tbl")) FillTable(table.node(), data);
  ooxml::Store(package, document);
  return true;
}

}  // namespace skylarq::report
