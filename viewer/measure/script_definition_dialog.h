#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "viewer/measure/model/script_form.h"

class QComboBox;

namespace skylarq {

class PathEdit;

/// Asks for one new script definition: the column it fills, what it runs over, the kind of its value and the file
/// that holds it. OK refuses, and stays open, until the script compiles and its chunk runs.
class ScriptDefinitionDialog : public QDialog {
 public:
  ScriptDefinitionDialog(QWidget* parent, const Definitions& definitions);

  const std::optional<ScriptDefinition>& Result() const { return result_; }
  /// OK hands the new definition to `keep` and closes when it says so; otherwise the entries stay for another try.
  void OnOk(std::function<bool(const ScriptDefinition&)> keep) { keep_ = std::move(keep); }
  void accept() override;

 private:
  void UpdateOk();

  const Definitions& definitions_;
  std::vector<ScriptColumnChoice> columns_;
  QComboBox* column_;
  QComboBox* target_;
  QComboBox* kind_;
  PathEdit* path_;
  QPushButton* ok_ = nullptr;
  std::optional<ScriptDefinition> result_;
  std::function<bool(const ScriptDefinition&)> keep_;
};

/// The new definition, or none when the user cancelled.
std::optional<ScriptDefinition> AskNewScriptDefinition(QWidget* parent, const Definitions& definitions);

}  // namespace skylarq
