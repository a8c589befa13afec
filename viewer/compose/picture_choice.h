#pragma once

#include <QList>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/document/image_document.h"

namespace skylarq {

class DocumentWindow;
class ImageDocument;
class Shell;

/// One open picture that may take part in a composition.
struct OpenPicture {
  QString name;  ///< the file name of the window's title
  SharedImage image;
  double resolution = 0;  ///< pixels per metre, 0 when not calibrated
  QString magnification;  ///< the name of the magnification that the resolution came with
  bool temporary = false;
};

/// The picture of a document, named by its title.
OpenPicture PictureOf(const ImageDocument& document);
/// The pictures that the open pictures hold, in their order; those without one are left out.
std::vector<const ImageDib*> ImagesOf(const QList<OpenPicture>& pictures);

/// Whether the window is a still's with a document: one whose picture the compositions may take.
bool IsStillWindow(const DocumentWindow* window);

/// Opens the picture made from `sources` in a new window: calibrated when every source had one calibration, named by
/// the magnification they share, and temporary when every source was.
void OpenJoinedPicture(Shell& shell, ImageDib joined, const QList<OpenPicture>& sources);

/// The pictures of the open still windows that `eligible` takes, in the order of their windows.
QList<OpenPicture> OpenPictures(const Shell& shell, const std::function<bool(const ImageDib&)>& eligible);
/// The names of those pictures, as a dialog lists the ones that it leaves out.
QStringList OpenPictureNames(const Shell& shell, const std::function<bool(const ImageDib&)>& eligible);

/// Picks, one by one, the pictures that panoramas and exposure merges take: grey or colour of 8 to 16 bits a sample,
/// all of the depth of the first such picture.
class OneDepth {
 public:
  bool Takes(const ImageDib& image);
  /// Whether the picture has one of the forms that are taken, at any depth.
  static bool IsJoinable(const ImageDib& image);

 private:
  std::optional<int> bitCount_;
};

/// The pictures of the open windows that `OneDepth` takes.
QList<OpenPicture> OpenPicturesOfOneDepth(const Shell& shell);
/// The names of the open pictures that `OpenPicturesOfOneDepth` leaves out for their depth alone.
QStringList OpenPicturesOfOtherDepths(const Shell& shell);

/// Whether the chosen pictures must have one size.
enum class PictureSizes { Same, Any };
/// Whether one picture may be chosen more than once.
enum class PictureRepeats { Once, Allowed };
/// What changed the chosen pictures.
enum class ChoiceChange { Added, AddedAll, Removed, Cleared };

/// The pictures to choose from ("Open:") and the chosen ones ("Selected:"), with Add>>, Add all>>, Remove and Clear.
/// Adding walks the highlighted (or all) pictures in order. Where the pictures must have one size, the first chosen
/// gives it, and the walk stops at a picture of another size with a message naming it; those added before it stay.
class PictureChoiceList : public QWidget {
  Q_OBJECT

 public:
  explicit PictureChoiceList(QList<OpenPicture> pictures, PictureSizes sizes = PictureSizes::Same,
                             PictureRepeats repeats = PictureRepeats::Once, QWidget* parent = nullptr);

  /// The chosen pictures, in the order they were added.
  QList<OpenPicture> Chosen() const;

  void AddHighlighted();
  void AddAll();
  /// Adds the pictures of the rows of "Open:", in the given order, as Add>> does for the highlighted ones. The message
  /// about a picture of another size has `refusalIcon`; Add all>>'s has none.
  void Add(const QList<int>& rows, QMessageBox::Icon refusalIcon = QMessageBox::Information,
           ChoiceChange change = ChoiceChange::Added);
  void RemoveHighlighted();
  void Clear();
  /// Names, under the lists, the open pictures that are not offered for their depth; nothing when there are none.
  /// `reason` is the text that names them, its %s the list of names.
  void NoteLeftOut(const QStringList& names, const char* reason = "ids_picturesotherdepth");

  QListWidget* Available() const { return available_; }
  QListWidget* Selected() const { return selected_; }

 signals:
  void ChoiceChanged(ChoiceChange change);

 private:
  void UpdateButtons();

  QList<OpenPicture> pictures_;
  PictureSizes sizes_;
  PictureRepeats repeats_;
  QList<int> chosen_;  ///< indices into `pictures_`, one per row of `selected_`
  QListWidget* available_;
  QListWidget* selected_;
  QPushButton* add_;
  QPushButton* addAll_;
  QPushButton* remove_;
  QPushButton* clear_;
};

}  // namespace skylarq
