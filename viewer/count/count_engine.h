#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <variant>

#include "viewer/count/model/count_labels.h"
#include "viewer/count/model/count_state.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// Counts the pictures of documents. A document's count is its annotation `kObjectCount`; the picture it shows is the
/// count's rendering with the labels, and the count's first step holds the original, so undoing it ends the count.
/// Counting runs on a pool thread, one run a document at a time: what is asked meanwhile is gathered into the next
/// run, the newest request winning. A split or delete asked for while a run goes on waits for it and applies to its
/// result; labels are drawn here, on a reused copy of the rendering.
/// `shell.Service<CountEngine>()`.
class CountEngine : public QObject {
  Q_OBJECT

 public:
  explicit CountEngine(Shell& shell);

  static std::shared_ptr<const CountState> StateOf(const ImageDocument* document);
  /// Whether a count may start, or goes on: a still whose picture can be counted, or one being counted.
  static bool CanCount(const ImageDocument* document);

  /// Starts the count of a document, as an undo step; nothing when one is on.
  bool Begin(ImageDocument& document);
  /// Counts with these values; the categories name and colour what it finds.
  void Run(const DocumentPtr& document, const pixwerk::CountRecipe& recipe, const pixwerk::CountFilters& filters,
           std::vector<CountCategory> categories);
  /// Shows the picture without objects, as before anything is picked, once the run that makes it comes back.
  void ShowInput(ImageDocument& document, std::vector<CountCategory> categories);
  /// Whether a run of the document has not come back yet, or its waiting splits and deletes are not done.
  bool IsRunning(const ImageDocument* document) const;

  /// The objects selected in the result list; the same selection again changes nothing.
  void Select(ImageDocument& document, std::vector<int> ids);
  /// Splits or deletes objects as an undo step; false when nothing changed. While a run goes on they wait for its
  /// result, true then.
  bool Split(ImageDocument& document, QPoint from, QPoint to);
  bool Delete(ImageDocument& document, std::span<const int> ids);
  /// Counts inside the rectangle only, or in the whole picture for an empty one. Whether the region is on changes at
  /// once; its count comes with the run.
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
  /// A run's result: the count, its rendering without labels and a copy of it for the labels, made off this thread.
  struct RunResult {
    pixwerk::Segmentation segmentation;
    ImageDib plain;
    ImageDib canvas;
    bool outOfMemory = false;  ///< the run made nothing
  };
  /// A new recipe, waiting for a run to show it; none for the picture without objects.
  struct Recipe {
    std::optional<pixwerk::CountRecipe> recipe;
    pixwerk::CountFilters filters;
    std::vector<CountCategory> categories;
  };
  struct SplitEdit {
    QPoint from, to;
  };
  /// The deleted objects by a pixel of each, since the run that comes back numbers its objects afresh.
  struct DeleteEdit {
    std::vector<QPoint> pixels;
  };
  using Edit = std::variant<SplitEdit, DeleteEdit>;
  /// What a document's count asks for and holds. Kept until the document goes, so another one at its address starts
  /// afresh; `serial` tells a run's result for a document gone from one for the new one.
  struct Track {
    uint64_t serial = 0;
    uint64_t asked = 0;  // the newest request; a run that started before it counts again
    bool running = false;
    std::optional<Recipe> recipe;
    pixwerk::CountGlobals globals;
    QRect region;
    std::vector<Edit> edits;
    std::shared_ptr<const ImageDib> plain;              // the rendering without labels of the count shown
    std::array<std::shared_ptr<ImageDib>, 2> canvases;  // the pictures shown with labels, for reuse once released
    size_t shownCanvas = 0;

    /// Forgets the recipe and the edits that waited for a run.
    void DropWaiting() {
      recipe.reset();
      edits.clear();
    }
  };

  Track& TrackOf(ImageDocument& document);
  /// Draws the labels of every counted still again.
  void RelabelAll();
  /// Frees the documents whose run was cancelled, by the user or at exit, from waiting for it.
  void ForgetCancelledRuns();
  /// The track for a new request: when no run goes on, its settings are those of the count shown.
  Track& Ask(ImageDocument& document, const CountState& state);
  /// Starts a run with what was asked, unless one goes on: its return starts the next.
  void Start(ImageDocument& document);
  void Finish(const QPointer<ImageDocument>& counted, uint64_t serial, uint64_t asked, RunResult& result);
  bool Apply(ImageDocument& document, const Edit& edit);
  /// Splits or deletes objects of a copy of the count and hands it to the document as an undo step, without a
  /// selection; false when `change` changed nothing.
  bool ChangeObjects(ImageDocument& document, const CountState& current,
                     const std::function<bool(pixwerk::Segmentation&)>& change, const QString& undoLabel);
  /// A picture like `plain` for the labels: a canvas no longer shown when there is one, else a new one.
  std::shared_ptr<ImageDib> CanvasFor(Track& track, const ImageDib& plain);
  /// Hands the document a new count, with its rendering, as an undo step when there is a label. Without a rendering
  /// given the count's own is taken, or made here.
  void Publish(ImageDocument& document, std::shared_ptr<CountState> state, const QString& undoLabel,
               ImageDib plain = {}, ImageDib canvas = {});

  Shell& shell_;
  std::map<const ImageDocument*, Track> tracks_;
  uint64_t nextSerial_ = 1;
};

}  // namespace skylarq
