#include "viewer/count/count_engine.h"

#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

CountEngine::CountEngine(Shell& shell) : shell_(shell) {
  kDecimals.OnChange(this, [this] {
    for (const DocumentPtr& document : shell_.StillDocuments())
      if (StateOf(document.get())) Relabel(*document);
  });
  connect(&shell_.Service<OptionsStore>(), &OptionsStore::UnitsChanged, this, [this] {
    for (const DocumentPtr& document : shell_.StillDocuments())
      if (StateOf(document.get())) Relabel(*document);
  });
}

std::shared_ptr<const CountState> CountEngine::StateOf(const ImageDocument* document) {
  return document ? document->AnnotationAs<CountState>(kObjectCount) : nullptr;
}

bool CountEngine::CanCount(const ImageDocument* document) {
  if (!document || !document->HasImage() || !IsStillKind(document->Kind())) return false;
  return StateOf(document) || (document->CanEdit() && pixwerk::IsCountable(*document->Image()));
}

bool CountEngine::Begin(ImageDocument& document) {
  if (StateOf(&document)) return true;
  if (!CanCount(&document)) return false;
  auto state = std::make_shared<CountState>();
  state->segmentation = pixwerk::Segmentation(document.Image(), StoredCountGlobals());
  if (state->segmentation.IsNull()) return false;
  ImageDib input = state->segmentation.InputImage();
  document.SetAnnotation(kObjectCount, state, Tr("ids_objcount"));
  document.ShowImage(Share(std::move(input)));
  emit Counted(&document);
  return true;
}

void CountEngine::Run(const DocumentPtr& document, const pixwerk::CountRecipe& recipe,
                      const pixwerk::CountFilters& filters, std::vector<CountCategory> categories) {
  if (!document || !Begin(*document)) return;
  const uint64_t run = nextRun_++;
  runs_[document.get()] = run;
  pixwerk::Segmentation segmentation = StateOf(document.get())->segmentation;
  const std::weak_ptr<ImageDocument> weak = document;
  shell_.RunJob(
      document.get(), Tr("ids_objcount"),
      [segmentation, recipe, filters](JobControl&) mutable {
        // The rendering of a large picture is a copy of it: made here, only the labels are left to the UI thread.
        auto done = std::make_shared<RunResult>();
        done->rendering = segmentation.Render(recipe, filters);
        done->segmentation = std::move(segmentation);
        return done;
      },
      [this, weak, run, recipe, filters, categories = std::move(categories)](std::shared_ptr<RunResult> result) {
        const DocumentPtr counted = weak.lock();
        if (!counted) return;
        done_[counted.get()] = std::max(done_[counted.get()], run);
        const auto current = StateOf(counted.get());
        // A newer run wins, and a count that was undone meanwhile stays ended.
        if (runs_[counted.get()] != run || !current ||
            current->segmentation.Original() != result->segmentation.Original())
          return;
        // A region drawn or settings changed while this ran are not in its result, which would drop them.
        if (current->segmentation.Region() != result->segmentation.Region() ||
            !(current->segmentation.Globals() == result->segmentation.Globals())) {
          Run(counted, recipe, filters, categories);
          return;
        }
        auto state = std::make_shared<CountState>(*current);
        state->segmentation = std::move(result->segmentation);
        state->categories = categories;
        state->highlighted.clear();
        Publish(*counted, std::move(state), {}, std::move(result->rendering));
      });
}

void CountEngine::ShowInput(ImageDocument& document, std::vector<CountCategory> categories) {
  if (!Begin(document)) return;
  done_[&document] = runs_[&document] = nextRun_++;  // what still runs would come back with objects
  auto state = std::make_shared<CountState>(*StateOf(&document));
  state->segmentation.InputImage();
  state->categories = std::move(categories);
  state->highlighted.clear();
  Publish(document, std::move(state), {});
}

bool CountEngine::IsRunning(const ImageDocument* document) const {
  const auto run = runs_.find(document);
  if (run == runs_.end()) return false;
  const auto done = done_.find(document);
  return done == done_.end() || done->second < run->second;
}

void CountEngine::Select(ImageDocument& document, std::vector<int> ids) {
  const auto current = StateOf(&document);
  if (!current || current->highlighted == ids) return;
  auto state = std::make_shared<CountState>(*current);
  state->highlighted = std::move(ids);
  Publish(document, std::move(state), {});
}

bool CountEngine::Split(ImageDocument& document, QPoint from, QPoint to) {
  const auto current = StateOf(&document);
  if (!current) return false;
  auto state = std::make_shared<CountState>(*current);
  if (!state->segmentation.Split(from, to)) return false;
  state->highlighted.clear();
  Publish(document, std::move(state), Tr("ids_objsplit"));
  return true;
}

bool CountEngine::Delete(ImageDocument& document, std::span<const int> ids) {
  const auto current = StateOf(&document);
  if (!current) return false;
  auto state = std::make_shared<CountState>(*current);
  if (!state->segmentation.Delete(ids)) return false;
  state->highlighted.clear();
  Publish(document, std::move(state), Tr("ids_objdelete"));
  return true;
}

void CountEngine::SetRegion(ImageDocument& document, bool on, const QRect& rect) {
  const auto current = StateOf(&document);
  if (!current) return;
  auto state = std::make_shared<CountState>(*current);
  state->regionOn = on;
  const bool changed = state->segmentation.SetRegion(on ? rect : QRect());
  if (changed) state->highlighted.clear();
  Publish(document, std::move(state), {});
}

void CountEngine::ApplyGlobals(ImageDocument& document) {
  const auto current = StateOf(&document);
  if (!current) return;
  auto state = std::make_shared<CountState>(*current);
  state->segmentation.SetGlobals(StoredCountGlobals());
  state->highlighted.clear();
  Publish(document, std::move(state), {});
}

void CountEngine::Relabel(ImageDocument& document) {
  if (const auto current = StateOf(&document)) Publish(document, std::make_shared<CountState>(*current), {});
}

double CountEngine::ScaleFor(const ImageDocument& document) const {
  const double pixelsPerUnit = shell_.Service<OptionsStore>().Units().PixelsPerUnit(document.Resolution());
  return pixelsPerUnit > 0 ? 1 / pixelsPerUnit : 1;
}

LabelStyle CountEngine::LabelStyleFor(const ImageDocument& document) const {
  return {.method = static_cast<LabelMethod>(kCountLabelMethod.Get()),
          .type = static_cast<LabelType>(kCountLabelType.Get()),
          .scale = ScaleFor(document),
          .decimals = kDecimals.Get()};
}

void CountEngine::Publish(ImageDocument& document, std::shared_ptr<CountState> state, const QString& undoLabel,
                          ImageDib rendering) {
  if (rendering.IsNull()) rendering = state->segmentation.OutputImage();
  RenderCountLabels(rendering, *state, LabelStyleFor(document));
  document.SetAnnotation(kObjectCount, std::move(state), undoLabel, AnnotationChange::Presentation);
  document.ShowImage(Share(std::move(rendering)));
  emit Counted(&document);
}

}  // namespace skylarq
