/*
 * Answers what a tab is called, what kind it is, which documents it offers and what its status
 * fields show, reading from the document where there is one.
 */
#include "viewer/view/document_window.h"

namespace skylarq {

DocumentWindow::DocumentWindow(DocumentPtr document) : document_(std::move(document)) {
  // `this` as the receiver ends the connection with the window, even if the shared document lives
  // on.
  connect(document_.get(), &ImageDocument::StateChanged, this, &DocumentWindow::FollowDocument);
  FollowDocument();
}

DocumentWindow::DocumentWindow(WindowKind kind) : kind_(kind) {}

QList<DocumentPtr> DocumentWindow::SelectedDocuments(Order /*order*/, Video /*video*/) const {
  if (!document_) return {};
  return {document_};
}

WindowKind DocumentWindow::Kind() const {
  if (!document_) return kind_;
  // Asked afresh on each call, so a document that changes its kind changes the window's.
  switch (document_->Kind()) {
    case FrameKind::Live:
    case FrameKind::Playback: return WindowKind::Video;
    case FrameKind::LiveStitch: return WindowKind::Stitch;
    case FrameKind::LiveEdf: return WindowKind::Edf;
    default: return WindowKind::Image;
  }
}

StatusValue DocumentWindow::Status(StatusField field) const {
  const auto found = status_.find(field);
  return found != status_.end() ? found->second : StatusValue();
}

// Needs a document; only the constructor that takes one calls or connects it.
void DocumentWindow::FollowDocument() { setWindowTitle(document_->Title() + (document_->IsModified() ? "*" : "")); }

}  // namespace skylarq
