/*
 * The radio choices live in preview_ and still_, and the camera hears of them only in Apply.
 * Connect must come before Activate, which reads preview_ to decide how the second still radio
 * starts. Clicks then change the choices, and a click on a preview radio can also disable that
 * still radio and move its choice.
 */
#include "pages/resolution_page.h"

#include <algorithm>
#include <cstdio>

namespace orvex::pages {
namespace {

// Indexed by ResolutionPageKind, so rows and enumerators must keep the same order.
const ResolutionPageSpec kSpecs[] = {
    {{1034}, {}},
    {{1034, 1035}, {}},
    {{1034, 1035, 1036}, {}},
    {{1034, 1035, 1036, 1038}, {}},
    {{1034, 1035, 1036, 1038, 1039}, {}},
    {{1034, 1035, 1036, 1038, 1039, 1042}, {}},
    {{1034, 1035, 1036, 1038, 1039, 1042, 1043}, {}},
    {{1034, 1035}, {1038, 1039}},
    {{1034, 1035, 1036}, {1038, 1039, 1042}},
    {{1451, 1452, 1453, 1454, 1455, 1456, 1457, 1458}, {1461, 1462, 1463, 1464, 1465, 1466, 1467, 1468}},
};

}  // namespace

const ResolutionPageSpec& ResolutionPageOf(ResolutionPageKind kind) { return kSpecs[static_cast<size_t>(kind)]; }

ResolutionPage::ResolutionPage(ResolutionPort& port, ResolutionPageKind kind)
    : port_(port), kind_(kind), spec_(ResolutionPageOf(kind)) {}

void ResolutionPage::Connect() {
  preview_ = static_cast<int>(port_.VideoIndex().value_or(0));
  if (!spec_.stillIds.empty()) still_ = static_cast<int>(port_.StillIndex().value_or(0));
}

bool ResolutionPage::TiesSecondStill() { return kind_ == ResolutionPageKind::Size22 && port_.StillCount() == 1; }

void ResolutionPage::Activate() {
  if (TiesSecondStill()) {
    if (preview_ == 1)
      still_ = 0;
    else
      secondStillOff_ = true;
  }
  const size_t radios = std::max(spec_.previewIds.size(), spec_.stillIds.size());
  captions_.clear();
  for (size_t index = 0; index < radios; ++index) {
    // A size that cannot be read is labelled "0 * 0", which keeps one caption for each radio.
    const auto [width, height] = port_.VideoSize(static_cast<unsigned>(index)).value_or(std::pair{0, 0});
    char text[32];
    std::snprintf(text, sizeof text, "%d * %d", width, height);
    captions_.emplace_back(text);
  }
}

void ResolutionPage::ClickPreview(size_t radio) {
  if (radio >= spec_.previewIds.size()) return;
  preview_ = static_cast<int>(radio);
  if (!TiesSecondStill()) return;
  secondStillOff_ = radio == 0;
  // A radio that has just been disabled must not stay chosen.
  if (secondStillOff_ && still_ == 1) still_ = 0;
}

void ResolutionPage::ClickStill(size_t radio) {
  if (radio < spec_.stillIds.size() && StillEnabled(radio)) still_ = static_cast<int>(radio);
}

int ResolutionPage::Apply() {
  // The single resolution is always the first.
  if (kind_ == ResolutionPageKind::Size10) preview_ = 0;
  // Video goes first; if it fails, the still resolution is not written.
  if (const int result = port_.SetVideoIndex(static_cast<unsigned>(preview_)); result < 0) return result;
  if (spec_.stillIds.empty()) return 0;
  // Positive successes become 0 and failures pass through: 1 gives 0, -5 stays -5.
  return std::min(port_.SetStillIndex(static_cast<unsigned>(still_)), 0);
}

}  // namespace orvex::pages
