#pragma once

#include <QStatusBar>
#include <vector>

#include "viewer/view/shell.h"

class QHBoxLayout;

namespace skylarq {

/// Shows the fields of the active window, or the product's name when there is none.
class StatusBar : public QStatusBar {
 public:
  explicit StatusBar(Shell& shell);

  /// What a field shows now; empty when the layout does not have it.
  QString TextOf(StatusField field) const;

 private:
  void Refresh();
  void Rebuild(const std::vector<StatusField>& fields);

  Shell& shell_;
  QHBoxLayout* row_;
  std::vector<StatusField> fields_;
  std::vector<std::unique_ptr<QWidget>> cells_;
};

}  // namespace skylarq
