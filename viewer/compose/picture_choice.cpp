/*
 * Gathers the pictures of open still windows for commands that join several into one, and lets the
 * user choose among them in a two-list widget. OpenPictures walks the shell's windows and asks a
 * predicate about each image; the one-depth functions hand it a OneDepth, whose answers depend on
 * the images it saw before. The widget copies nothing between its lists but names: its choice is a
 * list of indexes into the pictures it was given, kept in step with the rows of the right-hand
 * list. Changes to the choice end in UpdateButtons and then ChoiceChanged, so listeners can read
 * Chosen at once.
 */
#include "viewer/compose/picture_choice.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <optional>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

// A listed bit count is not enough for 8 bits, where IsJoinable also asks for a grey image.
constexpr std::array kOneDepthBitCounts = {8, 24, 30, 33, 36, 42, 48};

}  // namespace

bool IsStillWindow(const DocumentWindow* window) {
  // A live composition's window holds no picture while it runs: live stitching reads what it shows from the
  // stitcher, and live focus stacking replaces its picture with every result.
  return window && window->Document() && window->Kind() == WindowKind::Image;
}

OpenPicture PictureOf(const ImageDocument& document) {
  const QString title = document.Title();
  // A title that is a path is cut to its last part; one that ends in a slash has no such part and
  // is used whole.
  const QString name = QFileInfo(title).fileName();
  return {.name = name.isEmpty() ? title : name,
          .image = document.Image(),
          .resolution = document.Resolution(),
          .magnification = document.MagnificationName(),
          .temporary = document.IsTemporary()};
}

// The pointers are borrowed from the pictures' images, so they must not outlive them. Pictures
// without an image are skipped, so an index here need not match one in `pictures`.
std::vector<const ImageDib*> ImagesOf(const QList<OpenPicture>& pictures) {
  std::vector<const ImageDib*> images;
  images.reserve(static_cast<size_t>(pictures.size()));
  for (const OpenPicture& picture : pictures) {
    if (picture.image) images.push_back(picture.image.get());
  }
  return images;
}

void OpenJoinedPicture(Shell& shell, ImageDib joined, const QList<OpenPicture>& sources) {
  double resolution = sources.isEmpty() ? 0 : sources.front().resolution;
  QString magnification = sources.isEmpty() ? QString() : sources.front().magnification;
  bool temporary = !sources.isEmpty();
  for (const OpenPicture& source : sources) {
    // Zero and the empty name stay once set, because no later source can bring a value back.
    // Resolutions 0.5, 0.25, 0.5 give 0 at the second source, and the third differs from 0 and
    // leaves it so.
    if (source.resolution != resolution) resolution = 0;
    if (source.magnification != magnification) magnification.clear();
    temporary = temporary && source.temporary;
  }
  // A magnification names a calibration; without one it names nothing.
  if (resolution <= 0) magnification.clear();
  shell.OpenImageWindow({.image = Share(std::move(joined)),
                         .resolution = resolution,
                         .magnificationName = magnification,
                         .captured = temporary,
                         .unsaved = true});
}

bool OneDepth::IsJoinable(const ImageDib& image) {
  if (std::ranges::find(kOneDepthBitCounts, image.BitCount()) == kOneDepthBitCounts.end()) return false;
  return image.BitCount() != 8 || IsGrey8Dib(image);
}

// The first joinable image fixes the depth for the object's life, so the order of calls decides
// the result: 24 bits, 8 bits grey, 24 bits gives true, false, true. An image that is not joinable
// is refused without fixing anything.
bool OneDepth::Takes(const ImageDib& image) {
  if (!IsJoinable(image)) return false;
  if (!bitCount_) bitCount_ = image.BitCount();
  return image.BitCount() == *bitCount_;
}

QList<OpenPicture> OpenPicturesOfOneDepth(const Shell& shell) {
  OneDepth depth;
  return OpenPictures(shell, [&depth](const ImageDib& image) { return depth.Takes(image); });
}

// Starts a fresh OneDepth over the same windows in the same order as OpenPicturesOfOneDepth, so
// both settle on the same depth. Pictures that cannot be joined at any depth are in neither
// result.
QStringList OpenPicturesOfOtherDepths(const Shell& shell) {
  OneDepth depth;
  return OpenPictureNames(
      shell, [&depth](const ImageDib& image) { return !depth.Takes(image) && OneDepth::IsJoinable(image); });
}

// Asks `eligible` once per still window that has an image, in the order of the shell's windows,
// which a predicate with a memory relies on.
QList<OpenPicture> OpenPictures(const Shell& shell, const std::function<bool(const ImageDib&)>& eligible) {
  QList<OpenPicture> pictures;
  for (const DocumentWindow* window : shell.Windows()) {
    if (!IsStillWindow(window) || !window->Document()->HasImage()) continue;
    const ImageDocument& document = *window->Document();
    if (eligible(*document.Image())) pictures.push_back(PictureOf(document));
  }
  return pictures;
}

QStringList OpenPictureNames(const Shell& shell, const std::function<bool(const ImageDib&)>& eligible) {
  QStringList names;
  for (const OpenPicture& picture : OpenPictures(shell, eligible)) names << picture.name;
  return names;
}

