// The dark field, the flat field and the fixed pattern: one group over three descriptors. The camera averages the
// frames and applies the correction; the group starts a capture, shows how far it is, switches the correction and
// moves its file in and out.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "common/file_io.h"
#include "include/orvex/options.h"
#include "viewer/base/paths.h"
#include "viewer/base/settings.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/correction.h"
#include "viewer/camera/dark_field.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixora/pixora.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/file_dialogs.h"
#include "viewer/widgets/messages.h"
#include "viewer/widgets/pending_changes.h"
#include "viewer/widgets/range_spin_box.h"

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

CorrectionFrames::CorrectionFrames(const char* key) : stored_(QString::fromLatin1(key), kDefaultFrames) {}

int CorrectionFrames::Get() const {
  const qlonglong stored = stored_.Get();
  if (stored == 0) return 1;
  return stored < 0 || stored > kMaxFrames ? kMaxFrames : static_cast<int>(stored);
}

void CorrectionFrames::Set(int frames) const { stored_.Set(std::clamp(frames, 1, kMaxFrames)); }

namespace {

/// What steers one correction: the camera's own, or the viewer's for a camera that has none.
class CorrectionBackend {
 public:
  virtual ~CorrectionBackend() = default;
  virtual CorrectionStatus Status() = 0;
  virtual void Enable(bool on) = 0;
  /// Starts a capture; a failure to start is negative, and nothing runs then.
  virtual HRESULT Capture(int frames) = 0;
  virtual HRESULT Import(const QString& path) = 0;
  virtual HRESULT Export(const QString& path) = 0;
  /// The capture that ran has ended.
  virtual void Ended() {}
  /// Whether the mechanical shutter was moved since the last call.
  virtual bool TakeShutterMoved() { return false; }
};

class SdkCorrection final : public CorrectionBackend {
 public:
  SdkCorrection(ICam& camera, const Correction& correction) : camera_(camera), correction_(correction) {}

  CorrectionStatus Status() override {
    int word = 0;
    const bool read = camera_.get_Option(correction_.option, &word) >= 0;
    return CorrectionStatus::Of(read ? static_cast<uint32_t>(word) : 0);
  }

  void Enable(bool on) override { camera_.put_Option(correction_.option, on ? 1 : 0); }

  HRESULT Capture(int frames) override {
    if (const HRESULT result =
            camera_.put_Option(correction_.option, static_cast<int>(kCaptureFrames | static_cast<uint32_t>(frames)));
        result < 0) {
      return result;
    }
    // Closed before the first frame is taken, or that frame would see the light.
    if (correction_.closesShutter && HasSdkOption(camera_, ORVEX_OPTION_MECHANICAL_SHUTTER)) {
      shutterClosed_ = camera_.put_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, 1) >= 0;
      shutterMoved_ = shutterClosed_;
    }
    return (camera_.*correction_.once)();
  }

  HRESULT Import(const QString& path) override {
    return (camera_.*correction_.import)(QFile::encodeName(path).constData());
  }
  HRESULT Export(const QString& path) override {
    return (camera_.*correction_.exportTo)(QFile::encodeName(path).constData());
  }

  void Ended() override {
    // The shutter was closed for the capture that has just ended.
    if (std::exchange(shutterClosed_, false)) {
      shutterMoved_ = camera_.put_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, 0) >= 0;
    }
  }

  bool TakeShutterMoved() override { return std::exchange(shutterMoved_, false); }

 private:
  ICam& camera_;
  const Correction& correction_;
  bool shutterClosed_ = false;
  bool shutterMoved_ = false;
};

/// The flat field of a sam device, which takes and applies it as an SDK camera does, under a status word of the same
/// form, and keeps it in a file of its own.
class SamFlatField final : public CorrectionBackend {
 public:
  explicit SamFlatField(kavrel::FamilyDevice& device) : device_(device) {}

  CorrectionStatus Status() override {
    return CorrectionStatus::Of(static_cast<uint32_t>(device_.Get(kavrel::sam::kFlatField).value_or(0)));
  }
  void Enable(bool on) override { device_.Put(kavrel::sam::kFlatField, on ? 1 : 0); }
  HRESULT Capture(int frames) override {
    device_.Put(kavrel::sam::kFlatField, static_cast<int>(kCaptureFrames | static_cast<uint32_t>(frames)));
    device_.Put(kavrel::sam::kFlatFieldOnce, 1);
    return ORVEX_S_OK;
  }
  HRESULT Import(const QString& path) override { return device_.ImportFlatField(ToStdPath(path)); }
  HRESULT Export(const QString& path) override { return device_.ExportFlatField(ToStdPath(path)); }

