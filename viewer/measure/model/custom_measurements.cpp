#include "viewer/measure/model/custom_measurements.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <variant>

#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/column_layout.h"
#include "viewer/measure/model/lua_bridge.h"
#include "viewer/measure/model/script_columns.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/model/values.h"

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
  return type->name + QString::number(number);
}

bool IsMeasured(const Mobj& object) {
  const MobjKind kind = object.GetKind();
  return kind != MobjKind::Text && kind != MobjKind::ScaleBar && kind != MobjKind::Arrow;
}

/// A group that has a row of its own in the results.
bool IsRow(const ObjectGroup& group) { return !group.typeName.empty() && group.finished && !group.members.empty(); }

/// Which custom measurement stands for each object: the first that holds it; and which end after each object.
struct GroupIndex {
  std::unordered_map<ObjectHandle, int> holder;
  std::unordered_multimap<ObjectHandle, int> endingAt;
};

GroupIndex IndexGroups(const Layer& layer) {
  GroupIndex index;
  const std::vector<ObjectGroup>& groups = layer.Groups();
  for (int g = 0; g < std::ssize(groups); ++g) {
    // One still being drawn has no row yet, but its members are already its own.
    if (groups[g].typeName.empty()) continue;
    for (const ObjectHandle member : groups[g].members) index.holder.try_emplace(member, g);
    if (IsRow(groups[g])) index.endingAt.emplace(groups[g].members.back(), g);
  }
  return index;
}

/// The row of each group of the layer, as the result list counts them: the objects that are no member, or every
/// object when members are shown, and each custom measurement after its last member. -1 for a group with no row.
std::vector<int> GroupRows(const Layer& layer, const GroupIndex& index, bool showMembers) {
  std::vector<int> rows(layer.Groups().size(), -1);
  int row = 0;
  for (int position = 0; position < layer.Count(); ++position) {
    if (!IsMeasured(layer.At(position))) continue;
    const ObjectHandle object = layer.HandleAt(position);
    const auto holder = index.holder.find(object);
    if (showMembers || holder == index.holder.end()) ++row;
    std::vector<int> ending;
    for (auto [at, end] = index.endingAt.equal_range(object); at != end; ++at) ending.push_back(at->second);
    std::ranges::sort(ending);
    for (const int g : ending) {
      // Without members shown, a custom measurement stands only for the objects it holds first.
      if (showMembers || (holder != index.holder.end() && holder->second == g)) rows[g] = row++;
    }
  }
  return rows;
}

/// The row each object at a position of the layer is told: that of the first custom measurement holding it.
std::vector<int> ObjectGroupRows(const Layer& layer) {
  const GroupIndex index = IndexGroups(layer);
  const std::vector<int> rows = GroupRows(layer, index, kShowGroupMembers.Get());
  std::vector<int> objects(static_cast<size_t>(layer.Count()), -1);
  for (int position = 0; position < layer.Count(); ++position) {
    const auto holder = index.holder.find(layer.HandleAt(position));
    if (holder != index.holder.end()) objects[position] = rows[holder->second];
  }
  return objects;
}

}  // namespace

std::optional<int> Layer::GroupRowNumber(int position, bool showMembers) const {
  if (position < 0 || position >= Count()) return std::nullopt;
  const ObjectHandle object = HandleAt(position);
  const auto holder = std::ranges::find_if(groups_, [object](const auto& g) { return IsRow(g) && g.Has(object); });
  if (holder == groups_.end()) return std::nullopt;
  const int row = GroupRows(*this, IndexGroups(*this), showMembers)[holder - groups_.begin()];
  return row < 0 ? std::nullopt : std::optional(row);
}

std::pair<QString, std::optional<double>> Layer::CachedScriptRun(int owner, const std::vector<int>& positions,
                                                                 const ScriptDefinition& script) const {
  if (positions.empty()) return {};
  const std::vector<int> told = ObjectGroupRows(*this);
  ScriptRun key{.owner = owner,
                .scriptId = script.id,
                .definitions = Display().definitions,
                .units = ScriptUnitsStamp(Display(), View())};
  std::vector<const Mobj*> objects;
  for (const int position : positions) {
    objects.push_back(&At(position));
    key.revisions.push_back(At(position).Revision());
    key.groups.push_back(told[position]);
  }
  const auto same = [&key](const ScriptRun& run) { return run.owner == key.owner && run.scriptId == key.scriptId; };
  auto kept = std::ranges::find_if(scriptRuns_, same);
  if (kept != scriptRuns_.end() && kept->revisions == key.revisions && kept->groups == key.groups &&
      kept->definitions == key.definitions && kept->units == key.units) {
    return {kept->text, kept->number};
  }
  ScriptContext context = ScriptContextOf(*objects.front());
  context.groupNumber = [this, &told](const Mobj& object) -> std::optional<int> {
    const int position = IndexOf(HandleOf(object));
    return position >= 0 && told[position] >= 0 ? std::optional(told[position]) : std::nullopt;
  };
  const ScriptAnswer answer = RunScript(objects, script, context, key.units);
  const bool isAngle = script.kind == ValueKind::Angle;
  key.text = FormatScriptValue(answer.value, Display(), isAngle);
  if (const auto* raw = std::get_if<double>(&answer.value)) key.number = isAngle ? DisplayAngle(*raw, Display()) : *raw;
  std::pair<QString, std::optional<double>> result{key.text, key.number};
  if (answer.outOfTime) return result;
  if (kept == scriptRuns_.end()) {
    scriptRuns_.push_back(std::move(key));
  } else {
    *kept = std::move(key);
  }
  return result;
}

