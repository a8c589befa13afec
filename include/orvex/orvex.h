/*
 * The camera SDK's C interface.
 *
 *   OrvexHandle h = Orvex_Open(NULL);                    the first camera
 *   Orvex_StartPullModeWithCallback(h, NULL, NULL);
 *   Orvex_WaitImageV4(h, 2000, pixels, 0, 24, 0, &info); one frame; Orvex_get_FinalSize tells how large it is
 *   Orvex_Close(h);
 *
 * Unless a function says otherwise:
 *  - It returns an HRESULT. ORVEX_S_OK and ORVEX_S_FALSE (nothing needed to change) are successes. A null handle or a
 *    value out of range gives ORVEX_E_INVALIDARG, a missing out-pointer ORVEX_E_POINTER, a feature that the camera
 *    lacks ORVEX_E_NOTIMPL, and a call in the wrong state ORVEX_E_UNEXPECTED. A refused call changes nothing.
 *  - Where it has several out-pointers, those that are not wanted may be null.
 *  - It may be called from any thread and while the camera streams. Calls that stop or restart the stream give
 *    ORVEX_E_WRONG_THREAD from inside a callback.
 *
 * Times are in microseconds, gains in percent, temperatures in tenths of a degree Celsius. A switch is an int that is
 * on when it is not zero.
 */
#pragma once

#include "constants.h"
#include "helpers.h"
#include "options.h"
#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Finding and opening cameras ---- */

/** The library's version, such as "59.30594.20260120". */
ORVEX_API const OrvexChar* Orvex_Version(void) ORVEX_NOEXCEPT;

/** Lists the attached cameras and accessories and returns their number. With a null array it only counts them. */
ORVEX_API unsigned Orvex_EnumV2(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) ORVEX_NOEXCEPT;
/** Likewise without accessories, and under the names that users gave the cameras. Briefly opens each USB camera. */
ORVEX_API unsigned Orvex_EnumWithName(OrvexDeviceEntry entries[ORVEX_MAX_DEVICES]) ORVEX_NOEXCEPT;
/** Orvex_EnumV2 in the older layout. */
ORVEX_API unsigned Orvex_Enum(OrvexLegacyDeviceEntry entries[ORVEX_MAX_DEVICES]) ORVEX_NOEXCEPT;

/**
 * Opens a camera, or returns null. id is one from an enumeration, "sn:SERIAL", "name:NAME", "ip:ADDRESS" or
 * "mac:ADDRESS"; null or empty means the first camera. A leading '@' selects white balance by RGB gains, a leading '$'
 * also turns automatic exposure off, and ";key=value" items may follow.
 */
ORVEX_API OrvexHandle Orvex_Open(const OrvexChar* id) ORVEX_NOEXCEPT;
/** Opens the device at that index of a fresh Orvex_EnumV2, or returns null. */
ORVEX_API OrvexHandle Orvex_OpenByIndex(unsigned index) ORVEX_NOEXCEPT;
/** Stops and closes the camera; the handle is then invalid. A null handle is ignored. Not for use in a callback. */
ORVEX_API void Orvex_Close(OrvexHandle h) ORVEX_NOEXCEPT;

/** The model of an open camera, or null for a null handle. */
ORVEX_API const OrvexModelDescriptor* Orvex_query_Model(OrvexHandle h) ORVEX_NOEXCEPT;
/** The model with these USB ids, or null. */
ORVEX_API const OrvexModelDescriptor* Orvex_get_Model(unsigned short vendorId, unsigned short productId) ORVEX_NOEXCEPT;
/** Every USB model that the library knows, ended by a null pointer. */
ORVEX_API const OrvexModelDescriptor* const* Orvex_all_Model(void) ORVEX_NOEXCEPT;

#ifndef _WIN32
/** Calls back soon after USB cameras come or go; a null callback ends that. Desktop Linux and macOS only. */
ORVEX_API void Orvex_HotPlug(OrvexNotifyCallback callback, void* context) ORVEX_NOEXCEPT;
#endif
/** Starts looking for network cameras. The callback, if any, tells when the list changes. S_FALSE when running. */
ORVEX_API HRESULT Orvex_GigeEnable(OrvexNotifyCallback callback, void* context) ORVEX_NOEXCEPT;
/** Likewise, with ';'-separated option words. */
ORVEX_API HRESULT Orvex_GigeEnableV2(OrvexNotifyCallback callback, void* context, const char* options) ORVEX_NOEXCEPT;
/** Starts looking for PCIe cameras; S_FALSE after the first call. Pass null for the reserved arguments. */
ORVEX_API HRESULT Orvex_PciEnable(OrvexNotifyCallback callback, void* context, const void* reserved1,
                                  const void* reserved2) ORVEX_NOEXCEPT;
/**
 * Starts loading GenTL producers on a thread of their own and returns S_OK; S_FALSE after the first call, E_NOTIMPL
 * where GenTL is switched off or not offered. producers is a list of paths ended by a null pointer or an empty text,
 * or null for those on the GenTL search path. callback tells when the list of their cameras has changed.
 */
ORVEX_API HRESULT Orvex_CtiEnable(OrvexNotifyCallback callback, void* context, const OrvexChar* const* producers,
                                  const void* reserved) ORVEX_NOEXCEPT;

/* ---- Cameras by id, without opening them ---- */

