#pragma once

#include <QObject>
#include <map>

#include "viewer/count/model/count_labels.h"
#include "viewer/count/model/count_state.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// Counts the pictures of documents. A document's count is its annotation `kObjectCount`; the picture it shows is the
/// count's rendering with the labels, and the count's first step holds the original, so undoing it ends the count.
/// Counting runs on a pool thread, one run a document, the newest winning; edits of the result run here.
/// `shell.Service<CountEngine>()`.
class CountEngine : public QObject {
  Q_OBJECT

 public:
  explicit CountEngine(Shell& shell);

  static std::shared_ptr<const CountState> StateOf(const ImageDocument* document);
  /// Whether a count may start, or goes on: a still whose picture can be counted, or one being counted.
  static bool CanCount(const ImageDocument* document);

  /// Starts the count of a document, as an undo step; nothing when one runs.
  bool Begin(ImageDocument& document);
  /// Counts with these values; the categories name and colour what it finds.
  void Run(const DocumentPtr& document, const pixwerk::CountRecipe& recipe, const pixwerk::CountFilters& filters,
           std::vector<CountCategory> categories);
  /// Shows the picture without objects, as before anything is picked.
  void ShowInput(ImageDocument& document, std::vector<CountCategory> categories);
  /// Whether a run of the document has not come back yet.
  bool IsRunning(const ImageDocument* document) const;

  /// The objects selected in the result list; the same selection again changes nothing.
  void Select(ImageDocument& document, std::vector<int> ids);
  bool Split(ImageDocument& document, QPoint from, QPoint to);
  bool Delete(ImageDocument& document, std::span<const int> ids);
  /// Counts inside the rectangle only, or in the whole picture for an empty one.
  void SetRegion(ImageDocument& document, bool on, const QRect& rect);
  /// Counts again after the settings of every count changed.
  void ApplyGlobals(ImageDocument& document);
  /// Draws the labels again, as after a change of the unit or the decimals.
  void Relabel(ImageDocument& document);

  LabelStyle LabelStyleFor(const ImageDocument& document) const;
  /// Of a length in pixels into the current unit: 1 while the picture is not calibrated.
  double ScaleFor(const ImageDocument& document) const;

 signals:
  /// A document's count has a new result.
  void Counted(skylarq::ImageDocument* document);

 private:
  /// A run's result: the count and its rendering without labels.
  struct RunResult {
    pixwerk::Segmentation segmentation;
    ImageDib rendering;
  };

  /// Hands the document a new count, with its rendering, as an undo step when there is a label. The rendering
  /// without labels is made here unless given.
  void Publish(ImageDocument& document, std::shared_ptr<CountState> state, const QString& undoLabel,
               ImageDib rendering = {});

  Shell& shell_;
  std::map<const ImageDocument*, uint64_t> runs_;  // the newest run of each document
  std::map<const ImageDocument*, uint64_t> done_;
  uint64_t nextRun_ = 1;
};

}  // namespace skylarq
