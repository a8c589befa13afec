#include "viewer/view/document_pane.h"

namespace skylarq {

DocumentPane::DocumentPane(Shell& shell, QWidget* parent)
    : QWidget(parent), shell_(shell), following_(std::make_unique<QObject>()) {
  connect(&shell, &Shell::ActiveWindowChanged, this, &DocumentPane::FollowActiveDocument);
  // `Follow` belongs to the derived pane, which is not made yet; a pane made while a window is open catches up.
  QMetaObject::invokeMethod(this, &DocumentPane::FollowActiveDocument, Qt::QueuedConnection);
}

DocumentPane::~DocumentPane() = default;

void DocumentPane::FollowActiveDocument() {
  const DocumentPtr active = shell_.ActiveDocument();
  if (active.get() != document_) SwitchTo(active.get());
}

void DocumentPane::SwitchTo(ImageDocument* document) {
  following_ = std::make_unique<QObject>();
  document_ = document;
  if (document_) {
    Connect(&ImageDocument::Closing, [this] { SwitchTo(nullptr); });
    // A live composition that stops becomes a still with a picture of its own: what the pane offers may change.
    Connect(&ImageDocument::StateChanged, [this, kind = document_->Kind()] {
      if (document_->Kind() != kind) SwitchTo(document_);
    });
  }
  Follow(document_);
}

}  // namespace skylarq
