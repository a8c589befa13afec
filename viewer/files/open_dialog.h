#pragma once

#include <QFileDialog>

#include "viewer/widgets/file_dialogs.h"

class QLabel;

namespace skylarq {

/// Where a picture goes inside the one-pixel frame of a box, keeping its proportions.
QRect FitPreview(QSize picture, QSize box);

/// Shows a small picture, or a cross when it has none.
class BitmapPreview : public QWidget {
 public:
  void SetPicture(QImage picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

/// The dialog that opens images, with a preview of the file under the cursor. Previews load in the background, one
/// at a time, so that walking through a folder of large files stays fluent.
class OpenDialog : public QFileDialog {
 public:
  /// It starts in `folder`.
  OpenDialog(QWidget* parent, const QList<FileFilter>& filters, int selected, const QString& folder = LastUsedFolder());

  /// The chosen files; none when the user cancels.
  QStringList Run();

 private:
  struct Preview {
    QString path{};
    QSize size{};
    QImage picture{};
  };

  static Preview LoadPreview(const QString& path, QSize box);
  QWidget* MakePreviewPanel();
  void UpdatePreview();
  void ShowPreview(const Preview& preview);

  BitmapPreview* preview_ = nullptr;
  QLabel* file_ = nullptr;
  QLabel* width_ = nullptr;
  QLabel* height_ = nullptr;
  QString current_;
  bool isLoading_ = false;
};

}  // namespace skylarq
