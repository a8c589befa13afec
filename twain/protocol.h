#pragma once

// The records and codes of the scanner protocol that a host speaks to this source through `DS_Entry`. Every record is
// packed to 2 bytes, as the protocol lays them out.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvex::twain {

#pragma pack(push, 2)

using Str32 = char[34];
using Str255 = char[256];

struct Fix32 {
  int16_t whole;
  uint16_t frac;
};

struct Version {
  uint16_t majorNum;
  uint16_t minorNum;
  uint16_t language;
  uint16_t country;
  Str32 info;
};

struct Identity {
  uint32_t id;
  Version version;
  uint16_t protocolMajor;
  uint16_t protocolMinor;
  uint32_t supportedGroups;
  Str32 manufacturer;
  Str32 productFamily;
  Str32 productName;
};
static_assert(sizeof(Identity) == 156);

struct Capability {
  uint16_t cap;
  uint16_t conType;
  HGLOBAL container;
};

struct OneValue {
  uint16_t itemType;
  uint32_t item;
};

struct Enumeration {
  uint16_t itemType;
  uint32_t numItems;
  uint32_t currentIndex;
  uint32_t defaultIndex;
  uint8_t items[1];
};

struct Array {
  uint16_t itemType;
  uint32_t numItems;
  uint8_t items[1];
};

struct Range {
  uint16_t itemType;
  uint32_t minValue;
  uint32_t maxValue;
  uint32_t stepSize;
  uint32_t defaultValue;
  uint32_t currentValue;
};
static_assert(sizeof(Range) == 22);

struct Frame {
  Fix32 left;
  Fix32 top;
  Fix32 right;
  Fix32 bottom;
};

struct UserInterface {
  uint16_t showUi;
  uint16_t modalUi;
  HWND parent;
};

struct Status {
  uint16_t conditionCode;
  uint16_t data;
};

struct PendingXfers {
  uint16_t count;
  uint32_t reserved;
};

struct SetupMemXfer {
  uint32_t minBufSize;
  uint32_t maxBufSize;
  uint32_t preferred;
};

struct SetupFileXfer {
  Str255 fileName;
  uint16_t format;
  int16_t vRefNum;
};

struct ImageInfo {
  Fix32 xResolution;
  Fix32 yResolution;
  int32_t imageWidth;
  int32_t imageLength;
  int16_t samplesPerPixel;
  int16_t bitsPerSample[8];
  int16_t bitsPerPixel;
  uint16_t planar;
  int16_t pixelType;
  uint16_t compression;
};

struct ImageLayout {
  Frame frame;
  uint32_t documentNumber;
  uint32_t pageNumber;
  uint32_t frameNumber;
};

struct Memory {
  uint32_t flags;
  uint32_t length;
  void* theMem;
};

struct ImageMemXfer {
  uint16_t compression;
  uint32_t bytesPerRow;
  uint32_t columns;
  uint32_t rows;
  uint32_t xOffset;
  uint32_t yOffset;
  uint32_t bytesWritten;
  Memory memory;
};

struct Event {
  void* event;  ///< The host's MSG.
  uint16_t message;
};

struct Element8 {
  uint8_t index;
  uint8_t channel1;
  uint8_t channel2;
  uint8_t channel3;
};

struct Palette8 {
  uint16_t numColors;
  uint16_t paletteType;
  Element8 colors[256];
};

#pragma pack(pop)

using DsmEntryProc = uint16_t(WINAPI*)(Identity* origin, Identity* dest, uint32_t dg, uint16_t dat, uint16_t msg,
                                       void* data);

// Data groups.
constexpr uint32_t kDgControl = 0x0001;
constexpr uint32_t kDgImage = 0x0002;

// Data argument types.
enum Dat : uint16_t {
  kDatNull = 0x0000,
  kDatCapability = 0x0001,
  kDatEvent = 0x0002,
  kDatIdentity = 0x0003,
  kDatPendingXfers = 0x0005,
  kDatSetupMemXfer = 0x0006,
  kDatSetupFileXfer = 0x0007,
  kDatStatus = 0x0008,
  kDatUserInterface = 0x0009,
  kDatXferGroup = 0x000A,
  kDatImageInfo = 0x0101,
  kDatImageLayout = 0x0102,
  kDatImageMemXfer = 0x0103,
  kDatImageNativeXfer = 0x0104,
  kDatImageFileXfer = 0x0105,
  kDatPalette8 = 0x0109,
};

