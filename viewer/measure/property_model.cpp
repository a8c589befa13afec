/*
 * Turns one record of a measurement object, or of a group of them, into a two-level Qt item model:
 * four fixed groups, with caption and value rows beneath them. Show() builds a fresh set of rows
 * with BuildRows(), compares it with the rows on display and signals just the differences. An edit
 * enters through setData(), which brings the value into range with Limit(), builds the change from
 * the stored record through EditedItem() or ChangeOf(), updates the row and then hands the change
 * to a callback. Each row carries a word, a section flag combined with an index into the record,
 * so the rows and the record must be replaced together.
 */
#include "viewer/measure/property_model.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <utility>

#include "viewer/base/qt_bytes.h"
#include "viewer/calibration/measure_defaults.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/drawing.h"
#include "viewer/measure/model/labels.h"
#include "viewer/measure/model/value_rows.h"
#include "viewer/measure/results/result_table.h"
#include "viewer/widgets/color_button.h"

namespace skylarq {
namespace {

using C = PropertyRowClass;

// How one kind of appearance item is presented: its caption, the class of its row and, for a
// choice, the texts or drawn samples to pick from.
struct AppearanceRow {
  const char* caption;
  const char* format;  ///< applied to the caption's text: "%1" alone, or with a suffix
  PropertyRowClass rowClass;
  // Language keys in the order of the stored values: the position of a key here is the number that
  // the object keeps.
  std::vector<const char*> options;  ///< of a choice
  PropertySample sample = PropertySample::None;
};

// Indexed by `ResultItemId`.
const std::array<AppearanceRow, 40> kAppearanceRows{{
    {"ids_lsize", "%1", C::Integer, {}},
    {"ids_linewidth", "%1", C::Integer, {}},
    {"ids_linecolor", "%1", C::Colour, {}},
    {"ids_linestyle", "%1", C::Choice, {}, PropertySample::PenStyle},
    {"ids_fill", "%1", C::YesNo, {}},
    {"ids_fillcolor", "%1", C::Colour, {}},
    {"ids_arrow", "%11", C::Choice, {}, PropertySample::Arrow},
    {"ids_arrow", "%12", C::Choice, {}, PropertySample::Arrow},
    {"ids_font", "%1", C::Font, {}},
    {"ids_textcolor", "%1", C::Colour, {}},
    {"ids_textalign", "%1", C::Choice, {"ids_textleft", "ids_toolbarcenter", "ids_textright"}},
    {"ids_lframe", "%1", C::YesNo, {}},
    {"ids_mline", "%1", C::YesNo, {}},
    {"ids_mlinewidth", "%1", C::Integer, {}},
    {"ids_mlinecolor", "%1", C::Colour, {}},
    {"ids_mlinestyle", "%1", C::Choice, {}, PropertySample::PenStyle},
    {"ids_edittext", "%1", C::Dialog, {}},
    {"ids_labeltype", "%1", C::Labels, {}},
    {"ids_fontsize", "%1(%)", C::Integer, {}},
    {"ids_sheet5", "%1", C::Dialog, {}},
    {"ids_lbkclr", "%1", C::Colour, {}},
    {"ids_ltrans", "%1", C::YesNo, {}},
    {"ids_fontweight", "%1", C::Choice, {"ids_fontweightnormal", "ids_fontweightbold", "ids_fontweightheavy"}},
    {"ids_name", "%1", C::Text, {}},
    {"ids_arrow", "%1", C::Choice, {}, PropertySample::ArrowHead},
    {"ids_arrow", "%1", C::Choice, {}, PropertySample::ArrowOrNone},
    {"ids_rotate", "%1", C::Choice, {}},
    {"ids_linewidth", "%1(%)", C::Integer, {}},
    {"ids_labelpos", "%1", C::Choice, {"ids_default", "ids_sheet7"}},
    {"ids_circled", "%1", C::YesNo, {}},
    {"ids_circlec", "%1", C::YesNo, {}},
    {"ids_showcp", "%1", C::YesNo, {}},
    {"ids_hsty", "%1", C::Choice, {"ids_no", "ids_yes", "ids_half"}},
    {"ids_showmp", "%1", C::YesNo, {}},
    {"ids_acum", "%1", C::YesNo, {}},
    {"ids_amarker", "%1", C::YesNo, {}},
    {"ids_markercross", "%1", C::YesNo, {}},
    {"ids_showsublabel", "%1", C::YesNo, {}},
    {"ids_llcolor", "%1", C::Colour, {}},
    {"ids_mf", "%1", C::YesNo, {}},
}};

// Indexed by the row number of a group in the model, so the order must stay that of
// `PropertyGroup`.
const std::array<const char*, kPropertyGroups> kGroupCaptions{"ids_appearance", "ids_geometry", "ids_intensity",
                                                              "ids_coordinates"};

/// The patch that shows a colour row's colour.
constexpr QSize kSwatchSize{14, 14};

/// A name or a text row shows this many units of its text; the tip and the row's dialog have all of it.
constexpr qsizetype kShownTextLength = 47;

/// The export choices that follow a segment row's values.
constexpr std::array<const char*, 3> kSegmentExports{"ids_expseglen0", "ids_expseglen1", "ids_expseglen2"};

/// The number of choices of a sampled row, and the style that choice `index` draws.
int SampleCount(PropertySample sample) {
  // The counts come from enumerators, so they hold only while the styles keep their order. For the
  // arrow heads the number of `Filled` is itself the count, because the style without a head,
  // number 0, is left out.
  switch (sample) {
    case PropertySample::PenStyle: return static_cast<int>(kPenStyleCount);
    case PropertySample::Arrow: return static_cast<int>(ArrowStyle::FilledBar) + 1;     // every style
    case PropertySample::ArrowHead: return static_cast<int>(ArrowStyle::Filled);        // open and filled
    case PropertySample::ArrowOrNone: return static_cast<int>(ArrowStyle::Filled) + 1;  // none, open and filled
    case PropertySample::None: break;
  }
  return 0;
}

}  // namespace

// Reads the byte form that a font row keeps as its value. Bytes that end too early give no font,
// which Limit() uses to turn down an edit.
std::optional<LogFont> PropertyFontOf(const QByteArray& bytes) {
  orvex::ByteReader in({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size())});
  LogFont font = ReadLogFont(in);
  if (!in.Ok()) return std::nullopt;
  return font;
}

