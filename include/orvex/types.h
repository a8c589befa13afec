/* The records and callbacks that cross the library boundary. Their layouts are fixed. Part of orvex.h. */
#pragma once

#include <stddef.h>
#include <stdint.h>

/* Paths, camera ids and display names are UTF-16 on Windows and UTF-8 elsewhere. */
#ifdef _WIN32
typedef wchar_t OrvexChar;
#define ORVEX_TEXT(literal) L##literal
#else
typedef char OrvexChar;
#define ORVEX_TEXT(literal) literal
#endif

/* The guard is the one that the Windows headers use, so the two may be included in either order. */
#ifndef _HRESULT_DEFINED
#define _HRESULT_DEFINED
#ifdef _WIN32
typedef long HRESULT;
#else
typedef int32_t HRESULT;
#endif
#endif

#ifdef _WIN32
#define ORVEX_API
#else
#define ORVEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ORVEX_NOEXCEPT noexcept
extern "C" {
#else
#define ORVEX_NOEXCEPT
#endif

#define ORVEX_MAX_DEVICES 128    /* entries in the array that an enumeration fills */
#define ORVEX_MAX_RESOLUTIONS 16 /* resolutions of one model */
#define ORVEX_MAX_TEXT 64        /* characters of a name, id, serial number or version, with the terminator */

/** An open camera. It is also a pointer to the camera's ICam interface (icam.h). */
typedef struct OrvexCamera* OrvexHandle;

/* ---- Models and devices ---- */

typedef struct OrvexResolution {
  uint32_t width;
  uint32_t height;
} OrvexResolution;

/** What a product can do. Owned by the library and valid for as long as it is loaded. */
typedef struct OrvexModelDescriptor {
  const OrvexChar* name;
  uint64_t flags;        /* ORVEX_FLAG_* */
  uint32_t maxSpeed;     /* speed levels run from 0 to this; 0 = no speed setting */
  uint32_t previewCount; /* video resolutions */
  uint32_t stillCount;   /* still resolutions: the first stillCount video resolutions */
  uint32_t maxFanSpeed;
  uint32_t ioLineCount;
  float pixelSizeX; /* micrometres, at full resolution */
  float pixelSizeY;
  OrvexResolution resolutions[ORVEX_MAX_RESOLUTIONS];
} OrvexModelDescriptor;

/** The older form of OrvexModelDescriptor, handed out by Orvex_Enum. */
typedef struct OrvexLegacyDescriptor {
  const OrvexChar* name;
  uint32_t flags; /* the low 32 bits of ORVEX_FLAG_* */
  uint32_t maxSpeed;
  uint32_t previewCount;
  uint32_t stillCount;
  OrvexResolution resolutions[ORVEX_MAX_RESOLUTIONS];
} OrvexLegacyDescriptor;

/** One attached device. */
typedef struct OrvexDeviceEntry {
  OrvexChar displayName[ORVEX_MAX_TEXT]; /* unique within one enumeration */
  OrvexChar id[ORVEX_MAX_TEXT];          /* what Orvex_Open takes */
  const OrvexModelDescriptor* model;
} OrvexDeviceEntry;

/** The older form of OrvexDeviceEntry. */
typedef struct OrvexLegacyDeviceEntry {
  OrvexChar displayName[ORVEX_MAX_TEXT];
  OrvexChar id[ORVEX_MAX_TEXT];
  const OrvexLegacyDescriptor* model; /* null for a model that has no older record */
} OrvexLegacyDeviceEntry;

/* ---- Frames ---- */

/** Pixels from (left, top) up to but not including (right, bottom). Laid out as a Windows RECT. */
typedef struct OrvexRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} OrvexRect;

/** Describes an image given to an OrvexDataCallback. Laid out as a Windows BITMAPINFOHEADER. */
typedef struct OrvexBitmapHeader {
  uint32_t size; /* of this record: 40 */
  int32_t width;
  int32_t height;
  uint16_t planes; /* 1 */
  uint16_t bitCount;
  uint32_t compression; /* 0 for a processed image, ORVEX_FOURCC_* for a raw one */
  uint32_t sizeImage;   /* bytes */
  uint32_t reserved[4];
} OrvexBitmapHeader;

