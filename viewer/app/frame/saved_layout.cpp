/*
 * Stores the window's geometry and dock state as Base64 text, together with the layout version and
 * language that decide whether the next run may use them.
 */
#include "viewer/app/frame/saved_layout.h"

#include "viewer/base/settings.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

// Raising this makes every layout saved under another number be refused.
constexpr int kLayoutVersion = 24;
constexpr int kResetRequest = 0x12345678;

const Setting<int> kVersion{"Ui/UiVersion", 0};
const Setting<int> kResetLayout{"Ui/ResetLayout", 0};
const Setting<QString> kLanguage{"Ui/UiLangName"};
const Setting<QByteArray> kGeometry{"Ui/Geometry"};
const Setting<QByteArray> kState{"Ui/Layout"};

}  // namespace

bool IsSavedLayoutValid() {
  if (kVersion.Get() != kLayoutVersion) return false;
  if (kResetLayout.Get() == kResetRequest) {
    // Cleared as soon as it is seen, so this check has a side effect: a second call no longer
    // finds the request.
    kResetLayout.Set(0);
    return false;
  }
  // A layout with no stored language counts as one in the current language.
  return kLanguage.GetOr(langpak::CurrentLanguage()) == langpak::CurrentLanguage();
}

bool RestoreLayout(QMainWindow& window) {
  return IsSavedLayoutValid() && window.restoreGeometry(QByteArray::fromBase64(kGeometry.Get())) &&
         window.restoreState(QByteArray::fromBase64(kState.Get()), kLayoutVersion);
}

void SaveLayout(const QMainWindow& window) {
  kVersion.Set(kLayoutVersion);
  kLanguage.Set(langpak::CurrentLanguage());
  kGeometry.Set(window.saveGeometry().toBase64());
  kState.Set(window.saveState(kLayoutVersion).toBase64());
}

}  // namespace skylarq
