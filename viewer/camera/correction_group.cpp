// The dark field, the flat field and the fixed pattern: one group over three descriptors. The camera averages the
// frames and applies the correction; the group starts a capture, shows how far it is, switches the correction and
// moves its file in and out.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "include/orvex/options.h"
#include "viewer/base/settings.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/correction.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

using orvex::ICam;

constexpr int kMaxFrames = 99;
constexpr int kDefaultFrames = 5;
/// Written to the correction's option, with the number of frames in the low bits, before a capture.
constexpr uint32_t kCaptureFrames = 0xFF000000;

/// A correction of the camera, as the group steers it.
struct Correction {
  GroupId id;
  const char* framesKey;  ///< of the number of frames that one capture averages
  unsigned option;        ///< reads the status word, switches the correction, sets the frames of a capture
  unsigned event;         ///< the camera's report of a frame added to the capture
  HRESULT (ICam::*once)();
  HRESULT (ICam::*import)(const OrvexChar*);
  HRESULT (ICam::*exportTo)(const OrvexChar*);
  const char* files;  ///< text key of the kind of file
  const char* extension;
  const char* help;  ///< text key, or empty
  /// The mechanical shutter is closed while the frames are taken.
  bool closesShutter;
};

const Correction kDarkField{GroupId::DarkField,
                            "CameraDfc/Num",
                            ORVEX_OPTION_DFC,
                            ORVEX_EVENT_DFC,
                            &ICam::DfcOnce,
                            &ICam::DfcImport,
                            &ICam::DfcExport,
                            "ids_dfcfiles",
                            "*.dfc",
                            "ids_dfchelp",
                            true};
const Correction kFlatField{
    GroupId::FlatField, "CameraFfc/Num", ORVEX_OPTION_FFC, ORVEX_EVENT_FFC, &ICam::FfcOnce, &ICam::FfcImport,
    &ICam::FfcExport,   "ids_ffcfiles",  "*.ffc",          "ids_ffchelp",   false};
const Correction kFixedPattern{GroupId::FixedPattern,
                               "CameraFpnc/Num",
                               ORVEX_OPTION_FPNC,
                               ORVEX_EVENT_FPNC,
                               &ICam::FpncOnce,
                               &ICam::FpncImport,
                               &ICam::FpncExport,
                               "ids_fpncfiles",
                               "*.fpnc",
                               "",
                               false};

}  // namespace

CorrectionStatus CorrectionStatus::Of(uint32_t word) {
  constexpr uint32_t kByteMask = 0xFF;
  constexpr int kDoneShift = 8;
  constexpr int kAskedShift = 16;
  const uint32_t state = word & kByteMask;
  CorrectionStatus status;
  status.known = state <= static_cast<uint32_t>(State::Off);
  if (status.known) status.state = static_cast<State>(state);
  status.done = (word >> kDoneShift) & kByteMask;
  status.asked = (word >> kAskedShift) & kByteMask;
  return status;
}

QString CorrectionStatus::Progress() const {
  return asked ? QStringLiteral("%1 / %2").arg(done).arg(asked) : QString();
}

Setting<int> CorrectionFrames(const char* key) { return {QString::fromLatin1(key), kDefaultFrames, 1, kMaxFrames}; }

