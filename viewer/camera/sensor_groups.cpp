// The groups of an SDK camera that each show a few of its options, as rows of a table: sliders, switches and lists
// over one `Control` each, with the buttons that restore the camera's defaults or switch the option off.

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "include/orvex/options.h"
#include "viewer/base/fixed_number.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/group_widgets.h"
#include "viewer/camera/pixel_formats.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/slider_row.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

using orvex::ICam;

constexpr int kHalf = 16;
constexpr int kByte = 8;
constexpr int kHundredths = 100;
/// What the options of the HDR gains and threshold take to go back to the camera's own values.
constexpr int kCameraDefault = -1;
/// Both thresholds of the dynamic defect correction at 0.90.
constexpr int kDefectDefaults = 0x005A005A;
/// The lane option reads its argument first: these ask for the number of choices and for the lanes of one.
constexpr uint32_t kLaneCount = 0xFF000000;
constexpr uint32_t kLanesOfChoice = 0xFE000000;

/// One row of a group: what it shows, and the control that it is bound to. The control is made anew on every
/// refresh, since some ranges follow the pixel format.
struct OptionRow {
  enum class Kind { Slider, Check, Choice };
  Kind kind;
  const char* caption;  ///< text key
  Control (*make)(ICam&);
  QString (*format)(int64_t) = nullptr;                        ///< of a slider's value
  std::vector<ChoiceRow::Choice> (*choices)(ICam&) = nullptr;  ///< of a list
  /// What the other groups are told after the user changed the row.
  void (*told)(const GroupContext&) = nullptr;
  /// The labels of a slider's ends.
  void (*ends)(SliderRow&) = nullptr;
  /// What a box's caption is made of instead of its key alone.
  QString (*text)() = nullptr;
  /// The value whose entry a list shows, greyed, where the camera lacks the control; none leaves the list empty.
  std::optional<int64_t> shownWhenMissing{};
};

struct OptionGroupSpec {
  std::span<const OptionRow> rows;
  void (*defaults)(ICam&) = nullptr;
  void (*disable)(ICam&) = nullptr;
  /// While it holds, the rows cannot be changed.
  bool (*frozen)(ICam&) = nullptr;
  /// What the rows set changes the frame rates that the camera can reach.
  bool limitsFrameRate = false;
  /// A disabled setting shows no value, rather than a zero that reads as a level, until it is read again.
  bool blankWhenDisabled = false;
  /// The boxes that the camera lacks stand greyed, where the group always offers the same settings.
  bool greyMissingBoxes = false;
  /// The key of a text under the rows that says what they do.
  const char* hint = nullptr;
};

int Option(ICam& camera, unsigned id, int fallback = 0) {
  int value = 0;
  return camera.get_Option(id, &value) >= 0 ? value : fallback;
}

QString Hundredths(int64_t value) { return FixedNumber(static_cast<double>(value) / kHundredths, 2); }

// The black level is given in units of the output: 31 at eight bits, and as much more as the output is deeper. Only
// a model with a deep raw format has a deeper output; what it writes stops at the deepest that the model has.
constexpr int kBlackLevelAtEightBits = 31;
constexpr uint64_t kDeepRawFlags = ORVEX_FLAG_RAW10 | ORVEX_FLAG_RAW12 | ORVEX_FLAG_RAW14 | ORVEX_FLAG_RAW16 |
                                   ORVEX_FLAG_GMCY12 | ORVEX_FLAG_RAW12PACK | ORVEX_FLAG_RAW11 | ORVEX_FLAG_RAW10PACK |
                                   ORVEX_FLAG_RAW14PACK;
/// The sensors whose black level the deepest format caps.
constexpr uint64_t kCappedSensors = ORVEX_FLAG_CMOS | ORVEX_FLAG_CCD_INTERLACED | ORVEX_FLAG_MONO;

uint64_t ModelFlags(ICam& camera) {
  const OrvexModelDescriptor* model = camera.query_Model();
  return model ? model->flags : 0;
}

int64_t BlackLevelAt(int bits) { return int64_t{kBlackLevelAtEightBits} << (std::max(bits, kByte) - kByte); }

