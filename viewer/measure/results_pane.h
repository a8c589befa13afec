#pragma once

#include <utility>
#include <vector>

#include "viewer/base/settings.h"
#include "viewer/measure/model/column_presets.h"
#include "viewer/measure/result_list_model.h"
#include "viewer/view/document_pane.h"

class QTableView;
class QToolButton;
class QVBoxLayout;

namespace skylarq {

/// The results of the active picture's current layer as a list. Clicking a row selects what it shows, a statistic
/// row clears the selection, and the picture's selection is shown as the list's; Delete removes the objects of the
/// selected rows after asking (without, when Shift is held), Ctrl+C copies the rows.
class ResultsPane final : public DocumentPane {
  Q_OBJECT

 public:
  ResultsPane(Shell& shell, QWidget* parent);

  QTableView& List() const { return *list_; }
  ResultListModel& Model() { return model_; }
  /// Takes the user's columns and statistic rows again.
  void ApplySettings();
  /// Deletes the objects of the selected rows; `ask` first asks the user. False when nothing was deleted.
  bool DeleteSelectedRows(bool ask);
  /// Hides a column of the list for good, as the header's menu does; the row number's too.
  void HideColumn(int section);

  // Column presets, kept in the user's data folder.
  const std::vector<ColumnPreset>& Presets() const;
  /// Asks for a name that no preset has and keeps the columns shown under it.
  void SavePreset();
  /// Shows the columns of a preset; one that does not make a list is refused with a message and changes nothing.
  bool ApplyPreset(int index);
  /// Renames and removes presets in a dialog; OK keeps what it shows, and stays open with it when its file cannot be
  /// written, or read as another copy of the program left it.
  void ManagePresets();

 protected:
  void Follow(ImageDocument* document) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The exports, the record of removed measurements, the members' rows and the options, down the left side.
  QVBoxLayout* BuildToolBar();
  /// Shows the document's layers; `all` takes every cell again, as after a change of the units or the picture.
  void Refresh(bool all);
  /// Takes every cell again and widens the columns to the texts, as after a change of the units or the calibration.
  void Refit();
  /// Makes the list's selection the picture's.
  void ShowSelection();
  /// Makes the picture's selection what the chosen rows show.
  void SelectFromRows();
  /// Widens each column that its title or a cell it shows does not fit, up to the widest a column is kept; a
  /// column that the user sized keeps its width.
  void FitColumns();
  /// The user's columns with the widths that the list shows now.
  ColumnLayout ShownLayout() const;
  void ShowHeaderMenu(QPoint at);
  /// Keeps a new list of presets with the user's other definitions; says so when it cannot.
  bool KeepPresets(std::vector<ColumnPreset> presets);

  Shell& shell_;
  ResultListModel model_;
  QTableView* list_;
  bool showingSelection_ = false;
  bool applyingSettings_ = false;     ///< the columns are being set up, not resized by the user
  std::vector<ColumnKey> userSized_;  ///< the columns whose widths the user dragged
  /// The buttons of the exports, with the commands that say whether there is anything to export.
  std::vector<std::pair<QToolButton*, const char*>> exportButtons_;
};

/// Whether the results come forward when a measurement is added or selected.
inline const Setting<bool> kAutoMeasurePane{"Settings/AutoMeasurePane", true};

void RegisterResultsPane(Shell& shell);

}  // namespace skylarq
