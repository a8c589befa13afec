// The products that applications find in the model table, as they are sold. Each row is checked through the C API,
// together with the twin that the product gets for a slower port.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/utf.h"
#include "include/orvex/orvex.h"
#include "sdk/base/model.h"

namespace orvex {
namespace {

using Matrix = std::array<double, 9>;

// clang-format off
constexpr Matrix kMatrices[] = {
    {},
    {1.642039, -0.541390, -0.100649, -0.300427, 1.743467, -0.443041, 0.212152, -0.895449, 1.683297},
    {1.630083, -0.373563, -0.256521, -0.415672, 1.981955, -0.566283, 0.155009, -0.757281, 1.602272},
    {1.612665, -0.296923, -0.315742, -0.419163, 1.933209, -0.514046, 0.132316, -0.670960, 1.538644},
    {1.520098, -0.381791, -0.138307, -0.195978, 1.671810, -0.475831, 0.074224, -0.532917, 1.458693},
    {1.575507, -0.448450, -0.127056, -0.282863, 1.765960, -0.483097, 0.107493, -0.632901, 1.525408},
    {1.527978, -0.363361, -0.164617, -0.216553, 1.319565, -0.103012, 0.105034, -0.652000, 1.546966},
    {1.636978, -0.326912, -0.310066, -0.427237, 1.981837, -0.554600, 0.145297, -0.739285, 1.593988},
    {1.524979, -0.283296, -0.241683, -0.377614, 1.836539, -0.458925, 0.098343, -0.672711, 1.574368},
    {1.502132, -0.405212, -0.096920, -0.304040, 1.659722, -0.355681, 0.142064, -0.673373, 1.531308},
    {1.487655, -0.237005, -0.250651, -0.401775, 1.747072, -0.345297, 0.137823, -0.648191, 1.510368},
    {1.133467, -0.173158, 0.039691, -0.281638, 1.557558, -0.275919, 0.043433, -0.411026, 1.367593},
};
// clang-format on

/// Where a product differs from what nearly every product has.
struct Particulars {
  // Rows name these fields with designated initializers, which C++ accepts only in declaration
  // order, so moving a field breaks rows: Mdl12 sets heater, then defcg, then tecTargetDefault. A
  // field that a row leaves out is still checked, against the default given here. Changing a
  // default therefore changes what is expected of every product that doesn't name the field.
  uint16_t roin = 0;
  uint16_t blackLevel = 0;
  // A product without values of its own is held to K = 1, B = 0 and threshold 0. Mdl06, by
  // contrast, expects 2359, 2657 and 4000.
  std::array<uint16_t, 3> hdr{1, 0, 0};  ///< K, B and threshold.
  uint8_t deftec = 0;
  uint16_t deffanspeed = 0;
  // With 140 in Mdl09's row, a model whose minimum is 139 fails. A product whose three voltages
  // differ would need a wider field here and another check in ExpectProduct.
  uint16_t tecVoltage = 0;           ///< Default, minimum and maximum alike.
  // The maximum comes first: {4, 2} in Mdl12 means up to 4, with 2 as the default.
  std::array<uint16_t, 2> heater{};  ///< Maximum and default.
  // Also decides what is expected of the model's curve, which is set exactly for products with a
  // pattern. Rows such as Mdl25 write .bayer = 0 out, since leaving it away would mean kBayerNone.
  uint8_t bayer = kBayerNone;
  uint8_t defcg = 0;
  // Index 0 is the all-zero entry, so products without a matrix are checked too, for having none.
  // New matrices belong at the end of kMatrices, as inserting one would shift the indexes in the
  // rows. Products may share an entry, as Mdl18 and Mdl31 share 3.
  size_t matrix = 0;  ///< In kMatrices.
  // Three zeros unless set. Each row that sets them keeps 256 in the middle, as in {468, 256, 466}
  // of Mdl13.
  std::array<uint32_t, 3> wbGains{};
  int32_t tecTargetDefault = 100;
  // Only default and minimum vary between products; the maximum is 400 throughout and stands in
  // ExpectProduct. Mdl63 goes down to -700 and Mdl65 to -800.
  int32_t tecTargetMin = -500;
  // Signed, so that a negative value can mean "not given" while 0 stays usable as a speed. Mdl24
  // is the one row that sets it, to 2 with a highest speed of 4.
  int defspeed = -1;  ///< -1 for the highest speed.
  // Three rows override this, each with 4: Mdl59, Mdl60 and Mdl61, the same ones that carry the
  // USB 3.2 flag.
  uint32_t autoexpostep = 3;
  uint8_t defpixelformat = 0;
  // The default is 1 here and not 0, so a row that expects it off has to say so, as Mdl62 does.
  uint8_t fanOffAtClose = 1;
  uint8_t defAntiShutter = 0;
  uint8_t defCDS = 0;
  uint8_t deflownoise = 0;
  uint8_t defskip = 0;
  uint8_t defReadout = 0;
  // Mdl68 alone sets it, as {2800, 3200, 3000}, with the default last and between the other two.
  // The rest expect three zeros.
  std::array<uint16_t, 3> voltageBias{};  ///< Minimum, maximum and default.
  bool completedWithHdr = false;
};

// Sizes are written out and not worked out from the ratio, because they needn't match it. Mdl19's
// first size is 6224 wide and half of that is 3112, but its second size, with ratio 2, is 3104
// wide.
struct Resolution {
  uint32_t width;
  uint32_t height;
  // Two entries of one product may differ in this alone: Mdl21 lists 3104 by 2084 at both 14 and
  // 37.
  uint32_t frameRate;
  // Checked as the numerator of the model's ratio, over a denominator of 1. A smaller size doesn't
  // imply more than 1: Mdl15 lists 1600 by 1100 after 3200 by 2200 and leaves the ratio at 1,
  // while Mdl16 gives 2 for the same pair.
  uint32_t ratio = 1;
};

// One row stands for two registered models, and nearly all of it applies to both. The twin's name
// and flags aren't written down; the test derives them from the product's own.
struct Product {
  // Positions in the list that Orvex_all_Model() returns, so a model registered in the middle
  // moves every slot behind it. The twin isn't always the next slot: where a code has two
  // variants, both own models come first, as with Mdl23 at 48 and 49 and the twins at 50 and 51.
  std::array<size_t, 2> slots;  ///< Its own and its twin's.
  const char* code;
  // Tells products with the same code apart. Mdl34 occurs as 1 and 2, with the same name and sizes
  // but with other product ids and flags.
  uint16_t variant;
  // Not unique: Mdl04 to Mdl07 are all called Orvex M04, so a name can't be used to find a row or
  // a model.
  const char* name;
  // In the order of slots, the product's own id first. An id may stand in the table only once,
  // since Orvex_get_Model() returns a single model for it.
  std::array<uint16_t, 2> pids;
  uint64_t flags;
  uint32_t maxSpeed;
  std::vector<Resolution> resolutions;
  // Counted apart from the resolutions and not implied by them: Mdl01 has two sizes and 0 here,
  // Mdl04 has two sizes and 2.
  uint32_t stillCount;
  // Compared without tolerance, so it has to be exactly the number that the model holds.
  float pixelSize;
  uint32_t maxFanSpeed;
  uint32_t ioLineCount;
  int maxBitDepth;
  // The upper limit reaches 3600000000, which is beyond a signed 32-bit integer with its
  // 2147483647, so such a type must not be used for it.
  ExposureRange exposure;
  // Only the upper end, since the lower end and the default are 100 throughout. Where this is 100
  // as well, as for Mdl58, a single gain is left.
  uint16_t gainMax;
  Particulars other;
};

// clang-format off
const Product kProducts[] = {
    {{4, 5}, "Mdl01", 1, "Orvex M01", {0x14E9, 0x14EA}, 0x45083582459, 9, {{1280, 1024, 134}, {640, 512, 257, 2}}, 0, 5.0F, 0, 3, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 3}},
    {{6, 7}, "Mdl02", 1, "Orvex M02", {0x1562, 0x1563}, 0x20045087582459, 9, {{2048, 1536, 93}, {1024, 768, 176, 2}}, 0, 3.45F, 0, 3, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 6}},
    {{8, 9}, "Mdl03", 1, "Orvex M03", {0x1337, 0x1338}, 0x50887588459, 3, {{1280, 1024, 90}, {640, 512, 90, 2}}, 0, 9.76F, 0, 4, 16, {63, 60000000, 10000}, 1600, {.blackLevel = 1, .hdr = {4162, 3929, 3800}}},
    {{10, 11}, "Mdl04", 1, "Orvex M04", {0x133B, 0x133C}, 0x887188459, 3, {{2048, 2048, 34}, {1024, 1024, 34, 2}}, 2, 6.5F, 0, 4, 16, {12, 60000000, 10000}, 2100, {}},
    {{12, 13}, "Mdl05", 1, "Orvex M04", {0x1605, 0x1606}, 0x4887188459, 9, {{2048, 2048, 43}, {1024, 1024, 43, 2}}, 2, 6.5F, 0, 4, 16, {12, 60000000, 10000}, 2100, {}},
    {{14, 15}, "Mdl06", 1, "Orvex M04", {0x149F, 0x14A0}, 0x80014087182459, 9, {{2048, 2048, 43}, {1024, 1024, 43, 2}}, 0, 6.5F, 0, 4, 16, {12, 300000000, 10000}, 2100, {.hdr = {2359, 2657, 4000}, .completedWithHdr = true}},
    {{16, 17}, "Mdl07", 1, "Orvex M04", {0x1629, 0x162A}, 0x80014087182459, 9, {{2048, 2048, 43}}, 0, 6.5F, 0, 4, 16, {12, 300000000, 10000}, 2100, {.hdr = {2359, 2657, 4000}, .completedWithHdr = true}},
    {{18, 19}, "Mdl08", 1, "Orvex M08", {0x1341, 0x1342}, 0x20087182059, 3, {{2048, 2048, 44}, {1024, 1024, 44, 2}}, 0, 11.0F, 0, 4, 12, {21, 60000000, 10000}, 800, {}},
    {{20, 21}, "Mdl09", 1, "Orvex M09", {0x12F2, 0x12F3}, 0x80871B24D9, 3, {{2048, 2048, 44}, {1024, 1024, 44, 2}}, 0, 11.0F, 4, 4, 12, {50, 3600000000, 10000}, 800, {.deftec = 1, .deffanspeed = 4, .tecVoltage = 140, .heater = {4, 4}}},
    {{22, 23}, "Mdl10", 1, "Orvex M09", {0x13D8, 0x13D9}, 0x88871B84D9, 3, {{2048, 2048, 22}, {1024, 1024, 22, 2}}, 0, 11.0F, 4, 4, 16, {12, 3600000000, 10000}, 800, {.deftec = 1, .deffanspeed = 4, .tecVoltage = 140, .heater = {4, 4}}},
    {{24, 25}, "Mdl11", 1, "Orvex M11", {0x124F, 0x1250}, 0x10870B24D9, 2, {{1600, 1100, 94}}, 0, 9.0F, 1, 0, 12, {15, 1000000000, 10000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .defcg = 1}},
    {{26, 27}, "Mdl12", 1, "Orvex M11", {0x14F3, 0x14F4}, 0x4D0874B24D9, 9, {{1600, 1100, 98}}, 0, 9.0F, 1, 0, 12, {6, 3600000000, 2000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .heater = {4, 2}, .defcg = 1, .tecTargetDefault = 200}},
    {{28, 29}, "Mdl13", 1, "Orvex M13", {0x124B, 0x124C}, 0x10870B24C9, 2, {{1600, 1100, 47}}, 0, 9.0F, 1, 0, 12, {41, 1000000000, 10000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .bayer = 1, .defcg = 1, .matrix = 1, .wbGains = {468, 256, 466}}},
    {{30, 31}, "Mdl14", 1, "Orvex M13", {0x14F1, 0x14F2}, 0x4D0870F24C9, 9, {{1600, 1100, 98}}, 0, 9.0F, 1, 0, 12, {6, 3600000000, 2000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .heater = {4, 2}, .bayer = 1, .defcg = 1, .matrix = 1, .wbGains = {468, 256, 466}, .tecTargetDefault = 200}},
    {{32, 33}, "Mdl15", 1, "Orvex M15", {0x1247, 0x1248}, 0x10872B24D9, 2, {{3200, 2200, 51}, {1600, 1100, 133}}, 2, 4.5F, 1, 0, 12, {15, 1000000000, 10000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .defcg = 1}},
    {{34, 35}, "Mdl16", 1, "Orvex M15", {0x13E6, 0x13E7}, 0x4D0870B24D9, 9, {{3200, 2200, 51}, {1600, 1100, 133, 2}}, 2, 4.5F, 1, 0, 12, {6, 3600000000, 2000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .heater = {4, 2}, .defcg = 1, .tecTargetDefault = 200}},
    {{36, 37}, "Mdl17", 1, "Orvex M17", {0x1243, 0x1244}, 0x10872B24C9, 2, {{3200, 2200, 12}, {1600, 1100, 33}}, 2, 4.5F, 1, 0, 12, {41, 1000000000, 10000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .bayer = 1, .defcg = 1, .matrix = 2, .wbGains = {479, 256, 474}}},
    {{38, 39}, "Mdl18", 1, "Orvex M17", {0x13E4, 0x13E5}, 0x4D0870F24C9, 9, {{3200, 2200, 51}, {1600, 1100, 133, 2}}, 2, 4.5F, 1, 0, 12, {6, 3600000000, 2000}, 25000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .heater = {4, 2}, .bayer = 1, .defcg = 1, .matrix = 3, .wbGains = {457, 256, 482}, .tecTargetDefault = 200}},
    {{40, 41}, "Mdl19", 1, "Orvex M19", {0x1410, 0x1411}, 0x5C0875F84C9, 9, {{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 3, 3.76F, 1, 4, 16, {100, 3600000000, 10000}, 10000, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .heater = {4, 2}, .bayer = 1, .defcg = 1, .matrix = 4, .wbGains = {544, 256, 426}, .tecTargetDefault = 200}},
    {{42, 43}, "Mdl20", 1, "Orvex M20", {0x1412, 0x1413}, 0x5C0875B84D9, 9, {{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 3, 3.76F, 1, 4, 16, {100, 3600000000, 10000}, 10000, {.blackLevel = 3, .deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .heater = {4, 2}, .defcg = 1, .tecTargetDefault = 200}},
    {{44, 45}, "Mdl21", 1, "Orvex M20", {0x1617, 0x1618}, 0x5C0875B84D9, 9, {{6224, 4168, 14}, {3104, 2084, 14, 2}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 4, 3.76F, 4, 4, 16, {100, 3600000000, 10000}, 10000, {.blackLevel = 3, .deftec = 1, .deffanspeed = 4, .tecVoltage = 61, .heater = {4, 2}, .defcg = 1, .tecTargetDefault = 200}},
    {{46, 47}, "Mdl22", 1, "Orvex M22", {0x1217, 0x1218}, 0x83441049, 2, {{3072, 2048, 59}, {1536, 1024, 59, 2}}, 2, 2.4F, 0, 0, 10, {8, 15000000, 10000}, 5000, {.bayer = 1, .matrix = 5, .wbGains = {516, 256, 418}}},
    {{48, 50}, "Mdl23", 1, "Orvex M22", {0x134B, 0x134C}, 0x4083441049, 9, {{3072, 2048, 60}, {1536, 1024, 60, 2}}, 2, 2.4F, 0, 0, 10, {8, 15000000, 10000}, 5000, {.bayer = 1, .matrix = 5, .wbGains = {516, 256, 418}}},
    {{49, 51}, "Mdl23", 2, "Orvex M22", {0x15D5, 0x15D6}, 0x40C3441049, 9, {{3072, 2048, 60}, {1536, 1024, 60, 2}}, 2, 2.4F, 0, 0, 10, {8, 15000000, 10000}, 5000, {.bayer = 1, .matrix = 5, .wbGains = {516, 256, 418}}},
    {{52, 53}, "Mdl24", 1, "Orvex M24", {0x1388, 0x1389}, 0x85442449, 4, {{3840, 2160, 45}, {1920, 1080, 60, 2}}, 2, 2.9F, 0, 0, 12, {13, 15000000, 10000}, 5000, {.bayer = 1, .defcg = 1, .matrix = 6, .wbGains = {458, 256, 474}, .defspeed = 2}},
    {{54, 55}, "Mdl25", 1, "Orvex M25", {0x1288, 0x1289}, 0x450831C2449, 9, {{1600, 1100, 98}}, 0, 9.0F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.bayer = 0, .matrix = 7, .wbGains = {465, 256, 498}}},
    {{56, 57}, "Mdl26", 1, "Orvex M25", {0x1402, 0x1403}, 0x450871C2449, 9, {{1600, 1100, 98}}, 0, 9.0F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.bayer = 0, .defcg = 1, .matrix = 7, .wbGains = {465, 256, 498}}},
    {{58, 59}, "Mdl27", 1, "Orvex M25", {0x148D, 0x148E}, 0x450871C2449, 9, {{1600, 1100, 98}}, 0, 9.0F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.bayer = 1, .defcg = 1, .matrix = 7, .wbGains = {465, 256, 498}}},
    {{60, 61}, "Mdl28", 1, "Orvex M28", {0x128A, 0x128B}, 0x45083182459, 9, {{1600, 1100, 98}}, 0, 9.0F, 0, 4, 12, {6, 15000000, 2000}, 5000, {}},
    {{62, 63}, "Mdl29", 1, "Orvex M28", {0x1404, 0x1405}, 0x45087182459, 9, {{1600, 1100, 98}}, 0, 9.0F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.defcg = 1}},
    {{64, 65}, "Mdl30", 1, "Orvex M28", {0x148F, 0x1490}, 0x45087182459, 9, {{1600, 1100, 98}}, 0, 9.0F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.defcg = 1}},
    {{66, 67}, "Mdl31", 1, "Orvex M31", {0x1284, 0x1285}, 0x450831C2449, 9, {{3200, 2200, 51}, {1584, 1100, 51, 2}}, 0, 4.5F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.bayer = 1, .matrix = 3, .wbGains = {457, 256, 482}}},
    {{68, 69}, "Mdl32", 1, "Orvex M31", {0x1489, 0x148A}, 0x450871C2449, 9, {{3200, 2200, 51}, {1584, 1100, 51, 2}}, 0, 4.5F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.bayer = 1, .defcg = 1, .matrix = 3, .wbGains = {457, 256, 482}}},
    {{70, 71}, "Mdl33", 1, "Orvex M33", {0x1286, 0x1287}, 0x45083182459, 9, {{3200, 2200, 51}, {1584, 1100, 51, 2}}, 0, 4.5F, 0, 4, 12, {6, 15000000, 2000}, 5000, {}},
    {{72, 74}, "Mdl34", 1, "Orvex M33", {0x148B, 0x148C}, 0x45087182459, 9, {{3200, 2200, 51}, {1584, 1100, 51, 2}}, 0, 4.5F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.defcg = 1}},
    {{73, 75}, "Mdl34", 2, "Orvex M33", {0x162F, 0x1630}, 0x45087183459, 9, {{3200, 2200, 51}, {1584, 1100, 51, 2}}, 0, 4.5F, 0, 4, 12, {6, 15000000, 2000}, 5000, {.defcg = 1}},
    {{76, 77}, "Mdl35", 1, "Orvex M35", {0x14CE, 0x14CF}, 0x450835C2449, 9, {{4096, 3000, 28}, {2048, 1500, 100, 2}, {1024, 750, 100, 4}}, 3, 3.45F, 0, 4, 12, {30, 15000000, 10000}, 5000, {.bayer = 1, .matrix = 8, .wbGains = {468, 256, 490}}},
    {{78, 79}, "Mdl36", 1, "Orvex M36", {0x15F9, 0x15FA}, 0x450835C2449, 9, {{4096, 6000, 14}, {4096, 3000, 28}, {2048, 1500, 100, 2}, {1024, 750, 100, 4}}, 4, 3.45F, 0, 4, 12, {30, 15000000, 10000}, 5000, {.blackLevel = 4, .bayer = 1, .matrix = 8, .wbGains = {468, 256, 490}}},
    {{80, 81}, "Mdl37", 1, "Orvex M37", {0x13D4, 0x13D5}, 0x45083182459, 9, {{2448, 2048, 35}, {1216, 1018, 35, 2}}, 0, 3.45F, 0, 4, 12, {15, 15000000, 2000}, 5000, {}},
    {{82, 83}, "Mdl38", 1, "Orvex M38", {0x131A, 0x131B}, 0x50831C2449, 9, {{2448, 2048, 69}, {1216, 1018, 69, 2}}, 0, 3.45F, 0, 4, 12, {15, 15000000, 2000}, 5000, {.bayer = 1, .matrix = 9, .wbGains = {448, 256, 493}}},
    {{84, 85}, "Mdl39", 1, "Orvex M38", {0x140A, 0x140B}, 0x45083182449, 9, {{2448, 2048, 35}, {1216, 1018, 35, 2}}, 0, 3.45F, 0, 4, 12, {15, 15000000, 2000}, 5000, {.bayer = 1, .matrix = 9, .wbGains = {448, 256, 493}}},
    {{86, 87}, "Mdl40", 1, "Orvex M38", {0x13D2, 0x13D3}, 0x450831C2449, 9, {{2448, 2048, 35}, {1216, 1018, 35, 2}}, 0, 3.45F, 0, 4, 12, {15, 15000000, 2000}, 5000, {.bayer = 1, .matrix = 9, .wbGains = {448, 256, 493}}},
    {{88, 89}, "Mdl41", 1, "Orvex M41", {0x1351, 0x1352}, 0x45083182479, 9, {{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}, 3, 2.74F, 0, 4, 12, {30, 15000000, 2000}, 5000, {.defskip = 1}},
    {{90, 91}, "Mdl42", 1, "Orvex M41", {0x1491, 0x1492}, 0x45083182479, 9, {{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}, 3, 2.74F, 0, 4, 12, {30, 15000000, 2000}, 5000, {.defskip = 1}},
    {{92, 93}, "Mdl43", 1, "Orvex M43", {0x1353, 0x1354}, 0x450831C2449, 9, {{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}, 3, 2.74F, 0, 4, 12, {30, 15000000, 2000}, 5000, {.bayer = 1, .matrix = 10, .wbGains = {592, 256, 497}}},
    {{94, 95}, "Mdl44", 1, "Orvex M43", {0x1493, 0x1494}, 0x450831C2449, 9, {{4496, 4496, 17}, {2240, 2240, 17, 2}, {1120, 1120, 17, 4}}, 3, 2.74F, 0, 4, 12, {30, 15000000, 2000}, 5000, {.bayer = 1, .matrix = 10, .wbGains = {592, 256, 497}}},
    {{96, 97}, "Mdl45", 1, "Orvex M45", {0x1293, 0x1294}, 0x40871C8049, 9, {{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 3, 3.76F, 0, 4, 16, {150, 15000000, 10000}, 10000, {.bayer = 0, .defcg = 1, .matrix = 4, .wbGains = {544, 256, 426}}},
    {{98, 99}, "Mdl46", 1, "Orvex M45", {0x154C, 0x154D}, 0x200540871C8049, 9, {{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 3, 3.76F, 0, 4, 16, {150, 15000000, 10000}, 10000, {.bayer = 0, .defcg = 1, .matrix = 4, .wbGains = {544, 256, 426}}},
    {{100, 101}, "Mdl47", 1, "Orvex M47", {0x1316, 0x1317}, 0x4087188059, 9, {{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 3, 3.76F, 0, 4, 16, {150, 15000000, 10000}, 10000, {.defcg = 1}},
    {{102, 103}, "Mdl48", 1, "Orvex M47", {0x154A, 0x154B}, 0x54087188059, 9, {{6224, 4168, 14}, {3104, 2084, 37, 2}, {2064, 1386, 110, 3}}, 3, 3.76F, 0, 4, 16, {150, 15000000, 10000}, 10000, {.defcg = 1}},
    {{104, 105}, "Mdl49", 1, "Orvex M49", {0x15AC, 0x15AD}, 0x10000400831B84D9, 2, {{2048, 1, 24}}, 0, 15.0F, 1, 4, 16, {1, 60000000, 10000}, 3200, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 61, .defpixelformat = 4}},
    {{106, 107}, "Mdl50", 1, "Orvex M50", {0x1531, 0x1532}, 0x50875B24D9, 9, {{2560, 2048, 62}, {1280, 1024, 136, 2}}, 0, 3.45F, 1, 4, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 6, .deftec = 1, .deffanspeed = 1, .tecVoltage = 96, .tecTargetDefault = 50}},
    {{108, 109}, "Mdl51", 1, "Orvex M51", {0x155E, 0x155F}, 0x50875B24D9, 9, {{2048, 1536, 93}, {1024, 768, 176, 2}}, 0, 3.45F, 1, 4, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 6, .deftec = 1, .deffanspeed = 1, .tecVoltage = 96, .tecTargetDefault = 50}},
    {{110, 111}, "Mdl52", 1, "Orvex M52", {0x1332, 0x1333}, 0x10832B24D9, 2, {{1280, 1024, 71}, {640, 512, 135, 2}}, 0, 5.0F, 1, 0, 12, {50, 60000000, 10000}, 1500, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 96, .tecTargetDefault = 50}},
    {{112, 113}, "Mdl53", 1, "Orvex M52", {0x138A, 0x138B}, 0x150835B24D9, 9, {{1280, 1024, 134}, {640, 512, 257, 2}}, 0, 5.0F, 1, 4, 12, {3, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 3, .deftec = 1, .deffanspeed = 1, .tecVoltage = 96, .tecTargetDefault = 50, .deflownoise = 1}},
    {{114, 115}, "Mdl54", 1, "Orvex M52", {0x1649, 0x164A}, 0x150835B24D9, 9, {{1280, 1024, 125}, {640, 512, 257, 2}}, 0, 5.0F, 1, 4, 12, {3, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 3, .deftec = 1, .deffanspeed = 1, .tecVoltage = 96, .tecTargetDefault = 50, .deflownoise = 1}},
    {{116, 117}, "Mdl55", 1, "Orvex M55", {0x13BF, 0x13C0}, 0x150835B24D9, 9, {{640, 512, 258}, {320, 256, 486, 2}}, 0, 5.0F, 1, 4, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 3, .deftec = 1, .deffanspeed = 1, .tecVoltage = 96, .tecTargetDefault = 50, .deflownoise = 1}},
    {{118, 119}, "Mdl56", 1, "Orvex M56", {0x1535, 0x1536}, 0x45087582459, 9, {{2560, 2048, 63}, {1280, 1024, 136, 2}}, 0, 3.45F, 0, 3, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 6}},
    {{120, 121}, "Mdl57", 1, "Orvex M57", {0x14E7, 0x14E8}, 0x45083582459, 9, {{640, 512, 258}, {320, 256, 486, 2}}, 0, 5.0F, 0, 3, 12, {15, 60000000, 10000}, 1500, {.roin = 8, .blackLevel = 3}},
    {{122, 123}, "Mdl58", 1, "Orvex M58", {0x1527, 0x1528}, 0x800180871B24D9, 3, {{2048, 2048, 43}, {1024, 1024, 43, 2}}, 0, 6.5F, 4, 4, 16, {4, 10000000, 10000}, 100, {.hdr = {2359, 2657, 4000}, .deftec = 1, .deffanspeed = 4, .tecVoltage = 60, .heater = {4, 4}, .completedWithHdr = true}},
    {{124, 125}, "Mdl59", 1, "Orvex M59", {0x15ED, 0x15EE}, 0x400000087442009, 4, {{3840, 2160, 90}, {1920, 1080, 60, 2}}, 2, 2.9F, 0, 0, 12, {13, 15000000, 10000}, 5000, {.bayer = 1, .defcg = 1, .matrix = 6, .wbGains = {458, 256, 474}, .autoexpostep = 4}},
    {{126, 127}, "Mdl60", 1, "Orvex M60", {0x1607, 0x1608}, 0x400040083442009, 2, {{5472, 3648, 50}, {2736, 1824, 50, 2}, {1824, 1216, 120, 3}}, 3, 2.4F, 0, 0, 12, {150, 15000000, 10000}, 2200, {.bayer = 1, .matrix = 11, .wbGains = {500, 256, 453}, .autoexpostep = 4}},
    {{128, 129}, "Mdl61", 1, "Orvex M61", {0x1609, 0x160A}, 0x4000440835C2009, 9, {{5280, 3956, 14}, {2640, 1978, 37, 2}, {1760, 1318, 110, 3}}, 3, 3.3F, 0, 4, 12, {150, 15000000, 10000}, 2200, {.bayer = 1, .matrix = 11, .wbGains = {500, 256, 453}, .autoexpostep = 4}},
    {{130, 131}, "Mdl62", 1, "Orvex M62", {0x15E7, 0x15E8}, 0x200050831B44D9, 9, {{640, 512, 117}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 350, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 80, .tecTargetDefault = 0, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1}},
    {{132, 133}, "Mdl63", 1, "Orvex M63", {0x155A, 0x155B}, 0x1200050871B44D9, 9, {{640, 512, 724}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 100, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 40, .defcg = 2, .tecTargetDefault = 0, .tecTargetMin = -700, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1, .defCDS = 7}},
    {{134, 135}, "Mdl64", 1, "Orvex M64", {0x1592, 0x1593}, 0x1200050871B44D9, 9, {{1280, 1024, 120}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 100, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 60, .defcg = 2, .tecTargetDefault = 0, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1}},
    {{136, 137}, "Mdl65", 1, "Orvex M65", {0x15C8, 0x15C9}, 0x1200040871B44D9, 9, {{640, 512, 303}}, 0, 15.0F, 4, 4, 14, {16, 100000000, 2000}, 100, {.deftec = 1, .deffanspeed = 4, .tecVoltage = 42, .defcg = 2, .tecTargetDefault = 0, .tecTargetMin = -800, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1, .defCDS = 7}},
    {{138, 140}, "Mdl66", 1, "Orvex M66", {0x159E, 0x159F}, 0xC0871B24D9, 9, {{4096, 4096, 20}, {2048, 2048, 20}}, 0, 6.5F, 4, 4, 16, {12, 3600000000, 10000}, 100, {.hdr = {2280, 2687, 3900}, .deftec = 1, .deffanspeed = 4, .tecVoltage = 135, .heater = {4, 4}, .completedWithHdr = true}},
    {{139, 141}, "Mdl66", 2, "Orvex M66G", {0x15A0, 0x15A1}, 0xC0870B24D9, 9, {{4096, 4096, 20}, {2048, 2048, 20}}, 0, 6.5F, 4, 0, 16, {12, 3600000000, 10000}, 100, {.hdr = {2280, 2687, 3900}, .deftec = 1, .deffanspeed = 4, .tecVoltage = 135, .heater = {4, 4}, .completedWithHdr = true}},
    {{142, 144}, "Mdl67", 1, "Orvex M67", {0x14FD, 0x14FE}, 0xC0871B24D9, 9, {{4096, 4096, 20}, {2048, 2048, 80}}, 0, 9.0F, 4, 4, 16, {12, 3600000000, 10000}, 1650, {.hdr = {1899, 1285, 3900}, .deftec = 1, .deffanspeed = 4, .tecVoltage = 135, .heater = {4, 4}, .completedWithHdr = true}},
    {{143, 145}, "Mdl67", 2, "Orvex M67G", {0x159A, 0x159B}, 0xC0870B24D9, 9, {{4096, 4096, 20}, {2048, 2048, 80}}, 0, 9.0F, 4, 0, 16, {12, 3600000000, 10000}, 1650, {.hdr = {1899, 1285, 3900}, .deftec = 1, .deffanspeed = 4, .tecVoltage = 135, .heater = {4, 4}, .completedWithHdr = true}},
    {{146, 147}, "Mdl68", 1, "Orvex M68", {0x15CC, 0x15CD}, 0x1200050871B44D9, 9, {{640, 512, 404}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 100, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 60, .defcg = 2, .tecTargetDefault = 0, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1, .defCDS = 7, .voltageBias = {2800, 3200, 3000}}},
    {{148, 149}, "Mdl69", 1, "Orvex M69", {0x161B, 0x161C}, 0x1200050871B44D9, 9, {{640, 512, 270}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 100, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 40, .defcg = 2, .tecTargetDefault = -500, .tecTargetMin = -700, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1, .defCDS = 7}},
    {{150, 151}, "Mdl70", 1, "Orvex M70", {0x15F5, 0x15F6}, 0x200050831B44D9, 9, {{640, 512, 230}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 350, {.deffanspeed = 1, .tecVoltage = 80, .tecTargetDefault = 10, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1, .defReadout = 1}},
    {{152, 153}, "Mdl71", 1, "Orvex M63", {0x1627, 0x1628}, 0x1200040871B44D9, 9, {{640, 512, 404}}, 0, 15.0F, 1, 4, 14, {16, 50000000, 2000}, 100, {.deftec = 1, .deffanspeed = 1, .tecVoltage = 60, .defcg = 2, .tecTargetDefault = 0, .defpixelformat = 3, .fanOffAtClose = 0, .defAntiShutter = 1, .defCDS = 7}},
};
// clang-format on

constexpr uint64_t kUsb30 = 1ULL << 6;
// Takes the place of kUsb30 in a twin's flags. No row has it set, as rows give the flags of the
// product itself.
constexpr uint64_t kUsb30OverUsb20 = 1ULL << 8;
constexpr uint64_t kUsb32 = 1ULL << 58;
// The bit right above kUsb32, so Mdl59's twin is expected with 0x800000087442009 where the product
// has 0x400000087442009.
constexpr uint64_t kUsb32OverUsb30 = 1ULL << 59;

// The C API lists pointers to its public record, and Model::Of leads from there to the internal
// model. Slots 0 to 153 can be asked for; entry 154 is the null that ends the list and must not be
// dereferenced.
const Model& Slot(size_t slot) { return Model::Of(*Orvex_all_Model()[slot]); }

// Checks what a product and its twin have in common and is called for both. It must not compare
// slot, name, ids, flags or block size, in which the two may differ; the caller does that. It
// returns void because ASSERT_EQ leaves the function with a plain return.
void ExpectProduct(const Model& model, const Product& product) {
  // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
  EXPECT_STREQ(model.modelCode, product.code);
  EXPECT_EQ(model.variant, product.variant);
  EXPECT_EQ(model.maxSpeed, product.maxSpeed);
  // Has to end the function on failure: the loop reads as many entries as the row has, and a model
  // with fewer would be read past its end. Only this call is cut short, so the other rows are
  // still checked.
  ASSERT_EQ(model.previewCount, product.resolutions.size());
  for (size_t i = 0; i < product.resolutions.size(); ++i) {
    const Resolution& expected = product.resolutions[i];
    const ResolutionRecord& record = model.resolutionTable[i];
    // Tuples put all five numbers into one failure message, followed by the index. For Mdl01's
    // second size they are 640, 512, 257, 2 and 1.
    EXPECT_EQ(std::tuple(record.width, record.height, record.frameRate, record.numerator, record.denominator),
              std::tuple(expected.width, expected.height, expected.frameRate, expected.ratio, 1U))
        << i;
    // The model holds the sizes a second time, apart from the table with rates and ratios, and
    // both places must agree with the row.
    EXPECT_EQ(std::tuple(model.resolutions[i].width, model.resolutions[i].height),
              std::tuple(expected.width, expected.height));
  }
  EXPECT_EQ(model.stillCount, product.stillCount);
  // One number is compared with both directions, so each product is expected to have square
  // pixels.
  EXPECT_EQ(model.pixelSizeX, product.pixelSize);
  EXPECT_EQ(model.pixelSizeY, product.pixelSize);
  EXPECT_EQ(model.maxFanSpeed, product.maxFanSpeed);
  EXPECT_EQ(model.ioLineCount, product.ioLineCount);
  EXPECT_EQ(model.maxBitDepth, product.maxBitDepth);
  EXPECT_EQ(std::tuple(model.expoMin, model.expoMax, model.expoDefault),
            std::tuple(product.exposure.min, product.exposure.max, product.exposure.def));
  EXPECT_EQ(std::tuple(model.gainMin, model.gainMax, model.gainDefault), std::tuple(100, product.gainMax, 100));

  const Particulars& other = product.other;
  EXPECT_EQ(model.roin, other.roin);
  EXPECT_EQ(model.blackLevel, other.blackLevel);
  // The extra parentheses are needed: braces don't group for the preprocessor, which would split
  // the macro's argument at the commas. The three members also have to share one type, or
  // std::array couldn't deduce it.
  EXPECT_EQ((std::array{model.hdrK, model.hdrB, model.hdrThreshold}), other.hdr);
  EXPECT_EQ(model.deftec, other.deftec);
  EXPECT_EQ(model.deffanspeed, other.deffanspeed);
  EXPECT_EQ((std::array{model.tecVoltageDefault, model.tecVoltageMin, model.tecVoltageMax}),
            (std::array<uint16_t, 3>{other.tecVoltage, other.tecVoltage, other.tecVoltage}));
  EXPECT_EQ((std::array{model.heatMax, model.heatDefault}), other.heater);
  EXPECT_EQ(model.bayer, other.bayer);
  // Not part of a row, as it follows from the pattern: Mdl13 has one and must have the curve,
  // Mdl01 has none and must not.
  EXPECT_EQ(model.curve, other.bayer != kBayerNone);
  EXPECT_EQ(model.defcg, other.defcg);
  // Nine doubles compared exactly, so the model has to hold the very values of the row's matrix,
  // not rounded or recalculated ones.
  EXPECT_EQ(model.colorMatrix, kMatrices[other.matrix]);
  EXPECT_EQ(model.wbGains, other.wbGains);
  EXPECT_EQ(std::tuple(model.tecTargetDefault, model.tecTargetMin, model.tecTargetMax),
            std::tuple(other.tecTargetDefault, other.tecTargetMin, 400));
  // The sign is tested before the cast, since -1 as uint32_t would be 4294967295. Mdl01 leaves it
  // at -1 and expects its highest speed, 9; Mdl24 expects 2 and not its 4.
  EXPECT_EQ(model.defspeed, other.defspeed < 0 ? product.maxSpeed : static_cast<uint32_t>(other.defspeed));
  EXPECT_EQ(model.autoexpostep, other.autoexpostep);
  EXPECT_EQ(model.defpixelformat, other.defpixelformat);
  EXPECT_EQ(model.fanOffAtClose, other.fanOffAtClose);
  EXPECT_EQ(model.defAntiShutter, other.defAntiShutter);
  EXPECT_EQ(model.defCDS, other.defCDS);
  EXPECT_EQ(model.deflownoise, other.deflownoise);
  EXPECT_EQ(model.defskip, other.defskip);
  EXPECT_EQ(model.defReadout, other.defReadout);
  EXPECT_EQ((std::array{model.voltageBiasMin, model.voltageBiasMax, model.voltageBiasDefault}), other.voltageBias);

  // What no product sets.
  EXPECT_EQ(std::tuple(model.stillTable, model.exposureTable, model.stillnum, model.lowpowertime, model.defres),
            std::tuple(nullptr, nullptr, 0U, 0U, 0));
  // These values are the same for each product, so they stand here and not in the rows. If a
  // product comes to differ in one, it can move to Particulars with the present value as the
  // default, which leaves the existing rows as they are.
  EXPECT_EQ(std::tuple(model.defBlacklevelAuto, model.precisePercent, model.maxCDS, model.fieldCount),
            std::tuple(1, 90, 15, 1));
  EXPECT_EQ(std::tuple(model.usmScale, model.denoiseScale, model.lightSourceMax), std::tuple(500, 100, 0));
  EXPECT_EQ(model.triggerTimeout, (std::array<uint16_t, 3>{102, 4000, 8000}));
  // Follows from the number of sizes and one flag. Three sizes give 3, or 2 * 3 - 1 = 5 with
  // BinSkip: one for the first size and two for each of the others. A single size gives 1 either
  // way.
  EXPECT_EQ(model.defectnum, model.Has(ModelFlag::BinSkip) ? 2 * model.previewCount - 1 : model.previewCount);
}

// Looks at the table from both sides: each row must find its two models, and at the end only the
// accessories may be left without a row.
TEST(RegisteredModels, EveryProductAndItsTwinAreRegisteredAsSold) {
  // One entry for each slot: 75 rows with two slots make 150, and four accessories come on top. A
  // new product raises this by two, together with the 154 in the test below. The index isn't
  // checked, so a slot beyond the size would write out of bounds.
  std::vector<bool> seen(154);
  for (const Product& product : kProducts) {
    // Names the row in each failure below, which matters because messages from ExpectProduct point
    // at its own lines, the same for all rows. The number is the product's slot, also while its
    // twin is checked.
    SCOPED_TRACE(product.slots[0]);
    // A row has one of the two fast bits: the three products with the USB 3.2 bit don't have the
    // USB 3.0 one. The choice made here also settles the twin's slow bit and the suffix of its
    // name.
    const uint64_t fast = product.flags & kUsb32 ? kUsb32 : kUsb30;
    const uint64_t slow = fast == kUsb32 ? kUsb32OverUsb30 : kUsb30OverUsb20;
    // The suffix names the slower port and follows without a space: Orvex M01(USB2.0), but Orvex
    // M59(USB3.0).
    const std::string twinName = std::string(product.name) + (fast == kUsb32 ? "(USB3.0)" : "(USB2.0)");
    const Model& own = Slot(product.slots[0]);
    const Model& twin = Slot(product.slots[1]);

    EXPECT_EQ(ToUtf8(own.name), product.name);
    EXPECT_EQ(ToUtf8(twin.name), twinName);
    EXPECT_EQ(own.flags, product.flags);
    // One bit is exchanged and the rest stays. Mdl01's 0x45083582459 loses 0x40, gains 0x100 and
    // becomes 0x45083582519.
    EXPECT_EQ(twin.flags, (product.flags & ~fast) | slow);
    // The legacy record keeps the low 32 bits only, so 0x45083582459 becomes 0x83582459. Flags
    // above them, kUsb32 among them, can't be read from it.
    EXPECT_EQ(own.legacy.flags, static_cast<uint32_t>(product.flags));
    // Both conditions count. Mdl55 has the USB 3.0 bit but is only 640 wide and gets the small
    // block; Mdl59 is 3840 wide but has the USB 3.2 bit instead, and gets the small one too.
    const bool largeBlock = (product.flags & kUsb30) != 0 && own.maxWidth >= 1024;
    EXPECT_EQ(own.usbBlock, largeBlock ? 524288U : 262144U);
    EXPECT_EQ(twin.usbBlock, 262144U);
    for (size_t i = 0; i < 2; ++i) {
      // Compares pointers: the lookup must return the very entry of the list, not an equal copy.
      // If two slots had the same id, one of them would fail here, as the lookup can return only
      // one.
      EXPECT_EQ(Orvex_get_Model(kVendorId, product.pids[i]), Orvex_all_Model()[product.slots[i]]);
      // The initializer sets the first id and leaves the other two at 0, so a product registered
      // with a second id fails.
      EXPECT_EQ(Slot(product.slots[i]).pids, (std::array<uint16_t, 3>{product.pids[i]}));
      // A slot claimed twice isn't noticed here, but it leaves some other slot without a row, and
      // the count at the end becomes too high.
      seen[product.slots[i]] = true;
    }
    ExpectProduct(own, product);
    ExpectProduct(twin, product);
  }
  // The count alone doesn't tell which slots are left; the next test finds the accessories in
  // slots 0 to 3.
  EXPECT_EQ(std::ranges::count(seen, false), 4) << "the accessories";
}

TEST(RegisteredModels, AccessoriesComeFirst) {
  // Ids that a row leaves out are 0, and all three places are compared. FwUpdater is the one row
  // with two ids, the others have a single one.
  struct Accessory {
    const char* name;
    const char* code;
    std::array<uint16_t, 3> pids;
    uint64_t flags;
  };
  const Accessory accessories[] = {
      {"LEDLightSource", "LEDLIGHTSOURCE", {0x14D4}, 0x4000000000000},
      {"FwUpdater", "FwUpdater", {0x158E, 0x00E1}, 0x4000000000000},
      {"Fokar", "Fokar01", {0x14AD}, 0x2000000000000},
      {"FILTERWHEEL", "FILTERWHEEL", {0xBF10}, 0x100000000000},
  };
  // The slot starts at 0 and goes up by one with each row, so the order of the rows above is
  // checked as well.
  for (size_t slot = 0; const auto& [name, code, pids, flags] : accessories) {
    const Model& model = Slot(slot++);
    EXPECT_EQ(ToUtf8(model.name), name);
    EXPECT_STREQ(model.modelCode, code);
    EXPECT_EQ(model.pids, pids);
    EXPECT_EQ(model.flags, flags);
    // The numbers that describe a camera must all be 0 and not some default. For products the gain
    // limit, for one, is 100 or more.
    EXPECT_EQ(std::tuple(model.previewCount, model.maxSpeed, model.maxFanSpeed, model.ioLineCount, model.gainMax),
              std::tuple(0U, 0U, 0U, 0U, 0));
    // The block size is 0 here too, whereas each product has at least 262144.
    EXPECT_EQ(std::tuple(model.expoMin, model.expoMax, model.expoDefault, model.frameBytes, model.usbBlock),
              std::tuple(0U, 0U, 0U, 0U, 0U));
    EXPECT_EQ(model.legacy.name, model.name);
  }
  // The null ends the list for applications, which walk it without being given a count. It also
  // fixes the total at 154: four accessories and 150 models of products and twins.
  EXPECT_EQ(Orvex_all_Model()[154], nullptr);
}

}  // namespace
}  // namespace orvex
