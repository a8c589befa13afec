#pragma once

#include <QString>
#include <memory>

namespace skylarq {

/// A new spreadsheet workbook, written when it is closed. Cells are given as the texts that the viewer shows: one that
/// is a number and nothing else goes in as a number with as many decimals as it shows, any other as a string, never
/// as a formula.
class WorkbookWriter {
 public:
  explicit WorkbookWriter(const QString& path);
  ~WorkbookWriter();
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  /// Starts a sheet, which the cells that follow go into; the first cell starts one of its own.
  void AddSheet(const QString& name = {});
  /// Row and column from 0. An empty text leaves the cell empty.
  void Write(int row, int column, const QString& text);
  /// The same, always as a string, as a number is shown with the user's decimal point.
  void WriteString(int row, int column, const QString& text);
  void WriteNumber(int row, int column, double value);
  /// Places a PNG picture with its top left corner in a cell, each of its pixels `pointsPerPixel` points wide and high.
  void InsertPicture(int row, int column, const QByteArray& png, double pointsPerPixel);
  /// Makes every column that was written to as wide as its widest text.
  void FitColumns();
  /// Writes the file. The reason, when it could not be written; empty on success.
  QString Close();

  /// The most characters that a cell holds.
  static constexpr int kMaxCellText = 32767;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace skylarq
