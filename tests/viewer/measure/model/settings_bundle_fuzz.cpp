/*
 * Feeds edited copies of a valid settings bundle to the reader and stops when a promise of the
 * reader or writer is broken. An accepted file must survive being written and read again; its
 * lists are then parsed into one set of definitions, whose user columns serve to lay out the
 * bundle's column tables. That last part checks no result and has only to run to its end.
 */
#include "tests/viewer/support/fuzz_edits.h"
#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/settings_bundle.h"

namespace skylarq {
namespace {

/// The bytes that name the file's kind.
constexpr qsizetype kKindSize = 16;

/// A bundle of one record in each list, and a user column shown among the built-in ones.
QByteArray Seed() {
  Definitions d;
  d.customTypes = {{.id = "t1", .name = "LC", .steps = {MeaType::Line, MeaType::Circle1}}};
  d.columns = {{.id = "c1", .name = QString::fromUtf8("µ")}};
  d.rows = {{.id = "r1", .name = "Sum"}};
  d.scripts = {{.id = "s1", .script = "return 1", .objectType = MeaType::Line, .columnId = "c1"}};
  d.presets = {{.name = "P", .items = {{0, 40, 1, ""}, {1, 60, 1, ""}}}};
  const std::vector<std::string> userColumns{"c1"};
  ColumnLayout layout = FitUserColumns(BuiltInColumnLayout(), userColumns, true);
  const SettingsBundle bundle{.measureTypes = BuildDefinitionFile(DefinitionFile::CustomTypes, d),
                              .columnTypes = BuildDefinitionFile(DefinitionFile::Columns, d),
                              .rowTypes = BuildDefinitionFile(DefinitionFile::Rows, d),
                              .scripts = BuildDefinitionFile(DefinitionFile::Scripts, d),
                              .presets = BuildDefinitionFile(DefinitionFile::Presets, d),
                              .columns = TablesOfLayout(layout, userColumns)};
  QByteArray file = WriteSettingsBundle(bundle);
  // A seed that did not read back whole would leave the fuzzing to start from a file the reader
  // refuses.
  Require(ReadSettingsBundle(file).bundle == bundle);
  return file;
}

}  // namespace
}  // namespace skylarq

void skylarq::FuzzInput(orvex::ByteReader& input) {
  static const QByteArray seed = Seed();
  const BundleReadResult read = ReadSettingsBundle(FuzzedFile({seed}, input, seed.left(kKindSize)));
  Require(read.bundle.has_value() == (read.refusal == BundleRefusal::None));
  if (!read.bundle) return;
  // Bundles are compared, not bytes, so an accepted file need not match the writer's spelling. A
  // rewrite that was refused would give no bundle and fail here as well.
  Require(ReadSettingsBundle(WriteSettingsBundle(*read.bundle)).bundle == read.bundle);

  // The lists it carries are read in the order the import takes them, and its columns laid out over their columns.
  const SettingsBundle& bundle = *read.bundle;
  const std::pair<DefinitionFile, const QByteArray*> parts[] = {{DefinitionFile::Rows, &bundle.rowTypes},
                                                                {DefinitionFile::CustomTypes, &bundle.measureTypes},
                                                                {DefinitionFile::Columns, &bundle.columnTypes},
                                                                {DefinitionFile::Scripts, &bundle.scripts},
                                                                {DefinitionFile::Presets, &bundle.presets}};
  Definitions next;
  for (const auto& [kind, bytes] : parts) {
    // An empty list is passed over. One that does not parse ends the run without a failure,
    // because the bundle reader hands its lists on as bytes and does not vouch for what they hold.
    if (!bytes->isEmpty() && !ParseDefinitionFile(kind, *bytes, next)) return;
  }
  std::vector<std::string> userColumns;
  userColumns.reserve(next.columns.size());
  for (const ColumnType& column : next.columns) userColumns.push_back(column.id);
  if (const std::optional<ColumnLayout> named = LayoutOfTables(bundle.columns, userColumns)) {
    ValidateColumnLayout(FitUserColumns(*named, userColumns, false), userColumns);
  }
}