// Messages.
enum Msg : uint16_t {
  kMsgNull = 0x0000,
  kMsgGet = 0x0001,
  kMsgGetCurrent = 0x0002,
  kMsgGetDefault = 0x0003,
  kMsgSet = 0x0006,
  kMsgReset = 0x0007,
  kMsgQuerySupport = 0x0008,
  kMsgXferReady = 0x0101,
  kMsgCloseDsReq = 0x0102,
  kMsgOpenDs = 0x0401,
  kMsgCloseDs = 0x0402,
  kMsgDisableDs = 0x0501,
  kMsgEnableDs = 0x0502,
  kMsgEnableDsUiOnly = 0x0503,
  kMsgProcessEvent = 0x0601,
  kMsgEndXfer = 0x0701,
};

// Return codes.
enum Rc : uint16_t {
  kRcSuccess = 0,
  kRcFailure = 1,
  kRcDsEvent = 4,
  kRcNotDsEvent = 5,
  kRcXferDone = 6,
};

// Condition codes.
enum Cc : uint16_t {
  kCcSuccess = 0,
  kCcLowMemory = 2,
  kCcMaxConnections = 4,
  kCcOperationError = 5,
  kCcBadCap = 6,
  kCcBadProtocol = 9,
  kCcBadValue = 10,
  kCcSeqError = 11,
  /// The last code that hosts of protocol 1.5 and older know.
  kCcBadDest = 12,
  kCcCapUnsupported = 13,
  kCcCapBadOperation = 14,
};

// Container types.
enum Con : uint16_t {
  kConArray = 3,
  kConEnumeration = 4,
  kConOneValue = 5,
  kConRange = 6,
};

// Item types.
enum Ty : uint16_t {
  kTyInt8 = 0,
  kTyInt16 = 1,
  kTyInt32 = 2,
  kTyUint8 = 3,
  kTyUint16 = 4,
  kTyUint32 = 5,
  kTyBool = 6,
  kTyFix32 = 7,
  kTyFrame = 8,
  kTyStr32 = 9,
  kTyStr64 = 10,
  kTyStr128 = 11,
  kTyStr255 = 12,
};

// Operations a capability allows.
enum Qc : uint32_t {
  kQcGet = 0x01,
  kQcSet = 0x02,
  kQcGetDefault = 0x04,
  kQcGetCurrent = 0x08,
  kQcReset = 0x10,
};

// Capabilities.
enum CapId : uint16_t {
  kCapXferCount = 0x0001,
  kCapCompression = 0x0100,
  kCapPixelType = 0x0101,
  kCapUnits = 0x0102,
  kCapXferMech = 0x0103,
  kCapFeederLoaded = 0x1003,
  kCapSupportedCaps = 0x1005,
  kCapAutoFeed = 0x1007,
  kCapIndicators = 0x100B,
  kCapUiControllable = 0x100E,
  kCapDeviceOnline = 0x100F,
  kCapAutoBright = 0x1100,
  kCapBrightness = 0x1101,
  kCapContrast = 0x1103,
  kCapHalftones = 0x1109,
  kCapHighlight = 0x110A,
  kCapImageFileFormat = 0x110C,
  kCapOrientation = 0x1110,
  kCapPhysicalWidth = 0x1111,
  kCapPhysicalHeight = 0x1112,
  kCapShadow = 0x1113,
  kCapFrames = 0x1114,
  kCapXNativeResolution = 0x1116,
  kCapYNativeResolution = 0x1117,
  kCapMaxFrames = 0x111A,
  kCapBitOrder = 0x111C,
  kCapPixelFlavor = 0x111F,
  kCapPlanarChunky = 0x1120,
  kCapSupportedSizes = 0x1122,
  kCapThreshold = 0x1123,
  kCapBitDepth = 0x112B,
  kCapBitDepthReduction = 0x112C,
  kCapUndefinedImageSize = 0x112D,
  kCapMinimumHeight = 0x1130,
  kCapMinimumWidth = 0x1131,
};

constexpr uint16_t kFileFormatBmp = 2;
constexpr uint16_t kPixelTypeRgb = 2;
constexpr uint16_t kPaletteTypeCmy = 2;

/// Copies `from` into a text field of the records, cut to fit and ended by a NUL.
template <size_t N>
void CopyText(char (&to)[N], std::string_view from) {
  const size_t length = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), length);
  to[length] = 0;
}

}  // namespace orvex::twain
