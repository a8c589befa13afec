/*
 * Finds placeholders in double braces in a paragraph and replaces them with report data, and reads
 * those that ask for table rows or pictures. A placeholder may be split over several text
 * elements, so their text is joined, searched as one string and written back element by element.
 * `TextLookup` supplies the values for `ResolvePlaceholders`, while `ParseTableRequest` yields the
 * request that `RequestedRows` expands. Placeholders count tables, rows and columns from 1,
 * requests from 0.
 */
#include "viewer/report/model/placeholders.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace skylarq::report {

// Deleted text, field codes and text boxes' own paragraphs are not part of what the reader sees in a paragraph.
const TextGrammar kWordText{"w:t", {"w:del", "w:moveFrom", "w:p", "w:txbxContent"}};
const TextGrammar kSheetText{"t", {"rPh"}};

namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";
constexpr std::string_view kMtOpen = "{{MT";
constexpr std::string_view kPictureOpen = "{{IP";

// Segments follow document order and cover the joined text without gaps; `end` is one past the
// last byte.
struct Segment {
  pugi::xml_node node;  // the text element
  size_t begin;         // in the joined text
  size_t end;
};

bool Skipped(const TextGrammar& grammar, const char* name) {
  return std::any_of(grammar.skipped.begin(), grammar.skipped.end(),
                     [name](const char* skipped) { return std::strcmp(skipped, name) == 0; });
}

// Only children are tested against the skipped names, never the node passed in first. So a "w:p"
// can be collected itself while paragraphs nested in it are left out.
void CollectSegments(pugi::xml_node node, const TextGrammar& grammar, std::string& text,
                     std::vector<Segment>& segments) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element || Skipped(grammar, child.name())) continue;
    if (std::strcmp(child.name(), grammar.text) == 0) {
      const size_t begin = text.size();
      text += child.text().get();
      segments.push_back({child, begin, text.size()});
    } else {
      CollectSegments(child, grammar, text, segments);
    }
  }
}

// A replaced range of the joined text, braces included. Matches are in ascending order and do not
// overlap.
struct Match {
  size_t begin, end;
  std::string value;
};

// The text must be exactly how the number is printed: "12" passes, while "012", "+1", "1x", an
// empty text and a number too large for an int give nothing.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Written without leading zeros or sign, as the placeholders are formatted.
  if (error != std::errc() || end != text.data() + text.size() || std::to_string(value) != text) return std::nullopt;
  return value;
}

// "{{MT.1.-1.2}}" gives {1, -1, 2}; nothing when it is no "MT" placeholder.
std::optional<std::vector<int>> MtNumbers(std::string_view text) {
  if (!text.starts_with(kMtOpen) || !text.ends_with(kClose)) return std::nullopt;
  text = text.substr(kMtOpen.size(), text.size() - kMtOpen.size() - kClose.size());
  std::vector<int> numbers;
  // Each round takes a dot and the number after it: ".1.2" yields 1 and leaves ".2". "{{MT}}"
  // gives an empty list, which is not the same as nothing, and a dot at the end fails on the empty
  // number.
  while (!text.empty()) {
    if (text.front() != '.') return std::nullopt;
    text.remove_prefix(1);
    const size_t dot = std::min(text.find('.'), text.size());
    const auto number = Number(text.substr(0, dot));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    text.remove_prefix(dot);
  }
  return numbers;
}

}  // namespace

std::string ParagraphText(pugi::xml_node paragraph, const TextGrammar& grammar) {
  std::string text;
  std::vector<Segment> segments;
  CollectSegments(paragraph, grammar, text, segments);
  return text;
}

bool ResolvePlaceholders(pugi::xml_node paragraph, const TextGrammar& grammar, const PlaceholderLookup& lookup) {
  std::string text;
  std::vector<Segment> segments;
  CollectSegments(paragraph, grammar, text, segments);
  std::vector<Match> matches;
  for (size_t open = text.find(kOpen); open != std::string::npos;) {
    const size_t close = text.find(kClose, open + kOpen.size());
    if (close == std::string::npos) break;
    const size_t end = close + kClose.size();
    if (auto value = lookup(std::string_view(text).substr(open, end - open))) {
      matches.push_back({open, end, std::move(*value)});
      // The search goes on in the original text, so a placeholder inside an inserted value is not
      // resolved.
      open = text.find(kOpen, end);
    } else {
      // One byte on, not past the closing braces, as a known placeholder may start inside the
      // unknown one: "{{{a}}" is tried first whole, then as "{{a}}".
      open = text.find(kOpen, open + 1);
    }
  }
  if (matches.empty()) return false;
  for (const Segment& segment : segments) {
    std::string changed;
    bool touched = false;
    // With "A {{" and "X}} B" in two elements and the value 7, the match covers bytes 2 to 6, and
    // the elements become "A 7" and " B". The value goes where the placeholder begins and so takes
    // that element's formatting.
    for (size_t at = segment.begin; at < segment.end; ++at) {
      const auto match =
          std::find_if(matches.begin(), matches.end(), [at](const Match& m) { return at >= m.begin && at < m.end; });
      if (match == matches.end()) {
        changed += text[at];
        continue;
      }
      touched = true;
      if (at == match->begin) changed += match->value;
    }
    if (!touched) continue;
    pugi::xml_node node = segment.node;
    node.text().set(changed.c_str());
    if (!node.attribute("xml:space")) node.append_attribute("xml:space");
    // Replacing can leave spaces at an element's edge, as in " B", which a reader may otherwise
    // drop.
    node.attribute("xml:space") = "preserve";
  }
  return true;
}

