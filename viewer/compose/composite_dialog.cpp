#include "viewer/compose/composite_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleHints>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "viewer/base/image_convert.h"
#include "viewer/base/settings.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/capture/batch_save.h"
#include "viewer/compose/composite_options.h"
#include "viewer/compose/composite_preset_dialogs.h"
#include "viewer/compose/composite_sources_dialog.h"
#include "viewer/compose/composite_windows.h"
#include "viewer/compose/dye_dialogs.h"
#include "viewer/compose/dyes/dye_list.h"
#include "viewer/compose/live_composite.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

enum Column { kEnabledColumn, kDyeColumn, kNameColumn };
constexpr int kChannelRole = Qt::UserRole;

inline const Setting<QByteArray> kImagesGeometry{"Composite/IGeometry"};
inline const Setting<QByteArray> kLiveGeometry{"Composite/VGeometry"};

/// What the arrow buttons do, in the order they are laid out.
struct MoveButton {
  Qt::ArrowType arrow;
  QPoint step;
  int row;
  int column;
};
constexpr MoveButton kMoveButtons[] = {{Qt::UpArrow, {0, 1}, 0, 1},
                                       {Qt::LeftArrow, {-1, 0}, 1, 0},
                                       {Qt::RightArrow, {1, 0}, 1, 2},
                                       {Qt::DownArrow, {0, -1}, 2, 1}};

/// The arrows repeat as a held key does on this desktop.
int KeyRepeatInterval() {
  constexpr int kUnknownRateMs = 250;
  const int perSecond = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
  return perSecond > 0 ? std::max(1, 1000 / perSecond) : kUnknownRateMs;
}

QIcon Swatch(DyeColour colour) {
  QPixmap pixmap(24, 12);
  pixmap.fill(DyeQColor(colour));
  return QIcon(pixmap);
}

/// The channel list, from which a captured frame can be dragged out as a picture; the channel keeps it.
class ChannelList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  std::function<SharedImage(QTreeWidgetItem&)> dragged;

 protected:
  void startDrag(Qt::DropActions) override {
    QTreeWidgetItem* const item = currentItem();
    const SharedImage image = item && dragged ? dragged(*item) : nullptr;
    if (!image) return;
    auto* const data = new QMimeData;
    data->setImageData(ToQImage(image));
    auto* const drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }
};

}  // namespace

CompositeDialog::CompositeDialog(Shell& shell, CompositeSession session, LiveSession* live, QWidget* parent)
    : QDialog(parent), shell_(shell), session_(std::move(session)) {
  setWindowTitle(PlainText(Tr("ids_cmdcolorcomposite")));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  presets_ = LoadCompositePresets().presets;
  dyeNames_ = LoadDyeNames();
  BuildLayout();
  restoreGeometry(Geometry().Get());
  if (live) {
    exposureReadable_ = shell_.Service<camera::CameraExposure>().Readable();
    live_ = std::make_unique<LiveComposite>(*live, session_);
    connect(live_.get(), &LiveComposite::Composed, this, [this] {
      shell_.Service<CompositeWindows>().Publish(live_->Canvas(), session_.Resolution(), kKeepLiveActive.Get());
      emit Recomposed();
      // While a channel waits the composite is made again from every new frame, which an Add may wait for.
      TakeAwaitedFrame();
    });
    connect(live_.get(), &LiveComposite::LevelsFitted, this, [this](Levels levels) {
      session_.GlobalLevels() = levels;
      Refresh();
      // A change made since the fit handed the worker the levels from before it, which it would compose on with.
      live_->Update(session_);
    });
    // Queued, so that the warning, which waits for the user, is not given from within the composite, which ends with
    // the camera should that stop meanwhile.
    connect(
        live_.get(), &LiveComposite::VideoLeft, this, [this] { EndWaitForVideo(); }, Qt::QueuedConnection);
    // The composite needs the camera: when it stops, so does the composite.
    connect(live, &LiveSession::AboutToStop, this, [this] { close(); });
  }
  Fill();
  Refresh();
  SelectNextChannel();
}

