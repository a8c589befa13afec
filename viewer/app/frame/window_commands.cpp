/*
 * Registers the window commands with the shell, along with the status texts for a document's file
 * and size. Each command is a pair of lambdas, one that acts and one that tells whether it can,
 * and both look up the current window or document when called instead of remembering one. Closing
 * several windows goes through CloseWindows, which asks about unsaved changes; splitting and
 * moving between groups is left to the document area.
 */
#include "viewer/app/frame/window_commands.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include "viewer/app/frame/window_closer.h"
#include "viewer/app/frame/window_list_dialog.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// Works on its own copy of the list, so the shell's windows are untouched. Windows without a
// document are left out.
QList<DocumentWindow*> TemporaryWindows(const Shell& shell) {
  QList<DocumentWindow*> windows = shell.Windows();
  windows.removeIf(
      [](const DocumentWindow* window) { return !window->Document() || !window->Document()->IsTemporary(); });
  return windows;
}

// With no active window nothing is taken out, and the whole list comes back.
QList<DocumentWindow*> InactiveWindows(const Shell& shell) {
  QList<DocumentWindow*> windows = shell.Windows();
  windows.removeOne(shell.ActiveWindow());
  return windows;
}

void AddCloseCommands(Shell& shell) {
  // The close command dereferences ActiveWindow() without a check of its own and relies on this
  // condition. The same holds for the live window and its command below.
  const auto hasWindow = [&shell] { return shell.ActiveWindow() != nullptr; };
  shell.AddCommand({.id = "window.close",
                    .text = "ids_cmdclose",
                    .icon = "close",
                    .shortcut = "Ctrl+W; Ctrl+F4",
                    .run = [&shell] { shell.CloseWindow(*shell.ActiveWindow()); },
                    .enabled = hasWindow});
  shell.AddCommand({.id = "window.closeall",
                    .text = "ids_cmdcloseall",
                    .shortcut = "Ctrl+Shift+W",
                    .run = [&shell] { CloseWindows(shell, shell.Windows()); },
                    .enabled = hasWindow});
  // Needs a second window: with just the active one there would be nothing to close.
  shell.AddCommand({.id = "window.closeothers",
                    .text = "ids_cmdcloseothers",
                    .run = [&shell] { CloseWindows(shell, InactiveWindows(shell)); },
                    .enabled = [&shell] { return shell.Windows().size() > 1; }});
  // The list is built anew for the condition and again for the run, so windows opened or closed in
  // between are taken into account.
  shell.AddCommand({.id = "window.closetemporary",
                    .text = "ids_cmdclosetemporary",
                    .run = [&shell] { CloseWindows(shell, TemporaryWindows(shell)); },
                    .enabled = [&shell] { return !TemporaryWindows(shell).isEmpty(); }});
}

void AddSwitchCommands(Shell& shell, DocumentArea& area) {
  // Counts the area's windows, where the close commands above count the shell's, since stepping to
  // a neighbour happens within the area.
  const auto hasSeveral = [&area] { return area.Windows().size() > 1; };
  shell.AddCommand({.id = "window.live",
                    .text = "ids_cmdlivewindow",
                    .icon = "live",
                    .shortcut = "F6",
                    .run = [&shell] { shell.ActivateWindow(*shell.LiveWindow()); },
                    .enabled = [&shell] { return shell.LiveWindow() != nullptr; }});
  // Next and previous share one method, and the sign gives the direction: 1 here, -1 below.
  shell.AddCommand({.id = "window.next",
                    .text = "ids_cmdnextwindow",
                    .shortcut = "Ctrl+Tab",
                    .run = [&area] { area.ActivateNeighbour(1); },
                    .enabled = hasSeveral});
  shell.AddCommand({.id = "window.previous",
                    .text = "ids_cmdpreviouswindow",
                    .shortcut = "Ctrl+Shift+Tab",
                    .run = [&area] { area.ActivateNeighbour(-1); },
                    .enabled = hasSeveral});
  shell.AddCommand({.id = "window.list",
                    .text = "ids_cmdwindows",
                    .icon = "windows",
                    .run = [&shell, &area] { ShowWindowList(shell, area); },
                    .enabled = [&area] { return !area.Windows().isEmpty(); }});
}

