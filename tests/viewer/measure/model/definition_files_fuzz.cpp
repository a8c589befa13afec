#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/measure/model/column_presets.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/settings_bundle.h"

namespace skylarq {
namespace {

/// The id of the kind that each file begins with.
constexpr qsizetype kKindSize = 16;

/// A record or more in every list, linked as the dialogs link them.
Definitions Sample() {
  Definitions d;
  d.customTypes = {{.id = "t1", .name = "LC", .steps = {MeaType::Line, MeaType::Circle1}}};
  d.columns = {{.id = "c1", .name = QString::fromUtf8("Zweifach µ")}};
  d.rows = {{.id = "r1", .name = "Sum"}};
  d.scripts = {
      {.kind = ValueKind::Length,
       .id = "s1",
       .script = "function main(o,u) return o[1].length * 2 end",
       .objectType = MeaType::Line,
       .columnId = "c1"},
      {.id = "s2",
       .script = "function main(o) return #o end",
       .column = 4,
       .objectType = MeaType::MeaObj,
       .customTypeId = "t1"},
      {.id = "s3", .script = "return 1", .objectType = MeaType::None, .columnId = "c1", .rowId = "r1"},
  };
  d.labelGroups = {{.group = "line", .labels = {{"s1", true}}}};
  d.presets = {{.name = "Short", .items = {{0, 40, 1, ""}, {1, 60, 1, ""}, {kPresetUserColumn, 80, 1, "c1"}}}};
  return d;
}

/// Reads the six files in their order and completes the label groups, as start-up does.
std::optional<Definitions> ReadAll(const std::array<QByteArray, kDefinitionFiles.size()>& files) {
  Definitions read;
  for (DefinitionFile file : kDefinitionFiles) {
    const QByteArray& content = files[static_cast<size_t>(file)];
    if (!content.isEmpty() && !ParseDefinitionFile(file, content, read)) return std::nullopt;
  }
  CompleteLabelGroups(read);
  ResolveLabelReferences(read);
  // Groups without a label item are not stored, and come back in the table's order; those the table does not know
  // keep none.
  std::erase_if(read.labelGroups, [](const LabelGroupSetting& group) { return group.types.empty(); });
  std::ranges::sort(read.labelGroups, {}, &LabelGroupSetting::group);
  return read;
}

std::array<QByteArray, kDefinitionFiles.size()> FilesOf(const Definitions& definitions) {
  std::array<QByteArray, kDefinitionFiles.size()> files;
  for (DefinitionFile file : kDefinitionFiles)
    files[static_cast<size_t>(file)] = BuildDefinitionFile(file, definitions);
  return files;
}

/// The columns of the set-up's preset, laid out, as the result list takes them.
void LayOut(const Definitions& definitions) {
  std::vector<std::string> userColumns;
  userColumns.reserve(definitions.columns.size());
  for (const ColumnType& column : definitions.columns) userColumns.push_back(column.id);
  for (const ColumnPreset& preset : definitions.presets) {
    if (const std::optional<ColumnLayout> layout = LayoutOfPreset(preset, definitions)) {
      Require(ValidateColumnLayout(*layout, userColumns).has_value());
      PresetOfLayout(preset.name, *layout, definitions);
    }
  }
}

}  // namespace
}  // namespace skylarq

/// The first byte picks the file that the rest of the input stands for; the other files are the sample's.
void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const Definitions sample = Sample();
  static const auto sampleFiles = FilesOf(sample);
  const auto chosen = static_cast<size_t>(input.U8() % kDefinitionFiles.size());
  auto files = sampleFiles;
  files[chosen] = FuzzedFile({sampleFiles[chosen]}, input, sampleFiles[chosen].left(kKindSize));
  const std::optional<Definitions> read = ReadAll(files);
  if (!read) return;
  LayOut(*read);
  // Whatever reads is written to files that read back the same.
  const std::optional<Definitions> again = ReadAll(FilesOf(*read));
  Require(again && *again == *read);
}