CompositeDialog::~CompositeDialog() = default;

const Setting<QByteArray>& CompositeDialog::Geometry() const {
  return live_ || session_.Live() ? kLiveGeometry : kImagesGeometry;
}

void CompositeDialog::done(int result) {
  // The hook goes first, and waits for a frame it is handling, so the video is untinted from the next frame on.
  live_.reset();
  Geometry().Set(saveGeometry());
  CompositeWindows& windows = shell_.Service<CompositeWindows>();
  windows.ReleaseAll();
  windows.SetDialog(nullptr);
  QDialog::done(result);
}

void CompositeDialog::BuildLayout() {
  auto* const layout = new QVBoxLayout(this);

  auto* const sourceRow = new QHBoxLayout;
  auto* const sourcesLabel = new QLabel(Tr("ids_compositesourceslabel"), this);
  sourceRow->addWidget(sourcesLabel);
  sources_ = new QComboBox(this);
  sourceRow->addWidget(sources_, 1);
  sourcesButton_ = new QPushButton(QStringLiteral("..."), this);
  sourceRow->addWidget(sourcesButton_);
  layout->addLayout(sourceRow);
  if (session_.Live()) {
    for (QWidget* widget : std::initializer_list<QWidget*>{sourcesLabel, sources_, sourcesButton_}) widget->hide();
  }

  auto* const commands = new QHBoxLayout;
  add_ = new QPushButton(Tr("ids_add"), this);
  item_ = new QPushButton(Tr("ids_compositeitem"), this);
  dye_ = new QPushButton(Tr("ids_compositedye"), this);
  preset_ = new QPushButton(Tr("ids_compositepreset"), this);
  for (QPushButton* button : {add_, item_, dye_, preset_}) commands->addWidget(button);
  layout->addLayout(commands);
  auto* const itemMenu = new QMenu(item_);
  item_->setMenu(itemMenu);
  connect(itemMenu, &QMenu::aboutToShow, this, [this, itemMenu] { PrepareItemMenu(*itemMenu); });
  auto* const presetMenu = new QMenu(preset_);
  preset_->setMenu(presetMenu);
  connect(presetMenu, &QMenu::aboutToShow, this, [this, presetMenu] { PreparePresetMenu(*presetMenu); });

  auto* const list = new ChannelList(this);
  list_ = list;
  if (session_.Live()) {
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->dragged = [this](QTreeWidgetItem& item) {
      return session_.Channels().at(static_cast<size_t>(item.data(0, kChannelRole).toInt())).image;
    };
  }
  list_->setRootIsDecorated(false);
  list_->setColumnCount(3);
  list_->setHeaderLabels({Tr("ids_en"), Tr("ids_dye"), Tr(session_.Live() ? "ids_imag" : "ids_name")});
  list_->headerItem()->setTextAlignment(kDyeColumn, Qt::AlignCenter);
  list_->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  list_->header()->setStretchLastSection(true);
  layout->addWidget(list_, 1);

  auto* const scope = new QHBoxLayout;
  all_ = new QRadioButton(Tr("ids_compositeall"), this);
  selected_ = new QRadioButton(Tr("ids_compositeselected"), this);
  selected_->setChecked(true);
  scope->addWidget(all_);
  scope->addWidget(selected_);
  scope->addStretch();
  layout->addLayout(scope);

  auto* const tuning = new QHBoxLayout;
  auto* const registration = new QGroupBox(Tr("ids_compositeregistration"), this);
  auto* const arrows = new QGridLayout(registration);
  for (const MoveButton& move : kMoveButtons) {
    auto* const button = new QToolButton(registration);
    button->setArrowType(move.arrow);
    button->setAutoRepeat(true);
    button->setAutoRepeatInterval(KeyRepeatInterval());
    arrows->addWidget(button, move.row, move.column);
    connect(button, &QToolButton::clicked, this, [this, step = move.step] { Move(step); });
    moves_.push_back(button);
  }
  auto* const zero = new QToolButton(registration);
  zero->setText(QStringLiteral("0,0"));
  arrows->addWidget(zero, 1, 1);
  connect(zero, &QToolButton::clicked, this, [this] { ZeroOffset(); });
  moves_.push_back(zero);
  offsetX_ = new QLabel(registration);
  offsetY_ = new QLabel(registration);
  arrows->addWidget(offsetX_, 3, 0, 1, 3);
  arrows->addWidget(offsetY_, 4, 0, 1, 3);
  tuning->addWidget(registration);

  auto* const contrast = new QGroupBox(Tr("ids_compositecontrast"), this);
  auto* const levels = new QGridLayout(contrast);
  const char* const names[] = {"ids_compositeb", "ids_compositec", "ids_compositeg"};
  for (int i = 0; i < 3; ++i) {
    sliders_[i] = new QSlider(Qt::Vertical, contrast);
    sliders_[i]->setRange(0, kMostLevel);
    levelTexts_[i] = new QLabel(contrast);
    levels->addWidget(new QLabel(Tr(names[i]), contrast), 0, i, Qt::AlignHCenter);
    levels->addWidget(sliders_[i], 1, i, Qt::AlignHCenter);
    levels->addWidget(levelTexts_[i], 2, i, Qt::AlignHCenter);
    connect(sliders_[i], &QSlider::valueChanged, this,
            [this, level = static_cast<Level>(i)](int value) { SetLevel(level, value); });
  }
  bestFit_ = new QPushButton(Tr("ids_compositebestfit"), contrast);
  reset_ = new QPushButton(Tr("ids_compositereset"), contrast);
  levels->addWidget(bestFit_, 0, 3);
  levels->addWidget(reset_, 1, 3, Qt::AlignTop);
  tuning->addWidget(contrast);
  layout->addLayout(tuning);

  // Without a title bar to close it from, the dialog still needs a way out of its own.
  layout->addWidget(MakeDialogButtons(*this, QDialogButtonBox::Close));

  // The dialog has no OK: Enter must not press whichever button had the focus last.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);

  connect(sources_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(sourcesButton_, &QPushButton::clicked, this, [this] { ChooseSources(); });
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(dye_, &QPushButton::clicked, this, [this] { Dye(); });
  connect(all_, &QRadioButton::toggled, this, [this] { Refresh(); });
  connect(bestFit_, &QPushButton::clicked, this, [this] { BestFit(); });
  connect(reset_, &QPushButton::clicked, this, [this] { ResetLevels(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { Refresh(); });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column != kEnabledColumn) return;
    ToggleChannel(item->data(0, kChannelRole).toInt(), item->checkState(kEnabledColumn) == Qt::Checked);
  });
}

