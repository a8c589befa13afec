#pragma once

#include <QLineEdit>

#include "viewer/widgets/file_dialogs.h"

namespace skylarq {

/// A line edit for a path, with a button that browses for one. Browsing ends with `editingFinished`, as typing does.
class PathEdit : public QLineEdit {
 public:
  enum class Mode { Folder, OpenFile, SaveFile };

  /// The file dialog offers `filters` in their order; one to save a file offers the first alone.
  explicit PathEdit(Mode mode, QList<FileFilter> filters = {AllFilesFilter()}, QWidget* parent = nullptr);

 private:
  void Browse();

  const Mode mode_;
  const QList<FileFilter> filters_;
};

}  // namespace skylarq
