#include "viewer/capture/output_paths.h"

#include <array>

#include "viewer/base/app_settings.h"
#include "viewer/base/paths.h"
#include "viewer/document/capture_naming.h"

namespace skylarq::capture {
namespace {

QString JoinPath(const QString& folder, const QString& element) {
  if (element.isEmpty()) return folder;
  if (folder.isEmpty()) return element;
  return folder.endsWith('/') ? folder + element : folder + '/' + element;
}

QString DayFolder(const QDate& date) { return date.toString("yyyyMMdd"); }
QString NestedFolders(const QDate& date) { return date.toString("yyyy/MM/dd"); }

}  // namespace

QString ContainerExtension(int container) {
  switch (static_cast<Container>(container)) {
    case Container::Avi: return "avi";
    case Container::Mp4: return "mp4";
    case Container::Ser: break;
  }
  return "ser";
}

bool IsValidFileName(const QString& text) { return StripRefusedCharacters(text) == text.trimmed(); }

QString TargetFolderName(const QString& target) {
  const QString name = StripRefusedCharacters(target);
  return name == settings::kNotApplicable || !IsPlainFileName(name) ? QString() : name;
}

QString AppendDateFolder(const QString& folder, int kind, const QDate& date) {
  if (kind == static_cast<int>(DateFolder::None)) return folder;
  return JoinPath(folder, kind == static_cast<int>(DateFolder::Day) ? DayFolder(date) : NestedFolders(date));
}

QString BuildDatedOutputPath(const QString& folder, int kind, const QString& target, const QDate& date) {
  const QString name = TargetFolderName(target);
  const QString day = DayFolder(date);
  const QString nested = NestedFolders(date);
  switch (static_cast<DatedFolder>(kind)) {
    case DatedFolder::None: return folder;
    case DatedFolder::Target: return JoinPath(folder, name);
    case DatedFolder::Day: return JoinPath(folder, day);
    case DatedFolder::Nested: return JoinPath(folder, nested);
    case DatedFolder::TargetDay: return JoinPath(JoinPath(folder, name), day);
    case DatedFolder::TargetNested: return JoinPath(JoinPath(folder, name), nested);
    case DatedFolder::DayTarget: return JoinPath(JoinPath(folder, day), name);
    case DatedFolder::NestedTarget: return JoinPath(JoinPath(folder, nested), name);
  }
  return folder;
}

QString NameStem(int style, const QDateTime& time, unsigned number) {
  return style == kRunningNumberStyle ? FormatRunningNumber(number) : FormatDateTimeName(style, time);
}

QString NumberedStem(int style, std::optional<unsigned> number) {
  return style == kRunningNumberStyle && number ? FormatRunningNumber(*number) : QString();
}

std::optional<QString> SamplePath(const QString& folder, const QString& prefix, int style, unsigned firstNumber,
                                  const QString& extension, const QDateTime& time, bool dashedNumber) {
  const QString trimmed = prefix.trimmed();
  if (!IsValidFileName(trimmed)) return std::nullopt;
  const bool dash = dashedNumber && style == kRunningNumberStyle && !trimmed.isEmpty();
  return JoinPath(folder.trimmed(), trimmed + (dash ? "-" : "") + NameStem(style, time, firstNumber) + '.' + extension);
}

RecordNamer::RecordNamer(Exists exists) : exists_(std::move(exists)) {}

QString RecordNamer::FirstFree(const QString& folder, const QString& name, const QString& extension) const {
  QString path = JoinPath(folder, name + '.' + extension);
  for (unsigned count = 1; exists_(path); ++count) {
    path = JoinPath(folder, QString("%1(%2).%3").arg(name).arg(count).arg(extension));
  }
  return path;
}

std::optional<QString> RecordNamer::Next(const RecordNaming& naming, const QDateTime& now, const AskName& ask) {
  const QString extension = ContainerExtension(naming.container);
  const QString title = StripRefusedCharacters(naming.title);
  if (naming.nameStyle != kRunningNumberStyle) {
    QString name = title + FormatDateTimeName(naming.nameStyle, now);
    if (ask) {
      const std::optional<QString> entered = ask(name);
      if (!entered) return std::nullopt;
      name = *entered;
    }
    return FirstFree(naming.folder, name, extension);
  }

  QString name;
  do {
    ++counter_;
    name = title.isEmpty() ? FormatRunningNumber(counter_) : title + '-' + FormatRunningNumber(counter_);
  } while (exists_(JoinPath(naming.folder, name + '.' + extension)));
  if (!ask) return JoinPath(naming.folder, name + '.' + extension);
  const std::optional<QString> entered = ask(name);
  if (!entered) return std::nullopt;
  return FirstFree(naming.folder, *entered, extension);
}

}  // namespace skylarq::capture
