#pragma once

#include <string>
#include <vector>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/measure_options.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/widgets/check_combo_box.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace skylarq {

class DefinitionStore;
class ToolDefaults;

/// The properties that new objects of each family take, one group a family, then one group a custom measurement
/// type: the label's values, the scripts' values among them, the pens, fills and arrows, and the automatic name's
/// prefix. Apply keeps them all or, when a prefix is refused, none.
class DefaultsPage final : public MeasureOptionsPage {
 public:
  DefaultsPage(QWidget* parent, ToolDefaults& defaults, DefinitionStore& store);

  QString Objection() const override;
  void Apply() override;
  /// Shows the kept values again, with the scripts and custom types as they are now; edits not applied go.
  void Rebuild() override;
  /// Sets every editor to the built-in value; nothing is kept before Apply.
  void ResetToBuiltIn();

  QTreeWidget& Grid() const { return *grid_; }

 private:
  struct Editor {
    DefaultProperty property;
    QWidget* widget;
  };
  struct Family {
    const MeasureTypeDefaults* type;
    CheckComboBox* label = nullptr;
    int builtInOptions = 0;  ///< the first options of the label are the kind's values, the scripts' follow
    std::vector<LabelOption> scripts;
    std::vector<Editor> editors;
    QLineEdit* prefix = nullptr;
  };
  struct CustomGroup {
    std::string typeId;
    CheckComboBox* label = nullptr;
    std::vector<LabelOption> options;
    QComboBox* showSubLabels = nullptr;
  };

  QTreeWidgetItem* AddRow(QTreeWidgetItem* group, const QString& caption, QWidget* editor);
  void AddFamily(const MeasureTypeDefaults& type);
  void AddCustomGroup(const CustomMeaType& type);
  QWidget* MakeEditor(const MeasureTypeDefaults& type, DefaultProperty property);
  QComboBox* MakeSwitch(bool on);
  static void SetEditor(const Editor& editor, int value);
  static int EditorValue(const Editor& editor);

  ToolDefaults& defaults_;
  DefinitionStore& store_;
  QTreeWidget* grid_;
  std::vector<Family> families_;
  std::vector<CustomGroup> customGroups_;
};

}  // namespace skylarq
