// What the user's scripts add to every object: the cell texts of their columns, kept until the object, its
// calibration or the way values are shown changes, and the lines they put into labels and the property pane.

#include <algorithm>

#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/custom_measurements.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/mobj.h"
#include "viewer/measure/model/script_columns.h"
#include "viewer/measure/model/values.h"

namespace skylarq {
namespace {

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

QString ScriptUnitsStamp(const MeasureDisplay& display, const ViewState& view) {
  const UnitTable& units = DisplayUnits(display);
  return QString::asprintf("%.17g %d %.17g %d %d", view.resolution, units.currentUnit, units.Current().ratio,
                           units.angleUnit, display.decimals);
}

std::optional<Mobj::ScriptResult> Mobj::RunScript(const ScriptDefinition& script) const {
  if (!finished) return std::nullopt;
  const std::shared_ptr<const Definitions>& definitions = Display().definitions;
  const std::optional<int> group = GroupNumberOf(*this);
  const QString units = ScriptUnitsStamp(Display(), View()) + (group ? QString(" %1").arg(*group) : QString());
  if (scriptCache_.definitions != definitions || scriptCache_.units != units || scriptCache_.revision != Revision()) {
    scriptCache_ = {.definitions = definitions, .units = units, .revision = Revision(), .texts = {}};
  }
  const auto cached = std::ranges::find(scriptCache_.texts, script.id, &ScriptResult::id);
  if (cached != scriptCache_.texts.end()) return *cached;
  const Mobj* objects[] = {this};
  ScriptContext context = ScriptContextOf(*this);
  if (group) context.groupNumber = [group](const Mobj&) { return group; };
  const auto* layer = dynamic_cast<const Layer*>(Host());
  const ScriptAnswer answer = layer ? layer->RunScript(objects, script, context, ScriptUnitsStamp(Display(), View()))
                                    : RunLuaMeasurement(objects, script.script, context);
  const bool isAngle = script.kind == ValueKind::Angle;
  std::optional<double> number;
  if (const auto* raw = std::get_if<double>(&answer.value)) number = isAngle ? DisplayAngle(*raw, Display()) : *raw;
  ScriptResult result{.id = script.id, .text = FormatScriptValue(answer.value, Display(), isAngle), .number = number};
  // The layer keeps a run that the time limit ended for as long as it holds.
  if (!answer.outOfTime || !layer) scriptCache_.texts.push_back(result);
  return result;
}

QString Mobj::ScriptText(const ScriptDefinition& script) const {
  const std::optional<ScriptResult> result = RunScript(script);
  return result ? result->text : QString();
}

std::optional<double> Mobj::ScriptNumber(const ScriptDefinition& script) const {
  const std::optional<ScriptResult> result = RunScript(script);
  return result ? result->number : std::nullopt;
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
    case ValueKind::Angle: return AngleSuffix(display);  // with no blank, as the angles of the objects themselves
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

namespace {

/// The script that fills the layout column for the object's type, if any. An object of no type, as a figure of a kind
/// that a newer program wrote, has none: the scripts of no type are those of the statistic rows.
const ScriptDefinition* CellScript(const Mobj& object, const ColumnKey& layoutColumn) {
  const Definitions* definitions = object.Display().definitions.get();
  if (!definitions || object.GetMeaType() == MeaType::None) return nullptr;
  const auto found = std::ranges::find_if(definitions->scripts, [&](const ScriptDefinition& script) {
    return script.objectType == object.GetMeaType() && ScriptFillsColumn(script, layoutColumn);
  });
  return found == definitions->scripts.end() ? nullptr : &*found;
}

}  // namespace

bool ScriptFillsColumn(const ScriptDefinition& script, const ColumnKey& layoutColumn) {
  return layoutColumn.IsUser() ? script.column == kScriptUserColumn && script.columnId == layoutColumn.user
                               : script.column == static_cast<int32_t>(layoutColumn.builtIn);
}

std::optional<QString> ScriptCellText(const Mobj& object, const ColumnKey& layoutColumn) {
  const ScriptDefinition* script = CellScript(object, layoutColumn);
  if (!script) return {};
  // A script runs only for a finished object; what it answered, an empty text too, is shown as it is.
  return object.finished ? object.ScriptText(*script) : Tr("ids_na");
}

std::optional<double> ScriptCellNumber(const Mobj& object, const ColumnKey& layoutColumn) {
  const ScriptDefinition* script = CellScript(object, layoutColumn);
  return script ? object.ScriptNumber(*script) : std::nullopt;
}

void AddScriptValueRows(const Mobj& object, ResultItems& items, bool useCache) {
  const Definitions* definitions = object.Display().definitions.get();
  if (!definitions || !items.Wants(ResultItems::kValues)) return;
  if (!useCache) object.ClearScriptResults();
  ForEachObjectColumn(*definitions, object.GetMeaType(), [&](const ScriptDefinition& script, const QString& caption) {
    const QString value = object.ScriptText(script);
    items.AddNameValue(caption, value.isEmpty() ? Tr("ids_na") : value, ValueRowId::Script);
  });
}

}  // namespace skylarq
