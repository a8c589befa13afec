#include "viewer/measure/model/custom_measurements.h"

#include <algorithm>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/script_columns.h"

namespace skylarq {
namespace {

/// The display name of a group: its own, else its type's name and its number among the groups of that type.
QString GroupName(const Layer& layer, const ObjectGroup& group, const Definitions& definitions) {
  if (!group.name.isEmpty()) return group.name;
  const CustomMeaType* type = CustomTypeOfGroup(group, definitions);
  if (!type || !layer.Display().autoName) return {};
  int number = 0;
  for (const ObjectGroup& other : layer.Groups()) {
    if (other.typeName == group.typeName) ++number;
    if (&other == &group) break;
  }
  return QString("%1%2").arg(type->name).arg(number);
}

QString RunOver(const std::vector<const Mobj*>& objects, const ScriptDefinition& script,
                const MeasureDisplay& display) {
  if (objects.empty()) return {};
  return FormatScriptValue(RunLuaMeasurement(objects, script.script, ScriptContextOf(*objects.front())), display,
                           script.kind == ValueKind::Angle);
}

bool IsMeasured(const Mobj& object) {
  const MobjKind kind = object.GetKind();
  return kind != MobjKind::Text && kind != MobjKind::ScaleBar && kind != MobjKind::Arrow;
}

}  // namespace

const ObjectGroup* Layer::OpenCustomMeasurement() const {
  return groups_.empty() || groups_.back().finished ? nullptr : &groups_.back();
}

bool Layer::AddCustomMeasurement(ObjectHandle object, const CustomMeaType& type) {
  if (IndexOf(object) < 0) return false;
  if (!OpenCustomMeasurement()) {
    ObjectGroup group{.typeName = type.id, .finished = false, .memberLabels = type.showSubLabels};
    for (const LabelItem& item : type.labels) {
      if (item.enabled) group.labelKeys.push_back(item.scriptId);
    }
    groups_.push_back(std::move(group));
  }
  groups_.back().members.push_back(object);
  set_.dirty_ = true;
  return true;
}

bool Layer::FinishCustomMeasurement() {
  if (!OpenCustomMeasurement()) return false;
  groups_.back().finished = true;
  set_.dirty_ = true;
  return true;
}

int LayerSet::DiscardOpenCustomMeasurement() {
  Layer* layer = CurrentLayer();
  const ObjectGroup* open = layer ? layer->OpenCustomMeasurement() : nullptr;
  if (!open) return 0;
  // Taken first: removing the first member removes the group.
  const std::vector<ObjectHandle> members = open->members;
  std::vector<int> positions;
  for (const ObjectHandle member : members) {
    positions.push_back(layer->IndexOf(member));
    Deselect(member);
    if (editing_ == member) editing_ = kNoObject;
    layer->Remove(member);
  }
  std::erase_if(layer->groups_, [](const ObjectGroup& group) { return !group.finished; });
  dirty_ = true;
  Tell(LayerCode::ObjectsDeleted, {.layerIndex = current_, .indices = positions});
  Modified();
  return static_cast<int>(members.size());
}

const CustomMeaType* CustomTypeOfGroup(const ObjectGroup& group, const Definitions& definitions) {
  if (group.typeName.empty()) return nullptr;
  if (const CustomMeaType* type = definitions.FindCustomType(group.typeName)) return type;
  const QString name = QString::fromStdString(group.typeName);
  const auto found = std::ranges::find(definitions.customTypes, name, &CustomMeaType::name);
  return found == definitions.customTypes.end() ? nullptr : &*found;
}

std::vector<std::string> KnownGroupKeys(const ObjectGroup& group, const Definitions& definitions) {
  const CustomMeaType* type = CustomTypeOfGroup(group, definitions);
  std::vector<std::string> keys;
  for (const std::string& key : group.labelKeys) {
    const ScriptDefinition* script = definitions.FindScript(key);
    if (key == kNameLabelKey || (type && script && script->customTypeId == type->id)) keys.push_back(key);
  }
  return keys;
}

QString GroupScriptText(const Layer& layer, const ObjectGroup& group, const ScriptDefinition& script) {
  if (!group.finished) return {};
  std::vector<const Mobj*> members;
  for (const ObjectHandle member : group.members) {
    const Mobj* object = layer.Find(member);
    if (!object) return {};
    members.push_back(object);
  }
  return RunOver(members, script, layer.Display());
}

QString LayerScriptText(const Layer& layer, const ScriptDefinition& script) {
  std::vector<const Mobj*> objects;
  for (int index = 0; index < layer.Count(); ++index) {
    if (IsMeasured(layer.At(index))) objects.push_back(&layer.At(index));
  }
  return RunOver(objects, script, layer.Display());
}

QString GroupCellText(const Layer& layer, const ObjectGroup& group, const ColumnKey& layoutColumn) {
  constexpr uint32_t kNameColumn = 1;
  const Definitions* definitions = layer.Display().definitions.get();
  if (layoutColumn == kNameColumn) return definitions ? GroupName(layer, group, *definitions) : group.name;
  const CustomMeaType* type = definitions ? CustomTypeOfGroup(group, *definitions) : nullptr;
  if (!type) return {};
  const auto matches = [&](const ScriptDefinition& script) {
    if (script.objectType != MeaType::MeaObj || script.customTypeId != type->id) return false;
    return layoutColumn.IsUser() ? script.column == kScriptUserColumn && script.columnId == layoutColumn.user
                                 : script.column == static_cast<int32_t>(layoutColumn.builtIn);
  };
  const auto found = std::ranges::find_if(definitions->scripts, matches);
  if (found == definitions->scripts.end()) return {};
  const QString text = GroupScriptText(layer, group, *found);
  return text.isEmpty() ? Tr("ids_na") : text;
}

namespace {

/// The kind of value row that a custom measurement's script gives.
constexpr int kGroupValueKind = 29;

}  // namespace

void AddGroupResultItems(const Layer& layer, int index, ResultItems& items) {
  const ObjectGroup& group = layer.Groups()[index];
  items.group = index;
  if (items.Wants(ResultItems::kProperties)) {
    items.AddText(ResultItemId::Name, group.name);
    items.AddNamedList(group.typeName, group.labelKeys);
    items.AddPair(ResultItemId::LabelColour, static_cast<int32_t>(group.textColour),
                  static_cast<int32_t>(layer.Display().labelColour));
    items.AddValue(ResultItemId::ShowSubLabels, group.memberLabels ? 1 : 0);
  }
  const Definitions* definitions = layer.Display().definitions.get();
  if (!items.Wants(ResultItems::kValues) || !definitions) return;
  for (const ScriptDefinition& script : definitions->scripts) {
    if (script.objectType != MeaType::MeaObj || script.customTypeId != group.typeName) continue;
    QString caption;
    if (script.column == kScriptUserColumn) {
      const auto column = std::ranges::find(definitions->columns, script.columnId, &ColumnType::id);
      if (column == definitions->columns.end()) continue;
      caption = column->name;
    } else {
      const auto column = std::ranges::find(LuaColumnIds(), script.column, &LuaColumn::id);
      if (column == LuaColumnIds().end()) continue;
      caption = Tr(column->textKey);
    }
    if (const QString text = GroupScriptText(layer, group, script); !text.isEmpty()) {
      items.AddNameValue(caption, text, kGroupValueKind);
    }
  }
}

QString GroupLabelText(const Layer& layer, const ObjectGroup& group) {
  const Definitions* definitions = layer.Display().definitions.get();
  if (!definitions) return group.name;
  const std::vector<std::string> keys = KnownGroupKeys(group, *definitions);
  const bool withName = std::ranges::find(keys, kNameLabelKey) != keys.end();
  const auto values = std::ranges::count_if(keys, [](const std::string& key) { return key != kNameLabelKey; });
  QString text = withName ? GroupName(layer, group, *definitions) : QString();
  QString lines;
  for (const ScriptDefinition& script : definitions->scripts) {
    if (std::ranges::find(keys, script.id) == keys.end()) continue;
    const QString value = GroupScriptText(layer, group, script);
    if (value.isEmpty()) continue;
    const QString caption = ScriptCaption(script, *definitions);
    const QString line = value + ScriptValueSuffix(script.kind, layer.Display(), layer.View().resolution > 0);
    if (!lines.isEmpty()) lines += "\n";
    lines += values > 1 ? caption + ": " + line : line;
  }
  if (lines.isEmpty()) return text;
  if (text.isEmpty()) return lines;
  return text + (values > 1 ? "\n" : "=") + lines;
}

}  // namespace skylarq
