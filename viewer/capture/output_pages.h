#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "viewer/base/settings.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

namespace skylarq {

class PathEdit;

/// The one editor of where captures go and what they are called, with the sample of the next name: "Base:", "Sub:",
/// "Name Format:", "File Prefix:", "File Type:" and "Sample:". Every page that writes files holds one.
class OutputLocation : public QWidget {
  Q_OBJECT

 public:
  /// Which rows it shows; the sample is always there.
  enum class Rows { All, Folders, Names };

  struct Binding {
    const Setting<QString>* folder = nullptr;
    const Setting<int>* subfolder = nullptr;
    bool targetFolders = true;  ///< the eight kinds with the target, or the three date kinds
    std::function<int()> nameStyle;
    std::function<void(int)> setNameStyle;
    std::function<QString()> prefix;
    std::function<void(const QString&)> setPrefix;
    QStringList types{};        ///< as the list shows them
    std::function<int()> type;  ///< -1 when the stored type is not in the list: then the first is taken
    std::function<void(int)> setType;
    std::function<QString(int type)> extension;
    /// The number that the running-number style starts from; 1 when not given.
    std::function<unsigned()> firstNumber{};
    /// A running number follows the prefix after a dash, as recordings are named.
    bool dashedNumber = false;
    Rows rows = Rows::All;
  };

  OutputLocation(Binding binding, QWidget* parent = nullptr);

  QString Sample() const;
  /// A further row under the others, so that its label lines up with theirs.
  void AddRow(const QString& label, QWidget* field);
  /// Shows the sample again, after something that it depends on changed outside the fields.
  void UpdateSample();
  /// The folder in the field, checked as on OK: made absolute, created and stored, or on a sheet held until it
  /// applies. Empty, after telling the user why, when it cannot be written.
  QString CheckedFolder();
  /// The prefix in the field, trimmed; nothing, after telling the user and taking the focus, when a file name cannot
  /// hold it.
  std::optional<QString> CheckedPrefix();

 signals:
  /// The user chose another entry of a list; on a sheet with Apply, before the choice is kept.
  void NameStyleChanged(int style);
  void TypeChanged(int type);

 private:
  void CommitFolder();
  void CommitPrefix();
  /// On a sheet with Apply, has the sheet check the folder and the prefix when it applies; false elsewhere.
  bool CheckOnApply();

  Binding binding_;
  PathEdit* folder_;
  QComboBox* subfolder_;
  QComboBox* nameStyle_;
  QLineEdit* prefix_;
  QComboBox* type_;
  QLineEdit* sample_;
  QFormLayout* form_;
  QString refused_;  ///< the last folder text that the user was told cannot be used
};

/// The number that a series of stills in the running-number style starts from, and the check box that offers it, as
/// `kSequenceEnable` and `kSequenceStart` keep them. Both are enabled while that style is chosen.
class SequenceStart {
 public:
  SequenceStart();
  SequenceStart(const SequenceStart&) = delete;
  SequenceStart& operator=(const SequenceStart&) = delete;

  /// Makes the editor of a still's place and name over `binding`, starting from this number, and lays it out in
  /// `layout` with the row of the fields under it, which are enabled as its name style changes.
  OutputLocation* AddLocation(OutputLocation::Binding binding, QBoxLayout& layout);
  /// Keeps the choice, as OK does, when the running-number style is chosen.
  void Store() const;
  /// The number to start from, while that style is chosen and the box is checked.
  std::optional<unsigned> FirstNumber() const;
  /// Whether the number field holds what the user typed, as on OK; the user is told when not.
  bool TakesTypedStart() const;

 private:
  void Update();

  QCheckBox* numbered_;
  QSpinBox* start_;
};

/// How a list of file types shows an extension: "tif (TIFF)".
QString FormatListText(const QString& extension);
/// The extensions that stills can be saved in, as the lists offer them; BMP only when the user allowed it.
QStringList ImageTypes();
/// The extensions of raw stills.
QStringList RawTypes();
/// The binding of a still's place and name; `format` holds the chosen one of the extensions.
OutputLocation::Binding StillBinding(const Setting<QString>& folder, const Setting<int>& subfolder, bool targetFolders,
                                     const Setting<QString>& format, const QStringList& extensions);

/// The binding of a recording's place and name: the folder, its sub-folders, the title, the name style and the
/// container, which gives the extension.
OutputLocation::Binding RecordBinding(const Setting<QString>& folder, const Setting<int>& subfolder,
                                      const Setting<QString>& title, const Setting<int>& nameStyle,
                                      const Setting<int>& container, bool targetFolders);

/// Whether an enabled box holds what the user typed. A box keeps only whole numbers within its range, and would
/// otherwise go on with its last one without a word; instead the user is told, with `range` for a number outside it,
/// and the box gets the focus. `warning` tells it with a warning's icon rather than an information's.
bool TakesTypedNumber(QSpinBox& box, const QString& range, bool warning = false);
/// A number field wide enough for its largest value.
QSpinBox* NumberBox(int minimum, int maximum, int value);
/// The same over a setting, within its limits, which it shows and writes.
QSpinBox* NumberBox(const Setting<int>& setting);
/// A check box that switches a limit on, beside the limit's number, which is enabled only while it is on.
void AddLimitRow(QFormLayout& form, const char* text, const Setting<bool>& on, const Setting<int>& value);

/// The folder that a setting holds, or the default one of captures while it holds none.
QString CaptureFolder(const Setting<QString>& folder);

/// Makes a typed folder absolute, under the edition's capture folder when it is relative, and checks that it can be
/// written, telling the user why not. Empty when it fails.
QString CheckOutputDirectory(const QString& text);

void AddCapturePages(class Shell& shell);

}  // namespace skylarq
