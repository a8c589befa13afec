#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/widgets/file_dialogs.h"

class QWidget;

namespace skylarq {

/// A list that the manager edits: names in order, and what removing, moving, importing and exporting do to it.
/// Every operation answers 0 or a negative code that `errorText` explains. A list that leaves `swap`, `rename` or
/// `markDefault` empty has no such button.
struct ManagedList {
  std::function<QStringList()> names;
  std::function<int(int index)> remove;
  std::function<int(int from, int to)> swap;
  /// Asks the user for the new name itself; 0 also when the user cancels.
  std::function<int(int index)> rename;
  /// Makes the entry the only default, or no longer the default.
  std::function<int(int index)> markDefault;
  std::function<int(const QString& path)> importFrom;
  std::function<int(const QString& path)> exportTo;
  std::function<QString(int code)> errorText;
  /// Keeps the edited list when the user presses OK. A failure is told with `errorText` and the manager stays open
  /// with the list, for OK again or Cancel. A list without it is kept by the caller once the manager has closed.
  std::function<int()> keep;
  FileFilter files;
  /// Camera presets are shown numbered, in a column of their own beside the names.
  bool numbered = false;
  /// Export is off while the list is empty, for lists whose files hold at least one entry.
  bool exportsEntriesOnly = false;
};

/// The names, removal and renaming of a list of entries with a `name`, kept in `entries`: `shown` gives the text of
/// an entry in the list, and `ask` a new name for the one named so (nothing when the user cancels). The caller adds
/// what else its list offers.
template <typename Entry, typename Shown, typename Ask>
ManagedList ManagedEntries(std::vector<Entry>& entries, Shown shown, Ask ask) {
  return {
      .names =
          [&entries, shown] {
            QStringList names;
            for (const Entry& entry : entries) names << shown(entry);
            return names;
          },
      .remove =
          [&entries](int index) {
            entries.erase(entries.begin() + index);
            return 0;
          },
      .rename =
          [&entries, ask](int index) {
            Entry& entry = entries[static_cast<size_t>(index)];
            if (const std::optional<QString> name = ask(entry.name)) entry.name = *name;
            return 0;
          },
  };
}

/// What a preset's name must be: at most `maxLength` characters as stored, and none of `taken` but `previous`.
struct PresetNameRule {
  QStringList taken;
  int maxLength = 0;
  QString previous{};  ///< the name being changed, which may stay
  bool required = true;
  /// Keeps the preset under the name as stored; see `NameRequest::keep`.
  std::function<bool(const QString&)> keep{};
};

/// Asks for a preset's name under `rule`, comparing what is typed as it will be stored: trimmed and cut to the
/// longest name. The answer comes trimmed and cut; nothing when the user cancels.
std::optional<QString> AskPresetName(QWidget* parent, const PresetNameRule& rule);

/// Asks for a new name of entry `index` among `names`: its own name passes, another entry's is refused. Nothing when
/// the user cancels. Names are cut to `maxLength`.
std::optional<QString> AskPresetRename(QWidget* parent, const QStringList& names, int index, int maxLength);

/// The one dialog that manages every kind of preset list. True when the user pressed OK and the list's `keep`, if
/// any, kept it; without one the caller then stores the list. Cancel leaves the caller's own list as it was, since
/// the dialog only edits what `list` reaches.
bool RunListManager(QWidget* parent, const QString& title, const ManagedList& list);

}  // namespace skylarq