CompositeScope CompositeDialog::Scope() const {
  return all_->isChecked() ? CompositeScope::All : CompositeScope::Selected;
}

std::optional<int> CompositeDialog::Selected() const {
  const QList<QTreeWidgetItem*> items = list_->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return items.front()->data(0, kChannelRole).toInt();
}

void CompositeDialog::Select(int channel) {
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* const item = list_->topLevelItem(row);
    if (item->data(0, kChannelRole).toInt() == channel) list_->setCurrentItem(item);
  }
}

void CompositeDialog::Fill() {
  const std::optional<int> selected = Selected();
  const int source = std::max(0, sources_->currentIndex());
  const QSignalBlocker blockSources(sources_);
  const QSignalBlocker blockList(list_);
  sources_->clear();
  for (const int channel : session_.Unlisted()) sources_->addItem(session_.Channels()[channel].name, channel);
  sources_->setCurrentIndex(std::min(source, sources_->count() - 1));
  list_->clear();
  for (const int index : session_.Listed()) {
    const CompositeChannel& channel = session_.Channels()[index];
    auto* const item = new QTreeWidgetItem(list_);
    item->setData(0, kChannelRole, index);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kEnabledColumn, channel.enabled ? Qt::Checked : Qt::Unchecked);
    if (channel.background) {
      item->setText(kDyeColumn, Tr("ids_background"));
      item->setTextAlignment(kDyeColumn, Qt::AlignCenter);
    } else {
      item->setIcon(kDyeColumn, Swatch(channel.colour));
    }
    item->setText(kNameColumn, ChannelText(channel, index));
    item->setToolTip(kNameColumn, TipOf(channel));
    item->setToolTip(kDyeColumn, TipOf(channel));
  }
  if (selected) Select(*selected);
}

