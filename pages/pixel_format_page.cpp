/*
 * Decides which kind of pixel-format page suits a camera and runs that page. The model's 64-bit
 * flags are matched against tables that give each format's code, depth and label; formats reported
 * by the device itself come on top. One class serves the three kinds, so its methods branch on the
 * kind fixed at construction. Opening labels the radios or builds the list and then reads the
 * current format, and a user's choice is written first and announced afterwards.
 */
#include "pages/pixel_format_page.h"

#include <algorithm>
#include <cstdio>

#include "pages/camera_page.h"
#include "pages/setting_pages.h"
#include "sdk/base/pixel_format.h"

namespace orvex::pages {
namespace {

// The 64-bit one matters: the tables use bits up to 62, which a shifted int could not hold.
constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }
bool Has(uint64_t flags, int bit) { return (flags & Bit(bit)) != 0; }

// One model flag with its format code; raw decides whether the model can do with a plain choice
// between two depths.
struct FormatFlag {
  int bit;
  int code;
  bool raw;
};
constexpr std::array<FormatFlag, 16> kFormatFlags{{
    {31, 0, true},
    {12, 1, true},
    {57, 19, true},
    {55, 13, true},
    {13, 2, true},
    {53, 12, true},
    {14, 3, true},
    {62, 20, true},
    {15, 4, true},
    {27, 5, false},
    {28, 6, false},
    {29, 7, false},
    {30, 8, false},
    {32, 9, false},
    {33, 10, false},
    {34, 11, false},
}};

/// The deep formats, in the order in which a model's flags are searched for its own.
struct DeepRow {
  int bit;
  int code;
  int bits;
  bool packed;
};
// The first row whose flag is set wins, so the order is a preference: a model with bits 12 and 14
// gets code 1, 10 bits.
constexpr std::array<DeepRow, 7> kDeepRows{{
    {12, 1, 10, false},
    {57, 19, 10, true},
    {55, 13, 11, false},
    {13, 2, 12, false},
    {53, 12, 12, true},
    {14, 3, 14, false},
    {62, 20, 14, true},
}};
constexpr int kGmcy12Bit = 33;

// Gives an empty string for a code that names no known format, so callers can join it into a label
// without a check.
const char* FormatName(int code) {
  const auto format = ToPixelFormat(code);
  return format ? kPixelFormatTraits[static_cast<size_t>(*format)].name : "";
}

std::string BitLabel(int bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%u Bits", static_cast<unsigned>(bits));
  return text;
}

std::string HdrLabel(int code) { return BitLabel(16) + " (" + FormatName(code) + ")"; }

/// Rows of the format list: each shown when its flag is set and the resolution allows it.
struct ListRow {
  int bit;
  // Lets bit 32 bring up the 8-bit row like bit 31, and bit 33 the 12-bit row like bit 13, without
  // listing either twice.
  int alternative;  ///< Another flag that names the same format; -1 for none.
  int code;
  int bits;  ///< 0 for a row labelled by the format's name.
  bool packed;
};
// The row order is the order of the items on the page.
constexpr std::array<ListRow, 14> kListRows{{
    {31, 32, 0, 8, false},
    {12, -1, 1, 10, false},
    {57, -1, 19, 10, true},
    {55, -1, 13, 11, false},
    {13, 33, 2, 12, false},
    {53, -1, 12, 12, true},
    {14, -1, 3, 14, false},
    {62, -1, 20, 14, true},
    {15, -1, 4, 16, false},
    {30, -1, 8, 0, false},
    {27, -1, 5, 0, false},
    {28, -1, 6, 0, false},
    {34, -1, 11, 0, false},
    {29, -1, 7, 0, false},
}};

}  // namespace

