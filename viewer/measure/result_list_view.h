#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

class QTableView;

namespace skylarq {

/// Paints a cell of the results list from its text and alignment alone. The laid-out glyphs of a text are kept, so
/// that painting the rows again after one value changed lays out only the texts that are new: the rest of a list of
/// numbers repeats what it showed.
class ResultCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  /// The text laid out in the font, from the kept ones when it was painted lately.
  const QStaticText& Shaped(const QString& text, const QFont& font) const;

  /// As many texts as a few screens of rows show.
  static constexpr int kShapedTexts = 4096;

  mutable QFont font_;
  mutable QCache<QString, QStaticText> shaped_{kShapedTexts};
};

/// Makes a table the results list: one line a row, every row as high, cells painted from their texts.
void SetUpResultList(QTableView& list);

}  // namespace skylarq
