// The level page's view: the mode and channel lists, the two levels, and the plot of the camera's histogram with its
// level lines, which the user drags.

#include <algorithm>
#include <array>
#include <atomic>

#include "pages/windows/controls.h"
#include "pages/windows/settings_window.h"

// After the system headers that it needs.
#include <commctrl.h>

namespace orvex::pages {
namespace {

constexpr int kIdPlot = 1021, kIdLevelMode = 1452, kIdChannel = 1024, kIdLow = 1041, kIdHigh = 1449,
              kIdLowArrows = 1447, kIdHighArrows = 1448;
/// Posted to the plot with the buffer that holds a new histogram.
constexpr UINT kMsgHistogramReady = WM_APP + 1;
// The window property that holds the view's pointer. PlotProc has no other way from a window
// handle back to its object.
constexpr wchar_t kPlotProperty[] = L"{02B45186-1647-4e16-8E77-A9BA99703F1D}";
constexpr COLORREF kLevelLine = RGB(255, 0, 255);

/// Events after which the histograms are asked for again, or no longer: the first frame, an open, a read, a toggle.
constexpr std::array kHookEvents{0, 5, 7, 15};

/// The curve of each channel of the list: its histogram, its colour, and the entry of its levels.
struct Curve {
  LevelChannel channel;
  size_t histogram;
  COLORREF colour;
};
// The order here is the drawing order, so red covers green and blue where the curves cross. The
// second value indexes shownHistograms_, where grey is 0 and red, green and blue follow.
constexpr std::array<Curve, 4> kCurves{{{LevelChannel::Blue, 3, RGB(0, 0, 255)},
                                        {LevelChannel::Green, 2, RGB(0, 255, 0)},
                                        {LevelChannel::Red, 1, RGB(255, 0, 0)},
                                        {LevelChannel::Grey, 0, RGB(0, 0, 0)}}};

// Vertical pixels per inch of the screen, used to scale sizes given for 96 dpi: MulDiv(2, 144, 96)
// gives 3.
int Dpi() {
  const HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

HFONT SmallFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // A negative height selects by character height, without the internal leading. Seven points at
  // 96 dpi is 7 * 96 / 72, rounded to 9 pixels.
  metrics.lfMenuFont.lfHeight = -MulDiv(7, Dpi(), 72);
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

// Joins the page's controls to page_, which holds the choices and levels, and adds the plot when
// histograms_ is given. Without it plot_ and font_ stay null and the plot's steps are skipped.
// Apart from Receive, the code here belongs to the window's thread.
class LevelView final : public PageView {
 public:
  LevelView(LevelPort& port, HistogramPort* histograms) : port_(port), histograms_(histograms), page_(port) {}
  ~LevelView() override {
    if (font_) DeleteObject(font_);
  }

  std::vector<ControlSpec> Controls() const override {
    std::vector<ControlSpec> controls{{kIdLevelMode, ControlKind::DropDownList, "", 2, 101, 96, 72},
                                      {kIdChannel, ControlKind::DropDownList, "", 2, 115, 96, 72},
                                      {-1, ControlKind::Value, "Left:", 103, 102, 43, 9},
                                      {kIdLow, ControlKind::Edit, "", 149, 101, 29, 12},
                                      {-1, ControlKind::Value, "Right:", 103, 115, 43, 9},
                                      {kIdHigh, ControlKind::Edit, "", 149, 115, 29, 12}};
    // Without the plot the rows move up into its place: those at y 101 go to 2 and those at 115 to
    // 16. This runs before the plot would be inserted, so the plot itself is never shifted.
    if (!histograms_)
      for (ControlSpec& control : controls) control.y -= 99;
    else
      controls.insert(controls.begin(), {kIdPlot, ControlKind::Label, "", 2, 2, 176, 96});
    return controls;
  }
  void Created(HWND page) override {
    pageWindow_ = page;
    // Three characters are enough for 255, yet 999 can still be typed, so the limit does not
    // enforce the range.
    for (const int id : {kIdLow, kIdHigh}) SendDlgItemMessageW(page, id, EM_LIMITTEXT, 3, 0);
    AttachUpDown(page, kIdLow, kIdLowArrows, 0, 255);
    AttachUpDown(page, kIdHigh, kIdHighArrows, 0, 255);
    plot_ = histograms_ ? GetDlgItem(page, kIdPlot) : nullptr;
    if (!plot_) return;
    font_ = SmallFont();
    // A static control lets mouse messages fall through to its parent unless it has SS_NOTIFY;
    // without the style no line could be dragged.
    SetWindowLongW(plot_, GWL_STYLE, GetWindowLongW(plot_, GWL_STYLE) | SS_NOTIFY);
    // Set before the procedure is replaced, because PlotProc looks the view up here with each
    // message and uses previousPlotProc_ only once it has found it.
    SetPropW(plot_, kPlotProperty, this);
    previousPlotProc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(plot_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlotProc)));
  }
  // The page takes the event first, so that the repaint shows its new state. Histograms are asked
  // for only on the events of kHookEvents with the port open, and the page's visibility is passed
  // along. The plot is repainted after any event, as the levels may have changed.
  void OnEvent(int code) override {
    page_.OnEvent(code);
    if (plot_ && port_.IsOpen() && std::find(kHookEvents.begin(), kHookEvents.end(), code) != kHookEvents.end())
      histograms_->WatchHistograms(&Receive, this, IsWindowVisible(pageWindow_) != FALSE);
    if (plot_) InvalidateRect(plot_, nullptr, FALSE);
  }
  bool OnCommand(HWND page, int id, int notification) override {
    // Asked of whichever control sent the notification, but used only for the two lists.
    // CB_GETCURSEL gives -1 when nothing is selected; the mode branch excludes that before its
    // cast to an enumerator.
    const int selected = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
    if (id == kIdLevelMode && notification == CBN_SELCHANGE && selected >= 0) {
      page_.SelectMode(static_cast<LevelModeItem>(selected));
    } else if (id == kIdChannel && notification == CBN_SELCHANGE) {
      page_.SelectChannel(selected);
    } else if ((id == kIdLow || id == kIdHigh) && notification == EN_KILLFOCUS) {
      // The level is taken when the user leaves the box, so that typing is never interrupted.
      page_.EnterLevel(id == kIdLow, EditText(page, id));
    } else {
      return false;
    }
    if (plot_) InvalidateRect(plot_, nullptr, FALSE);
    return true;
  }
  void Show(HWND page) override {
    FillList(page, kIdLevelMode, page_.ModeItems(), page_.ModeItem(), page_.Enabled());
    FillList(page, kIdChannel, page_.ChannelItems(), page_.ChannelItem(), page_.Enabled());
    const auto [low, high] = page_.Shown();
    SetText(page, kIdLow, std::to_string(low));
    SetText(page, kIdHigh, std::to_string(high));
    for (const int id : {kIdLow, kIdHigh, kIdLowArrows, kIdHighArrows}) Enable(page, id, page_.LevelsEnabled());
  }