// The lookup holds `data` by reference, so the data must outlive it. Field names are compared with
// the braces included.
PlaceholderLookup TextLookup(const ReportData& data) {
  return [&data](std::string_view placeholder) -> std::optional<std::string> {
    for (const auto& [name, value] : data.fields)
      if (name == placeholder) return value;
    if (data.TotalRows() == 0) return std::nullopt;
    int sign = 1;
    // The row may be negative; the parser takes only plain numbers, so the minus is read here.
    std::string unsigned_text(placeholder);
    if (const auto minus = unsigned_text.find(".-"); minus != std::string::npos) {
      // A minus counts only in the row's place, after exactly one dot: "{{MT.1.-1.2}}" is read on
      // as "{{MT.1.1.2}}" with the sign kept apart.
      if (std::count(unsigned_text.begin(), unsigned_text.begin() + long(minus), '.') != 1) return std::nullopt;
      unsigned_text.erase(minus + 1, 1);
      sign = -1;
    }
    const auto numbers = MtNumbers(unsigned_text);
    if (!numbers || numbers->size() != 3) return std::nullopt;
    const int table = (*numbers)[0], column = (*numbers)[2];
    if (table < 1 || table > int(data.tables.size())) return std::nullopt;
    const auto& rows = data.tables[table - 1].rows;
    // Negative rows count from the end: of 5 rows, -1 is row 5 and -5 is row 1, while -6 comes to
    // 0 and is refused below.
    const int row = sign > 0 ? (*numbers)[1] : int(rows.size()) + 1 - (*numbers)[1];
    if ((*numbers)[1] == 0 || row < 1 || row > int(rows.size())) return std::nullopt;
    const auto& cells = rows[row - 1];
    // Checked against this row's own cells, as rows may differ in length.
    if (column < 1 || column > int(cells.size())) return std::nullopt;
    return cells[column - 1];
  };
}

std::optional<TableRequest> ParseTableRequest(std::string_view text, const ReportData& data) {
  using Kind = TableRequest::Kind;
  if (text == "{{MH}}") return TableRequest{Kind::Header};
  const auto numbers = MtNumbers(text);
  if (!numbers) return std::nullopt;
  if (numbers->empty()) return TableRequest{Kind::All};
  const int table = (*numbers)[0] - 1;
  if (table < 0 || table >= int(data.tables.size())) return std::nullopt;
  if (numbers->size() == 1) return TableRequest{Kind::Table, table};
  const int row = (*numbers)[1] - 1;
  // "{{MT.2.3}}" gives table 1, row 2. Three numbers name a single cell, which is `TextLookup`'s
  // to resolve, and give nothing here.
  if (numbers->size() == 2 && row >= 0 && row < int(data.tables[table].rows.size()))
    return TableRequest{Kind::Row, table, row};
  return std::nullopt;
}

// The pointers lead into `data` and last only as long as it is unchanged. The request's indexes
// are used unchecked, so it must have been parsed against the same data.
std::vector<const std::vector<std::string>*> RequestedRows(const TableRequest& request, const ReportData& data) {
  std::vector<const std::vector<std::string>*> rows;
  switch (request.kind) {
    case TableRequest::Kind::Header: rows.push_back(&data.columnTitles); break;
    case TableRequest::Kind::All:
      for (const ReportTable& table : data.tables)
        for (const auto& row : table.rows) rows.push_back(&row);
      break;
    case TableRequest::Kind::Table:
      for (const auto& row : data.tables[request.table].rows) rows.push_back(&row);
      break;
    case TableRequest::Kind::Row: rows.push_back(&data.tables[request.table].rows[request.row]); break;
  }
  return rows;
}

std::optional<int> PictureNumber(std::string_view text) {
  if (text == "{{IP}}") return 0;
  if (!text.starts_with(kPictureOpen)) return std::nullopt;
  text.remove_prefix(kPictureOpen.size());
  unsigned value = 0;
  // Reading stops at the first character that is no digit, so "{{IP3}}" gives 3. Being unsigned,
  // it takes no minus.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return int(value);
}

std::vector<int> AssignPictures(const std::vector<int>& numbers) {
  // A single shape without a number switches them all to their positions: {2, 1} gives {1, 0}, but
  // {2, 0, 1} gives {0, 1, 2}. An index may exceed the pictures there are, so the caller must
  // check it.
  const bool numbered = std::all_of(numbers.begin(), numbers.end(), [](int n) { return n >= 1; });
  std::vector<int> indexes;
  for (size_t i = 0; i < numbers.size(); ++i) indexes.push_back(numbered ? numbers[i] - 1 : int(i));
  return indexes;
}

}  // namespace skylarq::report
