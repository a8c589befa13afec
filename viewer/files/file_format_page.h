#pragma once

#include <QWidget>

#include "viewer/formats/save_options.h"

namespace skylarq {

/// The preference page that lists the file types, with the default options of each and whether folders show it.
/// The options are edited on a copy, whose changes the sheet keeps when it applies.
class FileFormatPage : public QWidget {
 public:
  explicit FileFormatPage(QWidget* parent);

 private:
  SaveOptions options_ = SaveOptions::Load();
  SerOptions ser_ = SerOptions::Load();
};

}  // namespace skylarq
