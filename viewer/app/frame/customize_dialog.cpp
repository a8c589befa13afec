/*
 * Runs a modal dialog with two pages, one for the tool bar's buttons and one for shortcuts. Both
 * take commands from a CommandPicker, which groups them by main menu and lets each page filter
 * what it offers. The tool bar page hands every edit to MainToolBar as a whole new list of ids and
 * refills its own list when ButtonsChanged arrives. The keyboard page writes to the
 * CommandRegistry and then reads the shortcuts back, so neither page holds edits that closing the
 * dialog could lose.
 */
#include "viewer/app/frame/customize_dialog.h"

#include <algorithm>

#include <QBoxLayout>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>

#include "viewer/app/frame/command_layout.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

constexpr QSize kDialogSize(700, 480);
// Items carry the command id here, since their visible text is translated and cannot lead back to
// the command.
constexpr int kIdRole = Qt::UserRole;

// The id must be registered, as Find's result is used unchecked; AddCommandItem therefore deals
// with a separator before it gets here.
QString NameOf(const CommandRegistry& commands, const QString& id) { return PlainText(Tr(commands.Find(id)->text)); }

void AddCommandItem(QListWidget& list, const CommandRegistry& commands, const QString& id) {
  QPixmap blank(16, 16);  // keeps the texts in one column
  blank.fill(Qt::transparent);
  const bool isSeparator = id == kSeparator;
  const QIcon icon = isSeparator ? QIcon() : commands.Action(id)->icon();
  auto* item = new QListWidgetItem(icon.isNull() ? QIcon(blank) : icon,
                                   isSeparator ? Tr("ids_tcseparator") : NameOf(commands, id), &list);
  item->setData(kIdRole, id);
  if (isSeparator) item->setForeground(list.palette().placeholderText());
}

/// Wide enough for its widest entry as it now holds them, beside a vertical scroll bar: a name cut behind a
/// horizontal one is hard to read and to pick.
void FitWidestEntry(QListWidget& list) {
  const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
  list.setMinimumWidth(list.sizeHintForColumn(0) + 2 * list.frameWidth() + scrollBar);
}

QString CurrentId(const QListWidget& list) {
  return list.currentItem() ? list.currentItem()->data(kIdRole).toString() : QString();
}

// Depth first: an item's own lines come before those of its submenu, so a category keeps the order
// of the menu.
QStringList Flatten(const CommandRegistry& commands, const MenuLayout& layout) {
  QStringList ids;
  for (const MenuItem& item : layout) ids << commands.Lines(item) << Flatten(commands, item.children);
  return ids;
}

void AddLabelled(QBoxLayout& layout, const char* key, QWidget* field) {
  auto* label = new QLabel(Tr(key));
  label->setBuddy(field);
  layout.addWidget(label);
  layout.addWidget(field);
}

QPushButton* AddButton(QBoxLayout& layout, const char* key, const char* icon, std::function<void()> clicked) {
  auto* button = new QPushButton(Icon(icon), Tr(key));
  // Push buttons in a QDialog are auto-default, so without this Enter could press one of them
  // while a list has the focus.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, std::move(clicked));
  layout.addWidget(button);
  return button;
}

