#pragma once

#include <QDialog>
#include <optional>

#include "viewer/base/export_options.h"

class QComboBox;
class QLabel;
class QSlider;

namespace skylarq {

/// Sets how large and heavy an export draws its texts or marks: a zoom of the base that the picture's height gives,
/// and a weight. OK keeps both for the next export of the same kind; Cancel keeps nothing.
class ExportOptionsDialog : public QDialog {
 public:
  ExportOptionsDialog(ExportDrawing drawing, int imageHeight, QWidget* parent);

  ExportOptions Options() const;
  void accept() override;

 private:
  void ShowResult();

  ExportDrawing drawing_;
  int base_;
  QSlider* zoom_;
  QLabel* result_;
  QComboBox* weight_;
};

/// Asks for the options of an export; the chosen ones, or none when the user cancelled.
std::optional<ExportOptions> AskExportOptions(ExportDrawing drawing, int imageHeight, QWidget* parent);

/// The options of an export of measurements: while `hasObjects` and the user wants to be asked, the dialog's, else
/// the stored ones; none when the user cancelled.
std::optional<ExportOptions> MeasureExportOptions(int imageHeight, bool hasObjects, QWidget* parent);

}  // namespace skylarq
