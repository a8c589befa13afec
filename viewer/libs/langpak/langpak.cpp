#include "viewer/libs/langpak/langpak.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <array>
#include <clocale>
#include <cstdio>
#include <limits>
#include <memory>

namespace skylarq {
namespace langpak {
namespace {

/// Serves the texts of files in the "key = text" form.
class TextFileTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  bool Add(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    texts_.insert(ParseTexts(file.readAll()));
    return true;
  }

  bool isEmpty() const override { return texts_.isEmpty(); }

  QString translate(const char* /*context*/, const char* key, const char* /*comment*/, int /*count*/) const override {
    return texts_.value(QString::fromLatin1(key));
  }

 private:
  QHash<QString, QString> texts_;
};

/// The installed translators. It is a child of the application, and they uninstall themselves when it goes.
class Catalogue : public QObject {
 public:
  static Catalogue* Find() {
    return static_cast<Catalogue*>(qApp->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
  }

  Catalogue(QString languageFolder, const QString& wanted) : QObject(qApp), folder(std::move(languageFolder)) {
    setObjectName(kName);
    for (QDirIterator files(":/texts", QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
      english_.Add(files.next());
    }
    QCoreApplication::installTranslator(&english_);

    const QStringList codes = wanted == kAutomatic ? QLocale().uiLanguages() : QStringList{wanted};
    for (QString code : codes) {
      code.replace('-', '_');
      if (Select(code) || Select(code.section('_', 0, 0))) break;
    }
  }

  const QString folder;
  QString language = kEnglish;

 private:
  static constexpr auto kName = "langpak";

  bool Select(const QString& code) {
    if (code == kEnglish) return true;
    const QString stem = folder + '/' + code;
    if (QFile::exists(stem + ".qm") && compiled_.load(stem + ".qm")) {
      QCoreApplication::installTranslator(&compiled_);
    } else if (plain_.Add(stem + ".txt")) {
      QCoreApplication::installTranslator(&plain_);
    } else {
      return false;
    }
    // Qt's own dialogs and buttons follow, where the system has their texts.
    if (toolkit_.load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(&toolkit_);
    }
    language = code;
    return true;
  }

  TextFileTranslator english_;
  TextFileTranslator plain_;
  QTranslator compiled_;
  QTranslator toolkit_;
};

const QRegularExpression& ConversionPattern() {
  static const QRegularExpression pattern(
      R"(%%|%(?:(?<position>[1-9])\$)?(?<flags>[-+0]*\d{0,2}(?:\.\d{1,2})?)(?:hh?|ll?|z)?(?<kind>[diuxXfegs]))");
  return pattern;
}

/// Room for a fraction written with at most two digits of width and of precision: the sign, the digits of the largest
/// double, the point, the decimals and the end.
constexpr size_t kFractionRoom = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 1 + 99 + 1;

QString FormatOne(const QByteArray& flags, char kind, const Argument& argument) {
  if (const auto* text = std::get_if<QString>(&argument.value)) return *text;
  const auto* whole = std::get_if<qlonglong>(&argument.value);
  const bool wantsFraction = QByteArrayView("feg").contains(kind);
  if (!whole || wantsFraction) {
    const QByteArray format = '%' + flags + (wantsFraction ? kind : 'g');
    const double number = whole ? static_cast<double>(*whole) : std::get<double>(argument.value);
    // The C library rounds a number half-way between two as its binary value lies (100.125 at two decimals gives
    // 100.12), as the texts' formats mean; Qt's own formatting takes it away from zero.
    std::array<char, kFractionRoom> text{};
    const int length = std::snprintf(text.data(), text.size(), format.constData(), number);
    if (length < 0 || static_cast<size_t>(length) >= text.size()) return QString::asprintf(format.constData(), number);
    const QChar point = QLatin1Char(*std::localeconv()->decimal_point);
    return QString::fromLatin1(text.data(), length).replace(point, QLocale().decimalPoint());
  }
  const bool isHex = kind == 'x' || kind == 'X';
  const QByteArray format = '%' + flags + "ll" + (isHex ? kind : 'd');
  // Result codes are negative 32-bit numbers, and are read as eight digits.
  return QString::asprintf(format.constData(), isHex && *whole < 0 ? qlonglong{static_cast<uint32_t>(*whole)} : *whole);
}

}  // namespace

void Init(const QString& folder, const QString& language) {
  std::unique_ptr<Catalogue>(Catalogue::Find()).reset();
  new Catalogue(folder, language);  // owned by the application
}

QString CurrentLanguage() {
  const Catalogue* catalogue = Catalogue::Find();
  return catalogue ? catalogue->language : kEnglish;
}

QList<Language> Languages() {
  QList<Language> languages = {{kEnglish, "English"}};
  const Catalogue* catalogue = Catalogue::Find();
  if (!catalogue) return languages;
  for (const QFileInfo& file : QDir(catalogue->folder).entryInfoList({"*.qm", "*.txt"}, QDir::Files, QDir::Name)) {
    const QString code = file.completeBaseName();
    const QString name = QLocale(code).nativeLanguageName();
    if (code != kEnglish && code != languages.back().code) languages.push_back({code, name.isEmpty() ? code : name});
  }
  return languages;
}

QHash<QString, QString> ParseTexts(const QByteArray& utf8) {
  QHash<QString, QString> texts;
  for (const QString& line : QString::fromUtf8(utf8).split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || line.startsWith('#')) continue;
    const QString text = line.mid(equals + 1).trimmed().replace("\\n", "\n");
    if (!text.isEmpty()) texts.insert(line.left(equals).trimmed(), text);
  }
  return texts;
}

QString Format(const QString& format, std::initializer_list<Argument> arguments) {
  QString result;
  qsizetype copied = 0;
  size_t next = 0;
  for (const QRegularExpressionMatch& match : ConversionPattern().globalMatch(format)) {
    result += QStringView(format).sliced(copied, match.capturedStart() - copied);
    copied = match.capturedEnd();
    if (!match.hasCaptured("kind")) {
      result += '%';
      continue;
    }
    const size_t index = match.hasCaptured("position") ? match.captured("position").toUInt() - 1 : next++;
    if (index >= arguments.size()) continue;
    result +=
        FormatOne(match.captured("flags").toLatin1(), match.captured("kind")[0].toLatin1(), arguments.begin()[index]);
  }
  return result + format.sliced(copied);
}

int CountArguments(const QString& format) {
  int count = 0;
  for (const QRegularExpressionMatch& match : ConversionPattern().globalMatch(format)) {
    if (match.hasCaptured("position")) {
      count = std::max(count, match.captured("position").toInt());
    } else if (match.hasCaptured("kind")) {
      ++count;
    }
  }
  return count;
}

}  // namespace langpak

QString PlainText(const QString& menuText) {
  static const QRegularExpression mnemonic("&(.)");
  // Languages without Latin letters append the mnemonic in parentheses.
  static const QRegularExpression decoration(R"(\.\.\.|\x{2026}|(?<=.)\([A-Z]\))");
  return QString(menuText).replace(mnemonic, "\\1").remove(decoration).trimmed();
}

QString EscapeMnemonics(const QString& name) { return QString(name).replace('&', "&&"); }

}  // namespace skylarq
