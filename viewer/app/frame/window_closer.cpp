#include "viewer/app/frame/window_closer.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

constexpr qsizetype kMaxListedNames = 10;

/// `EachAsks`: no answer for all; the windows close one by one, each with its own question.
enum class SaveAllChoice { EachAsks, Yes, No, Cancel, YesToAll, NoToAll, BatchSave };

/// Dialogs run meanwhile, and a camera that is unplugged closes its window at any time.
using WindowList = QList<QPointer<DocumentWindow>>;

bool NeedsSave(const DocumentWindow* window) { return window && window->Document() && window->Document()->NeedsSave(); }

/// Whether the window is still one of the shell's. One that closed may not have been deleted yet.
bool IsOpen(const Shell& shell, const QPointer<DocumentWindow>& window) {
  return window && shell.Windows().contains(window.data());
}

bool Save(Shell& shell, DocumentWindow& window) {
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): holds the document should the window close meanwhile
  const DocumentPtr document = window.Document();
  return shell.Hooks().saveModified && shell.Hooks().saveModified(*document);
}

const char* SaveQuestion(const ImageDocument& document) {
  if (!document.IsImageModified()) return "ids_savelayer";
  return document.AreLayersModified() ? "ids_saveboth" : "ids_saveimage";
}

/// The question for several windows has no default answer: Enter gives none, and leaves each window to ask for
/// itself, where a default would have answered for all of them at one key.
class SaveAllBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

  bool Unanswered() const { return unanswered_; }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    // The button box has made its first Yes the default as it was shown, and a focused button would take Enter.
    for (QPushButton* button : findChildren<QPushButton*>()) {
      button->setDefault(false);
      button->setAutoDefault(false);
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      unanswered_ = true;
      done(QDialog::Accepted);
      return;
    }
    QMessageBox::keyPressEvent(event);
  }

 private:
  bool unanswered_ = false;
};

SaveAllChoice PromptSaveAll(Shell& shell, const WindowList& modified) {
  shell.ActivateWindow(*modified.front());
  QStringList others;
  for (const auto& window : modified.mid(1, kMaxListedNames)) others << window->Document()->Title();
  if (modified.size() > kMaxListedNames + 1) others << "…";

  SaveAllBox box(QMessageBox::Question, Oem().app,
                 Tr("ids_promptsave", modified.front()->Document()->Title(), others.join(", ")), QMessageBox::NoButton,
                 shell.MainWindow());
  box.setTextFormat(Qt::PlainText);
  QMap<const QAbstractButton*, SaveAllChoice> choices;
  const auto offer = [&](const char* text, QMessageBox::ButtonRole role, SaveAllChoice choice) {
    choices.insert(box.addButton(Tr(text), role), choice);
  };
  offer("ids_yes", QMessageBox::YesRole, SaveAllChoice::Yes);
  offer("ids_yestoall", QMessageBox::YesRole, SaveAllChoice::YesToAll);
  if (shell.Hooks().runBatchSave) offer("ids_promptbatchsave", QMessageBox::YesRole, SaveAllChoice::BatchSave);
  offer("ids_no", QMessageBox::NoRole, SaveAllChoice::No);
  offer("ids_notoall", QMessageBox::NoRole, SaveAllChoice::NoToAll);
  offer("ids_cancel", QMessageBox::RejectRole, SaveAllChoice::Cancel);
  box.exec();
  if (box.Unanswered()) return SaveAllChoice::EachAsks;
  return choices.value(box.clickedButton(), SaveAllChoice::Cancel);
}

/// Closes the windows in order, and stops at the first that cannot be saved or will not close.
bool CloseEach(Shell& shell, const WindowList& windows, bool save) {
  return std::ranges::all_of(windows, [&](const QPointer<DocumentWindow>& window) {
    if (!IsOpen(shell, window)) return true;
    if (save && NeedsSave(window) && !Save(shell, *window)) return false;
    return !window || shell.CloseWindow(*window, SavePrompt::Skip);
  });
}