/// The highest black level that the model takes at its present depth, by the deepest format that it has.
int64_t BlackLevelCap(ICam& camera, uint64_t flags) {
  if (!(flags & kDeepRawFlags) || Option(camera, ORVEX_OPTION_BITDEPTH) == 0) return kBlackLevelAtEightBits;
  struct Depth {
    uint64_t flags;
    int bits;
  };
  constexpr Depth kDepths[] = {{ORVEX_FLAG_RAW16, 16},
                               {ORVEX_FLAG_RAW14 | ORVEX_FLAG_RAW14PACK, 14},
                               {ORVEX_FLAG_RAW12 | ORVEX_FLAG_RAW12PACK | ORVEX_FLAG_GMCY12, 12},
                               {ORVEX_FLAG_RAW11, 11},
                               {ORVEX_FLAG_RAW10 | ORVEX_FLAG_RAW10PACK, 10}};
  const auto found = std::ranges::find_if(kDepths, [flags](const Depth& depth) { return (flags & depth.flags) != 0; });
  return found != std::end(kDepths) ? BlackLevelAt(found->bits) : kBlackLevelAtEightBits;
}

Control BlackLevel(ICam& camera) {
  const uint64_t flags = ModelFlags(camera);
  const int bits = flags & kDeepRawFlags ? PixelFormatBits(Option(camera, ORVEX_OPTION_PIXEL_FORMAT)) : kByte;
  // Unlike the other options, the slider greys while the camera cannot tell the level.
  int probe = 0;
  const bool readable = camera.get_Option(ORVEX_OPTION_BLACK_LEVEL, &probe) >= 0;
  return Control(
      readable ? std::optional(Range{0, BlackLevelAt(bits), 0}) : std::nullopt,
      [&camera]() -> std::optional<int64_t> {
        int value = 0;
        if (camera.get_Option(ORVEX_OPTION_BLACK_LEVEL, &value) < 0) return std::nullopt;
        return value;
      },
      [&camera, flags](int64_t value) {
        if ((flags & kCappedSensors) != 0) value = std::min(value, BlackLevelCap(camera, flags));
        return camera.put_Option(ORVEX_OPTION_BLACK_LEVEL, static_cast<int>(value));
      });
}

Control Cds(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_CDS, {0, Option(camera, ORVEX_OPTION_CDS_MAX), 0}); }

Control AntiBlooming(ICam& camera) {
  const int maximum = Option(camera, ORVEX_OPTION_ANTI_BLOOMING_MAX) & 0xFFFF;
  return SdkOption(camera, ORVEX_OPTION_ANTI_BLOOMING, {0, maximum, 0});
}

Control VoltageBias(ICam& camera) {
  const std::optional<Range> range = SdkPackedRange(camera, ORVEX_OPTION_VOLTAGE_BIAS_RANGE);
  return SdkOption(camera, ORVEX_OPTION_VOLTAGE_BIAS, range.value_or(Range{1, 0, 0}));
}

Control DeadThreshold(ICam& camera) {
  return SdkOptionField(camera, ORVEX_OPTION_DYNAMIC_DEFECT, kHalf, kHalf, {0, kHundredths, 0});
}
Control HotThreshold(ICam& camera) {
  return SdkOptionField(camera, ORVEX_OPTION_DYNAMIC_DEFECT, 0, kHalf, {0, kHundredths, 0});
}

constexpr int kHdrKMaximum = 25500;
constexpr int kHdrBMaximum = 65535;
constexpr int kHdrThresholdMaximum = 4094;
Control HdrK(ICam& camera) { return SdkOptionField(camera, ORVEX_OPTION_HDR_KB, kHalf, kHalf, {1, kHdrKMaximum, 1}); }
Control HdrB(ICam& camera) { return SdkOptionField(camera, ORVEX_OPTION_HDR_KB, 0, kHalf, {0, kHdrBMaximum, 0}); }
Control HdrThreshold(ICam& camera) {
  return SdkOption(camera, ORVEX_OPTION_HDR_THRESHOLD, {0, kHdrThresholdMaximum, 0});
}

Control HardwareDefect(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_DEFECT_HARDWARE, {0, 1, 0}); }

Control Lane(ICam& camera) {
  const int count = Option(camera, ORVEX_OPTION_LANE, static_cast<int>(kLaneCount));
  // Only a count that the camera really gave: the preset comes back where it does not understand it.
  const bool counted = count > 0 && static_cast<uint32_t>(count) != kLaneCount;
  return SdkOption(camera, ORVEX_OPTION_LANE, counted ? Range{0, count - 1, 0} : Range{1, 0, 0});
}

