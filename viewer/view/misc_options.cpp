/*
 * Each builder packs one setting, or a pair of callables, into a `MiscOption` whose closures read
 * and write the value when they are called, not when the row is made. Rows built from a `Setting`
 * hold a reference to it, so that setting must outlive every copy of the row. Check boxes and
 * choices travel as `int`, with switches mapped to 0 and 1; paths travel as text.
 */
#include "viewer/view/misc_options.h"

namespace skylarq {
namespace {

/// The top of a number's range where its setting sets none.
constexpr int kUnboundedMaximum = 1 << 30;

}  // namespace

MiscOption CheckOption(const char* group, const char* caption, const Setting<bool>& setting, const char* hint) {
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Check,
          .get = [&setting] { return setting.Get() ? 1 : 0; },
          .set = [&setting](int value) { setting.Set(value != 0); }};
}

// The row owns both callables, but whatever they capture by reference must still live as long as
// the row does. Any value other than 0 reaches `set` as true.
MiscOption CheckOption(const char* group, const char* caption, std::function<bool()> get, std::function<void(bool)> set,
                       const char* hint) {
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Check,
          .get = [get = std::move(get)] { return get() ? 1 : 0; },
          .set = [set = std::move(set)](int value) { set(value != 0); }};
}

// The limits are copied once, here, while the value is read afresh at each `get`. A setting
// without a minimum starts at 0, so negative numbers need an explicit one.
MiscOption NumberOption(const char* group, const char* caption, const Setting<int>& setting, const char* hint) {
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Number,
          .get = [&setting] { return setting.Get(); },
          .set = [&setting](int value) { setting.Set(value); },
          .minimum = setting.Minimum().value_or(0),
          .maximum = setting.Maximum().value_or(kUnboundedMaximum)};
}

MiscOption ProgramOption(const char* group, const char* caption, const Setting<QString>& setting, const char* hint) {
  // `get` and `set` stay empty for a path, and calling an empty `std::function` throws, so look at
  // `kind` first. Trimming turns a text of blanks into the empty one that means no program.
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Path,
          .getText = [&setting] { return setting.Get(); },
          .setText = [&setting](const QString& path) { setting.Set(path.trimmed()); }};
}

MiscOption ChoiceOption(const char* group, const char* caption, const Setting<int>& setting,
                        std::vector<const char*> choices, int first, const char* hint) {
  // Three choices with `first` 1 give the range 1 to 3. The setting's own limits are not
  // consulted, so they have to agree with the buttons.
  const int count = static_cast<int>(choices.size());
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Choice,
          .get = [&setting] { return setting.Get(); },
          .set = [&setting](int value) { setting.Set(value); },
          .minimum = first,
          .maximum = first + count - 1,
          .choices = std::move(choices)};
}

MiscOption ChoiceOption(const char* group, const char* caption, const Setting<bool>& setting, const char* off,
                        const char* on, const char* hint) {
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Choice,
          .get = [&setting] { return setting.Get() ? 1 : 0; },
          .set = [&setting](int value) { setting.Set(value != 0); },
          .minimum = 0,
          .maximum = 1,
          .choices = {off, on}};
}

MiscOption ChoiceOption(const char* group, const char* caption, QStringList texts, std::function<int()> get,
                        std::function<void(int)> set, const char* hint) {
  // Counted before `texts` is moved into the row; three texts give the values 0 to 2.
  const int count = static_cast<int>(texts.size());
  return {.group = group,
          .caption = caption,
          .hint = hint,
          .kind = MiscOption::Kind::Choice,
          .get = std::move(get),
          .set = std::move(set),
          .minimum = 0,
          .maximum = count - 1,
          .choiceTexts = std::move(texts)};
}

}  // namespace skylarq
