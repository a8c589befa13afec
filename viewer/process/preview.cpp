#include "viewer/process/preview.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "viewer/base/image_convert.h"
#include "viewer/base/jobs.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/progress_dialog.h"

namespace skylarq {

QString StepLabel(const char* textKey, const QString& values) {
  QString name = Tr(textKey).remove(QLatin1Char('&'));
  while (name.endsWith(QLatin1Char('.')) || name.endsWith(QChar(0x2026))) name.chop(1);
  const QString label = values.isEmpty() ? name : name + QLatin1Char(' ') + values;
  return label.left(kMaxUndoLabel);
}

ProcessWork TableWork(std::function<pixwerk::Tables(const ImageDib&)> tables) {
  return [tables = std::move(tables)](const ImageDib& image, const pixwerk::Area& area) {
    return pixwerk::ApplyTables(image, tables(image), area);
  };
}

QStringList ColourChoices(bool grey) {
  if (grey) return {Tr("ids_levelsgrey")};
  return {Tr("ids_levelsall"), Tr("ids_levelsred"), Tr("ids_levelsgreen"), Tr("ids_levelsblue")};
}

QString PerColourValues(const std::array<QString, kColours>& values) {
  if (values[0] == values[1] && values[1] == values[2]) return values[0];
  return QStringList(values.begin(), values.end()).join(QStringLiteral(", "));
}

pixwerk::Area WorkArea(const ImageWindow& window) {
  const QRect selection = window.Selection();
  return selection.isEmpty() ? pixwerk::Area{} : pixwerk::Area{selection};
}

bool ApplyProcess(ImageWindow& window, const ProcessWork& work, const QString& label, WorkOn workOn) {
  const DocumentPtr document = window.Document();
  if (!document || !document->CanEdit() || !work) return false;
  const SharedImage source = document->Image();
  const pixwerk::Area area = workOn == WorkOn::Selection ? WorkArea(window) : pixwerk::Area{};
  ImageDib result;
  const bool finished = RunWithProgress(&window, label, [&](JobControl&) {
    // A large picture and its copies may not fit: the work fails then, and the document stays as it was. Work that
    // cannot make its picture returns none, as the library does when it throws.
    try {
      result = work(*source, area);
    } catch (const std::exception&) {  // a failed allocation, here or in the library
      result = {};
    }
  });
  if (!finished) return false;
  if (result.IsNull()) {
    ShowError(Tr("ids_memory"));
    return false;
  }
  document->ReplaceImage(Share(std::move(result)), label);
  return true;
}

/// Paints the newest processed part over the picture, and asks for another when the part in sight is not covered. It
/// scales the part as the window scales its picture, so that what it shows is what the window shows after OK.
class PreviewOverlay : public Overlay {
 public:
  explicit PreviewOverlay(ProcessPreview& preview) : preview_(preview) {}

  void Paint(QPainter& painter, const PaintContext& context) override {
    if (!preview_.Work()) return;
    const ImageCanvas* canvas = Canvas();
    // A copy of the picture is burnt at its own size.
    const qreal density = canvas && !context.burning ? canvas->devicePixelRatio() : 1;
    const QSize scaledSize =
        canvas && !context.burning ? canvas->View().ImageRect().size() * density : context.imageSize;
    const Interpolation interpolation = canvas ? canvas->GetInterpolation() : Interpolation::Automatic;
    const double factor = context.zoom.Factor();
    const QRect visible = QRectF(QPointF(context.visible.topLeft()) / factor, QSizeF(context.visible.size()) / factor)
                              .toAlignedRect()
                              .intersected(QRect({}, context.imageSize));
    const int reach = ScalingReach(context.imageSize, scaledSize, interpolation);
    if (!context.burning) preview_.Need(visible, reach);
    if (generation != current || picture.IsNull()) return;
    const QRect seen =
        QRectF(QPointF(context.visible.topLeft()) * density, QSizeF(context.visible.size()) * density).toAlignedRect();
    const Scaling scaling{scaledSize, ScaledFrom(held, context.imageSize, scaledSize, seen, interpolation),
                          interpolation};
    if (scaling.part.isEmpty()) return;
    if (scaling != scaled) {
      scaled = scaling;
      pixels = QImage(scaling.part.size(), QImage::Format_RGB32);
      if (!Resample(picture, held, context.imageSize, scaledSize, scaling.part.topLeft(), interpolation, pixels)) {
        pixels = {};
      }
      pixels.setDevicePixelRatio(density);
    }
    if (!pixels.isNull()) painter.drawImage(QPointF(scaling.part.topLeft()) / density, pixels);
  }

