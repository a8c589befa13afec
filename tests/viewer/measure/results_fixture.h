/*
 * Sets up a running shell with a picture, three measured lines and a text, and gives tests short
 * ways to work the results pane. The constructor stores the statistic settings, starts the shell,
 * opens the picture and applies the settings to the pane before it adds the objects. Layers are
 * changed by taking an editable set and handing it back with SetAnnotation. The helpers then read
 * cells through the list's model, or select and delete rows through the list itself.
 */
#pragma once

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStringList>
#include <QTableView>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tests/viewer/formats/test_images.h"
#include "tests/viewer/support/shell/shell_test.h"
#include "viewer/calibration/options_store.h"
#include "viewer/measure/creation_tools.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/measure_layers.h"
#include "viewer/measure/model/rect.h"
#include "viewer/measure/model/text.h"
#include "viewer/measure/model/tool_defaults.h"
#include "viewer/measure/result_list_model.h"
#include "viewer/measure/results_pane.h"
#include "viewer/view/image_commands.h"
#include "viewer/view/image_window.h"

namespace skylarq {

/// Lines of 10, 20 and 60 pixels and a text on a picture, with all six statistic rows.
class ResultsPaneTest : public ShellTest {
 protected:
  /// The settings that show the statistic rows, which end the list.
  static constexpr std::array kStatisticRows{"StaCount", "StaMean", "StaPopulation", "StaMax", "StaMin", "StaSample"};

  // The order matters: the settings are stored before ApplySettings(), the pane can only be found
  // once the shell has its main window, and ActiveDocument() needs an open picture.
  ResultsPaneTest() {
    for (const char* name : kStatisticRows) {
      Setting<bool>(QString("layerdll/") + name, false).Set(true);
    }
    StartShell({RegisterImageView, RegisterMeasureLayers, RegisterMeasureCanvas});
    shell->Service<ToolDefaults>().Load();
    shell->OpenImageWindow({.image = Share(NoiseImage(200, 100, {8}))});
    pane = shell->MainWindow()->findChild<ResultsPane*>();
    pane->ApplySettings();
    auto set = EditableLayers(*shell->ActiveDocument());
    set->AddLayer();
    for (const int length : {10, 20, 60}) lines.push_back(AddLine(*set, length));
    std::unique_ptr<Mobj> text = std::make_unique<TextMobj>(QPoint(5, 80));
    // As an annotation the text gets no row, so the list has three lines and six statistics.
    text->finished = true;
    set->AddToCurrentLayer(text);
    // The set is moved into the document, so it cannot be used after this.
    shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
  }

  static ObjectHandle AddLine(LayerSet& set, int length) {
    std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, QPoint(10, 10 + length));
    // Each line is horizontal at a height that depends on its length, so lines of different
    // lengths do not overlap: one of 20 runs from (10, 30) to (30, 30).
    line->box = {10, 10 + length, 10 + length, 10 + length};
    line->finished = true;
    return set.AddToCurrentLayer(line);
  }

  /// Opens `image` in a window of its own with one line of 100 pixels on it.
  ImageWindow* OpenWithALine(ImageDib image) {
    // The new window becomes the active one, so the calls below work on its document. Its line
    // runs from (10, 110) to (110, 110) and is not added to the lines field.
    shell->OpenImageWindow({.image = Share(std::move(image))});
    auto set = EditableLayers(*shell->ActiveDocument());
    set->AddLayer();
    AddLine(*set, 100);
    shell->ActiveDocument()->SetAnnotation(kMeasureLayers, std::move(set), "add");
    return shell->ActiveWindowAs<ImageWindow>();
  }

  /// Makes the unit of `ratio` units a metre the one lengths are shown in.
  void UseUnit(double ratio) const {
    OptionsStore& store = shell->Service<OptionsStore>();
    UnitTable units = store.Units();
    // The ratio is compared exactly and must be in the table; otherwise the index would be one
    // past the last row.
    units.currentUnit = static_cast<int>(std::ranges::find(units.rows, ratio, &UnitEntry::ratio) - units.rows.begin());
    store.SetUnits(units);
  }

  /// The active picture as its window shows it, labels included.
  QImage ShownPicture() const {
    QWidget& view = *shell->ActiveWindowAs<ImageWindow>()->Canvas().viewport();
    QImage picture(view.size(), QImage::Format_RGB32);
    view.render(&picture);
    return picture;
  }
  std::shared_ptr<const LayerSet> Layers() const {
    return shell->ActiveDocument()->AnnotationAs<LayerSet>(kMeasureLayers);
  }
  ResultListModel& Model() const { return pane->Model(); }
  // Gives the position in the list, or the number of columns if the list does not have this one.
  int Column(const ColumnKey& id) const {
    const auto& columns = Model().Columns();
    return static_cast<int>(std::ranges::find(columns, id) - columns.begin());
  }
  QString Cell(int row, const ColumnKey& column) const { return Model().index(row, Column(column)).data().toString(); }
  QStringList Statistics(const ColumnKey& column) const {
    QStringList texts;
    // Counts back from the end, which requires all six statistics to be shown: with three lines
    // these are rows 3 to 8.
    for (int row = Model().rowCount() - static_cast<int>(kStatisticRows.size()); row < Model().rowCount(); ++row) {
      texts << Cell(row, column);
    }
    return texts;
  }
  void Click(int row) const {
    // Replaces the selection with the whole row, without a mouse event and without moving the
    // current cell.
    pane->List().selectionModel()->select(Model().index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  void PressDelete(Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, modifiers);
    // Delivered at once and straight to the list, whether or not it has the focus.
    QApplication::sendEvent(&pane->List(), &press);
  }

  ResultsPane* pane = nullptr;
  // In the order 10, 20 and 60, the same as rows 0 to 2; the text is not among them.
  std::vector<ObjectHandle> lines;
};

// The key of the column, which Column() turns into a position in the list.
inline constexpr uint32_t kLengthColumn = 5;

}  // namespace skylarq
