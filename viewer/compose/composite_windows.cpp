/*
 * Keeps the list of documents that belong to the composite and opens or updates the windows that
 * show its results. It holds weak pointers, so a mark does not keep a closed document alive.
 * Publish opens a result window when there is none and otherwise updates it, while OpenExported
 * opens a new window at each call; both mark what they open.
 */
#include "viewer/compose/composite_windows.h"

#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"

namespace skylarq {

CompositeWindows::CompositeWindows(Shell& shell) : shell_(shell) {}

void CompositeWindows::Mark(const DocumentPtr& document) {
  if (document && !IsMarked(*document)) marked_.push_back(document);
}

bool CompositeWindows::IsMarked(const ImageDocument& document) const {
  // An expired entry locks to null, which cannot equal the address of a live document.
  return std::ranges::any_of(
      marked_, [&](const std::weak_ptr<ImageDocument>& marked) { return marked.lock().get() == &document; });
}

std::vector<DocumentPtr> CompositeWindows::Marked() const {
  std::vector<DocumentPtr> open;
  for (const std::weak_ptr<ImageDocument>& marked : marked_)
    if (DocumentPtr document = marked.lock()) open.push_back(std::move(document));
  return open;
}

void CompositeWindows::ReleaseAll() {
  marked_.clear();
  result_.reset();
}

void CompositeWindows::ReleaseResult() {
  const DocumentPtr result = result_.lock();
  // Expired entries are swept out along with the result. If the result itself is already gone, the
  // comparison is with null and no open document loses its mark.
  std::erase_if(
      marked_, [&](const std::weak_ptr<ImageDocument>& marked) { return marked.expired() || marked.lock() == result; });
  result_.reset();
}

void CompositeWindows::Publish(SharedImage canvas, double resolution, bool keepLiveActive) {
  if (!canvas || canvas->IsNull()) return;
  // Once the result's document is gone the lock fails, and a new window is opened below.
  if (const DocumentPtr result = result_.lock()) {
    result->ShowImage(std::move(canvas));
    if (result->Resolution() != resolution) result->SetResolution(resolution);
    result->SetModified(true);
    // An update does not change which window is active; keepLiveActive matters just when the
    // window is opened.
    return;
  }
  DocumentWindow* const window = shell_.OpenImageWindow(
      {.image = std::move(canvas), .name = Tr("ids_comp"), .resolution = resolution, .captured = true});
  if (!window) return;
  result_ = window->Document();
  Mark(window->Document());
  KeepLiveActive(keepLiveActive);
}

void CompositeWindows::OpenExported(ImageDib image, double resolution, bool keepLiveActive) {
  if (image.IsNull()) return;
  DocumentWindow* const window =
      shell_.OpenImageWindow({.image = Share(std::move(image)), .resolution = resolution, .captured = true});
  if (!window) return;
  Mark(window->Document());
  KeepLiveActive(keepLiveActive);
}

void CompositeWindows::KeepLiveActive(bool keep) {
  if (!keep) return;
  if (DocumentWindow* const live = shell_.LiveWindow()) shell_.ActivateWindow(*live);
}

}  // namespace skylarq