  void Repaint() const { Overlay::Repaint(); }

  /// Keeps a new picture, made by the work of `generation` on `processed` and held over `heldRect`.
  void Show(unsigned madeBy, const QRect& processed, const QRect& heldRect, ImageDib made) {
    generation = madeBy;
    rect = processed;
    held = heldRect;
    picture = std::move(made);
    scaled = {};
    pixels = {};
  }
  void Drop() {
    picture = {};
    scaled = {};
    pixels = {};
  }

  unsigned generation = 0;  ///< of the work that made the picture
  unsigned current = 0;     ///< of the newest work
  QRect rect;               ///< the part processed
  QRect held;               ///< the part of the picture held, with the pixels around it that scaling reads
  ImageDib picture;

 private:
  /// The picture scaled as it was last painted, kept so that repainting an overlay above does not scale it again.
  struct Scaling {
    QSize size;
    QRect part;
    Interpolation interpolation = Interpolation::Automatic;
    bool operator==(const Scaling&) const = default;
  };

  ProcessPreview& preview_;
  Scaling scaled;
  QImage pixels;
};

ProcessPreview::ProcessPreview(ImageWindow& window, int margin)
    : window_(window), canvas_(&window.Canvas()), margin_(margin), overlay_(std::make_shared<PreviewOverlay>(*this)) {
  window.Canvas().AddOverlay(overlay_, OverlayLevel::Picture);
  if (const DocumentPtr& document = window.Document())
    connect(document.get(), &ImageDocument::ImageChanged, this, &ProcessPreview::Reset);
  connect(&window, &ImageWindow::SelectionChanged, this, &ProcessPreview::Reset);
}

ProcessPreview::~ProcessPreview() {
  // The window may be closing with the dialog that owns this.
  if (canvas_) canvas_->RemoveOverlay(*overlay_);
}

void ProcessPreview::SetWork(ProcessWork work) {
  work_ = std::move(work);
  Reset();
}

void ProcessPreview::SetWorkOn(WorkOn workOn) {
  workOn_ = workOn;
  Reset();
}

void ProcessPreview::Reset() {
  overlay_->current = ++generation_;
  overlay_->Drop();
  pending_.reset();
  overlay_->Repaint();
}

QRect ProcessPreview::ShownRect() const { return IsCurrent() ? overlay_->rect : QRect(); }

bool ProcessPreview::IsCurrent() const { return overlay_->generation == generation_ && !overlay_->picture.IsNull(); }

void ProcessPreview::Need(const QRect& visible, int reach) {
  const DocumentPtr& document = window_.Document();
  if (!work_ || !document || !document->Image()) return;
  const pixwerk::Area area = workOn_ == WorkOn::Selection ? WorkArea(window_) : pixwerk::Area{};
  const QRect whole({}, document->Image()->Size());
  // A pixel on the screen weighs several of the picture's: those just out of sight count too, and so do the
  // unprocessed ones around the part that changes.
  const QRect inner =
      visible.adjusted(-reach, -reach, reach, reach).intersected(pixwerk::AreaRect(*document->Image(), area));
  Ask({inner, inner.adjusted(-reach, -reach, reach, reach).intersected(whole)});
}

void ProcessPreview::Ask(const Pending& part) {
  if (part.inner.isEmpty() ||
      (IsCurrent() && overlay_->rect.contains(part.inner) && overlay_->held.contains(part.held))) {
    return;
  }
  if (running_) {
    pending_ = part;
    return;
  }
  Start(part.inner, part.held);
}

void ProcessPreview::Start(const QRect& inner, const QRect& held) {
  const SharedImage source = window_.Document()->Image();
  const QRect outer = held.adjusted(-margin_, -margin_, margin_, margin_).intersected(QRect({}, source->Size()));
  const QRect part(inner.topLeft() - outer.topLeft(), inner.size());
  const QRect kept(held.topLeft() - outer.topLeft(), held.size());
  running_ = true;
  RunInBackground(
      this,
      [source, outer, part, kept, work = work_] {
        // Short of memory there is no preview; OK tells why.
        try {
          ImageDib converted;
          const ImageDib& readable = pixwerk::ReadForm(*source, converted);
          const ImageDib processed = work(CropDib(readable, outer), pixwerk::Area{part});
          return processed.IsNull() ? ImageDib() : CropDib(processed, kept);
        } catch (const std::exception&) {
          return ImageDib();
        }
      },
      [this, generation = generation_, inner, held](ImageDib picture) {
        Finished(generation, inner, held, std::move(picture));
      });
}

void ProcessPreview::Finished(unsigned generation, const QRect& rect, const QRect& held, ImageDib picture) {
  running_ = false;
  if (generation == generation_ && !picture.IsNull()) {
    overlay_->Show(generation, rect, held, std::move(picture));
    overlay_->Repaint();
    emit Updated();
  }
  if (pending_) {
    const Pending next = *pending_;
    pending_.reset();
    Ask(next);
  }
}

ProcessDialog::ProcessDialog(ImageWindow& window, const char* titleKey, int margin)
    : QDialog(&window),
      titleKey_(titleKey),
      form_(new QFormLayout),
      previewCheck_(new QCheckBox(Tr("ids_preview"))),
      preview_(std::make_unique<ProcessPreview>(window, margin)) {
  setWindowTitle(StepLabel(titleKey));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form_);
  layout->addWidget(previewCheck_);
  layout->addWidget(MakeDialogButtons(*this));
  previewCheck_->setChecked(true);
  connect(previewCheck_, &QCheckBox::toggled, this, &ProcessDialog::ValuesChanged);
}

