#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "viewer/measure/model/definitions.h"
#include "viewer/measure/model/layer_set.h"
#include "viewer/measure/model/log_font.h"
#include "viewer/measure/model/result_items.h"

namespace skylarq {

/// The four groups of the property pane, in their order.
enum class PropertyGroup { Appearance, Geometry, Intensity, Coordinates };
inline constexpr int kPropertyGroups = 4;
/// A label row's ticks are a mask of this many bits, one an option; further options are not offered.
inline constexpr int kLabelMaskBits = 64;
/// The longest name an object or a custom measurement keeps: 63 units, as an object's record holds it.
inline constexpr int kPropertyNameLength = 63;

/// How a row shows its value and how it is edited; the one delegate of the pane chooses its editor by it.
enum class PropertyRowClass {
  Value,       ///< read only
  Integer,     ///< a number, brought into its range
  YesNo,       ///< a check box
  Choice,      ///< one of the row's options, by position
  Colour,      ///< a colour, shown as a swatch
  Text,        ///< a name, changed in the name dialog
  Coordinate,  ///< x or y of a point, brought into the picture
  Labels,      ///< what a label shows: options ticked in a list, the value a mask of their positions
  Dialog,      ///< a text shown, changed in the object's own dialog
  Font,        ///< a font as records store it, shown by its face and size and changed in the font dialog
  Segments,    ///< the values of an object's segments to look through, then the choices that export them
};

/// What a choice row draws for each of its choices, the styles of lines and of their heads.
enum class PropertySample {
  None,
  PenStyle,     ///< the five pen styles
  Arrow,        ///< the six heads
  ArrowHead,    ///< the open and the filled head, stored as 0 and 1
  ArrowOrNone,  ///< no head, the open or the filled one
};
inline constexpr QSize kSampleSize{48, 14};
/// The sample of a choice, in the pane's colours.
QPixmap PropertySamplePixmap(PropertySample sample, int index, QColor line = Qt::black, QColor background = Qt::white);

/// The font of a font row's value, none for bytes that are not a whole one; and the bytes of a font.
std::optional<LogFont> PropertyFontOf(const QByteArray& bytes);
QByteArray PropertyFontBytes(const LogFont& font);
/// What a font row shows: the face and the size.
QString PropertyFontText(const QByteArray& bytes);

/// The word that names what a row shows: the section in the upper four bits, the element's index below.
inline constexpr uint32_t kAppearanceSection = 0x10000000;
inline constexpr uint32_t kCoordinateSection = 0x20000000;
inline constexpr uint32_t kValueSection = 0x40000000;
inline constexpr uint32_t kSectionIndexMask = 0x0fffffff;

/// Roles beyond Qt's.
inline constexpr int kItemDataRole = Qt::UserRole + 1;         ///< the word above
inline constexpr int kRowClassRole = Qt::UserRole + 2;         ///< `PropertyRowClass` as an int
inline constexpr int kOptionsRole = Qt::UserRole + 3;          ///< the texts of a choice
inline constexpr int kSampleRole = Qt::UserRole + 4;           ///< `PropertySample` as an int
inline constexpr int kAutomaticColourRole = Qt::UserRole + 5;  ///< the colour a colour row offers as its default

/// The rows of the property pane: four groups of rows, built from what an object lists for it (or what is measured
/// between two objects), and the record behind the rows shown. A new record rebuilds a group only when the number
/// or the classes of its rows differ, by removing and inserting its rows; otherwise the changed values are told as
/// data changes. An edit is brought into range, shown, and handed to `Apply` as a change of the shown object.
class PropertyModel final : public QAbstractItemModel {
 public:
  /// Makes a change of the object shown, as one step that undo takes back; false when it changed nothing.
  using Apply = std::function<void(const std::function<bool(Mobj&)>& change)>;

  using QAbstractItemModel::QAbstractItemModel;

  void SetApply(Apply apply) { apply_ = std::move(apply); }
  /// Makes an edit of a custom measurement's rows, as one step that undo takes back.
  using ApplyGroup = std::function<void(int group, const ResultItem& item)>;
  void SetApplyGroup(ApplyGroup apply) { applyGroup_ = std::move(apply); }
  /// The scripts and columns that a label may offer; none offers only the built-in values.
  void SetDefinitions(std::shared_ptr<const Definitions> definitions) { definitions_ = std::move(definitions); }
  /// Exports segment values: `target` 0 to the clipboard, 1 to a CSV file, 2 to a workbook.
  using ExportValues = std::function<void(const QStringList& values, int target)>;
  void SetExportValues(ExportValues exportValues) { export_ = std::move(exportValues); }
  /// The segment rows list this many values, and "..." after them when there are more.
  static constexpr int kListedSegments = 10;
  /// Shows a record; `image` bounds the points typed in, `decimals` the intensities.
  void Show(const ResultItems& items, Box image, int decimals);
  /// Shows nothing and forgets the record.
  void Clear() { Show({}, {}, 0); }
  const ResultItems& Shown() const { return shown_; }
  /// The row of a group by position; invalid when there is none.
  QModelIndex RowIndex(PropertyGroup group, int row, int column = 1) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Row {
    uint32_t word = 0;
    PropertyRowClass rowClass = PropertyRowClass::Value;
    QString caption;
    QVariant value;
    int minimum = 0, maximum = 0;
    QStringList options;
    char axis = 0;  ///< 'X' or 'Y' of a coordinate row, 'N' of a list's number row
    /// Of a label row, by option: the label value's bit, or -1 and the key of a script or "name".
    std::vector<std::pair<int, std::string>> choices;
    PropertySample sample = PropertySample::None;
    QStringList values;  ///< of a segment row: all of them, which its export writes
    QColor automatic;    ///< of a colour row

    bool SameShape(const Row& other) const { return word == other.word && rowClass == other.rowClass; }
    bool operator==(const Row& other) const = default;
  };
  using Rows = std::array<std::vector<Row>, kPropertyGroups>;

  Rows BuildRows(const ResultItems& items, int decimals) const;
  /// The options of a label row and their checks.
  void FillLabelRow(Row& row, const ResultItem& item) const;
  const Row* RowAt(const QModelIndex& index) const;
  /// Shows in the two rows after a list's number row the point of that number, brought into the list.
  static void ShowListPoint(std::vector<Row>& coordinates, size_t numberRow, const ResultItems& items);
  /// Brings a typed value into the row's range.
  QVariant Limit(const Row& row, const QVariant& value) const;
  /// The record of an edited property row with its new value; none for another row.
  std::optional<ResultItem> EditedItem(const Row& row, const QVariant& value) const;
  /// What the edited row changes in the object.
  std::function<bool(Mobj&)> ChangeOf(const Row& row, const QVariant& value) const;

  Rows rows_;
  ResultItems shown_;
  Box image_;
  Apply apply_;
  ApplyGroup applyGroup_;
  ExportValues export_;
  std::shared_ptr<const Definitions> definitions_;
};

}  // namespace skylarq
