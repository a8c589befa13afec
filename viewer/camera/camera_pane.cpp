#include "viewer/camera/camera_pane.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "viewer/base/oem_config.h"
#include "viewer/base/settings.h"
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

/// Whether the user wants the group; the OEM file may hide it until the user says otherwise.
Setting<bool> Shown(const GroupSpec& spec) {
  const bool hiddenByOem = *spec.name && Oem().hiddenCameraGroups.contains(QString::fromLatin1(spec.name));
  return Setting<bool>(QStringLiteral("CameraSidebar/%1").arg(static_cast<unsigned>(spec.id)), !hiddenByOem);
}

/// The one group that cannot be hidden.
bool CanHide(const GroupSpec& spec) { return spec.id != GroupId::Exposure; }

bool IsVisible(const GroupSpec& spec) { return !CanHide(spec) || Shown(spec).Get(); }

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

/// Which groups the pane shows.
class GroupsPage final : public QWidget {
 public:
  explicit GroupsPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    for (const GroupSpec& spec : AllGroups()) {
      if (!CanHide(spec)) continue;
      auto* box = new QCheckBox(Tr(spec.caption));
      box->setChecked(Shown(spec).Get());
      connect(box, &QCheckBox::toggled, this, [spec](bool on) { Shown(spec).Set(on); });
      layout->addWidget(box);
    }
    layout->addStretch(1);
  }
};

}  // namespace

GroupSection::GroupSection(const GroupSpec& spec, CameraGroup* body, QWidget* parent)
    : QWidget(parent), id_(spec.id), caption_(new QToolButton), body_(body) {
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
  });
  SetCollapsed(Collapsed(id_).Get());
}

void GroupSection::SetCollapsed(bool collapsed) {
  body_->setHidden(collapsed);
  caption_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  if (!collapsed) body_->Refresh();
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
      if (!session_) return;
      ClearGroups();
      Build();
    });
  }
  LiveVideo& live = shell.Service<LiveVideo>();
  connect(&live, &LiveVideo::Started, this, &CameraPane::Attach);
  connect(&live, &LiveVideo::Stopped, this, &CameraPane::Detach);
  if (live.Session()) Attach(live.Session());
}

GroupSection* CameraPane::Section(GroupId id) const {
  const auto found = std::ranges::find(sections_, id, &GroupSection::Id);
  return found == sections_.end() ? nullptr : *found;
}

void CameraPane::SetAllCollapsed(bool collapsed) {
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
  connect(session, &LiveSession::AboutToStop, this, &CameraPane::Detach);
  connect(session, &LiveSession::Failed, this, &CameraPane::OnFailed);
  temperatures_.clear();
  connect(session, &LiveSession::TemperatureRead, this, [this](int tenths) {
    temperatures_.push_back({QDateTime::currentDateTime(), tenths});
  });
  connect(session, &LiveSession::CameraEvent, this, [this](unsigned code) {
    if (code == ORVEX_EVENT_FACTORY) return ReloadAll();
    for (GroupSection* section : sections_) section->Body().OnCameraEvent(code);
  });
  Build();
}

void CameraPane::Build() {
  orvex::ICam* camera = session_->Camera();
  kavrel::V4l2Device* v4l2 = session_->Source().V4l2();
  kavrel::NetCamera* net = session_->Source().Network();
  kavrel::FamilyDevice* family = session_->Source().Family();
  traits_ = camera   ? CameraTraits::Probe(*camera, session_->Device())
            : net    ? CameraTraits::Probe(*net)
            : family ? CameraTraits::Probe(*family)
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
                               for (GroupSection* section : sections_) section->Body().OnTriggerMode(triggered);
                             }};
  auto* layout = static_cast<QVBoxLayout*>(content_->layout());
  for (const GroupSpec& spec : camera ? SdkGroups() : net ? NetGroups() : family ? FamilyGroups() : UvcGroups()) {
    if (!spec.shown(traits_) || !IsVisible(spec)) continue;
    auto* section = new GroupSection(spec, spec.make(context));
    layout->insertWidget(layout->count() - 1, section);
    sections_.push_back(section);
  }
  // Turning the wheel scrolls the pane; it changes a setting only in the control that the user has clicked.
  for (QWidget* control : content_->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractSlider*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
        qobject_cast<QComboBox*>(control)) {
      control->setFocusPolicy(Qt::StrongFocus);
      control->installEventFilter(this);
    }
  }
  message_->hide();
  content_->setEnabled(true);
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
  if (session_) session_->disconnect(this);
  session_ = nullptr;
  ClearGroups();
  message_->setText(Tr("ids_camerapaneempty"));
  message_->show();
  content_->setEnabled(true);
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

void CameraPane::ReloadAll() {
  for (GroupSection* section : sections_) section->Body().Refresh();
}

}  // namespace camera

void RegisterCameraPane(Shell& shell) {
  using namespace camera;
  for (const GroupSpec& spec : AllGroups()) {
    MiscOption row = CheckOption(
        "ids_shsidebar", spec.caption, [spec] { return IsVisible(spec); }, [spec](bool on) { Shown(spec).Set(on); });
    row.enabled = CanHide(spec);
    row.rank = 1;
    shell.Service<MiscOptions>().Add(std::move(row));
  }
  shell.AddPane({.id = "camera", .title = "ids_panecamera", .icon = "camera", .create = [&shell](QWidget* parent) {
                   auto* pane = new camera::CameraPane(shell, parent);
                   LiveVideo& live = shell.Service<LiveVideo>();
                   QObject::connect(pane, &camera::CameraPane::CamerasRenamed, &live, &LiveVideo::EnumerateCameras);
                   return pane;
                 }});
}

}  // namespace skylarq
