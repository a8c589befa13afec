#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <array>

#include "common/file_io.h"
#include "viewer/base/paths.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/preset_manager.h"
#include "viewer/camera/roi_presets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

/// Names of regions are short, as the menu shows them.
constexpr int kMaxRoiNameLength = 63;
/// Offsets and sizes are typed with at most this many digits.
constexpr int kRoiDigits = 4;

std::optional<QString> AskRoiName(QWidget* parent, const RoiPresets& presets, const QString& previous) {
  QStringList taken;
  for (const RoiPreset& preset : presets) taken << preset.name;
  return AskPresetName(parent,
                       {.taken = taken, .maxLength = kMaxRoiNameLength, .previous = previous, .required = false});
}

/// Reads a ".roi" file into `presets`; they change only when the whole file is good.
int ImportRoiPresets(const QString& path, const RoiKey& key, RoiPresets& presets) {
  orvex::Bytes bytes;
  if (orvex::ReadWholeFile(ToStdPath(path), bytes) || bytes.empty()) {
    return static_cast<int>(orvex::PresetStatus::CannotOpen);
  }
  const QByteArray block(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  return ParseRoiPresetBlock(block, key, presets);
}

int ExportRoiPresets(const QString& path, const RoiKey& key, const RoiPresets& presets) {
  const QByteArray block = BuildRoiPresetBlock(presets, key.model, key.resolution);
  const orvex::ByteSpan bytes(reinterpret_cast<const uint8_t*>(block.constData()), static_cast<size_t>(block.size()));
  return orvex::WriteFileAtomically(ToStdPath(path), bytes) ? static_cast<int>(orvex::PresetStatus::CannotOpen)
                                                            : static_cast<int>(orvex::PresetStatus::Ok);
}

/// Asks for the region as numbers within a frame of `frame`; nothing when the user cancels. Refusals keep the box
/// open and put the focus on the field at fault.
std::optional<QRect> AskRoi(QWidget* parent, const QRect& initial, QSize frame) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Tr("ids_roi"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  const std::array keys{"ids_roix", "ids_roiy", "ids_roiwidth", "ids_roiheight"};
  const std::array values{initial.x(), initial.y(), initial.width(), initial.height()};
  std::array<QLineEdit*, 4> edits{};
  for (size_t index = 0; index < edits.size(); ++index) {
    edits[index] = new QLineEdit(QString::number(values[index]));
    edits[index]->setMaxLength(kRoiDigits);
    form->addRow(Tr(keys[index]), edits[index]);
  }
  layout->addLayout(form);
  QDialogButtonBox* buttons = MakeDialogButtons(dialog);
  layout->addWidget(buttons);
  std::array<int64_t, 4> typed{};
  QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    for (size_t index = 0; index < edits.size(); ++index) {
      bool ok = false;
      typed[index] = edits[index]->text().trimmed().toUInt(&ok);
      // What is not a number is refused as an odd one is, since the camera takes only even numbers.
      if (!ok) typed[index] = 1;
    }
    if (const std::optional<RoiRefusal> refusal = CheckTypedRoi(typed, frame)) {
      if (refusal->field >= 0) edits[static_cast<size_t>(refusal->field)]->setFocus();
      return ShowInformation(refusal->text);
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return QRect(static_cast<int>(typed[0]), static_cast<int>(typed[1]), static_cast<int>(typed[2]),
               static_cast<int>(typed[3]));
}

/// The region that the user draws over the live picture, or types: applied to the camera, or the whole frame again;
/// and the regions the user keeps for the resolution in force. The picture shows the proposal while the group is
/// open.
class RoiGroup final : public CameraGroup {
 public:
  explicit RoiGroup(const GroupContext& context)
      : session_(context.session), camera_(*context.sdk), window_(context.shell.Service<LiveVideo>().Window()) {
    QVBoxLayout* layout = Column(this);
    size_ = new QPushButton;
    size_->setAutoDefault(false);
    size_->setFlat(true);
    size_->setToolTip(Tr("ids_roitype"));
    layout->addWidget(size_);
    apply_ = Button("ids_apply", this);
    clear_ = Button("ids_roimaximum", this);
    auto* apply = apply_;
    auto* clear = clear_;
    presetButton_ = Button("ids_roipresets", this);
    auto* menu = new QMenu(presetButton_);
    presetButton_->setMenu(menu);
    layout->addLayout(ButtonRow({apply, clear, presetButton_}));
    connect(size_, &QPushButton::clicked, this, &RoiGroup::Enter);
    connect(apply, &QPushButton::clicked, this, [this] {
      if (running_ || BusyWithVideo(session_) || !window_) return;
      window_->ApplyRoiFromSelection(true);
      Refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] { Set({}); });
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMenu(*menu); });
    connect(&session_, &LiveSession::GeometryChanged, this, &RoiGroup::Refresh);
    // A new region restarts the video, which would end a recording or the work on a stack.
    connect(&session_, &LiveSession::ActivityChanged, this, &RoiGroup::Enable);
    if (window_) connect(window_, &LiveWindow::RoiSelectionChanged, this, &RoiGroup::ShowSize);
    Refresh();
  }

  ~RoiGroup() override {
    if (window_) window_->ShowArea(kavrel::Area::Roi, false);
  }

  void Refresh() override {
    ShowSize();
    key_ = CurrentRoiKey(camera_);
    presets_ = key_ ? LoadRoiPresets(*key_) : RoiPresets{};
    takesRoi_ = session_.Source().GetArea(kavrel::Area::Roi).has_value();
    Enable();
  }

  /// A region would change the frames that a run counts, so it waits for the run's end.
  void OnTriggerRun(bool running) override {
    running_ = running;
    Enable();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    CameraGroup::showEvent(event);
    if (window_) window_->ShowArea(kavrel::Area::Roi, true);
  }
  void hideEvent(QHideEvent* event) override {
    CameraGroup::hideEvent(event);
    if (window_) window_->ShowArea(kavrel::Area::Roi, false);
  }

 public:
  const RoiPresets& Presets() const { return presets_; }
  void ApplyPreset(const RoiPreset& preset) {
    Set(QRect(preset.left, preset.top, preset.right - preset.left, preset.bottom - preset.top));
  }
  void SaveCurrentAs(const QString& name) {
    const std::optional<QRect> roi = CurrentRoi();
    if (!key_ || !roi) return;
    presets_.push_back({roi->left(), roi->top(), roi->left() + roi->width(), roi->top() + roi->height(), 0, name});
    SaveRoiPresets(presets_, *key_);
  }

 private:
  void Set(const QRect& roi) {
    if (running_ || BusyWithVideo(session_)) return;
    if (const HRESULT result = session_.SetRoi(roi); result < 0) ShowSystemErrorMessage(result);
    Refresh();
  }

  /// The camera's region when it is smaller than the frame of its resolution.
  std::optional<QRect> CurrentRoi() {
    const std::optional<QRect> roi = key_ ? session_.Source().GetArea(kavrel::Area::Roi) : std::nullopt;
    if (!roi || (roi->width() >= key_->size.width() && roi->height() >= key_->size.height())) return std::nullopt;
    return roi;
  }

  void FillMenu(QMenu& menu) {
    menu.clear();
    // What changes the region waits while the video is busy; keeping and managing the presets does not.
    const bool changes = !BusyWithVideo(session_);
    menu.addAction(Tr("ids_roidefaults"), this,
                   [this] {
                     if (const RoiPreset* preset = DefaultRoiPreset(presets_)) return ApplyPreset(*preset);
                     Set({});
                   })
        ->setEnabled(changes);
    menu.addSeparator();
    QAction* save = menu.addAction(Tr("ids_presetsave"), this, [this] {
      if (const std::optional<QString> name = AskRoiName(this, presets_, {})) {
        SaveCurrentAs(*name);
      }
    });
    save->setEnabled(CurrentRoi().has_value());
    QMenu* load = menu.addMenu(Tr("ids_presetload"));
    load->setEnabled(changes);
    if (presets_.empty()) load->addAction(Tr("ids_none"))->setEnabled(false);
    for (size_t index = 0; index < presets_.size(); ++index) {
      load->addAction(RoiPresetMenuText(presets_[index]), this, [this, index] {
        if (index < presets_.size()) ApplyPreset(presets_[index]);
      });
    }
    menu.addSeparator();
    menu.addAction(Tr("ids_presetmanage"), this, &RoiGroup::Manage);
  }

  void Manage() {
    if (!key_) return;
    RoiPresets copy = presets_;
    const RoiKey key = *key_;
    ManagedList list = ManagedEntries(
        copy,
        [](const RoiPreset& preset) {
          return RoiPresetMenuText(preset).replace(QStringLiteral("&&"), QStringLiteral("&"));
        },
        [this, &copy](const QString& current) { return AskRoiName(this, copy, current); });
    list.markDefault = [&copy](int index) {
      ToggleDefaultRoiPreset(copy, static_cast<size_t>(index));
      return 0;
    };
    list.importFrom = [&copy, &key](const QString& path) { return ImportRoiPresets(path, key, copy); };
    list.exportTo = [&copy, &key](const QString& path) { return ExportRoiPresets(path, key, copy); };
    list.errorText = &RoiPresetErrorText;
    list.files = {Tr("ids_roipresetfiles"), {"*.roi"}};
    if (!RunListManager(this, Tr("ids_presetmanagement"), list)) return;
    presets_ = std::move(copy);
    SaveRoiPresets(presets_, key);
  }

  /// Typing a region only proposes it, so the size stays at hand while the video is busy.
  void Enable() {
    const bool allowed = takesRoi_ && !running_;
    const bool changes = allowed && !BusyWithVideo(session_);
    size_->setEnabled(allowed);
    for (QPushButton* button : {apply_, clear_}) button->setEnabled(changes);
    presetButton_->setEnabled(allowed && key_.has_value());
  }

  /// "1024 × 768": the size of the proposal, made even as the camera takes it.
  void ShowSize() {
    const QRect selection = window_ ? window_->RoiSelection() : QRect();
    size_->setText(
        selection.isEmpty()
            ? QString()
            : QStringLiteral("%1 %2 %3").arg(selection.width() & ~1).arg(Tr("ids_mul")).arg(selection.height() & ~1));
  }

  /// The typed region becomes the proposal; Apply makes it the camera's.
  void Enter() {
    if (!window_) return;
    const QRect selection = window_->RoiSelection();
    const QRect even(selection.x() & ~1, selection.y() & ~1, selection.width() & ~1, selection.height() & ~1);
    if (const std::optional<QRect> typed = AskRoi(this, even, session_.Geometry().FrameSize())) {
      window_->SetRoiSelection(*typed);
      ShowSize();
    }
  }

  LiveSession& session_;
  orvex::ICam& camera_;
  QPointer<LiveWindow> window_;
  QPushButton* size_;
  QPushButton* apply_;
  QPushButton* clear_;
  QPushButton* presetButton_;
  bool running_ = false;
  bool takesRoi_ = false;
  std::optional<RoiKey> key_;
  RoiPresets presets_;
};

}  // namespace

CameraGroup* MakeRoiGroup(const GroupContext& context) { return new RoiGroup(context); }

}  // namespace skylarq::camera
