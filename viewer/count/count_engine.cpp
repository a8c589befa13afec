#include "viewer/count/count_engine.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "viewer/calibration/options_store.h"
#include "viewer/calibration/units.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/job_list.h"
#include "viewer/widgets/messages.h"

namespace skylarq {

CountEngine::CountEngine(Shell& shell) : shell_(shell) {
  kDecimals.OnChange(this, [this] { RelabelAll(); });
  connect(&shell_.Service<OptionsStore>(), &OptionsStore::UnitsChanged, this, [this] { RelabelAll(); });
  // A job leaves the list just before its result comes in; only later is a run still marked gone for good.
  connect(&shell_.Jobs(), &JobList::Changed, this,
          [this] { QMetaObject::invokeMethod(this, &CountEngine::ForgetCancelledRuns, Qt::QueuedConnection); });
}

void CountEngine::RelabelAll() {
  for (const DocumentPtr& document : shell_.StillDocuments())
    if (StateOf(document.get())) Relabel(*document);
}

void CountEngine::ForgetCancelledRuns() {
  for (auto& [document, track] : tracks_) {
    if (!track.running || std::ranges::any_of(shell_.Jobs().Running(), [document](const Job* job) {
          return job->Owner() == document && job->Title() == Tr("ids_objcount");
        }))
      continue;
    // Cancelled: its result never comes, and what waited for it is dropped with it.
    track.running = false;
    track.DropWaiting();
  }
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
  auto input = std::make_shared<const ImageDib>(state->segmentation.InputImage());
  if (input->IsNull()) {
    ShowError(Tr("ids_memory"));
    return false;
  }
  state->plain = input;
  state->labelled = LabelStyleFor(document);
  TrackOf(document).plain = input;
  // The planes of a count of a large picture weigh as much as pictures do on the undo history.
  document.SetHeldBlocks(
      kObjectCount, [](const void* value) { return static_cast<const CountState*>(value)->segmentation.HeldBlocks(); });
  document.SetAnnotation(kObjectCount, state, Tr("ids_objcount"));
  document.ShowImage(input);
  emit Counted(&document);
  return true;
}

CountEngine::Track& CountEngine::TrackOf(ImageDocument& document) {
  const auto found = tracks_.find(&document);
  if (found != tracks_.end()) return found->second;
  connect(&document, &QObject::destroyed, this, [this, key = &document] { tracks_.erase(key); });
  // Lengths and areas follow the picture's calibration, in the labels and in the pane, as they follow the unit.
  connect(&document, &ImageDocument::ResolutionChanged, this, [this, key = &document] {
    if (StateOf(key)) Relabel(*key);
  });
  // The pictures kept for the labels go with the count; its undo steps keep their own.
  connect(&document, &ImageDocument::LayersChanged, this, [this, key = &document] {
    if (const auto state = StateOf(key)) {
      // Undo and redo bring back a step's picture as it was labelled then.
      if (!(state->labelled == LabelStyleFor(*key))) Relabel(*key);
      return;
    }
    if (const auto gone = tracks_.find(key); gone != tracks_.end()) {
      gone->second.plain.reset();
      gone->second.canvases = {};
    }
  });
  Track& track = tracks_[&document];
  track.serial = nextSerial_++;
  return track;
}

CountEngine::Track& CountEngine::Ask(ImageDocument& document, const CountState& state) {
  Track& track = TrackOf(document);
  if (!track.running) {
    track.globals = state.segmentation.Globals();
    track.region = state.segmentation.Region();
  }
  ++track.asked;
  // A count again drops splits and deletes, as it does when they were made before it.
  track.edits.clear();
  return track;
}

void CountEngine::Run(const DocumentPtr& document, const pixwerk::CountRecipe& recipe,
                      const pixwerk::CountFilters& filters, std::vector<CountCategory> categories) {
  if (!document || !Begin(*document)) return;
  Track& track = Ask(*document, *StateOf(document.get()));
  track.recipe = Recipe{recipe, filters, std::move(categories)};
  Start(*document);
}

void CountEngine::Start(ImageDocument& document) {
  Track& track = TrackOf(document);
  const auto current = StateOf(&document);
  if (track.running || !current) return;
  track.running = true;
  pixwerk::Segmentation segmentation = current->segmentation;
  std::optional<Recipe> recipe = track.recipe;
  shell_.RunJob(
      &document, Tr("ids_objcount"),
      [segmentation, recipe = std::move(recipe), globals = track.globals, region = track.region](JobControl&) mutable {
        auto done = std::make_shared<RunResult>();
        // The renderings of a large picture are copies of it, made here: only the labels are left to the UI thread.
        // The count's planes and copies may not fit beside the picture; the count shown then stays as it was.
        try {
          if (recipe && !recipe->recipe) {
            done->plain = segmentation.InputImage();
            segmentation.SetScope(globals, region);
          } else if (recipe ? (segmentation.Count(*recipe->recipe, recipe->filters, globals, region), true)
                            : segmentation.SetScope(globals, region)) {
            done->plain = segmentation.OutputImage();
            done->canvas = done->plain.Clone();
          }
        } catch (const std::exception&) {  // a failed allocation, here or in the library
          done->outOfMemory = true;
        }
        if (!done->outOfMemory) done->segmentation = std::move(segmentation);
        return done;
      },
      [this, counted = QPointer<ImageDocument>(&document), serial = track.serial,
       asked = track.asked](const std::shared_ptr<RunResult>& result) { Finish(counted, serial, asked, *result); });
}

void CountEngine::Finish(const QPointer<ImageDocument>& counted, uint64_t serial, uint64_t asked, RunResult& result) {
  ImageDocument* document = counted.data();
  const auto found = document ? tracks_.find(document) : tracks_.end();
  if (found == tracks_.end() || found->second.serial != serial) return;
  Track& track = found->second;
  track.running = false;
  const auto current = StateOf(document);
  if (result.outOfMemory) {
    track.DropWaiting();
    ShowError(Tr("ids_memory"));
    return;
  }
  // A count that was undone meanwhile stays ended.
  if (!current || current->segmentation.Original() != result.segmentation.Original()) {
    track.DropWaiting();
    return;
  }
  // Asked for more while this ran: the next run takes it all in.
  if (asked != track.asked) {
    Start(*document);
    return;
  }
  auto state = std::make_shared<CountState>(*current);
  state->segmentation = std::move(result.segmentation);
  if (track.recipe) state->categories = std::move(track.recipe->categories);
  track.recipe.reset();
  if (!result.plain.IsNull()) state->highlighted.clear();
  Publish(*document, std::move(state), {}, std::move(result.plain), std::move(result.canvas));
  for (const Edit& edit : std::exchange(track.edits, {})) Apply(*document, edit);
}

void CountEngine::ShowInput(ImageDocument& document, std::vector<CountCategory> categories) {
  if (!Begin(document)) return;
  Ask(document, *StateOf(&document)).recipe = Recipe{.categories = std::move(categories)};
  Start(document);
}

bool CountEngine::IsRunning(const ImageDocument* document) const {
  const auto found = tracks_.find(document);
  return found != tracks_.end() && found->second.running;
}

void CountEngine::Select(ImageDocument& document, std::vector<int> ids) {
  const auto current = StateOf(&document);
  if (!current || current->highlighted == ids) return;
  auto state = std::make_shared<CountState>(*current);
  state->highlighted = std::move(ids);
  Publish(document, std::move(state), {});
}

bool CountEngine::Split(ImageDocument& document, QPoint from, QPoint to) {
  if (!StateOf(&document)) return false;
  if (IsRunning(&document)) {
    TrackOf(document).edits.push_back(SplitEdit{from, to});
    return true;
  }
  return Apply(document, SplitEdit{from, to});
}

bool CountEngine::Delete(ImageDocument& document, std::span<const int> ids) {
  const auto current = StateOf(&document);
  if (!current) return false;
  if (IsRunning(&document)) {
    std::vector<QPoint> pixels = current->segmentation.PixelsOf(ids);
    if (pixels.empty()) return false;
    TrackOf(document).edits.push_back(DeleteEdit{std::move(pixels)});
    return true;
  }
  return ChangeObjects(
      document, *current, [ids](pixwerk::Segmentation& objects) { return objects.Delete(ids); }, Tr("ids_objdelete"));
}

bool CountEngine::Apply(ImageDocument& document, const Edit& edit) {
  const auto current = StateOf(&document);
  if (!current) return false;
  if (const auto* deleted = std::get_if<DeleteEdit>(&edit))
    return Delete(document, current->segmentation.IdsAt(deleted->pixels));
  const auto& split = std::get<SplitEdit>(edit);
  return ChangeObjects(
      document, *current, [&split](pixwerk::Segmentation& objects) { return objects.Split(split.from, split.to); },
      Tr("ids_objsplit"));
}

bool CountEngine::ChangeObjects(ImageDocument& document, const CountState& current,
                                const std::function<bool(pixwerk::Segmentation&)>& change, const QString& undoLabel) {
  auto state = std::make_shared<CountState>(current);
  if (!change(state->segmentation)) return false;
  state->highlighted.clear();
  state->plain.reset();
  Publish(document, std::move(state), undoLabel);
  return true;
}

void CountEngine::SetRegion(ImageDocument& document, bool on, const QRect& rect) {
  const auto current = StateOf(&document);
  if (!current) return;
  if (current->regionOn != on) {
    auto state = std::make_shared<CountState>(*current);
    state->regionOn = on;
    document.SetAnnotation(kObjectCount, std::move(state), {}, AnnotationChange::Presentation);
    emit Counted(&document);
  }
  Track& track = Ask(document, *current);
  track.region = on ? rect : QRect();
  Start(document);
}

void CountEngine::ApplyGlobals(ImageDocument& document) {
  const auto current = StateOf(&document);
  if (!current) return;
  Track& track = Ask(document, *current);
  track.globals = StoredCountGlobals();
  Start(document);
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

std::shared_ptr<ImageDib> CountEngine::CanvasFor(Track& track, const ImageDib& plain) {
  const auto fits = [&plain](const ImageDib& canvas) {
    return canvas.Size() == plain.Size() && canvas.Form() == plain.Form() && canvas.BitCount() == plain.BitCount() &&
           canvas.Stride() == plain.Stride() && canvas.Bytes().size() == plain.Bytes().size();
  };
  // A canvas that only this holds is shown nowhere, read by no job and kept by no undo step. Writing into its pages,
  // present already, costs a fraction of a fresh copy's.
  for (std::shared_ptr<ImageDib>& canvas : track.canvases)
    if (canvas && canvas.use_count() == 1 && fits(*canvas)) {
      // Its pages in a new image: who compares pictures by address, as the saved one, must not take this for it.
      canvas = std::make_shared<ImageDib>(std::move(*canvas));
      std::ranges::copy(plain.Bytes(), canvas->Bytes().begin());
      canvas->SetDensity(plain.Density());
      return canvas;
    }
  return std::make_shared<ImageDib>(plain.Clone());
}

void CountEngine::Publish(ImageDocument& document, std::shared_ptr<CountState> state, const QString& undoLabel,
                          ImageDib plain, ImageDib canvas) {
  Track& track = TrackOf(document);
  std::shared_ptr<const ImageDib> base =
      plain.IsNull() ? state->plain.lock() : std::make_shared<const ImageDib>(std::move(plain));
  if (!base) base = std::make_shared<const ImageDib>(state->segmentation.OutputImage());
  state->plain = base;
  track.plain = base;
  const LabelStyle style = LabelStyleFor(document);
  state->labelled = style;
  SharedImage picture = base;
  if (HasCountLabels(*state, style)) {
    std::shared_ptr<ImageDib> shown =
        canvas.IsNull() ? CanvasFor(track, *base) : std::make_shared<ImageDib>(std::move(canvas));
    // A new canvas takes the place of the one not shown until now, which may still be released and reused.
    auto slot = std::ranges::find(track.canvases, shown);
    if (slot == track.canvases.end()) {
      slot = track.canvases.begin() + static_cast<ptrdiff_t>(track.shownCanvas ^ 1);
      *slot = shown;
    }
    track.shownCanvas = static_cast<size_t>(slot - track.canvases.begin());
    RenderCountLabels(*shown, *state, style);
    picture = std::move(shown);
  }
  document.SetAnnotation(kObjectCount, std::move(state), undoLabel, AnnotationChange::Presentation);
  document.ShowImage(std::move(picture));
  emit Counted(&document);
}

}  // namespace skylarq