// The counterpart of PropertyFontOf(): what it writes is the form that a font row takes as an
// edited value.
QByteArray PropertyFontBytes(const LogFont& font) {
  orvex::ByteWriter out;
  WriteLogFont(out, font);
  return ToByteArray(out.View());
}

// The sign of the height is dropped, so that a height of -12 reads as 12. Bytes that hold no whole
// font give an empty text.
QString PropertyFontText(const QByteArray& bytes) {
  const std::optional<LogFont> font = PropertyFontOf(bytes);
  return font ? QStringLiteral("%1, %2").arg(font->face).arg(std::abs(font->height)) : QString();
}

// Draws one choice of a sampled row; `index` is the value of the row, not always the number of the
// style. With no sample the result is a plain patch of the background.
QPixmap PropertySamplePixmap(PropertySample sample, int index, QColor line, QColor background) {
  QPixmap pixmap(kSampleSize);
  pixmap.fill(background);
  QPainter painter(&pixmap);
  const QRect rect(QPoint(0, 0), kSampleSize);
  if (sample == PropertySample::PenStyle) {
    DrawPenStyleSample(painter, rect, line, background, static_cast<uint32_t>(index));
  } else if (sample != PropertySample::None) {
    // The two-head choice stores 0 for the open head and 1 for the filled one.
    DrawArrowSample(painter, rect, line, background,
                    static_cast<ArrowStyle>(sample == PropertySample::ArrowHead ? index + 1 : index));
  }
  return pixmap;
}

namespace {

// Builds the texts of a choice so that the position of each is the value it stands for. Appending
// in another order would change what stored values mean to the user.
QStringList Options(const AppearanceRow& row, ResultItemId id) {
  QStringList options;
  // The samples say what a choice is; its text is its number.
  for (int i = 0; i < SampleCount(row.sample); ++i) options << QString::number(i);
  // The angles are worked out here, as the table lists no texts for this item. The value is a
  // position and not an angle: 2 stands for 180 degrees.
  if (id == ResultItemId::Rotation) {
    for (const int degrees : {0, 90, 180, 270}) options << QString::number(degrees) + Tr("ids_anglesym1");
  }
  for (const char* key : row.options) options << PlainText(Tr(key));
  return options;
}

}  // namespace

