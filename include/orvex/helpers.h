/*
 * Exports for the viewer and for service tools. Applications rarely need them, and the conventions of orvex.h hold.
 */
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Identity ---- */

/** "Orvex": joined with '_' and a name, it gives the name of a public export. */
ORVEX_API const char* DllPrefix(void) ORVEX_NOEXCEPT;
/** The version of Orvex_Version as narrow text. */
ORVEX_API const char* DllVersion(void) ORVEX_NOEXCEPT;
/** The name of the camera family, under two names. */
ORVEX_API const OrvexChar* DllCamName(void) ORVEX_NOEXCEPT;
ORVEX_API const OrvexChar* DllMmgrName(void) ORVEX_NOEXCEPT;
/** The company's part of the registry key that holds a camera's settings. */
ORVEX_API const OrvexChar* DllCompany(void) ORVEX_NOEXCEPT;
/** Sets the application's part of that key; null or empty restores "capi". Call it before opening a camera. */
ORVEX_API void DllAppName(const char* name) ORVEX_NOEXCEPT;

/* ---- The log and the library's flags word ---- */

/** Orvex_log and Orvex_log_str. */
ORVEX_API void Dlllog(unsigned level, const char* format, ...) ORVEX_NOEXCEPT;
ORVEX_API void Dlllogstr(unsigned level, const char* text) ORVEX_NOEXCEPT;
/** Clears, then sets, bits of the word that holds the log level and the trace switches. Returns 0. */
ORVEX_API int DllputPrivateFlag(unsigned set, unsigned clear) ORVEX_NOEXCEPT;
ORVEX_API unsigned DllgetPrivateFlag(void) ORVEX_NOEXCEPT;

/* ---- Defaults and named values ---- */

/** The default upper limits of automatic exposure. */
ORVEX_API HRESULT DllGetDefAE(unsigned* maxTime, unsigned short* maxGain) ORVEX_NOEXCEPT;
/** The motor steps of one manual focus step. */
ORVEX_API int DllAfStep(void) ORVEX_NOEXCEPT;
/** The name of a lens, or null. Only the low 16 bits of the id count. */
ORVEX_API const char* DllLensName(unsigned lensId) ORVEX_NOEXCEPT;
/**
 * Reads a named value of a camera; extra is a length or an index where the value needs one. With a null handle it
 * reads an int of the library: "maxdefectsize", "maxdefectpixel", "mintectarget" or "maxgamma".
 */
ORVEX_API HRESULT DllReadPtr(OrvexHandle h, const char* key, int extra, void* value) ORVEX_NOEXCEPT;
/** Writes a named value of a camera. With a null handle it sets "mintectarget", "maxgamma" or "tecfan" to value. */
ORVEX_API HRESULT DllWritePtr(OrvexHandle h, const char* key, int value, const void* data) ORVEX_NOEXCEPT;

/* ---- Finding and opening ---- */

/** Orvex_EnumV2, and the same without accessories that are not cameras. */
ORVEX_API unsigned DllEnumV2(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) ORVEX_NOEXCEPT;
ORVEX_API unsigned DllEnumCamera(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) ORVEX_NOEXCEPT;
/** Orvex_Open. */
ORVEX_API OrvexHandle DllOpen(const OrvexChar* id) ORVEX_NOEXCEPT;
/** Orvex_GigeEnable, Orvex_PciEnable and, with the producers first, Orvex_CtiEnable. */
ORVEX_API HRESULT DllGigeEnable(OrvexNotifyCallback callback, void* context) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllInitPci(OrvexNotifyCallback callback, void* context, const void* reserved1,
                             const void* reserved2) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllInitCti(const OrvexChar* const* producers, OrvexNotifyCallback callback, void* context,
                             const void* reserved) ORVEX_NOEXCEPT;

/* ---- Cameras by id ---- */

