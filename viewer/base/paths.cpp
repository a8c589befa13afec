/*
 * Works out where the program keeps its files and which names it may give them. Per-user paths are
 * built from the company and application of the running edition, so `SetOem` has to come before
 * the first of them is asked for. The rest tests and cleans names, and changes files so that a
 * failure loses nothing that was there.
 */
#include "viewer/base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include "viewer/base/oem_config.h"

namespace skylarq {
namespace {

// Only composes the path; `EditionFolder` also creates it.
QString EditionFolderPath(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location) + '/' + Oem().company + '/' + Oem().app;
}

QString EditionFolder(QStandardPaths::StandardLocation location) {
  QString folder = EditionFolderPath(location);
  QDir().mkpath(folder);
  return folder;
}

}  // namespace

QString ProgramName() { return QCoreApplication::applicationName(); }

QString SettingsStorePath() {
  return EditionFolder(QStandardPaths::GenericConfigLocation) + '/' + ProgramName() + ".ini";
}

QString UserDataFolder() { return EditionFolder(QStandardPaths::GenericDataLocation); }

QString SettingsFilePath(const QString& extension) { return UserDataFolder() + '/' + ProgramName() + extension; }

bool SettingsFileExists(const QString& extension) {
  return QFileInfo::exists(EditionFolderPath(QStandardPaths::GenericDataLocation) + '/' + ProgramName() + extension);
}

QStringList FindUserDataFiles(const QString& pattern) {
  return QDir(UserDataFolder()).entryList({pattern}, QDir::Files);
}

QString DefaultCaptureFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + '/' + Oem().app;
}

QString FindExeSiblingFile(const QString& extension) {
  const QString name = ProgramName() + extension;
  const QString inParent = ShippedFolder(name);
  return QFileInfo(inParent).isFile() ? inParent : QCoreApplication::applicationDirPath() + '/' + name;
}

QString ShippedFolder(const QString& name) {
  // Resolves the ".." in the text alone: "/opt/x/bin" and "help" give "/opt/x/help".
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../" + name);
}

QString MakeTempFilePath() {
  // Created at the first call, with the application name of that moment, and removed with its
  // contents when statics are destroyed.
  static const QTemporaryDir folder(QDir::tempPath() + '/' + Oem().app + "-XXXXXX");
  return folder.isValid() ? folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)) : QString();
}

bool IsPlainFileName(const QString& name) {
  // The dot names hold no refused character, so they need their own test. A name such as "a/b"
  // fails because stripping makes it "ab".
  return !name.isEmpty() && name != "." && name != ".." && StripRefusedCharacters(name) == name;
}

QString StripRefusedCharacters(const QString& name) {
  QString stripped = name;
  stripped.removeIf([](QChar c) { return c.isNull() || QStringView(u"\\/:*?\"<>|").contains(c); });
  // Trimmed last, so that a space laid bare by a removed character goes too: ": a" becomes "a".
  return stripped.trimmed();
}

bool MatchesPattern(const QString& path, const QStringList& patterns) {
  return QDir::match(patterns, QFileInfo(path).fileName());
}

bool IsUrl(const QString& path) {
  // At least two characters must precede "://", so a lone drive letter is no scheme.
  static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+://");
  return scheme.match(path).hasMatch();
}

QString SetAsideDamagedFile(const QString& path) {
  // Moving a folder would only hide what it holds, and take nothing out of the way.
  if (QFileInfo(path).isDir()) return {};
  QString aside = path + ".damaged";
  // For "a.ini" the names tried are "a.ini.damaged", "a.ini.1.damaged", "a.ini.2.damaged" and so
  // on.
  for (int number = 1; QFile::exists(aside); ++number) aside = path + '.' + QString::number(number) + ".damaged";
  return QFile::rename(path, aside) ? aside : QString();
}

QString AppendWhole(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Unbuffered, so that nothing is left to be written after a failure when the end is cut back.
  if (!file.open(QIODevice::Append | QIODevice::Unbuffered)) return file.errorString();
  const qint64 before = file.size();
  if (file.write(bytes) == bytes.size()) return {};
  // Copied before `resize`, which can reset the file's error.
  QString error = file.errorString();
  file.resize(before);
  return error;
}

std::filesystem::path ToStdPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace skylarq
