/*
 * Turns the lists of a `Definitions` into the bytes of their files and back, and keeps the fixed
 * tables of types, label groups, columns and statistic rows that both directions look up. A file
 * is a 16-byte kind GUID followed by the text of a JSON array. Writing goes through the `ToJson`
 * overloads and `Dump`; reading goes through `ArrayOfFile` and the `Read...` functions, which
 * throw, and `ParseDefinitionFile` turns that into false. Scripts are linked while they are read,
 * so custom types, columns and rows have to be parsed before them. `CompleteLabelGroups` has to
 * run before `ResolveLabelReferences`, which judges labels by the types it fills in.
 */
#include "viewer/measure/model/definitions.h"

#include <QStringDecoder>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "viewer/base/json_number.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {
namespace {

using Json = nlohmann::json;
using T = MeaType;

// Ties a kind of file to its extension and to the bytes that `Dump` puts in front of the JSON and
// `ArrayOfFile` compares.
struct FileRow {
  DefinitionFile file;
  const char* extension;
  std::array<uint8_t, 16> kind;  ///< the kind's GUID in its binary layout
};

// The GUID bytes are part of the file format: a file that starts with other bytes is refused, so
// changing one here makes the files already written unreadable.
constexpr FileRow kFiles[] = {
    {DefinitionFile::LabelGroups,
     ".jdw",
     {0x6f, 0x30, 0x3c, 0x67, 0x47, 0x3a, 0x81, 0x42, 0x84, 0x52, 0x3e, 0xe1, 0x5c, 0x81, 0x32, 0x35}},
    {DefinitionFile::CustomTypes,
     ".joj",
     {0x05, 0xeb, 0x09, 0xc3, 0x92, 0x80, 0x7c, 0x47, 0xa2, 0xd5, 0xe7, 0xd1, 0x94, 0x79, 0xa2, 0x88}},
    {DefinitionFile::Columns,
     ".jco",
     {0xdd, 0x40, 0x2b, 0x07, 0x32, 0x5c, 0x7e, 0x4e, 0x9b, 0xcb, 0x3a, 0x78, 0x9d, 0xab, 0x8b, 0xb8}},
    {DefinitionFile::Rows,
     ".jro",
     {0x00, 0x31, 0xcb, 0xd1, 0x11, 0x38, 0x9d, 0x4e, 0x88, 0xb7, 0xae, 0xcf, 0xc8, 0x49, 0xa9, 0xf0}},
    {DefinitionFile::Scripts,
     ".jlu",
     {0x71, 0x6f, 0x42, 0x97, 0xaf, 0x4d, 0x24, 0x40, 0xa8, 0x9f, 0xce, 0x8b, 0xfd, 0xae, 0xcd, 0x08}},
    {DefinitionFile::Presets,
     ".jct",
     {0xf9, 0xc9, 0xe3, 0x60, 0xe3, 0x31, 0x18, 0x46, 0xbf, 0x43, 0x8d, 0x65, 0x62, 0xf2, 0xf2, 0xd6}},
};

// The result of the search is dereferenced as it is, so each `DefinitionFile` value needs its row
// in `kFiles`.
const FileRow& RowOf(DefinitionFile file) { return *std::ranges::find(kFiles, file, &FileRow::file); }

// The types a script can name directly and a custom type can have as a step. `None` and `MeaObj`
// are left out because their scripts need a row or a custom type as well; `ParallelAny` and
// `VerticalAny` are left out too, so a script for them is dropped on reading.
constexpr MeaType kLuaObjectTypes[] = {
    T::Point,
    T::Angle3,
    T::Angle4,
    T::Line,
    T::VLine,
    T::HLine,
    T::Line3P,
    T::VLine3P,
    T::HLine3P,
    T::LineMulti,
    T::Rect2,
    T::Rect3,
    T::Ellipse2P,
    T::Ellipse3P,
    T::Ellipse5P,
    T::Poly,
    T::Poly2,
    T::Parallel3,
    T::Parallel2,
    T::Parallel4,
    T::Vertical4,
    T::Vertical3,
    T::Arc,
    T::Circle1,
    T::Circle2,
    T::Circle3,
    T::Annulus,
    T::Annulus3,
    T::TwoCircle3,
    T::TwoCircle1,
    T::Curve1,
    T::Curve2,
    T::ProfileDegree,
    T::CircleHollowness,
    T::PolyHollowness,
    T::FlatnessRatio,
    T::Ncr1,
    T::Ncr2,
};

// The ids are stored in the files as `mtype` and are not contiguous: 7 and 8 are absent, so a
// script with column 7 counts as incomplete. The text keys are translated when a caption is asked
// for.
constexpr LuaColumn kLuaColumns[] = {
    {3, "ids_sheet3"},     {4, "ids_sheet4"},     {5, "ids_sheet5"},      {6, "ids_angle"},    {9, "ids_sheet9"},
    {10, "ids_width"},     {11, "ids_height"},    {12, "ids_ecce"},       {13, "ids_avgang"},  {14, "ids_avglength"},
    {15, "ids_starddev"},  {16, "ids_radius"},    {17, "ids_hollowness"}, {18, "ids_pdegree"}, {19, "ids_fratio"},
    {20, "ids_perimeter"}, {21, "ids_ttllength"},
};

// Used by two tables: in `kTypeNames` the text is the name of the type itself, in `kLabelGroups`
// it is the name of the group the type belongs to.
struct TypeName {
  MeaType type;
  const char* json;
};

// Searched in both directions, so types and names must each stay unique. A type missing here would
// be written as "NONE" and come back as `None`.
constexpr TypeName kTypeNames[] = {
    {T::None, "NONE"},
    {T::Point, "POINT"},
    {T::Angle3, "ANGLE3"},
    {T::Angle4, "ANGLE4"},
    {T::Line, "LINE"},
    {T::Rect2, "RECT2"},
    {T::Ellipse2P, "ELLIPSE2P"},
    {T::Poly, "POLY"},
    {T::Parallel2, "PARALLEL2"},
    {T::Vertical4, "VERTICAL4"},
    {T::Arc, "ARC"},
    {T::Circle1, "CIRCLE1"},
    {T::Circle2, "CIRCLE2"},
    {T::Circle3, "CIRCLE3"},
    {T::Annulus, "ANNULUS"},
    {T::Annulus3, "ANNULUS3"},
    {T::Vertical3, "VERTICAL3"},
    {T::VLine, "VLINE"},
    {T::HLine, "HLINE"},
    {T::TwoCircle3, "TWOCIRCLE3"},
    {T::TwoCircle1, "TWOCIRCLE1"},
    {T::Parallel4, "PARALLEL4"},
    {T::Curve1, "CURVE1"},
    {T::Curve2, "CURVE2"},
    {T::Line3P, "LINE3P"},
    {T::VLine3P, "VLINE3P"},
    {T::HLine3P, "HLINE3P"},
    {T::LineMulti, "LINEMULTI"},
    {T::Ellipse5P, "ELLIPSE5P"},
    {T::Ellipse3P, "ELLIPSE3P"},
    {T::Rect3, "RECT3"},
    {T::Poly2, "POLY2"},
    {T::ProfileDegree, "PROFILEDEGREE"},
    {T::CircleHollowness, "CIRCLEHOLLOWNESS"},
    {T::PolyHollowness, "POLYHOLLOWNESS"},
    {T::FlatnessRatio, "FLATNESSRATIO"},
    {T::ParallelAny, "PARALLELANY"},
    {T::Parallel3, "PARALLEL3"},
    {T::VerticalAny, "VERTICALANY"},
    {T::Ncr1, "NCR1"},
    {T::Ncr2, "NCR2"},
    {T::MeaObj, "MEAOBJ"},
};

/// The label groups and the object types each stands for.
constexpr TypeName kLabelGroups[] = {
    {T::Point, "point"},
    {T::Line, "line"},
    {T::HLine, "line"},
    {T::VLine, "line"},
    {T::Line3P, "line3p"},
    {T::HLine3P, "line3p"},
    {T::VLine3P, "line3p"},
    {T::LineMulti, "linemulti"},
    {T::Parallel3, "parallel3"},
    {T::Parallel2, "parallel2"},
    {T::Parallel4, "parallel4"},
    {T::ParallelAny, "parallelany"},
    {T::Vertical4, "vertical"},
    {T::Vertical3, "vertical"},
    {T::VerticalAny, "verticalany"},
    {T::Angle3, "angle3p"},
    {T::Angle4, "angle4p"},
    {T::Rect2, "rect"},
    {T::Rect3, "rect"},
    {T::Circle1, "circle"},
    {T::Circle2, "circle"},
    {T::Circle3, "circle"},
    {T::Arc, "arc"},
    {T::Annulus, "annulus"},
    {T::Annulus3, "annulus"},
    {T::TwoCircle3, "twocircle"},
    {T::TwoCircle1, "twocircle"},
    {T::Ellipse5P, "ellipse"},
    {T::Ellipse3P, "ellipse"},
    {T::Poly, "poly1"},
    {T::Poly2, "poly2"},
    {T::Curve1, "curve1"},
    {T::Curve2, "curve2"},
    {T::ProfileDegree, "profiledegree"},
    {T::FlatnessRatio, "flatnessratio"},
    {T::Ncr1, "ncr"},
    {T::Ncr2, "ncr"},
    {T::CircleHollowness, "circlehollowness"},
    {T::PolyHollowness, "polyhollowness"},
};

// The position is the numeric value of `ValueKind`: the writer indexes with the enum and the
// reader casts the index back, so the order must follow the enum. "angle", for instance, stands
// for value 2.
constexpr const char* kValueKindNames[] = {"real", "length", "angle", "area", "percent", "bool", "string"};

// Stands in a script for an empty link. It needs no special case on reading: `LinkIn` finds no
// record with this id and gives back an empty one.
constexpr const char* kNoLink = "null";

// A linear search that takes built-in arrays as well as containers, with an optional projection to
// the member to compare.
template <typename Range, typename Value, typename Projection = std::identity>
bool Contains(const Range& range, const Value& value, Projection projection = {}) {
  return std::ranges::find(range, value, projection) != std::end(range);
}

std::string Utf8(const QString& text) { return text.toStdString(); }
// Throws the library's type error when the value is not a string, which makes the whole file
// unreadable for `ParseDefinitionFile`.
QString FromUtf8(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// Writers.

Json ToJson(const LabelItem& item) { return {{"guid", item.scriptId}, {"enable", item.enabled}}; }

Json ToJson(const std::vector<LabelItem>& items) {
  // Starting from an explicit array makes an empty list come out as [] rather than null, which
  // `ReadLabelItems` would reject.
  Json array = Json::array();
  for (const LabelItem& item : items) array.push_back(ToJson(item));
  return array;
}

Json TypeList(const std::vector<MeaType>& types) {
  Json array = Json::array();
  for (const MeaType type : types) array.push_back(MeaTypeJsonName(type));
  return array;
}

// The group's types are not written; `CompleteLabelGroups` supplies them again from
// `kLabelGroups`.
Json ToJson(const LabelGroupSetting& setting) { return {{"type", setting.group}, {"label", ToJson(setting.labels)}}; }

Json ToJson(const CustomMeaType& type) {
  return {{"guid", type.id},
          {"name", Utf8(type.name)},
          {"vec", TypeList(type.steps)},
          {"label", ToJson(type.labels)},
          {"showsublabel", type.showSubLabels}};
}

Json ToJson(const ColumnType& column) { return {{"guid", column.id}, {"name", Utf8(column.name)}}; }
Json ToJson(const RowType& row) { return {{"guid", row.id}, {"name", Utf8(row.name)}}; }

std::string Link(const std::string& id) { return id.empty() ? kNoLink : id; }

// All three links are written whatever the target, the unused ones as `kNoLink`. The reader takes
// just those that fit the object type and the column.
Json ToJson(const ScriptDefinition& script) {
  const auto kind = static_cast<size_t>(script.kind);
  // A kind beyond the table is written as "real", the same value the reader falls back to.
  return {{"e", kind < std::size(kValueKindNames) ? kValueKindNames[kind] : "real"},
          {"guid", script.id},
          {"code", script.script},
          {"mtype", script.column},
          {"draw", MeaTypeJsonName(script.objectType)},
          {"cguid", Link(script.columnId)},
          {"mguid", Link(script.customTypeId)},
          {"rguid", Link(script.rowId)}};
}

Json ToJson(const ColumnPresetItem& item) {
  // Unlike the links of a script, an empty column id is written as an empty string and not as
  // `kNoLink`; `DropIncomplete` relies on that, as it tests for an empty id.
  return {{"mtype", item.column}, {"width", item.width}, {"visible", item.visible}, {"guid", item.columnId}};
}

Json ToJson(const ColumnPreset& preset) {
  Json items = Json::array();
  for (const ColumnPresetItem& item : preset.items) items.push_back(ToJson(item));
  return {{"name", Utf8(preset.name)}, {"vec", items}};
}

// Picks the `ToJson` overload by record type. No records give an empty array, which
// `BuildDefinitionFile` takes as nothing to save.
template <typename Record>
Json ArrayOf(const std::vector<Record>& records) {
  Json array = Json::array();
  for (const Record& record : records) array.push_back(ToJson(record));
  return array;
}

// Readers: they throw the library's errors on a missing key or a value of the wrong type.

MeaType TypeOf(const Json& value) {
  // An unknown name or a value that is not a string becomes `None` instead of an error, so that it
  // costs one record at the completeness check and not the whole file.
  return value.is_string() ? MeaTypeFromJsonName(value.get<std::string>()) : MeaType::None;
}

// Unknown names and values that are not strings count as `Real`, so an unfamiliar kind does not
// cost the script.
ValueKind ValueKindOf(const Json& value) {
  if (!value.is_string()) return ValueKind::Real;
  const std::string name = value.get<std::string>();
  const auto found = std::ranges::find(kValueKindNames, name, [](const char* text) { return std::string_view(text); });
  return found == std::end(kValueKindNames) ? ValueKind::Real
                                            : static_cast<ValueKind>(found - std::begin(kValueKindNames));
}

LabelItem ReadLabelItem(const Json& json) {
  return {.scriptId = json.at("guid").get<std::string>(), .enabled = json.at("enable").get<bool>()};
}

std::vector<LabelItem> ReadLabelItems(const Json& json) {
  // The library can also iterate over other values: null would pass as an empty list and an object
  // would hand out its member values. The check turns both into an error.
  if (!json.is_array()) throw Json::type_error::create(302, "type must be array", &json);
  std::vector<LabelItem> items;
  for (const Json& element : json) items.push_back(ReadLabelItem(element));
  return items;
}

LabelGroupSetting ReadLabelGroup(const Json& json) {
  return {.group = json.at("type").get<std::string>(), .labels = ReadLabelItems(json.at("label"))};
}

CustomMeaType ReadCustomType(const Json& json) {
  CustomMeaType type{.id = json.at("guid").get<std::string>(), .name = FromUtf8(json.at("name"))};
  const Json& steps = json.at("vec");
  if (!steps.is_array()) throw Json::type_error::create(302, "type must be array", &steps);
  // Unknown step names become `None` here, and `CustomTypeIsComplete` then drops the type as a
  // whole rather than leaving it with a step fewer.
  for (const Json& step : steps) type.steps.push_back(TypeOf(step));
  // The labels came later: a record without them, or with ones that cannot be read, keeps the defaults.
  if (const auto labels = json.find("label"); labels != json.end()) {
    // Caught here so that bad labels cost no more than the labels; further up, the error would
    // make `ParseDefinitionFile` refuse every type in the file.
    try {
      type.labels = ReadLabelItems(*labels);
      // Looked at after the labels were read, and only when there are any: a record without
      // readable labels keeps the default here too, whatever it says.
      if (const auto show = json.find("showsublabel"); show != json.end() && show->is_boolean()) {
        type.showSubLabels = show->get<bool>();
      }
    } catch (const Json::exception&) {
      type.labels.clear();
    }
  }
  return type;
}

ColumnType ReadColumn(const Json& json) {
  return {.id = json.at("guid").get<std::string>(), .name = FromUtf8(json.at("name"))};
}

RowType ReadRow(const Json& json) {
  return {.id = json.at("guid").get<std::string>(), .name = FromUtf8(json.at("name"))};
}

/// The id when it names a record of `records`, else empty.
template <typename Record>
std::string LinkIn(const std::vector<Record>& records, const std::string& id) {
  const bool found = std::ranges::any_of(records, [&](const Record& record) { return record.id == id; });
  return found ? id : std::string();
}

// `links` must already hold the custom types, columns and rows. A link to a record that is not
// there is emptied, and `ScriptIsComplete` drops the script afterwards.
ScriptDefinition ReadScript(const Json& json, const Definitions& links) {
  ScriptDefinition script{.kind = ValueKindOf(json.at("e")),
                          .id = json.at("guid").get<std::string>(),
                          .column = WholeNumber<int32_t>(json.at("mtype")),
                          .objectType = TypeOf(json.at("draw"))};
  // The object type decides which link counts: `MeaObj` needs a custom type, `None` a row, and
  // other types neither. Links that do not count stay empty even when the file has them, so that
  // `SameTarget` does not see a difference in them.
  if (script.objectType == MeaType::MeaObj) {
    script.customTypeId = LinkIn(links.customTypes, json.at("mguid").get<std::string>());
  } else if (script.objectType == MeaType::None) {
    script.rowId = LinkIn(links.rows, json.at("rguid").get<std::string>());
  }
  // A built-in column is fully named by its number; the column id is read just for
  // `kScriptUserColumn`.
  if (script.column == kScriptUserColumn) script.columnId = LinkIn(links.columns, json.at("cguid").get<std::string>());
  script.script = json.at("code").get<std::string>();
  return script;
}

ColumnPresetItem ReadPresetItem(const Json& json) {
  return {.column = WholeNumber<int32_t>(json.at("mtype")),
          .width = WholeNumber<int32_t>(json.at("width")),
          .visible = WholeNumber<int32_t>(json.at("visible")),
          .columnId = json.at("guid").get<std::string>()};
}

ColumnPreset ReadPreset(const Json& json) {
  ColumnPreset preset{.name = FromUtf8(json.at("name"))};
  const Json& items = json.at("vec");
  if (!items.is_array()) throw Json::type_error::create(302, "type must be array", &items);
  for (const Json& item : items) preset.items.push_back(ReadPresetItem(item));
  return preset;
}

// The records are gathered in a vector of their own, so an element that throws leaves the caller's
// list as it was.
template <typename Record, typename Read>
std::vector<Record> ReadArray(const Json& array, Read read) {
  if (!array.is_array()) throw Json::type_error::create(302, "type must be array", &array);
  std::vector<Record> records;
  for (const Json& element : array) records.push_back(read(element));
  return records;
}

// What stays after reading: records that cannot serve are dropped, the others keep their order.

bool IsLuaColumn(int32_t column) { return Contains(kLuaColumns, column, &LuaColumn::id); }

// Tells whether a script has an id, a text, a column and a target. With column 16 and `Circle1` it
// is complete; with `kScriptUserColumn` and no column id, or with `MeaObj` and no custom type id,
// it is not. Reading and `DropOrphanScripts` both rely on this after emptying dead links.
bool ScriptIsComplete(const ScriptDefinition& script) {
  if (script.id.empty() || script.script.empty()) return false;
  if (script.column != kScriptUserColumn ? !IsLuaColumn(script.column) : script.columnId.empty()) return false;
  if (script.objectType == MeaType::MeaObj) return !script.customTypeId.empty();
  if (script.objectType == MeaType::None) return !script.rowId.empty();
  return IsLuaObjectType(script.objectType);
}

bool CustomTypeIsComplete(const CustomMeaType& type) {
  // A step that is not an object type of its own would make the type's tool hand over to itself without end.
  return !type.id.empty() && !type.name.isEmpty() && !type.steps.empty() &&
         std::ranges::all_of(type.steps, IsLuaObjectType);
}

// Drops items with a negative width and items from column 129 up that name no column id. An item
// with width 0 stays, as does column 16 without an id, while column 129 without an id goes.
// Whether the id names an existing column is not checked here.
void DropIncomplete(ColumnPreset& preset) {
  std::erase_if(preset.items, [](const ColumnPresetItem& item) {
    return item.width < 0 || (item.column >= 129 && item.columnId.empty());
  });
}

/// The JSON array of a file's content, or none when the content is not a file of that kind.
std::optional<Json> ArrayOfFile(DefinitionFile file, QByteArrayView content) {
  const std::array<uint8_t, 16>& kind = RowOf(file).kind;
  // The content has to be longer than the 16 bytes: a bare GUID is refused, and the comparison
  // never reads past the end.
  if (content.size() <= static_cast<qsizetype>(kind.size()) ||
      std::memcmp(content.data(), kind.data(), kind.size()) != 0) {
    return std::nullopt;
  }
  QByteArrayView text = content.sliced(kind.size());
  // The text ends at the first zero byte and what follows is ignored. If that byte comes right
  // after the GUID, the text is empty and the parser throws.
  if (const qsizetype end = text.indexOf('\0'); end >= 0) text = text.first(end);
  return Json::parse(text.begin(), text.end());
}

// Some prefixes contain zero bytes, and the one for `Rows` even starts with one. The string is
// therefore built from the iterator range, and the result must be handled by its length, not as a
// C string.
std::string Dump(DefinitionFile file, const Json& array) {
  const std::array<uint8_t, 16>& kind = RowOf(file).kind;
  // Texts come from QString and are valid UTF-8; replacing stands guard so that writing can never throw.
  return std::string(kind.begin(), kind.end()) + array.dump(4, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// This and the three searches below return a pointer into the list, or null when no record has the
// id. The pointer is good until that list is changed.
const CustomMeaType* Definitions::FindCustomType(std::string_view id) const {
  const auto found = std::ranges::find(customTypes, id, &CustomMeaType::id);
  return found == customTypes.end() ? nullptr : &*found;
}

const ColumnType* Definitions::FindColumn(std::string_view id) const {
  const auto found = std::ranges::find(columns, id, &ColumnType::id);
  return found == columns.end() ? nullptr : &*found;
}

const RowType* Definitions::FindRow(std::string_view id) const {
  const auto found = std::ranges::find(rows, id, &RowType::id);
  return found == rows.end() ? nullptr : &*found;
}

const ScriptDefinition* Definitions::FindScript(std::string_view id) const {
  const auto found = std::ranges::find(scripts, id, &ScriptDefinition::id);
  return found == scripts.end() ? nullptr : &*found;
}

const char* DefinitionFileExtension(DefinitionFile file) { return RowOf(file).extension; }

// Gives empty bytes when there is nothing to save; otherwise the result holds at least the GUID
// and one record, so empty can stand for "no file".
QByteArray BuildDefinitionFile(DefinitionFile file, const Definitions& definitions) {
  Json array;
  switch (file) {
    case DefinitionFile::LabelGroups:
      // `CompleteLabelGroups` adds groups without labels, so the number of groups says nothing;
      // the file is worth writing once one group has a label.
      if (std::ranges::all_of(definitions.labelGroups, [](const auto& group) { return group.labels.empty(); })) {
        return {};
      }
      array = ArrayOf(definitions.labelGroups);
      break;
    case DefinitionFile::CustomTypes: array = ArrayOf(definitions.customTypes); break;
    case DefinitionFile::Columns: array = ArrayOf(definitions.columns); break;
    case DefinitionFile::Rows: {
      // Statistic rows are built in and do not belong in the user's file, so they are taken out of
      // a copy. A list that holds nothing else gives no file.
      std::vector<RowType> rows = definitions.rows;
      std::erase_if(rows, [](const RowType& row) { return IsStatisticRowGuid(row.id); });
      array = ArrayOf(rows);
      break;
    }
    case DefinitionFile::Scripts: array = ArrayOf(definitions.scripts); break;
    case DefinitionFile::Presets: array = ArrayOf(definitions.presets); break;
  }
  if (array.empty()) return {};
  return QByteArray::fromStdString(Dump(file, array));
}

// Replaces the one list that belongs to `file` and returns true. On false nothing in `into` has
// changed, because the list is assigned after every record was read. Records that are readable but
// incomplete are left out silently and do not make the result false.
bool ParseDefinitionFile(DefinitionFile file, QByteArrayView content, Definitions& into) {
  try {
    const std::optional<Json> array = ArrayOfFile(file, content);
    if (!array) return false;
    switch (file) {
      case DefinitionFile::LabelGroups:
        into.labelGroups = ReadArray<LabelGroupSetting>(*array, ReadLabelGroup);
        return true;
      case DefinitionFile::CustomTypes:
        into.customTypes = ReadArray<CustomMeaType>(*array, ReadCustomType);
        std::erase_if(into.customTypes, [](const CustomMeaType& type) { return !CustomTypeIsComplete(type); });
        return true;
      case DefinitionFile::Columns:
        into.columns = ReadArray<ColumnType>(*array, ReadColumn);
        std::erase_if(into.columns,
                      [](const ColumnType& column) { return column.id.empty() || column.name.isEmpty(); });
        return true;
      case DefinitionFile::Rows:
        into.rows = ReadArray<RowType>(*array, ReadRow);
        // Rows with the id of a statistic row are refused here as well, so a file cannot redefine
        // a built-in one.
        std::erase_if(into.rows, [](const RowType& row) {
          return row.id.empty() || row.name.isEmpty() || IsStatisticRowGuid(row.id);
        });
        return true;
      case DefinitionFile::Scripts:
        // Passes the definitions being filled as the source of links: against empty lists, scripts
        // for custom types, rows and user columns would all be dropped.
        into.scripts =
            ReadArray<ScriptDefinition>(*array, [&into](const Json& json) { return ReadScript(json, into); });
        std::erase_if(into.scripts, [](const ScriptDefinition& script) { return !ScriptIsComplete(script); });
        return true;
      case DefinitionFile::Presets:
        into.presets = ReadArray<ColumnPreset>(*array, ReadPreset);
        // The items go first, since this can leave a preset empty: one whose single item has width
        // -1 ends up without items and is dropped just below.
        for (ColumnPreset& preset : into.presets) DropIncomplete(preset);
        std::erase_if(into.presets,
                      [](const ColumnPreset& preset) { return preset.name.isEmpty() || preset.items.empty(); });
        return true;
    }
  } catch (const Json::exception&) {
    // A syntax error, a missing key, a value of the wrong type or malformed UTF-8: nothing of the file is taken.
  }
  return false;
}

// To be called after custom types, columns or rows were removed. Links to missing records are
// emptied, which makes their scripts incomplete; those are erased, and then the labels that named
// them. Deleting a user column thus removes its scripts and their labels in one call.
void DropOrphanScripts(Definitions& definitions) {
  for (ScriptDefinition& script : definitions.scripts) {
    if (!script.customTypeId.empty() && !definitions.FindCustomType(script.customTypeId)) script.customTypeId.clear();
    if (!script.columnId.empty() && !definitions.FindColumn(script.columnId)) script.columnId.clear();
    if (!script.rowId.empty() && !definitions.FindRow(script.rowId)) script.rowId.clear();
  }
  std::erase_if(definitions.scripts, [](const ScriptDefinition& script) { return !ScriptIsComplete(script); });
  // Has to come last, as it looks up the label ids among the scripts that are left.
  ResolveLabelReferences(definitions);
}

// Adds the groups that are missing and fills in their types, keeping the labels already there;
// calling it again changes nothing. Rows with the same name share a group: "line" collects `Line`,
// `HLine` and `VLine`.
void CompleteLabelGroups(Definitions& definitions) {
  for (const TypeName& row : kLabelGroups) {
    auto group = std::ranges::find(definitions.labelGroups, std::string_view(row.json), &LabelGroupSetting::group);
    if (group == definitions.labelGroups.end()) {
      definitions.labelGroups.push_back({.group = row.json});
      // The iterator is taken anew because `push_back` may have moved the list.
      group = std::prev(definitions.labelGroups.end());
    }
    if (!Contains(group->types, row.type)) group->types.push_back(row.type);
  }
}

// Drops labels whose script is gone or, in a group, is for a type outside it: a script for `Arc`
// cannot stay in "circle". A group whose types are not filled in yet would lose all its labels.
void ResolveLabelReferences(Definitions& definitions) {
  for (LabelGroupSetting& group : definitions.labelGroups) {
    std::erase_if(group.labels, [&](const LabelItem& item) {
      const ScriptDefinition* script = definitions.FindScript(item.scriptId);
      return !script || !Contains(group.types, script->objectType);
    });
  }
  for (CustomMeaType& type : definitions.customTypes) {
    std::erase_if(type.labels, [&](const LabelItem& item) {
      // The name label has no script behind it and would otherwise be dropped as a dead reference.
      if (item.scriptId == kNameLabelKey) return false;
      const ScriptDefinition* script = definitions.FindScript(item.scriptId);
      return !script || (script->column == kScriptUserColumn && script->columnId.empty());
    });
  }
}

// Compares where the result goes, not the id, the kind of value or the text, so two different
// scripts can have the same target.
bool SameTarget(const ScriptDefinition& a, const ScriptDefinition& b) {
  return a.column == b.column && a.objectType == b.objectType && a.columnId == b.columnId &&
         a.customTypeId == b.customTypeId && a.rowId == b.rowId;
}

// Empty when the column is unknown; the functions that build label options leave such scripts out.
QString ScriptCaption(const ScriptDefinition& script, const Definitions& definitions) {
  if (script.column == kScriptUserColumn) {
    const ColumnType* column = definitions.FindColumn(script.columnId);
    return column ? column->name : QString();
  }
  const auto builtIn = std::ranges::find(kLuaColumns, script.column, &LuaColumn::id);
  return builtIn == std::end(kLuaColumns) ? QString() : Tr(builtIn->textKey);
}

// The ids of the ticked scripts for exactly this type, in the order of the scripts and not of the
// labels. A type outside every group, such as `MeaObj`, gets none.
std::vector<std::string> DefaultScriptKeys(MeaType type, const Definitions& definitions) {
  const auto group = std::ranges::find_if(definitions.labelGroups,
                                          [type](const LabelGroupSetting& g) { return Contains(g.types, type); });
  std::vector<std::string> keys;
  if (group == definitions.labelGroups.end()) return keys;
  for (const ScriptDefinition& script : definitions.scripts) {
    if (script.objectType != type) continue;
    const auto item = std::ranges::find(group->labels, script.id, &LabelItem::scriptId);
    if (item != group->labels.end() && item->enabled) keys.push_back(script.id);
  }
  return keys;
}

namespace {

// A key without an item counts as not ticked, so a newly added script starts switched off.
bool IsTicked(const std::vector<LabelItem>& items, std::string_view key) {
  const auto item = std::ranges::find(items, key, &LabelItem::scriptId);
  return item != items.end() && item->enabled;
}

}  // namespace

// Offers every script that fits a type of the group, ticked or not; an unknown group gives no
// options. Row scripts are skipped, as they belong to no object.
std::vector<LabelOption> LabelGroupOptions(const Definitions& definitions, std::string_view group) {
  const auto setting = std::ranges::find(definitions.labelGroups, group, &LabelGroupSetting::group);
  std::vector<LabelOption> options;
  if (setting == definitions.labelGroups.end()) return options;
  for (const ScriptDefinition& script : definitions.scripts) {
    if (script.objectType == MeaType::None || !Contains(setting->types, script.objectType)) continue;
    const QString caption = ScriptCaption(script, definitions);
    // The key is what the tick is stored under, so an id is offered once even if two scripts share
    // it.
    if (caption.isEmpty() || Contains(options, script.id, &LabelOption::key)) continue;
    options.push_back({.key = script.id, .caption = caption, .enabled = IsTicked(setting->labels, script.id)});
  }
  return options;
}

// The name comes first and is offered even when the type has no scripts, so the list is never
// empty.
std::vector<LabelOption> CustomTypeLabelOptions(const Definitions& definitions, const CustomMeaType& type) {
  std::vector<LabelOption> options{
      {.key = kNameLabelKey, .caption = Tr("ids_name"), .enabled = IsTicked(type.labels, kNameLabelKey)}};
  for (const ScriptDefinition& script : definitions.scripts) {
    if (script.objectType != MeaType::MeaObj || script.customTypeId != type.id) continue;
    const QString caption = ScriptCaption(script, definitions);
    if (caption.isEmpty()) continue;
    options.push_back({.key = script.id, .caption = caption, .enabled = IsTicked(type.labels, script.id)});
  }
  return options;
}

// The way back from the options to what is stored. Unticked options are kept with `enabled` false,
// so a group with all its options off still has labels and is still written.
std::vector<LabelItem> LabelItemsOf(const std::vector<LabelOption>& options) {
  std::vector<LabelItem> items;
  items.reserve(options.size());
  for (const LabelOption& option : options) items.push_back({.scriptId = option.key, .enabled = option.enabled});
  return items;
}

// Without braces, the same form as the keys in `kStatisticRows`; ids are compared as plain text,
// so the form matters.
std::string NewDefinitionId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The spans point at constant tables and stay valid for the whole run.
std::span<const MeaType> LuaObjectTypes() { return kLuaObjectTypes; }
bool IsLuaObjectType(MeaType type) { return Contains(kLuaObjectTypes, type); }
std::span<const LuaColumn> LuaColumnIds() { return kLuaColumns; }

const char* MeaTypeJsonName(MeaType type) {
  const auto found = std::ranges::find(kTypeNames, type, &TypeName::type);
  return found == std::end(kTypeNames) ? "NONE" : found->json;
}

// The comparison is exact, case included: "POINT" is found, while "point", the name of a label
// group, gives `None`.
MeaType MeaTypeFromJsonName(std::string_view name) {
  const auto found =
      std::ranges::find(kTypeNames, name, [](const TypeName& row) { return std::string_view(row.json); });
  return found == std::end(kTypeNames) ? MeaType::None : found->type;
}

// These keys are reserved: a user's row with one of them is neither read nor written.
const std::array<StatisticRowInfo, 6> kStatisticRows{{
    {StatisticRow::Count, "d03e285c-b110-44b0-b434-d05b24832546", "ids_count"},
    {StatisticRow::Mean, "90b9e544-33fa-4be6-9a79-63098687fa88", "ids_mean"},
    {StatisticRow::Maximum, "cdf723dc-2708-47a8-8984-bbbefc1d9f22", "ids_max"},
    {StatisticRow::Minimum, "7b6ece56-a36c-405a-8187-4b28217d3969", "ids_min"},
    {StatisticRow::StdDev, "33b6c512-a57c-4175-832f-992eb2e25234", "ids_starddev"},
    {StatisticRow::SampleStdDev, "d310811c-a204-46aa-bfa1-ad206415bd74", "ids_samstarddev"},
}};

bool IsStatisticRowGuid(std::string_view id) {
  return Contains(kStatisticRows, id, [](const StatisticRowInfo& row) { return std::string_view(row.key); });
}

std::string ScriptTextFromFile(QByteArrayView bytes) {
  // `Stateless` makes a sequence cut off at the end an error; otherwise the decoder would hold it
  // back and wait for more bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens on the conversion to `QString`, so the type must be spelled out and the error
  // asked for afterwards.
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text.toStdString();
  // Latin-1 gives every byte a character, so this cannot fail. A lone byte 0xE9 is not valid
  // UTF-8, is read as "é" here and comes out as the two bytes 0xC3 0xA9.
  return QString::fromLatin1(bytes).toStdString();
}

}  // namespace skylarq