 private:
  /// On the camera's thread.
  static void Receive(const float* grey, const float* red, const float* green, const float* blue, void* context) {
    auto* self = static_cast<LevelView*>(context);
    // Read once, so that the test and the post use the same handle even if the window's thread
    // clears plot_ in between.
    const HWND plot = self->plot_;
    if (!plot || !IsWindow(plot)) return;
    const int buffer = self->exchange_.Receive(grey, red, green, blue);
    // Posted rather than sent, so the camera's thread does not wait for the window's. Only the
    // buffer's number travels; PlotProc collects the data with Take.
    PostMessageW(plot, kMsgHistogramReady, static_cast<WPARAM>(buffer), 0);
  }

  // The area of the curves: the client area less the band at the foot that holds the ticks and
  // numbers. Drawing, hit testing and dropping all use it, so their x positions agree.
  PlotArea Plot() const {
    RECT client;
    GetClientRect(plot_, &client);
    return {0, 0, client.right, client.bottom - BandHeight()};
  }

  // Text height plus the tick's length plus one pixel, so at 96 dpi the height of the font plus 3.
  // The font has to be selected first, or the metrics would be those of the context's default
  // font.
  int BandHeight() const {
    const HDC dc = GetDC(plot_);
    const HGDIOBJ kept = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, kept);
    ReleaseDC(plot_, dc);
    return metrics.tmHeight + MulDiv(2, Dpi(), 96) + 1;
  }

