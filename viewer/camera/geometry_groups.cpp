// Rotation and digital binning of an SDK camera: both change the size of the frames, so they go through the session
// and wait while anything depends on that size.

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <array>

#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

// The angles double as button ids in the group, so Refresh finds a radio for each entry here
// without a null check. An angle added here gets its button in the constructor.
constexpr std::array kRotations{0, 90, 180, 270};
constexpr int kHalfTurn = 180;

// Four radio buttons for the session's rotation. A click sends the angle to the session and
// Refresh then reads the rotation back, so the mark follows what the session holds and not what
// was clicked.
class RotateGroup final : public CameraGroup {
 public:
  explicit RotateGroup(const GroupContext& context) : session_(context.session) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const int degrees : kRotations) {
      auto* radio = new QRadioButton(QString::number(degrees) + Tr("ids_anglesym1"));
      radios_.addButton(radio, degrees);
      layout->addWidget(radio);
    }
    layout->addStretch(1);
    // idClicked reports presses by the user and not setChecked, so Refresh can move the mark
    // without setting the rotation again.
    connect(&radios_, &QButtonGroup::idClicked, this, [this](int degrees) {
      if (const HRESULT result = session_.SetRotation(degrees); result < 0) ShowSystemErrorMessage(result);
      // Runs after a refusal too: Qt has already marked the clicked radio, and this puts the mark
      // back on the rotation in force.
      Refresh();
    });
    connect(&session_, &LiveSession::GeometryChanged, this, &RotateGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &RotateGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const int rotation = session_.Geometry().rotation;
    // A rotation outside the four angles has no button, and the mark then stays where it was.
    if (QAbstractButton* current = radios_.button(rotation)) current->setChecked(true);
    for (const int degrees : kRotations) {
      // A half turn keeps the size of the frames; a quarter turn swaps width and height.
      const bool sameSize = (degrees - rotation) % kHalfTurn == 0;
      // While recording at 90, 270 stays open since (270 - 90) % 180 is 0, while 0 and 180 give
      // -90 and 90 and are greyed. The sign of the remainder does not matter, as it is only
      // compared with 0. A trigger run closes all four, half turn included.
      radios_.button(degrees)->setEnabled(!triggerRun_ && (sameSize || !BusyWithVideo(session_)));
    }
  }

  void OnTriggerRun(bool running) override {
    triggerRun_ = running;
    Refresh();
  }

 private:
  LiveSession& session_;
  QButtonGroup radios_;
  bool triggerRun_ = false;
};

// Must stay within kFactorMask, or Refresh could not read the largest factors back from the
// option.
constexpr int kMaxBinning = 8;
constexpr int kFactorMask = 0xF;