 private:
  kavrel::FamilyDevice& device_;
};

/// The viewer's dark or flat field of the session that runs, kept while the pane's groups are made anew.
template <DarkField::Apply apply>
class ViewerCorrections : public QObject {
 public:
  std::shared_ptr<DarkField> For(LiveSession& session) {
    if (session_ != &session) {
      session_ = &session;
      dark_ = std::make_shared<DarkField>(apply);
      hook_ = session.AddFrameHook(HookStage::Camera, [dark = dark_](kavrel::Frame& frame) { dark->Process(frame); });
      // Its own connection, which goes with it should the session outlive it.
      connect(&session, &LiveSession::AboutToStop, this, [this] {
        hook_.reset();
        dark_.reset();
        session_ = nullptr;
      });
    }
    return dark_;
  }

 private:
  LiveSession* session_ = nullptr;
  std::shared_ptr<DarkField> dark_;
  FrameHookHandle hook_;
};
using ViewerDarkFields = ViewerCorrections<SubtractDark>;
/// Made after the dark field, so that its hook comes after the dark field's.
using ViewerFlatFields = ViewerCorrections<DivideFlat>;

class ViewerDarkField final : public CorrectionBackend {
 public:
  ViewerDarkField(LiveSession& session, std::shared_ptr<DarkField> dark) : session_(session), dark_(std::move(dark)) {}

  CorrectionStatus Status() override {
    using enum CorrectionStatus::State;
    const DarkField::Progress progress = dark_->GetProgress();
    return {.known = true,
            .state = !dark_->Has()        ? None
                     : dark_->IsEnabled() ? On
                                          : Off,
            .done = static_cast<unsigned>(progress.done),
            .asked = static_cast<unsigned>(progress.asked)};
  }

  void Enable(bool on) override { dark_->Enable(on); }
  HRESULT Capture(int frames) override {
    dark_->Capture(frames);
    return ORVEX_S_OK;
  }

  HRESULT Import(const QString& path) override {
    orvex::Bytes file;
    if (orvex::ReadWholeFile(ToStdPath(path), file)) return ORVEX_E_NOT_FOUND;
    LoadedImage loaded = pixora::DecodeBmp(file);
    if (!loaded) return ORVEX_E_FAIL;
    return dark_->Import(Share(std::move(loaded.image)), session_.Geometry().FrameSize());
  }

  HRESULT Export(const QString& path) override {
    const SharedImage dark = dark_->Dark();
    if (!dark) return ORVEX_E_UNEXPECTED;
    const pixora::Encoded file = pixora::EncodeBmp(*dark);
    if (!file.status) return ORVEX_E_FAIL;
    return orvex::WriteFileAtomically(ToStdPath(path), orvex::ByteSpan(file.bytes)) ? ORVEX_E_FAIL : ORVEX_S_OK;
  }

 private:
  LiveSession& session_;
  std::shared_ptr<DarkField> dark_;
};

constexpr int kProgressPollMs = 200;

class CorrectionGroup final : public CameraGroup {
 public:
  CorrectionGroup(const GroupContext& context, const Correction& correction, std::unique_ptr<CorrectionBackend> backend,
                  FileFilter files)
      : correction_(correction),
        reloadAll_(context.reloadAll),
        backend_(std::move(backend)),
        files_(std::move(files)),
        frames_(CorrectionFrames(correction.framesKey)),
        enable_(new QCheckBox(Tr("ids_enable"))),
        count_(new RangeSpinBox),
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
    // A box left empty, like one at nought, stands for a single frame.
    BringTypedNumberIntoRange(*count_, NoNumber::IsLeast);
    row->addWidget(count_);
    progress_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(progress_, 1);
    layout->addLayout(row);
    layout->addWidget(enable_);
    layout->addLayout(ButtonRow({capture_, import_, export_}));
    connect(enable_, &QCheckBox::clicked, this, [this](bool on) {
      backend_->Enable(on);
      Refresh();
    });
    connect(capture_, &QPushButton::clicked, this, &CorrectionGroup::Capture);
    connect(import_, &QPushButton::clicked, this, &CorrectionGroup::Import);
    connect(export_, &QPushButton::clicked, this, &CorrectionGroup::Export);
    // Another format or size makes the correction of the old one useless; the camera says what is left.
    connect(&context.session, &LiveSession::GeometryChanged, this, &CorrectionGroup::Refresh);
    // The factory settings bring back the usual number of frames; the one last used stays remembered.
    connect(&context.session, &LiveSession::CameraEvent, this, [this](unsigned code) {
      if (code == ORVEX_EVENT_FACTORY) count_->setValue(kDefaultFrames);
    });
    // The camera reports each frame; the viewer's own capture is looked at now and then.
    poll_.setInterval(kProgressPollMs);
    connect(&poll_, &QTimer::timeout, this, &CorrectionGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const CorrectionStatus status = backend_->Status();
    if (status.known) {
      using enum CorrectionStatus::State;
      enable_->setChecked(status.state == On);
      enable_->setEnabled(status.state != None);
      export_->setEnabled(status.state != None);
    }
    progress_->setText(status.Progress());
    capture_->setEnabled(!status.asked);
    if (!status.asked && poll_.isActive()) {
      poll_.stop();
      backend_->Ended();
      TellShutterMoved();
    }
  }