const std::array<ControlSpec, 2> kBitDepthControls{{
    {kIdEightBits, ControlKind::RadioButton, "8 Bits", 4, 3, 80, 12},
    {kIdDeepBits, ControlKind::RadioButton, "16 Bits", 90, 3, 86, 12},
}};
const std::array<ControlSpec, 3> kThreeWayControls{{
    {kIdEightBits, ControlKind::RadioButton, "8 Bits", 4, 3, 80, 12},
    {kIdDeepBits, ControlKind::RadioButton, "16 Bits", 90, 3, 86, 12},
    {kIdHdrBits, ControlKind::RadioButton, "HDR", 4, 17, 172, 12},
}};
const std::array<ControlSpec, 1> kFormatListControls{{
    {kIdFormatList, ControlKind::DropDownList, "", 4, 3, 172, 100},
}};

int ModelFormatCount(uint64_t flags) {
  return static_cast<int>(std::count_if(kFormatFlags.begin(), kFormatFlags.end(),
                                        [&](const FormatFlag& row) { return Has(flags, row.bit); }));
}

bool ModelFormatsAllRaw(uint64_t flags) {
  return std::none_of(kFormatFlags.begin(), kFormatFlags.end(),
                      [&](const FormatFlag& row) { return Has(flags, row.bit) && !row.raw; });
}

PixelFormatPageKind ChoosePixelFormatPage(uint64_t flags, bool followsResolution,
                                          const std::optional<std::vector<int>>& deviceFormats) {
  using Kind = PixelFormatPageKind;
  // The order of these tests matters: bit 33 settles the page even when bit 32 is set too, and
  // both go before the device's own formats.
  if (Has(flags, 33)) return Kind::BitDepth;
  if (Has(flags, 32)) return Kind::None;
  if (followsResolution) return Kind::List;
  // A device that reports no list counts the same as one with an empty list.
  const size_t listed = deviceFormats ? deviceFormats->size() : 0;
  const bool twoRaw = ModelFormatCount(flags) == 2 && ModelFormatsAllRaw(flags);
  if (listed > 1) return Kind::List;
  // Three radios need exactly one device format, an HDR one, beside 8 bits and one deep raw
  // format; otherwise that single format is reached through the list.
  if (listed == 1) return IsHdrFormat(deviceFormats->front()) && Has(flags, 31) && twoRaw ? Kind::ThreeWay : Kind::List;
  if (ModelFormatCount(flags) <= 1) return Kind::None;
  // Bits 31 and 13 alone make two raw formats and so two radios; bits 31, 12 and 13 make three and
  // need the list.
  return twoRaw ? Kind::BitDepth : Kind::List;
}

// With bit 33 alone, alsoGmcy12 gives code 2 and "12 Bits"; without it no row matches and the
// result is the 16-bit fallback, code 4.
DeepFormat DeepFormatOf(uint64_t flags, bool alsoGmcy12) {
  for (const DeepRow& row : kDeepRows) {
    if (!Has(flags, row.bit) && !(alsoGmcy12 && row.code == 2 && Has(flags, kGmcy12Bit))) continue;
    return {row.code, BitLabel(row.bits) + (row.packed ? "(Packed)" : "")};
  }
  return {4, BitLabel(16)};
}

// The number of radios is fixed here, and Label and Click rely on it. A list page gets none, so
// Click rejects every radio on it.
PixelFormatPage::PixelFormatPage(SensorPort& port, PixelFormatPageKind kind) : port_(port), kind_(kind) {
  if (kind_ == PixelFormatPageKind::BitDepth) radios_ = {BitLabel(8), BitLabel(16)};
  if (kind_ == PixelFormatPageKind::ThreeWay) radios_ = {BitLabel(8), BitLabel(16), "HDR"};
}

// Besides an open camera with more than 8 bits, the port must currently name this page's kind; a
// page of another kind leaves the camera alone.
bool PixelFormatPage::Acts() {
  return port_.IsOpen() && port_.MaxBitDepth() > 8 && port_.FormatPageKind() == static_cast<int>(kind_);
}

void PixelFormatPage::OnEvent(int code) {
  switch (code) {
    case kClosed: enabled_ = list_.enabled = false; return;
    case kOpened:
      if (!port_.IsOpen()) return;
      enabled_ = list_.enabled = true;
      if (!Acts()) return;
      if (kind_ == PixelFormatPageKind::List)
        Rebuild();
      else
        Label();
      Read();
      return;
    case kReadValues:
      if (Acts()) Read();
      return;
    case kResolutionChanged:
      // Only a camera with this capability has its list rebuilt, as FormatAllowed may then answer
      // differently for the new resolution.
      if (kind_ == PixelFormatPageKind::List && Acts() && port_.Capability("isepf")) Rebuild();
      return;
    default: return;
  }
}