// Fills a row of tick boxes whose value is a bit mask: bit i belongs to both `options[i]` and
// `choices[i]`. A choice holds either the number of a built-in value, or -1 and a key. If the kind
// offers the values 0, 3 and 5 and `value3` is 40 (bits 3 and 5), the entries 1 and 2 are ticked
// and the row's value is 6. EditedItem() makes the way back.
void PropertyModel::FillLabelRow(Row& row, const ResultItem& item) const {
  // An item with a key describes a group, whose ticks are all kept as keys; without one it
  // describes an object, whose built-in values are kept as bits of `value3`.
  const bool ofGroup = !item.key.empty();
  const auto chosen = [&item](const std::string& key) { return std::ranges::find(item.keys, key) != item.keys.end(); };
  qulonglong checked = 0;
  // The size of `options` before the append is the number of the new entry, so the bit has to be
  // set first. Both lists grow here together, which keeps their positions equal.
  const auto add = [&row, &checked](const QString& caption, int bit, std::string key, bool on) {
    if (on) checked |= qulonglong{1} << row.options.size();
    row.options << caption;
    row.choices.emplace_back(bit, std::move(key));
  };
  if (ofGroup) {
    add(Tr("ids_name"), -1, "name", chosen("name"));
  } else {
    for (const int id : KindValueIds(static_cast<MobjKind>(item.value2))) {
      add(Tr(LabelValueKey(static_cast<LabelValueId>(id))), id, {}, (static_cast<uint64_t>(item.value3) >> id) & 1);
    }
  }
  if (definitions_) {
    for (const ScriptDefinition& script : definitions_->scripts) {
      // A group is offered the scripts written for its own custom type, an object those for its
      // measurement type.
      const bool offered = ofGroup ? script.objectType == MeaType::MeaObj && script.customTypeId == item.key
                                   : script.objectType == static_cast<MeaType>(item.value1);
      const bool namesColumn = script.column > 0 || !script.columnId.empty();
      // The limit on the entries keeps the shift in `add` within the 64 bits of the mask.
      if (!offered || !namesColumn || row.options.size() >= kLabelMaskBits) continue;
      QString caption;
      if (script.column > 0) {
        const char* title = ColumnTitleKey(static_cast<uint32_t>(script.column));
        caption = title ? Tr(title) : QString();
      } else {
        // A column id that is not among the definitions leaves the caption empty, but the entry is
        // still added, so its tick is kept.
        const auto column = std::ranges::find(definitions_->columns, script.columnId, &ColumnType::id);
        if (column != definitions_->columns.end()) caption = column->name;
      }
      add(caption, -1, script.id, chosen(script.id));
    }
  }
  row.value = checked;
}

