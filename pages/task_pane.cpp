/*
 * Keeps the pane's items and scroll position and computes from them where headers and pages stand,
 * in client coordinates. The total height decides whether the scroll bar shows. Resize alone
 * updates the bar and fits the position to a new total, so it has to run after Append or
 * SetPresent; ClickHeader runs it itself.
 */
#include "pages/task_pane.h"

#include <algorithm>
#include <climits>

namespace orvex::pages {

void TaskPane::Append(std::string caption, std::string pageId, int height, bool rememberedExpanded) {
  const bool expanded = items_.empty() || rememberedExpanded;
  items_.push_back({std::move(caption), std::move(pageId), height, true, expanded});
}

bool TaskPane::SetPresent(const std::string& pageId, bool present) {
  const auto item = std::find_if(items_.begin(), items_.end(), [&](const TaskItem& i) { return i.pageId == pageId; });
  if (item == items_.end() || item->present == present) return false;
  item->present = present;
  return true;
}

int TaskPane::Total() const {
  int total = 0;
  for (const TaskItem& item : items_)
    if (item.present) total += header_ + (item.expanded ? item.height : 0);
  return total;
}

// Starts above the client area by the scroll position. With headers of 20 and position 30, an
// expanded first page of height 100 gives header -30, page -10 and next header 90. `item` is an
// index into `items_`, absent ones counted.
std::vector<TaskPane::Place> TaskPane::Layout() const {
  std::vector<Place> places;
  int y = -position_;
  for (size_t index = 0; index < items_.size(); ++index) {
    const TaskItem& item = items_[index];
    if (!item.present) continue;
    Place place{index, y, std::nullopt};
    y += header_;
    if (item.expanded) {
      place.pageTop = y;
      y += item.height;
    }
    places.push_back(place);
  }
  return places;
}

// The half-open test keeps touching headers apart. Layout returns a copy, so flipping the item
// does not disturb the places being walked.
std::optional<size_t> TaskPane::ClickHeader(int y) {
  for (const Place& place : Layout()) {
    if (y >= place.headerTop && y < place.headerTop + header_) {
      items_[place.item].expanded = !items_[place.item].expanded;
      Resize(client_);
      return place.item;
    }
  }
  return std::nullopt;
}

bool TaskPane::Resize(int clientHeight) {
  client_ = clientHeight;
  const int total = Total();
  const bool before = scrollBar_;
  if (client_ < total) {
    scrollBar_ = true;
    position_ = std::min(position_, total - 1);
  } else {
    scrollBar_ = false;
    position_ = 0;
  }
  return before != scrollBar_;
}

// `long long` keeps large line counts from overflowing before the clamp. With total 300 and page
// 100 the last position is 299 - 100 + 1 = 200; Bottom relies on that clamp and Top on the one at
// 0.
bool TaskPane::Scroll(int code, int lines, int thumb) {
  if (!scrollBar_) return false;
  const int current = position_;
  const int page = client_;
  const int maximum = Total() - 1;
  long long next = current;
  if (lines != 0) {
    next = current - static_cast<long long>(lines) * header_;
  } else {
    switch (static_cast<ScrollCode>(code)) {
      case ScrollCode::LineUp: next = current - header_; break;
      case ScrollCode::LineDown: next = current + header_; break;
      case ScrollCode::PageUp: next = current - page; break;
      case ScrollCode::PageDown: next = current + page; break;
      case ScrollCode::ThumbTrack: next = thumb; break;
      case ScrollCode::Top: next = -1; break;
      case ScrollCode::Bottom: next = INT_MAX; break;
      default: break;
    }
  }
  if (next < 0) next = 0;
  if (next > 0 && page > 1) next = std::min<long long>(next, maximum - page + 1);
  if (next == current) return false;
  position_ = static_cast<int>(next);
  return true;
}

// Skips index 0 because Append expands the first item whatever was remembered.
std::vector<std::pair<std::string, bool>> TaskPane::Remembered() const {
  std::vector<std::pair<std::string, bool>> remembered;
  for (size_t index = 1; index < items_.size(); ++index)
    if (items_[index].present) remembered.emplace_back(items_[index].pageId, items_[index].expanded);
  return remembered;
}

}  // namespace orvex::pages
