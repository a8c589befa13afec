#include "viewer/camera/camera_pane.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"
#include "viewer/camera/ae_options.h"
#include "viewer/camera/camera_exposure.h"
#include "viewer/camera/exposure_scale.h"
#include "viewer/camera/nosepiece_dialog.h"
#include "viewer/camera/nosepiece_service.h"
#include "viewer/camera/trigger_sheet.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/misc_options.h"
#include "viewer/view/shell.h"

namespace skylarq {
namespace camera {
namespace {

constexpr int kMargin = 6;
constexpr int kSpacing = 2;
constexpr int kBodyIndent = 4;

Setting<bool> Collapsed(GroupId id) {
  // The capture and exposure groups are what a new user looks for first.
  const bool open = id == GroupId::Capture || id == GroupId::Exposure;
  return Setting<bool>(QStringLiteral("CameraPane/Collapse%1").arg(static_cast<unsigned>(id)), !open);
}

/// What the Snap and Record buttons of the capture group are: 1 makes Record the quick-save button, 2 Snap.
enum class QuickSaveButton { None = 0, Record = 1, Snap = 2 };

Setting<int> QuickSaveButtonSetting() { return {"CameraSidebar/button", Oem().quickSaveButton, 0, 2}; }

QuickSaveButton QuickSaveButtonMode() { return static_cast<QuickSaveButton>(QuickSaveButtonSetting().Get()); }

/// Whether the user wants the group; the OEM file may hide it until the user says otherwise.
Setting<bool> Shown(const GroupSpec& spec) {
  const bool hiddenByOem = *spec.name && Oem().hiddenCameraGroups.contains(QString::fromLatin1(spec.name));
  return Setting<bool>(QStringLiteral("CameraSidebar/%1").arg(static_cast<unsigned>(spec.id)), !hiddenByOem);
}

/// The one group that cannot be hidden.
bool CanHide(const GroupSpec& spec) { return spec.id != GroupId::Exposure; }

/// The preferences list the capture and exposure groups as always there; only the profile can hide the first.
bool IsFixedInPreferences(const GroupSpec& spec) { return spec.id == GroupId::Capture || !CanHide(spec); }

bool IsVisible(const GroupSpec& spec) { return !CanHide(spec) || Shown(spec).Get(); }

using DeviceType = Layout;
constexpr std::array<const char*, 16> kDeviceTypeKeywords{
    "",         "uvc",          "quintel", "quintelcheck", "netuvc", "fbs",      "quintelgain", "quintelcheckgain",
    "trigger1", "uvcwithoutwb", "nxp",     "4k",           "sam",    "trigger2", "his",         "gh"};
constexpr int kLastDeviceType = static_cast<int>(DeviceType::Gh);

/// The layout that the OEM file names; an unknown keyword is the SDK camera's.
DeviceType KeywordType(const QString& keyword) {
  const auto found = std::ranges::find(kDeviceTypeKeywords, keyword.toStdString());
  return found == kDeviceTypeKeywords.end() ? DeviceType::Sdk
                                            : static_cast<DeviceType>(found - kDeviceTypeKeywords.begin());
}

bool IsSdkLayout(DeviceType type) { return type == DeviceType::Sdk || IsTriggerLayout(type); }

const Setting<int> kDeviceType("CameraPane/DeviceType", -1);
/// The groups of the last camera by their rows in its layout's table: an id may stand on several rows, of which the
/// camera shows one.
const Setting<QString> kLastGroups("CameraPane/GroupRows");

/// The layout of the last camera, or the OEM file's when none was kept or it is not one of this mode.
DeviceType StoredDeviceType() {
  const DeviceType keyword = KeywordType(Oem().cameraSidebar);
  const int stored = kDeviceType.GetOr(static_cast<int>(keyword));
  if (stored < 0 || stored > kLastDeviceType) return keyword;
  const auto type = static_cast<DeviceType>(stored);
  return AstronomyMode() && !IsSdkLayout(type) ? keyword : type;
}

std::span<const GroupSpec> GroupsOf(DeviceType type) {
  switch (type) {
    case DeviceType::Uvc:
    case DeviceType::UvcWithoutWb: return UvcGroups();
    case DeviceType::Quintel:
    case DeviceType::QuintelCheck:
    case DeviceType::NetUvc:
    case DeviceType::QuintelGain:
    case DeviceType::QuintelCheckGain:
    case DeviceType::FourK: return NetGroups();
    case DeviceType::Fbs:
    case DeviceType::Nxp:
    case DeviceType::Sam:
    case DeviceType::His: return FamilyGroups();
    default: return SdkGroups();
  }
}

/// Every group of every kind of camera once, in the order of the tables.
std::vector<GroupSpec> AllGroups() {
  std::vector<GroupSpec> groups;
  for (const auto table : {SdkGroups(), UvcGroups(), NetGroups(), FamilyGroups()}) {
    for (const GroupSpec& spec : table) {
      if (std::ranges::find(groups, spec.id, &GroupSpec::id) == groups.end()) groups.push_back(spec);
    }
  }
  return groups;
}

}  // namespace

GroupSection::GroupSection(const GroupSpec& spec, CameraGroup* body, std::function<void()> folded, QWidget* parent)
    : QWidget(parent), id_(spec.id), caption_(new QToolButton), body_(body), folded_(std::move(folded)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  caption_->setText(Tr(spec.caption));
  caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  caption_->setAutoRaise(true);
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  layout->addWidget(caption_);
  body_->setContentsMargins(kBodyIndent, 0, 0, kMargin);
  layout->addWidget(body_);
  connect(caption_, &QToolButton::clicked, this, [this] {
    SetCollapsed(!IsCollapsed());
    Collapsed(id_).Set(IsCollapsed());
    if (!IsCollapsed()) ScrollIntoView();
  });
  SetCollapsed(Collapsed(id_).Get());
}

void GroupSection::ScrollIntoView() {
  // A group opened at the foot of the pane would otherwise open below its edge; the layout settles first.
  QTimer::singleShot(0, this, [this] {
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(above)) return area->ensureWidgetVisible(this, 0, 0);
    }
  });
}