// Builds the rows of all groups without touching those on display, so that Show() can compare the
// two sets.
PropertyModel::Rows PropertyModel::BuildRows(const ResultItems& items, int decimals) const {
  Rows rows;
  auto& appearance = rows[static_cast<int>(PropertyGroup::Appearance)];
  for (size_t i = 0; i < items.properties.size(); ++i) {
    const ResultItem& item = items.properties[i];
    const auto id = static_cast<size_t>(item.id);
    // Items beyond the table are passed over, yet `i` goes on counting them. The word therefore
    // gives the place in `items.properties`, which can differ from the row number; EditedItem()
    // looks the item up by it.
    if (id >= kAppearanceRows.size()) continue;
    const AppearanceRow& shape = kAppearanceRows[id];
    // The caption is put in by replace() and not by arg(), because arg() would read "%11" as
    // marker number 11. Here "%11" becomes the caption followed by a 1, and the lone percent sign
    // of "%1(%)" is left as it is.
    Row row{.word = kAppearanceSection | static_cast<uint32_t>(i),
            .rowClass = shape.rowClass,
            .caption = QString(shape.format).replace("%1", Tr(shape.caption)),
            .minimum = item.value2,
            .maximum = static_cast<int>(item.value3),
            .options = Options(shape, item.id),
            .sample = shape.sample};
    switch (shape.rowClass) {
      case C::Integer: row.value = item.value1; break;
      case C::YesNo: row.value = item.value1 != 0; break;
      case C::Colour:
        row.value = FromColorRef(static_cast<uint32_t>(item.value1));
        // The colour that the row's Default choice takes: the user's label colour for the label line, the defaults
        // of the object's family for the others.
        row.automatic = FromColorRef(static_cast<uint32_t>(item.value2));
        break;
      case C::Choice:
        row.minimum = 0;
        row.maximum = static_cast<int>(row.options.size()) - 1;
        // The label position sits in the low byte alone; the higher bits are left out here and put
        // back by EditedItem(). The inner max() keeps the bounds in order when there are no
        // options and `maximum` is -1, since std::clamp is undefined for a lower bound above the
        // upper one.
        row.value = std::clamp(item.id == ResultItemId::LabelPosition ? item.value1 & 0xff : item.value1, 0,
                               std::max(0, row.maximum));
        break;
      case C::Font: row.value = item.font; break;
      case C::Text:
      case C::Dialog:
      case C::Value: row.value = item.text; break;
      case C::Labels: FillLabelRow(row, item); break;
      case C::Segments:
      case C::Coordinate: break;
    }
    // Only a few objects give a range; the rest are small numbers with none.
    if (shape.rowClass == C::Integer && row.minimum >= row.maximum) {
      // Limit() clamps to these bounds, so an item whose two bounds are both 0 would otherwise
      // accept nothing but 0.
      row.minimum = 0;
      row.maximum = std::numeric_limits<int>::max();
    }
    appearance.push_back(std::move(row));
  }
  auto& geometry = rows[static_cast<int>(PropertyGroup::Geometry)];
  for (size_t i = 0; i < items.values.size(); ++i) {
    const ValueRow& pair = items.values[i];
    Row row{.word = kValueSection | static_cast<uint32_t>(i), .caption = pair.name, .value = pair.value};
    if (pair.object && (pair.id == ValueRowId::SegmentList || pair.id == ValueRowId::AngleList)) {
      // The object is read now only: the record keeps no object past this build.
      row.rowClass = C::Segments;
      row.values = SegmentValues(*pair.object, pair.id == ValueRowId::AngleList);
      // The choices are laid out as the listed values, then "..." if some were left out, then the
      // exports. setData() works out from this layout which export was chosen, so the two must
      // change together. `values` keeps the whole list for the export.
      row.options = row.values.mid(0, kListedSegments);
      if (row.values.size() > kListedSegments) row.options << QStringLiteral("...");
      for (const char* key : kSegmentExports) row.options << Tr(key);
      row.value = 0;
    }
    geometry.push_back(std::move(row));
  }
  auto& intensity = rows[static_cast<int>(PropertyGroup::Intensity)];
  // Only the first row of statistics is shown; with none the group stays empty. The texts and
  // `kStatisticsCaptions` are matched by position.
  if (!items.statistics.empty()) {
    const std::array<QString, 6> texts = FormatStatisticsRow(items.statistics.front(), decimals);
    for (size_t i = 0; i < texts.size(); ++i) {
      intensity.push_back(
          {.word = kValueSection | static_cast<uint32_t>(i), .caption = Tr(kStatisticsCaptions[i]), .value = texts[i]});
    }
  }
  // A single point gives two rows, X and Y; a list gives three, the number, X and Y, in this
  // order. The rows of one point share a word, by which ChangeOf() finds the number that belongs
  // to a coordinate.
  auto& coordinates = rows[static_cast<int>(PropertyGroup::Coordinates)];
  for (size_t i = 0; i < items.points.size(); ++i) {
    const PointRow& point = items.points[i];
    const uint32_t word = kCoordinateSection | static_cast<uint32_t>(i);
    if (!point.list.empty()) {
      // A list shows the point whose number its first row holds.
      coordinates.push_back({.word = word,
                             .rowClass = C::Integer,
                             .caption = Tr("ids_lnum"),
                             .value = 1,
                             .minimum = 1,
                             .maximum = static_cast<int>(point.list.size()),
                             .axis = 'N'});
      for (const char axis : {'X', 'Y'}) {
        coordinates.push_back({.word = word,
                               .rowClass = C::Coordinate,
                               .caption = QString(axis),
                               .value = axis == 'X' ? point.list.front().x() : point.list.front().y(),
                               .axis = axis});
      }
      continue;
    }
    for (const char axis : {'X', 'Y'}) {
      coordinates.push_back({.word = kCoordinateSection | static_cast<uint32_t>(i),
                             .rowClass = C::Coordinate,
                             .caption = point.caption.isEmpty() ? QString(axis) : point.caption + '.' + axis,
                             .value = axis == 'X' ? point.point.x() : point.point.y(),
                             .axis = axis});
    }
  }
  return rows;
}

