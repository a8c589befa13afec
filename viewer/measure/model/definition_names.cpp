/*
 * Makes and checks the names of custom types, columns, rows and presets. The checks compare whole
 * strings exactly, against the names given by the caller and, for types and columns, the built-in
 * ones as they are displayed. The functions that find a free name try numbers from 2 upwards until
 * the matching check accepts one, and never return the bare name, so callers turn to them once a
 * clash is known.
 */
#include "viewer/measure/model/definition_names.h"

#include <QStringList>
#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/column_presets.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

// Language pack keys, not names: they are looked up at each check, so the names refused are those
// of the language in use.
constexpr const char* kBuiltInColumnKeys[] = {
    "ids_index",     "ids_name",     "ids_sheet2", "ids_sheet3",        "ids_sheet4",  "ids_sheet5", "ids_angle",
    "ids_sheet7",    "ids_sheet8",   "ids_sheet9", "ids_width",         "ids_height",  "ids_ecce",   "ids_avgang",
    "ids_avglength", "ids_starddev", "ids_radius", "ids_hollowness",    "ids_pdegree", "ids_fratio", "ids_perimeter",
    "ids_ttllength", "ids_segts",    "ids_edges",  "ids_meanintensity", "ids_ncr",     "ids_type",
};

/// The number that the first record renamed beside another of its name takes; the other is the first.
constexpr int kFirstFreeNumber = 2;

/// `name` and the first number from 2 in brackets that `taken` does not refuse, cut so that the number stays within
/// `length`.
template <typename Taken>
QString NumberedName(const QString& name, int length, Taken taken) {
  for (int number = kFirstFreeNumber;; ++number) {
    const QString suffix = QString(" (%1)").arg(number);
    // The cut is made anew for each number, as the suffix grows: with a length of 127, " (2)"
    // leaves 123 characters of the name and " (10)" leaves 122. Trimming after the cut avoids a
    // double space before the bracket.
    QString candidate = name.left(length - suffix.size()).trimmed() + suffix;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace

QString StepsText(std::span<const MeaType> steps) {
  QStringList names;
  for (const MeaType step : steps) names.append(FormatTypeName(step));
  return names.join("; ");
}

bool IsTakenTypeName(const QString& name, const Definitions& definitions) {
  const auto objectType =
      std::ranges::find_if(LuaObjectTypes(), [&](MeaType type) { return FormatTypeName(type) == name; });
  return objectType != LuaObjectTypes().end() ||
         std::ranges::find(definitions.customTypes, name, &CustomMeaType::name) != definitions.customTypes.end();
}

// Trimmed before the cut, so that surrounding spaces do not use up the length.
QString ColumnName(const QString& typed) { return typed.trimmed().left(kMaxColumnName); }

bool IsTakenColumnName(const QString& name, std::span<const QString> names) {
  return std::ranges::find(names, name) != names.end() ||
         std::ranges::any_of(kBuiltInColumnKeys, [&](const char* key) { return Tr(key) == name; });
}

QString FreeTypeName(const QString& name, const Definitions& kept) {
  for (int number = kFirstFreeNumber;; ++number) {
    QString candidate = QString("%1 (%2)").arg(name).arg(number);
    if (!IsTakenTypeName(candidate, kept)) return candidate;
  }
}

QString FreeColumnName(const QString& name, std::span<const QString> names) {
  return NumberedName(name, kMaxColumnName,
                      [names](const QString& candidate) { return IsTakenColumnName(candidate, names); });
}

// Unlike columns, presets have no built-in names to avoid, so only `names` is searched.
QString FreePresetName(const QString& name, std::span<const QString> names) {
  return NumberedName(name, kPresetNameLength,
                      [names](const QString& candidate) { return std::ranges::find(names, candidate) != names.end(); });
}

// The name is neither cut nor checked here.
CustomMeaType NewCustomType(const QString& name, std::vector<MeaType> steps) {
  return {.id = NewDefinitionId(), .name = name.trimmed(), .steps = std::move(steps)};
}

}  // namespace skylarq
