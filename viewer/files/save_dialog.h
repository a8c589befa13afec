#pragma once

#include <QFileDialog>

#include "viewer/formats/image_file.h"
#include "viewer/widgets/file_dialogs.h"

class QLineEdit;

namespace skylarq {

FileFilter FilterOf(const FormatInfo& info);

/// `name` with one of a type's extensions: its own if that is among them, otherwise the first. An ending that names
/// no image format, as in "slide 2.5x", is part of the name and stays.
QString FileNameForType(const QString& name, const QStringList& extensions);

/// Asks where and how to save an image. It offers the formats that can take the image, keeps the name's extension in
/// step with the chosen type, and asks before a file is replaced.
class SaveDialog : public QFileDialog {
 public:
  SaveDialog(QWidget* parent, SharedImage image, const QString& proposedPath);

  const QString& Path() const { return path_; }
  const SaveOptions& Options() const { return options_; }

  void accept() override;

 private:
  /// No format for "all supported" and "all files".
  FormatInfo SelectedType() const;
  /// A typed extension holds over the selected type.
  FileFormat ChosenFormat() const;
  void FollowTypeChanges();

  SharedImage image_;
  QList<FormatInfo> types_;
  SaveOptions options_ = SaveOptions::Load();
  QString path_;
  QLineEdit* name_ = nullptr;
  QString nameForNewType_;
};

}  // namespace skylarq