std::vector<ChoiceRow::Choice> Lanes(ICam& camera) {
  std::vector<ChoiceRow::Choice> lanes;
  int count = static_cast<int>(kLaneCount);
  if (camera.get_Option(ORVEX_OPTION_LANE, &count) < 0 || static_cast<uint32_t>(count) == kLaneCount) return lanes;
  for (int i = 0; i < count; ++i) {
    int lanesOfChoice = static_cast<int>(kLanesOfChoice + static_cast<uint32_t>(i));
    camera.get_Option(ORVEX_OPTION_LANE, &lanesOfChoice);
    lanes.push_back({QString::number(lanesOfChoice), i});
  }
  return lanes;
}

Control AntiShutter(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_ANTI_SHUTTER, {0, 1, 0}); }
Control GlobalReset(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_GLOBAL_RESET, {0, 1, 0}); }
Control MechanicalShutter(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_MECHANICAL_SHUTTER, {0, 1, 0}); }

/// A sensor whose reset cannot be chosen says which shutter it has, in a list of that one entry.
std::vector<ChoiceRow::Choice> ShutterModes(ICam& camera) {
  if (HasSdkOption(camera, ORVEX_OPTION_GLOBAL_RESET)) return {{Tr("ids_rosh"), 0}, {Tr("ids_globalrs"), 1}};
  uint64_t flags = 0;
  camera.get_ModelFlags(&flags);
  return {{Tr((flags & ORVEX_FLAG_GLOBAL_SHUTTER) ? "ids_glsh" : "ids_rosh"), 0}};
}
std::vector<ChoiceRow::Choice> OpenOrClosed(ICam&) { return {{Tr("ids_open"), 0}, {Tr("ids_close"), 1}}; }

constexpr int kSharpenStrengthMaximum = 500;
constexpr int kSharpenRadiusMaximum = 10;
constexpr int kSharpenThresholdMaximum = 255;
constexpr int kRadiusShift = 16;
constexpr int kThresholdShift = 24;
/// No strength, a radius of two and no threshold.
constexpr int kSharpenDefaults = 2 << kRadiusShift;
Control SharpenStrength(ICam& camera) {
  return SdkOptionField(camera, ORVEX_OPTION_SHARPENING, 0, kHalf, {0, kSharpenStrengthMaximum, 0});
}
Control SharpenRadius(ICam& camera) {
  return SdkOptionField(camera, ORVEX_OPTION_SHARPENING, kRadiusShift, kByte, {1, kSharpenRadiusMaximum, 1});
}
Control SharpenThreshold(ICam& camera) {
  return SdkOptionField(camera, ORVEX_OPTION_SHARPENING, kThresholdShift, kByte, {0, kSharpenThresholdMaximum, 0});
}

constexpr int kDenoiseMaximum = 100;
Control Denoise(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_DENOISE, {0, kDenoiseMaximum, 0}); }

/// The highest level is in the low half of its word.
Control Overclock(ICam& camera) {
  return SdkOption(camera, ORVEX_OPTION_OVERCLOCK, {0, Option(camera, ORVEX_OPTION_OVERCLOCK_MAX) & 0xFFFF, 0});
}

Control Heater(ICam& camera) {
  return SdkOption(camera, ORVEX_OPTION_HEAT, {0, Option(camera, ORVEX_OPTION_HEAT_MAX), 0});
}

Control ConversionGain(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_CG, {0, 2, 0}); }
std::vector<ChoiceRow::Choice> TwoGains(ICam&) { return {{Tr("ids_hcg"), 1}, {Tr("ids_lcg"), 0}}; }
std::vector<ChoiceRow::Choice> GainsWithHdr(ICam&) {
  return {{Tr("ids_hcg"), 1}, {Tr("ids_lcg"), 0}, {Tr("ids_hdrcg"), 2}};
}
std::vector<ChoiceRow::Choice> ThreeGains(ICam&) {
  return {{Tr("ids_hcg"), 1}, {Tr("ids_mcg"), 2}, {Tr("ids_lcg"), 0}};
}
/// An HDR pixel format sets the gain itself.
bool InHdrFormat(ICam& camera) {
  int code = 0;
  return camera.get_Option(ORVEX_OPTION_PIXEL_FORMAT, &code) >= 0 && IsHdrPixelFormat(code);
}

void PutCapability(ICam& camera, unsigned id, const char* name) {
  camera.put_Option(id, static_cast<int>(camera.query_Capability(name)));
}