// One option value holds both lists: the factor in the low four bits and the averaging flag beside
// it. It is read straight from the camera but written through the session, because the factor
// changes the size of the frames.
class DigitalBinGroup final : public CameraGroup {
 public:
  explicit DigitalBinGroup(const GroupContext& context)
      : camera_(*context.sdk), session_(context.session), method_(Combo()), factor_(Combo()) {
    QVBoxLayout* layout = Column(this);
    auto* row = new QHBoxLayout;
    // The order matters: Refresh and Apply take index 1 for averaging and index 0 for the other
    // method.
    method_->addItem(Tr("ids_sk"));
    method_->addItem(Tr("ids_avg"));
    // Not "%1%2%1": with the factor in, "%2" and the digit after it would read as one marker, "%21".
    for (int n = 1; n <= kMaxBinning; ++n) {
      // Entry i stands for the factor i + 1. Refresh and Apply convert by position and not by the
      // stored number, so the entries must run from 1 without a gap.
      factor_->addItem(QStringLiteral("%1%2%3").arg(n).arg(Tr("ids_mul")).arg(n), n);
    }
    row->addWidget(method_, 1);
    row->addWidget(factor_, 1);
    layout->addLayout(row);
    for (QComboBox* box : {method_, factor_}) connect(box, &QComboBox::activated, this, &DigitalBinGroup::Apply);
    connect(&session_, &LiveSession::GeometryChanged, this, &DigitalBinGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &DigitalBinGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    int value = 1;
    // A failed read skips the whole block, and both lists keep what they showed.
    if (camera_.get_Option(ORVEX_OPTION_BINNING, &value) >= 0) {
      const QSignalBlocker a(method_), b(factor_);
      const int factor = value & kFactorMask;
      // Low bits of 3 select index 2, "3×3"; 0 or anything from 9 to 15 falls back to the first
      // entry.
      factor_->setCurrentIndex(factor >= 1 && factor <= kMaxBinning ? factor - 1 : 0);
      // A single pixel is written without the method; the one chosen stays for the next block.
      if (factor > 1) method_->setCurrentIndex((value & ORVEX_BINNING_AVERAGE) ? 1 : 0);
    }
    // The method stays open, since changing it alone leaves the size of the frames as it is.
    factor_->setEnabled(!triggerRun_ && !BusyWithVideo(session_));
  }

  void OnTriggerRun(bool running) override {
    triggerRun_ = running;
    Refresh();
  }

 private:
  void Apply() {
    // Index 2 with averaging gives 3 with the flag added; index 0 gives a plain 1 whatever the
    // method says.
    int value = factor_->currentIndex() + 1;
    // A single pixel has nothing to average.
    if (value > 1 && method_->currentIndex() == 1) value |= ORVEX_BINNING_AVERAGE;
    if (const HRESULT result = session_.SetBinning(value); result < 0) ShowSystemErrorMessage(result);
    Refresh();
  }

  orvex::ICam& camera_;
  LiveSession& session_;
  QComboBox* method_;
  QComboBox* factor_;
  bool triggerRun_ = false;
};

/// Binning that the sensor does itself, by the values and methods that the camera names.
class HardwareBinGroup final : public CameraGroup {
 public:
  // The two lists take different ways: a value changes the size of the frames and goes through the
  // session, while a method goes straight to the camera.
  explicit HardwareBinGroup(const GroupContext& context)
      : camera_(*context.sdk), session_(context.session), method_(Combo()), value_(Combo()) {
    QVBoxLayout* layout = Column(this);
    auto* row = new QHBoxLayout;
    row->addWidget(method_, 1);
    row->addWidget(value_, 1);
    layout->addLayout(row);
    connect(value_, &QComboBox::activated, this, [this] {
      const QByteArray value = value_->currentData().toByteArray();
      const char* present = nullptr;
      // Choosing the value already in force ends here and spares a change of geometry. The
      // comparison is by content, not by pointer; if the camera cannot be read, the change goes
      // ahead.
      if (camera_.get_Binning(&present, nullptr) >= 0 && present && value == present) return;
      // The bytes are captured by value, so the function owns its text and does not lean on the
      // list, which Refresh clears.
      const HRESULT result = session_.ChangeGeometry(
          [value](kavrel::Source& source) { return source.Camera()->put_Binning(value.constData(), nullptr); });
      if (result < 0) ShowSystemErrorMessage(result);
      Refresh();
    });
    connect(method_, &QComboBox::activated, this, [this] {
      const QByteArray method = method_->currentData().toByteArray();
      if (const HRESULT result = camera_.put_Binning(nullptr, method.constData()); result < 0) {
        ShowSystemErrorMessage(result);
      }
      Refresh();
    });
    connect(&session_, &LiveSession::GeometryChanged, this, &HardwareBinGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &HardwareBinGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const char* presentValue = nullptr;
    const char* presentMethod = nullptr;
    camera_.get_Binning(&presentValue, &presentMethod);
    const QSignalBlocker a(value_), b(method_);
    value_->clear();
    const HRESULT count = camera_.get_BinningNumber();
    // The count is also an error code: without the test for > 0, a negative one would turn into a
    // huge unsigned bound.
    for (unsigned i = 0; count > 0 && i < static_cast<unsigned>(count); ++i) {
      if (const char* value = nullptr; camera_.get_BinningValue(i, &value) >= 0 && value) {
        // "2x2" is shown with the translated sign, but the data keeps the camera's own spelling
        // for put_Binning and findData.
        value_->addItem(QString::fromLatin1(value).replace(u'x', Tr("ids_mul")), QByteArray(value));
      }
    }
    // A value that is missing from the list gives -1 as well, which shows no selection.
    value_->setCurrentIndex(presentValue ? value_->findData(QByteArray(presentValue)) : -1);
    method_->clear();
    // There is no count of methods to ask for: the first refused index or null name ends the list.
    for (unsigned i = 0;; ++i) {
      const char* method = nullptr;
      if (camera_.get_BinningMethod(i, &method) < 0 || !method) break;
      method_->addItem(MethodText(method), QByteArray(method));
    }
    // By the camera's own words, whatever place it lists them in.
    method_->setCurrentIndex(presentMethod ? method_->findData(QByteArray(presentMethod)) : -1);
    value_->setEnabled(!triggerRun_ && !BusyWithVideo(session_));
  }

  void OnTriggerRun(bool running) override {
    triggerRun_ = running;
    Refresh();
  }

 private:
  // Only the text on screen is chosen here. A method of another name gets the last text, yet its
  // entry still carries the camera's word and sends that.
  static QString MethodText(std::string_view method) {
    if (method == "Average") return Tr("ids_avg");
    if (method == "Add") return Tr("ids_sk");
    return Tr("ids_skip");
  }

  orvex::ICam& camera_;
  LiveSession& session_;
  QComboBox* method_;
  QComboBox* value_;
  bool triggerRun_ = false;
};

}  // namespace

CameraGroup* MakeHardwareBinGroup(const GroupContext& context) { return new HardwareBinGroup(context); }

CameraGroup* MakeRotateGroup(const GroupContext& context) { return new RotateGroup(context); }
CameraGroup* MakeDigitalBinGroup(const GroupContext& context) { return new DigitalBinGroup(context); }

}  // namespace skylarq::camera