// Brings the two rows after a number row in line with it, which relies on X and Y following
// directly. The list must hold at least one point. In a list of 5 points the number 9 becomes 5
// and shows `list[4]`; the number 0 becomes 1 and shows `list[0]`.
void PropertyModel::ShowListPoint(std::vector<Row>& coordinates, size_t numberRow, const ResultItems& items) {
  Row& number = coordinates[numberRow];
  const std::vector<QPoint>& list = items.points[number.word & kSectionIndexMask].list;
  // A number past the list shows its last point, one below 1 its first.
  number.value = std::clamp(number.value.toInt(), 1, static_cast<int>(list.size()));
  const QPoint point = list[number.value.toInt() - 1];
  coordinates[numberRow + 1].value = point.x();
  coordinates[numberRow + 2].value = point.y();
}

// Puts a new record on display. A group whose rows keep their shape is updated row by row, so a
// view need not drop its selection or an open editor there; a group whose shape changed has its
// rows removed and inserted anew.
void PropertyModel::Show(const ResultItems& items, Box image, int decimals) {
  Rows rows = BuildRows(items, decimals);
  // A list keeps showing the point of the number typed, as long as its rows stay.
  auto& before = rows_[static_cast<int>(PropertyGroup::Coordinates)];
  auto& after = rows[static_cast<int>(PropertyGroup::Coordinates)];
  if (std::ranges::equal(before, after, &Row::SameShape)) {
    for (size_t row = 0; row < after.size(); ++row) {
      if (after[row].axis != 'N') continue;
      // BuildRows() starts each list at point 1, so the number is carried over and the pair of
      // coordinates looked up again. The new `items` must be used for this, as `shown_` still
      // holds the previous record, and a list that has become shorter brings the number down to
      // its end.
      after[row].value = before[row].value;
      ShowListPoint(after, row, items);
    }
  }
  // The words of the new rows are indexes into this record. It is taken over before any signal is
  // sent, so that a view which reacts to one does not meet the previous record.
  shown_ = items;
  // The objects of the record are read while it is built only; they may be gone by the next change.
  for (ValueRow& value : shown_.values) value.object = nullptr;
  image_ = image;
  for (int group = 0; group < kPropertyGroups; ++group) {
    std::vector<Row>& now = rows_[group];
    std::vector<Row>& next = rows[group];
    // The groups themselves never come or go, so this index is valid even while a group has no
    // rows.
    const QModelIndex parent = index(group, 0);
    if (!std::ranges::equal(now, next, &Row::SameShape)) {
      // Qt needs a range with a first and a last row, so an empty group sends no signal. The rows
      // may change only between the begin and end calls, during which views rely on the old count.
      if (!now.empty()) {
        beginRemoveRows(parent, 0, static_cast<int>(now.size()) - 1);
        now.clear();
        endRemoveRows();
      }
      if (!next.empty()) {
        beginInsertRows(parent, 0, static_cast<int>(next.size()) - 1);
        now = std::move(next);
        endInsertRows();
      }
      continue;
    }
    // The rows shown are what is compared, so that a value shown stale is never taken for the new one; a row is
    // compared whole, for a range, a default colour or the values an export writes may change with nothing shown.
    for (size_t row = 0; row < now.size(); ++row) {
      if (now[row] == next[row]) continue;
      now[row] = std::move(next[row]);
      emit dataChanged(index(static_cast<int>(row), 0, parent), index(static_cast<int>(row), 1, parent));
    }
  }
}

QModelIndex PropertyModel::RowIndex(PropertyGroup group, int row, int column) const {
  return index(row, column, index(static_cast<int>(group), 0));
}