void ProcessDialog::ValuesChanged() {
  refusing_ = RefusedNumber() != nullptr;
  preview_->SetWork(previewCheck_->isChecked() && !refusing_ ? MakeWork() : ProcessWork());
}

void ProcessDialog::CheckNumber(QSpinBox& box) { FollowNumber(box, TypedNumberObjection(box)); }

void ProcessDialog::CheckNumber(QDoubleSpinBox& box) { FollowNumber(box, TypedNumberObjection(box)); }

void ProcessDialog::FollowNumber(QAbstractSpinBox& box, std::function<QString()> objection) {
  // A number typed beyond the range leaves the box's value as it was, so only the text tells that it changed; Enter
  // has the box tell its last number, and only then show the number typed again.
  if (auto* edit = box.findChild<QLineEdit*>()) {
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if ((RefusedNumber() != nullptr) != refusing_) ValuesChanged();
    });
  }
  numbers_.push_back({&box, std::move(objection)});
}

const ProcessDialog::Number* ProcessDialog::RefusedNumber() const {
  // The text as it stands: a value that the dialog set since, as for another colour, is what the box holds.
  const auto refused = [this](const Number& number) {
    return number.box->isEnabled() && number.box->isVisibleTo(this) && !number.box->hasAcceptableInput();
  };
  const auto found = std::ranges::find_if(numbers_, refused);
  return found == numbers_.end() ? nullptr : &*found;
}

bool ProcessDialog::Apply() {
  preview_->SetWork({});
  return ApplyProcess(preview_->Window(), MakeWork(), StepLabel(titleKey_, Values()), preview_->GetWorkOn());
}

void ProcessDialog::done(int result) {
  // The window, and this dialog with it, may close while the work is applied, as when the program is told to end.
  const QPointer<ProcessDialog> self(this);
  if (result == Accepted) {
    if (const Number* refused = RefusedNumber()) {
      // Nothing is applied while a box holds what it cannot take.
      const QString why = refused->objection();
      refused->box->setFocus();
      ShowWarning(why.isEmpty() ? Tr("ids_outofrange") : why);
      return;
    }
    const bool applied = Apply();
    if (!applied && self && preview_->Window().Document() && preview_->Window().Document()->CanEdit()) {
      // Cancelled while applying: stay open with the values.
      ValuesChanged();
      return;
    }
    if (applied && self) Applied();
  }
  if (!self) return;
  preview_->SetWork({});
  QDialog::done(result);
}

ImageWindow* EditableWindow(const Shell& shell) {
  auto* window = shell.ActiveWindowAs<ImageWindow>();
  if (!window || !window->Document() || !window->Document()->CanEdit()) return nullptr;
  const SharedImage& image = window->Document()->Image();
  return image && image->Form() != ImageForm::Raw ? window : nullptr;
}

}  // namespace skylarq