PictureChoiceList::PictureChoiceList(QList<OpenPicture> pictures, PictureSizes sizes, PictureRepeats repeats,
                                     QWidget* parent)
    : QWidget(parent),
      pictures_(std::move(pictures)),
      sizes_(sizes),
      repeats_(repeats),
      available_(new QListWidget),
      selected_(new QListWidget),
      add_(new QPushButton(Tr("ids_picturesadd"))),
      addAll_(new QPushButton(Tr("ids_picturesaddall"))),
      remove_(new QPushButton(Tr("ids_picturesremove"))),
      clear_(new QPushButton(Tr("ids_picturesclear"))) {
  // Row numbers of this list serve as indexes into pictures_, so it must stay unsorted and
  // complete.
  for (const OpenPicture& picture : pictures_) available_->addItem(picture.name);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(Tr("ids_picturesopen")), 0, 0);
  grid->addWidget(new QLabel(Tr("ids_picturesselected")), 0, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  for (const auto& [button, act] :
       {std::pair{add_, &PictureChoiceList::AddHighlighted}, std::pair{addAll_, &PictureChoiceList::AddAll},
        std::pair{remove_, &PictureChoiceList::RemoveHighlighted}, std::pair{clear_, &PictureChoiceList::Clear}}) {
    buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, act);
  }
  buttons->addStretch();
  grid->addWidget(available_, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(selected_, 1, 2);
  for (QListWidget* list : {available_, selected_}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(list, &QListWidget::itemSelectionChanged, this, &PictureChoiceList::UpdateButtons);
  }
  UpdateButtons();
}

void PictureChoiceList::NoteLeftOut(const QStringList& names, const char* reason) {
  if (names.isEmpty()) return;
  auto* note = new QLabel(Tr(reason, names.join(", ")));
  note->setObjectName("leftOut");
  note->setWordWrap(true);
  // The cast relies on the constructor having installed a grid; the note spans its three columns
  // below the lists.
  static_cast<QGridLayout*>(layout())->addWidget(note, 2, 0, 1, 3);
}

QList<OpenPicture> PictureChoiceList::Chosen() const {
  QList<OpenPicture> chosen;
  for (int index : chosen_) chosen.push_back(pictures_[index]);
  return chosen;
}

void PictureChoiceList::AddHighlighted() {
  QList<int> rows;
  for (const QModelIndex& index : available_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // Rows may be reported in the order they were selected; sorting adds them in list order and lets
  // the topmost one give the size.
  std::ranges::sort(rows);
  Add(rows);
}

void PictureChoiceList::AddAll() {
  QList<int> rows(available_->count());
  std::iota(rows.begin(), rows.end(), 0);
  Add(rows, QMessageBox::NoIcon, ChoiceChange::AddedAll);
}

// Adds rows until one has the wrong size; those before it stay, those after it are not tried. With
// Same and sizes 640x480, 640x480, 800x600, 640x480, adding all takes the first two. Pictures must
// hold an image, as the size is read even when sizes may differ. ChoiceChanged is sent even if no
// row was taken.
void PictureChoiceList::Add(const QList<int>& rows, QMessageBox::Icon refusalIcon, ChoiceChange change) {
  if (rows.isEmpty()) return;
  // The first chosen picture gives the size, so that pictures added later cannot mix sizes either.
  const QSize size = pictures_[chosen_.isEmpty() ? rows.front() : chosen_.front()].image->Size();
  std::optional<int> refused;
  for (int row : rows) {
    if (sizes_ == PictureSizes::Same && pictures_[row].image->Size() != size) {
      refused = row;
      break;
    }
    if (repeats_ == PictureRepeats::Once && chosen_.contains(row)) continue;
    chosen_.push_back(row);
    selected_->addItem(pictures_[row].name);
  }
  available_->clearSelection();
  UpdateButtons();
  emit ChoiceChanged(change);
  if (refused) Ask(Tr("ids_imagesizenotsame", pictures_[*refused].name), QMessageBox::Ok, refusalIcon);
}

void PictureChoiceList::RemoveHighlighted() {
  QList<int> rows;
  for (const QModelIndex& index : selected_->selectionModel()->selectedRows()) rows.push_back(index.row());
  if (rows.isEmpty()) return;
  // From the bottom up, so that a removal does not shift rows still to go: with rows 1 and 3,
  // removing 1 first would turn 3 into 2.
  std::ranges::sort(rows, std::greater{});
  for (int row : rows) {
    // takeItem gives up ownership of the item, so it is deleted here.
    delete selected_->takeItem(row);
    chosen_.removeAt(row);
  }
  UpdateButtons();
  emit ChoiceChanged(ChoiceChange::Removed);
}

void PictureChoiceList::Clear() {
  selected_->clear();
  chosen_.clear();
  UpdateButtons();
  emit ChoiceChanged(ChoiceChange::Cleared);
}

void PictureChoiceList::UpdateButtons() {
  add_->setEnabled(!available_->selectedItems().isEmpty());
  addAll_->setEnabled(available_->count() > 0);
  remove_->setEnabled(!selected_->selectedItems().isEmpty());
  clear_->setEnabled(selected_->count() > 0);
}

}  // namespace skylarq
