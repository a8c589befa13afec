/*
 * Registers the setup and help commands with the shell, each as a description with callbacks that
 * fill a menu, make a widget or run an action. The callbacks read and write the application
 * settings directly. Commands that would have nothing to offer, such as help without a document,
 * are not registered.
 */
#include "viewer/app/frame/setup_commands.h"

#include <QComboBox>

#include "viewer/app/frame/about_dialog.h"
#include "viewer/app/frame/branding.h"
#include "viewer/base/app_settings.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/ui_style.h"

namespace skylarq {
namespace {

/// The English names are stored, because they go into FITS headers, which other programs read.
constexpr std::pair<const char*, const char*> kFrameTypes[] = {
    {"ids_lightf", "Light Frame"}, {"ids_biasf", "Bias Frame"},        {"ids_darkf", "Dark Frame"},
    {"ids_flatf", "Flat Frame"},   {"ids_tricolor", "Tricolor Image"},
};

// The check mark is fixed when the line is added; it does not follow later changes of the setting.
void AddChoice(QMenu& menu, const QString& text, bool isCurrent, std::function<void()> choose) {
  QAction* line = menu.addAction(EscapeMnemonics(text), std::move(choose));
  line->setCheckable(true);
  line->setChecked(isCurrent);
}

void FillStyleMenu(QMenu& menu) {
  for (int style = 0; style < kUiStyleCount; ++style) {
    AddChoice(menu, UiStyleName(style), style == settings::UiStyle(), [style] { settings::kUiStyle.Set(style); });
  }
}

void FillLanguageMenu(QMenu& menu) {
  for (const langpak::Language& language : langpak::Languages()) {
    // The mark shows the language in use, not the one stored for the next start. The code is
    // copied because the choice is made after the loop has ended.
    AddChoice(menu, language.name, language.code == langpak::CurrentLanguage(), [code = language.code] {
      settings::kLanguageName.Set(code);
      // Choosing the language in use takes back an earlier choice, and needs no restart.
      if (code != langpak::CurrentLanguage()) ShowInformation(Tr("ids_languagerestart"));
    });
  }
}

QWidget* MakeFrameTypeBox(Shell& shell, QWidget* parent) {
  auto* box = new QComboBox(parent);
  // The user sees the translated text; the English name travels along as the item's data.
  for (const auto& [key, name] : kFrameTypes) box->addItem(Tr(key), QString(name));
  // findData gives -1 for a stored name that is not in the list, and the box then shows the first
  // type without changing the setting.
  const auto showStored = [box] { box->setCurrentIndex(std::max(0, box->findData(settings::kImageType.Get()))); };
  showStored();
  settings::kImageType.OnChange(box, showStored);
  // activated comes only from the user's choice, so showStored can move the index without writing
  // to the setting.
  QObject::connect(box, &QComboBox::activated, &shell, [&shell, box] {
    settings::kImageType.Set(box->currentData().toString());
    shell.FocusActiveWindow();
  });
  return box;
}

}  // namespace

void AddSetupCommands(Shell& shell) {
  shell.AddCommand({.id = "setup.style", .text = "ids_cmdstyle", .icon = "color", .populate = FillStyleMenu});
  if (langpak::Languages().size() > 1) {
    shell.AddCommand({.id = "setup.language",
                      .text = "ids_cmdlanguage",
                      .icon = "globe",
                      .modes = Modes::Microscopy,
                      .populate = FillLanguageMenu});
  }
  shell.AddCommand({.id = "capture.imagetype",
                    .text = "ids_imagetype",
                    .icon = "image",
                    .modes = Modes::Astronomy,
                    .widget = [&shell](QWidget* parent) { return MakeFrameTypeBox(shell, parent); }});

  // Looked up here to decide whether the command exists, and again at each run to get the path.
  if (!FindHelpDocument().isEmpty()) {
    shell.AddCommand({.id = "help.contents", .text = "ids_cmdhelp", .icon = "help", .shortcut = "F1", .run = [] {
                        OpenWithDesktop(FindHelpDocument());
                      }});
  }
  shell.AddCommand({.id = "help.about", .text = "ids_cmdabout", .icon = "info", .run = [&shell] {
                      AboutDialog(shell.MainWindow(), shell.Service<Updater>()).exec();
                    }});
}

}  // namespace skylarq
