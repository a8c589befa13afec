/*
 * Moves the engine's settings between a PlSettings block and the configuration store, supplies
 * their defaults and brings blocks from callers into range. A table of rows, built anew from the
 * EngineConfig on each call, drives defaults, loading, saving and clamping alike, so a row added
 * there takes part in all of them. Measuring rectangles and black balance are stored beside the
 * table, while vignetting is clamped but not stored. ApplySettings turns a block into live engine
 * settings: it copies, clamps, and only then derives pixel rectangles and white balance gains.
 */
#include "sdk/pipeline/control/stored_settings.h"

#include <cmath>
#include <limits>

#include "sdk/base/options.h"
#include "sdk/pipeline/color_temperature.h"
#include "sdk/pipeline/control/setting_table.h"

namespace orvex {
namespace {

using S = PlSettings;
using F = Field<PlSettings>;

// Both limits are 64-bit, so -kAnyInt - 1 gives the lowest 32-bit value without overflow.
constexpr int64_t kAnyInt = std::numeric_limits<int32_t>::max();
constexpr int64_t kAnyUInt = std::numeric_limits<uint32_t>::max();
constexpr int64_t kPerMille = 1000;
constexpr int64_t kDefaultAeTarget = 120;
constexpr int64_t kDefaultAeThreshold = 5;
constexpr uint8_t kEveryProcessMode = 0xFF;
constexpr double kLargestVignetAmount = 100;
constexpr double kLargestVignetMidPoint = 0.25;
/// A pseudo colour with any of these bits was not written by us.
constexpr uint32_t kStrayColorBits = ~(kPseudoColorSet | kPseudoColorMask);

/// What becomes of a value in a settings block that is out of range. Values from the store are always clamped.
enum class OutOfRange { Clamp, Default, Keep };

// Adds what the store does not need to know: the default, and the policy that ClampSettings
// follows. A row that is not offered is skipped by loading and saving, but still supplies its
// default to DefaultSettings and ClampSettings.
struct Row : Setting<PlSettings> {
  int64_t def;
  OutOfRange outOfRange = OutOfRange::Clamp;
};

// Makes one bit of the flags look like a number that is 0 or 1, so that it fits into the table.
// Any value other than 0 sets the bit.
template <uint32_t Flag>
constexpr F kFlag{[](const S& s) -> int64_t { return (s.flags & Flag) != 0; },
                  [](S& s, int64_t on) { StoreFlag(s, Flag, on != 0); }};

/// For the values that, rather than being clamped, become 0 when they make no sense.
template <auto Member, bool (*IsValid)(int64_t)>
constexpr F kOrZero{F::At<Member>().get,
                    [](S& s, int64_t value) { F::At<Member>().set(s, IsValid(value) ? value : 0); }};

bool IsDemosaicMethod(int64_t value) { return kDemosaicBounds.Contains(value); }
// The maximum itself does not count. A stored value that is too large is first clamped to
// kPercentBounds.max by Load and then becomes 0 here.
bool IsPeakPercent(int64_t value) { return value < kPercentBounds.max; }
bool IsPseudoColor(int64_t value) { return (value & kStrayColorBits) == 0; }

/// In RGB-gain mode the gains are packed into the fields of temperature and tint.
WbGains UnpackGains(const S& s) { return {s.wbTemp & 0xFFFF, s.wbTemp >> 16 & 0xFFFF, s.wbTint & 0xFFFF}; }

// The reverse of UnpackGains: {1, 2, 3} gives wbTemp = 0x20001 and wbTint = 3. Each gain must lie
// within 0 to 0xFFFF, since higher bits of the first would run into the second and a negative one
// would set them all.
void PackGains(S& s, const WbGains& gains) {
  s.wbTemp = gains[0] | gains[1] << 16;
  s.wbTint = gains[2];
}

// The table and the store see a gain as its distance from kRgbGainBias, so 0 is the neutral
// default and values can be negative. That is why the field is marked as signed.
template <size_t Color>
constexpr F kRgbGain{[](const S& s) -> int64_t { return UnpackGains(s)[Color] - kRgbGainBias; },
                     [](S& s, int64_t gain) {
                       // The three gains share two fields, so all of them are unpacked and packed
                       // again to change one without losing the others.
                       WbGains gains = UnpackGains(s);
                       gains[Color] = static_cast<int32_t>(gain) + kRgbGainBias;
                       PackGains(s, gains);
                     },
                     true};

// Its row has practically no limits, because StoreRotation itself turns any angle it does not know
// into no rotation.
constexpr F kRotation{[](const S& s) -> int64_t { return RotationOf(s); }, StoreRotation, true};
constexpr F kCurve{[](const S& s) { return static_cast<int64_t>(CurveOf(s)); },
                   [](S& s, int64_t kind) { StoreCurve(s, static_cast<CurveKind>(kind)); }, true};
constexpr F kConversionGain{[](const S& s) -> int64_t { return ConversionGainOf(s); }, StoreConversionGain};

// wbTemp and wbTint hold either temperature and tint or three packed gains, and the configuration
// decides which. The keys differ too, so a value stored in one mode is not read in the other. A
// monochrome camera always gets the first pair, not offered, which leaves both fields neutral.
std::vector<Row> WhiteBalanceRows(const EngineConfig& config) {
  const bool color = !config.IsMono();
  if (config.tempTint || !color) {
    return {{{"WhiteBalanceTemp", F::At<&S::wbTemp>(), kMinTemperature, kMaxTemperature, color}, kNeutralTemperature},
            {{"WhiteBalanceTint", F::At<&S::wbTint>(), kMinTint, kMaxTint, color}, kNeutralTint}};
  }
  const auto [min, max] = kRgbGainBounds;
  return {{{"WBGainR", kRgbGain<0>, min, max}, 0},
          {{"WBGainG", kRgbGain<1>, min, max}, 0},
          {{"WBGainB", kRgbGain<2>, min, max}, 0}};
}

std::vector<Row> Rows(const EngineConfig& config) {
  using enum OutOfRange;
  const Model& model = *config.model;
  const bool color = !config.IsMono();
  const bool gain = model.HasGain();
  const bool antiShutter = config.capabilities.Has(Capability::AntiShutter);
  const bool lowNoise = model.Has(ModelFlag::LowNoise);
  const bool cg = model.Has(ModelFlag::ConversionGain | ModelFlag::ConversionGainHdr);
  // The gain is stored as two flag bits, which could also spell 3. The maximum rules that out:
  // with both bits set and a maximum of 1, clamping gives 1 and leaves only the first bit.
  const int cgMax = model.Has(ModelFlag::ConversionGainHdr | ModelFlag::Qelvo) ? 2 : 1;
  const ExposureRange& time = config.expoRange;
  // With an exposure table each resolution has a key of its own, such as "ExposureTime1", so a
  // time kept for one resolution is not applied to another.
  const std::string timeKey = "ExposureTime" + (model.exposureTable ? std::to_string(config.resIndex) : "");

  // clang-format off
  std::vector<Row> rows{
    // key, field, minimum, maximum, offered; then the default
    {{"VideoDemosaic", kOrZero<&S::videoDemosaic, IsDemosaicMethod>, 0, 255, color}, 0},
    {{"StillDemosaic", kOrZero<&S::stillDemosaic, IsDemosaicMethod>, 0, 255, color}, 0},
    {{"AutoExposureTarget", F::At<&S::autoExpoTarget>(), kAeTargetBounds.min, kAeTargetBounds.max}, kDefaultAeTarget},
    {{"AutoExposureEnable", F::At<&S::autoExpoEnable>(), kAeOff, kAeContinuous}, config.autoExpoDefault, Keep},
    {{"AePercent", kOrZero<&S::aePercent, IsPeakPercent>, 0, kPercentBounds.max}, 0, Keep},
    {{"AntiShutterEffect", F::At<&S::antiShutter>(), 0, 1, antiShutter}, antiShutter ? model.defAntiShutter : 0},
    {{timeKey, F::At<&S::expoTime>(), time.min, time.max}, time.def},
    {{"ExposureAGain", F::At<&S::expoAGain>(), model.gainMin, model.gainMax, gain}, model.gainDefault},
    {{"Hue", F::At<&S::hue>(), kHueBounds.min, kHueBounds.max, color}, 0},
    {{"Saturation", F::At<&S::saturation>(), kSaturationBounds.min, kSaturationBounds.max, color}, kNeutralSaturation},
    {{"Brightness", F::At<&S::brightness>(), kBrightnessBounds.min, kBrightnessBounds.max, color}, 0},
    {{"MonochromeEnable", F::At<&S::monochrome>(), 0, 1, color}, !color},
    {{"AwbContinuous", F::At<&S::awbContinuous>(), -kAnyInt - 1, kAnyInt, color}, 0},
    {{"Contrast", F::At<&S::contrast>(), kContrastBounds.min, kContrastBounds.max}, 0},
    {{"Gamma", F::At<&S::gamma>(), GammaBounds().min, GammaBounds().max}, kNeutralGamma},
    {{"MirrorDirection", F::At<&S::mirrorDirection>(), 0, kMirrorLeftRight | kMirrorTopBottom}, 0},
    {{"AePolicy", F::At<&S::aePolicy>(), kAeTimeOnly, kAeGainFirst, gain}, gain ? kAeTimeFirst : kAeTimeOnly, Default},
    {{"AeThreshold", F::At<&S::aeThreshold>(), 2, 15}, kDefaultAeThreshold, Default},
    {{"AeThldTrigger", F::At<&S::aeThldTrigger>(), 2, 64}, kDefaultAeThreshold, Default},
    {{"ExpoTimeDamp", F::At<&S::expoTimeDamp>(), 0, kPerMille}, 0, Default},
    {{"ExpoGainDamp", F::At<&S::expoGainDamp>(), 0, kPerMille}, 0, Default},
    {{"Overexposure", F::At<&S::overexposure>(), 0, kPerMille}, 0},
    {{"HZ50", F::At<&S::lightFrequency>(), kLight60Hz, kLightDirect}, kLightDirect},
    {{"Negative", kFlag<PlFlagNegative>, 0, 1}, 0},
    {{"LowNoise", kFlag<PlFlagLowNoise>, 0, 1, lowNoise}, lowNoise && model.deflownoise},
    {{"Rotate", kRotation, -kAnyInt, kAnyInt}, 0},
    {{"ToneMapping", kCurve, 0, static_cast<int>(CurveKind::Computed)}, static_cast<int>(CurveKind::Computed)},
    {{"CG", kConversionGain, 0, cgMax, cg}, cg ? model.defcg : 0},
    {{"DefectT1", F::At<&S::defectT1>(), 0, kPercentBounds.max}, 0},
    {{"DefectT2", F::At<&S::defectT2>(), 0, kPercentBounds.max}, 0},
    {{"PseudoStart", kOrZero<&S::pseudoStart, IsPseudoColor>, 0, kAnyUInt}, 0},
    {{"PseudoEnd", kOrZero<&S::pseudoEnd, IsPseudoColor>, 0, kAnyUInt}, 0},
    {{"PseudoEnable", F::At<&S::pseudoEnable>(), kPseudoBounds.min, kPseudoBounds.max}, 0},
  };
  // clang-format on
  std::ranges::move(WhiteBalanceRows(config), std::back_inserter(rows));
  return rows;
}

/// By `AuxRect`.
constexpr std::array<std::pair<const char*, RelRect S::*>, 3> kRects{
    {{"AERect", &S::aeRect}, {"AWBRect", &S::awbRect}, {"ABBRect", &S::abbRect}}};

/// Calls `visit(key, edge, default)` for each stored edge of the measuring rectangles.
template <typename Settings, typename Visit>
void ForEachEdge(const EngineConfig& config, Settings& settings, const Visit& visit) {
  constexpr std::array<std::pair<const char*, uint32_t RelRect::*>, 4> kEdges{
      {{"Left", &RelRect::left}, {"Top", &RelRect::top}, {"Right", &RelRect::right}, {"Bottom", &RelRect::bottom}}};
  for (const auto& [rectName, rect] : kRects) {
    // White balance has no meaning without colour, so its rectangle is neither loaded nor saved
    // for a monochrome camera.
    if (rect == &S::awbRect && config.IsMono()) continue;
    for (const auto& [edgeName, edge] : kEdges) {
      // The key is the two names joined, such as "AERectLeft". The edge is passed as it is in the
      // settings, so LoadSettings can write through it while SaveSettings only reads.
      visit(std::string(rectName) + edgeName, settings.*rect.*edge, static_cast<int32_t>(kCentreRect.*edge));
    }
  }
}

// Scales with rounding to the nearest pixel, in 64 bits so that the product cannot overflow. The
// far edge is held inside the frame: with a width of 1920, an edge at kWhole comes to 1920 and is
// cut to 1919.
Rect RectToPixels(const RelRect& rect, Size frame) {
  const auto scale = [](uint32_t edge, int32_t side) {
    const int64_t pixel = (int64_t{edge} * side + RelRect::kWhole / 2) / RelRect::kWhole;
    return static_cast<int32_t>(std::min<int64_t>(pixel, side - 1));
  };
  // Edges given the wrong way round are put in order. The braces matter: this form of std::minmax
  // returns values, whereas with two plain arguments it would return references to temporaries
  // that are gone by the next line.
  const auto [left, right] = std::minmax({scale(rect.left, frame.width), scale(rect.right, frame.width)});
  const auto [top, bottom] = std::minmax({scale(rect.top, frame.height), scale(rect.bottom, frame.height)});
  return {left, top, right, bottom};
}

// The opposite of RectToPixels, also rounded: 960 in a width of 1920 gives half of kWhole. A side
// of 0 or less gives 0, which avoids a division by zero.
RelRect RectToRelative(const Rect& rect, Size frame) {
  const auto scale = [](int32_t edge, int32_t side) {
    if (side <= 0) return uint32_t{0};
    return static_cast<uint32_t>((int64_t{edge} * RelRect::kWhole + side / 2) / side);
  };
  return {scale(rect.left, frame.width), scale(rect.top, frame.height), scale(rect.right, frame.width),
          scale(rect.bottom, frame.height)};
}

/// The stored key of each colour's black balance. A monochrome camera has the green one only.
std::string BlackBalanceKey(const Model& model, size_t color, PixelFormat format) {
  constexpr std::array kPrefixes{"BBR", "BBG", "BBB"};
  return kPrefixes[model.IsMono() ? 1 : color] + std::to_string(CodeOf(format));
}

}  // namespace

// A function and not a constant, because the upper limit is an option read anew at each call.
Bounds GammaBounds() {
  constexpr int32_t kLowestGamma = 20;
  return {kLowestGamma, LiveOption(&SdkOptions::maxGamma)};
}

PlSettings DefaultSettings(const EngineConfig& config) {
  PlSettings settings;
  settings.processMode = kEveryProcessMode;
  settings.levelHigh = kHighestLevels;
  settings.aeRect = settings.awbRect = settings.abbRect = kCentreRect;
  settings.vignetMidPoint = kLargestVignetMidPoint / 2;
  // This assignment must stay ahead of the loop. Several rows set single bits in the same flags,
  // such as the default tone curve, and a later assignment would wipe them out.
  settings.flags = PlFlagDefect;
  for (const Row& row : Rows(config)) row.field.set(settings, row.def);
  return settings;
}

// Starts from the defaults because Row::Load passes the value already present as the fallback for
// a missing key.
PlSettings LoadSettings(const Implcfg& cfg, const EngineConfig& config) {
  PlSettings settings = DefaultSettings(config);
  for (const Row& row : Rows(config)) row.Load(cfg, settings);
  ForEachEdge(config, settings, [&](const std::string& key, uint32_t& edge, int32_t def) {
    edge = static_cast<uint32_t>(cfg.getRectCoord(key, def));
  });
  settings.blackLevel = LoadBlackBalance(cfg, *config.model, config.pixelFormat);
  return settings;
}

void SaveSettings(Implcfg& cfg, const EngineConfig& config, const PlSettings& settings) {
  for (const Row& row : Rows(config)) row.Save(cfg, settings);
  // Rectangles that nobody has moved stay out of the store.
  ForEachEdge(config, settings, [&](const std::string& key, uint32_t edge, int32_t def) {
    // An edge at its default is still written if the store holds something else. If 10 was stored,
    // the default is 20 and the rectangle has moved back to 20, the first test fails but the
    // second finds 10, and 20 replaces it. Otherwise the old 10 would return at the next load.
    if (edge != static_cast<uint32_t>(def) || cfg.getRectCoord(key, def) != def) cfg.putUInt(key, edge);
  });
}

// Meant for a block that did not come through Load. It changes the block in place, and afterwards
// each setting that the camera lacks has its default, unless its row is marked Keep.
void ClampSettings(const EngineConfig& config, PlSettings& settings) {
  for (const Row& row : Rows(config)) {
    if (row.outOfRange == OutOfRange::Keep) continue;
    const int64_t value = row.field.get(settings);
    // Written out because std::clamp is undefined when the minimum exceeds the maximum. Here the
    // minimum wins in that case.
    const int64_t clamped = std::max(row.min, std::min(value, row.max));
    // The policy shows in the numbers: an AeThreshold of 40, outside 2 to 15, goes back to its
    // default of 5, while an Overexposure of 1500 becomes 1000.
    const bool reset = !row.offered || (clamped != value && row.outOfRange == OutOfRange::Default);
    // Values within range pass through the setter as well, since that is where a pseudo colour
    // with stray bits becomes 0.
    row.field.set(settings, reset ? row.def : clamped);
  }
  ClampVignetting(settings);
  const RelRect& black = settings.abbRect;
  // An empty or inverted black balance rectangle is replaced as a whole by the centre one.
  if (black.left >= black.right || black.top >= black.bottom) settings.abbRect = kCentreRect;
}

void ClampVignetting(PlSettings& settings) {
  const auto clamp = [](double value, double min, double max) {
    // NaN needs its own test: it fails every comparison, so std::clamp would hand it back
    // unchanged.
    return std::isnan(value) ? 0 : std::clamp(value, min, max);
  };
  settings.vignetAmount = clamp(settings.vignetAmount, -kLargestVignetAmount, kLargestVignetAmount);
  settings.vignetMidPoint = clamp(settings.vignetMidPoint, 0, kLargestVignetMidPoint);
}

void ApplySettings(const EngineConfig& config, const PlSettings& block, EngineSettings& settings) {
  // Only the PlSettings part is overwritten. The derived fields of EngineSettings are filled in
  // below, once the values are clamped.
  static_cast<PlSettings&>(settings) = block;
  ClampSettings(config, settings);
  for (size_t which = 0; which < kRects.size(); ++which) {
    settings.auxRectsPx[which] = RectToPixels(settings.*kRects[which].second, config.size);
  }
  // This must match the choice made in WhiteBalanceRows, or packed gains would be read as a
  // temperature. For a monochrome camera the clamping has already made temperature and tint
  // neutral.
  const bool rgbGains = !config.tempTint && !config.IsMono();
  settings.wbGain = rgbGains ? UnpackGains(settings) : TempTintToGain({settings.wbTemp, settings.wbTint});
}

// Keeps both forms in step. The pixels are stored exactly as given, and the relative form is
// derived from them, so the frame must be the one that the rectangle was measured in.
void StoreRect(EngineSettings& settings, AuxRect which, const Rect& rect, Size frame) {
  const auto index = static_cast<size_t>(which);
  settings.auxRectsPx[index] = rect;
  settings.*kRects[index].second = RectToRelative(rect, frame);
}

// Sets the gains in use and their packed form together, so that saving and later unpacking give
// the same gains.
void StoreRgbGains(EngineSettings& settings, const WbGains& gains) {
  settings.wbGain = gains;
  PackGains(settings, gains);
}

// Stores the white balance alone, under the keys of the current mode, without writing the rest of
// the table.
void SaveWhiteBalance(Implcfg& cfg, const EngineConfig& config, const PlSettings& settings) {
  for (const Row& row : WhiteBalanceRows(config)) row.Save(cfg, settings);
}

// At most one of the three flags ends up set. Any other angle clears them all, and angles are not
// reduced first: 450 counts as no rotation, not as 90.
void StoreRotation(PlSettings& settings, int64_t degrees) {
  StoreFlag(settings, PlFlagRotate90, degrees == 90);
  StoreFlag(settings, PlFlagRotate180, degrees == 180);
  StoreFlag(settings, PlFlagRotate270, degrees == 270);
}

void StoreCurve(PlSettings& settings, CurveKind kind) {
  StoreFlag(settings, PlFlagCurveBuiltin, kind == CurveKind::Builtin);
  StoreFlag(settings, PlFlagCurveComputed, kind == CurveKind::Computed);
}

// Bit 0 goes to the first flag and bit 1 to the second, so 2 sets only the second.
// ConversionGainOf puts them together again.
void StoreConversionGain(PlSettings& settings, int64_t gain) {
  StoreFlag(settings, PlFlagCg0, (gain & 1) != 0);
  StoreFlag(settings, PlFlagCg1, (gain & 2) != 0);
}

uint8_t ConversionGainOf(const PlSettings& settings) {
  return (settings.flags & PlFlagCg0 ? 1 : 0) | (settings.flags & PlFlagCg1 ? 2 : 0);
}

BlackOffsets LoadBlackBalance(const Implcfg& cfg, const Model& model, PixelFormat format) {
  // The limit follows the bit depth of the format, so an offset cannot exceed the largest sample.
  const auto max = static_cast<uint16_t>(MaxSample(BitDepth(format)));
  BlackOffsets offsets;
  for (size_t color = 0; color < offsets.size(); ++color) {
    // For a monochrome camera the key is the same for each colour, so all the offsets come out
    // equal.
    offsets[color] = cfg.getUShort(BlackBalanceKey(model, color, format), 0, 0, max);
  }
  return offsets;
}

void SaveBlackBalance(Implcfg& cfg, const Model& model, PixelFormat format, const BlackOffsets& offsets) {
  for (size_t color = 0; color < offsets.size(); ++color) {
    // A monochrome camera writes its green offset under the one key each time round, so the result
    // does not depend on the other colours.
    cfg.putUShort(BlackBalanceKey(model, color, format), offsets[model.IsMono() ? 1 : color]);
  }
}

}  // namespace orvex
