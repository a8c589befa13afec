// The format of the sensor's data: eight bits or the deepest; eight bits, the deepest or the camera's HDR format; or
// one of the formats that the model announces and the camera lists.
// Either changes the frames, so it goes through the session, and the groups that depend on the depth follow.

#include <QButtonGroup>
#include <QFormLayout>
#include <QRadioButton>
#include <algorithm>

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
/// The index of a listed format travels as a signed char, so no more than its positive values can be asked.
constexpr unsigned kMostListedFormats = 128;

/// A format that the model flags announce, in the order in which the list offers them. An alternative stands in for
/// the row before it, when that one was not offered: a sensor of complementary colours has its depth under another
/// flag.
struct AnnouncedFormat {
  uint64_t flag;
  int code;
  bool alternative = false;
};
constexpr AnnouncedFormat kAnnouncedFormats[] = {
    {ORVEX_FLAG_RAW8, ORVEX_PIXELFORMAT_RAW8},          {ORVEX_FLAG_GMCY8, ORVEX_PIXELFORMAT_RAW8, true},
    {ORVEX_FLAG_RAW10, ORVEX_PIXELFORMAT_RAW10},        {ORVEX_FLAG_RAW10PACK, ORVEX_PIXELFORMAT_RAW10PACK},
    {ORVEX_FLAG_RAW11, ORVEX_PIXELFORMAT_RAW11},        {ORVEX_FLAG_RAW12, ORVEX_PIXELFORMAT_RAW12},
    {ORVEX_FLAG_GMCY12, ORVEX_PIXELFORMAT_RAW12, true}, {ORVEX_FLAG_RAW12PACK, ORVEX_PIXELFORMAT_RAW12PACK},
    {ORVEX_FLAG_RAW14, ORVEX_PIXELFORMAT_RAW14},        {ORVEX_FLAG_RAW14PACK, ORVEX_PIXELFORMAT_RAW14PACK},
    {ORVEX_FLAG_RAW16, ORVEX_PIXELFORMAT_RAW16},        {ORVEX_FLAG_RGB888, ORVEX_PIXELFORMAT_RGB888},
    {ORVEX_FLAG_YUV411, ORVEX_PIXELFORMAT_YUV411},      {ORVEX_FLAG_VUYY, ORVEX_PIXELFORMAT_VUYY},
    {ORVEX_FLAG_UYVY, ORVEX_PIXELFORMAT_UYVY},          {ORVEX_FLAG_YUV444, ORVEX_PIXELFORMAT_YUV444},
};

/// The deepest raw format of the model: the first of these that it has.
constexpr AnnouncedFormat kDeepRawFormats[] = {
    {ORVEX_FLAG_RAW10, ORVEX_PIXELFORMAT_RAW10},         {ORVEX_FLAG_RAW10PACK, ORVEX_PIXELFORMAT_RAW10PACK},
    {ORVEX_FLAG_RAW11, ORVEX_PIXELFORMAT_RAW11},         {ORVEX_FLAG_RAW12, ORVEX_PIXELFORMAT_RAW12},
    {ORVEX_FLAG_RAW12PACK, ORVEX_PIXELFORMAT_RAW12PACK}, {ORVEX_FLAG_RAW14, ORVEX_PIXELFORMAT_RAW14},
    {ORVEX_FLAG_RAW14PACK, ORVEX_PIXELFORMAT_RAW14PACK}, {ORVEX_FLAG_RAW16, ORVEX_PIXELFORMAT_RAW16},
};

/// As the list shows a format: its depth for raw data, with what is special about it; its name for the others.
QString FormatText(int code) {
  if (!IsPixelFormat(code)) return QString::number(code);
  const PixelFormatRow& row = kPixelFormats[code];
  if (!row.raw) return QString::fromLatin1(row.name);
  const QString bits = Tr("ids_bits", row.bits);
  if (IsHdrPixelFormat(code)) return QStringLiteral("%1 (%2)").arg(bits, QString::fromLatin1(row.name));
  return row.packed ? QStringLiteral("%1 (%2)").arg(bits, Tr("ids_packed")) : bits;
}

