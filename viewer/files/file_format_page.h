#pragma once

#include <QWidget>

namespace skylarq {

/// The preference page that lists the file types, with the default options of each and whether folders show it.
class FileFormatPage : public QWidget {
 public:
  explicit FileFormatPage(QWidget* parent);
};

}  // namespace skylarq
