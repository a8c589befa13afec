#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"

namespace skylarq {

/// One row of the tree of general settings. Features add theirs through `MiscOptions`; the page reads each value
/// when it opens and writes the ones that the user changed when the sheet applies.
struct MiscOption {
  enum class Kind { Check, Choice, Number, Path };

  const char* group = nullptr;    ///< text key of the group; rows of one group stand together
  const char* caption = nullptr;  ///< text key; for a choice, the group of its buttons
  const char* hint = nullptr;     ///< text key shown after the caption, or null
  Kind kind = Kind::Check;
  std::function<int()> get{};
  std::function<void(int)> set{};
  std::function<QString()> getText{};  ///< a path's value, in place of `get` and `set`
  std::function<void(const QString&)> setText{};
  int minimum = 0;  ///< a number's range; a choice's value of its first button
  int maximum = 1;
  std::vector<const char*> choices{};  ///< text keys of a choice's buttons
  QStringList choiceTexts{};           ///< the buttons' own texts, for names that are not translated, in its place
  Modes modes = Modes::Both;
  bool enabled = true;  ///< false: shown, but not to be changed
  int scale = 1;        ///< a number stored as its value times this, as a gamma of 2.2 is kept as 220
  /// A number's built-in value; given, the row tells it and the range beside its caption.
  std::optional<int> shownDefault{};
  int rank = 0;  ///< groups of a higher rank stand below the others
};

MiscOption CheckOption(const char* group, const char* caption, const Setting<bool>& setting,
                       const char* hint = nullptr);
/// A check box over a value that is no single setting.
MiscOption CheckOption(const char* group, const char* caption, std::function<bool()> get, std::function<void(bool)> set,
                       const char* hint = nullptr);
MiscOption NumberOption(const char* group, const char* caption, const Setting<int>& setting,
                        const char* hint = nullptr);
/// A program to be chosen, with a button that browses for it; empty for none.
MiscOption ProgramOption(const char* group, const char* caption, const Setting<QString>& setting,
                         const char* hint = nullptr);
/// Buttons for the values `first`, `first` + 1, ...
MiscOption ChoiceOption(const char* group, const char* caption, const Setting<int>& setting,
                        std::vector<const char*> choices, int first = 0, const char* hint = nullptr);

/// Buttons with texts of their own for the values 0, 1, ...
MiscOption ChoiceOption(const char* group, const char* caption, QStringList texts, std::function<int()> get,
                        std::function<void(int)> set, const char* hint = nullptr);

/// Two buttons for a switch: off, then on.
MiscOption ChoiceOption(const char* group, const char* caption, const Setting<bool>& setting, const char* off,
                        const char* on, const char* hint = nullptr);

/// The rows of the tree, in the order of adding. `shell.Service<MiscOptions>()`.
class MiscOptions {
 public:
  void Add(MiscOption option) { options_.push_back(std::move(option)); }
  const std::vector<MiscOption>& Options() const { return options_; }

 private:
  std::vector<MiscOption> options_;
};

}  // namespace skylarq