void GroupSection::SetCollapsed(bool collapsed) {
  const bool changed = collapsed != body_->isHidden();
  // Qt would hand the focus to the next control, in another group, which the wheel would then change.
  if (QWidget* focus = QApplication::focusWidget(); collapsed && focus && body_->isAncestorOf(focus)) {
    focus->clearFocus();
  }
  body_->setHidden(collapsed);
  caption_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  if (!collapsed) body_->Refresh();
  if (changed && folded_) folded_();
}

CameraPane::CameraPane(Shell& shell, QWidget* parent)
    : QScrollArea(parent), shell_(shell), content_(new QWidget), message_(new QLabel(Tr("ids_camerapaneempty"))) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kSpacing);
  message_->setWordWrap(true);
  layout->addWidget(message_);
  layout->addStretch(1);
  setWidget(content_);
  // The groups' room changes as they are built, folded and unfolded; the dock hears of it.
  content_->installEventFilter(this);

  for (const GroupSpec& spec : AllGroups()) {
    Shown(spec).OnChange(this, [this] {
      if (!session_) return ShowLastLayout();
      ClearGroups();
      Build();
    });
  }
  if (!AstronomyMode()) {
    connect(&shell.Service<Nosepiece>(), &Nosepiece::DefinitionChanged, this, [this] {
      if (!session_) return;
      ClearGroups();
      Build();
    });
  }
  // Gains are shown anew in the way just chosen.
  GainDisplaySetting().OnChange(this, [this] { ReloadAll(); });
  LiveVideo& live = shell.Service<LiveVideo>();
  connect(&live, &LiveVideo::Started, this, &CameraPane::Attach);
  connect(&live, &LiveVideo::Stopped, this, &CameraPane::Detach);
  if (live.Session()) Attach(live.Session());
  if (!session_) ShowLastLayout();
}

GroupSection* CameraPane::Section(GroupId id) const {
  const auto found = std::ranges::find(sections_, id, &GroupSection::Id);
  return found == sections_.end() ? nullptr : *found;
}

void CameraPane::SetAllCollapsed(bool collapsed) {
  for (GroupSection* section : lastLayout_) {
    section->SetCollapsed(collapsed);
    Collapsed(section->Id()).Set(collapsed);
  }
  for (GroupSection* section : sections_) {
    section->SetCollapsed(collapsed);
    Collapsed(section->Id()).Set(collapsed);
  }
}

