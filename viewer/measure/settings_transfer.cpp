#include "viewer/measure/settings_transfer.h"

#include <algorithm>

#include "viewer/calibration/digest_file.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/current_results.h"
#include "viewer/measure/model/definition_store.h"
#include "viewer/measure/model/settings_bundle.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

using Part = QByteArray SettingsBundle::*;
/// The parts in the order they are read: the scripts refer to the rows, types and columns before them.
constexpr std::array<std::pair<DefinitionFile, Part>, 5> kParts{{
    {DefinitionFile::Rows, &SettingsBundle::rowTypes},
    {DefinitionFile::CustomTypes, &SettingsBundle::measureTypes},
    {DefinitionFile::Columns, &SettingsBundle::columnTypes},
    {DefinitionFile::Scripts, &SettingsBundle::scripts},
    {DefinitionFile::Presets, &SettingsBundle::presets},
}};
constexpr std::array kBundleFiles{DefinitionFile::Rows, DefinitionFile::CustomTypes, DefinitionFile::Columns,
                                  DefinitionFile::Scripts, DefinitionFile::Presets};

/// Compiled chunks start with the escape character; only source text runs, and only in the sandbox.
constexpr char kCompiledChunkMark = '\x1b';

bool IsCompiled(const ScriptDefinition& script) {
  return !script.script.empty() && script.script.front() == kCompiledChunkMark;
}

}  // namespace

bool ExportMeasureSettings(const DefinitionStore& store, const QString& path, const ColumnLayout& columns) {
  SettingsBundle bundle{.columns = TablesOfLayout(columns, UserColumnIds(store.Get()))};
  for (const auto& [file, part] : kParts) bundle.*part = BuildDefinitionFile(file, store.Get());
  if (WriteFileAtomically(path, WriteSettingsBundle(bundle))) return true;
  ShowWarning(Tr("ids_bundlenotsaved", path));
  return false;
}

bool ImportMeasureSettings(DefinitionStore& store, const QString& path) {
  const auto refuse = [&path](const char* why) {
    ShowWarning(Tr("ids_bundlerefused", path) + '\n' + Tr(why));
    return false;
  };
  const std::optional<QByteArray> file = ReadWholeFile(path);
  if (!file) return refuse("ids_bundledamaged");
  // Every part is read before anything is kept, so that a damaged one leaves the set-up as it was.
  const BundleReadResult head = ReadSettingsBundle(*file);
  if (!head.bundle) {
    // A file of another kind, or of a later version, is no damaged one: the user may still have it whole.
    return refuse(head.refusal == BundleRefusal::NotABundle ? "ids_bundlenotone"
                  : head.refusal == BundleRefusal::Columns  ? "ids_bundlecolumns"
                                                            : "ids_bundledamaged");
  }
  Definitions next = store.Get();
  for (const auto& [kind, part] : kParts) {
    Definitions read;
    CopyLists(next, read, kBundleFiles);
    const QByteArray& bytes = (*head.bundle).*part;
    if (bytes.isEmpty()) {
      // A list that was not there is not there now either.
      CopyLists(Definitions{}, next, std::array{kind});
      continue;
    }
    if (!ParseDefinitionFile(kind, bytes, read)) return refuse("ids_bundledamaged");
    CopyLists(read, next, std::array{kind});
  }
  if (std::ranges::any_of(next.scripts, IsCompiled)) return refuse("ids_bundlebytecode");
  // The user columns the order names must be those the bundle brought; those it does not name follow.
  const std::vector<std::string> userColumns = UserColumnIds(next);
  const std::optional<ColumnLayout> named = LayoutOfTables(head.bundle->columns, userColumns);
  const std::optional<ColumnLayout> columns =
      named ? ValidateColumnLayout(FitUserColumns(*named, userColumns, false), userColumns) : std::nullopt;
  if (!columns) return refuse("ids_bundlecolumns");
  // The layout is kept first, so that the lists that follow the store's change show the bundle's columns.
  const ColumnLayout before = CurrentColumnLayout(store.Get());
  SaveColumnLayout(*columns);
  if (store.Bring(next, kBundleFiles)) return true;
  // The store has told why it refused.
  SaveColumnLayout(before);
  return false;
}

}  // namespace skylarq