/** Where and when a camera with a GPS receiver took a frame. */
typedef struct OrvexGps {
  uint64_t utcstart; /* start of the exposure, nanoseconds since 1970 */
  uint64_t utcend;
  int32_t longitude; /* millionths of a degree, west negative */
  int32_t latitude;  /* millionths of a degree, south negative */
  int32_t altitude;  /* millimetres */
  uint16_t satellite;
  uint16_t reserved;
} OrvexGps;

/**
 * Everything known about a frame. A field is valid when its ORVEX_FRAMEINFO_* bit is set in flag. The V4, V3 and V2
 * records below are the leading bytes of this one.
 */
typedef struct OrvexFrameInfoExt {
  uint32_t width;
  uint32_t height;
  uint32_t flag;
  uint32_t seq;
  uint64_t timestamp;
  uint32_t valueA; /* the values and counters are the device's own and are passed through unchanged */
  uint32_t expoTime;
  uint16_t expoGain;
  uint16_t valueD;
  uint32_t reserved[2];
  uint32_t lum; /* luminance and focus value of the autofocus window */
  uint64_t fv;
  uint64_t counterA;
  uint32_t counterB;
  uint32_t counterC;
  OrvexGps gps;
  uint32_t brightness; /* as the camera measured it: the average, and that of the brightest samples. No flag bit. */
  uint32_t peakBrightness;
} OrvexFrameInfoExt;

typedef struct OrvexFrameInfoV4 {
  uint32_t width;
  uint32_t height;
  uint32_t flag;
  uint32_t seq;
  uint64_t timestamp;
  uint32_t valueA;
  uint32_t expoTime;
  uint16_t expoGain;
  uint16_t valueD;
  uint32_t reserved[2];
  uint32_t lum;
  uint64_t fv;
  uint64_t counterA;
  uint32_t counterB;
  uint32_t counterC;
  OrvexGps gps;
} OrvexFrameInfoV4;

typedef struct OrvexFrameInfoV3 {
  uint32_t width;
  uint32_t height;
  uint32_t flag;
  uint32_t seq;
  uint64_t timestamp;
  uint32_t valueA;
  uint32_t expoTime;
  uint16_t expoGain;
  uint16_t valueD;
  uint32_t reserved;
} OrvexFrameInfoV3;

typedef struct OrvexFrameInfoV2 {
  uint32_t width;
  uint32_t height;
  uint32_t flag;
  uint32_t seq;
  uint64_t timestamp;
} OrvexFrameInfoV2;

/** Counters of a stream, read with DllReadPtr under the key "stat". */
typedef struct OrvexFrameStats {
  uint32_t grabbed;
  uint32_t retries;
  uint32_t errors;
  uint32_t lost;        /* frames missing in the last gap of the sequence numbers */
  uint32_t transfer[2]; /* the transport's own counters */
  uint32_t reserved[10];
} OrvexFrameStats;

/* ---- Triggers, lenses, defects, network ---- */

/** Lets the camera trigger itself on what it sees in a sensing window. */
typedef struct OrvexSelfTrigger {
  uint32_t x; /* the sensing window, in binned pixels */
  uint32_t y;
  uint32_t width;
  uint32_t height;
  uint32_t threshold[2];
  uint32_t expoTime; /* microseconds */
  uint16_t expoGain; /* percent */
  uint16_t count[2]; /* 1..1000 each */
  uint16_t reserved;
} OrvexSelfTrigger;