orvex::ICam* CameraPane::SdkCamera() const { return session_ ? session_->Camera() : nullptr; }

QString CameraPane::DeviceId() const { return session_ ? session_->Device().id : QString(); }

void CameraPane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  AddPaneCommands(menu, *this, temperatures_);
  menu.exec(event->globalPos());
}

void CameraPane::Attach(LiveSession* session) {
  Detach();
  kavrel::Source* source = session ? &session->Source() : nullptr;
  if (!source || (!session->Camera() && !source->V4l2() && !source->Network() && !source->Family())) return;
  session_ = session;
  ClearLastLayout();
  shell_.Service<CameraExposure>().Bind(session->Camera(), [this] { ReloadAll(); });
  connect(session, &LiveSession::AboutToStop, this, &CameraPane::Detach);
  session->SetStillRule([this] { return NeedsStillCapture(); });
  connect(session, &LiveSession::Failed, this, &CameraPane::OnFailed);
  temperatures_.clear();
  connect(session, &LiveSession::ActivityChanged, this, [this] { recordAsked_ = false; });
  connect(session, &LiveSession::TemperatureRead, this, [this](int tenths) {
    temperatures_.push_back({QDateTime::currentDateTime(), tenths});
  });
  connect(session, &LiveSession::CameraEvent, this, [this](unsigned code) {
    if (code == ORVEX_EVENT_FACTORY && session_->Camera()) {
      ReloadAll();
    } else {
      if (session_->Source().Family()) OnDeviceButtons(code);
      for (GroupSection* section : sections_) section->Body().OnCameraEvent(code);
    }
    UpdateAreas();
  });
  Build();
}

void CameraPane::Build() {
  orvex::ICam* camera = session_->Camera();
  kavrel::V4l2Device* v4l2 = session_->Source().V4l2();
  kavrel::NetCamera* net = session_->Source().Network();
  kavrel::FamilyDevice* family = session_->Source().Family();
  // The camera starts without vignetting correction: no group of the pane offers it.
  if (camera) camera->put_VignetEnable(0);
  if (camera) HoldBasicAeOptions(*camera);
  traits_ = camera   ? CameraTraits::Probe(*camera, session_->Device())
            : net    ? CameraTraits::Probe(*net)
            : family ? CameraTraits::Probe(*family, session_->Source())
                     : CameraTraits::Probe(*v4l2);
  const GroupContext context{shell_,
                             *session_,
                             camera,
                             v4l2,
                             net,
                             family,
                             traits_,
                             [this] { ReloadAll(); },
                             [this](bool running) {
                               for (GroupSection* section : sections_) section->Body().OnTriggerRun(running);
                             },
                             [this](bool triggered) {
                               triggered_ = triggered;
                               for (GroupSection* section : sections_) section->Body().OnTriggerMode(triggered);
                               UpdateAreas();
                             },
                             [this](ExposureNews news) {
                               for (GroupSection* section : sections_) section->Body().OnExposureNews(news);
                             },
                             [this] {
                               if (GroupSection* rate = Section(GroupId::FrameRate)) rate->Body().Refresh();
                             },
                             [this](bool grey) {
                               for (GroupSection* section : sections_) section->Body().OnColourMode(grey);
                             }};
  const DeviceType type = traits_.layout;
  auto* layout = static_cast<QVBoxLayout*>(content_->layout());
  QStringList shownRows;
  std::vector<GroupSpec> specs;
  // The objective in use matters to every camera of a microscope.
  if (!AstronomyMode() && shell_.Service<Nosepiece>().Definition().IsComplete()) specs.push_back(NosepieceGroup());
  const size_t firstRow = specs.size();
  std::ranges::copy(GroupsOf(type), std::back_inserter(specs));
  for (size_t row = 0; row < specs.size(); ++row) {
    const GroupSpec& spec = specs[row];
    if (!spec.shown(traits_)) continue;
    // A group that the user hid is kept in the layout, so that it is there again once shown.
    if (row >= firstRow) shownRows << QString::number(row - firstRow);
    if (!IsVisible(spec)) continue;
    auto* section = new GroupSection(spec, spec.make(context), [this] { UpdateAreas(); });
    layout->insertWidget(layout->count() - 1, section);
    sections_.push_back(section);
  }
  deviceType_ = static_cast<int>(type);
  // The pane shows this layout, disabled, until the next camera opens, also after a restart.
  if (kDeviceType.Get() != static_cast<int>(type)) kDeviceType.Set(static_cast<int>(type));
  if (const QString rows = shownRows.join(u','); kLastGroups.Get() != rows) kLastGroups.Set(rows);
  // Turning the wheel scrolls the pane; it changes a setting only in the control that the user has clicked.
  for (QWidget* control : content_->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractSlider*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
        qobject_cast<QComboBox*>(control)) {
      control->setFocusPolicy(Qt::StrongFocus);
      control->installEventFilter(this);
    }
  }
  // A switch to or from automatic exposure or balance decides whether its rectangle is of use.
  for (QCheckBox* box : content_->findChildren<QCheckBox*>()) {
    connect(box, &QCheckBox::toggled, this, &CameraPane::UpdateAreas, Qt::QueuedConnection);
  }
  for (QComboBox* box : content_->findChildren<QComboBox*>()) {
    connect(box, &QComboBox::activated, this, &CameraPane::UpdateAreas, Qt::QueuedConnection);
  }
  message_->hide();
  content_->setEnabled(true);
  UpdateAreas();
}

