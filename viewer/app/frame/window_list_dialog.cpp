/*
 * Shows the open windows in a modal list, where the user can activate, save, close or tile the
 * selected ones. Fill rebuilds the rows and the matching window pointers together, at the start,
 * after saving and whenever the shell reports a window added or closing. Each change of selection
 * makes the buttons work out afresh whether they apply. Activating and tiling end the dialog,
 * while saving and closing leave it open.
 */
#include "viewer/app/frame/window_list_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "viewer/app/frame/window_closer.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr QSize kDialogSize(520, 340);

class WindowListDialog : public QDialog {
 public:
  WindowListDialog(Shell& shell, DocumentArea& area) : QDialog(shell.MainWindow()), shell_(shell), area_(area) {
    setWindowTitle(Tr("ids_wmdtitle"));
    // The preferred size, cut down where the screen has less room.
    resize(kDialogSize.boundedTo(screen()->availableSize()));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* label = new QLabel(Tr("ids_wmdselwin"));
    label->setBuddy(list_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(list_, 1, 0);
    layout->addLayout(buttons_, 1, 1);

    const auto several = [this] { return Selected().size() > 1; };
    // Activation needs exactly one window. As the default button, it also answers Enter.
    AddButton(
        "ids_wmdactivate", [this] { return Selected().size() == 1; }, [this] { ActivateSelected(); })
        ->setDefault(true);
    AddButton(
        "ids_wmdsave", [this] { return !SelectedUnsaved().isEmpty(); }, [this] { SaveSelected(); });
    AddButton(
        "ids_wmdclose", [this] { return !Selected().isEmpty(); }, [this] { CloseWindows(shell_, Selected()); });
    // Tiles that are wide lie one above the other, hence Qt::Vertical for the horizontal command.
    AddButton("ids_wmdtileh", several, [this] { TileSelected(Qt::Vertical); });
    AddButton("ids_wmdtilev", several, [this] { TileSelected(Qt::Horizontal); });
    buttons_->addStretch();
    // Made after the buttons beside the list, so that Tab reaches it last.
    layout->addWidget(MakeDialogButtons(*this, QDialogButtonBox::Close), 2, 0, 1, 2);

    connect(list_, &QListWidget::itemDoubleClicked, this, &WindowListDialog::ActivateSelected);
    connect(&shell, &Shell::WindowAdded, this, &WindowListDialog::Fill);
    connect(&shell, &Shell::WindowClosing, this, &WindowListDialog::Fill);
    // Comes after the connections: selecting the first row is what sends the signal that enables
    // the buttons.
    Fill();
  }

 private:
  // The button starts disabled and `enabled` is asked only when the selection changes, so a
  // condition that depends on anything else goes stale until then.
  QPushButton* AddButton(const char* text, std::function<bool()> enabled, std::function<void()> clicked) {
    auto* button = new QPushButton(Tr(text));
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this, std::move(clicked));
    connect(list_, &QListWidget::itemSelectionChanged, button,
            [button, enabled = std::move(enabled)] { button->setEnabled(enabled()); });
    buttons_->addWidget(button);
    return button;
  }

  void Fill() {
    list_->clear();
    // Replaced before any row is selected, because the selection signal leads to Selected, which
    // looks up `windows_` by row.
    windows_ = shell_.Windows();
    for (const DocumentWindow* window : std::as_const(windows_)) list_->addItem(window->windowTitle());
    // Without an active window in the list the index is -1, which leaves no row current.
    list_->setCurrentRow(static_cast<int>(windows_.indexOf(shell_.ActiveWindow())));
  }

  QList<DocumentWindow*> Selected() const {
    QList<DocumentWindow*> selected;
    for (int row = 0; row < list_->count(); ++row) {
      if (list_->item(row)->isSelected()) selected << windows_[row];
    }
    return selected;
  }

  // Also empty when the shell has no hook for saving, which keeps the save button disabled and
  // lets SaveSelected call the hook unchecked.
  QList<DocumentPtr> SelectedUnsaved() const {
    QList<DocumentPtr> documents;
    for (const DocumentWindow* window : Selected()) {
      if (window->Document() && window->Document()->NeedsSave() && shell_.Hooks().saveModified)
        documents << window->Document();
    }
    return documents;
  }

  void ActivateSelected() {
    // value(0) gives null for an empty selection, and then the dialog just closes.
    if (DocumentWindow* window = Selected().value(0)) shell_.ActivateWindow(*window);
    accept();
  }

  void SaveSelected() {
    // The documents are collected once, before the first save, so a Fill that resets the selection
    // meanwhile does not change what is saved.
    for (const DocumentPtr& document : SelectedUnsaved()) {
      // Each save may ask for a name, while which another window may close: there is nothing left to save of it.
      if (!shell_.WindowOf(*document)) continue;
      // A save that fails or is cancelled ends the round; the documents after it stay unsaved.
      if (!shell_.Hooks().saveModified(*document)) break;
    }
    // Saving may have changed the titles, and the new selection updates the buttons.
    Fill();
  }

  void TileSelected(Qt::Orientation orientation) {
    area_.Tile(Selected(), orientation);
    accept();
  }

  Shell& shell_;
  DocumentArea& area_;
  QListWidget* list_ = new QListWidget;
  QVBoxLayout* buttons_ = new QVBoxLayout;
  // Plain pointers that own nothing, valid only as long as Fill keeps up with the shell's windows.
  QList<DocumentWindow*> windows_;  // one for each row
};

}  // namespace

void ShowWindowList(Shell& shell, DocumentArea& area) { WindowListDialog(shell, area).exec(); }

}  // namespace skylarq
