#pragma once

#include <QDialog>

#include "viewer/widgets/pending_changes.h"

namespace skylarq {

/// A sheet with OK, Cancel and Apply, as the preferences are, for the pages under test: it holds what they change
/// and keeps the field that the last refused check showed.
struct TestSheet {
  QDialog dialog;
  QWidget* shown = nullptr;
  PendingChanges pending{dialog, [this](QWidget& field) { shown = &field; }};

  /// Puts `page` on the sheet, which owns it from then on.
  template <typename Page>
  Page* Add(Page* page) {
    page->setParent(&dialog);
    return page;
  }
};

}  // namespace skylarq
