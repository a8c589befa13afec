#pragma once

#include <QDialog>
#include <QPointer>

#include "viewer/count/model/manual_marks.h"

class QComboBox;
class QTableWidget;

namespace skylarq {

class ColorButton;
class ImageWindow;
class Shell;

/// The marks of a window's manual count. They belong to the window and live as long as it does.
class ManualMarks : public QObject {
  Q_OBJECT

 public:
  explicit ManualMarks(ImageWindow& window);
  /// The window's marks, made on first use.
  static ManualMarks& Of(ImageWindow& window);

  const ManualCount& Count() const { return count_; }
  int CurrentClass() const { return current_; }
  void SetCurrentClass(int cls);
  void Add(QPointF at);
  void RemoveNearest(QPointF at);
  void Clear();
  void SetClass(int cls, const ManualClass& value);

 signals:
  void Changed();

 private:
  ImageWindow& window_;
  ManualCount count_;
  int current_ = 0;
};

/// The manual count of a still or of live video, open beside its window: click adds a mark of the current class
/// (keys 1 to 9 choose it), a right click removes the nearest. A class's name is edited in the list, the current
/// class's colour with the button beside it.
class ManualCountDialog : public QDialog {
  Q_OBJECT

 public:
  ManualCountDialog(Shell& shell, ImageWindow& window);
  static ManualCountDialog* Of(const ImageWindow& window);

  QTableWidget& Counts() const { return *counts_; }
  /// The counts of each class and the total, as Copy puts them on the clipboard.
  QString CopyText() const;
  /// Opens the picture with the marks drawn in, after asking how large they are drawn; null when cancelled.
  void ExportImage();

 private:
  void Fill();

  Shell& shell_;
  QPointer<ImageWindow> window_;
  QComboBox* class_;
  ColorButton* colour_;
  QTableWidget* counts_;
};

/// The tool of the manual count.
inline constexpr const char* kManualCountTool = "count.manualmark";

/// Closes the automatic and manual count dialogs of every picture, as opening either does: one count at a time is
/// open to the user's clicks.
void CloseCountDialogs(Shell& shell);

void RegisterManualCount(Shell& shell);

}  // namespace skylarq