void CameraPane::OnDeviceButtons(unsigned pressed) {
  if (pressed & kavrel::kSnapPressed) shell_.Commands().Run(QStringLiteral("capture.snap"));
  // The device's record button is the quick-save button then; a second press before the first took effect is one.
  if ((pressed & kavrel::kRecordPressed) && QuickSaveButtonMode() != QuickSaveButton::Record && !recordAsked_) {
    recordAsked_ = shell_.Commands().Run(QStringLiteral("capture.record"));
  }
}

bool CameraPane::UsesAutomaticExposure() const {
  if (orvex::ICam* camera = session_->Camera()) {
    int automatic = 0;
    return !triggered_ && camera->get_AutoExpoEnable(&automatic) >= 0 && automatic != 0;
  }
  // Of the other cameras, only sam devices measure the exposure in a rectangle.
  kavrel::FamilyDevice* family = session_->Source().Family();
  if (!family || family->Family() != kavrel::UvcFamily::Sam) return false;
  // They take the switch as a property, but tell it through the standard exposure control.
  const std::optional<kavrel::StandardValue> exposure = family->GetStandard(kavrel::Standard::Exposure);
  return exposure && (exposure->flags & kavrel::kFlagAuto) != 0;
}

bool CameraPane::BalancesByItself() const {
  if (session_->Camera()) return true;  // the rectangle serves the one-shot balance
  // The others use the rectangle only when they balance inside it; over the whole picture they need none.
  if (kavrel::FamilyDevice* family = session_->Source().Family()) {
    const std::optional<int> mode = family->Get(kavrel::BalanceModeOf(family->Family()));
    return mode && (*mode == kavrel::kBalanceInArea || *mode == kavrel::kBalanceOnce);
  }
  if (kavrel::NetCamera* net = session_->Source().Network(); net && net->HasFlag(QUINTEL_FLAG_AWB_MODES)) {
    const std::optional<int> mode = net->GetPara(QUINTEL_PARA_AWB);
    return mode && *mode == kavrel::kBalanceInArea;
  }
  return false;
}

void CameraPane::UpdateAreas() {
  LiveWindow* window = shell_.Service<LiveVideo>().Window();
  // A camera that failed is asked nothing more.
  if (!session_ || !content_->isEnabled() || !window || window->Session() != session_) return;
  const auto open = [this](GroupId id) {
    const GroupSection* section = Section(id);
    return section && !section->IsCollapsed();
  };
  // The window shows only the rectangles that the camera has.
  // A trigger camera's exposure is in its capture group.
  const GroupId exposure = IsTriggerLayout(traits_.layout) ? GroupId::Capture : GroupId::Exposure;
  window->ShowArea(kavrel::Area::Exposure, open(exposure) && UsesAutomaticExposure());
  window->ShowArea(kavrel::Area::WhiteBalance, open(GroupId::WhiteBalance) && traits_.colour && BalancesByItself());
  window->ShowArea(kavrel::Area::BlackBalance, open(GroupId::BlackBalance));
  // An SDK camera's electronic lens focuses by itself on a part of the picture, which the user drags there.
  const bool focusesOnArea = session_->Camera() && traits_.lens == CameraTraits::Lens::Electronic;
  window->ShowArea(kavrel::Area::Focus, open(GroupId::Focus) && focusesOnArea);
}