Control PowerFrequency(ICam& camera) { return SdkControl(camera, SdkSetting::PowerFrequency); }
std::vector<ChoiceRow::Choice> Frequencies(ICam&) {
  return {{Tr("ids_hz60"), ORVEX_HZ_60}, {Tr("ids_hz50"), ORVEX_HZ_50}, {Tr("ids_hzdc"), ORVEX_HZ_DC}};
}
Control Grey(ICam& camera) { return SdkControl(camera, SdkSetting::Grey); }
std::vector<ChoiceRow::Choice> ColourOrGrey(ICam&) { return {{Tr("ids_colour"), 0}, {Tr("ids_gray"), 1}}; }
Control Skip(ICam& camera) { return SdkControl(camera, SdkSetting::Skip); }
std::vector<ChoiceRow::Choice> BinOrSkip(ICam&) { return {{Tr("ids_bin"), 0}, {Tr("ids_skip"), 1}}; }
Control Readout(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_READOUT_MODE, {0, 1, 0}); }
std::vector<ChoiceRow::Choice> Readouts(ICam&) { return {{Tr("ids_iwr"), 0}, {Tr("ids_itr"), 1}}; }
/// Greyed where the camera cannot tell the level's range.
Control LightSource(ICam& camera) {
  constexpr int kUnknown = -1;
  const int maximum = Option(camera, ORVEX_OPTION_LIGHT_SOURCE_MAX, kUnknown);
  return SdkOption(camera, ORVEX_OPTION_LIGHT_SOURCE, maximum < 0 ? Range{1, 0, 0} : Range{0, maximum, 0});
}

Control Negative(ICam& camera) { return SdkControl(camera, SdkSetting::Negative); }
Control LowNoise(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_LOW_NOISE, {0, 1, 0}); }
Control LowPower(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_LOW_POWER, {0, 1, 0}); }
Control HighFullWell(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_HIGH_FULLWELL, {0, 1, 0}); }
Control ToneCurve(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_CURVE, {0, 2, 2}); }
std::vector<ChoiceRow::Choice> ToneCurves(ICam&) {
  return {{Tr("ids_log"), 2}, {Tr("ids_poly"), 1}, {Tr("ids_dis"), 0}};
}
bool IsMono(ICam& camera) { return camera.get_MonoMode() == ORVEX_S_OK; }
/// A grey camera has nothing to demosaic.
Control Demosaic(ICam& camera) {
  return IsMono(camera) ? Control(std::nullopt, {}, {}) : SdkOption(camera, ORVEX_OPTION_DEMOSAIC, {0, 4, 0});
}
std::vector<ChoiceRow::Choice> DemosaicMethods(ICam& camera) {
  if (IsMono(camera)) return {{Tr("ids_na"), 0}};
  return {{Tr("ids_bilinear"), 0}, {Tr("ids_ea"), 4}, {Tr("ids_vng"), 1}, {Tr("ids_ahd"), 3}};
}
Control TailLight(ICam& camera) { return SdkOption(camera, ORVEX_OPTION_TAIL_LIGHT, {0, 1, 1}); }
/// The texts mark a key for the buttons that share them, which a list would show as it is.
std::vector<ChoiceRow::Choice> OffOrOn(ICam&) {
  return {{Tr("ids_off").remove(u'&'), 0}, {Tr("ids_on").remove(u'&'), 1}};
}

/// Negative off, the first demosaic method and the tail light on: what both kinds of the miscellaneous group
/// restore.
void ImageDefaults(ICam& camera) {
  camera.put_Negative(0);
  if (!IsMono(camera)) camera.put_Option(ORVEX_OPTION_DEMOSAIC, 0);
  if (HasSdkOption(camera, ORVEX_OPTION_TAIL_LIGHT)) camera.put_Option(ORVEX_OPTION_TAIL_LIGHT, 1);
}
/// Under the microscope the tone curve and the sensor's power modes go back to the camera's own too.
void MicroscopyDefaults(ICam& camera) {
  ImageDefaults(camera);
  if (HasSdkOption(camera, ORVEX_OPTION_CURVE)) camera.put_Option(ORVEX_OPTION_CURVE, 2);
  if (HasSdkOption(camera, ORVEX_OPTION_LOW_NOISE)) PutCapability(camera, ORVEX_OPTION_LOW_NOISE, "deflownoise");
  if (HasSdkOption(camera, ORVEX_OPTION_LOW_POWER)) PutCapability(camera, ORVEX_OPTION_LOW_POWER, "deflowpower");
}