QString CompositeDialog::ChannelText(const CompositeChannel& channel, int index) const {
  if (!live_) return channel.name;
  if (channel.image) return PlainText(Tr("ids_yes"));
  if (NextChannel() != index) return QString();
  return awaited_ == index ? Tr("ids_compositeaddwaits") : QStringLiteral("*");
}

QString CompositeDialog::TipOf(const CompositeChannel& channel) const {
  QString name = channel.dyeName;
  if (name.isEmpty()) {
    const auto known = dyeNames_.find(channel.colour);
    if (known != dyeNames_.end()) name = known->second;
  }
  QString tip = QStringLiteral("%1: %2, %3, %4")
                    .arg(Tr("ids_color"))
                    .arg(DyeRed(channel.colour))
                    .arg(DyeGreen(channel.colour))
                    .arg(DyeBlue(channel.colour));
  if (!name.isEmpty()) tip += QStringLiteral("; %1: %2").arg(Tr("ids_dye"), name);
  if (live_ && exposureReadable_ && channel.HasExposure()) {
    tip += channel.autoExposure
               ? QStringLiteral("; %1").arg(Tr("ids_autoe"))
               : QStringLiteral("; %1: %2; %3: %4")
                     .arg(Tr("ids_expti"), camera::FormatExposureTime(channel.exposureTime), Tr("ids_gain"))
                     .arg(channel.gain);
  }
  return tip;
}

void CompositeDialog::Refresh() {
  const bool hasSources = sources_->count() > 0;
  sources_->setEnabled(hasSources);
  // A single channel has no order to change; with none the list opens empty, as it is.
  sourcesButton_->setEnabled(session_.Channels().size() != 1);
  const std::optional<int> selected = Selected();
  if (live_) {
    const std::optional<int> next = NextChannel();
    add_->setEnabled(next.has_value() && awaited_ != next);
    dye_->setEnabled(true);
  } else {
    add_->setEnabled(hasSources);
    dye_->setEnabled(selected && !session_.Channels()[*selected].background);
  }
  const bool addressed = list_->topLevelItemCount() > 0 && (Scope() == CompositeScope::All || selected);
  for (QWidget* widget : moves_) widget->setEnabled(addressed);
  for (QSlider* slider : sliders_) slider->setEnabled(addressed);
  reset_->setEnabled(addressed);
  const auto captured = [this](int channel) {
    const CompositeChannel& c = session_.Channels()[channel];
    return c.image && c.enabled;
  };
  const std::vector<int> listed = session_.Listed();
  bestFit_->setEnabled(!live_                                ? addressed
                       : Scope() == CompositeScope::Selected ? selected && session_.Channels()[*selected].image
                                                             : std::ranges::any_of(listed, captured));

  const QPoint* const offset = addressed ? session_.OffsetIn(Scope(), selected) : nullptr;
  const Levels* const levels = addressed ? session_.LevelsIn(Scope(), selected) : nullptr;
  offsetX_->setText(offset ? QStringLiteral("X:%1").arg(offset->x(), 3) : QStringLiteral("X:"));
  offsetY_->setText(offset ? QStringLiteral("Y:%1").arg(offset->y(), 3) : QStringLiteral("Y:"));
  // With nothing addressed the sliders rest at neutral, and no value is written beside them.
  const Levels shown = levels ? *levels : Levels{};
  const std::array<int, 3> values{shown.brightness, shown.contrast, shown.gamma};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker blocker(sliders_[i]);
    sliders_[i]->setValue(values[i]);
    levelTexts_[i]->setText(levels ? QString::number(values[i]) : QString());
  }
}

void CompositeDialog::Recompose() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SharedImage canvas = Share(session_.Compose());
  QApplication::restoreOverrideCursor();
  shell_.Service<CompositeWindows>().Publish(std::move(canvas), session_.Resolution(), false);
  emit Recomposed();
}