void PixelFormatPage::Label() {
  const uint64_t flags = port_.ModelFlags();
  // Flag 33 may stand for 12 bits only on the two-way page. The three-way page passes false, as
  // Click does, so its label and the code written agree.
  radios_[1] = DeepFormatOf(flags, kind_ == PixelFormatPageKind::BitDepth).label;
  if (kind_ != PixelFormatPageKind::ThreeWay) return;
  const auto formats = port_.DeviceFormats();
  radios_[2] = HdrLabel(formats && !formats->empty() ? formats->front() : 0);
}

void PixelFormatPage::Rebuild() {
  const uint64_t flags = port_.ModelFlags();
  list_.Clear();
  const auto offer = [&](std::string text, int code) {
    // A format the port does not allow gets no item, so item positions do not match table rows and
    // the code has to be stored with each item.
    if (port_.FormatAllowed(code)) list_.Add(std::move(text), code);
  };
  for (const ListRow& row : kListRows) {
    // The alternative is tested for -1 first, since shifting by a negative count is undefined.
    if (!Has(flags, row.bit) && !(row.alternative >= 0 && Has(flags, row.alternative))) continue;
    if (row.bits == 0)
      offer(FormatName(row.code), row.code);
    else
      offer(BitLabel(row.bits) + (row.packed ? " (Packed)" : ""), row.code);
  }
  // The device's own formats follow those found by flags and pass the same test.
  if (const auto formats = port_.DeviceFormats())
    for (const int format : *formats) offer(IsHdrFormat(format) ? HdrLabel(format) : FormatName(format), format);
  Read();
}

void PixelFormatPage::Read() {
  if (kind_ == PixelFormatPageKind::BitDepth) {
    // The two-way page works with a depth switch instead of a format code: 0 is the first radio
    // and any other value the second.
    if (const auto deep = port_.BitDepth()) checked_ = *deep == 0 ? 0 : 1;
    return;
  }
  const auto format = port_.Option(kOptionPixelFormat);
  if (!format) return;
  if (kind_ == PixelFormatPageKind::ThreeWay) {
    // Code 0 is the 8-bit radio and an HDR code the third; whatever remains, such as code 2,
    // counts as the deep format.
    checked_ = *format == 0 ? 0 : IsHdrFormat(*format) ? 2 : 1;
    return;
  }
  list_.SelectValue(*format);
}

void PixelFormatPage::Click(size_t radio) {
  // The radio count is checked first, which also keeps checked_ a valid index into radios_.
  if (radio >= radios_.size() || !enabled_ || !Acts()) return;
  checked_ = static_cast<int>(radio);
  if (kind_ == PixelFormatPageKind::BitDepth) {
    port_.SetBitDepth(radio == 0 ? 0 : 1);
  } else if (radio == 0) {
    port_.SetOption(kOptionPixelFormat, 0);
  } else if (radio == 1) {
    port_.SetOption(kOptionPixelFormat, DeepFormatOf(port_.ModelFlags(), false).code);
  } else {
    const auto formats = port_.DeviceFormats();
    // Takes the first device format, the same one that Label names on this radio, and falls back
    // to code 0 when there is none.
    port_.SetOption(kOptionPixelFormat, formats && !formats->empty() ? formats->front() : 0);
  }
  port_.Announce(kFormatChanged);
}

void PixelFormatPage::Select(int item) {
  if (item < 0 || item >= static_cast<int>(list_.data.size()) || !enabled_ || !Acts()) return;
  list_.selected = item;
  // Writes the code stored with the item; the bounds test above keeps this lookup inside data.
  port_.SetOption(kOptionPixelFormat, list_.data[static_cast<size_t>(item)]);
  port_.Announce(kFormatChanged);
}

}  // namespace orvex::pages
