#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>
#include <type_traits>
#include <variant>

/// Every text that the user sees, by its key, over Qt's id-based translations.
///
/// The English wording stands in a file texts.txt in the folder that uses it and is compiled into the program. Other
/// languages are files named after their code in the folder "langpak"; what they lack falls back to English.
namespace skylarq::langpak {

inline const QString kEnglish = "en";
/// Stands for the language of the user's desktop.
inline const QString kAutomatic = "auto";

struct Language {
  QString code;
  QString name;  ///< as its speakers write it
};

/// Makes `language` current, or English when `folder` does not have it. Needs the application object.
void Init(const QString& folder, const QString& language);
QString CurrentLanguage();
/// English, then the languages installed in the folder.
QList<Language> Languages();

/// Reads lines of "key = text". "\n" is a line break; lines that begin with "#" are comments.
QHash<QString, QString> ParseTexts(const QByteArray& utf8);

/// One argument of a printf-style text. It knows its type, so a wrong translation cannot crash the program.
struct Argument {
  template <typename T>
  Argument(const T& argument) {
    if constexpr (std::is_floating_point_v<T>) {
      value = static_cast<double>(argument);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      value = static_cast<qlonglong>(argument);
    } else {
      value = QString(argument);
    }
  }

  std::variant<qlonglong, double, QString> value;
};

/// Fills the conversions of `format` ("%s", "%04u", "%.1f", "%2$s") with the arguments. Fractions are written with
/// the user's decimal separator, so the result is for showing and never for a file.
QString Format(const QString& format, std::initializer_list<Argument> arguments);

/// How many arguments `format` takes.
int CountArguments(const QString& format);

}  // namespace skylarq::langpak

namespace skylarq {

/// The text of a key in the current language; the key itself when nobody wrote one.
inline QString Tr(const char* key) { return qtTrId(key); }

/// The same, with its printf conversions filled in: `Tr("ids_maxedf", 512)`.
template <typename... Arguments>
QString Tr(const char* key, const Arguments&... arguments) {
  return langpak::Format(qtTrId(key), {arguments...});
}

/// A menu text without its mnemonic and its dots, as buttons, tips and lists show it.
QString PlainText(const QString& menuText);
/// A name made safe for a menu or a tab, where a single "&" would become a mnemonic.
QString EscapeMnemonics(const QString& name);

}  // namespace skylarq
