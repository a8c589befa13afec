// The format of the sensor's data: eight bits or the deepest, or one of the pixel formats that the camera lists.
// Either changes the frames, so it goes through the session, and the groups that depend on the depth follow.

#include <QFormLayout>
#include <array>

#include "include/orvex/options.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/pixel_formats.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr signed char kCountOfFormats = -1;

/// As the list shows a format: its depth for raw data, with what is special about it; its name for the others.
QString FormatText(int code) {
  if (!IsPixelFormat(code)) return QString::number(code);
  const PixelFormatRow& row = kPixelFormats[code];
  if (!row.raw) return QString::fromLatin1(row.name);
  const QString bits = Tr("ids_bits", row.bits);
  if (IsHdrPixelFormat(code)) return QStringLiteral("%1 (%2)").arg(bits, QString::fromLatin1(row.name));
  return row.packed ? QStringLiteral("%1 (%2)").arg(bits, Tr("ids_packed")) : bits;
}

/// The formats that the camera lists, in its order.
std::vector<int> ListedFormats(orvex::ICam& camera) {
  int count = 0;
  if (camera.get_PixelFormatSupport(kCountOfFormats, &count) < 0) return {};
  std::vector<int> codes;
  for (int i = 0; i < count; ++i) {
    if (int code = 0; camera.get_PixelFormatSupport(static_cast<signed char>(i), &code) >= 0) codes.push_back(code);
  }
  return codes;
}

/// The camera answers S_FALSE, and nothing else, for a format that its present mode allows.
bool Allows(orvex::ICam& camera, int code) { return camera.query_Name("checkepf", nullptr, code) == ORVEX_S_FALSE; }

class FormatGroup final : public CameraGroup {
 public:
  explicit FormatGroup(const GroupContext& context)
      : camera_(*context.sdk), session_(context.session), kind_(context.traits.format), list_(Combo()) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(Tr(kind_ == CameraTraits::Format::BitDepth ? "ids_bitdepthlabel" : "ids_pxflabel"), list_);
    connect(list_, &QComboBox::activated, this, [this] { Apply(list_->currentData().toInt()); });
    connect(&session_, &LiveSession::GeometryChanged, this, &FormatGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &FormatGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    const QSignalBlocker blocker(list_);
    list_->clear();
    int current = 0;
    if (kind_ == CameraTraits::Format::BitDepth) {
      list_->addItem(Tr("ids_bits", 8), 0);
      list_->addItem(Tr("ids_bits", DeepestBits()), 1);
      camera_.get_Option(ORVEX_OPTION_BITDEPTH, &current);
      current = current != 0 ? 1 : 0;
    } else {
      for (const int code : ListedFormats(camera_)) {
        if (Allows(camera_, code)) list_->addItem(FormatText(code), code);
      }
      camera_.get_Option(ORVEX_OPTION_PIXEL_FORMAT, &current);
    }
    list_->setCurrentIndex(list_->findData(current));
    // Frames of another depth would break a recording.
    list_->setEnabled(!BusyWithVideo(session_));
  }

 private:
  int DeepestBits() {
    int deepest = 8;
    for (const int code : ListedFormats(camera_)) {
      if (IsPixelFormat(code) && kPixelFormats[code].raw && !IsHdrPixelFormat(code)) {
        deepest = std::max(deepest, kPixelFormats[code].bits);
      }
    }
    return deepest;
  }

  void Apply(int value) {
    const unsigned option = kind_ == CameraTraits::Format::BitDepth ? ORVEX_OPTION_BITDEPTH : ORVEX_OPTION_PIXEL_FORMAT;
    const HRESULT result = session_.ChangeGeometry(
        [option, value](kavrel::Source& source) { return source.Camera()->put_Option(option, value); });
    if (result < 0) ShowSystemErrorMessage(result);
    Refresh();
  }

  orvex::ICam& camera_;
  LiveSession& session_;
  CameraTraits::Format kind_;
  QComboBox* list_;
};

}  // namespace

CameraTraits::Format FormatKindOf(orvex::ICam& camera) {
  const std::vector<int> codes = ListedFormats(camera);
  if (codes.size() < 2) return CameraTraits::Format::None;
  const bool plain = std::ranges::all_of(
      codes, [](int code) { return IsPixelFormat(code) && kPixelFormats[code].raw && !IsHdrPixelFormat(code); });
  // Eight bits and one deeper raw format are a choice of depth; anything more is a list of formats.
  return codes.size() == 2 && plain && camera.query_Capability("isepf") != 1 ? CameraTraits::Format::BitDepth
                                                                             : CameraTraits::Format::PixelFormat;
}

CameraGroup* MakeFormatGroup(const GroupContext& context) { return new FormatGroup(context); }

}  // namespace skylarq::camera
