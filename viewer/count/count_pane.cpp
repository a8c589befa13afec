#include "viewer/count/count_pane.h"

#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <utility>

#include "common/file_io.h"
#include "viewer/base/image_convert.h"
#include "viewer/base/paths.h"
#include "viewer/calibration/units.h"
#include "viewer/count/count_engine.h"
#include "viewer/count/model/count_csv.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/icons.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

void CountTableModel::SetTable(CountTable table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

int CountTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int CountTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_.headers.size());
}

QVariant CountTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= table_.rows.size()) return {};
  if (role == Qt::DisplayRole) return table_.rows[index.row()].value(index.column()).left(kCountCellCharacters);
  if (role == Qt::UserRole) return table_.rowIds[index.row()];
  return {};
}

QVariant CountTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return table_.headers.value(section);
  return {};
}

CountPane::CountPane(Shell& shell, QWidget* parent)
    : DocumentPane(shell, parent),
      shell_(shell),
      engine_(shell.Service<CountEngine>()),
      tools_(new QToolBar(this)),
      view_(new QTableView(this)),
      model_(new CountTableModel(this)) {
  tools_->setOrientation(Qt::Vertical);
  tools_->setIconSize(kToolIconSize);
  // Empty names part the groups.
  for (const char* id : {"count.auto", "", "count.split", "count.region", "", "count.objects", "count.categories", "",
                         "count.exportworkbook", "count.exportcsv", "", "count.settings"}) {
    if (*id == '\0') {
      tools_->addSeparator();
    } else if (QAction* action = shell.Commands().Action(id)) {
      tools_->addAction(action);
    }
  }
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setShowGrid(true);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setSectionsClickable(true);
  view_->horizontalHeader()->setSortIndicatorShown(true);
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  // The widths are kept once the user lets go of a column border, not at every step of the drag.
  view_->horizontalHeader()->viewport()->installEventFilter(this);
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CountPane::SortBy);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CountPane::ShowSelection);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(tools_);
  layout->addWidget(view_, 1);
  connect(&engine_, &CountEngine::Counted, this, [this](ImageDocument* document) {
    if (document == Document()) Fill();
  });
  kDecimals.OnChange(this, [this] { Fill(); });
  kCountObjectLayout.OnChange(this, [this] { Fill(); });
  kCountScenario.OnChange(this, [this] {
    // Another scenario gives other rows: the object layout's sort starts afresh.
    objectSort_ = {};
    Fill();
  });
}

CountLayout CountPane::Layout() const {
  const auto state = CountEngine::StateOf(Document());
  const auto scenario =
      state ? state->segmentation.Globals().scenario : static_cast<pixwerk::CountScenario>(kCountScenario.Get());
  return LayoutFor(scenario, kCountObjectLayout.Get());
}

void CountPane::Follow(ImageDocument* document) {
  if (document) Connect(&ImageDocument::LayersChanged, [this] { Fill(); });
  Fill();
}

