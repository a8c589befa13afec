/*
 * Shows the metadata fields of the page's own store and writes edits straight into that copy. Each
 * Row points at the enabled flag and value inside store_, and rows_ runs parallel to the lines of
 * the list, so a line's index finds its field. Edits reach Keep, which hands the saving of the
 * whole store to WriteChange. Adding or removing a keyword may move the fields, so it must be
 * followed by Commit, which rebuilds the rows.
 */
#include "viewer/files/metadata_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "viewer/base/oem_config.h"
#include "viewer/files/keyword_dialogs.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"

namespace skylarq {
namespace {

enum Column { kKeyword, kExifName, kEnabled, kValue, kDescription };

constexpr int kValueColumnCharacters = 24;

QString Bracketed(const QString& text) { return '[' + text + ']'; }

}  // namespace

MetadataPage::MetadataPage(QWidget* parent) : QWidget(parent), list_(new QTreeWidget) {
  list_->setHeaderLabels({Tr("ids_fits"), Tr("ids_exif"), Tr("ids_en"), Tr("ids_value"), Tr("ids_desc")});
  list_->setRootIsDecorated(false);
  list_->setColumnHidden(kKeyword, !AstronomyMode());
  FillList();
  for (const Column column : {kKeyword, kExifName, kEnabled, kDescription}) list_->resizeColumnToContents(column);
  list_->setColumnWidth(kValue, kValueColumnCharacters * fontMetrics().averageCharWidth());

  auto* hint = new QLabel(Tr(AstronomyMode() ? "ids_metadescascom" : "ids_metadescmicro"));
  hint->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(hint);

  // Runs for a new value text as well as for a toggled box; the flag is then just written again
  // with the same state.
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    *rows_.at(static_cast<size_t>(list_->indexOfTopLevelItem(item))).enabled =
        item->checkState(kEnabled) == Qt::Checked;
    Keep();
  });
  connect(list_, &QTreeWidget::doubleClicked, this, [this](const QModelIndex& index) {
    // A double-click on the check box column does not edit, except on the line that adds a
    // keyword, which has no box. That line's index equals the size of rows_.
    if (index.column() != kEnabled || index.row() == std::ssize(rows_)) EditRow(index.row());
  });
  const auto addKey = [this](Qt::Key key, void (MetadataPage::*act)(int)) {
    const auto run = [this, act] { (this->*act)(list_->currentIndex().row()); };
    // Works only while the list itself has the focus. Without a current line the row is -1, which
    // both actions turn away.
    new QShortcut(key, list_, run, Qt::WidgetShortcut);
  };
  addKey(Qt::Key_F2, &MetadataPage::EditRow);
  addKey(Qt::Key_Delete, &MetadataPage::DeleteRow);
}

void MetadataPage::FillList() {
  list_->clear();
  rows_.clear();
  for (MetadataField& field : store_.Builtins()) {
    if (!field.IsOffered()) continue;
    const QString description = field.label ? Tr(field.label) : QString();
    AddRow({description, field.type, &field.enabled, &field.value}, field.fitsKeyword, field.exifName, description);
  }
  if (!AstronomyMode()) return;
  for (CustomMetadataField& field : store_.CustomFields()) {
    AddRow({field.name, field.type, &field.enabled, &field.value}, field.name, {}, {});
  }
  list_->addTopLevelItem(new QTreeWidgetItem({Bracketed(Tr("ids_add")), {}, {}, {}, Tr("ids_fitsadd")}));
}

void MetadataPage::AddRow(const Row& row, const QString& keyword, const QString& exifName, const QString& description) {
  const bool isAutomatic = row.type == FieldType::Automatic;
  auto* item =
      new QTreeWidgetItem({keyword, exifName, {}, isAutomatic ? Bracketed(Tr("ids_auto")) : *row.value, description});
  // The item is completed before it joins the list, so a refill does not set off itemChanged,
  // whose handler would look for a row and record a change.
  item->setCheckState(kEnabled, *row.enabled ? Qt::Checked : Qt::Unchecked);
  rows_.push_back(row);
  list_->addTopLevelItem(item);
}

void MetadataPage::Keep() {
  // The page's copy of the fields is saved whole, as it stands when the sheet applies.
  WriteChange(*this, &store_, false, [this] { store_.Save(); });
}

// Keeps the change, then refills the list, which loses the selection; hence the line to select is
// passed in.
void MetadataPage::Commit(int currentRow) {
  Keep();
  FillList();
  list_->setCurrentItem(list_->topLevelItem(currentRow));
}

void MetadataPage::EditRow(int index) {
  if (index < 0) return;
  if (index == std::ssize(rows_)) {
    // With 12 rows the adding line has index 12. The new keyword makes it 13, so index + 1 selects
    // the adding line again, ready for the next one.
    if (AskAndAddKeyword(this, store_)) Commit(index + 1);
    return;
  }
  const Row& row = rows_[static_cast<size_t>(index)];
  // Automatic fields show a bracketed placeholder in place of a value, so there is nothing to
  // edit.
  if (row.type == FieldType::Automatic) return;
  if (const std::optional<QString> value = AskFieldValue(this, row.name, row.type, *row.value)) {
    *row.value = *value;
    list_->topLevelItem(index)->setText(kValue, *value);  // which keeps the store
  }
}

void MetadataPage::DeleteRow(int index) {
  const ptrdiff_t custom = index - std::ssize(store_.Builtins());
  // The adding line has no row and is stopped by the size test. The user is asked only after both
  // tests have passed.
  if (custom < 0 || index >= std::ssize(rows_) || !Confirm(Tr("ids_deleteitem"))) return;
  store_.RemoveCustomField(static_cast<size_t>(custom));
  Commit(index - 1);
}

}  // namespace skylarq
