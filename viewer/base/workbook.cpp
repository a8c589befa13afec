#include "viewer/base/workbook.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <list>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_io.h"
#include "viewer/base/csv.h"
#include "viewer/base/paths.h"

namespace skylarq {
namespace {

/// The widest that a column is made to fit its texts, in characters.
constexpr qsizetype kMaxColumnCharacters = 80;
/// The longest name that a workbook's sheet may have.
constexpr qsizetype kMaxSheetName = 31;
/// The library sizes a picture as a screen of this many dots an inch shows it, each dot three quarters of a point,
/// where its PNG tells no resolution of its own.
constexpr double kLibraryDpi = 96;
constexpr double kPointsPerLibraryDot = 0.75;

/// The resolution of a PNG across and down, in dots an inch, as the library reads it from the picture: the last one
/// in dots a metre that its chunks tell before its end, wherever they stand, and the library's own for a side of none.
std::pair<double, double> PngDpi(const QByteArray& png) {
  constexpr qsizetype kSignature = 8;
  constexpr qsizetype kChunkHead = 8;                // its length and its type
  constexpr qsizetype kChunkFrame = kChunkHead + 4;  // and its checksum after the data
  constexpr qsizetype kPhysLength = 9;
  constexpr char kPerMetre = 1;
  constexpr double kMetresPerInch = 0.0254;
  const auto word = [&png](qsizetype at) { return qFromBigEndian<quint32>(png.constData() + at); };
  quint32 across = 0;
  quint32 down = 0;
  for (qsizetype at = kSignature; at + kChunkHead <= png.size();) {
    const quint32 length = word(at);
    const QByteArrayView type(png.constData() + at + 4, 4);
    if (type == "IEND") break;
    if (type == "pHYs" && length >= kPhysLength && at + kChunkHead + kPhysLength <= png.size() &&
        png[at + kChunkHead + 8] == kPerMetre) {
      across = word(at + kChunkHead);
      down = word(at + kChunkHead + 4);
    }
    at += kChunkFrame + qsizetype{length};
  }
  const auto dpi = [](quint32 perMetre) { return perMetre > 0 ? perMetre * kMetresPerInch : kLibraryDpi; };
  return {dpi(across), dpi(down)};
}

}  // namespace

struct WorkbookWriter::State {
  explicit State(const QString& path) : replacement(ToStdPath(path)) {}

  // The library writes the file as it closes the workbook; beside the target, so that a full disk or a crash
  // midway leaves a previous workbook of that name whole.
  orvex::AtomicFile replacement;
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  std::map<int, lxw_format*> decimals;  ///< the number format of each count of decimals
  std::vector<double> widths;           ///< of the current sheet's columns, in characters
  QString problem;