QSize CameraPane::minimumSizeHint() const {
  const QSize own = QScrollArea::minimumSizeHint();
  const int content = content_->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + frameWidth() * 2;
  return {std::max(own.width(), content), own.height()};
}

bool CameraPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) updateGeometry();
  if (event->type() != QEvent::Wheel || !watched->isWidgetType() || static_cast<QWidget*>(watched)->hasFocus()) {
    return QScrollArea::eventFilter(watched, event);
  }
  constexpr int kStepsPerNotch = 3;
  constexpr int kEighthsPerNotch = 120;
  QScrollBar& bar = *verticalScrollBar();
  const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y();
  bar.setValue(bar.value() - notches * kStepsPerNotch * bar.singleStep() / kEighthsPerNotch);
  return true;
}

void CameraPane::Detach() {
  if (session_) {
    session_->disconnect(this);
    session_->SetStillRule({});
  }
  if (LiveWindow* window = shell_.Service<LiveVideo>().Window(); session_ && window && window->Session() == session_) {
    for (const kavrel::Area area :
         {kavrel::Area::Exposure, kavrel::Area::WhiteBalance, kavrel::Area::BlackBalance, kavrel::Area::Focus}) {
      window->ShowArea(area, false);
    }
  }
  session_ = nullptr;
  shell_.Service<CameraExposure>().Bind(nullptr, {});
  deviceType_ = -1;
  triggered_ = false;
  recordAsked_ = false;
  ClearGroups();
  message_->setText(Tr("ids_camerapaneempty"));
  message_->show();
  content_->setEnabled(true);
  ShowLastLayout();
}

void CameraPane::ShowLastLayout() {
  ClearLastLayout();
  const DeviceType type = StoredDeviceType();
  const bool kept = kLastGroups.IsStored() && kDeviceType.Get() == static_cast<int>(type);
  const QStringList rows = kLastGroups.Get().split(u',', Qt::SkipEmptyParts);
  // Before any camera has been opened, the groups that the OEM file's layout shows for a camera that has them.
  CameraTraits fallback;
  fallback.layout = type;
  auto* layout = static_cast<QVBoxLayout*>(content_->layout());
  const std::span<const GroupSpec> groups = GroupsOf(type);
  for (size_t row = 0; row < groups.size(); ++row) {
    const GroupSpec& spec = groups[row];
    const bool shown = kept ? rows.contains(QString::number(row)) : spec.shown(fallback);
    if (!shown || !IsVisible(spec)) continue;
    // Only the caption: there is no camera for the group's controls to read.
    auto* section = new GroupSection(spec, new CameraGroup, {});
    section->setEnabled(false);
    layout->insertWidget(layout->count() - 1, section);
    lastLayout_.push_back(section);
  }
}

void CameraPane::ClearLastLayout() {
  for (GroupSection* section : lastLayout_) delete section;
  lastLayout_.clear();
}

void CameraPane::ClearGroups() {
  // The groups hold the camera; they go before it does.
  for (GroupSection* section : sections_) delete section;
  sections_.clear();
}

void CameraPane::OnFailed() {
  // The camera is gone or broken: nothing may reach it until the session is closed.
  content_->setEnabled(false);
  message_->setText(Tr("ids_cameragone"));
  message_->show();
  // A group's dialog speaks of that camera and is disabled with the group; it closes, the innermost first, so that
  // the group's code after it returns while the camera is still there.
  const QList<QDialog*> dialogs = content_->findChildren<QDialog*>();
  for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog) {
    if ((*dialog)->isVisible()) (*dialog)->reject();
  }
}

/// Only the layouts of SDK cameras, with or without triggers, know of stills of the camera's own; the others snap
/// what the screen shows.
bool CameraPane::NeedsStillCapture() const {
  if (deviceType_ < 0 || !IsSdkLayout(static_cast<DeviceType>(deviceType_))) return false;
  const GroupSection* capture = Section(GroupId::Capture);
  return capture && capture->Body().NeedsStillCapture();
}

void CameraPane::ReloadAll() {
  for (GroupSection* section : sections_) section->Body().Refresh();
}

}  // namespace camera

