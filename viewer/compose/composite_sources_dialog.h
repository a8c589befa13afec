#pragma once

#include <QDialog>
#include <vector>

#include "viewer/compose/composite/composite_session.h"

class QListWidget;
class QPushButton;
class QWidget;

namespace skylarq {

/// "Source Images": the order of the images, and which of them take part. Works on a copy until OK.
class SourceImagesDialog : public QDialog {
 public:
  SourceImagesDialog(std::vector<CompositeChannel> channels, QWidget* parent);

  std::vector<CompositeChannel>& Channels() { return channels_; }

 private:
  std::vector<int> SelectedRows() const;
  void Fill(const std::vector<int>& selected);
  void Refresh();
  /// Every selected row changes places with its neighbour; nothing moves when one of them is already at the end.
  void Shift(int direction);
  void Remove();

  std::vector<CompositeChannel> channels_;
  QListWidget* list_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
};

}  // namespace skylarq