ScriptAnswer Layer::RunScript(std::span<const Mobj* const> objects, const ScriptDefinition& script,
                              const ScriptContext& context, const QString& units) const {
  const std::shared_ptr<const Definitions>& definitions = Display().definitions;
  std::vector<OutOfTime>& runs = *outOfTime_;
  // The copies that share the runs may be in other calibrations or states: a run that does not hold here is passed
  // over, not forgotten, or each copy would run the script again after the other.
  // An object being dragged changes at every step, and a run at each would hold the drag up as long: it counts as it
  // was until the drag ends.
  const auto isDragged = [this](ObjectHandle object) {
    return set_.Editing() == object || (set_.MovingSelection() && set_.IsSelected(object));
  };
  const auto isOfThisScript = [&](const OutOfTime& run) {
    return run.scriptId == script.id && run.definitions == definitions && run.units == units;
  };
  const auto holds = [&](const OutOfTime& run) {
    return isOfThisScript(run) &&
           std::ranges::all_of(run.objects, [&](const std::pair<ObjectHandle, uint64_t>& object) {
             const Mobj* found = Find(object.first);
             return found && (found->Revision() == object.second || (run.standsForDrag && isDragged(object.first)));
           });
  };
  const auto ended = std::ranges::find_if(runs, holds);
  if (ended != runs.end()) return {.value = ended->value, .outOfTime = true};
  ScriptAnswer answer = RunLuaMeasurement(objects, script.script, context);
  if (!answer.outOfTime) {
    // None of the runs that ran out held for the objects as they are now, which the script measures in time: a drag
    // from here is measured as it goes.
    for (OutOfTime& run : runs) {
      if (isOfThisScript(run)) run.standsForDrag = false;
    }
    return answer;
  }
  OutOfTime run{.scriptId = script.id, .definitions = definitions, .units = units, .value = answer.value};
  for (const Mobj* object : objects) run.objects.emplace_back(HandleOf(*object), object->Revision());
  // Only runs over objects of the list are kept; the answer of another run is as good to keep as any.
  if (std::ranges::any_of(run.objects, [](const auto& object) { return object.first == kNoObject; })) {
    return {.value = std::move(answer.value)};
  }
  runs.push_back(std::move(run));
  return answer;
}

std::optional<int> GroupNumberOf(const Mobj& object) {
  const auto* layer = dynamic_cast<const Layer*>(object.Host());
  if (!layer) return std::nullopt;
  const ObjectHandle handle = layer->HandleOf(object);
  if (!layer->FindGroup(handle)) return std::nullopt;
  return layer->GroupRowNumber(layer->IndexOf(handle), kShowGroupMembers.Get());
}

const ObjectGroup* Layer::OpenCustomMeasurement() const {
  return groups_.empty() || groups_.back().finished ? nullptr : &groups_.back();
}

