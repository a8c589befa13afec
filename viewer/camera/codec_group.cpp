// The compression of the stream, for network cameras and for the UVC devices of the sam and his families that offer
// more than one.

#include <QHBoxLayout>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

/// A network camera streams the compression that its parameter indexes in the list that its library gives.
class NetCodecGroup final : public CameraGroup {
 public:
  explicit NetCodecGroup(const GroupContext& context)
      : camera_(*context.net), codec_(NetControl(camera_, QUINTEL_PARA_CODEC)), list_(Combo()) {
    std::vector<uint32_t> codes = camera_.CodecList();
    for (const uint32_t code : codes) list_->addItem(CodecText(code));
    auto* defaults = Button("ids_default", this);
    auto* row = new QHBoxLayout;
    row->addWidget(list_, 1);
    row->addWidget(defaults);
    Column(this)->addLayout(row);
    const bool usable = codec_.Exists() && !codes.empty();
    list_->setEnabled(usable);
    defaults->setEnabled(usable);
    connect(list_, &QComboBox::activated, this, [this](int index) { Choose(index); });
    connect(defaults, &QPushButton::clicked, this, [this] {
      // The camera restarts its stream for a new compression: nothing is sent when it already has its own.
      if (const int initial = static_cast<int>(codec_.GetRange().fallback); initial != list_->currentIndex()) {
        Choose(initial);
      }
    });
    Refresh();
  }

  void Refresh() override {
    const std::optional<int64_t> index = codec_.Get();
    const QSignalBlocker blocker(list_);
    list_->setCurrentIndex(index && *index < list_->count() ? static_cast<int>(*index) : -1);
  }

  void OnCameraEvent(unsigned code) override {
    if (NetParameterOfEvent(camera_.Record(), code) == QUINTEL_PARA_CODEC) Refresh();
  }

 private:
  /// An index outside the list changes nothing.
  void Choose(int index) {
    if (index >= 0 && index < list_->count()) codec_.Set(index);
    Refresh();
  }

  kavrel::NetCamera& camera_;
  Control codec_;
  QComboBox* list_;
};

/// A UVC device streams the picture format chosen, by its FourCC, which rebuilds the stream.
class DeviceCodecGroup final : public CameraGroup {
 public:
  explicit DeviceCodecGroup(const GroupContext& context) : session_(context.session), list_(Combo()) {
    auto* defaults = Button("ids_default", this);
    auto* row = new QHBoxLayout;
    row->addWidget(list_, 1);
    row->addWidget(defaults);
    Column(this)->addLayout(row);
    connect(list_, &QComboBox::activated, this, [this](int index) { Choose(index); });
    connect(defaults, &QPushButton::clicked, this, [this] { Choose(0); });
    connect(&session_, &LiveSession::GeometryChanged, this, &DeviceCodecGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &DeviceCodecGroup::Enable);
    Refresh();
  }

  void Refresh() override {
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const uint32_t codec : session_.Source().Codecs()) list_->addItem(CodecText(codec), codec);
    list_->setCurrentIndex(list_->findData(session_.Source().Codec()));
    Enable();
  }

 private:
  void Choose(int index) {
    if (index < 0 || index >= list_->count()) return;
    const auto codec = list_->itemData(index).toUInt();
    if (codec != session_.Source().Codec()) {
      const HRESULT result =
          session_.ChangeGeometry([codec](kavrel::Source& source) { return source.SetCodec(codec); });
      if (result < 0) ShowSystemErrorMessage(result);
    }
    Refresh();
  }

  /// A recording depends on the format of the frames.
  void Enable() {
    const bool usable = list_->count() > 0 && !BusyWithVideo(session_);
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(usable);
  }

  LiveSession& session_;
  QComboBox* list_;
};

}  // namespace

CameraGroup* MakeCodecGroup(const GroupContext& context) {
  if (context.net) return new NetCodecGroup(context);
  return new DeviceCodecGroup(context);
}

}  // namespace skylarq::camera