// The internal id tells the two levels apart: 0 marks a group, and the rows of group g carry g +
// 1. A row under group 3 carries 4, from which parent() gets back to group 3. No pointer to a row
// is stored, so an index does not dangle when the rows are replaced.
QModelIndex PropertyModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column > 1 || row < 0) return {};
  if (!parent.isValid()) return row < kPropertyGroups ? createIndex(row, column, quintptr{0}) : QModelIndex();
  // A value row has no children, so just a group is accepted as a parent.
  if (parent.internalId() != 0 || parent.row() >= kPropertyGroups) return {};
  if (row >= std::ssize(rows_[parent.row()])) return {};
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex PropertyModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // The parent is given in column 0, the one column that rowCount() lets have children.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int PropertyModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return kPropertyGroups;
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return static_cast<int>(rows_[parent.row()].size());
}

int PropertyModel::columnCount(const QModelIndex&) const { return 2; }

// Finds the row behind an index, or null for a group, an invalid index or a row past the end. The
// pointer leads into `rows_` and holds only until Show() replaces the rows of that group.
const PropertyModel::Row* PropertyModel::RowAt(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == 0) return nullptr;
  const auto& rows = rows_[index.internalId() - 1];
  return index.row() < std::ssize(rows) ? &rows[index.row()] : nullptr;
}