  void OnCameraEvent(unsigned code) override {
    if (code == correction_.event) Refresh();
  }

 private:
  void Capture() {
    FinishTypedNumber(*count_, NoNumber::IsLeast);
    frames_.Set(count_->value());
    const HRESULT result = backend_->Capture(frames_.Get());
    poll_.start();
    Refresh();
    TellShutterMoved();
    // A capture that did not start is said: the correction that there was stays.
    if (result < 0) ShowSystemErrorMessage(result);
  }

  /// The shutter group shows the mechanical shutter: it reads it again, once this group is done with its own.
  void TellShutterMoved() {
    if (backend_->TakeShutterMoved() && reloadAll_) QMetaObject::invokeMethod(this, reloadAll_, Qt::QueuedConnection);
  }

  void Import() {
    const QString path = ChooseFileToOpen(this, Tr("ids_import"), {files_, AllFilesFilter()});
    if (path.isEmpty()) return;
    const HRESULT result = backend_->Import(path);
    if (result < 0) ShowError(Tr(result == ORVEX_E_INVALIDARG ? "ids_dfcimportmis" : "ids_dfcimportfail"));
    Refresh();
  }

  void Export() {
    const QString path = ChooseFileToSave(this, Tr("ids_export"), files_);
    if (path.isEmpty()) return;
    if (backend_->Export(path) < 0) ShowError(Tr("ids_dfcexportfail"));
  }

  const Correction& correction_;
  std::function<void()> reloadAll_;
  std::unique_ptr<CorrectionBackend> backend_;
  FileFilter files_;
  CorrectionFrames frames_;
  QCheckBox* enable_;
  QSpinBox* count_;
  QLabel* progress_;
  QPushButton* capture_;
  QPushButton* import_;
  QPushButton* export_;
  QTimer poll_;
};

CorrectionGroup* SdkCorrectionGroup(const GroupContext& context, const Correction& correction) {
  return new CorrectionGroup(context, correction, std::make_unique<SdkCorrection>(*context.sdk, correction),
                             {Tr(correction.files), {QString::fromLatin1(correction.extension)}});
}

}  // namespace

CameraGroup* MakeDarkFieldGroup(const GroupContext& context) {
  if (context.sdk) return SdkCorrectionGroup(context, kDarkField);
  // The viewer takes the dark field of other cameras itself, and keeps it as a bitmap.
  return new CorrectionGroup(context, kDarkField,
                             std::make_unique<ViewerDarkField>(
                                 context.session, context.shell.Service<ViewerDarkFields>().For(context.session)),
                             {Tr("ids_bmpfiles"), {QStringLiteral("*.bmp")}});
}
CameraGroup* MakeFlatFieldGroup(const GroupContext& context) {
  if (context.sdk) return SdkCorrectionGroup(context, kFlatField);
  const FileFilter files{Tr(kFlatField.files), {QString::fromLatin1(kFlatField.extension)}};
  if (context.family && context.family->Family() == kavrel::UvcFamily::Sam) {
    return new CorrectionGroup(context, kFlatField, std::make_unique<SamFlatField>(*context.family), files);
  }
  // The viewer takes the flat field of his devices itself, as it does their dark field; its file is a bitmap, under
  // the name of a flat field as a sam device's.
  return new CorrectionGroup(context, kFlatField,
                             std::make_unique<ViewerDarkField>(
                                 context.session, context.shell.Service<ViewerFlatFields>().For(context.session)),
                             files);
}
CameraGroup* MakeFixedPatternGroup(const GroupContext& context) { return SdkCorrectionGroup(context, kFixedPattern); }

}  // namespace skylarq::camera