void CountPane::Fill() {
  const auto state = CountEngine::StateOf(Document());
  const CountLayout layout = Layout();
  CountTableInput input{.layout = layout,
                        .decimals = kDecimals.Get(),
                        .sort = layout == CountLayout::Category ? categorySort_ : objectSort_};
  if (state) {
    input.objects = state->segmentation.Objects();
    input.regionArea = state->segmentation.RegionArea();
    for (const CountCategory& category : state->categories) input.categoryNames.push_back(category.name);
    input.scale = engine_.ScaleFor(*Document());
  }
  Filled filled{.counted = state != nullptr,
                .objects = {input.objects.begin(), input.objects.end()},
                .categoryNames = input.categoryNames,
                .regionArea = input.regionArea,
                .layout = layout,
                .scale = input.scale,
                .decimals = input.decimals,
                .sort = input.sort};
  // Selecting objects and drawing their labels anew leave the rows as they are.
  if (filled_ == filled) {
    if (state && SelectsObjects() && SelectedIds() != state->highlighted) {
      filling_ = true;
      view_->selectionModel()->clearSelection();
      SelectHighlighted(state->highlighted);
      filling_ = false;
    }
    return;
  }
  filled_ = std::move(filled);
  CountTable table = MakeCountTable(input);
  if (!state) table.rows.clear(), table.rowIds.clear();
  const bool newColumns = std::cmp_not_equal(table.headers.size(), model_->columnCount());
  if (newColumns) SaveColumnWidths();
  filling_ = true;
  model_->SetTable(std::move(table));
  view_->horizontalHeader()->setSortIndicator(input.sort.column,
                                              input.sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // A new table starts its columns at the default width, so the stored ones are applied after every fill; the sort
  // indicator is set first, since it widens its header.
  ApplyColumnWidths(true);
  // The rows were rebuilt without a selection, so selected rows, kept in the state, are shown again.
  if (state && SelectsObjects()) SelectHighlighted(state->highlighted);
  filling_ = false;
}

bool CountPane::SelectsObjects() const {
  // The phases' records are picked out as objects are, while the objects' layout is the one chosen.
  return kCountObjectLayout.Get();
}

void CountPane::SelectHighlighted(const std::vector<int>& highlighted) {
  for (int row = 0; row < model_->rowCount(); ++row)
    if (std::ranges::find(highlighted, model_->Table().rowIds[row]) != highlighted.end())
      view_->selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<int> CountPane::SelectedIds() const {
  std::vector<int> ids;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    const int id = model_->Table().rowIds[index.row()];
    if (id >= 0) ids.push_back(id);
  }
  std::ranges::sort(ids);
  return ids;
}

void CountPane::ShowSelection() {
  if (filling_ || !Document() || !SelectsObjects()) return;
  engine_.Select(*Document(), SelectedIds());
}

void CountPane::SortBy(int column) {
  CountSort& sort = Layout() == CountLayout::Category ? categorySort_ : objectSort_;
  sort.ascending = sort.column != column || !sort.ascending;
  sort.column = column;
  Fill();
}

namespace {

/// The margin that the list keeps free of columns, and the narrowest a column gets, in pixels at 96 DPI.
constexpr int kWidthMargin = 16;
constexpr int kNarrowestColumn = 8;

}  // namespace

int CountPane::AvailableWidth() const {
  return view_->viewport()->width() - kWidthMargin - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
}

void CountPane::SaveColumnWidths() const {
  // Shares of the width that the columns get, not of the whole list: else each save and apply would narrow them.
  const int available = AvailableWidth();
  const int columns = model_->columnCount();
  if (std::cmp_not_equal(applied_.size(), columns) || available <= 0 || columns == 0) return;
  const Setting<QByteArray> stored = CountColumnWidthsSetting(columns);
  const QByteArray fractions = CountColumnFractions(ColumnWidths(), available, stored.Get(), applied_);
  if (!fractions.isEmpty()) stored.Set(fractions);
}

std::vector<int> CountPane::ColumnWidths() const {
  std::vector<int> widths;
  widths.reserve(model_->columnCount());
  for (int column = 0; column < model_->columnCount(); ++column) widths.push_back(view_->columnWidth(column));
  return widths;
}

void CountPane::ApplyColumnWidths(bool force) {
  const int width = view_->viewport()->width();
  if (!force && width == appliedWidth_) return;
  const int available = AvailableWidth();
  const int columns = model_->columnCount();
  if (available <= 0 || columns == 0) return;
  std::vector<int> headers;
  headers.reserve(columns);
  for (int column = 0; column < columns; ++column)
    headers.push_back(view_->horizontalHeader()->sectionSizeHint(column));
  const std::vector<int> widths =
      CountColumnWidths(CountColumnWidthsSetting(columns).Get(), columns, available, kNarrowestColumn, headers);
  for (int column = 0; column < columns; ++column) view_->setColumnWidth(column, widths[column]);
  appliedWidth_ = width;
  applied_ = ColumnWidths();
}

bool CountPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease)
    SaveColumnWidths();
  // Before the main window is up its panes have no final size to share out.
  if (watched == view_->viewport() && event->type() == QEvent::Resize && shell_.MainWindow()->isVisible())
    ApplyColumnWidths(false);
  if (watched == view_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && Document() && Layout() == CountLayout::Object) {
    const std::vector<int> ids = SelectedIds();
    if (!ids.empty()) engine_.Delete(*Document(), ids);
    return true;
  }
  return DocumentPane::eventFilter(watched, event);
}

bool CountPane::ExportCsv(const QString& path) const {
  const QByteArray csv = CountCsv(model_->Table(), Layout(), kCsvUtf8Mark.Get() != 0);
  const std::error_code error = orvex::WriteFileAtomically(
      ToStdPath(path), orvex::AsBytes(std::string_view(csv.constData(), static_cast<size_t>(csv.size()))));
  if (!error) return true;
  // The system's reason tells a missing folder from a file the user may not write.
  ShowWarning(Tr("ids_errwrite") + "\n" + QDir::toNativeSeparators(path) + "\n" +
              QString::fromStdString(error.message()));
  return false;
}

bool CountPane::ExportWorkbook(const QString& path) const {
  QByteArray png;
  if (Document() && Document()->Image()) {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ToQImage(Document()->Image()).save(&buffer, "PNG");
  }
  // The user's file is replaced by a whole workbook or not at all.
  const QString problem = WriteCountWorkbook(path, model_->Table(), Layout(), png);
  if (problem.isEmpty()) return true;
  ShowWarning(Tr("ids_errwrite") + "\n" + QDir::toNativeSeparators(path) + "\n" + problem);
  return false;
}

void CountPane::ExportAndOpenWorkbook() {
  if (model_->rowCount() == 0) return;
  // A file of the user's, as the measurements' workbooks are: the temporary folder would lose the edits made to it.
  const QString path =
      ChooseFileToSave(shell_.MainWindow(), Tr("ids_exportexcel"), {Tr("ids_workbookfiles"), {"*.xlsx"}});
  if (!path.isEmpty() && ExportWorkbook(path)) OpenWithDesktop(path);
}

void CountPane::Export() {
  if (model_->rowCount() == 0) return;
  const QString path = ChooseFileToSave(shell_.MainWindow(), Tr("ids_exportcsv"), {Tr("ids_csvfiles"), {"*.csv"}});
  if (!path.isEmpty()) ExportCsv(path);
}

}  // namespace skylarq