// Answers for three sorts of cell in turn: a group's caption, a row's caption in column 0 and its
// value in column 1. A yes/no row shows its value as a check state and a sampled choice as a
// picture, so both give no text.
QVariant PropertyModel::data(const QModelIndex& index, int role) const {
  if (index.isValid() && index.internalId() == 0) {
    return role == Qt::DisplayRole && index.column() == 0 ? Tr(kGroupCaptions[index.row()]) : QVariant();
  }
  const Row* row = RowAt(index);
  if (!row) return {};
  // A tip holds the whole text of a cell that a narrow pane cuts short.
  if (index.column() == 0)
    return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(row->caption) : QVariant();
  switch (role) {
    case Qt::ToolTipRole: {
      if (row->rowClass == C::Text || row->rowClass == C::Dialog) return row->value.toString();
      // The other classes reuse the text of the cell. Where there is none, as for a check box or a
      // drawn sample, an invalid value keeps an empty tip from appearing.
      const QVariant shown = data(index, Qt::DisplayRole);
      return shown.isValid() ? QVariant(shown.toString()) : QVariant();
    }
    case Qt::DisplayRole:
      switch (row->rowClass) {
        case C::YesNo: return {};
        // The cell shows the first value of the list; the others are seen when its choices are
        // opened.
        case C::Segments: return row->options.value(0);
        case C::Choice:
          return row->sample != PropertySample::None ? QVariant() : row->options.value(row->value.toInt());
        case C::Colour: return row->value.value<QColor>().name();
        case C::Font: return PropertyFontText(row->value.toByteArray());
        case C::Text:
        case C::Dialog: return row->value.toString().left(kShownTextLength);
        case C::Labels: {
          QStringList shown;
          // A mask of 6 shows the entries 1 and 2, joined by a semicolon.
          for (int i = 0; i < row->options.size(); ++i) {
            if ((row->value.toULongLong() >> i) & 1) shown << row->options[i];
          }
          return shown.isEmpty() ? Tr("ids_none") : shown.join("; ");
        }
        default: return row->value;
      }
    case Qt::EditRole: return row->value;
    case Qt::CheckStateRole:
      return row->rowClass == C::YesNo ? QVariant(row->value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DecorationRole:
      if (row->sample != PropertySample::None) return PropertySamplePixmap(row->sample, row->value.toInt());
      // In a thin frame, so that white shows on the white of the list.
      return row->rowClass == C::Colour ? QVariant(ColorSwatch(row->value.value<QColor>(), kSwatchSize)) : QVariant();
    case kSampleRole: return static_cast<int>(row->sample);
    case kAutomaticColourRole: return row->automatic;
    case kItemDataRole: return row->word;
    case kRowClassRole: return static_cast<int>(row->rowClass);
    case kOptionsRole: return row->options;
    default: return {};
  }
}

Qt::ItemFlags PropertyModel::flags(const QModelIndex& index) const {
  const Row* row = RowAt(index);
  if (!index.isValid()) return Qt::NoItemFlags;
  if (!row || index.column() == 0 || row->rowClass == C::Value) return Qt::ItemIsEnabled;
  // Opens its dialog, whose change comes back as the object's.
  if (row->rowClass == C::Dialog) return Qt::ItemIsEnabled | Qt::ItemIsEditable;
  // Not editable as well: a yes/no row changes through its check box, and setData() accepts only
  // the check state for it.
  if (row->rowClass == C::YesNo) return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
  return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Gives the value in the form and range in which the row keeps it. setData() compares the result
// with the stored value, so an input that comes down to the same value counts as no change.
QVariant PropertyModel::Limit(const Row& row, const QVariant& value) const {
  switch (row.rowClass) {
    case C::Integer:
    case C::Choice: return std::clamp(value.toInt(), row.minimum, std::max(row.minimum, row.maximum));
    case C::Coordinate: {
      // Normalised, so that the lower bound does not exceed the upper one, as std::clamp requires.
      // The far edges `x2` and `y2` are allowed values.
      const Box image = image_.Normalised();
      return row.axis == 'X' ? std::clamp(value.toInt(), image.x1, image.x2)
                             : std::clamp(value.toInt(), image.y1, image.y2);
    }
    // Trimmed before it is cut, so that leading blanks do not use up the length.
    case C::Text: return value.toString().trimmed().left(kPropertyNameLength);
    case C::YesNo: return value.toBool();
    case C::Colour: return value.value<QColor>();
    case C::Labels:
      // Shifting by all the bits of a full row would be undefined, and in practice masked every tick away.
      return row.options.size() >= kLabelMaskBits ? value.toULongLong()
                                                  : value.toULongLong() & ((qulonglong{1} << row.options.size()) - 1);
    case C::Font:
      // Only a font that reads whole is taken.
      return PropertyFontOf(value.toByteArray()) ? value.toByteArray() : row.value;
    case C::Dialog:
    case C::Segments:
    case C::Value: break;
  }
  return value;
}

// Makes a copy of the item behind a row with only the edited part replaced; its id and other
// fields go along as they were. Rows that hold no appearance value give none.
std::optional<ResultItem> PropertyModel::EditedItem(const Row& row, const QVariant& value) const {
  const size_t at = row.word & kSectionIndexMask;
  if (row.rowClass == C::Coordinate || at >= shown_.properties.size()) return std::nullopt;
  ResultItem item = shown_.properties[at];
  switch (row.rowClass) {
    case C::Integer:
    case C::Choice:
      if (item.id == ResultItemId::LabelPosition) {
        // Replaces the low byte and keeps the rest: with 0x0301 stored, choosing 0 gives 0x0300.
        item.value1 = (item.value1 & ~0xff) | (value.toInt() & 0xff);
      } else {
        item.value1 = value.toInt();
      }
      break;
    case C::YesNo: item.value1 = value.toBool() ? 1 : 0; break;
    case C::Colour: item.value1 = static_cast<int32_t>(ToColorRef(value.value<QColor>())); break;
    case C::Text: item.text = value.toString(); break;
    case C::Font: item.font = value.toByteArray(); break;
    case C::Labels: {
      // The keys are taken out and the list is built again from the ticks; the old list is needed
      // below for the keys that have no entry in the row.
      const std::vector<std::string> before = std::exchange(item.keys, {});
      uint64_t bits = 0;
      for (size_t i = 0; i < row.choices.size(); ++i) {
        if (((value.toULongLong() >> i) & 1) == 0) continue;
        const auto& [bit, key] = row.choices[i];
        // Undoes the numbering of FillLabelRow(): with entries for the values 0, 3 and 5, a mask
        // of 6 sets bits 3 and 5, which is 40 again.
        if (bit >= 0) bits |= uint64_t{1} << bit;
        if (bit < 0) item.keys.push_back(key);
      }
      // Keys the row does not offer (past its 64 entries, say) stay as they were: what is not shown is not unticked.
      for (const std::string& key : before) {
        if (std::ranges::find(row.choices, key, &std::pair<int, std::string>::second) == row.choices.end()) {
          item.keys.push_back(key);
        }
      }
      // For a group the ticks are keys alone, so its `value3` is left as it was.
      if (item.key.empty()) item.value3 = static_cast<int64_t>(bits);
      break;
    }
    case C::Dialog:
    case C::Segments:
    case C::Value:
    case C::Coordinate: return std::nullopt;
  }
  return item;
}

// Packs an edit into a function that can be run on an object later. It captures copies, not the
// row or the record, so it stays usable after Show() has replaced both. An empty function means
// that there is nothing to apply.
std::function<bool(Mobj&)> PropertyModel::ChangeOf(const Row& row, const QVariant& value) const {
  if (row.rowClass == C::Coordinate) {
    const size_t at = row.word & kSectionIndexMask;
    if (at >= shown_.points.size()) return nullptr;
    const PointRow& record = shown_.points[at];
    // For a single point this is its place in the record; for a list it is replaced below by the
    // place within the list, counted from 0.
    int index = static_cast<int>(at);
    // An edit sets both coordinates of a point, so the one that was not typed has to come from the
    // record.
    QPoint point = record.point;
    if (!record.list.empty()) {
      // The point of a list is the one whose number the row above the pair shows.
      const auto& coordinates = rows_[static_cast<int>(PropertyGroup::Coordinates)];
      const auto number = std::ranges::find_if(
          coordinates, [&row](const Row& other) { return other.word == row.word && other.axis == 'N'; });
      if (number == coordinates.end()) return nullptr;
      // The number on display counts from 1: number 3 is `list[2]`.
      index = std::clamp(number->value.toInt(), 1, static_cast<int>(record.list.size())) - 1;
      point = record.list[index];
    }
    (row.axis == 'X' ? point.rx() : point.ry()) = value.toInt();
    return [index, point](Mobj& object) { return object.ApplyPointEdit(index, point); };
  }
  std::optional<ResultItem> item = EditedItem(row, value);
  if (!item) return nullptr;
  return [item = std::move(*item)](Mobj& object) { return object.ApplyPropertyEdit(item); };
}

// Takes an edit from a view. Captions, groups and plain values are refused by their flags, and
// list rows, groups of objects and point numbers are dealt with before the general case of a
// single object.
bool PropertyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const Row* found = RowAt(index);
  if (!found || index.column() != 1 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  if (found && found->rowClass == C::Dialog) return false;
  if (found && found->rowClass == C::Segments) {
    // A value is only looked at; an export choice exports them all, and the row shows the first value again.
    const int first = std::min(static_cast<int>(found->values.size()), kListedSegments + 1);
    // `first` counts the choices ahead of the exports, with "..." as one of them. With 3 values,
    // all listed, choice 4 gives 1, the second export; choices 0 to 2 give negative numbers and do
    // nothing.
    const int chosen = value.toInt() - first;
    if (chosen >= 0 && chosen < std::ssize(kSegmentExports) && export_) export_(found->values, chosen);
    return true;
  }
  const bool check = role == Qt::CheckStateRole;
  // A yes/no row takes the check state and nothing else, every other row the edit role and nothing
  // else.
  if (check != (found->rowClass == C::YesNo) || (!check && role != Qt::EditRole)) return false;
  const QVariant limited = Limit(*found, check ? QVariant(value.toInt() == Qt::Checked) : value);
  Row& row = rows_[index.internalId() - 1][index.row()];
  if (limited == row.value) {
    // A value brought back into range is shown as it is kept.
    if (limited != value && !check) emit dataChanged(index, index);
    return true;
  }
  // For a group the callback gets the edited item itself together with the group's number, rather
  // than a function to run on one object.
  if (shown_.group >= 0) {
    const std::optional<ResultItem> item = EditedItem(row, limited);
    row.value = limited;
    emit dataChanged(index, index);
    if (item && applyGroup_) applyGroup_(shown_.group, *item);
    return true;
  }
  // This row is of the integer class, so ChangeOf() would look up its word among the appearance
  // items; it has to be handled before that.
  if (row.axis == 'N') {
    // Another number only shows another point.
    row.value = limited;
    auto& coordinates = rows_[static_cast<int>(PropertyGroup::Coordinates)];
    ShowListPoint(coordinates, static_cast<size_t>(index.row()), shown_);
    emit dataChanged(index, this->index(index.row() + 2, 1, index.parent()));
    return true;
  }
  // The change is built and the row updated before the callback runs. If the callback leads to
  // Show(), the rows may be replaced and `row` left dangling, so nothing may use it after that
  // call.
  const std::function<bool(Mobj&)> change = ChangeOf(row, limited);
  row.value = limited;
  emit dataChanged(index, index);
  if (change && apply_) apply_(change);
  return true;
}

}  // namespace skylarq