/** The lens on an electronic mount. Apertures are in eighths of a stop; the texts belong to the library. */
typedef struct OrvexLensInfo {
  uint16_t lensId;
  uint8_t reserved;
  uint8_t focusSwitch;     /* ORVEX_LENS_MANUAL_FOCUS when the switch on the lens is at MF */
  uint16_t maxFocalLength; /* millimetres */
  uint16_t curFocalLength;
  uint16_t minFocalLength;
  int16_t maxFocusPos; /* focus motor steps */
  int16_t curFocusPos;
  int16_t minFocusPos;
  uint16_t valueA;
  uint16_t valueB;
  uint8_t curAperture;
  uint8_t widestAperture;
  uint8_t narrowestAperture;
  uint8_t apertureIndex; /* the requested entry of apertureNames */
  int32_t targetFocusPos;
  uint32_t apertureCount;
  const char* const* apertureNames; /* f-numbers, such as "2.8" */
  const char* lensName;             /* null for an unknown lens */
} OrvexLensInfo;

typedef struct OrvexAfState {
  uint32_t mode;  /* ORVEX_AFMODE_* */
  uint32_t state; /* ORVEX_AFRESULT_* */
  uint8_t status; /* non-zero once the lens's apertures are known */
} OrvexAfState;

/** The travel of a built-in focus motor. */
typedef struct OrvexFocusMotor {
  int32_t maxPosition;
  int32_t minPosition;
  int32_t position;
  int32_t reserved[4];
} OrvexFocusMotor;

typedef struct OrvexPoint {
  int32_t x;
  int32_t y;
} OrvexPoint;

/** The defective pixels of one resolution. The array has count elements. */
typedef struct OrvexDefectList {
  uint32_t count;
  OrvexPoint pixels[1];
} OrvexDefectList;

/** What ExtReadDefect returns and ExtFreeDefect releases. The array has count elements. */
typedef struct OrvexDefectTables {
  uint32_t count;
  OrvexDefectList* lists[1];
} OrvexDefectTables;

/** The addresses of a network camera, the first octet of each in the most significant byte. */
#pragma pack(push, 1)
typedef struct OrvexGigeIpRecord {
  uint8_t mode; /* ORVEX_IPMODE_* */
  uint32_t address;
  uint8_t reserved1[12];
  uint32_t secondAddress; /* as the camera's discovery reply gives it; read only */
  uint8_t reserved2[12];
  uint32_t mask;
  uint8_t reserved3[12];
} OrvexGigeIpRecord;
#pragma pack(pop)

/* ---- Callbacks. They run on the library's threads, and what they are given is valid only during the call. ---- */

/** An ORVEX_EVENT_* happened. */
typedef void (*OrvexEventCallback)(unsigned event, void* context);
typedef void (*OrvexEventCallbackExt)(unsigned event, const void* data, unsigned length, void* context);

/** A frame in push mode. A null image says that the stream has ended on an error. */
typedef void (*OrvexDataCallback)(const void* image, const OrvexBitmapHeader* header, int still, void* context);
typedef void (*OrvexDataCallbackV2)(const void* image, const OrvexFrameInfoV2* info, int still, void* context);
typedef void (*OrvexDataCallbackV4)(const void* image, const OrvexFrameInfoExt* info, int still, void* context);

/** A frame that was written to the buffers of an OrvexBufferCallback. stillContext is what ICam::Snap was given. */
typedef void (*OrvexDataCallbackExt)(const void* image, const OrvexBitmapHeader* header, int still, const void* raw,
                                     const void* wide, const OrvexFrameInfoExt* info, unsigned pixelFormat,
                                     unsigned fourcc, uint64_t stillContext, void* context);

/** Supplies the buffers of the next frame: 24-bit image, copy of the raw frame, 48-bit image. Each may stay null. */
typedef void (*OrvexBufferCallback)(int still, void** image, void** raw, void** wide, unsigned pixelFormat,
                                    void* context);

/** Sees every raw frame before it is processed or dropped. roi is null for a whole frame. */
typedef void (*OrvexAuxCallback)(const void* raw, const OrvexRect* roi, unsigned pixelFormat, void* context);

/** Something changed: the exposure, the monochrome switch, or the set of attached cameras. */
typedef void (*OrvexNotifyCallback)(void* context);

