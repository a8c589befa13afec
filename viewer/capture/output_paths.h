#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

/// Where captures go and what they are called. Nothing here touches the disk except through the callbacks it is
/// given, and the time always comes from the caller, so every rule can be checked without a clock or a folder.
namespace skylarq::capture {

/// The largest folder or file path that the capture settings hold, as on the most restrictive system.
inline constexpr qsizetype kMaxPathLength = 259;

/// The three kinds of date folder of the microscope pages: none, "yyyyMMdd", or year, month and day nested.
enum class DateFolder { None = 0, Day = 1, Nested = 2 };
/// The eight kinds of sub-folder of the astronomy pages; the numbers are stored in the settings.
enum class DatedFolder {
  None = 0,
  Target = 1,
  Day = 2,
  Nested = 3,
  TargetDay = 4,
  TargetNested = 5,
  DayTarget = 6,
  NestedTarget = 7,
};
inline constexpr int kDatedFolderKinds = 8;

/// Recording containers; the numbers are stored in the settings.
enum class Container { Ser = 0, Avi = 1, Mp4 = 2 };
QString ContainerExtension(int container);

/// False when the text holds one of < > : " / \ | ? *. An empty text is valid.
bool IsValidFileName(const QString& text);
/// The target as one folder name: refused characters stripped and blanks trimmed. Empty when nothing usable is left,
/// when it is the marker of no target, or when it would be "." or "..", which would leave the base folder.
QString TargetFolderName(const QString& target);

QString AppendDateFolder(const QString& folder, int kind, const QDate& date);
/// The base, then the target and date folders of the kind. Kinds above 7 add nothing. Creates nothing.
QString BuildDatedOutputPath(const QString& folder, int kind, const QString& target, const QDate& date);

/// The stem of a name style: the date-time forms 0 to 5, or the number, at least four digits, for style 6.
QString NameStem(int style, const QDateTime& time, unsigned number);
/// The stem of a still that is to carry this number in the running-number style; empty, for the name style to make,
/// in the other styles or without a number. A number of 0 is written as such.
QString NumberedStem(int style, std::optional<unsigned> number);
/// What the "Sample:" field shows: the folder with its sub-folders, then prefix, stem and extension. Nothing while
/// the prefix holds a refused character. `dashedNumber`: a running number follows a prefix after a dash, as in the
/// names of recordings.
std::optional<QString> SamplePath(const QString& folder, const QString& prefix, int style, unsigned firstNumber,
                                  const QString& extension, const QDateTime& time, bool dashedNumber = false);

struct RecordNaming {
  QString folder{};  ///< with its sub-folders already
  QString title{};   ///< put in front of every name
  int nameStyle = 4;
  int container = 0;
};

/// Names recordings. The counter of the numbered style starts at 0 with each run and steps over files that exist.
class RecordNamer {
 public:
  using Exists = std::function<bool(const QString& path)>;
  /// Gets the proposed name without extension; nothing cancels, otherwise the name that the user entered.
  using AskName = std::function<std::optional<QString>(const QString& proposed)>;

  explicit RecordNamer(Exists exists);

  /// The path of the next recording, never one that exists. Nothing when the user cancelled the question.
  std::optional<QString> Next(const RecordNaming& naming, const QDateTime& now, const AskName& ask = {});
  unsigned Counter() const { return counter_; }

 private:
  QString FirstFree(const QString& folder, const QString& name, const QString& extension) const;

  Exists exists_;
  unsigned counter_ = 0;
};

}  // namespace skylarq::capture
