#pragma once

#include <QStringList>
#include <filesystem>

namespace skylarq {

/// The name the program was started by: "skylarq", or "astrelle" through the link.
QString ProgramName();

/// The INI file in the user's configuration folder.
QString SettingsStorePath();

/// The user's data folder for this company and application. It is created when missing.
QString UserDataFolder();
/// The per-user data file with an extension such as ".magn", named after the program.
QString SettingsFilePath(const QString& extension);
/// Whether that file is there. Asking makes no folder, so that a state that follows the file can be asked often.
bool SettingsFileExists(const QString& extension);
/// The names of the files in the user's data folder that match a pattern such as "*.docx".
QStringList FindUserDataFiles(const QString& pattern);
/// The user's Documents folder plus the application's name: where captures go until another place is chosen.
QString DefaultCaptureFolder();

/// The shipped file named after the program: in the parent of the program's folder when it is there, otherwise the
/// path beside the program, whether or not that exists.
QString FindExeSiblingFile(const QString& extension);
/// A folder such as "help" or "langpak" beside the program's folder.
QString ShippedFolder(const QString& name);

/// A fresh path without extension in a private folder that this run created and removes at exit. Empty when there is
/// no such folder to be had.
QString MakeTempFilePath();

/// Whether a text names one entry of a folder and nothing else.
bool IsPlainFileName(const QString& name);
/// `name` without white space at its ends and without the characters \ / : * ? " < > |.
QString StripRefusedCharacters(const QString& name);
/// Whether the file name of `path` matches one of the patterns ("*.fit"), in any case.
bool MatchesPattern(const QString& path, const QStringList& patterns);
bool IsUrl(const QString& path);

/// Renames an unreadable file to a free name ending in ".damaged", so that the next save cannot destroy it. Returns
/// the new path, or nothing when the file could not be moved. A folder in the file's place is no damaged file: it
/// stays as it is, for the caller to tell the user of.
QString SetAsideDamagedFile(const QString& path);

/// Adds `bytes` to the end of a file, which is made when missing: all of them, or none when a write fails, as on a
/// full disk, so that a line is never left cut. Empty on success, otherwise why it failed.
QString AppendWhole(const QString& path, const QByteArray& bytes);

std::filesystem::path ToStdPath(const QString& path);

}  // namespace skylarq
