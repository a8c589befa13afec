#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "viewer/report/model/report_data.h"

namespace skylarq::report {

// The value of one placeholder ("{{LU}}"), or nothing to leave it as it is.
using PlaceholderLookup = std::function<std::optional<std::string>(std::string_view)>;

// How a paragraph keeps its text: the elements that hold text, and those whose text is not the paragraph's own.
struct TextGrammar {
  const char* text;                            // "w:t"
  std::initializer_list<const char*> skipped;  // "w:del", nested paragraphs, phonetic runs
};
extern const TextGrammar kWordText;
extern const TextGrammar kSheetText;

// Replaces the placeholders in the text of `paragraph`, joined over its runs: the run where a placeholder begins takes
// the value, the others lose the placeholder's characters and keep their formatting. Values are not scanned again.
// True when anything changed.
bool ResolvePlaceholders(pugi::xml_node paragraph, const TextGrammar& grammar, const PlaceholderLookup& lookup);

// The paragraph's text as the resolver sees it.
std::string ParagraphText(pugi::xml_node paragraph, const TextGrammar& grammar);

// The fields of `data`, and while its tables hold rows the cells "{{MT.t.r.c}}" (a negative r counts from the end).
PlaceholderLookup TextLookup(const ReportData& data);

// The table placeholders of a cell's whole text.
struct TableRequest {
  enum class Kind { All, Table, Row, Header } kind;
  int table = 0;  // 0-based, for Table and Row
  int row = 0;    // 0-based, for Row
};
std::optional<TableRequest> ParseTableRequest(std::string_view text, const ReportData& data);
// The rows that a request writes; Header gives the one row of titles.
std::vector<const std::vector<std::string>*> RequestedRows(const TableRequest& request, const ReportData& data);

// "{{IP}}" gives 0 and "{{IPn}}" gives n; anything else nothing.
std::optional<int> PictureNumber(std::string_view text);
// The picture index of each placeholder by its numbers: by number when all are numbered, else by position.
std::vector<int> AssignPictures(const std::vector<int>& numbers);

}  // namespace skylarq::report