  /// The levels of the channel shown: those of its entry, or the widest of the three colours.
  std::pair<unsigned, unsigned> Levels(const LevelRange& range, LevelChannel channel) const {
    if (channel != LevelChannel::Colours) {
      const int entry = LevelEntry(channel);
      return {range.low[entry], range.high[entry]};
    }
    // The start values are the opposite extremes, so the first entry replaces them. Lows of 10, 20
    // and 5 with highs of 200, 180 and 250 give 5 and 250.
    unsigned low = 255, high = 0;
    for (const int entry : {0, 1, 2}) {
      low = std::min<unsigned>(low, range.low[entry]);
      high = std::max<unsigned>(high, range.high[entry]);
    }
    return {low, high};
  }

  // Everything is drawn into a bitmap in memory and copied to the window in one step, which
  // together with the WM_ERASEBKGND answer keeps the plot from flickering.
  void Draw(HDC target) {
    RECT client;
    GetClientRect(plot_, &client);
    const HDC dc = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    const HGDIOBJ keptBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ keptFont = SelectObject(dc, font_);
    const PlotArea plot = Plot();
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The axis.
    SetBkMode(dc, TRANSPARENT);
    const int tick = MulDiv(2, Dpi(), 96);
    for (const int value : {50, 100, 150, 200}) {
      const int x = LevelX(plot, value);
      MoveToEx(dc, x, plot.bottom, nullptr);
      LineTo(dc, x, plot.bottom + tick);
      RECT label{x - 20, plot.bottom + tick, x + 20, client.bottom};
      DrawTextW(dc, std::to_wstring(value).c_str(), -1, &label, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT ends{plot.left + 2, plot.bottom + tick, plot.right - 2, client.bottom};
    DrawTextW(dc, L"0", -1, &ends, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextW(dc, L"255", -1, &ends, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    // The curves, each with its level lines.
    const LevelChannel shown = page_.Channel();
    // Read once for all curves of this paint. With the port closed or no range to be had, the
    // curves are still drawn, but without level lines.
    const std::optional<LevelRange> range = port_.IsOpen() ? port_.Read() : std::nullopt;
    for (const Curve& curve : kCurves) {
      // A single channel shows its own curve; Colours shows blue, green and red but not grey.
      if (shown != curve.channel && !(shown == LevelChannel::Colours && curve.channel != LevelChannel::Grey)) continue;
      const auto points = CurvePoints(plot, shownHistograms_[curve.histogram]);
      // A channel without points gets no level lines either.
      if (points.empty()) continue;
      const HPEN pen = CreatePen(PS_SOLID, 1, curve.colour);
      const HGDIOBJ keptPen = SelectObject(dc, pen);
      std::vector<POINT> line(points.size());
      std::transform(points.begin(), points.end(), line.begin(), [](const auto& p) {
        return POINT{p.first, p.second};
      });
      Polyline(dc, line.data(), static_cast<int>(line.size()));
      SelectObject(dc, keptPen);
      DeleteObject(pen);
      // The curve's own channel is passed, never Colours, so with three curves each gets the lines
      // of its own entry instead of the widest pair.
      if (range) DrawLevelLines(dc, plot, Levels(*range, curve.channel), shown != LevelChannel::Colours);
    }
    // Framed a second time, because curves and level lines may have run over the border.
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The bitmap and font must be out of the context before it goes; a bitmap still selected
    // cannot be deleted.
    SelectObject(dc, keptFont);
    SelectObject(dc, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  void DrawLevelLines(HDC dc, const PlotArea& plot, std::pair<unsigned, unsigned> levels, bool single) {
    auto [lowX, highX] = LevelLines(plot, levels.first, levels.second, single);
    // During a drag the line follows the mouse while the stored level stays as it was until the
    // button is released. With Colours shown, the dragged line of all three curves stands at the
    // same x.
    if (dragging_ == 1) lowX = dragX_;
    if (dragging_ == 2) highX = dragX_;
    const HPEN pen = CreatePen(PS_SOLID, 1, kLevelLine);
    const HGDIOBJ kept = SelectObject(dc, pen);
    for (const int x : {lowX, highX}) {
      MoveToEx(dc, x, plot.bottom, nullptr);
      LineTo(dc, x, plot.top);
    }
    SelectObject(dc, kept);
    DeleteObject(pen);
  }

  // Gives 0 for no line, otherwise the value that dragging_ takes. The distance handed on is 2
  // pixels at 96 dpi and 4 at 192. With Colours shown, the widest levels are the ones tested.
  int Hit(POINT point) {
    if (!port_.IsOpen()) return 0;
    const std::optional<LevelRange> range = port_.Read();
    if (!range) return 0;
    const auto [low, high] = Levels(*range, page_.Channel());
    return HitLevelLine(Plot(), low, high, MulDiv(2, Dpi(), 96), point.x, point.y);
  }

  static LRESULT CALLBACK PlotProc(HWND plot, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<LevelView*>(GetPropW(plot, kPlotProperty));
    if (!self) return DefWindowProcW(plot, message, wParam, lParam);
    // The casts to short keep the sign: under capture the mouse can be left of or above the plot,
    // where a low word of 0xFFFB means -5.
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(plot, &paint);
        self->Draw(dc);
        EndPaint(plot, &paint);
        return 0;
      }
      // Claims the background as erased, since Draw covers the whole client area.
      case WM_ERASEBKGND: return 1;
      case kMsgHistogramReady:
        self->exchange_.Take(static_cast<int>(wParam), self->shownHistograms_);
        InvalidateRect(plot, nullptr, FALSE);
        return 0;
      case WM_SETCURSOR: {
        // WM_SETCURSOR carries no position in its parameters, so the cursor is asked for and
        // converted to client coordinates.
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(plot, &cursor);
        const bool onLine = self->Hit(cursor) != 0 && self->page_.ChannelSuitsImage();
        SetCursor(LoadCursorW(nullptr, onLine ? IDC_SIZEWE : IDC_ARROW));
        return TRUE;
      }
      case WM_LBUTTONDOWN:
        if (const int hit = self->Hit(point); hit && self->page_.ChannelSuitsImage()) {
          self->dragging_ = hit;
          self->dragX_ = point.x;
          // Capture keeps the moves and the release coming here even when the mouse leaves the
          // plot.
          SetCapture(plot);
        }
        return 0;
      case WM_MOUSEMOVE:
        // A move beyond the left or right edge is ignored, so the line waits at its last place
        // inside.
        if (GetCapture() == plot && self->dragging_ && point.x >= self->Plot().left && point.x <= self->Plot().right) {
          self->dragX_ = point.x;
          InvalidateRect(plot, nullptr, FALSE);
        }
        return 0;
      case WM_LBUTTONUP:
        if (GetCapture() == plot) {
          ReleaseCapture();
          // The line is dropped before dragging_ is cleared, as dragging_ tells which one it was.
          // Clearing it before the repaint makes the lines come from the stored levels again, and
          // Show brings the edit boxes up to date.
          if (self->dragging_) self->page_.DropLine(self->dragging_ == 1, LevelAt(self->Plot(), point.x));
          self->dragging_ = 0;
          self->Show(self->pageWindow_);
          InvalidateRect(plot, nullptr, FALSE);
        }
        return 0;
      case WM_NCDESTROY: {
        // Kept in a local for the final call. The old procedure is put back and the property
        // removed while the handle is still valid, and clearing plot_ stops Receive from posting
        // to it.
        const WNDPROC previous = self->previousPlotProc_;
        SetWindowLongPtrW(plot, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(plot, kPlotProperty);
        self->plot_ = nullptr;
        return CallWindowProcW(previous, plot, message, wParam, lParam);
      }
      default: return CallWindowProcW(self->previousPlotProc_, plot, message, wParam, lParam);
    }
  }

  LevelPort& port_;
  HistogramPort* histograms_;
  LevelPage page_;
  HWND pageWindow_ = nullptr;
  /// Read on the camera's thread too.
  std::atomic<HWND> plot_ = nullptr;
  WNDPROC previousPlotProc_ = nullptr;
  HFONT font_ = nullptr;
  HistogramExchange exchange_;
  // Filled by Take on the window's thread and read by Draw there, so painting never touches a
  // buffer the camera's thread is writing.
  Histograms shownHistograms_{};
  int dragging_ = 0;  ///< 1 the low line, 2 the high one.
  // Client x of the dragged line, with meaning only while dragging_ is not 0.
  int dragX_ = 0;
};

}  // namespace

// The view keeps a reference to the port and the bare histograms pointer, so both must outlive it.
// A null histograms gives the page without its plot.
std::unique_ptr<PageView> MakeLevelView(LevelPort& port, HistogramPort* histograms) {
  return std::make_unique<LevelView>(port, histograms);
}

}  // namespace orvex::pages
