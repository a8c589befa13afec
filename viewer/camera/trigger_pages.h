#pragma once

#include <QWidget>

#include "viewer/camera/trigger_sheet.h"

namespace skylarq::camera {

/// A page of the trigger options. It notes its own edits; the sheet applies it only when there are some.
class TriggerPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  /// Sends and stores what the page shows. False after telling the user what is refused, with the focus on it.
  virtual bool Apply() = 0;

  bool IsModified() const { return modified_; }
  void SetModified(bool modified);
  /// Every field of the page marks it modified when the user changes it.
  void WatchFields();

 signals:
  void Modified();

 private:
  bool modified_ = false;
};

TriggerPage* MakeOutputPage(const TriggerSheetSetup& setup);
TriggerPage* MakeSequencePage(const TriggerSheetSetup& setup);
TriggerPage* MakeIoControlPage(const TriggerSheetSetup& setup);
TriggerPage* MakeAdvancedPage(const TriggerSheetSetup& setup);

}  // namespace skylarq::camera
