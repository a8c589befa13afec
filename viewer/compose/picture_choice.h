#pragma once

#include <QList>
#include <QListWidget>
#include <functional>

#include "viewer/base/image.h"

namespace skylarq {

class ImageDocument;
class Shell;

/// One open picture that may take part in a composition.
struct OpenPicture {
  QString name;  ///< the file name of the window's title
  SharedImage image;
  double resolution = 0;  ///< pixels per metre, 0 when not calibrated
  bool temporary = false;
};

/// The picture of a document, named by its title.
OpenPicture PictureOf(const ImageDocument& document);

/// Opens the picture made from `sources` in a new window: calibrated when every source had one calibration, and
/// temporary when every source was.
void OpenJoinedPicture(Shell& shell, ImageDib joined, const QList<OpenPicture>& sources);

/// The pictures of the open still windows that `eligible` takes, in the order of their windows.
QList<OpenPicture> OpenPictures(const Shell& shell, const std::function<bool(const ImageDib&)>& eligible);

/// The pictures that panoramas and exposure merges take: grey or colour of 8 to 16 bits a sample, all of the depth of
/// the first such picture.
QList<OpenPicture> OpenPicturesOfOneDepth(const Shell& shell);

/// Whether the chosen pictures must have one size.
enum class PictureSizes { Same, Any };

/// The pictures to choose from, with a check box each. Where they must have one size, a picture of another size than
/// those already ticked is refused with a message naming it.
class PictureChoiceList : public QListWidget {
  Q_OBJECT

 public:
  explicit PictureChoiceList(QList<OpenPicture> pictures, PictureSizes sizes = PictureSizes::Same,
                             QWidget* parent = nullptr);

  /// The ticked pictures, in the order of the list.
  QList<OpenPicture> Chosen() const;

 signals:
  void ChoiceChanged();

 private:
  void Toggled(int row);

  QList<OpenPicture> pictures_;
  PictureSizes sizes_;
  bool refusing_ = false;
};

}  // namespace skylarq
