/*
 * Holds the fixed catalogue of supported USB devices: one table of accessories and one of camera
 * products, each row keyed by USB product id. Every row is a compile-time constant, built from
 * shared flag groups and colour matrices, so the code fills nothing at run time and needs no setup
 * call. A field that a row leaves out takes the default of its type, which keeps rows down to what
 * sets a model apart. A compile-time check limits the combined size of both tables, and two
 * accessors hand out read-only views, the only way to reach the rows from elsewhere.
 */
#include "sdk/models/catalogue.h"

namespace orvex {
namespace {

using enum ModelFlag;

// Flags that every row of kProducts starts from, so adding or removing one here changes all 75
// camera rows at once. A row then adds what differs: at least one deeper raw format beside Raw8,
// either Usb30 or Usb32, and Mono when the row has no colour data. For example, Mdl22 is this
// group plus Usb30, Raw10, Isp, BlackLevel and Ddr. The accessory rows use none of these flags.
// The groups are constexpr because the constexpr table below is built from them, which also
// requires the operator that joins the flags to be usable at compile time.
constexpr ModelFlag kCamera = Cmos | HardwareRoi | Raw8 | Buffer;
// Goes together with the .cooler field: each row that uses this group also fills .cooler, and no
// row without it does. Keep the two in step when adding a model. Temperature is already part of
// the group, so cooled rows do not repeat it, while an uncooled row such as Mdl01 has to list
// Temperature itself. Heat is left out because not every cooled model has it: Mdl11 is cooled
// without Heat, whereas Mdl12 adds Heat and with it a .heater field. Rows that set Heat always
// give .heater as well.
constexpr ModelFlag kCooled = Tec | TecOnOff | Fan | Temperature;
// For models that take both software and external triggers. Each row that uses this group also
// sets .ioLines, to 3 or 4, and rows without it leave .ioLines at its default. A model with
// software triggering alone names TriggerSoftware directly instead. Mdl66 shows both cases: the
// first row uses this group with .ioLines = 4, while its variant 2 lists just TriggerSoftware and
// has no .ioLines. Moving a row from one form to the other therefore means changing both the flags
// and the line count. TriggerSingle is separate and is added by hand, as in Mdl15.
constexpr ModelFlag kTriggers = TriggerSoftware | TriggerExternal;

// One second in the unit of the exposure fields, which makes that unit the microsecond: {15, 60 *
// kSecond, 10000} reads as 15 us minimum, 60 s maximum and 10 ms default. The type is unsigned
// because the longest limit used, 3600 * kSecond, is 3,600,000,000; that fits in 32 unsigned bits
// but not in a signed 32-bit integer. The ceiling is 4294 whole seconds. With a 32-bit int, a
// larger factor wraps without an error: 5000 * kSecond would become 705,032,704, or about 705 s.
// Code that adds to an exposure value near the top needs a wider type.
constexpr uint32_t kSecond = 1'000'000;

// clang-format off
using Matrix = std::array<double, 9>;
// Nine coefficients in row order, three to a row, each row producing one output channel from the
// three inputs. The rows add up to 1 within rounding, here 1.642039 - 0.541390 - 0.100649 = 1, so
// equal inputs come out equal and grey stays grey: (100, 100, 100) gives (100, 100, 100). Reading
// the array by columns breaks this, since the first column adds up to about 1.55. Any new or
// edited matrix below should keep the row sums. Mdl13 and Mdl14 use this one, both with the triple
// {468, 256, 466}.
constexpr Matrix kMatrix1{
    1.642039, -0.541390, -0.100649, -0.300427, 1.743467, -0.443041, 0.212152, -0.895449, 1.683297};
// Used by Mdl17 alone. Mdl18 carries the same display name, "Orvex M17", but takes kMatrix3 and a
// different triple, so the matrix has to be chosen by row and not by name. The first row adds up
// to 0.999999 instead of 1, because the coefficients are rounded to six decimals. Equal inputs of
// 1000 therefore give 999.999 in that channel: rounding to the nearest integer returns 1000, while
// cutting off the fraction returns 999 and leaves the channel one step below the other two.
constexpr Matrix kMatrix2{
    1.630083, -0.373563, -0.256521, -0.415672, 1.981955, -0.566283, 0.155009, -0.757281, 1.602272};
// Shared by the cooled Mdl18 and the uncooled Mdl31 and Mdl32, which all have a 3200 x 2200 full
// frame, a 4.5 pixel size and the triple {457, 256, 482}. An adjustment made for one of them
// reaches the other two, so a model that needs its own tuning needs its own constant. The matrix
// and the triple are separate fields of .color and nothing ties them together in code; when a row
// is pointed at another matrix, its triple has to be looked at too. In every colour row the middle
// value of the triple is 256.
constexpr Matrix kMatrix3{
    1.612665, -0.296923, -0.315742, -0.419163, 1.933209, -0.514046, 0.132316, -0.670960, 1.538644};
// Serves rows with different Bayer layouts: Mdl19 pairs it with kBayerRggb, Mdl45 and Mdl46 with
// kBayerGbrg. The layout says where each colour sits in the raw mosaic, whereas the matrix mixes
// complete colour channels, so the same coefficients fit both once the mosaic has been resolved
// with the layout of the row. Copying a whole .color value between these rows would carry the
// wrong layout along, even though the matrix and the triple {544, 256, 426} are the same in all
// three.
constexpr Matrix kMatrix4{
    1.520098, -0.381791, -0.138307, -0.195978, 1.671810, -0.475831, 0.074224, -0.532917, 1.458693};
// Used by Mdl22 and by both Mdl23 rows, the one without .variant and the one with .variant = 2, so
// a change here reaches three rows. Results can leave the input range at either end. An input of
// (1000, 0, 0) gives about 1575.5, -282.9 and 107.5: the first exceeds the input and the second is
// negative. Code that applies the matrix has to work in a signed or floating type and limit the
// result before storing it in an unsigned pixel, or the negative value would turn into a wrong
// one.
constexpr Matrix kMatrix5{
    1.575507, -0.448450, -0.127056, -0.282863, 1.765960, -0.483097, 0.107493, -0.632901, 1.525408};
// Shared by Mdl24 and Mdl59, which have the same two frame sizes and the same pixel size but
// differ in link type and frame rate, neither of which affects colour. Its centre coefficient,
// 1.319565, is the smallest of all the matrices here, so it strengthens the second channel least.
// For an input of (100, 200, 100) the second output is about 232, where kMatrix2 would give about
// 298. The value is no slip against its neighbours: the row still adds up to 1, as -0.216553 +
// 1.319565 - 0.103012.
constexpr Matrix kMatrix6{
    1.527978, -0.363361, -0.164617, -0.216553, 1.319565, -0.103012, 0.105034, -0.652000, 1.546966};
// Used by Mdl25, Mdl26 and Mdl27 with the triple {465, 256, 498}. Mdl26 and Mdl27 share their
// flags, timing, limits and display name; apart from code and product id, the Bayer layout is what
// separates them, kBayerGbrg against kBayerRggb. The product id is thus what tells the two layouts
// apart, and merging the rows because they look like duplicates would give one of the models
// swapped colours. Mdl25 has the layout of Mdl26 but lacks ConversionGain and the .conversionGain
// value that goes with it.
constexpr Matrix kMatrix7{
    1.636978, -0.326912, -0.310066, -0.427237, 1.981837, -0.554600, 0.145297, -0.739285, 1.593988};
// Used by Mdl35 and Mdl36, whose flags, pixel size, exposure range and triple are the same. Mdl36
// adds a 4096 x 6000 mode in front of the three that Mdl35 offers, raises .stills from 3 to 4 to
// match, and sets .blackLevel to 4. That shows a rule of the table: wherever .stills is given, it
// equals the number of resolutions in the row, so a mode added to or taken from such a row needs
// the count changed as well. Modes are listed from the largest frame downwards.
constexpr Matrix kMatrix8{
    1.524979, -0.283296, -0.241683, -0.377614, 1.836539, -0.458925, 0.098343, -0.672711, 1.574368};
// Used by Mdl38, Mdl39 and Mdl40, all named "Orvex M38" with the triple {448, 256, 493}. Mdl39 has
// no Isp flag yet still carries full colour data, so the presence of .color must not be taken to
// mean that Isp is set; the reverse does hold, as each Isp row has .color. The second row adds up
// to 1.000001 and the third to 0.999999, which is rounding in the sixth decimal. Checks on row
// sums need a small tolerance and cannot compare with exactly 1.
constexpr Matrix kMatrix9{
    1.502132, -0.405212, -0.096920, -0.304040, 1.659722, -0.355681, 0.142064, -0.673373, 1.531308};
// Used by Mdl43 and Mdl44, two rows that match in everything but code and product id. A change to
// one most likely belongs in the other, and sharing the matrix keeps at least this part in step.
// Mdl41 and Mdl42 offer the same frame sizes, but are Mono and so have no .color at all. This
// split holds for the whole product table: a row either has the Mono flag or fills .color, never
// both and never neither, and a new row should follow suit.
constexpr Matrix kMatrix10{
    1.487655, -0.237005, -0.250651, -0.401775, 1.747072, -0.345297, 0.137823, -0.648191, 1.510368};
// Used by Mdl60 and Mdl61, which differ in frame size and pixel size but share the triple {500,
// 256, 453}. It is the mildest of the set in its first row, with 1.133467 on the diagonal, and the
// only one whose first row ends in a positive number; that sign is needed, since 1.133467 -
// 0.173158 + 0.039691 is 1. An input of (200, 100, 100) gives about 213, 72 and 104, where
// kMatrix1 gives about 264, 70 and 121. Flipping the sign to match the other matrices would tint
// grey.
constexpr Matrix kMatrix11{
    1.133467, -0.173158, 0.039691, -0.281638, 1.557558, -0.275919, 0.043433, -0.411026, 1.367593};

// Devices that are not cameras, each with a single role flag and none of the imaging fields of a
// product. Here .pids is a list, because one accessory may answer to several USB ids: FwUpdater is
// matched by 0x158E and also by kBootProductId. The size check after the product table counts
// entries and not ids, so FwUpdater takes one registration despite its two ids, while each product
// takes two. With 4 accessories and 75 products that makes 4 + 2 * 75 = 154, which
// kMaxRegistrations must reach. One more accessory adds 1 to that sum.
constexpr Accessory kAccessories[] = {
  {.code = "LEDLIGHTSOURCE", .name = "LEDLightSource", .pids = {0x14D4}, .flags = Utility},
  {.code = "FwUpdater", .name = "FwUpdater", .pids = {0x158E, kBootProductId}, .flags = Utility},
  {.code = "Fokar01", .name = "Fokar", .pids = {0x14AD}, .flags = Focuser},
  {.code = "FILTERWHEEL", .name = "FILTERWHEEL", .pids = {0xBF10}, .flags = FilterWheel},
};

// Resolutions are {width, height, frames per second, pixel pitch}; exposures are {minimum, maximum, default}.
constexpr Product kProducts[] = {
  {.code = "Mdl01", .name = "Orvex M01", .pid = 0x14E9,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{1280, 1024, 134}, {640, 512, 257, 2}}}, .pixelSize = 5,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 3,
   .rois = 8, .blackLevel = 3},