/// Closes the windows that have nothing to save and takes them off the list. False when one of them refused: the
/// closing ends there, and the others stay open.
bool CloseUnmodified(Shell& shell, WindowList& windows) {
  for (const auto& window : std::exchange(windows, {})) {
    if (!IsOpen(shell, window)) continue;
    if (NeedsSave(window)) {
      windows << window;
    } else if (!shell.CloseWindow(*window)) {
      return false;
    }
  }
  return true;
}

void RunBatchSave(Shell& shell, const WindowList& windows) {
  QList<DocumentPtr> documents;
  for (const auto& window : windows) documents << window->Document();
  shell.Hooks().runBatchSave(documents);
}

bool CloseModified(Shell& shell, WindowList modified) {
  // The questions and the saves run event loops, in which a window may close for another reason, as a composition
  // ends or a camera goes: it has nothing left to answer for.
  const auto dropClosed = [&] { modified.removeIf([&](const auto& window) { return !IsOpen(shell, window); }); };
  for (dropClosed(); modified.size() > 1; dropClosed()) {
    const QPointer<DocumentWindow> named = modified.front();
    const SaveAllChoice choice = PromptSaveAll(shell, modified);
    dropClosed();
    switch (choice) {
      case SaveAllChoice::Cancel: return false;
      case SaveAllChoice::EachAsks:
        return std::ranges::all_of(
            modified, [&](const QPointer<DocumentWindow>& window) { return !window || shell.CloseWindow(*window); });
      case SaveAllChoice::YesToAll:
      case SaveAllChoice::NoToAll: return CloseEach(shell, modified, choice == SaveAllChoice::YesToAll);
      case SaveAllChoice::BatchSave:
        RunBatchSave(shell, modified);
        return CloseUnmodified(shell, modified) && modified.isEmpty();
      case SaveAllChoice::Yes:
      case SaveAllChoice::No:
        // The answer is about the window that the question named, which is first while it is open. When it has gone,
        // the answer is about none, and the next window is asked about in its own turn.
        if (!IsOpen(shell, named)) break;
        if (!CloseEach(shell, modified.mid(0, 1), choice == SaveAllChoice::Yes)) return false;
        modified.removeFirst();
    }
  }
  return modified.isEmpty() || shell.CloseWindow(*modified.front());
}

}  // namespace

bool AskSaveModified(Shell& shell, DocumentWindow& window) {
  if (!NeedsSave(&window)) return true;
  shell.ActivateWindow(window);
  const QPointer<DocumentWindow> asked(&window);
  const QString question = Tr(SaveQuestion(*window.Document()), window.Document()->Title());
  const auto answer = Ask(question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  const bool answered = answer == QMessageBox::Yes || answer == QMessageBox::No;
  // The window may have closed while the question was open, and been deleted: the answer was about it alone.
  if (!answered || !IsOpen(shell, asked)) return answered;
  return answer == QMessageBox::No || Save(shell, *asked);
}

bool CloseWindows(Shell& shell, const QList<DocumentWindow*>& windows) {
  // A window's own question, such as a running stitch's about its panorama, comes before any window closes, so that a
  // Cancel there leaves them all open. Asked again as each closes, it has been answered then.
  const WindowList asked(windows.begin(), windows.end());
  const auto mayClose = [&](const auto& window) {
    return !IsOpen(shell, window) || window->QueryClose(SavePrompt::Ask);
  };
  if (!std::ranges::all_of(asked, mayClose)) {
    return false;
  }
  // The questions about saving come before the windows with nothing to save close, and video closes last, so that a
  // Cancel at any of them leaves those windows open, the camera running.
  WindowList remaining, modified, video;
  for (const auto& window : asked) {
    const bool isVideo = window && window->Document() && !IsStillKind(window->Document()->Kind());
    (isVideo ? video : NeedsSave(window) ? modified : remaining) << window;
  }
  return CloseModified(shell, modified) && CloseUnmodified(shell, remaining) && CloseUnmodified(shell, video);
}

}  // namespace skylarq