/** The results of the one-shot balances. */
typedef void (*OrvexTempTintCallback)(int temperature, int tint, void* context);
typedef void (*OrvexWhiteBalanceCallback)(const int gain[3], void* context);
typedef void (*OrvexBlackBalanceCallback)(const unsigned short offset[3], void* context);

/** One histogram of the output image, 256 bins per channel. */
typedef void (*OrvexHistogramCallback)(const float luma[256], const float red[256], const float green[256],
                                       const float blue[256], void* context);

/**
 * The histogram stream. The low byte of format is the bit depth d; counts holds 2^d bins for each of red, green and
 * blue, or for grey alone when format has ORVEX_HISTOGRAM_MONO.
 */
typedef void (*OrvexHistogramCallbackV2)(const unsigned* counts, unsigned format, void* context);

/** Replaces the library's demosaicing: fills output from the mosaic in input. */
typedef void (*OrvexDemosaicCallback)(unsigned fourcc, int width, int height, const void* input, void* output,
                                      unsigned char bitDepth, void* context);

/** May change the raw samples in place at each ORVEX_STAGE_*. */
typedef void (*OrvexProcessCallback)(unsigned char stage, int still, unsigned fourcc, int width, int height, void* raw,
                                     unsigned char pixelFormat, void* context);

/** Progress of a firmware update, 0..100. Runs on the caller's thread. */
typedef void (*OrvexProgressCallback)(int percent, void* context);

#ifdef __cplusplus
}

namespace orvex {

using Resolution = OrvexResolution;
using ModelDescriptor = OrvexModelDescriptor;
using LegacyDescriptor = OrvexLegacyDescriptor;
using DeviceEntry = OrvexDeviceEntry;
using LegacyDeviceEntry = OrvexLegacyDeviceEntry;
using BitmapHeader = OrvexBitmapHeader;
using FrameInfoExt = OrvexFrameInfoExt;
using FrameInfoV4 = OrvexFrameInfoV4;
using FrameInfoV3 = OrvexFrameInfoV3;
using FrameInfoV2 = OrvexFrameInfoV2;
using FrameStats = OrvexFrameStats;
using SelfTrigger = OrvexSelfTrigger;
using LensInfo = OrvexLensInfo;
using AfState = OrvexAfState;
using FocusMotor = OrvexFocusMotor;
using DefectList = OrvexDefectList;
using DefectTables = OrvexDefectTables;
using GigeIpRecord = OrvexGigeIpRecord;

#if defined(_WIN32)
static_assert(sizeof(DeviceEntry) == 264 && sizeof(LegacyDescriptor) == 152 && sizeof(LensInfo) == 48);
#elif UINTPTR_MAX > UINT32_MAX
static_assert(sizeof(DeviceEntry) == 136 && sizeof(LegacyDescriptor) == 152 && sizeof(LensInfo) == 48);
#else
static_assert(sizeof(DeviceEntry) == 132 && sizeof(LegacyDescriptor) == 148 && sizeof(LensInfo) == 40);
#endif
static_assert(sizeof(LegacyDeviceEntry) == sizeof(DeviceEntry));
static_assert(sizeof(ModelDescriptor) == 176 && offsetof(ModelDescriptor, resolutions) == 44);
static_assert(sizeof(OrvexRect) == 16 && sizeof(BitmapHeader) == 40);
static_assert(sizeof(FrameInfoExt) == 112 && offsetof(FrameInfoExt, lum) == 44 && offsetof(FrameInfoExt, gps) == 72);
static_assert(sizeof(FrameInfoV4) == 104 && offsetof(FrameInfoV4, gps) == 72);
static_assert(sizeof(FrameInfoV3) == 40 && sizeof(FrameInfoV2) == 24);
static_assert(sizeof(FrameStats) == 64 && sizeof(SelfTrigger) == 36 && sizeof(FocusMotor) == 28);
static_assert(offsetof(LensInfo, targetFocusPos) == 24 && offsetof(AfState, status) == 8);
static_assert(sizeof(GigeIpRecord) == 49 && offsetof(GigeIpRecord, mask) == 33);

}  // namespace orvex
#endif
