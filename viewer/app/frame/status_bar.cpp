/*
 * Shows the active window's status fields as a row of cells, with the job status at the right. The
 * command registry's Updated signal drives Refresh, which rebuilds the row only when the set of
 * fields changes and otherwise hands each cell its new value. A cell repaints only for a changed
 * value, and passes double clicks and context menus on to the commands.
 */
#include "viewer/app/frame/status_bar.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <utility>

#include "viewer/app/frame/job_status.h"
#include "viewer/app/frame/status_layout.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 10;
constexpr int kIconGap = 6;
constexpr int kMinProgressWidth = 160;

/// One field: an icon and a text, over a progress bar when there is one.
class StatusCell : public QWidget {
 public:
  StatusCell(CommandRegistry& commands, StatusField field, bool isFirst)
      : commands_(commands), traits_(TraitsOf(field)), isFirst_(isFirst) {}

  const QString& Text() const { return value_.text; }

  void Show(const StatusValue& value) {
    const bool isEmpty = value.text.isEmpty() && value.percent == StatusValue::kNoProgress;
    // The first cell stays even when empty, because it takes the spare width and so keeps the
    // others at the right.
    setVisible(isFirst_ || !isEmpty);
    // Icons are compared by address; an equal name at another address costs no more than a
    // repaint.
    if (value.text == value_.text && value.percent == value_.percent && value.icon == value_.icon) return;
    value_ = value;
    setAccessibleName(value.text);
    // A cell only grows while it is shown, so that changing digits do not shake its neighbours.
    const int needed = fontMetrics().horizontalAdvance(value.text) + TextLeft() + kPadding + 1;
    // A text of 50 pixels with an icon needs 50 + 32 + 10 + 1 = 93. A following one that needs 91
    // leaves the cell at 93, a progress bar raises it to 160, and an empty value starts again from
    // 0.
    const int width = isEmpty ? 0 : std::max({width_, needed, value.percent >= 0 ? kMinProgressWidth : 0});
    // Most changes, as of a frame rate's digits, fit the cell as it is, and lay out nothing again.
    if (std::exchange(width_, width) != width) updateGeometry();
    update();
  }

  // The first cell asks for no width, so a long text is elided instead of widening the window.
  QSize sizeHint() const override { return {isFirst_ ? 0 : width_, std::max(fontMetrics().height(), kIconSize) + 6}; }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    if (!isFirst_) painter.fillRect(0, 3, 1, height() - 6, palette().mid());
    // Painted before the text, which has to stay readable on top of the bar.
    if (value_.percent >= 0) PaintProgress(painter);
    if (value_.text.isEmpty()) return;
    Icon(IconName()).paint(&painter, QRect(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize));
    const QRect room = rect().adjusted(TextLeft(), 0, -kPadding, 0);
    painter.drawText(room, Qt::AlignVCenter | (value_.percent >= 0 ? Qt::AlignHCenter : Qt::AlignLeft),
                     fontMetrics().elidedText(value_.text, Qt::ElideMiddle, room.width()));
  }

  void mouseDoubleClickEvent(QMouseEvent* /*event*/) override {
    // Later, because the command may replace this cell.
    QTimer::singleShot(0, &commands_, [&commands = commands_, id = traits_.doubleClick] { commands.Run(id); });
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    // Belongs to the window, so that replacing the cell does not destroy an open menu.
    auto* menu = new QMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    commands_.FillMenu(*menu, traits_.menu);
    // An empty menu is never shown and so never closes, which means that it has to be deleted
    // here.
    menu->isEmpty() ? menu->deleteLater() : menu->popup(event->globalPos());
  }

 private:
  const char* IconName() const { return value_.icon ? value_.icon : traits_.icon; }
  int TextLeft() const { return kPadding + (IconName() ? kIconSize + kIconGap : 0); }

  void PaintProgress(QPainter& painter) const {
    QRect bar = rect().adjusted(4, 2, -4, -2);
    painter.fillRect(bar, palette().midlight());
    // Values over 100 fill the bar and no more. At 37 percent, a bar 200 pixels wide is filled for
    // 74.
    bar.setWidth(bar.width() * std::min(value_.percent, 100) / 100);
    painter.fillRect(bar, Blend(palette().window().color(), palette().highlight().color(), 0.45));
  }

  CommandRegistry& commands_;
  const StatusFieldTraits traits_;
  const bool isFirst_;
  StatusValue value_;
  int width_ = 0;
};

}  // namespace

StatusBar::StatusBar(Shell& shell) : shell_(shell) {
  setSizeGripEnabled(false);
  auto* holder = new QWidget;
  row_ = new QHBoxLayout(holder);
  row_->setContentsMargins({});
  row_->setSpacing(0);
  // Permanent widgets are not covered by temporary messages. The stretch gives the cells all the
  // width that the job status leaves.
  addPermanentWidget(holder, 1);
  addPermanentWidget(new JobStatus(shell.Jobs()));
  connect(&shell.Commands(), &CommandRegistry::Updated, this, &StatusBar::Refresh);
}

QString StatusBar::TextOf(StatusField field) const {
  // A field that is not shown gives the index past the end, which the next line turns into an
  // empty text. This relies on fields_ and cells_ matching one to one.
  const auto index = static_cast<size_t>(std::ranges::find(fields_, field) - fields_.begin());
  return index < cells_.size() ? static_cast<const StatusCell&>(*cells_[index]).Text() : QString();
}

void StatusBar::Refresh() {
  DocumentWindow* window = shell_.ActiveWindow();
  const std::vector<StatusField> fields = window ? StatusLayout(window->Kind()) : std::vector{StatusField::Product};
  if (fields != fields_) Rebuild(fields);
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The cast holds because Rebuild puts nothing but StatusCell objects into cells_.
    static_cast<StatusCell&>(*cells_[i]).Show(window ? shell_.StatusOf(*window, fields_[i]) : Oem().ProductName());
  }
}

void StatusBar::Rebuild(const std::vector<StatusField>& fields) {
  fields_ = fields;
  // Deleting the old cells also takes them out of the row. It must come before the loop, which
  // knows the first cell by the empty list.
  cells_.clear();
  for (const StatusField field : fields_) {
    const bool isFirst = cells_.empty();
    cells_.push_back(std::make_unique<StatusCell>(shell_.Commands(), field, isFirst));
    row_->addWidget(cells_.back().get(), isFirst ? 1 : 0);
  }
}

}  // namespace skylarq
