// A V4L2 driver that a test holds, for the pane's tests of UVC devices.

#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "viewer/libs/kavrel/v4l2_device.h"

namespace skylarq::camera {

/// Answers the control requests of a driver from a table.
class FakeV4l2Device final : public kavrel::V4l2Device {
 public:
  struct Entry {
    v4l2_queryctrl query;
    int32_t value;
  };

  // The control starts at its default, and adding the same id again replaces both its description
  // and its value.
  void Add(uint32_t id, int32_t minimum, int32_t maximum, int32_t fallback, uint32_t flags = 0) {
    controls[id] = {{.id = id, .minimum = minimum, .maximum = maximum, .default_value = fallback, .flags = flags},
                    fallback};
  }

  /// Makes a control a menu that lists only the items of `items`.
  void Menu(uint32_t id, std::set<int32_t> items) {
    // The control must have been added before: `at` throws for an unknown id.
    controls.at(id).query.type = V4L2_CTRL_TYPE_MENU;
    menus[id] = std::move(items);
  }

  // Returns 0 or the error number itself, not -1 with errno set.
  int Ioctl(unsigned long request, void* argument) override {
    if (request == VIDIOC_ENUM_FMT) {
      auto& entry = *static_cast<v4l2_fmtdesc*>(argument);
      // An index past the end is how a caller learns that the list is finished: with two formats,
      // 0 and 1 succeed and 2 gives EINVAL.
      if (entry.index >= formats.size()) return EINVAL;
      entry.pixelformat = formats[entry.index];
      return 0;
    }
    if (request == VIDIOC_G_FMT) {
      auto& format = *static_cast<v4l2_format*>(argument);
      // Needs at least one format in the list.
      format.fmt.pix.pixelformat = formats.front();
      format.fmt.pix.width = 640;
      format.fmt.pix.height = 480;
      return 0;
    }
    if (request == VIDIOC_ENUM_FRAMEINTERVALS) {
      auto& entry = *static_cast<v4l2_frmivalenum*>(argument);
      if (entry.index >= intervals.size()) return EINVAL;
      entry.type = V4L2_FRMIVAL_TYPE_DISCRETE;
      entry.discrete = intervals[entry.index];
      return 0;
    }
    if (request == VIDIOC_G_PARM || request == VIDIOC_S_PARM) {
      v4l2_fract& asked = static_cast<v4l2_streamparm*>(argument)->parm.capture.timeperframe;
      if (request == VIDIOC_G_PARM) {
        asked = interval;
      } else {
        // Kept as asked, without a check against `intervals`, and returned by the next
        // VIDIOC_G_PARM.
        interval = asked;
      }
      return 0;
    }
    // The requests above must have returned by now, because their records begin with other fields,
    // such as the index of a v4l2_fmtdesc.
    const auto id = *static_cast<uint32_t*>(argument);  // every other record begins with the id
    const auto found = controls.find(id);
    if (found == controls.end()) return EINVAL;
    switch (request) {
      case VIDIOC_QUERYCTRL: *static_cast<v4l2_queryctrl*>(argument) = found->second.query; return 0;
      case VIDIOC_QUERYMENU: {
        const auto index = static_cast<int32_t>(static_cast<v4l2_querymenu*>(argument)->index);
        // A menu may have gaps: with the items 0 and 2, asking for 1 gives EINVAL, as does any
        // item of a control without a menu.
        return menus.contains(id) && menus[id].contains(index) ? 0 : EINVAL;
      }
      case VIDIOC_G_CTRL: static_cast<v4l2_control*>(argument)->value = found->second.value; return 0;
      // Stored without clamping to the control's minimum and maximum.
      case VIDIOC_S_CTRL: found->second.value = static_cast<v4l2_control*>(argument)->value; return 0;
      default: return ENOTTY;
    }
  }
  // No buffers and no frames: this driver answers control requests and streams nothing.
  std::shared_ptr<const uint8_t> Map(uint32_t, size_t) override { return nullptr; }
  bool WaitForFrame(std::chrono::milliseconds) override { return false; }

  std::map<uint32_t, Entry> controls;
  std::map<uint32_t, std::set<int32_t>> menus;
  std::vector<uint32_t> formats{V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
  std::vector<v4l2_fract> intervals{{1, 30}, {1, 15}};
  v4l2_fract interval{1, 30};
};

}  // namespace skylarq::camera