/** Switches a USB camera's device node (Windows: returns the number switched) or hub port on or off. Not on macOS. */
ORVEX_API HRESULT Orvex_Enable(const OrvexChar* id, int enable) ORVEX_NOEXCEPT;
/** Resets a camera as if it had been unplugged and plugged in again; returns the number of devices reset. */
ORVEX_API HRESULT Orvex_Replug(const OrvexChar* id) ORVEX_NOEXCEPT;
/** Writes a firmware file to the device. Blocks until it is done; progress may be null. */
ORVEX_API HRESULT Orvex_Update(const OrvexChar* id, const OrvexChar* file, OrvexProgressCallback progress,
                               void* context) ORVEX_NOEXCEPT;
/** The name that a user gave the camera, at most 63 bytes. Reading gives S_FALSE when it has none. */
ORVEX_API HRESULT Orvex_put_Name(const OrvexChar* id, const char* name) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Name(const OrvexChar* id, char name[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
/** The camera's serial number. */
ORVEX_API HRESULT Orvex_query_SerialNumber(const OrvexChar* id, char serial[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;

/* ---- Streaming ---- */

/** Starts in pull mode: ORVEX_EVENT_IMAGE tells that a frame can be pulled. The callback may be null. */
ORVEX_API HRESULT Orvex_StartPullModeWithCallback(OrvexHandle h, OrvexEventCallback callback,
                                                  void* context) ORVEX_NOEXCEPT;
#ifdef _WIN32
/** Starts in pull mode and posts each event to the window (an HWND) as that message, with the event in WPARAM. */
ORVEX_API HRESULT Orvex_StartPullModeWithWndMsg(OrvexHandle h, void* window, unsigned message) ORVEX_NOEXCEPT;
#endif
/** Starts in push mode: the callback gets every frame. The event callback may be null. */
ORVEX_API HRESULT Orvex_StartPushModeV4(OrvexHandle h, OrvexDataCallbackV4 callback, void* context,
                                        OrvexEventCallback eventCallback, void* eventContext) ORVEX_NOEXCEPT;
/** The older forms of push mode. */
ORVEX_API HRESULT Orvex_StartPushModeV3(OrvexHandle h, OrvexDataCallbackV2 callback, void* context,
                                        OrvexEventCallback eventCallback, void* eventContext) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_StartPushModeV2(OrvexHandle h, OrvexDataCallbackV2 callback, void* context) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_StartPushMode(OrvexHandle h, OrvexDataCallback callback, void* context) ORVEX_NOEXCEPT;

/** Stops the stream and frees its buffers. Succeeds also when the camera is not started. */
ORVEX_API HRESULT Orvex_Stop(OrvexHandle h) ORVEX_NOEXCEPT;
/** Suspends or resumes the delivery of frames. */
ORVEX_API HRESULT Orvex_Pause(OrvexHandle h, int pause) ORVEX_NOEXCEPT;
/** Discards the frames that wait in the camera and in the library. */
ORVEX_API HRESULT Orvex_Flush(OrvexHandle h) ORVEX_NOEXCEPT;
/** What happens when frames come faster than they are read: ORVEX_REALTIME_*. */
ORVEX_API HRESULT Orvex_put_RealTime(OrvexHandle h, int mode) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_RealTime(OrvexHandle h, int* mode) ORVEX_NOEXCEPT;
/** The recent rate is frames * 1000 / milliseconds; total counts all frames since the start. */
ORVEX_API HRESULT Orvex_get_FrameRate(OrvexHandle h, unsigned* frames, unsigned* milliseconds,
                                      unsigned* total) ORVEX_NOEXCEPT;

/**
 * Takes the oldest video frame, or the oldest still, or gives E_PENDING. A null image only reads info and leaves the
 * frame queued. bits is 8, 24 or 32 for an 8-bit output mode, 16, 48 or 64 for a 16-bit one, or 0 for the mode's own;
 * raw frames ignore it. rowPitch is in bytes, or ORVEX_PITCH_*. info may be null, and is untouched on failure.
 */
ORVEX_API HRESULT Orvex_PullImageV4(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                                    OrvexFrameInfoV4* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullImageV3(OrvexHandle h, void* image, int still, int bits, int rowPitch,
                                    OrvexFrameInfoV3* info) ORVEX_NOEXCEPT;
/** Likewise, but waits that many milliseconds for a frame and then gives E_TIMEOUT. */
ORVEX_API HRESULT Orvex_WaitImageV4(OrvexHandle h, unsigned waitMs, void* image, int still, int bits, int rowPitch,
                                    OrvexFrameInfoV4* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_WaitImageV3(OrvexHandle h, unsigned waitMs, void* image, int still, int bits, int rowPitch,
                                    OrvexFrameInfoV3* info) ORVEX_NOEXCEPT;
/** The older forms of pulling. Those without a row pitch pad rows to 4 bytes. */
ORVEX_API HRESULT Orvex_PullImageV2(OrvexHandle h, void* image, int bits, OrvexFrameInfoV2* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullStillImageV2(OrvexHandle h, void* image, int bits, OrvexFrameInfoV2* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullImageWithRowPitchV2(OrvexHandle h, void* image, int bits, int rowPitch,
                                                OrvexFrameInfoV2* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullStillImageWithRowPitchV2(OrvexHandle h, void* image, int bits, int rowPitch,
                                                     OrvexFrameInfoV2* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullImage(OrvexHandle h, void* image, int bits, int* width, int* height) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullStillImage(OrvexHandle h, void* image, int bits, int* width, int* height) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullImageWithRowPitch(OrvexHandle h, void* image, int bits, int rowPitch, int* width,
                                              int* height) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_PullStillImageWithRowPitch(OrvexHandle h, void* image, int bits, int rowPitch, int* width,
                                                   int* height) ORVEX_NOEXCEPT;

/* ---- Stills and triggers ---- */

/** Asks a camera in video mode for a still at a still resolution or ORVEX_SNAP_*. It arrives like a frame. */
ORVEX_API HRESULT Orvex_Snap(OrvexHandle h, unsigned resolution) ORVEX_NOEXCEPT;
/** Asks for count stills. */
ORVEX_API HRESULT Orvex_SnapN(OrvexHandle h, unsigned resolution, unsigned count) ORVEX_NOEXCEPT;
/** Asks for count raw stills. */
ORVEX_API HRESULT Orvex_SnapR(OrvexHandle h, unsigned resolution, unsigned count) ORVEX_NOEXCEPT;
/** In software trigger mode, asks for count frames, or ORVEX_TRIGGER_CANCEL or ORVEX_TRIGGER_CONTINUOUS. */
ORVEX_API HRESULT Orvex_Trigger(OrvexHandle h, unsigned short count) ORVEX_NOEXCEPT;
/**
 * Triggers one frame and pulls it. waitMs may be 0 for a limit that suits the exposure time, or ORVEX_WAIT_FOREVER.
 * Gives E_TIMEOUT, or E_CANCELLED when the trigger is cancelled or the camera stopped meanwhile.
 */
ORVEX_API HRESULT Orvex_TriggerSyncV4(OrvexHandle h, unsigned waitMs, void* image, int bits, int rowPitch,
                                      OrvexFrameInfoV4* info) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_TriggerSync(OrvexHandle h, unsigned waitMs, void* image, int bits, int rowPitch,
                                    OrvexFrameInfoV3* info) ORVEX_NOEXCEPT;
/** The settings of ORVEX_TRIGGERMODE_SELF. A null record gives E_INVALIDARG. */
ORVEX_API HRESULT Orvex_put_SelfTrigger(OrvexHandle h, const OrvexSelfTrigger* settings) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_SelfTrigger(OrvexHandle h, OrvexSelfTrigger* settings) ORVEX_NOEXCEPT;

/* ---- Size and format ---- */

/** The video resolution by its index in the model's list. */
ORVEX_API HRESULT Orvex_put_eSize(OrvexHandle h, unsigned index) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_eSize(OrvexHandle h, unsigned* index) ORVEX_NOEXCEPT;
/** The video resolution by its size; a width or height of 0 matches any. */
ORVEX_API HRESULT Orvex_put_Size(OrvexHandle h, int width, int height) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Size(OrvexHandle h, int* width, int* height) ORVEX_NOEXCEPT;
/** The size of the frames as they are delivered: after ROI, binning and rotation. Needs both pointers. */
ORVEX_API HRESULT Orvex_get_FinalSize(OrvexHandle h, int* width, int* height) ORVEX_NOEXCEPT;
/** Returns the number of video resolutions. */
ORVEX_API HRESULT Orvex_get_ResolutionNumber(OrvexHandle h) ORVEX_NOEXCEPT;
/** The size of a video resolution. */
ORVEX_API HRESULT Orvex_get_Resolution(OrvexHandle h, unsigned index, int* width, int* height) ORVEX_NOEXCEPT;
/** Its pixel pitch as a fraction of the sensor's: 2 / 1 for 2 x 2 binning. */
ORVEX_API HRESULT Orvex_get_ResolutionRatio(OrvexHandle h, unsigned index, int* numerator,
                                            int* denominator) ORVEX_NOEXCEPT;
/** Its pixel pitch in micrometres. */
ORVEX_API HRESULT Orvex_get_PixelSize(OrvexHandle h, unsigned index, float* x, float* y) ORVEX_NOEXCEPT;
/** Returns the number of still resolutions. */
ORVEX_API HRESULT Orvex_get_StillResolutionNumber(OrvexHandle h) ORVEX_NOEXCEPT;
/** The size of a still resolution. */
ORVEX_API HRESULT Orvex_get_StillResolution(OrvexHandle h, unsigned index, int* width, int* height) ORVEX_NOEXCEPT;
/** Whether reduced resolutions skip pixels (1) or bin them (0). */
ORVEX_API HRESULT Orvex_put_Mode(OrvexHandle h, int skip) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Mode(OrvexHandle h, int* skip) ORVEX_NOEXCEPT;

/** The region of interest: even numbers, at least 8 x 8; all zero for the whole frame. May restart the stream. */
ORVEX_API HRESULT Orvex_put_Roi(OrvexHandle h, unsigned x, unsigned y, unsigned width, unsigned height) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Roi(OrvexHandle h, unsigned* x, unsigned* y, unsigned* width,
                                unsigned* height) ORVEX_NOEXCEPT;
/** Several regions at once, on cameras that can read them out. Each array has count elements. */
ORVEX_API HRESULT Orvex_put_RoiN(OrvexHandle h, const unsigned* x, const unsigned* y, const unsigned* width,
                                 const unsigned* height, unsigned count) ORVEX_NOEXCEPT;
/** A device's own ROI mode and its two parameters. */
ORVEX_API HRESULT Orvex_put_RoiMode(OrvexHandle h, int mode, unsigned a, unsigned b) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_RoiMode(OrvexHandle h, int* mode, unsigned* a, unsigned* b) ORVEX_NOEXCEPT;
/** A position that the device interprets. */
ORVEX_API HRESULT Orvex_put_XY(OrvexHandle h, int x, int y) ORVEX_NOEXCEPT;

/** The camera's own binning, by the names below. A null name leaves that setting as it is. */
ORVEX_API HRESULT Orvex_put_Binning(OrvexHandle h, const char* value, const char* method) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Binning(OrvexHandle h, const char** value, const char** method) ORVEX_NOEXCEPT;
/** Returns the number of binning values. */
ORVEX_API HRESULT Orvex_get_BinningNumber(OrvexHandle h) ORVEX_NOEXCEPT;
/** The name of a binning value or method; E_INVALIDARG past the last. The text belongs to the library. */
ORVEX_API HRESULT Orvex_get_BinningValue(OrvexHandle h, unsigned index, const char** value) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_BinningMethod(OrvexHandle h, unsigned index, const char** method) ORVEX_NOEXCEPT;

/** The layout of raw frames (ORVEX_FOURCC_*) and their bits per pixel. E_INVALIDARG when both pointers are null. */
ORVEX_API HRESULT Orvex_get_RawFormat(OrvexHandle h, unsigned* fourcc, unsigned* bitsPerPixel) ORVEX_NOEXCEPT;
/** The camera's pixel format (ORVEX_PIXELFORMAT_*) at that index, or with index -1 how many it has. */
ORVEX_API HRESULT Orvex_get_PixelFormatSupport(OrvexHandle h, signed char index, int* format) ORVEX_NOEXCEPT;
/** The name of a pixel format, such as "RAW12", or null for an unknown code. */
ORVEX_API const char* Orvex_get_PixelFormatName(int format) ORVEX_NOEXCEPT;
/** Returns the bits per sample of the camera's deepest format. */
ORVEX_API HRESULT Orvex_get_MaxBitDepth(OrvexHandle h) ORVEX_NOEXCEPT;
/** Returns the number of fields in a frame. */
ORVEX_API HRESULT Orvex_get_Field(OrvexHandle h) ORVEX_NOEXCEPT;
/** S_OK for a monochrome camera, S_FALSE for a colour one. */
ORVEX_API HRESULT Orvex_get_MonoMode(OrvexHandle h) ORVEX_NOEXCEPT;
/** The speed level, from 0 to what Orvex_get_MaxSpeed returns. */
ORVEX_API HRESULT Orvex_put_Speed(OrvexHandle h, unsigned short level) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Speed(OrvexHandle h, unsigned short* level) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_MaxSpeed(OrvexHandle h) ORVEX_NOEXCEPT;
/** Mirrors the image left to right, or top to bottom. */
ORVEX_API HRESULT Orvex_put_HFlip(OrvexHandle h, int on) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_HFlip(OrvexHandle h, int* on) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_put_VFlip(OrvexHandle h, int on) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_VFlip(OrvexHandle h, int* on) ORVEX_NOEXCEPT;

/* ---- Exposure ---- */

/** The exposure time, within the range of the current resolution. */
ORVEX_API HRESULT Orvex_put_ExpoTime(OrvexHandle h, unsigned time) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_ExpoTime(OrvexHandle h, unsigned* time) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_ExpTimeRange(OrvexHandle h, unsigned* minimum, unsigned* maximum,
                                         unsigned* standard) ORVEX_NOEXCEPT;
/** The exposure time after alignment to the light frequency. */
ORVEX_API HRESULT Orvex_get_RealExpoTime(OrvexHandle h, unsigned* time) ORVEX_NOEXCEPT;
/** The analog gain, within the model's range; 100 is unity. */
ORVEX_API HRESULT Orvex_put_ExpoAGain(OrvexHandle h, unsigned short gain) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_ExpoAGain(OrvexHandle h, unsigned short* gain) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_ExpoAGainRange(OrvexHandle h, unsigned short* minimum, unsigned short* maximum,
                                           unsigned short* standard) ORVEX_NOEXCEPT;
/** The frequency of the mains light: ORVEX_HZ_*. */
ORVEX_API HRESULT Orvex_put_HZ(OrvexHandle h, int frequency) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_HZ(OrvexHandle h, int* frequency) ORVEX_NOEXCEPT;

/** Automatic exposure: ORVEX_AUTOEXPO_*. */
ORVEX_API HRESULT Orvex_put_AutoExpoEnable(OrvexHandle h, int mode) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_AutoExpoEnable(OrvexHandle h, int* mode) ORVEX_NOEXCEPT;
/** The brightness that it aims for, 16..220. */
ORVEX_API HRESULT Orvex_put_AutoExpoTarget(OrvexHandle h, unsigned short target) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_AutoExpoTarget(OrvexHandle h, unsigned short* target) ORVEX_NOEXCEPT;
/** Its limits: times up to 5000000, gains 100..5000. A zero stands for the default. */
ORVEX_API HRESULT Orvex_put_AutoExpoRange(OrvexHandle h, unsigned maxTime, unsigned minTime, unsigned short maxGain,
                                          unsigned short minGain) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_AutoExpoRange(OrvexHandle h, unsigned* maxTime, unsigned* minTime, unsigned short* maxGain,
                                          unsigned short* minGain) ORVEX_NOEXCEPT;
/** Its upper limits alone. */
ORVEX_API HRESULT Orvex_put_MaxAutoExpoTimeAGain(OrvexHandle h, unsigned maxTime,
                                                 unsigned short maxGain) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_MaxAutoExpoTimeAGain(OrvexHandle h, unsigned* maxTime,
                                                 unsigned short* maxGain) ORVEX_NOEXCEPT;
/** Its lower limits alone. */
ORVEX_API HRESULT Orvex_put_MinAutoExpoTimeAGain(OrvexHandle h, unsigned minTime,
                                                 unsigned short minGain) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_MinAutoExpoTimeAGain(OrvexHandle h, unsigned* minTime,
                                                 unsigned short* minGain) ORVEX_NOEXCEPT;
/** The rectangle that it measures: inside the frame and at least 4 x 4. */
ORVEX_API HRESULT Orvex_put_AEAuxRect(OrvexHandle h, const OrvexRect* rect) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_AEAuxRect(OrvexHandle h, OrvexRect* rect) ORVEX_NOEXCEPT;
/** In push mode, tells of each change of exposure. A null callback ends that. */
ORVEX_API HRESULT Orvex_put_ExpoCallback(OrvexHandle h, OrvexNotifyCallback callback, void* context) ORVEX_NOEXCEPT;

/* ---- White and black balance. A camera is opened either for temperature and tint or for RGB gains. ---- */

/** Colour temperature (2000..15000 K) and tint (200..2500). */
ORVEX_API HRESULT Orvex_put_TempTint(OrvexHandle h, int temperature, int tint) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_TempTint(OrvexHandle h, int* temperature, int* tint) ORVEX_NOEXCEPT;
/** Finds temperature and tint from the coming frames. The callback may be null. Orvex_AwbOnePush is its older name. */
ORVEX_API HRESULT Orvex_AwbOnce(OrvexHandle h, OrvexTempTintCallback callback, void* context) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_AwbOnePush(OrvexHandle h, OrvexTempTintCallback callback, void* context) ORVEX_NOEXCEPT;
/** The red, green and blue gains, clamped to -127..127; 0 is neutral. */
ORVEX_API HRESULT Orvex_put_WhiteBalanceGain(OrvexHandle h, const int gain[3]) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_WhiteBalanceGain(OrvexHandle h, int gain[3]) ORVEX_NOEXCEPT;
/** Finds those gains from the coming frames. The callback may be null. */
ORVEX_API HRESULT Orvex_AwbInit(OrvexHandle h, OrvexWhiteBalanceCallback callback, void* context) ORVEX_NOEXCEPT;
/** The rectangle that white balance measures. */
ORVEX_API HRESULT Orvex_put_AWBAuxRect(OrvexHandle h, const OrvexRect* rect) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_AWBAuxRect(OrvexHandle h, OrvexRect* rect) ORVEX_NOEXCEPT;
/** The fixed gains under every white balance; 256 is unity. */
ORVEX_API HRESULT Orvex_put_InitWBGain(OrvexHandle h, const unsigned short gain[3]) ORVEX_NOEXCEPT;
/** Converts red, green and blue gains (256 is unity) to temperature and tint; E_INVALIDARG when none fit. */
ORVEX_API HRESULT Orvex_Gain2TempTint(const int gain[3], int* temperature, int* tint) ORVEX_NOEXCEPT;
/** The reverse. Returns the green gain. */
ORVEX_API HRESULT Orvex_TempTint2Gain(int temperature, int tint, int gain[3]) ORVEX_NOEXCEPT;

/** The offsets subtracted from red, green and blue; all equal on a monochrome camera. */
ORVEX_API HRESULT Orvex_put_BlackBalance(OrvexHandle h, const unsigned short offset[3]) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_BlackBalance(OrvexHandle h, unsigned short offset[3]) ORVEX_NOEXCEPT;
/** Finds those offsets from the coming frames. The callback may be null. Orvex_AbbOnePush is its older name. */
ORVEX_API HRESULT Orvex_AbbOnce(OrvexHandle h, OrvexBlackBalanceCallback callback, void* context) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_AbbOnePush(OrvexHandle h, OrvexBlackBalanceCallback callback, void* context) ORVEX_NOEXCEPT;
/** The rectangle that black balance measures. */
ORVEX_API HRESULT Orvex_put_ABBAuxRect(OrvexHandle h, const OrvexRect* rect) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_ABBAuxRect(OrvexHandle h, OrvexRect* rect) ORVEX_NOEXCEPT;

/* ---- Colour and tone ---- */

/** Hue, -180..180. Hue, saturation and brightness are for colour cameras. */
ORVEX_API HRESULT Orvex_put_Hue(OrvexHandle h, int hue) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Hue(OrvexHandle h, int* hue) ORVEX_NOEXCEPT;
/** Saturation, 0..255. */
ORVEX_API HRESULT Orvex_put_Saturation(OrvexHandle h, int saturation) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Saturation(OrvexHandle h, int* saturation) ORVEX_NOEXCEPT;
/** Brightness, -255..255. */
ORVEX_API HRESULT Orvex_put_Brightness(OrvexHandle h, int brightness) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Brightness(OrvexHandle h, int* brightness) ORVEX_NOEXCEPT;
/** Contrast, -255..255. */
ORVEX_API HRESULT Orvex_put_Contrast(OrvexHandle h, int contrast) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Contrast(OrvexHandle h, int* contrast) ORVEX_NOEXCEPT;
/** Gamma times 100, from 20 to ORVEX_OPTION_MAX_GAMMA. */
ORVEX_API HRESULT Orvex_put_Gamma(OrvexHandle h, int gamma) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Gamma(OrvexHandle h, int* gamma) ORVEX_NOEXCEPT;
/** Monochrome output from a colour camera. */
ORVEX_API HRESULT Orvex_put_Chrome(OrvexHandle h, int on) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Chrome(OrvexHandle h, int* on) ORVEX_NOEXCEPT;
/** In push mode, tells when that is switched. */
ORVEX_API HRESULT Orvex_put_ChromeCallback(OrvexHandle h, OrvexNotifyCallback callback, void* context) ORVEX_NOEXCEPT;
/** Inverts the image. */
ORVEX_API HRESULT Orvex_put_Negative(OrvexHandle h, int on) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Negative(OrvexHandle h, int* on) ORVEX_NOEXCEPT;
/** The 3 x 3 colour matrix, row by row; null restores the default. */
ORVEX_API HRESULT Orvex_put_ColorMatrix(OrvexHandle h, const double matrix[9]) ORVEX_NOEXCEPT;
/**
 * Look-up tables for raw samples (linear) and for the output (curve), with an entry for each sample value. A camera
 * with more than 8 bits needs both; two nulls remove them. They are not copied: keep them until they are replaced.
 */
ORVEX_API HRESULT Orvex_put_Linear(OrvexHandle h, const unsigned char* table8,
                                   const unsigned short* table16) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_put_Curve(OrvexHandle h, const unsigned char* table8,
                                  const unsigned short* table16) ORVEX_NOEXCEPT;

/** The levels (0..255) stretched to black and white, for red, green, blue and grey. Needs both arrays. */
ORVEX_API HRESULT Orvex_put_LevelRange(OrvexHandle h, const unsigned short low[4],
                                       const unsigned short high[4]) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_LevelRange(OrvexHandle h, unsigned short low[4], unsigned short high[4]) ORVEX_NOEXCEPT;
/** Likewise with a mode (ORVEX_LEVELRANGE_*) and an optional measuring area. */
ORVEX_API HRESULT Orvex_put_LevelRangeV2(OrvexHandle h, unsigned short mode, const OrvexRect* area,
                                         const unsigned short low[4], const unsigned short high[4]) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_LevelRangeV2(OrvexHandle h, unsigned short* mode, OrvexRect* area, unsigned short low[4],
                                         unsigned short high[4]) ORVEX_NOEXCEPT;
/** Sets the levels from the next frame of a started camera. */
ORVEX_API HRESULT Orvex_LevelRangeAuto(OrvexHandle h) ORVEX_NOEXCEPT;
/** Asks a started camera for the histogram of one frame. */
ORVEX_API HRESULT Orvex_GetHistogram(OrvexHandle h, OrvexHistogramCallback callback, void* context) ORVEX_NOEXCEPT;
/** Asks for full-depth histograms of the frames from now on. A null callback ends that. */
ORVEX_API HRESULT Orvex_GetHistogramV2(OrvexHandle h, OrvexHistogramCallbackV2 callback, void* context) ORVEX_NOEXCEPT;

/** Vignetting correction. */
ORVEX_API HRESULT Orvex_put_VignetEnable(OrvexHandle h, int on) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_VignetEnable(OrvexHandle h, int* on) ORVEX_NOEXCEPT;
/** Its strength, clamped to -9549..9549. */
ORVEX_API HRESULT Orvex_put_VignetAmountInt(OrvexHandle h, int amount) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_VignetAmountInt(OrvexHandle h, int* amount) ORVEX_NOEXCEPT;
/** Its midpoint, clamped to 0..100. */
ORVEX_API HRESULT Orvex_put_VignetMidPointInt(OrvexHandle h, int midpoint) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_VignetMidPointInt(OrvexHandle h, int* midpoint) ORVEX_NOEXCEPT;

/** Puts the application's own demosaicing in the library's place; null removes it. */
ORVEX_API HRESULT Orvex_put_Demosaic(OrvexHandle h, OrvexDemosaicCallback callback, void* context) ORVEX_NOEXCEPT;
/** Lets the application work on raw frames inside the pipeline; null removes it. */
ORVEX_API HRESULT Orvex_put_Process(OrvexHandle h, OrvexProcessCallback callback, void* context) ORVEX_NOEXCEPT;

/* ---- Flat-field (FFC), dark-field (DFC) and fixed-pattern (FPNC) correction ---- */

/** Builds the correction from the coming frames of a started camera. The OnePush forms are older names. */
ORVEX_API HRESULT Orvex_FfcOnce(OrvexHandle h) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_DfcOnce(OrvexHandle h) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_FpncOnce(OrvexHandle h) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_FfcOnePush(OrvexHandle h) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_DfcOnePush(OrvexHandle h) ORVEX_NOEXCEPT;
/** Saves the correction to a file. */
ORVEX_API HRESULT Orvex_FfcExport(OrvexHandle h, const OrvexChar* path) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_DfcExport(OrvexHandle h, const OrvexChar* path) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_FpncExport(OrvexHandle h, const OrvexChar* path) ORVEX_NOEXCEPT;
/** Loads a correction that was made at the current size and bit depth. */
ORVEX_API HRESULT Orvex_FfcImport(OrvexHandle h, const OrvexChar* path) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_DfcImport(OrvexHandle h, const OrvexChar* path) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_FpncImport(OrvexHandle h, const OrvexChar* path) ORVEX_NOEXCEPT;
/**
 * Writes a flat-field file from count raw frames with unpadded rows, without a camera. fourcc is their Bayer order, or
 * 0 for monochrome; samples take two bytes when bits (1..16) is above 8.
 */
ORVEX_API HRESULT Orvex_FfcFile(const void* const* frames, unsigned count, unsigned width, unsigned height,
                                unsigned fourcc, unsigned bits, const char* path) ORVEX_NOEXCEPT;

/* ---- Options and settings ---- */

/** Sets or reads an ORVEX_OPTION_*. With a null handle, one of the library-wide options. */
ORVEX_API HRESULT Orvex_put_Option(OrvexHandle h, unsigned option, int value) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_Option(OrvexHandle h, unsigned option, int* value) ORVEX_NOEXCEPT;
/** Saves the camera's settings: "*" or "0xADDRESS" to its EEPROM, any other text to that ".json" or INI file. */
ORVEX_API HRESULT Orvex_export_Cfg(OrvexHandle h, const char* destination) ORVEX_NOEXCEPT;

/* ---- The device ---- */

/** The camera's serial number. */
ORVEX_API HRESULT Orvex_get_SerialNumber(OrvexHandle h, char serial[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
/** The versions of its firmware, hardware and FPGA. */
ORVEX_API HRESULT Orvex_get_FwVersion(OrvexHandle h, char version[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_HwVersion(OrvexHandle h, char version[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_FpgaVersion(OrvexHandle h, char version[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
/** The day it was made, as YYYYMMDD. */
ORVEX_API HRESULT Orvex_get_ProductionDate(OrvexHandle h, char date[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;
/** Its revision number. */
ORVEX_API HRESULT Orvex_get_Revision(OrvexHandle h, unsigned short* revision) ORVEX_NOEXCEPT;
/** The name that a user gave it, at most 63 bytes. */
ORVEX_API HRESULT Orvex_set_Name(OrvexHandle h, const char* name) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_query_Name(OrvexHandle h, char name[ORVEX_MAX_TEXT]) ORVEX_NOEXCEPT;

/** Reads the sensor's temperature; sets the cooler's target. */
ORVEX_API HRESULT Orvex_get_Temperature(OrvexHandle h, short* temperature) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_put_Temperature(OrvexHandle h, short target) ORVEX_NOEXCEPT;
/** Returns the highest level of ORVEX_OPTION_FAN. */
ORVEX_API HRESULT Orvex_get_FanMaxSpeed(OrvexHandle h) ORVEX_NOEXCEPT;
/** Sets an LED to ORVEX_LED_*. A flashing one has a period of at least 500 ms. */
ORVEX_API HRESULT Orvex_put_LEDState(OrvexHandle h, unsigned short led, unsigned short state,
                                     unsigned short periodMs) ORVEX_NOEXCEPT;

/** Sets a property of an IO line to value, or reads it into out: ORVEX_IO_*. */
ORVEX_API HRESULT Orvex_IoControl(OrvexHandle h, unsigned line, unsigned type, int value, int* out) ORVEX_NOEXCEPT;
/** The application's area of the EEPROM. Return the number of bytes moved. */
ORVEX_API HRESULT Orvex_read_EEPROM(OrvexHandle h, unsigned address, void* buffer, unsigned length) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_write_EEPROM(OrvexHandle h, unsigned address, const void* data, unsigned length) ORVEX_NOEXCEPT;
/** Runs an ORVEX_FLASH_* action on zone 0 or 2 of the flash memory. */
ORVEX_API HRESULT Orvex_rwc_Flash(OrvexHandle h, unsigned action, unsigned address, unsigned length,
                                  void* buffer) ORVEX_NOEXCEPT;
/** The camera's serial port. Return the number of bytes moved. */
ORVEX_API HRESULT Orvex_read_UART(OrvexHandle h, void* buffer, unsigned length) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_write_UART(OrvexHandle h, const void* data, unsigned length) ORVEX_NOEXCEPT;
/** The camera's data pipes. Return the number of bytes moved; a read blocks until data come or the camera stops. */
ORVEX_API HRESULT Orvex_read_Pipe(OrvexHandle h, unsigned pipe, void* buffer, unsigned length) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_write_Pipe(OrvexHandle h, unsigned pipe, const void* data, unsigned length) ORVEX_NOEXCEPT;
/** Makes a pipe ready to receive. */
ORVEX_API HRESULT Orvex_feed_Pipe(OrvexHandle h, unsigned pipe) ORVEX_NOEXCEPT;

/** Sends a guide pulse on line 0..3 of the ST4 port, or ends one with ORVEX_ST4_STOP. */
ORVEX_API HRESULT Orvex_ST4PlusGuide(OrvexHandle h, unsigned direction, unsigned durationMs) ORVEX_NOEXCEPT;
/** S_OK while a pulse runs, S_FALSE otherwise. */
ORVEX_API HRESULT Orvex_ST4PlusGuideState(OrvexHandle h) ORVEX_NOEXCEPT;

/* ---- Lenses and focusers. The setters of a lens need a started camera. ---- */

/** Describes the lens on the electronic mount. */
ORVEX_API HRESULT Orvex_get_LensInfo(OrvexHandle h, OrvexLensInfo* info) ORVEX_NOEXCEPT;
/** What autofocus is doing. */
ORVEX_API HRESULT Orvex_get_AFState(OrvexHandle h, OrvexAfState* state) ORVEX_NOEXCEPT;
/** Sets ORVEX_AFMODE_*, optionally confined to working distances between two limits in centimetres. */
ORVEX_API HRESULT Orvex_put_AFMode(OrvexHandle h, unsigned mode, int fixedDistance, unsigned nearLimit,
                                   unsigned farLimit) ORVEX_NOEXCEPT;
/** The window that autofocus measures, at least 8 x 8; all zero lets it choose. */
ORVEX_API HRESULT Orvex_put_AFRoi(OrvexHandle h, unsigned x, unsigned y, unsigned width,
                                  unsigned height) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_AFRoi(OrvexHandle h, int* x, int* y, int* width, int* height) ORVEX_NOEXCEPT;
/** Selects an entry of OrvexLensInfo.apertureNames. */
ORVEX_API HRESULT Orvex_put_AFAperture(OrvexHandle h, int index) ORVEX_NOEXCEPT;
/** Moves the lens's focus motor, 0..maxFocusPos. */
ORVEX_API HRESULT Orvex_put_AFFMPos(OrvexHandle h, int position) ORVEX_NOEXCEPT;
/** The travel of a built-in focus motor. */
ORVEX_API HRESULT Orvex_get_FocusMotor(OrvexHandle h, OrvexFocusMotor* motor) ORVEX_NOEXCEPT;
/** Runs an ORVEX_FOKAR_* action of the focuser accessory. */
ORVEX_API HRESULT Orvex_Fokar(OrvexHandle h, int action, int value, int* out) ORVEX_NOEXCEPT;

/* ---- Work on the application's own images. Output rows are padded to 4 bytes. ---- */

/**
 * Converts a raw frame (ORVEX_FOURCC_*, unpadded rows, 8 to 16 bits) to blue-green-red pixels of 24 or 32 bits, or of
 * 48 or 64 from more than 8 bits. Any other combination writes nothing.
 */
ORVEX_API void Orvex_deBayerV2(unsigned fourcc, int width, int height, const void* input, void* output,
                               unsigned char bitDepth, unsigned char bitCount) ORVEX_NOEXCEPT;
/** Likewise, always to 24 bits. */
ORVEX_API void Orvex_deBayer(unsigned fourcc, int width, int height, const void* input, void* output,
                             unsigned char bitDepth) ORVEX_NOEXCEPT;
/** How sharp the central fifth of an image of 8, 16, 24, 32, 48 or 64 bits is: larger is sharper, -1 a bad argument. */
ORVEX_API double Orvex_calc_ClarityFactor(const void* image, int bits, unsigned width, unsigned height) ORVEX_NOEXCEPT;
/** Likewise for any rectangle of at least 2 x 2. */
ORVEX_API double Orvex_calc_ClarityFactorV2(const void* image, int bits, unsigned width, unsigned height, unsigned left,
                                            unsigned top, unsigned rectWidth, unsigned rectHeight) ORVEX_NOEXCEPT;

/* ---- The log ---- */

/** Sends the log to a new file; E_UNEXPECTED when it already has one. Nothing is written until a level is set. */
ORVEX_API HRESULT Orvex_log_File(const OrvexChar* path) ORVEX_NOEXCEPT;
/** Sets the level: ORVEX_LOG_*. */
ORVEX_API HRESULT Orvex_log_Level(unsigned level) ORVEX_NOEXCEPT;
/** Adds a line of the application's when that level is on; level 0 is always written. */
ORVEX_API void Orvex_log(unsigned level, const char* format, ...) ORVEX_NOEXCEPT;
ORVEX_API void Orvex_log_str(unsigned level, const char* text) ORVEX_NOEXCEPT;

#ifdef _WIN32
/* ---- Kept for older applications ---- */

/** An older name of Orvex_AwbOnce. */
ORVEX_API HRESULT Orvex_put_TempTintInit(OrvexHandle h, OrvexTempTintCallback callback, void* context) ORVEX_NOEXCEPT;
/** Setting does nothing and reading gives 0. Both succeed with any handle. */
ORVEX_API HRESULT Orvex_put_ProcessMode(OrvexHandle h, unsigned mode) ORVEX_NOEXCEPT;
ORVEX_API HRESULT Orvex_get_ProcessMode(OrvexHandle h, unsigned* mode) ORVEX_NOEXCEPT;
#endif

#ifdef __cplusplus
}
#endif