/// The formats that the camera lists beyond those of its model flags, in its order.
std::vector<int> ListedFormats(orvex::ICam& camera) {
  unsigned count = 0;
  if (camera.get_DeviceValue(kCountOfFormats, &count) < 0) return {};
  std::vector<int> codes;
  for (unsigned i = 0; i < count && i < kMostListedFormats; ++i) {
    unsigned code = 0;
    if (camera.get_DeviceValue(static_cast<signed char>(i), &code) >= 0) codes.push_back(static_cast<int>(code));
  }
  return codes;
}

std::vector<const AnnouncedFormat*> Announced(uint64_t modelFlags) {
  std::vector<const AnnouncedFormat*> rows;
  for (const AnnouncedFormat& row : kAnnouncedFormats) {
    if (modelFlags & row.flag) rows.push_back(&row);
  }
  return rows;
}

/// The camera answers S_FALSE, and nothing else, for a format that its present mode allows.
bool Allows(orvex::ICam& camera, int code) { return camera.query_Name("checkepf", nullptr, code) == ORVEX_S_FALSE; }

/// The depth of the model's deepest raw format, as the choice between it and eight bits names it. A sensor of
/// complementary colours counts its twelve bits under a flag of its own.
QString DeepLabel(uint64_t modelFlags, bool complementary) {
  struct Label {
    uint64_t flags;
    int bits;
    bool packed = false;
  };
  const Label labels[] = {
      {ORVEX_FLAG_RAW10, 10},           {ORVEX_FLAG_RAW10PACK, 10, true},
      {ORVEX_FLAG_RAW11, 11},           {ORVEX_FLAG_RAW12 | (complementary ? ORVEX_FLAG_GMCY12 : 0), 12},
      {ORVEX_FLAG_RAW12PACK, 12, true}, {ORVEX_FLAG_RAW14, 14},
      {ORVEX_FLAG_RAW14PACK, 14, true}};
  constexpr int kDeepest = 16;
  const auto found = std::ranges::find_if(labels, [modelFlags](const Label& l) { return (modelFlags & l.flags) != 0; });
  if (found == std::end(labels)) return Tr("ids_bits", kDeepest);
  const QString bits = Tr("ids_bits", found->bits);
  return found->packed ? bits + u'(' + Tr("ids_packed") + u')' : bits;
}

/// The choices of the format as the list offers them: text and code.
using Choices = std::vector<std::pair<QString, int>>;

/// Every format that the model flags announce and the camera's present mode allows, then those that it lists.
Choices ListChoices(orvex::ICam& camera, uint64_t modelFlags) {
  Choices choices;
  bool previousOffered = false;
  for (const AnnouncedFormat& row : kAnnouncedFormats) {
    if (row.alternative && previousOffered) {
      previousOffered = false;
      continue;
    }
    previousOffered = (modelFlags & row.flag) && Allows(camera, row.code);
    if (previousOffered) choices.emplace_back(FormatText(row.code), row.code);
  }
  for (const int code : ListedFormats(camera)) {
    if (!Allows(camera, code)) continue;
    const bool named = !IsPixelFormat(code) || IsHdrPixelFormat(code);
    choices.emplace_back(named ? FormatText(code) : QString::fromLatin1(kPixelFormats[code].name), code);
  }
  return choices;
}

