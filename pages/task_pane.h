#pragma once

// The task pane: the settings pages one below the other, each under a header that expands or collapses it, pages
// that do not apply taken out, and a vertical scroll over the whole. This is its arithmetic; a binding draws it.

#include <optional>
#include <string>
#include <vector>

namespace orvex::pages {

struct TaskItem {
  std::string caption;
  std::string pageId;
  int height = 0;
  bool present = true;
  bool expanded = false;
};

/// Scroll requests, numbered as the platform's scroll bar codes.
enum class ScrollCode : int { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbTrack = 5, Top = 6, Bottom = 7 };

class TaskPane {
 public:
  explicit TaskPane(int headerHeight) : header_(headerHeight) {}

  /// The first item, and any item of an empty pane, starts expanded; the others as remembered.
  void Append(std::string caption, std::string pageId, int height, bool rememberedExpanded);
  /// False when nothing changed: an unknown id, or the flag it already has.
  bool SetPresent(const std::string& pageId, bool present);
  /// Expands or collapses the item whose header holds `y`; its index, or nothing for a click outside every header.
  std::optional<size_t> ClickHeader(int y);

  /// Sets the client height and recomputes the scroll bar: true when it appeared or went.
  bool Resize(int clientHeight);
  /// True when the position changed. `lines` scrolls that many headers up (negative down) instead of `code`.
  bool Scroll(int code, int lines, int thumb = 0);

  int Total() const;
  bool ScrollBarShown() const { return scrollBar_; }
  int Position() const { return position_; }
  int HeaderHeight() const { return header_; }
  const std::vector<TaskItem>& Items() const { return items_; }

  /// Where each item's header and page stand now; a collapsed or absent page has no page top.
  struct Place {
    size_t item;
    int headerTop;
    std::optional<int> pageTop;
  };
  std::vector<Place> Layout() const;

  /// The expanded states to remember: every present item but the first.
  std::vector<std::pair<std::string, bool>> Remembered() const;

 private:
  int header_;
  int client_ = 0;
  int position_ = 0;
  bool scrollBar_ = false;
  std::vector<TaskItem> items_;
};

}  // namespace orvex::pages