  lxw_format* NumberFormat(int places) {
    auto& format = decimals[places];
    if (!format) {
      format = workbook_add_format(book);
      const QByteArray pattern = places > 0 ? "0." + QByteArray(places, '0') : QByteArray("0");
      format_set_num_format(format, pattern.constData());
    }
    return format;
  }
  std::list<QByteArray> pictures;
  void Widen(int column, qsizetype characters) {
    if (widths.size() <= static_cast<size_t>(column)) widths.resize(column + 1, 0);
    widths[column] = std::max(widths[column], static_cast<double>(std::min(characters, kMaxColumnCharacters)));
  }
  void Note(lxw_error error) {
    if (error != LXW_NO_ERROR && problem.isEmpty()) problem = QString::fromUtf8(lxw_strerror(error));
  }
};

WorkbookWriter::WorkbookWriter(const QString& path) : state_(std::make_unique<State>(path)) {
  state_->book = workbook_new(state_->replacement.TemporaryPath().string().c_str());
  if (!state_->book) state_->problem = QStringLiteral("cannot create the workbook");
}

WorkbookWriter::~WorkbookWriter() {
  // A workbook that was not closed is dropped unwritten.
  if (state_->book) lxw_workbook_free(state_->book);
}

void WorkbookWriter::AddSheet(const QString& name) {
  if (!state_->book) return;
  FitColumns();
  state_->widths.clear();
  const QByteArray sheetName = name.left(kMaxSheetName).toUtf8();
  state_->sheet = workbook_add_worksheet(state_->book, name.isEmpty() ? nullptr : sheetName.constData());
  if (!state_->sheet) state_->problem = QStringLiteral("cannot add the sheet");
}

void WorkbookWriter::Write(int row, int column, const QString& text) {
  if (text.isEmpty() || !state_->book) return;
  if (!state_->sheet) AddSheet();
  if (!state_->sheet) return;
  const auto r = static_cast<lxw_row_t>(row);
  const auto c = static_cast<lxw_col_t>(column);
  if (IsNumberText(text)) {
    const qsizetype point = text.indexOf(u'.');
    const int places = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
    state_->Note(worksheet_write_number(state_->sheet, r, c, text.toDouble(), state_->NumberFormat(places)));
  } else {
    state_->Note(worksheet_write_string(state_->sheet, r, c, text.left(kMaxCellText).toUtf8().constData(), nullptr));
  }
  state_->Widen(column, text.size());
}

void WorkbookWriter::WriteString(int row, int column, const QString& text) {
  if (text.isEmpty() || !state_->book) return;
  if (!state_->sheet) AddSheet();
  if (!state_->sheet) return;
  state_->Note(worksheet_write_string(state_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                      text.left(kMaxCellText).toUtf8().constData(), nullptr));
  state_->Widen(column, text.size());
}

void WorkbookWriter::WriteNumber(int row, int column, double value) {
  if (!state_->book) return;
  if (!state_->sheet) AddSheet();
  if (!state_->sheet) return;
  state_->Note(worksheet_write_number(state_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                      nullptr));
  state_->Widen(column, QString::number(value).size());
}

void WorkbookWriter::InsertPicture(int row, int column, const QByteArray& png, double pointsPerPixel) {
  if (png.isEmpty() || !state_->book) return;
  if (!state_->sheet) AddSheet();
  if (!state_->sheet) return;
  // The library reads the buffer when the workbook is closed, so the picture is kept until then.
  state_->pictures.push_back(png);
  const QByteArray& kept = state_->pictures.back();
  const auto [dpiAcross, dpiDown] = PngDpi(png);
  lxw_image_options options{};
  options.x_scale = pointsPerPixel / kPointsPerLibraryDot * dpiAcross / kLibraryDpi;
  options.y_scale = pointsPerPixel / kPointsPerLibraryDot * dpiDown / kLibraryDpi;
  state_->Note(worksheet_insert_image_buffer_opt(
      state_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
      reinterpret_cast<const unsigned char*>(kept.constData()), static_cast<size_t>(kept.size()), &options));
}

void WorkbookWriter::FitColumns() {
  if (!state_->sheet) return;
  for (size_t column = 0; column < state_->widths.size(); ++column) {
    if (state_->widths[column] <= 0) continue;
    const auto c = static_cast<lxw_col_t>(column);
    state_->Note(worksheet_set_column(state_->sheet, c, c, state_->widths[column] + 2, nullptr));
  }
}

QString WorkbookWriter::Close() {
  if (!state_->book) return state_->problem;
  if (!state_->sheet) AddSheet();
  FitColumns();
  errno = 0;
  const lxw_error error = workbook_close(state_->book);
  const int cause = errno;
  state_->book = nullptr;
  // The library's own texts for a file that cannot be written guess at the cause, or name it by a code of its own;
  // the system's error says what it was, as it does for every other file that cannot be written.
  const bool fileError = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
                         error == LXW_ERROR_ZIP_FILE_OPERATION || error == LXW_ERROR_ZIP_CLOSE;
  if (fileError && cause != 0 && state_->problem.isEmpty()) {
    state_->problem = QString::fromStdString(std::generic_category().message(cause));
  }
  state_->Note(error);
  if (state_->problem.isEmpty()) {
    if (const std::error_code failure = state_->replacement.Commit()) {
      state_->problem = QString::fromStdString(failure.message());
    }
  }
  return state_->problem;
}

}  // namespace skylarq