  {.code = "Mdl02", .name = "Orvex M02", .pid = 0x1562,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | BlackLevel | Ddr | ConversionGain |
            GlobalShutter | PreciseFrameRate | Heartbeat | Raw12Pack,
   .resolutions = {{{2048, 1536, 93}, {1024, 768, 176, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 3,
   .rois = 8, .blackLevel = 6},

  {.code = "Mdl03", .name = "Orvex M03", .pid = 0x1337,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw16 | BlackLevel | Ddr | ConversionGain |
            ConversionGainHdr | LowNoise | Heartbeat,
   .resolutions = {{{1280, 1024, 90}, {640, 512, 90, 2}}}, .pixelSize = 9.76F,
   .maxSpeed = 3, .exposure = {63, 60 * kSecond, 10000}, .gainMax = 1600, .ioLines = 4,
   .hdrMerge = {.k = 4162, .b = 3929, .threshold = 3800}, .blackLevel = 1},

  {.code = "Mdl04", .name = "Orvex M04", .pid = 0x133B,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw16 | Ddr | ConversionGain | ConversionGainHdr,
   .resolutions = {{{2048, 2048, 34}, {1024, 1024, 34, 2}}}, .stills = 2, .pixelSize = 6.5F,
   .maxSpeed = 3, .exposure = {12, 60 * kSecond, 10000}, .gainMax = 2100, .ioLines = 4},

  {.code = "Mdl05", .name = "Orvex M04", .pid = 0x1605,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw16 | Ddr | ConversionGain | ConversionGainHdr |
            PreciseFrameRate,
   .resolutions = {{{2048, 2048, 43}, {1024, 1024, 43, 2}}}, .stills = 2, .pixelSize = 6.5F,
   .maxSpeed = 9, .exposure = {12, 60 * kSecond, 10000}, .gainMax = 2100, .ioLines = 4},

  {.code = "Mdl06", .name = "Orvex M04", .pid = 0x149F,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | ConversionGain | PreciseFrameRate |
            LowNoise | Raw11, .hdrFormats = true,
   .resolutions = {{{2048, 2048, 43}, {1024, 1024, 43, 2}}}, .pixelSize = 6.5F,
   .maxSpeed = 9, .exposure = {12, 300 * kSecond, 10000}, .gainMax = 2100, .ioLines = 4,
   .hdrMerge = {.k = 2359, .b = 2657, .threshold = 4000}},

  {.code = "Mdl07", .name = "Orvex M04", .pid = 0x1629,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | ConversionGain | PreciseFrameRate |
            LowNoise | Raw11, .hdrFormats = true,
   .resolutions = {{{2048, 2048, 43}}}, .pixelSize = 6.5F,
   .maxSpeed = 9, .exposure = {12, 300 * kSecond, 10000}, .gainMax = 2100, .ioLines = 4,
   .hdrMerge = {.k = 2359, .b = 2657, .threshold = 4000}},

  {.code = "Mdl08", .name = "Orvex M08", .pid = 0x1341,
   .flags = kCamera | kTriggers | Mono | Usb30 | Raw12 | Ddr | ConversionGain | HardwareLevelRange,
   .resolutions = {{{2048, 2048, 44}, {1024, 1024, 44, 2}}}, .pixelSize = 11,
   .maxSpeed = 3, .exposure = {21, 60 * kSecond, 10000}, .gainMax = 800, .ioLines = 4},

  {.code = "Mdl09", .name = "Orvex M09", .pid = 0x12F2,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | Ddr | ConversionGain | Heat,
   .resolutions = {{{2048, 2048, 44}, {1024, 1024, 44, 2}}}, .pixelSize = 11,
   .maxSpeed = 3, .exposure = {50, 3600 * kSecond, 10000}, .gainMax = 800, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 140}, .heater = {.max = 4, .def = 4}},

  {.code = "Mdl10", .name = "Orvex M09", .pid = 0x13D8,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw16 | Ddr | ConversionGain | ConversionGainHdr | Heat,
   .resolutions = {{{2048, 2048, 22}, {1024, 1024, 22, 2}}}, .pixelSize = 11,
   .maxSpeed = 3, .exposure = {12, 3600 * kSecond, 10000}, .gainMax = 800, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 140}, .heater = {.max = 4, .def = 4}},

  {.code = "Mdl11", .name = "Orvex M11", .pid = 0x124F,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | Ddr | ConversionGain | GlobalShutter,
   .resolutions = {{{1600, 1100, 94}}}, .pixelSize = 9,
   .maxSpeed = 2, .exposure = {15, 1000 * kSecond, 10000}, .gainMax = 25000,
   .cooler = {.fanSpeeds = 1, .voltage = 61}, .conversionGain = 1},

  {.code = "Mdl12", .name = "Orvex M11", .pid = 0x14F3,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | BlackLevel | Ddr | ConversionGain |
            GlobalShutter | PreciseFrameRate | Heat | Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 3600 * kSecond, 2000}, .gainMax = 25000,
   .cooler = {.fanSpeeds = 1, .voltage = 61, .target = 200}, .heater = {.max = 4, .def = 2}, .conversionGain = 1},

