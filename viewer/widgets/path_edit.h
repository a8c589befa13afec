#pragma once

#include <QLineEdit>

#include "viewer/widgets/file_dialogs.h"

namespace skylarq {

/// A line edit for a path, with a button that browses for one. Browsing ends with `editingFinished`, as typing does.
class PathEdit : public QLineEdit {
 public:
  enum class Mode { Folder, OpenFile, SaveFile };

  explicit PathEdit(Mode mode, FileFilter filter = AllFilesFilter(), QWidget* parent = nullptr);

 private:
  void Browse();

  const Mode mode_;
  const FileFilter filter_;
};

}  // namespace skylarq
