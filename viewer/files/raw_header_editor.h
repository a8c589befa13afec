#pragma once

#include <QGroupBox>

#include "viewer/libs/pixora/options.h"

class QTreeWidget;

namespace skylarq {

/// Lets the user order the numbers in front of a RAW file's samples, and choose the size of each.
class RawHeaderEditor : public QGroupBox {
 public:
  explicit RawHeaderEditor(const RawHeader& header);

  const RawHeader& Header() const { return header_; }

 private:
  void FillList();
  QWidget* MakeSizeChoice(RawHeaderItem& item);
  void ShowTotal();
  int CurrentRow() const;
  void MoveCurrent(int steps);

  RawHeader header_;
  QTreeWidget* list_;
};

}  // namespace skylarq
