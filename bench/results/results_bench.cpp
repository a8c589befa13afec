// The results list of 10,000 lines and six statistic rows while one line after another is moved: each change is
// shown until the visible rows are painted again. The peer is the same view over a QStandardItemModel whose changed
// cells are given texts prepared beforehand, so that it pays for nothing but storing and painting them.

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/base/settings_store.h"
#include "viewer/calibration/units.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/result_list_model.h"
#include "viewer/measure/result_list_view.h"

namespace orvex::bench {
namespace {

using namespace skylarq;

constexpr int kLines = 10'000;
constexpr int kChanges = 200;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "orvex-bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // One application for the whole bench: the thumbnail cases may have made it already.
  if (!QCoreApplication::instance()) static QApplication application(argc, argv);
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

struct Lines {
  UnitTable units = UnitTable::BuiltIn();
  std::shared_ptr<LayerSet> set = std::make_shared<LayerSet>();
  std::vector<ObjectHandle> handles;

  Lines() {
    MeasureDisplay display;
    display.units = &units;
    set->SetDisplay(display);
    set->SetImageRect({0, 0, 4000, 3000});
    set->AddLayer();
    for (int i = 0; i < kLines; ++i) {
      const QPoint start(10 + i % 300, 10 + i / 10);
      std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, start);
      line->box = {start.x(), start.y(), start.x() + 20 + i % 97, start.y() + i % 13};
      line->finished = true;
      handles.push_back(set->AddToCurrentLayer(line));
    }
  }
  /// Lengthens or shortens the line, by turns.
  Mobj& Move(int change) {
    Mobj& line = *set->Find(handles[change % 25]);
    const QPoint end(line.box.x2 + (change % 2 ? -7 : 7), line.box.y2);
    line.MoveHandle(2, end, 0);
    return line;
  }
};

/// Paints the visible rows now; an offscreen window is never exposed, so it is painted into a picture.
void Paint(QTableView& view, QImage& picture) { view.viewport()->render(&picture); }

QTableView& ShowView(QTableView& view, QAbstractItemModel& model) {
  view.setModel(&model);
  // The list as the results pane makes it, for the peer too: the same view over the other model.
  SetUpResultList(view);
  // As high as the pane at the bottom of the main window usually is.
  view.resize(1400, 300);
  view.show();
  return view;
}

const std::vector<StatisticRow> kSix{StatisticRow::Count,   StatisticRow::Mean,   StatisticRow::Maximum,
                                     StatisticRow::Minimum, StatisticRow::StdDev, StatisticRow::SampleStdDev};
const int kStatisticRows = static_cast<int>(kSix.size());

Result Compare() {
  Application();
  // Names and units read the settings and the texts: a store of its own, in English.
  const QTemporaryDir home;
  const SettingsStore settings(home.filePath("settings.ini"));
  langpak::Init({}, langpak::kEnglish);
  Lines lines;
  ResultListModel ours;
  ours.SetColumns(BuiltInColumnLayout(),
                  [](const ColumnKey& column) { return QString::fromLatin1(ColumnTitleKey(column)); });
  ours.SetOptions({.statistics = kSix});
  ours.SetLayers(lines.set);
  if (ours.rowCount() != kLines + kStatisticRows) throw std::runtime_error("the list has the wrong rows");
  QTableView ourView;
  ShowView(ourView, ours);
  QImage picture(ourView.viewport()->size(), QImage::Format_RGB32);
  Paint(ourView, picture);
  double slowest = 0, slowestModel = 0;
  int change = 0;
  const double ourSeconds = Seconds([&] {
    for (int i = 0; i < kChanges; ++i) {
      const auto start = std::chrono::steady_clock::now();
      lines.Move(change++);
      ours.SetLayers(lines.set);
      const auto told = std::chrono::steady_clock::now();
      Paint(ourView, picture);
      const auto painted = std::chrono::steady_clock::now();
      slowest = std::max(slowest, std::chrono::duration<double>(painted - start).count());
      slowestModel = std::max(slowestModel, std::chrono::duration<double>(told - start).count());
    }
  });

  // The peer's texts: every cell once, then for each change the texts of the moved line and the statistic rows.
  const int rows = ours.rowCount(), columns = ours.columnCount();
  QStandardItemModel peer(rows, columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      peer.setItem(row, column, new QStandardItem(ours.index(row, column).data().toString()));
    }
  }
  struct Prepared {
    int row;
    std::vector<QString> cells, statistics;
  };
  std::vector<Prepared> prepared;
  for (int i = 0; i < kChanges; ++i) {
    const Mobj& moved = lines.Move(change++);
    ours.SetLayers(lines.set);
    Prepared texts{.row = ours.RowOf(lines.set->LayerAt(0).HandleOf(moved))};
    for (int column = 0; column < columns; ++column) {
      texts.cells.push_back(ours.index(texts.row, column).data().toString());
      for (int row = kLines; row < rows; ++row) texts.statistics.push_back(ours.index(row, column).data().toString());
    }
    prepared.push_back(std::move(texts));
  }
  QTableView peerView;
  ShowView(peerView, peer);
  Paint(peerView, picture);
  const double peerSeconds = Seconds([&] {
    for (const Prepared& texts : prepared) {
      for (int column = 0; column < columns; ++column) {
        peer.setData(peer.index(texts.row, column), texts.cells[column]);
        for (int row = kLines; row < rows; ++row) {
          peer.setData(peer.index(row, column), texts.statistics[column * kStatisticRows + (row - kLines)]);
        }
      }
      Paint(peerView, picture);
    }
  });
  std::ostringstream remark;
  remark.precision(3);
  remark << "slowest change of ours " << slowest * 1000 << " ms (goal: under 4), of which the model "
         << slowestModel * 1000 << " ms";
  return {kChanges / ourSeconds, kChanges / peerSeconds, "changes/s", "QStandardItemModel given prepared texts", 0.5,
          remark.str()};
}

const Case kResults{"viewer/results", Compare};

}  // namespace
}  // namespace orvex::bench
