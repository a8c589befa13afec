/*
 * Shows resolution choices as one or two columns of radio buttons and passes clicks on to the page
 * object by position. The ids in the page's spec tie it together: Controls lays them out,
 * OnCommand turns an id back into its index, and Show uses the same index for caption, check mark
 * and enabling. Changes are handed over for good through Apply.
 */
#include "pages/windows/resolution_window.h"

#include <string>

namespace orvex::pages {
namespace {

constexpr int kRadioRow = 13;

class ResolutionView final : public PageView {
 public:
  ResolutionView(ResolutionPort& port, ResolutionPageKind kind) : page_(port, kind) { page_.Connect(); }

  std::vector<ControlSpec> Controls() const override {
    const ResolutionPageSpec& spec = page_.Spec();
    const bool stills = !spec.stillIds.empty();
    std::vector<ControlSpec> controls;
    // The captions are the sizes, written when the page is shown.
    const auto group = [&](const char* title, const std::vector<int>& ids, int x) {
      // With a title the radios start at 15 and go on at 28 and 41; without one they start at 3,
      // then 16 and 29.
      int y = 3;
      if (stills) {
        controls.push_back({-1, ControlKind::Label, title, x, y, 80, 10});
        y += 12;
      }
      for (size_t radio = 0; radio < ids.size(); ++radio, y += kRadioRow)
        controls.push_back({ids[radio], ControlKind::RadioButton, "", x + 4, y, 80, 12});
    };
    group("Preview", spec.previewIds, 4);
    // The second column exists only when the spec has still ids, which also decides whether titles
    // are drawn.
    if (stills) group("Capture", spec.stillIds, 92);
    return controls;
  }
  void Created(HWND) override { page_.Activate(); }
  void OnEvent(int) override {}
  bool OnCommand(HWND, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    const ResolutionPageSpec& spec = page_.Spec();
    for (size_t radio = 0; radio < spec.previewIds.size(); ++radio)
      if (spec.previewIds[radio] == id) {
        page_.ClickPreview(radio);
        return true;
      }
    for (size_t radio = 0; radio < spec.stillIds.size(); ++radio)
      if (spec.stillIds[radio] == id) {
        page_.ClickStill(radio);
        return true;
      }
    return false;
  }
  void Show(HWND page) override {
    const ResolutionPageSpec& spec = page_.Spec();
    const auto& captions = page_.Captions();
    const auto show = [&](const std::vector<int>& ids, int checked, bool still) {
      for (size_t radio = 0; radio < ids.size(); ++radio) {
        // Radios beyond the last caption keep the text they have.
        if (radio < captions.size()) {
          const std::wstring caption(captions[radio].begin(), captions[radio].end());
          SetDlgItemTextW(page, ids[radio], caption.c_str());
        }
        // An index that matches no radio, such as -1, clears them all.
        CheckDlgButton(page, ids[radio], static_cast<int>(radio) == checked ? BST_CHECKED : BST_UNCHECKED);
        // Preview radios stay enabled; each still radio asks the page.
        if (const HWND control = GetDlgItem(page, ids[radio]))
          EnableWindow(control, !still || page_.StillEnabled(radio));
      }
    };
    show(spec.previewIds, page_.Preview(), false);
    show(spec.stillIds, page_.Still(), true);
  }
  int Apply() override { return page_.Apply(); }

 private:
  ResolutionPage page_;
};

}  // namespace

std::unique_ptr<PageView> MakeResolutionView(ResolutionPort& port, ResolutionPageKind kind) {
  return std::make_unique<ResolutionView>(port, kind);
}

}  // namespace orvex::pages
