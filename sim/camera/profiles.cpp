/*
 * Ties USB product ids to descriptions of simulated cameras: the family, the colour filter if
 * there is one, and whether an image processor or a boot loader is present. The rows of the table
 * point at the filters and families, and several rows may share either. All of it is constant data
 * with static storage, so the span and pointers handed out stay valid for the whole run and nobody
 * frees them. UsbCamera starts from FindProfile and takes its behaviour from the row found.
 */
#include <algorithm>
#include <array>

#include "sim/camera/families.h"

namespace orvex::sim {
namespace {

// The four colours of the repeating two by two cell, with green twice. Swapping the two entries of
// each pair gives the order below, the same mosaic moved by one pixel.
constexpr std::array<Channel, 4> kRggb{kRed, kGreen, kGreen, kBlue};
constexpr std::array<Channel, 4> kGrbg{kGreen, kRed, kBlue, kGreen};

// In this filter and those below, the middle white balance factor is 1 and the other two are
// relative to it. The nine matrix values, read in rows of three, add up to 1 per row within
// 0.0001: 1.6370 - 0.3269 - 0.3101 = 1.0000. A grey with three equal channels therefore stays that
// grey, and changing one coefficient means balancing its row again.
constexpr ColourFilter kMdl25Filter{
    .cell = kGrbg,
    .whiteBalance = {1.816F, 1, 1.945F},
    .matrix = {1.6370F, -0.3269F, -0.3101F, -0.4272F, 1.9818F, -0.5546F, 0.1453F, -0.7393F, 1.5940F},
};

// Differs from the filter above in the cell alone. Balance and matrix are taken from it, so a
// change there reaches this one too, and it must stay defined first.
constexpr ColourFilter kMdl27Filter{kRggb, kMdl25Filter.whiteBalance, kMdl25Filter.matrix};

constexpr ColourFilter kMdl31Filter{
    .cell = kRggb,
    .whiteBalance = {1.785F, 1, 1.883F},
    .matrix = {1.6127F, -0.2969F, -0.3157F, -0.4192F, 1.9332F, -0.5140F, 0.1323F, -0.6710F, 1.5386F},
};

constexpr ColourFilter kMdl35Filter{
    .cell = kRggb,
    .whiteBalance = {1.828F, 1, 1.914F},
    .matrix = {1.5250F, -0.2833F, -0.2417F, -0.3776F, 1.8365F, -0.4589F, 0.0983F, -0.6727F, 1.5744F},
};

constexpr ColourFilter kMdl39Filter{
    .cell = kRggb,
    .whiteBalance = {1.75F, 1, 1.926F},
    .matrix = {1.5021F, -0.4052F, -0.0969F, -0.3040F, 1.6597F, -0.3557F, 0.1421F, -0.6734F, 1.5313F},
};

constexpr ColourFilter kMdl43Filter{
    .cell = kRggb,
    .whiteBalance = {2.312F, 1, 1.941F},
    .matrix = {1.4877F, -0.2370F, -0.2507F, -0.4018F, 1.7471F, -0.3453F, 0.1378F, -0.6482F, 1.5104F},
};

// The same balance and matrix as in kMdl19Filter, with the other cell order. The numbers are
// written out in both places, so a change to one does not carry over.
constexpr ColourFilter kMdl45Filter{
    .cell = kGrbg,
    .whiteBalance = {2.125F, 1, 1.664F},
    .matrix = {1.5201F, -0.3818F, -0.1383F, -0.1960F, 1.6718F, -0.4758F, 0.0742F, -0.5329F, 1.4587F},
};

constexpr ColourFilter kMdl13Filter{
    .cell = kRggb,
    .whiteBalance = {1.828F, 1, 1.820F},
    .matrix = {1.6420F, -0.5414F, -0.1006F, -0.3004F, 1.7435F, -0.4430F, 0.2122F, -0.8954F, 1.6833F},
};

constexpr ColourFilter kMdl17Filter{
    .cell = kRggb,
    .whiteBalance = {1.871F, 1, 1.852F},
    .matrix = {1.6301F, -0.3736F, -0.2565F, -0.4157F, 1.9820F, -0.5663F, 0.1550F, -0.7573F, 1.6023F},
};

// Equal to kMdl31Filter in all values, yet a separate object: a change to that one leaves the
// camera that uses this one as it was.
constexpr ColourFilter kMdl18Filter{
    .cell = kRggb,
    .whiteBalance = {1.785F, 1, 1.883F},
    .matrix = {1.6127F, -0.2969F, -0.3157F, -0.4192F, 1.9332F, -0.5140F, 0.1323F, -0.6710F, 1.5386F},
};

constexpr ColourFilter kMdl19Filter{
    .cell = kRggb,
    .whiteBalance = {2.125F, 1, 1.664F},
    .matrix = {1.5201F, -0.3818F, -0.1383F, -0.1960F, 1.6718F, -0.4758F, 0.0742F, -0.5329F, 1.4587F},
};

constexpr ColourFilter kMdl22Filter{
    .cell = kRggb,
    .whiteBalance = {2.016F, 1, 1.633F},
    .matrix = {1.5755F, -0.4485F, -0.1271F, -0.2829F, 1.7660F, -0.4831F, 0.1075F, -0.6329F, 1.5254F},
};

constexpr ColourFilter kMdl24Filter{
    .cell = kRggb,
    .whiteBalance = {1.789F, 1, 1.852F},
    .matrix = {1.5280F, -0.3634F, -0.1646F, -0.2166F, 1.3196F, -0.1030F, 0.1050F, -0.6520F, 1.5470F},
};

constexpr ColourFilter kMdl60Filter{
    .cell = kRggb,
    .whiteBalance = {1.953F, 1, 1.770F},
    .matrix = {1.1335F, -0.1732F, 0.0397F, -0.2816F, 1.5576F, -0.2759F, 0.0434F, -0.4110F, 1.3676F},
};

// Names for the trailing flags of a row. They are positional, so a row with a boot loader has to
// state the image processor flag before it. The first adds the processor's settings to each frame
// order, the second lets UsbCamera accept the request to enter the boot loader.
constexpr bool kWithIsp = true;
constexpr bool kWithBootLoader = true;

// Each row has two consecutive product ids, and no id occurs twice, so a lookup has one answer.
// The name is no key: Mdl23, Mdl34, Mdl66 and Mdl67 have two rows each. A filter does not imply an
// image processor: Mdl13, Mdl17 and Mdl39 have the one without the other. The array's length is
// deduced, so a new row needs no count.
constexpr std::array kProfiles{
    CameraProfile{"Mdl01", 0x14E9, 0x14EA, &kMdl01Family},
    CameraProfile{"Mdl02", 0x1562, 0x1563, &kMdl02Family},
    CameraProfile{"Mdl03", 0x1337, 0x1338, &kMdl03Family},
    CameraProfile{"Mdl04", 0x133B, 0x133C, &kMdl04Family},
    CameraProfile{"Mdl05", 0x1605, 0x1606, &kMdl05Family},
    CameraProfile{"Mdl06", 0x149F, 0x14A0, &kMdl06Family},
    CameraProfile{"Mdl07", 0x1629, 0x162A, &kMdl07Family},
    CameraProfile{"Mdl08", 0x1341, 0x1342, &kMdl08Family},
    CameraProfile{"Mdl09", 0x12F2, 0x12F3, &kMdl09Family},
    CameraProfile{"Mdl10", 0x13D8, 0x13D9, &kMdl10Family},
    CameraProfile{"Mdl11", 0x124F, 0x1250, &kMdl11Family},
    CameraProfile{"Mdl12", 0x14F3, 0x14F4, &kMdl12Family},
    CameraProfile{"Mdl13", 0x124B, 0x124C, &kMdl11Family, &kMdl13Filter},
    CameraProfile{"Mdl14", 0x14F1, 0x14F2, &kMdl12Family, &kMdl13Filter, kWithIsp},
    CameraProfile{"Mdl15", 0x1247, 0x1248, &kMdl15Family},
    CameraProfile{"Mdl16", 0x13E6, 0x13E7, &kMdl16Family},
    CameraProfile{"Mdl17", 0x1243, 0x1244, &kMdl17Family, &kMdl17Filter},
    CameraProfile{"Mdl18", 0x13E4, 0x13E5, &kMdl18Family, &kMdl18Filter, kWithIsp},
    CameraProfile{"Mdl19", 0x1410, 0x1411, &kMdl19Family, &kMdl19Filter, kWithIsp},
    CameraProfile{"Mdl20", 0x1412, 0x1413, &kMdl19Family},
    CameraProfile{"Mdl21", 0x1617, 0x1618, &kMdl21Family},
    CameraProfile{"Mdl22", 0x1217, 0x1218, &kMdl22Family, &kMdl22Filter, kWithIsp},
    CameraProfile{"Mdl23", 0x134B, 0x134C, &kMdl22Family, &kMdl22Filter, kWithIsp},
    CameraProfile{"Mdl23", 0x15D5, 0x15D6, &kMdl22Family, &kMdl22Filter, kWithIsp},
    CameraProfile{"Mdl24", 0x1388, 0x1389, &kMdl24Family, &kMdl24Filter, kWithIsp},
    CameraProfile{"Mdl25", 0x1288, 0x1289, &kMdl25Family, &kMdl25Filter, kWithIsp},
    CameraProfile{"Mdl26", 0x1402, 0x1403, &kMdl26Family, &kMdl25Filter, kWithIsp},
    CameraProfile{"Mdl27", 0x148D, 0x148E, &kMdl27Family, &kMdl27Filter, kWithIsp},
    CameraProfile{"Mdl28", 0x128A, 0x128B, &kMdl28Family},
    CameraProfile{"Mdl29", 0x1404, 0x1405, &kMdl27Family},
    CameraProfile{"Mdl30", 0x148F, 0x1490, &kMdl27Family},
    CameraProfile{"Mdl31", 0x1284, 0x1285, &kMdl31Family, &kMdl31Filter, kWithIsp},
    CameraProfile{"Mdl32", 0x1489, 0x148A, &kMdl32Family, &kMdl31Filter, kWithIsp},
    CameraProfile{"Mdl33", 0x1286, 0x1287, &kMdl31Family},
    CameraProfile{"Mdl34", 0x148B, 0x148C, &kMdl32Family},
    CameraProfile{"Mdl34", 0x162F, 0x1630, &kMdl34TenBitFamily},
    CameraProfile{"Mdl35", 0x14CE, 0x14CF, &kMdl35Family, &kMdl35Filter, kWithIsp},
    CameraProfile{"Mdl36", 0x15F9, 0x15FA, &kMdl35Family, &kMdl35Filter, kWithIsp},
    CameraProfile{"Mdl37", 0x13D4, 0x13D5, &kMdl37Family},
    CameraProfile{"Mdl38", 0x131A, 0x131B, &kMdl38Family, &kMdl39Filter, kWithIsp},
    CameraProfile{"Mdl39", 0x140A, 0x140B, &kMdl37Family, &kMdl39Filter},
    CameraProfile{"Mdl40", 0x13D2, 0x13D3, &kMdl37Family, &kMdl39Filter, kWithIsp},
    CameraProfile{"Mdl41", 0x1351, 0x1352, &kMdl41Family},
    CameraProfile{"Mdl42", 0x1491, 0x1492, &kMdl42Family},
    CameraProfile{"Mdl43", 0x1353, 0x1354, &kMdl43Family, &kMdl43Filter, kWithIsp},
    CameraProfile{"Mdl44", 0x1493, 0x1494, &kMdl44Family, &kMdl43Filter, kWithIsp},
    CameraProfile{"Mdl45", 0x1293, 0x1294, &kMdl45Family, &kMdl45Filter, kWithIsp},
    CameraProfile{"Mdl46", 0x154C, 0x154D, &kMdl46Family, &kMdl45Filter, kWithIsp},
    CameraProfile{"Mdl47", 0x1316, 0x1317, &kMdl45Family},
    CameraProfile{"Mdl48", 0x154A, 0x154B, &kMdl46Family},
    CameraProfile{"Mdl49", 0x15AC, 0x15AD, &kMdl49Family},
    CameraProfile{"Mdl50", 0x1531, 0x1532, &kMdl50Family},
    CameraProfile{"Mdl51", 0x155E, 0x155F, &kMdl51Family},
    CameraProfile{"Mdl52", 0x1332, 0x1333, &kMdl52Family},
    CameraProfile{"Mdl53", 0x138A, 0x138B, &kMdl53Family},
    CameraProfile{"Mdl54", 0x1649, 0x164A, &kMdl54Family},
    CameraProfile{"Mdl55", 0x13BF, 0x13C0, &kMdl55Family},
    CameraProfile{"Mdl56", 0x1535, 0x1536, &kMdl56Family},
    CameraProfile{"Mdl57", 0x14E7, 0x14E8, &kMdl57Family},
    CameraProfile{"Mdl58", 0x1527, 0x1528, &kMdl58Family},
    CameraProfile{"Mdl59", 0x15ED, 0x15EE, &kMdl59Family, &kMdl24Filter, kWithIsp, kWithBootLoader},
    CameraProfile{"Mdl60", 0x1607, 0x1608, &kMdl60Family, &kMdl60Filter, kWithIsp, kWithBootLoader},
    CameraProfile{"Mdl61", 0x1609, 0x160A, &kMdl61Family, &kMdl60Filter, kWithIsp, kWithBootLoader},
    CameraProfile{"Mdl62", 0x15E7, 0x15E8, &kMdl62Family},
    CameraProfile{"Mdl63", 0x155A, 0x155B, &kMdl63Family},
    CameraProfile{"Mdl64", 0x1592, 0x1593, &kMdl64Family},
    CameraProfile{"Mdl65", 0x15C8, 0x15C9, &kMdl63Family},
    CameraProfile{"Mdl66", 0x159E, 0x159F, &kMdl66Family},
    CameraProfile{"Mdl66", 0x15A0, 0x15A1, &kMdl66GpsFamily},
    CameraProfile{"Mdl67", 0x14FD, 0x14FE, &kMdl66Family},
    CameraProfile{"Mdl67", 0x159A, 0x159B, &kMdl66GpsFamily},
    CameraProfile{"Mdl68", 0x15CC, 0x15CD, &kMdl68Family},
    CameraProfile{"Mdl69", 0x161B, 0x161C, &kMdl63Family},
    CameraProfile{"Mdl70", 0x15F5, 0x15F6, &kMdl62Family},
    CameraProfile{"Mdl71", 0x1627, 0x1628, &kMdl63Family},
};

}  // namespace

std::span<const CameraProfile> AllProfiles() { return kProfiles; }

// Searches the rows one by one for either id and gives null when none matches, so callers have to
// test the result. 0x14E9 and 0x14EA both find Mdl01, while 0x14EB finds nothing. Which of the two
// ids was asked for is left to the caller to compare.
const CameraProfile* FindProfile(uint16_t productId) {
  const auto found = std::ranges::find_if(kProfiles, [&](const CameraProfile& profile) {
    return profile.productId == productId || profile.slowProductId == productId;
  });
  return found == kProfiles.end() ? nullptr : &*found;
}

}  // namespace orvex::sim
