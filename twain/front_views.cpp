#include "twain/front_views.h"

namespace orvex::twain {
namespace {

HINSTANCE ModuleOf(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)); }

/// The dialog whose dialog units the pages take.
HWND DialogOf(HWND page) { return GetAncestor(page, GA_ROOT); }

/// A list that drops down holds this height while closed, whatever its table gives for the list.
constexpr int kClosedListUnits = 14;

/// The height of a table of controls, in dialog units: what a page needs to hold it.
int Bottom(std::span<const pages::ControlSpec> table) {
  int bottom = 0;
  for (const pages::ControlSpec& control : table) {
    const bool list = control.kind == pages::ControlKind::DropDownList || control.kind == pages::ControlKind::EditCombo;
    bottom = std::max(bottom, control.y + (list ? kClosedListUnits : control.height));
  }
  return bottom;
}

class CameraView final : public pages::PageView {
 public:
  CameraView(pages::CameraPage& page, Device& device, pages::CameraPageWindow*& shown)
      : page_(page), device_(device), shown_(shown) {}
  ~CameraView() override { shown_ = nullptr; }

  // The controls come with the camera page's own window; this only holds their room.
  std::vector<pages::ControlSpec> Controls() const override {
    return {{-1, pages::ControlKind::Label, "", 0, 0, 1, Bottom(pages::kCameraPageControls)}};
  }
  void Created(HWND page) override {
    window_ = std::make_unique<pages::CameraPageWindow>(page, ModuleOf(page), page_, POINT{0, 0}, DialogOf(page));
    shown_ = window_.get();
  }
  // The source hands the camera page its events itself, before the other pages.
  void OnEvent(int) override {}
  bool OnCommand(HWND, int id, int notification) override {
    return window_ && window_->OnCommand(MAKEWPARAM(id, notification), device_.FrameSize(), device_.PreviewSize());
  }
  void Show(HWND) override {
    if (window_) window_->Refresh();
  }

 private:
  pages::CameraPage& page_;
  Device& device_;
  pages::CameraPageWindow*& shown_;
  std::unique_ptr<pages::CameraPageWindow> window_;
};

class GlobalView final : public pages::PageView {
 public:
  explicit GlobalView(pages::GlobalPage& page) : page_(page) {}

  std::vector<pages::ControlSpec> Controls() const override {
    return {{-1, pages::ControlKind::Label, "", 0, 0, 1, Bottom(pages::kGlobalPageControls)}};
  }
  void Created(HWND page) override {
    window_ = std::make_unique<pages::GlobalPageWindow>(page, ModuleOf(page), page_, POINT{0, 0}, DialogOf(page));
  }
  void OnEvent(int) override {}
  bool OnCommand(HWND, int id, int notification) override {
    return window_ && window_->OnCommand(MAKEWPARAM(id, notification));
  }
  void Show(HWND) override {}

 private:
  pages::GlobalPage& page_;
  std::unique_ptr<pages::GlobalPageWindow> window_;
};

}  // namespace

std::unique_ptr<pages::PageView> MakeCameraView(pages::CameraPage& page, Device& device,
                                                pages::CameraPageWindow*& shown) {
  return std::make_unique<CameraView>(page, device, shown);
}

std::unique_ptr<pages::PageView> MakeGlobalView(pages::GlobalPage& page) { return std::make_unique<GlobalView>(page); }

}  // namespace orvex::twain