namespace {

class CorrectionGroup final : public CameraGroup {
 public:
  CorrectionGroup(const GroupContext& context, const Correction& correction)
      : camera_(*context.sdk),
        correction_(correction),
        frames_(CorrectionFrames(correction.framesKey)),
        enable_(new QCheckBox(Tr("ids_enable"))),
        count_(new QSpinBox),
        progress_(new QLabel),
        capture_(Button("ids_capture", this)),
        import_(Button("ids_import", this)),
        export_(Button("ids_export", this)) {
    QVBoxLayout* layout = Column(this);
    if (*correction.help) {
      auto* help = new QLabel(Tr(correction.help));
      help->setWordWrap(true);
      layout->addWidget(help);
    }
    auto* row = new QHBoxLayout;
    auto* quantity = new QLabel(Tr("ids_quantity"));
    quantity->setBuddy(count_);
    row->addWidget(quantity);
    count_->setRange(1, kMaxFrames);
    count_->setValue(frames_.Get());
    row->addWidget(count_);
    progress_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(progress_, 1);
    layout->addLayout(row);
    layout->addWidget(enable_);
    layout->addLayout(ButtonRow({capture_, import_, export_}));
    connect(enable_, &QCheckBox::clicked, this, [this](bool on) {
      camera_.put_Option(correction_.option, on ? 1 : 0);
      Refresh();
    });
    connect(capture_, &QPushButton::clicked, this, &CorrectionGroup::Capture);
    connect(import_, &QPushButton::clicked, this, &CorrectionGroup::Import);
    connect(export_, &QPushButton::clicked, this, &CorrectionGroup::Export);
    // Another format or size makes the correction of the old one useless; the camera says what is left.
    connect(&context.session, &LiveSession::GeometryChanged, this, &CorrectionGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    int word = 0;
    const bool read = camera_.get_Option(correction_.option, &word) >= 0;
    const CorrectionStatus status = CorrectionStatus::Of(read ? static_cast<uint32_t>(word) : 0);
    if (status.known) {
      using enum CorrectionStatus::State;
      enable_->setChecked(status.state == On);
      enable_->setEnabled(status.state != None);
      export_->setEnabled(status.state != None);
    }
    progress_->setText(status.Progress());
    capture_->setEnabled(!status.asked);
    // The shutter was closed for the capture that has just ended.
    if (!status.asked && shutterClosed_) {
      shutterClosed_ = false;
      camera_.put_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, 0);
    }
  }

  void OnCameraEvent(unsigned code) override {
    if (code == correction_.event) Refresh();
  }

 private:
  void Capture() {
    frames_.Set(count_->value());
    const int frames = frames_.Get();
    if (camera_.put_Option(correction_.option, static_cast<int>(kCaptureFrames | static_cast<uint32_t>(frames))) < 0) {
      return;
    }
    // Closed before the first frame is taken, or that frame would see the light.
    if (correction_.closesShutter && HasSdkOption(camera_, ORVEX_OPTION_MECHANICAL_SHUTTER)) {
      shutterClosed_ = camera_.put_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, 1) >= 0;
    }
    (camera_.*correction_.once)();
    Refresh();
  }

  FileFilter Filter() const { return {Tr(correction_.files), {QString::fromLatin1(correction_.extension)}}; }

  void Import() {
    const QString path = ChooseFileToOpen(this, Tr("ids_import"), {Filter(), AllFilesFilter()});
    if (path.isEmpty()) return;
    const HRESULT result = (camera_.*correction_.import)(QFile::encodeName(path).constData());
    if (result < 0) ShowError(Tr(result == ORVEX_E_INVALIDARG ? "ids_dfcimportmis" : "ids_dfcimportfail"));
    Refresh();
  }

  void Export() {
    const QString path = ChooseFileToSave(this, Tr("ids_export"), Filter());
    if (path.isEmpty()) return;
    if ((camera_.*correction_.exportTo)(QFile::encodeName(path).constData()) < 0) ShowError(Tr("ids_dfcexportfail"));
  }

  ICam& camera_;
  const Correction& correction_;
  Setting<int> frames_;
  QCheckBox* enable_;
  QSpinBox* count_;
  QLabel* progress_;
  QPushButton* capture_;
  QPushButton* import_;
  QPushButton* export_;
  bool shutterClosed_ = false;
};

}  // namespace

CameraGroup* MakeDarkFieldGroup(const GroupContext& context) { return new CorrectionGroup(context, kDarkField); }
CameraGroup* MakeFlatFieldGroup(const GroupContext& context) { return new CorrectionGroup(context, kFlatField); }
CameraGroup* MakeFixedPatternGroup(const GroupContext& context) { return new CorrectionGroup(context, kFixedPattern); }

}  // namespace skylarq::camera