/// The mains frequency sets the steps of the exposure time.
void TellExposure(const GroupContext& context) {
  if (context.exposureChanged) context.exposureChanged(ExposureNews::TimeAndGain);
}
/// Low noise, and binning in place of skipping, slow the sensor of a camera whose frame rate is set precisely.
void TellFrameRates(const GroupContext& context) {
  if (context.frameRateLimitsChanged && (context.traits.modelFlags & ORVEX_FLAG_PRECISE_FRAMERATE)) {
    context.frameRateLimitsChanged();
  }
}

using Kind = OptionRow::Kind;

/// Ends that show the values there.
void ValueEnds(SliderRow& row) { row.SetEndLabels({}, {}); }
/// The lowest level is none: the setting is off there.
void OffAtZeroEnds(SliderRow& row) { row.SetEndLabels(QStringLiteral("0 (%1)").arg(Tr("ids_dis")), {}); }

constexpr OptionRow kBlackLevelRows[] = {{Kind::Slider, "ids_bl", BlackLevel, nullptr, nullptr, nullptr, ValueEnds}};
constexpr OptionRow kCdsRows[] = {{Kind::Slider, "ids_cdslevel", Cds, nullptr, nullptr, nullptr, OffAtZeroEnds}};
constexpr OptionRow kAntiBloomingRows[] = {
    {Kind::Slider, "ids_antiblooming", AntiBlooming, nullptr, nullptr, nullptr, OffAtZeroEnds}};
constexpr OptionRow kVoltageBiasRows[] = {
    {Kind::Slider, "ids_vbias", VoltageBias, nullptr, nullptr, nullptr, ValueEnds}};
constexpr OptionRow kDynamicDefectRows[] = {{Kind::Slider, "ids_deadthreshold", DeadThreshold, Hundredths},
                                            {Kind::Slider, "ids_hotthreshold", HotThreshold, Hundredths}};
constexpr OptionRow kHdrRows[] = {{Kind::Slider, "ids_hdrk", HdrK, Hundredths},
                                  {Kind::Slider, "ids_hdrb", HdrB},
                                  {Kind::Slider, "ids_hdrthreshold", HdrThreshold}};
constexpr OptionRow kHardwareDefectRows[] = {{Kind::Check, "ids_enable", HardwareDefect}};
constexpr OptionRow kLaneRows[] = {{Kind::Choice, "ids_lane", Lane, nullptr, Lanes}};
/// A camera without a mechanical shutter shows it greyed and open, as it lets the light through.
constexpr OptionRow kMechanicalShutterRow{.kind = Kind::Choice,
                                          .caption = "ids_mechshutter",
                                          .make = MechanicalShutter,
                                          .choices = OpenOrClosed,
                                          .shownWhenMissing = 0};
constexpr OptionRow kShutterRows[] = {{Kind::Check, "ids_antishutter", AntiShutter},
                                      {Kind::Choice, "ids_shuttermode", GlobalReset, nullptr, ShutterModes},
                                      kMechanicalShutterRow};
constexpr OptionRow kSharpenRows[] = {{Kind::Slider, "ids_usmstrength", SharpenStrength},
                                      {Kind::Slider, "ids_usmradius", SharpenRadius},
                                      {Kind::Slider, "ids_usmthreshold", SharpenThreshold}};
constexpr OptionRow kDenoiseRows[] = {{Kind::Slider, "ids_den", Denoise, nullptr, nullptr, nullptr, OffAtZeroEnds}};
constexpr OptionRow kOverclockRows[] = {{Kind::Slider, "ids_oclock", Overclock}};
constexpr OptionRow kHeatRows[] = {{Kind::Slider, "ids_heater", Heater, nullptr, nullptr, nullptr, ShowOffToHighEnds}};
constexpr OptionRow kPowerRows[] = {
    {Kind::Choice, "ids_powerlabel", PowerFrequency, nullptr, Frequencies, TellExposure}};
constexpr OptionRow kColourModeRows[] = {{Kind::Choice, "ids_colorgraylabel", Grey, nullptr, ColourOrGrey}};
constexpr OptionRow kSamplingRows[] = {{Kind::Choice, "ids_samplinglabel", Skip, nullptr, BinOrSkip, TellFrameRates}};
constexpr OptionRow kReadoutRows[] = {{Kind::Choice, "ids_readoutlabel", Readout, nullptr, Readouts}};
constexpr OptionRow kLightSourceRows[] = {
    {Kind::Slider, "ids_lightlevel", LightSource, nullptr, nullptr, nullptr, ShowOffToHighEnds}};
