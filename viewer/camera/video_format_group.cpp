// The two dialogs of a plain UVC device: every control that its driver offers, and the format, size and frame
// interval of its stream.

#include <linux/videodev2.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>

#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/messages.h"

namespace skylarq::camera {
namespace {

constexpr uint32_t kMostEntries = 256;  // of any list that a driver is asked for
/// The ranges of ids that drivers which cannot list their controls one after another are asked for.
constexpr std::pair<uint32_t, uint32_t> kControlRanges[] = {
    {V4L2_CID_BASE, V4L2_CID_LASTP1}, {V4L2_CID_CAMERA_CLASS_BASE, V4L2_CID_CAMERA_CLASS_BASE + 40}};

QString NameOf(const v4l2_queryctrl& query) {
  return QString::fromUtf8(
      reinterpret_cast<const char*>(query.name),
      static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(query.name), sizeof query.name)));
}

/// The controls that a user can set: enabled, of a kind that the dialog shows.
std::vector<v4l2_queryctrl> ListControls(kavrel::V4l2Device& device) {
  std::vector<v4l2_queryctrl> controls;
  const auto keep = [&controls](const v4l2_queryctrl& query) {
    if (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) return;
    if (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN ||
        query.type == V4L2_CTRL_TYPE_MENU) {
      controls.push_back(query);
    }
  };
  v4l2_queryctrl query{.id = V4L2_CTRL_FLAG_NEXT_CTRL};
  if (device.Ioctl(VIDIOC_QUERYCTRL, &query) == 0) {
    for (uint32_t count = 0; count < kMostEntries; ++count) {
      keep(query);
      query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
      if (device.Ioctl(VIDIOC_QUERYCTRL, &query) != 0) break;
    }
    return controls;
  }
  for (const auto& [first, end] : kControlRanges) {
    for (uint32_t id = first; id < end; ++id) {
      query = {.id = id};
      if (device.Ioctl(VIDIOC_QUERYCTRL, &query) == 0) keep(query);
    }
  }
  return controls;
}

std::vector<ChoiceRow::Choice> MenuOf(kavrel::V4l2Device& device, const v4l2_queryctrl& query) {
  std::vector<ChoiceRow::Choice> items;
  for (int64_t index = query.minimum; index <= query.maximum && items.size() < kMostEntries; ++index) {
    v4l2_querymenu item{.id = query.id, .index = static_cast<uint32_t>(index)};
    if (device.Ioctl(VIDIOC_QUERYMENU, &item) != 0) continue;
    const auto* name = reinterpret_cast<const char*>(item.name);
    const QString text = QString::fromUtf8(name, static_cast<qsizetype>(strnlen(name, sizeof item.name)));
    items.push_back({text.isEmpty() ? QString::number(index) : text, index});
  }
  return items;
}

/// Every control of the driver, each over its own `Control`, so that what is changed here reaches the device as
/// the pane's own rows do.
class PropertiesDialog final : public QDialog {
 public:
  PropertiesDialog(kavrel::V4l2Device& device, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr("ids_properties"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    for (const v4l2_queryctrl& query : ListControls(device)) {
      Control control = V4l2Control(device, query.id);
      switch (query.type) {
        case V4L2_CTRL_TYPE_BOOLEAN: form->addRow(new CheckRow(NameOf(query), std::move(control), 0, 1, {})); break;
        case V4L2_CTRL_TYPE_MENU:
          form->addRow(NameOf(query), new ChoiceRow(std::move(control), MenuOf(device, query)));
          break;
        default: form->addRow(new SliderRow(NameOf(query), std::move(control))); break;
      }
    }
    if (form->rowCount() == 0) form->addRow(new QLabel(Tr("ids_nocontrols")));
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area);
    layout->addWidget(MakeDialogButtons(*this, QDialogButtonBox::Close));
  }
};

/// The frame intervals that the device lists for its present format and size, as fractions of a second.
std::vector<v4l2_fract> Intervals(kavrel::V4l2Device& device) {
  v4l2_format format{.type = V4L2_BUF_TYPE_VIDEO_CAPTURE};
  if (device.Ioctl(VIDIOC_G_FMT, &format) != 0) return {};
  std::vector<v4l2_fract> intervals;
  v4l2_frmivalenum entry{
      .pixel_format = format.fmt.pix.pixelformat, .width = format.fmt.pix.width, .height = format.fmt.pix.height};
  for (; entry.index < kMostEntries && device.Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &entry) == 0; ++entry.index) {
    // Drivers that give a range give it as the first and only entry; its ends are what a user picks from.
    if (entry.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      intervals.push_back(entry.discrete);
    } else {
      intervals.push_back(entry.stepwise.min);
      intervals.push_back(entry.stepwise.max);
      break;
    }
  }
  std::erase_if(intervals, [](const v4l2_fract& interval) { return interval.numerator == 0; });
  return intervals;
}