class FormatGroup final : public CameraGroup {
 public:
  explicit FormatGroup(const GroupContext& context)
      : camera_(*context.sdk),
        session_(context.session),
        kind_(context.traits.format),
        modelFlags_(context.traits.modelFlags) {
    if (kind_ == CameraTraits::Format::ThreeChoices) {
      MakeChoices();
    } else {
      list_ = Combo();
      auto* form = new QFormLayout(this);
      form->setContentsMargins(0, 0, 0, 0);
      form->addRow(Tr(kind_ == CameraTraits::Format::BitDepth ? "ids_bitdepthlabel" : "ids_pxflabel"), list_);
      connect(list_, &QComboBox::activated, this, [this] { Apply(list_->currentData().toInt()); });
    }
    connect(&session_, &LiveSession::GeometryChanged, this, &FormatGroup::Refresh);
    connect(&session_, &LiveSession::ActivityChanged, this, &FormatGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    // Frames of another depth would break a recording.
    const bool free = !BusyWithVideo(session_);
    int current = 0;
    if (kind_ == CameraTraits::Format::ThreeChoices) {
      camera_.get_Option(ORVEX_OPTION_PIXEL_FORMAT, &current);
      const int checked = current == ORVEX_PIXELFORMAT_RAW8 ? 0 : IsHdrPixelFormat(current) ? 2 : 1;
      const QSignalBlocker blocker(choices_);
      choices_->button(2)->setText(HdrText(HdrCode()));
      choices_->button(checked)->setChecked(true);
      for (QAbstractButton* button : choices_->buttons()) button->setEnabled(free);
      return;
    }
    const QSignalBlocker blocker(list_);
    list_->clear();
    if (kind_ == CameraTraits::Format::BitDepth) {
      list_->addItem(Tr("ids_bits", 8), 0);
      list_->addItem(DeepLabel(modelFlags_, true), 1);
      camera_.get_Option(ORVEX_OPTION_BITDEPTH, &current);
      current = current != 0 ? 1 : 0;
    } else {
      for (const auto& [text, code] : ListChoices(camera_, modelFlags_)) list_->addItem(text, code);
      camera_.get_Option(ORVEX_OPTION_PIXEL_FORMAT, &current);
    }
    list_->setCurrentIndex(list_->findData(current));
    list_->setEnabled(free);
  }

 private:
  /// The HDR format that the camera lists first, asked each time as the list is the camera's to change; eight bits
  /// where it lists none.
  int HdrCode() const {
    unsigned code = ORVEX_PIXELFORMAT_RAW8;
    if (camera_.get_DeviceValue(0, &code) < 0) return ORVEX_PIXELFORMAT_RAW8;
    return static_cast<int>(code);
  }

  static QString HdrText(int code) {
    const QString name = IsPixelFormat(code) ? QString::fromLatin1(kPixelFormats[code].name) : QString::number(code);
    return QStringLiteral("%1 (%2)").arg(Tr("ids_bits", 16), name);
  }

  /// Eight bits, the deepest raw format of the model, or the HDR format that the camera lists first.
  void MakeChoices() {
    auto* column = Column(this);
    choices_ = new QButtonGroup(this);
    const QString texts[] = {Tr("ids_bits", 8), DeepLabel(modelFlags_, false), HdrText(HdrCode())};
    for (int i = 0; i < 3; ++i) {
      auto* button = new QRadioButton(texts[i], this);
      choices_->addButton(button, i);
      column->addWidget(button);
    }
    connect(choices_, &QButtonGroup::idClicked, this, [this](int id) {
      if (id == 0) return Apply(ORVEX_PIXELFORMAT_RAW8);
      if (id == 2) return Apply(HdrCode());
      const auto deep = std::ranges::find_if(
          kDeepRawFormats, [this](const AnnouncedFormat& row) { return (modelFlags_ & row.flag) != 0; });
      if (deep != std::end(kDeepRawFormats)) return Apply(deep->code);
      Refresh();
    });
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
  uint64_t modelFlags_;
  QComboBox* list_ = nullptr;
  QButtonGroup* choices_ = nullptr;
};

}  // namespace

CameraTraits::Format FormatKindOf(orvex::ICam& camera, uint64_t modelFlags) {
  using enum CameraTraits::Format;
  // The sensors of complementary colours choose their depth, or nothing.
  if (modelFlags & ORVEX_FLAG_GMCY12) return BitDepth;
  if (modelFlags & ORVEX_FLAG_GMCY8) return None;
  const std::vector<const AnnouncedFormat*> announced = Announced(modelFlags);
  const bool allRaw =
      std::ranges::all_of(announced, [](const AnnouncedFormat* row) { return kPixelFormats[row->code].raw; });
  const bool eightAndOneDeeper = announced.size() == 2 && allRaw;
  const std::vector<int> listed = ListedFormats(camera);
  if (camera.query_Capability("isepf") == 1 || listed.size() > 1) return PixelFormat;
  if (listed.size() == 1) {
    return IsHdrPixelFormat(listed.front()) && (modelFlags & ORVEX_FLAG_RAW8) && eightAndOneDeeper ? ThreeChoices
                                                                                                   : PixelFormat;
  }
  if (announced.size() < 2) return None;
  return eightAndOneDeeper ? BitDepth : PixelFormat;
}

CameraGroup* MakeFormatGroup(const GroupContext& context) { return new FormatGroup(context); }

}  // namespace skylarq::camera