/// The commands by menu, as both pages list them.
class CommandPicker : public QWidget {
 public:
  CommandPicker(const CommandRegistry& commands, std::function<bool(const Command&)> offers)
      : commands_(commands), offers_(std::move(offers)) {
    auto* category = new QComboBox;
    category->addItem(Tr("ids_tcallcmd"), commands.Ids());
    for (const MenuItem& menu : MainMenuLayout()) {
      const QStringList ids = Flatten(commands, menu.children);
      // A menu that holds no command of this edition, or none yet, is no category.
      if (std::ranges::any_of(ids, [&](const QString& id) { return commands.Find(id) != nullptr; })) {
        category->addItem(PlainText(Tr(menu.name)), ids);
      }
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    AddLabelled(*layout, "ids_tccat", category);
    AddLabelled(*layout, "ids_tccmd", list);
    const auto fill = [this, category] { Fill(category->currentData().toStringList(), category->currentIndex() == 0); };
    // Connected only after the entries are in: the first entry added becomes current by itself and
    // would fill the list early. The call below does the first fill instead.
    connect(category, &QComboBox::currentIndexChanged, this, fill);
    fill();
    // The first category holds every command that the others do.
    FitWidestEntry(*list);
  }

  QListWidget* const list = new QListWidget;

 private:
  // Skips ids without a registered command and those the page does not offer. Only the full list
  // is sorted by name; a menu's category keeps menu order.
  void Fill(const QStringList& ids, bool sorted) {
    list->clear();
    for (const QString& id : ids) {
      if (const Command* command = commands_.Find(id); command && offers_(*command))
        AddCommandItem(*list, commands_, id);
    }
    if (sorted) list->sortItems();
    list->setCurrentRow(0);
  }

  const CommandRegistry& commands_;
  const std::function<bool(const Command&)> offers_;
};

class ToolBarPage : public QWidget {
 public:
  ToolBarPage(CommandRegistry& commands, MainToolBar& toolBar)
      : commands_(commands),
        toolBar_(toolBar),
        picker_(new CommandPicker(commands, [](const Command&) { return true; })) {
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    AddButton(*middle, "ids_tcadd", "chevron-right", [this] { Insert(CurrentId(*picker_->list)); });
    AddButton(*middle, "ids_tcremove", "chevron-left", [this] { RemoveCurrent(); });
    AddButton(*middle, "ids_tcaddseparator", "remove", [this] { Insert(kSeparator); });
    middle->addSpacing(kButtonGroupGap);
    AddButton(*middle, "ids_tcup", "chevron-up", [this] { MoveCurrent(-1); });
    AddButton(*middle, "ids_tcdown", "chevron-down", [this] { MoveCurrent(1); });
    middle->addStretch();
    AddButton(*middle, "ids_toolbarreset", nullptr, [this] { toolBar_.AskToReset(); });

    auto* right = new QVBoxLayout;
    AddLabelled(*right, "ids_tcbuttons", buttons_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picker_, 1);
    layout->addLayout(middle);
    layout->addLayout(right, 1);

    buttons_->setDragDropMode(QAbstractItemView::InternalMove);
    // Queued, because TakeDraggedOrder leads to a refill that clears this list, which must not
    // happen while its model is still reporting the move.
    connect(
        buttons_->model(), &QAbstractItemModel::rowsMoved, this, [this] { TakeDraggedOrder(); }, Qt::QueuedConnection);
    connect(picker_->list, &QListWidget::itemDoubleClicked, this, [this] { Insert(CurrentId(*picker_->list)); });
    connect(&toolBar, &MainToolBar::ButtonsChanged, this, &ToolBarPage::Fill);
    Fill();
    // The tool bar can take any command of the list beside it.
    buttons_->setMinimumWidth(picker_->list->minimumWidth());
  }

 private:
  void Fill() {
    buttons_->clear();
    for (const QString& id : toolBar_.Buttons()) AddCommandItem(*buttons_, commands_, id);
    buttons_->setCurrentRow(buttons_->count() - 1);
  }

  void Apply(const QStringList& ids, qsizetype currentRow) {
    toolBar_.SetButtons(ids);
    // A refill selects the last row, so the wanted row is set after SetButtons. Removing row 4 of
    // five leaves four rows, and min(4, 3) selects the new last one; removing the only button
    // gives -1, no selection.
    buttons_->setCurrentRow(std::min(static_cast<int>(currentRow), buttons_->count() - 1));
  }

  void Insert(const QString& id) {
    QStringList ids = toolBar_.Buttons();
    // A command already on the bar is not added twice, only selected, while a separator may
    // repeat. A new entry goes below the current row: row 2 gives 3, and no selection, -1, gives
    // 0.
    const qsizetype present = id == kSeparator ? -1 : ids.indexOf(id);
    const qsizetype row = present >= 0 ? present : buttons_->currentRow() + 1;
    if (present < 0) ids.insert(row, id);
    Apply(ids, row);
  }

  void RemoveCurrent() {
    QStringList ids = toolBar_.Buttons();
    const int row = buttons_->currentRow();
    if (row < 0) return;
    ids.removeAt(row);
    Apply(ids, row);
  }

  void MoveCurrent(int steps) {
    QStringList ids = toolBar_.Buttons();
    const int row = buttons_->currentRow();
    // With four buttons, row 3 and one step down make 4, which is past the end, so nothing moves.
    if (row < 0 || row + steps < 0 || row + steps >= ids.size()) return;
    ids.move(row, row + steps);
    Apply(ids, row + steps);
  }

  // The drag has changed only the list widget, so the ids are collected from its rows and passed
  // on to the tool bar.
  void TakeDraggedOrder() {
    QStringList ids;
    for (int row = 0; row < buttons_->count(); ++row) ids << buttons_->item(row)->data(kIdRole).toString();
    Apply(ids, buttons_->currentRow());
  }