/// Off and On stand either way; a camera without a tail light shows it on, as its default is.
constexpr OptionRow kTailLightRow{
    .kind = Kind::Choice, .caption = "ids_taillight", .make = TailLight, .choices = OffOrOn, .shownWhenMissing = 1};
/// A camera without a tone curve computes none: its list stands greyed at Disabled.
constexpr OptionRow kToneCurveRow{
    .kind = Kind::Choice, .caption = "ids_tonemap", .make = ToneCurve, .choices = ToneCurves, .shownWhenMissing = 0};
constexpr OptionRow kMicroscopyMiscRows[] = {
    {Kind::Check, "ids_negative", Negative},
    {Kind::Check, "ids_lownoise", LowNoise, nullptr, nullptr, TellFrameRates, nullptr, LowNoiseCaption},
    {Kind::Check, "ids_lowpower", LowPower},
    {Kind::Choice, "ids_debayer", Demosaic, nullptr, DemosaicMethods},
    kToneCurveRow,
    kTailLightRow};
constexpr OptionRow kAstronomyMiscRows[] = {
    {Kind::Check, "ids_negative", Negative},
    {Kind::Check, "ids_lownoise", LowNoise, nullptr, nullptr, TellFrameRates, nullptr, LowNoiseCaption},
    {Kind::Check, "ids_lowpower", LowPower},
    {Kind::Check, "ids_fullwell", HighFullWell},
    {Kind::Choice, "ids_debayer", Demosaic, nullptr, DemosaicMethods},
    kTailLightRow};
constexpr OptionRow kTwoGainRows[] = {{Kind::Choice, "ids_cvtgainlabel", ConversionGain, nullptr, TwoGains}};
constexpr OptionRow kGainWithHdrRows[] = {{Kind::Choice, "ids_cvtgainlabel", ConversionGain, nullptr, GainsWithHdr}};
constexpr OptionRow kThreeGainRows[] = {{Kind::Choice, "ids_cvtgainlabel", ConversionGain, nullptr, ThreeGains}};

/// The rows of one group, over the camera.
class OptionGroup final : public CameraGroup {
 public:
  OptionGroup(const GroupContext& context, const OptionGroupSpec& spec)
      : camera_(*context.sdk), session_(context.session), context_(context), spec_(spec) {
    QVBoxLayout* layout = Column(this);
    for (const OptionRow& row : spec.rows) {
      switch (row.kind) {
        case Kind::Slider: {
          auto* slider = new SliderRow(Tr(row.caption), row.make(camera_));
          if (row.format) slider->SetFormatter(row.format);
          if (row.ends) row.ends(*slider);
          if (std::function<void()> told = Teller(row)) connect(slider, &SliderRow::Changed, this, told);
          layout->addWidget(slider);
          sliders_.push_back({&row, slider});
          break;
        }
        case Kind::Check: {
          auto* check = new CheckRow(row.text ? row.text() : Tr(row.caption), row.make(camera_), 0, 1, Teller(row));
          if (spec_.greyMissingBoxes && !check->GetControl().Exists()) {
            check->setVisible(true);
            check->setEnabled(false);
          }
          layout->addWidget(check);
          checks_.push_back(check);
          break;
        }
        case Kind::Choice: {
          auto* label = new QLabel(Tr(row.caption));
          auto* choice = new ChoiceRow(row.make(camera_), row.choices(camera_), Teller(row));
          if (row.shownWhenMissing) choice->ShowWhenMissing(*row.shownWhenMissing);
          label->setBuddy(choice);
          layout->addWidget(label);
          layout->addWidget(choice);
          choices_.push_back({&row, choice});
          break;
        }
      }
    }
    if (spec.hint) {
      auto* hint = new QLabel(Tr(spec.hint));
      hint->setWordWrap(true);
      layout->addWidget(hint);
    }
    QPushButton* defaults = spec.defaults ? Button("ids_default", this) : nullptr;
    QPushButton* disable = spec.disable ? Button("ids_disable", this) : nullptr;
    if (defaults && disable) {
      layout->addLayout(ButtonRow({disable, defaults}));
    } else if (defaults || disable) {
      layout->addLayout(ButtonRow({defaults ? defaults : disable}));
    }
    if (defaults) connect(defaults, &QPushButton::clicked, this, [this] { Send(spec_.defaults); });
    if (disable) {
      connect(disable, &QPushButton::clicked, this, [this] {
        Send(spec_.disable);
        if (spec_.blankWhenDisabled) {
          for (auto& [row, slider] : sliders_) slider->BlankValue();
        }
      });
    }
    connect(&session_, &LiveSession::GeometryChanged, this, &OptionGroup::Refresh);
    Refresh();
  }