void CompositeDialog::Rebuild() {
  // The channels were changed under a waiting Add: the one that it waited for may be gone, or be another's index.
  awaited_.reset();
  Fill();
  Refresh();
  Changed();
}

void CompositeDialog::Changed() {
  if (!live_) return Recompose();
  SelectNextChannel();
  live_->Update(session_);
}

std::optional<int> CompositeDialog::NextChannel() const { return session_.NextChannel(kSkipDisabled.Get()); }

void CompositeDialog::SelectNextChannel() {
  if (!live_) return;
  const std::optional<int> next = NextChannel();
  if (!next) return live_->SetTint(kNoNextChannel);
  const CompositeChannel& channel = session_.Channels()[*next];
  const DyeColour tint = channel.background ? kWhiteDye : channel.colour;
  const bool moved = live_->Tint() != tint || lastNext_ != next;
  live_->SetTint(tint);
  // Frames exposed before a change given for the channel before may still come. The camera may be set otherwise from
  // now on, by this channel or in the pane, so that only when they came tells them.
  if (moved && exposureChange_) exposureChange_->byTime = true;
  if (moved && exposureReadable_ && kApplyExposure.Get() && channel.HasExposure()) {
    camera::CameraExposure& exposure = shell_.Service<camera::CameraExposure>();
    const std::optional<camera::ExposureState> before = exposure.Read();
    exposure.ApplyExposure(channel.exposureTime, channel.gain, channel.autoExposure);
    // The frames kept so far were exposed for the channel before, and so may be some that come after them.
    usedFrame_ = live_->Frame().number;
    // A camera that kept what it had, as a triggered one does, exposes the frames to come as those before.
    const std::optional<camera::ExposureState> taken = exposure.Read();
    if (!before || !taken || *before != *taken) {
      exposureChange_ =
          ExposureChange{.before = before, .taken = taken, .at = std::chrono::steady_clock::now(), .frame = usedFrame_};
    }
  }
  lastNext_ = next;
}

void CompositeDialog::WarnOfVideo() {
  ShowWarning(Tr("ids_compositelivesize", live_->Size().width(), live_->Size().height()));
}

void CompositeDialog::StoreFrame() {
  const std::optional<int> next = NextChannel();
  if (!next) return;
  // The frame kept is one from before the change: it is not what the video shows.
  if (!live_->VideoFits()) return WarnOfVideo();
  awaited_ = next;
  TakeAwaitedFrame();
  if (!awaited_) return;
  // No frame came since the last Add, or since the camera took this channel's exposure: this Add takes the next one,
  // and the list says that it waits.
  Fill();
  Refresh();
}

void CompositeDialog::EndWaitForVideo() {
  // The video may have come back to the composite's frames meanwhile, and the wait with it.
  if (!live_ || !awaited_ || live_->VideoFits()) return;
  // None of the frames that the video sends now could fill the channel: the Add ends, as one made now would.
  awaited_.reset();
  Fill();
  Refresh();
  WarnOfVideo();
}

void CompositeDialog::TakeAwaitedFrame() {
  if (!awaited_) return;
  // Another channel is next, as when the one waited for was switched off and is skipped: the wait was for it alone.
  const std::optional<int> next = NextChannel();
  if (next != awaited_) {
    awaited_.reset();
    return;
  }
  const LiveComposite::KeptFrame frame = live_->Frame();
  if (!frame.image || frame.number <= usedFrame_ || !live_->VideoFits()) return;
  // A camera set otherwise since, as in the pane, exposes as neither of the two: only when a frame came tells it.
  if (exposureChange_ && !exposureChange_->byTime &&
      shell_.Service<camera::CameraExposure>().Read() != exposureChange_->taken) {
    exposureChange_->byTime = true;
  }
  if (exposureChange_ && !ExposedAfter(frame, *exposureChange_)) return;
  // The frames after this one came later still.
  exposureChange_.reset();
  awaited_.reset();
  usedFrame_ = frame.number;
  CompositeChannel& channel = session_.Channels()[*next];
  channel.colour = channel.background ? kWhiteDye : live_->Tint();
  const std::optional<camera::ExposureState> exposure =
      exposureReadable_ ? shell_.Service<camera::CameraExposure>().Read() : std::nullopt;
  // An automatic exposure is stored as such: what it chose is the scene's of now.
  const bool manual = exposure && !exposure->automatic;
  channel.autoExposure = exposure && exposure->automatic;
  channel.exposureTime = manual ? exposure->timeUs : 0;
  channel.gain = manual ? exposure->gain : 0;
  channel.image = frame.image;
  const int stored = *next;
  Rebuild();
  if (kExportAdded.Get()) {
    shell_.Service<CompositeWindows>().OpenExported(session_.ExportChannel(stored), 0, kKeepLiveActive.Get());
  }
}