  {.code = "Mdl13", .name = "Orvex M13", .pid = 0x124B,
   .flags = kCamera | kCooled | Usb30 | Raw12 | TriggerSoftware | Ddr | ConversionGain | GlobalShutter,
   .resolutions = {{{1600, 1100, 47}}}, .pixelSize = 9,
   .maxSpeed = 2, .exposure = {41, 1000 * kSecond, 10000}, .gainMax = 25000,
   .color = {kBayerRggb, kMatrix1, {468, 256, 466}}, .cooler = {.fanSpeeds = 1, .voltage = 61}, .conversionGain = 1},

  {.code = "Mdl14", .name = "Orvex M13", .pid = 0x14F1,
   .flags = kCamera | kCooled | Usb30 | Raw12 | Isp | TriggerSoftware | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heat | Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 3600 * kSecond, 2000}, .gainMax = 25000,
   .color = {kBayerRggb, kMatrix1, {468, 256, 466}}, .cooler = {.fanSpeeds = 1, .voltage = 61, .target = 200},
   .heater = {.max = 4, .def = 2}, .conversionGain = 1},

  {.code = "Mdl15", .name = "Orvex M15", .pid = 0x1247,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | TriggerSingle | Ddr | ConversionGain |
            GlobalShutter,
   .resolutions = {{{3200, 2200, 51}, {1600, 1100, 133}}}, .stills = 2, .pixelSize = 4.5F,
   .maxSpeed = 2, .exposure = {15, 1000 * kSecond, 10000}, .gainMax = 25000,
   .cooler = {.fanSpeeds = 1, .voltage = 61}, .conversionGain = 1},

  {.code = "Mdl16", .name = "Orvex M15", .pid = 0x13E6,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heat | Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1600, 1100, 133, 2}}}, .stills = 2, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 3600 * kSecond, 2000}, .gainMax = 25000,
   .cooler = {.fanSpeeds = 1, .voltage = 61, .target = 200}, .heater = {.max = 4, .def = 2}, .conversionGain = 1},

  {.code = "Mdl17", .name = "Orvex M17", .pid = 0x1243,
   .flags = kCamera | kCooled | Usb30 | Raw12 | TriggerSoftware | TriggerSingle | Ddr | ConversionGain |
            GlobalShutter,
   .resolutions = {{{3200, 2200, 12}, {1600, 1100, 33}}}, .stills = 2, .pixelSize = 4.5F,
   .maxSpeed = 2, .exposure = {41, 1000 * kSecond, 10000}, .gainMax = 25000,
   .color = {kBayerRggb, kMatrix2, {479, 256, 474}}, .cooler = {.fanSpeeds = 1, .voltage = 61}, .conversionGain = 1},

  {.code = "Mdl18", .name = "Orvex M17", .pid = 0x13E4,
   .flags = kCamera | kCooled | Usb30 | Raw12 | Isp | TriggerSoftware | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heat | Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1600, 1100, 133, 2}}}, .stills = 2, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 3600 * kSecond, 2000}, .gainMax = 25000,
   .color = {kBayerRggb, kMatrix3, {457, 256, 482}}, .cooler = {.fanSpeeds = 1, .voltage = 61, .target = 200},
   .heater = {.max = 4, .def = 2}, .conversionGain = 1},

  {.code = "Mdl19", .name = "Orvex M19", .pid = 0x1410,
   .flags = kCamera | kCooled | kTriggers | Usb30 | Raw16 | Isp | BlackLevel | Ddr | ConversionGain |
            PreciseFrameRate | Heat | LowNoise | Heartbeat,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 3, .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {100, 3600 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix4, {544, 256, 426}}, .cooler = {.fanSpeeds = 1, .voltage = 61, .target = 200},
   .heater = {.max = 4, .def = 2}, .conversionGain = 1},

  {.code = "Mdl20", .name = "Orvex M20", .pid = 0x1412,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw16 | BlackLevel | Ddr | ConversionGain |
            PreciseFrameRate | Heat | LowNoise | Heartbeat,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 3, .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {100, 3600 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 61, .target = 200}, .heater = {.max = 4, .def = 2}, .blackLevel = 3,
   .conversionGain = 1},

  {.code = "Mdl21", .name = "Orvex M20", .pid = 0x1617,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw16 | BlackLevel | Ddr | ConversionGain |
            PreciseFrameRate | Heat | LowNoise | Heartbeat,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 14, 2}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 4,
   .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {100, 3600 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 61, .target = 200}, .heater = {.max = 4, .def = 2}, .blackLevel = 3,
   .conversionGain = 1},

  {.code = "Mdl22", .name = "Orvex M22", .pid = 0x1217,
   .flags = kCamera | Usb30 | Raw10 | Isp | BlackLevel | Ddr,
   .resolutions = {{{3072, 2048, 59}, {1536, 1024, 59, 2}}}, .stills = 2, .pixelSize = 2.4F,
   .maxSpeed = 2, .exposure = {8, 15 * kSecond, 10000}, .gainMax = 5000,
   .color = {kBayerRggb, kMatrix5, {516, 256, 418}}},

  {.code = "Mdl23", .name = "Orvex M22", .pid = 0x134B,
   .flags = kCamera | Usb30 | Raw10 | Isp | BlackLevel | Ddr | PreciseFrameRate,
   .resolutions = {{{3072, 2048, 60}, {1536, 1024, 60, 2}}}, .stills = 2, .pixelSize = 2.4F,
   .maxSpeed = 9, .exposure = {8, 15 * kSecond, 10000}, .gainMax = 5000,
   .color = {kBayerRggb, kMatrix5, {516, 256, 418}}},

  {.code = "Mdl23", .variant = 2, .name = "Orvex M22", .pid = 0x15D5,
   .flags = kCamera | Usb30 | Raw10 | Isp | BlackLevel | Ddr | Rgb888 | PreciseFrameRate,
   .resolutions = {{{3072, 2048, 60}, {1536, 1024, 60, 2}}}, .stills = 2, .pixelSize = 2.4F,
   .maxSpeed = 9, .exposure = {8, 15 * kSecond, 10000}, .gainMax = 5000,
   .color = {kBayerRggb, kMatrix5, {516, 256, 418}}},

  {.code = "Mdl24", .name = "Orvex M24", .pid = 0x1388,
   .flags = kCamera | Usb30 | Temperature | Raw12 | Isp | BlackLevel | ConversionGain,
   .resolutions = {{{3840, 2160, 45}, {1920, 1080, 60, 2}}}, .stills = 2, .pixelSize = 2.9F,
   .maxSpeed = 4, .speed = 2, .exposure = {13, 15 * kSecond, 10000}, .gainMax = 5000,
   .color = {kBayerRggb, kMatrix6, {458, 256, 474}}, .conversionGain = 1},

  {.code = "Mdl25", .name = "Orvex M25", .pid = 0x1288,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerGbrg, kMatrix7, {465, 256, 498}}},

  {.code = "Mdl26", .name = "Orvex M25", .pid = 0x1402,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerGbrg, kMatrix7, {465, 256, 498}}, .conversionGain = 1},

  {.code = "Mdl27", .name = "Orvex M25", .pid = 0x148D,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix7, {465, 256, 498}}, .conversionGain = 1},

  {.code = "Mdl28", .name = "Orvex M28", .pid = 0x128A,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4},

  {.code = "Mdl29", .name = "Orvex M28", .pid = 0x1404,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .conversionGain = 1},

  {.code = "Mdl30", .name = "Orvex M28", .pid = 0x148F,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{1600, 1100, 98}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .conversionGain = 1},

  {.code = "Mdl31", .name = "Orvex M31", .pid = 0x1284,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1584, 1100, 51, 2}}}, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix3, {457, 256, 482}}},

  {.code = "Mdl32", .name = "Orvex M31", .pid = 0x1489,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1584, 1100, 51, 2}}}, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix3, {457, 256, 482}}, .conversionGain = 1},

  {.code = "Mdl33", .name = "Orvex M33", .pid = 0x1286,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1584, 1100, 51, 2}}}, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4},

  {.code = "Mdl34", .name = "Orvex M33", .pid = 0x148B,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1584, 1100, 51, 2}}}, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .conversionGain = 1},

  {.code = "Mdl34", .variant = 2, .name = "Orvex M33", .pid = 0x162F,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw10 | Raw12 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{3200, 2200, 51}, {1584, 1100, 51, 2}}}, .pixelSize = 4.5F,
   .maxSpeed = 9, .exposure = {6, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .conversionGain = 1},

  {.code = "Mdl35", .name = "Orvex M35", .pid = 0x14CE,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{4096, 3000, 28}, {2048, 1500, 100, 2}, {1024, 750, 100, 4}}}, .stills = 3, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {30, 15 * kSecond, 10000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix8, {468, 256, 490}}},

  {.code = "Mdl36", .name = "Orvex M36", .pid = 0x15F9,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{4096, 6000, 14}, {4096, 3000, 28}, {2048, 1500, 100, 2}, {1024, 750, 100, 4}}}, .stills = 4,
   .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {30, 15 * kSecond, 10000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix8, {468, 256, 490}}, .blackLevel = 4},

  {.code = "Mdl37", .name = "Orvex M37", .pid = 0x13D4,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{2448, 2048, 35}, {1216, 1018, 35, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4},

  {.code = "Mdl38", .name = "Orvex M38", .pid = 0x131A,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | GlobalShutter | PreciseFrameRate,
   .resolutions = {{{2448, 2048, 69}, {1216, 1018, 69, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix9, {448, 256, 493}}},

  {.code = "Mdl39", .name = "Orvex M38", .pid = 0x140A,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Ddr | GlobalShutter | PreciseFrameRate | Heartbeat,
   .resolutions = {{{2448, 2048, 35}, {1216, 1018, 35, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix9, {448, 256, 493}}},

  {.code = "Mdl40", .name = "Orvex M38", .pid = 0x13D2,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{2448, 2048, 35}, {1216, 1018, 35, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix9, {448, 256, 493}}},

  {.code = "Mdl41", .name = "Orvex M41", .pid = 0x1351,
   .flags = kCamera | kTriggers | Mono | BinSkip | Usb30 | Temperature | Raw12 | Ddr | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}}, .stills = 3, .pixelSize = 2.74F,
   .maxSpeed = 9, .exposure = {30, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .skip = true},

  {.code = "Mdl42", .name = "Orvex M41", .pid = 0x1491,
   .flags = kCamera | kTriggers | Mono | BinSkip | Usb30 | Temperature | Raw12 | Ddr | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}}, .stills = 3, .pixelSize = 2.74F,
   .maxSpeed = 9, .exposure = {30, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .skip = true},

  {.code = "Mdl43", .name = "Orvex M43", .pid = 0x1353,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}}, .stills = 3, .pixelSize = 2.74F,
   .maxSpeed = 9, .exposure = {30, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix10, {592, 256, 497}}},

  {.code = "Mdl44", .name = "Orvex M43", .pid = 0x1493,
   .flags = kCamera | kTriggers | Usb30 | Temperature | Raw12 | Isp | Ddr | GlobalShutter | PreciseFrameRate |
            Heartbeat,
   .resolutions = {{{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}}, .stills = 3, .pixelSize = 2.74F,
   .maxSpeed = 9, .exposure = {30, 15 * kSecond, 2000}, .gainMax = 5000, .ioLines = 4,
   .color = {kBayerRggb, kMatrix10, {592, 256, 497}}},

  {.code = "Mdl45", .name = "Orvex M45", .pid = 0x1293,
   .flags = kCamera | kTriggers | Usb30 | Raw16 | Isp | Ddr | ConversionGain | PreciseFrameRate,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 3, .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {150, 15 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .color = {kBayerGbrg, kMatrix4, {544, 256, 426}}, .conversionGain = 1},

  {.code = "Mdl46", .name = "Orvex M45", .pid = 0x154C,
   .flags = kCamera | kTriggers | Usb30 | Raw16 | Isp | Ddr | ConversionGain | PreciseFrameRate | LowNoise |
            Heartbeat | Raw12Pack,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 3, .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {150, 15 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .color = {kBayerGbrg, kMatrix4, {544, 256, 426}}, .conversionGain = 1},

  {.code = "Mdl47", .name = "Orvex M47", .pid = 0x1316,
   .flags = kCamera | kTriggers | Mono | Usb30 | Raw16 | Ddr | ConversionGain | PreciseFrameRate,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 3, .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {150, 15 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .conversionGain = 1},

  {.code = "Mdl48", .name = "Orvex M47", .pid = 0x154A,
   .flags = kCamera | kTriggers | Mono | Usb30 | Raw16 | Ddr | ConversionGain | PreciseFrameRate | LowNoise |
            Heartbeat,
   .resolutions = {{{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}}, .stills = 3, .pixelSize = 3.76F,
   .maxSpeed = 9, .exposure = {150, 15 * kSecond, 10000}, .gainMax = 10000, .ioLines = 4,
   .conversionGain = 1},

  {.code = "Mdl49", .name = "Orvex M49", .pid = 0x15AC,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw16 | Ddr | Heartbeat | ListedAsCamera,
   .resolutions = {{{2048, 1, 24}}}, .pixelSize = 15,
   .maxSpeed = 2, .exposure = {1, 60 * kSecond, 10000}, .gainMax = 3200, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 61}, .pixelFormat = PixelFormat::Raw16},

  {.code = "Mdl50", .name = "Orvex M50", .pid = 0x1531,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | BlackLevel | Ddr | ConversionGain |
            GlobalShutter | PreciseFrameRate,
   .resolutions = {{{2560, 2048, 62}, {1280, 1024, 136, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 96, .target = 50}, .rois = 8, .blackLevel = 6},

  {.code = "Mdl51", .name = "Orvex M51", .pid = 0x155E,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | BlackLevel | Ddr | ConversionGain |
            GlobalShutter | PreciseFrameRate,
   .resolutions = {{{2048, 1536, 93}, {1024, 768, 176, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 96, .target = 50}, .rois = 8, .blackLevel = 6},

  {.code = "Mdl52", .name = "Orvex M52", .pid = 0x1332,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | TriggerSingle | Ddr | GlobalShutter,
   .resolutions = {{{1280, 1024, 71}, {640, 512, 135, 2}}}, .pixelSize = 5,
   .maxSpeed = 2, .exposure = {50, 60 * kSecond, 10000}, .gainMax = 1500,
   .cooler = {.fanSpeeds = 1, .voltage = 96, .target = 50}},

  {.code = "Mdl53", .name = "Orvex M52", .pid = 0x138A,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | LowNoise,
   .resolutions = {{{1280, 1024, 134}, {640, 512, 257, 2}}}, .pixelSize = 5,
   .maxSpeed = 9, .exposure = {3, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 96, .target = 50}, .rois = 8, .blackLevel = 3, .lowNoise = true},

  {.code = "Mdl54", .name = "Orvex M52", .pid = 0x1649,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | LowNoise,
   .resolutions = {{{1280, 1024, 125}, {640, 512, 257, 2}}}, .pixelSize = 5,
   .maxSpeed = 9, .exposure = {3, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 96, .target = 50}, .rois = 8, .blackLevel = 3, .lowNoise = true},

  {.code = "Mdl55", .name = "Orvex M55", .pid = 0x13BF,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | LowNoise,
   .resolutions = {{{640, 512, 258}, {320, 256, 486, 2}}}, .pixelSize = 5,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 96, .target = 50}, .rois = 8, .blackLevel = 3, .lowNoise = true},

  {.code = "Mdl56", .name = "Orvex M56", .pid = 0x1535,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | BlackLevel | Ddr | ConversionGain |
            GlobalShutter | PreciseFrameRate | Heartbeat,
   .resolutions = {{{2560, 2048, 63}, {1280, 1024, 136, 2}}}, .pixelSize = 3.45F,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 3,
   .rois = 8, .blackLevel = 6},

  {.code = "Mdl57", .name = "Orvex M57", .pid = 0x14E7,
   .flags = kCamera | kTriggers | Mono | Usb30 | Temperature | Raw12 | BlackLevel | Ddr | GlobalShutter |
            PreciseFrameRate | Heartbeat,
   .resolutions = {{{640, 512, 258}, {320, 256, 486, 2}}}, .pixelSize = 5,
   .maxSpeed = 9, .exposure = {15, 60 * kSecond, 10000}, .gainMax = 1500, .ioLines = 3,
   .rois = 8, .blackLevel = 3},

  {.code = "Mdl58", .name = "Orvex M58", .pid = 0x1527,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | Ddr | ConversionGain | Heat | LowNoise | Raw11,
            .hdrFormats = true,
   .resolutions = {{{2048, 2048, 43}, {1024, 1024, 43, 2}}}, .pixelSize = 6.5F,
   .maxSpeed = 3, .exposure = {4, 10 * kSecond, 10000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 60}, .heater = {.max = 4, .def = 4},
   .hdrMerge = {.k = 2359, .b = 2657, .threshold = 4000}},

  {.code = "Mdl59", .name = "Orvex M59", .pid = 0x15ED,
   .flags = kCamera | Raw12 | Isp | BlackLevel | Ddr | ConversionGain | Usb32,
   .resolutions = {{{3840, 2160, 90}, {1920, 1080, 60, 2}}}, .stills = 2, .pixelSize = 2.9F,
   .maxSpeed = 4, .exposure = {13, 15 * kSecond, 10000}, .gainMax = 5000,
   .color = {kBayerRggb, kMatrix6, {458, 256, 474}}, .autoExposureStep = 4, .conversionGain = 1},

  {.code = "Mdl60", .name = "Orvex M60", .pid = 0x1607,
   .flags = kCamera | Raw12 | Isp | BlackLevel | Ddr | Heartbeat | Usb32,
   .resolutions = {{{5472, 3648, 50}, {2736, 1824, 50, 2}, {1824, 1216, 120, 3}}}, .stills = 3, .pixelSize = 2.4F,
   .maxSpeed = 2, .exposure = {150, 15 * kSecond, 10000}, .gainMax = 2200,
   .color = {kBayerRggb, kMatrix11, {500, 256, 453}}, .autoExposureStep = 4},

  {.code = "Mdl61", .name = "Orvex M61", .pid = 0x1609,
   .flags = kCamera | kTriggers | Raw12 | Isp | BlackLevel | Ddr | PreciseFrameRate | Heartbeat | Usb32,
   .resolutions = {{{5280, 3956, 14}, {2640, 1978, 37, 2}, {1760, 1318, 110, 3}}}, .stills = 3, .pixelSize = 3.3F,
   .maxSpeed = 9, .exposure = {150, 15 * kSecond, 10000}, .gainMax = 2200, .ioLines = 4,
   .color = {kBayerRggb, kMatrix11, {500, 256, 453}}, .autoExposureStep = 4},

  {.code = "Mdl62", .name = "Orvex M62", .pid = 0x15E7,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | GlobalShutter | PreciseFrameRate |
            Raw12Pack,
   .resolutions = {{{640, 512, 117}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 350, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 80, .target = 0, .fanOffAtClose = false}, .pixelFormat = PixelFormat::Raw14,
   .antiShutter = true},

  {.code = "Mdl63", .name = "Orvex M63", .pid = 0x155A,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Raw12Pack | Qelvo,
   .resolutions = {{{640, 512, 724}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 40, .target = 0, .lowestTarget = -700, .fanOffAtClose = false},
   .pixelFormat = PixelFormat::Raw14, .conversionGain = 2, .cds = 7, .antiShutter = true},

  {.code = "Mdl64", .name = "Orvex M64", .pid = 0x1592,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Raw12Pack | Qelvo,
   .resolutions = {{{1280, 1024, 120}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 60, .target = 0, .fanOffAtClose = false}, .pixelFormat = PixelFormat::Raw14,
   .conversionGain = 2, .antiShutter = true},

  {.code = "Mdl65", .name = "Orvex M65", .pid = 0x15C8,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | ConversionGain | PreciseFrameRate |
            Raw12Pack | Qelvo,
   .resolutions = {{{640, 512, 303}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 100 * kSecond, 2000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 42, .target = 0, .lowestTarget = -800, .fanOffAtClose = false},
   .pixelFormat = PixelFormat::Raw14, .conversionGain = 2, .cds = 7, .antiShutter = true},

  {.code = "Mdl66", .name = "Orvex M66", .pid = 0x159E,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | Ddr | ConversionGain | PreciseFrameRate | Heat,
            .hdrFormats = true,
   .resolutions = {{{4096, 4096, 20}, {2048, 2048, 20}}}, .pixelSize = 6.5F,
   .maxSpeed = 9, .exposure = {12, 3600 * kSecond, 10000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 135}, .heater = {.max = 4, .def = 4},
   .hdrMerge = {.k = 2280, .b = 2687, .threshold = 3900}},

  {.code = "Mdl66", .variant = 2, .name = "Orvex M66G", .pid = 0x15A0,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | Ddr | ConversionGain | PreciseFrameRate |
            Heat, .hdrFormats = true,
   .resolutions = {{{4096, 4096, 20}, {2048, 2048, 20}}}, .pixelSize = 6.5F,
   .maxSpeed = 9, .exposure = {12, 3600 * kSecond, 10000}, .gainMax = 100,
   .cooler = {.fanSpeeds = 4, .voltage = 135}, .heater = {.max = 4, .def = 4},
   .hdrMerge = {.k = 2280, .b = 2687, .threshold = 3900}},

  {.code = "Mdl67", .name = "Orvex M67", .pid = 0x14FD,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw12 | Ddr | ConversionGain | PreciseFrameRate | Heat,
            .hdrFormats = true,
   .resolutions = {{{4096, 4096, 20}, {2048, 2048, 80}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {12, 3600 * kSecond, 10000}, .gainMax = 1650, .ioLines = 4,
   .cooler = {.fanSpeeds = 4, .voltage = 135}, .heater = {.max = 4, .def = 4},
   .hdrMerge = {.k = 1899, .b = 1285, .threshold = 3900}},

  {.code = "Mdl67", .variant = 2, .name = "Orvex M67G", .pid = 0x159A,
   .flags = kCamera | kCooled | Mono | Usb30 | Raw12 | TriggerSoftware | Ddr | ConversionGain | PreciseFrameRate |
            Heat, .hdrFormats = true,
   .resolutions = {{{4096, 4096, 20}, {2048, 2048, 80}}}, .pixelSize = 9,
   .maxSpeed = 9, .exposure = {12, 3600 * kSecond, 10000}, .gainMax = 1650,
   .cooler = {.fanSpeeds = 4, .voltage = 135}, .heater = {.max = 4, .def = 4},
   .hdrMerge = {.k = 1899, .b = 1285, .threshold = 3900}},

  {.code = "Mdl68", .name = "Orvex M68", .pid = 0x15CC,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Raw12Pack | Qelvo,
   .resolutions = {{{640, 512, 404}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 60, .target = 0, .fanOffAtClose = false},
   .voltageBias = {.min = 2800, .max = 3200, .def = 3000}, .pixelFormat = PixelFormat::Raw14, .conversionGain = 2, .cds = 7,
   .antiShutter = true},

  {.code = "Mdl69", .name = "Orvex M69", .pid = 0x161B,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | ConversionGain | GlobalShutter |
            PreciseFrameRate | Raw12Pack | Qelvo,
   .resolutions = {{{640, 512, 270}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 40, .target = -500, .lowestTarget = -700, .fanOffAtClose = false},
   .pixelFormat = PixelFormat::Raw14, .conversionGain = 2, .cds = 7, .antiShutter = true},

  {.code = "Mdl70", .name = "Orvex M70", .pid = 0x15F5,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | GlobalShutter | PreciseFrameRate |
            Raw12Pack,
   .resolutions = {{{640, 512, 230}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 350, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 80, .target = 10, .startsOn = false, .fanOffAtClose = false},
   .pixelFormat = PixelFormat::Raw14, .readout = 1, .antiShutter = true},

  {.code = "Mdl71", .name = "Orvex M63", .pid = 0x1627,
   .flags = kCamera | kCooled | kTriggers | Mono | Usb30 | Raw14 | Ddr | ConversionGain | PreciseFrameRate |
            Raw12Pack | Qelvo,
   .resolutions = {{{640, 512, 404}}}, .pixelSize = 15,
   .maxSpeed = 9, .exposure = {16, 50 * kSecond, 2000}, .gainMax = 100, .ioLines = 4,
   .cooler = {.fanSpeeds = 1, .voltage = 60, .target = 0, .fanOffAtClose = false}, .pixelFormat = PixelFormat::Raw14,
   .conversionGain = 2, .cds = 7, .antiShutter = true},
};
// clang-format on

static_assert(std::size(kAccessories) + 2 * std::size(kProducts) <= kMaxRegistrations);

}  // namespace

// Returns a view of the accessory table without copying it. The table is a constant at namespace
// scope, so the view, and pointers or references to its entries, stay valid for the whole run and
// nobody has to free them. The length comes from the array itself, so a new row shows up here
// without any other edit. Since the data is set at compile time and never written, the call may be
// made from several threads, or while other static objects are still being built.
std::span<const Accessory> Accessories() { return kAccessories; }

// Returns the camera rows under the same lifetime rules as Accessories(). To find a model, compare
// .pid, which differs in all 75 rows. The other labels repeat: "Orvex M04" covers Mdl04 to Mdl07,
// "Orvex M63" is both Mdl63 and Mdl71, and the codes Mdl23, Mdl34, Mdl66 and Mdl67 occur twice,
// told apart by .variant. A lookup by name or code alone that stops at the first hit can return
// the wrong limits. Each new row also adds two to the sum checked against kMaxRegistrations, so
// the build stops once the table outgrows it.
std::span<const Product> Products() { return kProducts; }

}  // namespace orvex
