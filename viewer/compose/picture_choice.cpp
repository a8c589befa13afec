#include "viewer/compose/picture_choice.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <optional>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/document_window.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

bool IsStillWindow(const DocumentWindow& window) {
  const WindowKind kind = window.Kind();
  return kind == WindowKind::Image || kind == WindowKind::Stitch || kind == WindowKind::Edf;
}

constexpr std::array kOneDepthBitCounts = {8, 24, 30, 33, 36, 42, 48};

}  // namespace

OpenPicture PictureOf(const ImageDocument& document) {
  const QString title = document.Title();
  const QString name = QFileInfo(title).fileName();
  return {.name = name.isEmpty() ? title : name,
          .image = document.Image(),
          .resolution = document.Resolution(),
          .temporary = document.IsTemporary()};
}

void OpenJoinedPicture(Shell& shell, ImageDib joined, const QList<OpenPicture>& sources) {
  double resolution = sources.isEmpty() ? 0 : sources.front().resolution;
  bool temporary = !sources.isEmpty();
  for (const OpenPicture& source : sources) {
    if (source.resolution != resolution) resolution = 0;
    temporary = temporary && source.temporary;
  }
  shell.OpenImageWindow({.image = Share(std::move(joined)), .resolution = resolution, .captured = temporary});
}

QList<OpenPicture> OpenPicturesOfOneDepth(const Shell& shell) {
  std::optional<int> bitCount;
  return OpenPictures(shell, [&bitCount](const ImageDib& image) {
    if (std::ranges::find(kOneDepthBitCounts, image.BitCount()) == kOneDepthBitCounts.end()) return false;
    if (image.BitCount() == 8 && !IsGrey8Dib(image)) return false;
    if (!bitCount) bitCount = image.BitCount();
    return image.BitCount() == *bitCount;
  });
}

QList<OpenPicture> OpenPictures(const Shell& shell, const std::function<bool(const ImageDib&)>& eligible) {
  QList<OpenPicture> pictures;
  for (const DocumentWindow* window : shell.Windows()) {
    if (!IsStillWindow(*window) || !window->Document() || !window->Document()->HasImage()) continue;
    const ImageDocument& document = *window->Document();
    if (eligible(*document.Image())) pictures.push_back(PictureOf(document));
  }
  return pictures;
}

PictureChoiceList::PictureChoiceList(QList<OpenPicture> pictures, PictureSizes sizes, QWidget* parent)
    : QListWidget(parent), pictures_(std::move(pictures)), sizes_(sizes) {
  for (const OpenPicture& picture : pictures_) {
    auto* item = new QListWidgetItem(picture.name, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { Toggled(row(item)); });
}

QList<OpenPicture> PictureChoiceList::Chosen() const {
  QList<OpenPicture> chosen;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->checkState() == Qt::Checked) chosen.push_back(pictures_[i]);
  }
  return chosen;
}

void PictureChoiceList::Toggled(int row) {
  if (refusing_ || row < 0) return;
  QListWidgetItem* toggled = item(row);
  if (sizes_ == PictureSizes::Same && toggled->checkState() == Qt::Checked) {
    const QSize size = pictures_[row].image->Size();
    for (int i = 0; i < count(); ++i) {
      if (i == row || item(i)->checkState() != Qt::Checked) continue;
      if (pictures_[i].image->Size() == size) break;
      refusing_ = true;
      toggled->setCheckState(Qt::Unchecked);
      refusing_ = false;
      ShowInformation(Tr("ids_imagesizenotsame", pictures_[row].name));
      break;
    }
  }
  emit ChoiceChanged();
}

}  // namespace skylarq