void RegisterCameraPane(Shell& shell) {
  using namespace camera;
  // The nosepiece is followed from the start, with or without a camera.
  if (!AstronomyMode()) shell.Service<Nosepiece>();
  // It stays open beside the live video, once.
  shell.AddCommand({.id = "setup.nosepiece", .text = "ids_cmdnosepieces", .modes = Modes::Microscopy, .run = [&shell] {
                      // One that was closed lingers hidden until it is deleted.
                      const QList<NosepieceDialog*> open = shell.MainWindow()->findChildren<NosepieceDialog*>();
                      const auto shown = std::ranges::find_if(open, &QWidget::isVisible);
                      NosepieceDialog* dialog = shown != open.end() ? *shown : nullptr;
                      if (!dialog) {
                        dialog = new NosepieceDialog(shell, shell.MainWindow());
                        dialog->setAttribute(Qt::WA_DeleteOnClose);
                      }
                      dialog->show();
                      dialog->raise();
                      dialog->activateWindow();
                    }});
  MiscOptions& options = shell.Service<MiscOptions>();
  // Beside the camera's groups, below the viewer's own settings.
  MiscOption gains = ChoiceOption("ids_gainshow", "ids_gainshow", GainDisplaySetting(),
                                  {"ids_gainpercent", "ids_gainratio", "ids_gaindb"});
  gains.rank = 1;
  options.Add(std::move(gains));
  // Any value but 0 is the advanced pages.
  const auto aeSheet = [] { return Setting<int>("Settings/AeSheet", 1); };
  MiscOption ae = ChoiceOption(
      "ids_aeo", "ids_aeo", {Tr("ids_basic"), Tr("ids_adv")}, [aeSheet] { return aeSheet().Get() != 0 ? 1 : 0; },
      [aeSheet](int value) { aeSheet().Set(value); });
  ae.rank = 1;
  options.Add(std::move(ae));
  options.Add(CheckOption("ids_miscgeneral", "ids_triggerseqnew", kTriggerNewWindow));
  // Which of the two buttons saves at once, in the order of the setting's values.
  const auto pair = [](const char* first, const char* second) {
    return QStringLiteral("%1 + %2").arg(Tr(first), Tr(second));
  };
  MiscOption button = ChoiceOption(
      "ids_shsidebar", "ids_camsidebarbtn",
      {pair("ids_snap", "ids_record"), pair("ids_snap", "ids_quicksave"), pair("ids_quicksave", "ids_record")},
      [] { return QuickSaveButtonSetting().Get(); }, [](int value) { QuickSaveButtonSetting().Set(value); },
      "ids_miscte");
  button.modes = Modes::Microscopy;
  button.rank = 1;
  options.Add(std::move(button));
  // A nosepiece's group leads the pane whenever one is defined, and cannot be hidden.
  MiscOption nosepiece = CheckOption(
      "ids_shsidebar", NosepieceGroup().caption, [] { return true; }, [](bool) {});
  nosepiece.enabled = false;
  nosepiece.rank = 1;
  nosepiece.modes = Modes::Microscopy;
  options.Add(std::move(nosepiece));
  for (const GroupSpec& spec : AllGroups()) {
    const bool fixed = IsFixedInPreferences(spec);
    MiscOption row = CheckOption(
        "ids_shsidebar", spec.caption, [spec, fixed] { return fixed || IsVisible(spec); },
        [spec](bool on) { Shown(spec).Set(on); });
    row.enabled = !fixed;
    row.rank = 1;
    // Live stacking is astronomy's alone; black balance is listed in microscopy only.
    if (spec.id == GroupId::LiveStack) row.modes = Modes::Astronomy;
    if (spec.id == GroupId::BlackBalance) row.modes = Modes::Microscopy;
    options.Add(std::move(row));
  }
  shell.AddPane({.id = "camera", .title = "ids_panecamera", .icon = "camera", .create = [&shell](QWidget* parent) {
                   auto* pane = new camera::CameraPane(shell, parent);
                   LiveVideo& live = shell.Service<LiveVideo>();
                   QObject::connect(pane, &camera::CameraPane::CamerasRenamed, &live, &LiveVideo::EnumerateCameras);
                   return pane;
                 }});
}

}  // namespace skylarq
