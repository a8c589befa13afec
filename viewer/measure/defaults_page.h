#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "viewer/calibration/measure_defaults.h"
#include "viewer/measure/measure_options.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/widgets/check_combo_box.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace skylarq {

class DefinitionStore;

/// The properties that new objects of each family take, one group a family, then one group a custom measurement
/// type: the label's values, the scripts' values among them, the pens, fills and arrows, and the automatic name's
/// prefix. Apply keeps them all or, when a prefix is refused, none.
class DefaultsPage final : public MeasureOptionsPage {
 public:
  DefaultsPage(QWidget* parent, ToolDefaults& defaults, DefinitionStore& store);

  QString Objection() const override;
  void Apply() override;
  /// Shows the scripts and custom types as they are now, with the kept values and, over them, the edits not yet
  /// applied of every row that is still there.
  void Rebuild() override;
  /// Shows what the definitions read again hold as it is: the ticks refused over them go, to be made anew.
  void Reread(const QObject& store) override;
  /// Sets every editor to the built-in value; nothing is kept before Apply.
  void ResetToBuiltIn();

  QTreeWidget& Grid() const { return *grid_; }

 private:
  struct Editor {
    DefaultProperty property;
    QWidget* widget;
    int shown = 0;  ///< the value the editor showed when it was made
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
    bool shownSubLabels = false;
  };
  /// The rows the user changed since the grid was built, by type and property, or group and option.
  struct Unapplied {
    std::map<std::pair<std::string, int>, int> values;
    std::optional<TextFontDefaults> font;
    std::map<std::string, QString> prefixes;
    std::map<std::pair<std::string, std::string>, bool> ticks;
    std::map<std::string, bool> subLabels;
  };

  /// Builds the grid from what is kept, with `edited` over it.
  void Build(const Unapplied& edited);
  QTreeWidgetItem* AddRow(QTreeWidgetItem* group, const QString& caption, QWidget* editor);
  void AddFamily(const MeasureTypeDefaults& type);
  void AddCustomGroup(const CustomMeaType& type);
  QWidget* MakeEditor(const MeasureTypeDefaults& type, DefaultProperty property);
  QComboBox* MakeSwitch(bool on);
  static void SetEditor(const Editor& editor, int value);
  static int EditorValue(const Editor& editor);
  Unapplied Edited() const;
  void Restore(const Unapplied& edited);

  ToolDefaults& defaults_;
  DefinitionStore& store_;
  QTreeWidget* grid_;
  std::vector<Family> families_;
  std::vector<CustomGroup> customGroups_;
};

}  // namespace skylarq