void CompositeDialog::DyeNextChannel() {
  const std::optional<int> next = NextChannel();
  const CompositeChannel* const channel = next ? &session_.Channels()[*next] : nullptr;
  const bool offerBackground = !session_.HasBackground() || (channel && channel->background);
  const DyeColour tint = live_->Tint() == kNoNextChannel ? kWhiteDye : live_->Tint();
  SelectDyeColourDialog dialog({.colour = tint, .dyeName = channel ? channel->dyeName : QString()}, offerBackground,
                               this);
  dialog.SetBackground(channel && channel->background, offerBackground);
  if (dialog.exec() != QDialog::Accepted) return;
  const DyeChoice choice = dialog.Choice();
  CompositeChannel& dyed = next ? session_.Channels()[*next] : session_.Channels().emplace_back();
  dyed.inList = true;
  dyed.background = dialog.Background();
  dyed.colour = dyed.background ? kWhiteDye : choice.colour;
  dyed.dyeName = choice.dyeName;
  Rebuild();
}

void CompositeDialog::QuickSave() {
  // Only a window that was saved may close: closing one whose save failed would lose it.
  std::vector<DocumentPtr> saved;
  for (const DocumentPtr& document : shell_.Service<CompositeWindows>().Marked()) {
    // One at a time, so that each one's own outcome is known.
    if (QuickSaveDocuments(shell_, {document})) saved.push_back(document);
  }
  if (!kCloseAfterQuickSave.Get()) return;
  for (const DocumentPtr& document : saved) {
    if (DocumentWindow* const window = shell_.WindowOf(*document)) shell_.CloseWindow(*window, SavePrompt::Skip);
  }
}

void CompositeDialog::PrepareLiveItemMenu(QMenu& menu) {
  menu.clear();
  const std::optional<int> selected = Selected();
  const bool any = !session_.Channels().empty();
  const bool anyCaptured =
      std::ranges::any_of(session_.Channels(), [](const CompositeChannel& c) { return c.image != nullptr; });
  const bool selectedCaptured = selected && session_.Channels()[*selected].image;
  QMenu* const remove = menu.addMenu(Tr("ids_delete"));
  remove
      ->addAction(Tr("ids_compositedeleteitem"), this,
                  [this] {
                    if (const std::optional<int> channel = Selected()) {
                      session_.Channels().erase(session_.Channels().begin() + *channel);
                      Rebuild();
                    }
                  })
      ->setEnabled(selected.has_value());
  remove
      ->addAction(Tr("ids_compositedeleteimage"), this,
                  [this] {
                    if (const std::optional<int> channel = Selected()) {
                      session_.Channels()[*channel].image.reset();
                      Rebuild();
                    }
                  })
      ->setEnabled(selectedCaptured);
  remove
      ->addAction(Tr("ids_compositedeleteallitems"), this,
                  [this] {
                    session_.Channels().clear();
                    Rebuild();
                  })
      ->setEnabled(any);
  remove
      ->addAction(Tr("ids_compositedeleteallimages"), this,
                  [this] {
                    for (CompositeChannel& channel : session_.Channels()) channel.image.reset();
                    Rebuild();
                  })
      ->setEnabled(anyCaptured);
  menu.addAction(Tr("ids_compositeexport"), this, [this] { ExportSelected(); })->setEnabled(selectedCaptured);
  menu.addAction(Tr("ids_compositequicksave"), this, [this] { QuickSave(); })->setEnabled(anyCaptured);
  menu.addAction(Tr("ids_compositeoptions"), this, [this] {
    CompositeOptionsDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
      // With disabled channels skipped or no longer, another channel may be next, and Add be for it.
      Fill();
      Refresh();
      Changed();
    }
  });
}