/** Reads the USB ids out of a camera id. Returns 1, or 0 when it has none. */
ORVEX_API int DllParseToPidVid(const OrvexChar* id, unsigned short* vendorId, unsigned short* productId) ORVEX_NOEXCEPT;
/** E_BUSY when the camera is in use, S_OK when it is free. */
ORVEX_API HRESULT DllIsBusy(const OrvexChar* id) ORVEX_NOEXCEPT;
/** Orvex_Replug, Orvex_put_Name and Orvex_get_Name. */
ORVEX_API HRESULT DllReplug(const OrvexChar* id) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllputName(const OrvexChar* id, const char* name) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllgetName(const OrvexChar* id, char name[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
/** A network camera's "ip" (an OrvexGigeIpRecord) or "mac" (6 bytes). Reading returns the number of bytes. */
ORVEX_API HRESULT DllGigeReadId(const OrvexChar* id, const char* key, unsigned length, void* data) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllGigeWriteId(const OrvexChar* id, const char* key, unsigned length,
                                 const void* data) ORVEX_NOEXCEPT;

#ifdef _WIN32
#define ORVEX_MAX_STACK_DEPTH 16
#define ORVEX_MAX_STACK_TEXT 1280
/**
 * Describes the hubs and controllers that a USB camera hangs from, nearest first, one in each buffer of
 * ORVEX_MAX_STACK_TEXT characters. It stops at a null buffer and leaves unused buffers untouched.
 */
ORVEX_API void DllDumpStack(const OrvexChar* id, OrvexChar* const buffers[ORVEX_MAX_STACK_DEPTH]) ORVEX_NOEXCEPT;
#endif

/* ---- Streaming ---- */

/** Orvex_StartPullModeWithCallback, and a form whose events carry data and whose callback must not be null. */
ORVEX_API HRESULT DllStartPullModeWithCallback(OrvexHandle h, OrvexEventCallback callback,
                                               void* context) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllStartPullModeWithCallbackExt(OrvexHandle h, OrvexEventCallbackExt callback,
                                                  void* context) ORVEX_NOEXCEPT;
/** The public pull functions of the same names. */
ORVEX_API HRESULT DllPullImageV3(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                                 OrvexFrameInfoV3* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllPullImageV4(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                                 OrvexFrameInfoV4* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllPullImageWithRowPitchV2(OrvexHandle h, void* image, int bits, int rowPitch,
                                             OrvexFrameInfoV2* info) ORVEX_NOEXCEPT;
/** Orvex_PullImageV4 with the whole information record. E_INVALIDARG when image and info are both null. */
ORVEX_API HRESULT DllPullImageExt(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                                  OrvexFrameInfoExt* info) ORVEX_NOEXCEPT;
/** Reserved: they do nothing and succeed. */
ORVEX_API HRESULT DllPullImagePtr(OrvexHandle h) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllPutImagePtr(OrvexHandle h) ORVEX_NOEXCEPT;

/* ---- Direct access to the device ---- */

/** Sends a USB vendor request as it is, or with index and value scrambled as for a register. */
ORVEX_API HRESULT DllVenReq(OrvexHandle h, unsigned char scramble, unsigned char request, unsigned char direction,
                            unsigned short index, unsigned short value, void* data, unsigned length,
                            unsigned* transferred) ORVEX_NOEXCEPT;
/** Orvex_rwc_Flash for any zone. */
ORVEX_API HRESULT DllRwcFlash(OrvexHandle h, unsigned action, unsigned address, unsigned length,
                              void* buffer) ORVEX_NOEXCEPT;
/** Writes one block of a firmware zone, no longer than blockSize, and reads it back unless noVerify is set. */
ORVEX_API HRESULT DllWriteFlashBlock(OrvexHandle h, int noVerify, unsigned zone, const void* data, unsigned length,
                                     unsigned address, unsigned blockSize) ORVEX_NOEXCEPT;
/** The reserved area of the EEPROM (120 bytes on USB cameras). */
ORVEX_API HRESULT DllRdEEPROM(OrvexHandle h, unsigned address, void* buffer, unsigned length) ORVEX_NOEXCEPT;
ORVEX_API HRESULT DllWrEEPROM(OrvexHandle h, unsigned address, const void* data, unsigned length) ORVEX_NOEXCEPT;
/** Switches one of the device's events, without the checks of ORVEX_OPTION_HARDWARE_EVENT. */
ORVEX_API HRESULT DllSetHwEvent(OrvexHandle h, unsigned type, int enable) ORVEX_NOEXCEPT;
/** Sets ORVEX_OPTION_ISP. */
ORVEX_API HRESULT DllIspEnable(OrvexHandle h, int value) ORVEX_NOEXCEPT;

/* ---- Defective pixels ---- */

/** Returns the camera's defect tables, to be released with ExtFreeDefect. A null pointer gives E_INVALIDARG. */
ORVEX_API HRESULT ExtReadDefect(OrvexHandle h, OrvexDefectTables** tables) ORVEX_NOEXCEPT;
ORVEX_API void ExtFreeDefect(OrvexDefectTables* tables) ORVEX_NOEXCEPT;
/** Stores defect tables in at most length bytes of the camera (0 = 8192); null tables clear them. */
ORVEX_API HRESULT ExtWriteDefect(OrvexHandle h, const OrvexDefectTables* tables, unsigned length) ORVEX_NOEXCEPT;
/** Rebuilds the tables from what the camera holds. May restart the stream. */
ORVEX_API HRESULT DllResetDefect(OrvexHandle h) ORVEX_NOEXCEPT;

/* ---- Guiding ---- */

/** Connects to (or with 0 leaves) the first camera or guide box with an ST4 port. Returns 1, or 0 on failure. */
ORVEX_API int DllST4Connect(int connect) ORVEX_NOEXCEPT;
/** Sends a pulse through that connection; 0 without one. */
ORVEX_API int DllST4PlusGuide(unsigned direction, unsigned durationMs) ORVEX_NOEXCEPT;
/** 1 while a pulse runs, else 0. */
ORVEX_API int DllST4PlusGuideState(void) ORVEX_NOEXCEPT;
#ifdef _WIN32
/** Orvex_ST4PlusGuide and Orvex_ST4PlusGuideState. */
ORVEX_API HRESULT HandleST4PlusGuide(OrvexHandle h, unsigned direction, unsigned durationMs) ORVEX_NOEXCEPT;
ORVEX_API HRESULT HandleST4PlusGuideState(OrvexHandle h) ORVEX_NOEXCEPT;
#endif

/* ---- Images ---- */

/**
 * White-balances a bottom-up blue-green-red image in place, so that the rectangle becomes grey. bits is the depth of a
 * sample (8..16). Returns 0, or 1 when the image was left as it was.
 */
ORVEX_API int DllAwbOnce(void* image, int width, int height, int left, int top, int right, int bottom,
                         int bits) ORVEX_NOEXCEPT;

#ifdef __cplusplus
}
#endif
