// What the user's scripts add to every object: the cell texts of their columns, kept until the object, its
// calibration or the way values are shown changes, and the lines they put into labels and the property pane.

#include <algorithm>

#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/script_columns.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

/// Everything a script's text depends on besides the object.
QString UnitsStamp(const Mobj& object) {
  const MeasureDisplay& display = object.Display();
  const UnitTable& units = DisplayUnits(display);
  return QString::asprintf("%.17g %d %.17g %d %d", object.View().resolution, units.currentUnit, units.Current().ratio,
                           units.angleUnit, display.decimals);
}

/// The scripts of a column that objects of `type` fill, with their captions.
template <typename Visit>
void ForEachObjectColumn(const Definitions& definitions, MeaType type, Visit visit) {
  for (const ScriptDefinition& script : definitions.scripts) {
    if (script.objectType != type || type == MeaType::None) continue;
    const QString caption = ScriptCaption(script, definitions);
    if (!caption.isEmpty()) visit(script, caption);
  }
}

}  // namespace

QString Mobj::ScriptText(const ScriptDefinition& script) const {
  if (!finished) return {};
  const std::shared_ptr<const Definitions>& definitions = Display().definitions;
  const QString units = UnitsStamp(*this);
  if (scriptCache_.definitions != definitions || scriptCache_.units != units) {
    scriptCache_ = {.definitions = definitions, .units = units, .texts = {}};
  }
  const auto cached = std::ranges::find(scriptCache_.texts, script.id, &std::pair<std::string, QString>::first);
  if (cached != scriptCache_.texts.end()) return cached->second;
  const Mobj* objects[] = {this};
  QString text = FormatScriptValue(RunLuaMeasurement(objects, script.script, ScriptContextOf(*this)), Display(),
                                   script.kind == ValueKind::Angle);
  scriptCache_.texts.emplace_back(script.id, text);
  return text;
}

void Mobj::ApplyTypeDefaults() {
  if (const Definitions* definitions = Display().definitions.get()) {
    luaKeys = DefaultScriptKeys(GetMeaType(), *definitions);
  }
}

QString ScriptValueSuffix(ValueKind kind, const MeasureDisplay& display, bool calibrated) {
  if (!display.showUnit) return {};
  switch (kind) {
    case ValueKind::Length: return UnitSuffix(display, calibrated);
    case ValueKind::Area: return UnitSuffix(display, calibrated, true);
    case ValueKind::Angle: {
      static constexpr const char* kSymbols[] = {"ids_anglesym0", "ids_anglesym1", "ids_anglesym2"};
      const int unit = std::clamp(DisplayUnits(display).angleUnit, 0, 2);
      return display.unitSpace ? " " + Tr(kSymbols[unit]) : Tr(kSymbols[unit]);
    }
    case ValueKind::Percent: return QStringLiteral("%");
    default: return {};
  }
}

QString ScriptLabelLines(const Mobj& object) {
  const Definitions* definitions = object.Display().definitions.get();
  if (!definitions || object.luaKeys.empty()) return {};
  QString text;
  const bool several = LabelHasValues(object.labelMix, object.luaKeys);
  ForEachObjectColumn(*definitions, object.GetMeaType(), [&](const ScriptDefinition& script, const QString& caption) {
    if (std::ranges::find(object.luaKeys, script.id) == object.luaKeys.end()) return;
    const QString value = object.ScriptText(script);
    if (value.isEmpty()) return;
    const QString line = value + ScriptValueSuffix(script.kind, object.Display(), object.IsCalibrated());
    text += "\n" + (several ? caption + ": " + line : line);
  });
  return text;
}

std::optional<QString> ScriptCellText(const Mobj& object, uint32_t layoutColumn) {
  const Definitions* definitions = object.Display().definitions.get();
  if (!definitions) return {};
  const ColumnType* userColumn = nullptr;
  if (layoutColumn & kUserColumn) {
    const uint32_t index = layoutColumn & ~kUserColumn;
    if (index >= definitions->columns.size()) return {};
    userColumn = &definitions->columns[index];
  }
  for (const ScriptDefinition& script : definitions->scripts) {
    if (script.objectType != object.GetMeaType()) continue;
    const bool matches = userColumn ? script.column == kScriptUserColumn && script.columnId == userColumn->id
                                    : script.column == static_cast<int32_t>(layoutColumn);
    if (!matches) continue;
    const QString text = object.ScriptText(script);
    return text.isEmpty() ? Tr("ids_na") : text;
  }
  return {};
}

void AddScriptValueRows(const Mobj& object, ResultItems& items, bool useCache) {
  const Definitions* definitions = object.Display().definitions.get();
  if (!definitions || !items.Wants(ResultItems::kValues)) return;
  if (!useCache) object.ClearScriptResults();
  ForEachObjectColumn(*definitions, object.GetMeaType(), [&](const ScriptDefinition& script, const QString& caption) {
    const QString value = object.ScriptText(script);
    items.AddNameValue(caption, value.isEmpty() ? Tr("ids_na") : value, kScriptValueRow);
  });
}

}  // namespace skylarq