void CompositeDialog::Add() {
  if (live_) return StoreFrame();
  const QVariant data = sources_->currentData();
  if (!data.isValid()) return;
  const int channel = data.toInt();
  const CompositeChannel& source = session_.Channels()[channel];
  SelectDyeColourDialog dialog({.colour = source.colour, .dyeName = source.dyeName}, !session_.HasBackground(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const DyeChoice choice = dialog.Choice();
  session_.Add(channel, choice.colour, choice.dyeName, dialog.Background());
  Fill();
  Select(channel);
  Refresh();
  Changed();
}

void CompositeDialog::Dye() {
  if (live_) return DyeNextChannel();
  const std::optional<int> selected = Selected();
  if (!selected) return;
  CompositeChannel& channel = session_.Channels()[*selected];
  const std::optional<DyeChoice> choice = SelectDyeColour(this, {.colour = channel.colour, .dyeName = channel.dyeName});
  if (!choice) return;
  // The name goes with the colour: keeping the old dye's name would label the new colour wrongly.
  channel.colour = choice->colour;
  channel.dyeName = choice->dyeName;
  Rebuild();
}

void CompositeDialog::Move(QPoint step) {
  QPoint* const offset = session_.OffsetIn(Scope(), Selected());
  if (!offset) return;
  // An offset from a preset file may stand at the end of the range already; it stays there.
  const auto moved = [](int from, int by) {
    return static_cast<int>(
        std::clamp<int64_t>(int64_t{from} + by, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  *offset = {moved(offset->x(), step.x()), moved(offset->y(), step.y())};
  Refresh();
  Changed();
}

void CompositeDialog::ZeroOffset() {
  QPoint* const offset = session_.OffsetIn(Scope(), Selected());
  if (!offset) return;
  *offset = {};
  Refresh();
  Changed();
}

void CompositeDialog::SetLevel(Level level, int value) {
  Levels* const levels = session_.LevelsIn(Scope(), Selected());
  if (!levels) return;
  int& field = level == Level::Brightness ? levels->brightness
               : level == Level::Contrast ? levels->contrast
                                          : levels->gamma;
  if (field == value) return;
  field = value;
  Refresh();
  Changed();
}

void CompositeDialog::BestFit() {
  if (live_ && Scope() == CompositeScope::All) return live_->FitAll();
  if (!session_.BestFit(Scope(), Selected())) return;
  Refresh();
  Changed();
}

void CompositeDialog::ResetLevels() {
  Levels* const levels = session_.LevelsIn(Scope(), Selected());
  if (!levels) return;
  *levels = {};
  Refresh();
  Changed();
}

void CompositeDialog::ToggleChannel(int channel, bool enabled) {
  session_.Channels()[channel].enabled = enabled;
  if (live_) {
    // With disabled channels skipped, the channel captured next, and so its mark, can move with the check box.
    const QSignalBlocker blocker(list_);
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
      QTreeWidgetItem* const item = list_->topLevelItem(row);
      const int index = item->data(0, kChannelRole).toInt();
      item->setText(kNameColumn, ChannelText(session_.Channels()[index], index));
    }
  }
  Refresh();
  Changed();
}

void CompositeDialog::PrepareItemMenu(QMenu& menu) {
  if (live_) return PrepareLiveItemMenu(menu);
  menu.clear();
  const bool one = Selected().has_value();
  menu.addAction(Tr("ids_delete"), this, [this] { DeleteSelected(); })->setEnabled(one);
  menu.addAction(Tr("ids_compositeexport"), this, [this] { ExportSelected(); })->setEnabled(one);
  menu.addAction(Tr("ids_compositeresetall"), this, [this] { ResetAll(); })->setEnabled(list_->topLevelItemCount() > 0);
  menu.addSeparator();
  menu.addAction(Tr("ids_compositeoptions"), this, [this] {
    CompositeOptionsDialog dialog(this);
    dialog.exec();
  });
}

void CompositeDialog::DeleteSelected() {
  const std::optional<int> selected = Selected();
  if (!selected) return;
  session_.Remove(*selected);
  Rebuild();
}

void CompositeDialog::ExportSelected() {
  const std::optional<int> selected = Selected();
  if (!selected) return;
  shell_.Service<CompositeWindows>().OpenExported(
      session_.ExportChannel(*selected), session_.Channels()[*selected].resolution, live_ && kKeepLiveActive.Get());
}

void CompositeDialog::ResetAll() {
  session_.ResetAll();
  selected_->setChecked(true);
  sources_->setCurrentIndex(0);
  Fill();
  Refresh();
  shell_.Service<CompositeWindows>().ReleaseResult();
}

void CompositeDialog::PreparePresetMenu(QMenu& menu) {
  menu.clear();
  const bool withExposure = live_ && exposureReadable_;
  if (withExposure) {
    QAction* const exposure =
        menu.addAction(Tr("ids_compositeexposure"), this, [](bool on) { kApplyExposure.Set(on); });
    exposure->setCheckable(true);
    exposure->setChecked(kApplyExposure.Get());
    menu.addSeparator();
  }
  // With exposures recorded, a preset keeps them only once every channel has its frame.
  const bool pending = withExposure && std::ranges::any_of(session_.Channels(), [](const CompositeChannel& c) {
                         return c.inList && c.enabled && !c.image;
                       });
  menu.addAction(Tr("ids_compositesavepreset"), this, [this] { SavePreset(); })
      ->setEnabled(!pending && session_.CanSavePreset(static_cast<int>(presets_.size())));
  menu.addAction(Tr("ids_compositemanage"), this, [this] { ManagePresets(); });
  if (!presets_.empty()) menu.addSeparator();
  for (const CompositePreset& preset : presets_) {
    QAction* const action = menu.addAction(EscapeMnemonics(preset.name), this, [this, preset] { ApplyPreset(preset); });
    action->setEnabled(live_ || preset.channels.size() == session_.Channels().size());
  }
}

void CompositeDialog::ApplyPreset(const CompositePreset& preset) {
  // Live, the preset starts a new composite: the windows of the old one keep what they show.
  if (live_) shell_.Service<CompositeWindows>().ReleaseAll();
  lastNext_.reset();
  if (!session_.ApplyPreset(preset)) return;
  sources_->setCurrentIndex(0);
  Rebuild();
}

bool CompositeDialog::StorePresets(std::vector<CompositePreset> presets) {
  const PresetsStored stored = StoreCompositePresets(presets);
  if (!stored.keptAt.isEmpty()) ShowWarning(Tr("ids_compositepresetskept", stored.keptAt));
  if (!stored.stored) {
    ShowError(Tr("ids_compositepresetsnotkept"));
    return false;
  }
  presets_ = std::move(presets);
  return true;
}

void CompositeDialog::SavePreset() {
  if (!session_.CanSavePreset(static_cast<int>(presets_.size()))) return;
  const std::optional<QString> name = AskPresetName(this, presets_, {});
  if (!name) return;
  std::vector<CompositePreset> presets = presets_;
  presets.push_back(session_.ToPreset(*name));
  StorePresets(std::move(presets));
}

void CompositeDialog::ManagePresets() {
  std::vector<CompositePreset> presets = presets_;
  if (!ManageCompositePresets(this, presets)) return;
  StorePresets(std::move(presets));
}

void CompositeDialog::ChooseSources() {
  if (session_.Channels().size() == 1) return;
  SourceImagesDialog dialog(session_.Channels(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!session_.Reorder(std::move(dialog.Channels()))) return;
  sources_->setCurrentIndex(0);
  Rebuild();
}

}  // namespace skylarq
