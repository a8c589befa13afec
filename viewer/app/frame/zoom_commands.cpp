/*
 * Offers the active window's zoom through commands, an editable box and a status text. Nothing
 * here stores a zoom: the window is asked through ActiveZoom when a value is needed, so a change
 * of window needs no bookkeeping. What the box takes is handed to the window and then read back,
 * and the registry's Updated signal makes the box read it again.
 */
#include "viewer/app/frame/zoom_commands.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// `text` is a language key: the box translates it with Tr, while AddCommand is given the key
// itself. `shortcut` is null for a fit without keys.
struct FitCommand {
  FitMode mode;
  const char* id;
  const char* text;
  const char* icon;
  const char* shortcut;
};

// Ctrl with the keypad's star fits and with its slash shows the actual size. Qt on X11 never matches a key bound
// to the keypad alone, so the keys are bound as such, which the keypad's keys reach as well.
constexpr FitCommand kFitCommands[] = {
    {FitMode::Width, "view.fitwidth", "ids_zoom0", "fit-width", nullptr},
    {FitMode::Height, "view.fitheight", "ids_zoom1", "fit-height", nullptr},
    {FitMode::Window, "view.fitwindow", "ids_zoom2", "zoom-fit", "Ctrl+0; Ctrl+*"},
};
constexpr int kBoxPercents[] = {10, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400};
constexpr int kMenuPercents[] = {10, 20, 25, 50, 75, 100, 150, 200, 300, 400};
constexpr int kBoxCharacters = 6;
constexpr int kListMargin = 24;

// Empty both without an active window and for a window that has no zoom. A value therefore also
// proves that ActiveWindow() is not null, which callers rely on before they dereference it.
std::optional<Zoom> ActiveZoom(const Shell& shell) {
  const DocumentWindow* window = shell.ActiveWindow();
  return window ? window->CurrentZoom() : std::nullopt;
}

/// Shows the active window's zoom, and takes a typed or chosen one.
class ZoomBox : public QComboBox {
 public:
  ZoomBox(Shell& shell, QWidget* parent) : QComboBox(parent), shell_(shell) {
    setEditable(true);
    setInsertPolicy(NoInsert);
    // Qt's default completer could fill up a typed 2 to a listed text that starts with it, and
    // Return would then apply that text.
    setCompleter(nullptr);
    setSizeAdjustPolicy(AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kBoxCharacters);
    // The size policy above reserves room for an icon, which these entries do not have.
    setIconSize({0, 0});
    for (const int percent : kBoxPercents) addItem(ZoomText({percent, 100}));
    for (const FitCommand& fit : kFitCommands) addItem(PlainText(Tr(fit.text)));
    // The 12 percentages and 3 fits make 15 rows, more than the 10 that Qt shows by default, so
    // the list would otherwise scroll.
    setMaxVisibleItems(count());
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + kListMargin);
    setCurrentIndex(findText(ZoomText({})));

    connect(this, &QComboBox::textActivated, this, &ZoomBox::Apply);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
      if (findText(currentText()) < 0) Apply(currentText());  // a listed text arrives as an activation
    });
    connect(&shell.Commands(), &CommandRegistry::Updated, this, [this] {
      // Text still being typed must survive an update; once the focus is gone, it gives way to the
      // window's zoom.
      if (!hasFocus() || !lineEdit()->isModified()) ShowZoom();
    });
  }

 private:
  void Apply(const QString& text) {
    if (!ActiveZoom(shell_)) return;
    if (const std::optional<Zoom> zoom = ParseZoomText(text)) shell_.ActiveWindow()->SetZoom(*zoom);
    // Compared in the same translated wording that filled the list. Text that is neither a zoom
    // nor a fit changes nothing, and ShowZoom then replaces it with the window's zoom.
    for (const FitCommand& fit : kFitCommands) {
      if (text.trimmed() == PlainText(Tr(fit.text))) shell_.ActiveWindow()->FitZoom(fit.mode);
    }
    ShowZoom();
    shell_.FocusActiveWindow();
  }

  void ShowZoom() {
    const QString text = ZoomText(ActiveZoom(shell_).value_or(Zoom{}));
    if (text == currentText()) return;
    // A zoom that is not listed gives index -1, which clears the edit line, so the text must be
    // set after the index. Neither call emits textActivated, so Apply is not entered again.
    setCurrentIndex(findText(text));
    setEditText(text);
  }

  Shell& shell_;
};

void FillZoomMenu(Shell& shell, QMenu& menu) {
  for (const int percent : kMenuPercents) {
    const Zoom zoom{percent, 100};
    QAction* line = menu.addAction(ZoomText(zoom), &shell, [&shell, zoom] {
      // Asked again on the click, because the active window may have changed since the menu was
      // filled.
      if (ActiveZoom(shell)) shell.ActiveWindow()->SetZoom(zoom);
    });
    line->setCheckable(true);
    line->setChecked(ActiveZoom(shell) == zoom);
  }
}

}  // namespace

void AddZoomCommands(Shell& shell) {
  // The run callbacks below dereference ActiveWindow() unchecked, so they may run only while this
  // holds.
  const auto hasZoom = [&shell] { return ActiveZoom(shell).has_value(); };
  for (const FitCommand& fit : kFitCommands) {
    shell.AddCommand({.id = fit.id,
                      .text = fit.text,
                      .icon = fit.icon,
                      .shortcut = fit.shortcut,
                      .run = [&shell, mode = fit.mode] { shell.ActiveWindow()->FitZoom(mode); },
                      .enabled = hasZoom});
  }
  shell.AddCommand({.id = "view.actualsize",
                    .text = "ids_cmdactualsize",
                    .icon = "zoom-actual",
                    .shortcut = "Ctrl+1; Ctrl+/",
                    .run = [&shell] { shell.ActiveWindow()->SetZoom({}); },
                    .enabled = hasZoom});
  shell.AddCommand({.id = "view.zoomto",
                    .text = "ids_cmdzoomto",
                    .icon = "zoom",
                    .enabled = hasZoom,
                    .populate = [&shell](QMenu& menu) { FillZoomMenu(shell, menu); }});
  shell.AddCommand(
      {.id = "view.zoom", .text = "ids_zoom", .icon = "zoom", .enabled = hasZoom, .widget = [&shell](QWidget* parent) {
         return new ZoomBox(shell, parent);
       }});
  shell.AddStatusSource(StatusField::Zoom, [](DocumentWindow& window) {
    const std::optional<Zoom> zoom = window.CurrentZoom();
    return zoom ? ZoomText(*zoom) : QString();
  });
}

}  // namespace skylarq