void AddGroupCommands(Shell& shell, DocumentArea& area) {
  // The stored lambdas outlive this call, so they copy `orientation`; a reference to the parameter
  // would dangle. The same goes for `steps` in addMove.
  const auto addSplit = [&](const char* id, const char* text, const char* icon, Qt::Orientation orientation) {
    shell.AddCommand({.id = id,
                      .text = text,
                      .icon = icon,
                      .run = [&area, orientation] { area.Split(orientation); },
                      .enabled = [&area, orientation] { return area.CanSplit(orientation); }});
  };
  const auto addMove = [&](const char* id, const char* text, int steps) {
    shell.AddCommand({.id = id,
                      .text = text,
                      .run = [&area, steps] { area.MoveToGroup(steps); },
                      .enabled = [&area, steps] { return area.CanMoveToGroup(steps); }});
  };
  // A vertical group stands beside the others.
  addSplit("window.splitvertical", "ids_cmdsplitvertical", "split-vertical", Qt::Horizontal);
  // Horizontal groups lie one above the other, so the orientation is again the opposite of the
  // name.
  addSplit("window.splithorizontal", "ids_cmdsplithorizontal", "split-horizontal", Qt::Vertical);
  addMove("window.nextgroup", "ids_cmdnextgroup", 1);
  addMove("window.previousgroup", "ids_cmdpreviousgroup", -1);
}

void AddPathCommands(Shell& shell) {
  // A still without a file goes by its title.
  const auto fullPath = [&shell] {
    // A still without a path yields its title, while a video without one yields an empty string,
    // which disables the command.
    const DocumentPtr document = shell.ActiveDocument();
    if (!document) return QString();
    return document->Path().isEmpty() && IsStillKind(document->Kind()) ? document->Title() : document->Path();
  };
  // Condition and action use the same function, so what enables the command is the very text that
  // is copied.
  shell.AddCommand({.id = "file.copypath",
                    .text = "ids_cmdcopypath",
                    .run = [fullPath] { QGuiApplication::clipboard()->setText(fullPath()); },
                    .enabled = [fullPath] { return !fullPath().isEmpty(); }});
  // Asks for a real file, which is stricter than copying the path: a title can be copied but has
  // no folder. For /data/run/a.tif the folder opened is /data/run.
  shell.AddCommand({.id = "file.openfolder",
                    .text = "ids_cmdopenfolder",
                    .icon = "folder",
                    .run = [&shell] { OpenWithDesktop(QFileInfo(shell.ActiveDocument()->Path()).absolutePath()); },
                    .enabled = [&shell] { return shell.ActiveDocument() && shell.ActiveDocument()->HasFile(); }});
}

void AddDocumentFields(Shell& shell) {
  // Falls back to the window's title when there is no document or it has no path.
  shell.AddStatusSource(StatusField::File, [](DocumentWindow& window) {
    const DocumentPtr& document = window.Document();
    return document && !document->Path().isEmpty() ? document->Path() : window.windowTitle();
  });
  shell.AddStatusSource(StatusField::Size, [](DocumentWindow& window) {
    // A window can lack a document, and a document an image; either way the field's text is empty.
    const SharedImage image = window.Document() ? window.Document()->Image() : nullptr;
    return image ? Tr("ids_statussize", image->Width(), image->Height(), image->BitCount()) : QString();
  });
}

}  // namespace

// The commands keep references to both arguments, so the shell and the area must live as long as
// the commands can be called.
void AddWindowCommands(Shell& shell, DocumentArea& area) {
  AddCloseCommands(shell);
  AddSwitchCommands(shell, area);
  AddGroupCommands(shell, area);
  AddPathCommands(shell);
  AddDocumentFields(shell);
}

}  // namespace skylarq
