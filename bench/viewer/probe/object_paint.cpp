#include "bench/viewer/probe/object_paint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <random>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/calibration/options_store.h"
#include "viewer/document/image_document.h"
#include "viewer/measure/layer_overlay.h"
#include "viewer/measure/model/rect.h"
#include "viewer/view/image_canvas.h"

namespace skylarq {
namespace {

constexpr int kLines = 1000;
constexpr double kResolution = 1e6;  ///< a micrometre a pixel, so that every label has a length and a unit

/// Lines of 20 to 400 pixels scattered over the picture.
std::shared_ptr<LayerSet> ScatteredLines(QSize size) {
  auto set = std::make_shared<LayerSet>();
  set->SetImageRect({0, 0, size.width(), size.height()});
  set->SetResolution(kResolution);
  set->AddLayer("lines");
  std::mt19937 random(28);
  std::uniform_int_distribution<int> x(400, size.width() - 400), y(400, size.height() - 400), reach(-400, 400);
  for (int i = 0; i < kLines; ++i) {
    const QPoint from(x(random), y(random));
    std::unique_ptr<Mobj> line = std::make_unique<RectMobj>(RectSubtype::Line, from);
    line->box = Box::Of(from, from + QPoint(reach(random) | 20, reach(random)));
    line->finished = true;
    set->AddToCurrentLayer(line);
  }
  return set;
}

/// The peer: the same lines and label texts, drawn with one call each.
class BareLines final : public Overlay {
 public:
  explicit BareLines(const LayerSet& set) {
    for (int i = 0; i < set.LayerAt(0).Count(); ++i) {
      const Mobj& line = set.LayerAt(0).At(i);
      lines_.push_back({QLineF(line.box.First(), line.box.Second()), line.ComposeLabel()});
    }
  }

  void Paint(QPainter& painter, const PaintContext& context) override {
    painter.setPen(QPen(Qt::red, 1));
    for (const auto& [line, label] : lines_) {
      const QPointF end = context.Scaled(line.p2());
      painter.drawLine(context.Scaled(line.p1()), end);
      painter.drawText(end, label);
    }
  }

  void Move(QPointF offset) { lines_.front().first.translate(offset); }

 private:
  std::vector<std::pair<QLineF, QString>> lines_;
};

/// Counts the canvas's paints, over everything else.
class PaintCounter final : public Overlay {
 public:
  void Paint(QPainter& /*painter*/, const PaintContext& /*context*/) override { ++paints; }
  uint64_t paints = 0;
};

double PaintsPerSecond(ImageCanvas& canvas, const std::function<void(int)>& drag) {
  const auto counter = std::make_shared<PaintCounter>();
  canvas.AddOverlay(counter, OverlayLevel::Areas);
  canvas.show();
  // The window reaches the screen through the event loop.
  const QDeadlineTimer deadline(30'000);
  while (counter->paints == 0) {
    if (deadline.hasExpired()) throw std::runtime_error("the canvas was never shown");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  }
  int step = 0;
  return 1 / orvex::bench::Seconds([&] {
           drag(step++);
           const uint64_t painted = counter->paints;
           canvas.viewport()->repaint();
           if (counter->paints == painted) throw std::runtime_error("nothing was painted");
         });
}

}  // namespace

std::pair<double, double> ObjectPaintsPerSecond(const SharedImage& image, QSize window) {
  const std::shared_ptr<LayerSet> lines = ScatteredLines(image->Size());
  // Back and forth by a pixel, so that the line stays where it was.
  const auto offset = [](int step) { return step % 2 == 0 ? QPoint(1, 1) : QPoint(-1, -1); };

  ImageDocument document({.image = image, .resolution = kResolution});
  document.SetAnnotation(kMeasureLayers, lines);
  OptionsStore store;
  ImageCanvas ours;
  ours.resize(window);
  ours.SetImage(image);
  ours.Fit(FitMode::Window);
  const auto layers = std::make_shared<LayerSetOverlay>(document, store);
  ours.AddOverlay(layers, OverlayLevel::Objects);
  // As the select tool drags: one copy to edit from the press on, one object moved at each step.
  LayerSet& edited = layers->Edit();
  edited.Select(edited.LayerAt(0).HandleAt(0), false);
  const double oursPerSecond = PaintsPerSecond(ours, [&](int step) { edited.MoveSelected(offset(step), 0); });
  ours.hide();

  LayerSet labelled(*lines);
  labelled.SetDisplay(CurrentMeasureDisplay(store));
  const auto bare = std::make_shared<BareLines>(labelled);
  ImageCanvas peer;
  peer.resize(window);
  peer.SetImage(image);
  peer.Fit(FitMode::Window);
  peer.AddOverlay(bare, OverlayLevel::Objects);
  const double peerPerSecond = PaintsPerSecond(peer, [&](int step) { bare->Move(offset(step)); });
  return {oursPerSecond, peerPerSecond};
}

}  // namespace skylarq