QString IntervalText(const v4l2_fract& interval) {
  return Tr("ids_framespersecond",
            QString::number(static_cast<double>(interval.denominator) / interval.numerator, 'f', 1));
}

/// The picture format, the size and the frame interval of the stream; each change rebuilds it.
class StreamFormatDialog final : public QDialog {
 public:
  StreamFormatDialog(LiveSession& session, QWidget* parent)
      : QDialog(parent), session_(session), codecs_(Combo()), intervals_(Combo()) {
    setWindowTitle(Tr("ids_streamformat"));
    auto* form = new QFormLayout;
    form->addRow(Tr("ids_videoformat"), codecs_);
    resolutions_ = ResolutionList(session, [this] { Fill(); });
    form->addRow(Tr("ids_resolution"), resolutions_);
    form->addRow(Tr("ids_frameinterval"), intervals_);
    connect(codecs_, &QComboBox::activated, this, [this] {
      const auto codec = codecs_->currentData().toUInt();
      Apply([codec](kavrel::Source& source) { return source.SetCodec(codec); });
    });
    connect(intervals_, &QComboBox::activated, this, [this](int index) {
      if (index < 0 || index >= static_cast<int>(intervals_now_.size())) return;
      const v4l2_fract interval = intervals_now_[index];
      Apply([interval](kavrel::Source& source) {
        v4l2_streamparm parameters{.type = V4L2_BUF_TYPE_VIDEO_CAPTURE};
        parameters.parm.capture.timeperframe = interval;
        return source.V4l2() && source.V4l2()->Ioctl(VIDIOC_S_PARM, &parameters) == 0 ? ORVEX_S_OK : ORVEX_E_FAIL;
      });
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeDialogButtons(*this, QDialogButtonBox::Close));
    Fill();
  }

 private:
  void Apply(const std::function<HRESULT(kavrel::Source&)>& change) {
    if (const HRESULT result = session_.ChangeGeometry(change); result < 0) ShowSystemErrorMessage(result);
    Fill();
  }

  void Fill() {
    kavrel::Source& source = session_.Source();
    const QSignalBlocker codecs(codecs_), resolutions(resolutions_), intervals(intervals_);
    codecs_->clear();
    for (const uint32_t codec : source.Codecs()) codecs_->addItem(CodecText(codec), codec);
    codecs_->setCurrentIndex(codecs_->findData(source.Codec()));
    resolutions_->setCurrentIndex(session_.Geometry().resolutionIndex);
    intervals_->clear();
    intervals_now_ = source.V4l2() ? Intervals(*source.V4l2()) : std::vector<v4l2_fract>{};
    for (const v4l2_fract& interval : intervals_now_) intervals_->addItem(IntervalText(interval));
    v4l2_streamparm parameters{.type = V4L2_BUF_TYPE_VIDEO_CAPTURE};
    if (source.V4l2() && source.V4l2()->Ioctl(VIDIOC_G_PARM, &parameters) == 0) {
      const v4l2_fract now = parameters.parm.capture.timeperframe;
      const auto found = std::ranges::find_if(intervals_now_, [&now](const v4l2_fract& one) {
        return uint64_t{one.numerator} * now.denominator == uint64_t{now.numerator} * one.denominator;
      });
      intervals_->setCurrentIndex(found == intervals_now_.end() ? -1
                                                                : static_cast<int>(found - intervals_now_.begin()));
    }
    // What the frames depend on stays while a recording or the like runs.
    const bool free = !BusyWithVideo(session_);
    codecs_->setEnabled(free && codecs_->count() > 1);
    resolutions_->setEnabled(free && resolutions_->count() > 1);
    intervals_->setEnabled(free && intervals_->count() > 1);
  }

  LiveSession& session_;
  QComboBox* codecs_;
  QComboBox* resolutions_ = nullptr;
  QComboBox* intervals_;
  std::vector<v4l2_fract> intervals_now_;
};

class VideoFormatGroup final : public CameraGroup {
 public:
  explicit VideoFormatGroup(const GroupContext& context)
      : session_(context.session), device_(*context.v4l2), reloadAll_(context.reloadAll) {
    QPushButton* properties = Button("ids_propertiesbutton", this);
    QPushButton* format = Button("ids_streamformatbutton", this);
    Column(this)->addLayout(ButtonRow({properties, format}));
    // Afterwards every group reads the device again: the user may have changed anything.
    connect(properties, &QPushButton::clicked, this, [this] {
      PropertiesDialog(device_, window()).exec();
      reloadAll_();
    });
    connect(format, &QPushButton::clicked, this, [this] {
      StreamFormatDialog(session_, window()).exec();
      reloadAll_();
    });
  }

 private:
  LiveSession& session_;
  kavrel::V4l2Device& device_;
  std::function<void()> reloadAll_;
};

}  // namespace

CameraGroup* MakeVideoFormatGroup(const GroupContext& context) { return new VideoFormatGroup(context); }

}  // namespace skylarq::camera
