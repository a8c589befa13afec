#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "viewer/view/shell.h"

namespace skylarq {

/// A pane that shows something of the active window's document. It follows the shell by itself and calls `Follow`
/// whenever the active document changes or its kind does, and with null when the last window closes or the document's
/// window is closing:
///
///     class ResultsPane : public DocumentPane {
///       void Follow(ImageDocument* document) override {
///         if (document) Connect(&ImageDocument::LayersChanged, [this] { Fill(); });
///         Fill();
///       }
///     };
///
/// What `Connect` joins belongs to the document followed, and is cut before the next `Follow`.
class DocumentPane : public QWidget {
  Q_OBJECT

 public:
  DocumentPane(Shell& shell, QWidget* parent);
  ~DocumentPane() override;

 protected:
  /// Called with the new document, null for none; `Document()` is already that one.
  virtual void Follow(ImageDocument* document) = 0;

  ImageDocument* Document() const { return document_; }

  /// Joins a signal of the document followed to `slot` until the pane follows another. Without a document it does
  /// nothing.
  template <typename Signal, typename Slot>
  void Connect(Signal signal, Slot slot) {
    if (document_) connect(document_, signal, following_.get(), std::move(slot));
  }

 private:
  void FollowActiveDocument();
  void SwitchTo(ImageDocument* document);

  Shell& shell_;
  QPointer<ImageDocument> document_;
  /// The receiver of the connections made through `Connect`; replaced, and so cut, on each switch.
  std::unique_ptr<QObject> following_;
};

}  // namespace skylarq