  const CommandRegistry& commands_;
  MainToolBar& toolBar_;
  CommandPicker* const picker_;
  QListWidget* const buttons_ = new QListWidget;
};

class KeyboardPage : public QWidget {
 public:
  explicit KeyboardPage(CommandRegistry& commands)
      : commands_(commands),
        picker_(new CommandPicker(commands, [](const Command& command) { return command.run != nullptr; })) {
    auto* right = new QVBoxLayout;
    AddLabelled(*right, "ids_kcur", keys_);
    remove_ = AddButton(*right, "ids_krem", nullptr, [this] {
      // The key is parsed from the text on display, so it has to be read in the same NativeText
      // form in which Refresh wrote it. Refresh enables the button only while a key is listed and
      // selects the first, so there is a current item.
      Release(CurrentCommand(), QKeySequence(keys_->currentItem()->text(), QKeySequence::NativeText));
    });
    right->addSpacing(kButtonGroupGap);
    AddLabelled(*right, "ids_knew", newKey_);
    right->addWidget(owner_);
    assign_ = AddButton(*right, "ids_kass", nullptr, [this] { Assign(); });
    right->addStretch(1);
    AddButton(*right, "ids_kres", nullptr, [this] { AskToReset(); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picker_, 1);
    layout->addLayout(right, 1);

    connect(picker_->list, &QListWidget::currentRowChanged, this, &KeyboardPage::Refresh);
    connect(newKey_, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
      // One key makes a shortcut. The field would take Tab for another, so the keyboard is led out of it.
      Refresh();
      if (!keys.isEmpty()) assign_->setFocus();
    });
    Refresh();
  }

 private:
  QString CurrentCommand() const { return CurrentId(*picker_->list); }

  QList<QKeySequence> KeysOf(const QString& id) const {
    return id.isEmpty() ? QList<QKeySequence>() : commands_.Action(id)->shortcuts();
  }

  // The iterator is compared with the end from a second Ids() call, so Ids() has to return the
  // same container both times. An empty result means the key is free.
  QString OwnerOf(const QKeySequence& key) const {
    const auto owner =
        std::ranges::find_if(commands_.Ids(), [&](const QString& id) { return KeysOf(id).contains(key); });
    return owner != commands_.Ids().end() ? *owner : QString();
  }

  // Uses remove_ and assign_, so the constructor may call it only once both buttons are made.
  void Refresh() {
    keys_->clear();
    for (const QKeySequence& key : KeysOf(CurrentCommand())) keys_->addItem(key.toString(QKeySequence::NativeText));
    keys_->setCurrentRow(0);
    remove_->setEnabled(keys_->count() > 0);

    const QKeySequence key = newKey_->keySequence();
    const QString owner = OwnerOf(key);
    owner_->setText(key.isEmpty() ? QString()
                                  : Tr("ids_kato", owner.isEmpty() ? Tr("ids_unass") : NameOf(commands_, owner)));
    assign_->setEnabled(!key.isEmpty() && !CurrentCommand().isEmpty());
  }

  void Release(const QString& id, const QKeySequence& key) {
    QList<QKeySequence> keys = KeysOf(id);
    // An empty id has no keys, so releasing a key that nobody owns changes no shortcut.
    if (keys.removeOne(key)) commands_.SetShortcuts(id, keys);
    Refresh();
  }

  void Assign() {
    const QKeySequence key = newKey_->keySequence();
    // The former owner gives the key up first, since Qt runs neither of two actions that share
    // one. If that owner is the current command, the key is taken off and added again at the end,
    // so it is not listed twice.
    Release(OwnerOf(key), key);
    commands_.SetShortcuts(CurrentCommand(), KeysOf(CurrentCommand()) << key);
    // Clearing reports an empty sequence, so Refresh runs again and the focus is not sent to the
    // assign button.
    newKey_->clear();
    picker_->list->setFocus();
  }

  void AskToReset() {
    if (ConfirmIrreversible(Tr("ids_kreset"))) commands_.ResetShortcuts();
    Refresh();
  }

  CommandRegistry& commands_;
  CommandPicker* const picker_;
  QListWidget* const keys_ = new QListWidget;
  QKeySequenceEdit* const newKey_ = new QKeySequenceEdit;
  QLabel* const owner_ = new QLabel;
  QPushButton* remove_ = nullptr;
  QPushButton* assign_ = nullptr;
};

}  // namespace

void ShowCustomizeDialog(QWidget* parent, CommandRegistry& commands, MainToolBar& toolBar) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Tr("ids_customize"));
  auto* pages = new QTabWidget;
  pages->addTab(new ToolBarPage(commands, toolBar), Tr("ids_tctitle"));
  pages->addTab(new KeyboardPage(commands), Tr("ids_tckey"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(pages);
  layout->addWidget(MakeDialogButtons(dialog, QDialogButtonBox::Close));
  // Roomy, but never smaller than the pages need: their lists would scroll and their last buttons be cut.
  dialog.resize(kDialogSize.expandedTo(dialog.sizeHint()).boundedTo(dialog.screen()->availableSize()));
  dialog.exec();
}

}  // namespace skylarq
