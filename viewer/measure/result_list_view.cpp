#include "viewer/measure/result_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace skylarq {

namespace {

/// The room above and below a row's line of text, in pixels.
constexpr int kRowPadding = 4;

/// The colour group in which a cell is painted, as the style paints an item.
QPalette::ColorGroup GroupOf(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
  return option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

Qt::Alignment AlignmentOf(const QModelIndex& index, Qt::Alignment fallback) {
  const QVariant aligned = index.data(Qt::TextAlignmentRole);
  if (aligned.metaType() == QMetaType::fromType<Qt::Alignment>()) return aligned.value<Qt::Alignment>();
  return aligned.isValid() ? Qt::Alignment(aligned.toInt()) : fallback;
}

}  // namespace

const QStaticText& ResultCellDelegate::Shaped(const QString& text, const QFont& font) const {
  if (font != font_) {
    shaped_.clear();
    font_ = font;
  }
  if (const QStaticText* kept = shaped_.object(text)) return *kept;
  auto* shaped = new QStaticText(text);
  shaped->setTextFormat(Qt::PlainText);
  shaped->prepare(QTransform(), font);
  shaped_.insert(text, shaped);
  return *shaped;
}

void ResultCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  // A text of several lines, as a script may give, is broken into them by the style alone.
  if (text.contains(u'\n') || text.contains(QChar::LineSeparator)) {
    return QStyledItemDelegate::paint(painter, option, index);
  }
  const QWidget* widget = option.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  // The background and the selection as the style paints them; the cell has no check box or icon. A plain cell has
  // neither, and some styles work out their colours at every call, which would cost more than the text.
  const bool plain = !(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) &&
                     !(option.features & QStyleOptionViewItem::Alternate) &&
                     option.backgroundBrush.style() == Qt::NoBrush;
  if (!plain) style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
  const QPalette::ColorGroup group = GroupOf(option);
  const bool selected = option.state & QStyle::State_Selected;
  if (!text.isEmpty()) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText* shaped = &Shaped(text, option.font);
    if (shaped->size().width() > room.width()) {
      shaped = &Shaped(option.fontMetrics.elidedText(text, option.textElideMode, room.width()), option.font);
    }
    const Qt::Alignment alignment = AlignmentOf(index, option.displayAlignment);
    const QRect at = QStyle::alignedRect(option.direction, alignment, shaped->size().toSize(), room);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->drawStaticText(at.topLeft(), *shaped);
    painter->restore();
  }
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
}

void SetUpResultList(QTableView& list) {
  list.setWordWrap(false);
  list.verticalHeader()->hide();
  // Every row is as high as one line, so that the view never measures the cells of rows it does not show.
  list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + kRowPadding);
  list.setItemDelegate(new ResultCellDelegate(&list));
}

}  // namespace skylarq
