/*
 * Composes what the edition shows of itself, its icon, titles and manual, from the OEM settings,
 * language strings and installed files.
 */
#include "viewer/app/frame/branding.h"

#include <QFile>

#include "viewer/base/paths.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

QString WithSign(const QString& name, const QString& tradeMark) {
  if (tradeMark == "r") return name + Tr("ids_rchar");
  return tradeMark == "tm" ? name + Tr("ids_tmchar") : name;
}

}  // namespace

const char* ProductIconName() { return AstronomyMode() ? "app-astronomy" : "app-microscopy"; }

QString AboutTitle(const OemConfig& oem) {
  if (!oem.appDisplay.isEmpty()) return oem.appDisplay;
  QString app = WithSign(oem.app, oem.appTradeMark);
  // An empty company counts as contained, so no stray space leads the title; "X" with "X View"
  // gives just "X View".
  if (oem.app.contains(oem.company) || oem.company.contains(oem.app)) return app;
  return WithSign(oem.company, oem.companyTradeMark) + ' ' + app;
}

QString AboutCaption(const OemConfig& oem, const QString& language) {
  return language == "ja" ? oem.ProductName() + ' ' + Tr("ids_about") : Tr("ids_about") + ' ' + oem.ProductName();
}

QString FindHelpDocument() {
  // The order decides: the current language's PDF wins when both exist.
  for (const QString& language : {langpak::CurrentLanguage(), langpak::kEnglish}) {
    if (QString path = ShippedFolder("help") + '/' + language + ".pdf"; QFile::exists(path)) return path;
  }
  return {};
}

}  // namespace skylarq