  void Refresh() override {
    for (auto& [row, slider] : sliders_) slider->SetControl(row->make(camera_));
    for (CheckRow* check : checks_) check->Refresh();
    for (auto& [row, choice] : choices_) {
      // A list that the camera names may change with it; a fixed one only shows another entry.
      if (row->choices == Lanes) choice->SetChoices(row->choices(camera_));
      choice->Refresh();
    }
    if (spec_.frozen) {
      const bool frozen = spec_.frozen(camera_);
      for (auto& [row, choice] : choices_) choice->setEnabled(!frozen && choice->GetControl().Exists());
      for (auto& [row, slider] : sliders_) slider->setEnabled(!frozen && slider->GetControl().Exists());
    }
  }

 private:
  /// The rows' news goes out as after a change by hand: the defaults may change low noise, which moves the frame
  /// rates that the camera can reach.
  void Send(void (*action)(ICam&)) {
    action(camera_);
    Refresh();
    for (const OptionRow& row : spec_.rows) {
      if (row.told) row.told(context_);
    }
    if (spec_.limitsFrameRate && context_.frameRateLimitsChanged) context_.frameRateLimitsChanged();
  }

  /// What the row tells the other groups after the user changed it: its own news, and the frame-rate group that
  /// the limits may have moved when the whole group sets them.
  std::function<void()> Teller(const OptionRow& row) const {
    const bool limits = spec_.limitsFrameRate && context_.frameRateLimitsChanged;
    if (!row.told && !limits) return {};
    return [this, told = row.told, limits] {
      if (told) told(context_);
      if (limits) context_.frameRateLimitsChanged();
    };
  }

  ICam& camera_;
  LiveSession& session_;
  const GroupContext context_;
  const OptionGroupSpec& spec_;
  std::vector<std::pair<const OptionRow*, SliderRow*>> sliders_;
  std::vector<CheckRow*> checks_;
  std::vector<std::pair<const OptionRow*, ChoiceRow*>> choices_;
};

const OptionGroupSpec kBlackLevel{kBlackLevelRows};
const OptionGroupSpec kCds{.rows = kCdsRows,
                           .defaults = [](ICam& camera) { PutCapability(camera, ORVEX_OPTION_CDS, "defCDS"); },
                           .disable = [](ICam& camera) { camera.put_Option(ORVEX_OPTION_CDS, 0); },
                           .blankWhenDisabled = true};
const OptionGroupSpec kAntiBlooming{
    kAntiBloomingRows, [](ICam& camera) { PutCapability(camera, ORVEX_OPTION_ANTI_BLOOMING, "defAntiBlooming"); }};
const OptionGroupSpec kVoltageBias{
    kVoltageBiasRows, [](ICam& camera) { PutCapability(camera, ORVEX_OPTION_VOLTAGE_BIAS, "voltagebiasdef"); }};
const OptionGroupSpec kDynamicDefect{
    kDynamicDefectRows, [](ICam& camera) { camera.put_Option(ORVEX_OPTION_DYNAMIC_DEFECT, kDefectDefaults); },
    [](ICam& camera) { camera.put_Option(ORVEX_OPTION_DYNAMIC_DEFECT, 0); }};
const OptionGroupSpec kHdr{kHdrRows, [](ICam& camera) {
                             camera.put_Option(ORVEX_OPTION_HDR_KB, kCameraDefault);
                             camera.put_Option(ORVEX_OPTION_HDR_THRESHOLD, kCameraDefault);
                           }};
const OptionGroupSpec kHardwareDefect{kHardwareDefectRows};
const OptionGroupSpec kLane{kLaneRows};
const OptionGroupSpec kShutter{kShutterRows, [](ICam& camera) {
                                 if (HasSdkOption(camera, ORVEX_OPTION_ANTI_SHUTTER)) {
                                   PutCapability(camera, ORVEX_OPTION_ANTI_SHUTTER, "defAntiShutter");
                                 }
                                 if (HasSdkOption(camera, ORVEX_OPTION_MECHANICAL_SHUTTER)) {
                                   camera.put_Option(ORVEX_OPTION_MECHANICAL_SHUTTER, 0);
                                 }
                               }};
const OptionGroupSpec kSharpen{kSharpenRows,
                               [](ICam& camera) { camera.put_Option(ORVEX_OPTION_SHARPENING, kSharpenDefaults); }};