bool Layer::AddCustomMeasurement(ObjectHandle object, const CustomMeaType& type) {
  if (IndexOf(object) < 0) return false;
  // A drawing of another type left half done, as when its type was deleted, gives way, and so does one that has all
  // the steps its type has now or more, as when steps were taken from the type: its objects stay as they are.
  if (const ObjectGroup* open = OpenCustomMeasurement();
      open && (open->typeName != type.id || open->members.size() >= type.steps.size())) {
    groups_.pop_back();
  }
  if (!OpenCustomMeasurement()) {
    // The group's label takes the colour that new labels take.
    ObjectGroup group{.typeName = type.id,
                      .finished = false,
                      .memberLabels = type.showSubLabels,
                      .textColour = static_cast<uint32_t>(kLabelColour.Get())};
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

namespace {

std::pair<QString, std::optional<double>> GroupScriptRun(const Layer& layer, const ObjectGroup& group,
                                                         const ScriptDefinition& script) {
  if (!group.finished) return {};
  std::vector<int> members;
  for (const ObjectHandle member : group.members) {
    const int position = layer.IndexOf(member);
    if (position < 0) return {};
    members.push_back(position);
  }
  // Runs are kept by the group's place in its layer; a group from elsewhere shares one place, told apart by members.
  const std::ptrdiff_t index = &group - layer.Groups().data();
  const bool inLayer = index >= 0 && index < std::ssize(layer.Groups());
  return layer.CachedScriptRun(inLayer ? static_cast<int>(index) : -2, members, script);
}

/// The script of the group's custom type that fills a column; null when there is none.
const ScriptDefinition* GroupCellScript(const Layer& layer, const ObjectGroup& group, const ColumnKey& layoutColumn) {
  const Definitions* definitions = layer.Display().definitions.get();
  const CustomMeaType* type = definitions ? CustomTypeOfGroup(group, *definitions) : nullptr;
  if (!type) return nullptr;
  const auto found = std::ranges::find_if(definitions->scripts, [&](const ScriptDefinition& script) {
    return script.objectType == MeaType::MeaObj && script.customTypeId == type->id &&
           ScriptFillsColumn(script, layoutColumn);
  });
  return found == definitions->scripts.end() ? nullptr : &*found;
}

}  // namespace

QString GroupScriptText(const Layer& layer, const ObjectGroup& group, const ScriptDefinition& script) {
  return GroupScriptRun(layer, group, script).first;
}

QString LayerScriptText(const Layer& layer, const ScriptDefinition& script) {
  std::vector<int> objects;
  for (int index = 0; index < layer.Count(); ++index) {
    if (IsMeasured(layer.At(index))) objects.push_back(index);
  }
  return layer.CachedScriptRun(-1, objects, script).first;
}

QString GroupCellText(const Layer& layer, const ObjectGroup& group, const ColumnKey& layoutColumn) {
  constexpr uint32_t kNameColumn = 1;
  const Definitions* definitions = layer.Display().definitions.get();
  if (layoutColumn == kNameColumn) return definitions ? GroupName(layer, group, *definitions) : group.name;
  const ScriptDefinition* script = GroupCellScript(layer, group, layoutColumn);
  if (!script) return {};
  const QString text = GroupScriptText(layer, group, *script);
  return text.isEmpty() ? Tr("ids_na") : text;
}

std::optional<double> GroupCellNumber(const Layer& layer, const ObjectGroup& group, const ColumnKey& layoutColumn) {
  const ScriptDefinition* script = GroupCellScript(layer, group, layoutColumn);
  return script && !group.members.empty() ? GroupScriptRun(layer, group, *script).second : std::nullopt;
}

void AddGroupResultItems(const Layer& layer, int index, ResultItems& items) {
  const ObjectGroup& group = layer.Groups()[index];
  const Definitions* definitions = layer.Display().definitions.get();
  // A group of an older picture names its type rather than giving its id; it offers and shows what that type does.
  const CustomMeaType* type = definitions ? CustomTypeOfGroup(group, *definitions) : nullptr;
  const std::string typeId = type ? type->id : group.typeName;
  items.group = index;
  if (items.Wants(ResultItems::kProperties)) {
    items.AddText(ResultItemId::Name, group.name);
    items.AddNamedList(typeId, group.labelKeys);
    items.AddPair(ResultItemId::LabelColour, static_cast<int32_t>(group.textColour),
                  static_cast<int32_t>(layer.Display().labelColour));
    items.AddValue(ResultItemId::ShowSubLabels, group.memberLabels ? 1 : 0);
  }
  if (!items.Wants(ResultItems::kValues) || !definitions) return;
  for (const ScriptDefinition& script : definitions->scripts) {
    if (script.objectType != MeaType::MeaObj || script.customTypeId != typeId) continue;
    const QString caption = ScriptCaption(script, *definitions);
    if (caption.isEmpty()) continue;
    if (const QString text = GroupScriptText(layer, group, script); !text.isEmpty()) {
      items.AddNameValue(caption, text, ValueRowId::Script);
    }
  }
}

std::optional<QString> RowCellText(const Layer& layer, std::string_view rowId, const ColumnKey& layoutColumn) {
  const Definitions* definitions = layer.Display().definitions.get();
  if (!definitions) return std::nullopt;
  const auto found = std::ranges::find_if(definitions->scripts, [&](const ScriptDefinition& script) {
    return script.objectType == MeaType::None && script.rowId == rowId && ScriptFillsColumn(script, layoutColumn);
  });
  if (found == definitions->scripts.end()) return std::nullopt;
  const QString text = LayerScriptText(layer, *found);
  return text.isEmpty() ? Tr("ids_na") : text;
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
