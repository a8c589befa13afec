#pragma once

#include <QWidget>

#include "viewer/formats/metadata_fields.h"

class QTreeWidget;

namespace skylarq {

/// The preference page on which the user switches metadata fields, gives them values and adds FITS keywords.
class MetadataPage : public QWidget {
 public:
  explicit MetadataPage(QWidget* parent);

 private:
  /// What a line of the list edits, inside the store. The last line in astronomy, which adds a keyword, has none.
  struct Row {
    QString name;
    FieldType type;
    bool* enabled;
    QString* value;
  };

  void FillList();
  void AddRow(const Row& row, const QString& keyword, const QString& exifName, const QString& description);
  /// Saves the page's copy of the fields, or has the sheet save it when it applies.
  void Keep();
  void Commit(int currentRow);
  void EditRow(int index);
  void DeleteRow(int index);

  MetadataFieldStore store_ = MetadataFieldStore::Load();
  std::vector<Row> rows_;
  QTreeWidget* list_;
};

}  // namespace skylarq