const OptionGroupSpec kDenoise{kDenoiseRows};
const OptionGroupSpec kOverclock{.rows = kOverclockRows, .limitsFrameRate = true};
const OptionGroupSpec kHeat{kHeatRows};
const OptionGroupSpec kPower{.rows = kPowerRows, .hint = "ids_powerhint"};
const OptionGroupSpec kColourMode{kColourModeRows};
const OptionGroupSpec kSampling{.rows = kSamplingRows, .limitsFrameRate = true};
const OptionGroupSpec kReadout{kReadoutRows};
const OptionGroupSpec kLightSource{kLightSourceRows};
const OptionGroupSpec kMicroscopyMisc{
    .rows = kMicroscopyMiscRows, .defaults = MicroscopyDefaults, .greyMissingBoxes = true};
const OptionGroupSpec kAstronomyMisc{.rows = kAstronomyMiscRows, .defaults = ImageDefaults, .greyMissingBoxes = true};
const OptionGroupSpec kTwoGains{.rows = kTwoGainRows, .frozen = InHdrFormat, .limitsFrameRate = true};
const OptionGroupSpec kGainsWithHdr{.rows = kGainWithHdrRows, .limitsFrameRate = true};
const OptionGroupSpec kThreeGains{.rows = kThreeGainRows, .frozen = InHdrFormat, .limitsFrameRate = true};

}  // namespace

// The mode costs frame rate, which the box says.
QString LowNoiseCaption() { return QStringLiteral("%1 (%2)").arg(Tr("ids_lownoise"), Tr("ids_lntip")); }

void ShowOffToHighEnds(SliderRow& row) { row.SetEndLabels(Tr("ids_off").remove(u'&'), Tr("ids_high")); }

CameraGroup* MakeBlackLevelGroup(const GroupContext& context) { return new OptionGroup(context, kBlackLevel); }
CameraGroup* MakeCdsGroup(const GroupContext& context) { return new OptionGroup(context, kCds); }
CameraGroup* MakeAntiBloomingGroup(const GroupContext& context) { return new OptionGroup(context, kAntiBlooming); }
CameraGroup* MakeVoltageBiasGroup(const GroupContext& context) { return new OptionGroup(context, kVoltageBias); }
CameraGroup* MakeDynamicDefectGroup(const GroupContext& context) { return new OptionGroup(context, kDynamicDefect); }
CameraGroup* MakeHdrGroup(const GroupContext& context) { return new OptionGroup(context, kHdr); }
CameraGroup* MakeHardwareDefectGroup(const GroupContext& context) { return new OptionGroup(context, kHardwareDefect); }
CameraGroup* MakeLaneGroup(const GroupContext& context) { return new OptionGroup(context, kLane); }
CameraGroup* MakeShutterGroup(const GroupContext& context) { return new OptionGroup(context, kShutter); }
CameraGroup* MakeSharpenGroup(const GroupContext& context) { return new OptionGroup(context, kSharpen); }
CameraGroup* MakeDenoiseGroup(const GroupContext& context) { return new OptionGroup(context, kDenoise); }
CameraGroup* MakeOverclockGroup(const GroupContext& context) { return new OptionGroup(context, kOverclock); }
CameraGroup* MakeHeatGroup(const GroupContext& context) { return new OptionGroup(context, kHeat); }
CameraGroup* MakePowerGroup(const GroupContext& context) { return new OptionGroup(context, kPower); }
CameraGroup* MakeColourModeGroup(const GroupContext& context) { return new OptionGroup(context, kColourMode); }
CameraGroup* MakeSamplingGroup(const GroupContext& context) { return new OptionGroup(context, kSampling); }
CameraGroup* MakeReadoutGroup(const GroupContext& context) { return new OptionGroup(context, kReadout); }
CameraGroup* MakeLightSourceGroup(const GroupContext& context) { return new OptionGroup(context, kLightSource); }
CameraGroup* MakeMiscGroup(const GroupContext& context) {
  return new OptionGroup(context, context.traits.astronomy ? kAstronomyMisc : kMicroscopyMisc);
}
CameraGroup* MakeConversionGainGroup(const GroupContext& context) {
  using enum CameraTraits::ConversionGain;
  switch (context.traits.conversionGain) {
    case WithHdr: return new OptionGroup(context, kGainsWithHdr);
    case ThreeSteps: return new OptionGroup(context, kThreeGains);
    default: return new OptionGroup(context, kTwoGains);
  }
}

}  // namespace skylarq::camera
