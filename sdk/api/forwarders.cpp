// The exports that do nothing but hand their arguments to the camera operation of the same name.

#include "sdk/api/forward.h"

using namespace orvex;

// A row gives the interface, the operation, the export's parameters and the arguments to pass on. Setters and actions
// write a log line first, in the format that their row gives; queries write none.
#define QUERY(Interface, name, parameters, ...) \
  extern "C" HRESULT Orvex_##name parameters noexcept { return Forward(&Interface::name, __VA_ARGS__); }

#define ACTION(Interface, name, parameters, format, ...) \
  extern "C" HRESULT Orvex_##name parameters noexcept {  \
    LOG_API("Api_" #name, format, __VA_ARGS__);          \
    return Forward(&Interface::name, __VA_ARGS__);       \
  }

// Paths are wide on Windows, and the log is UTF-8.
#define IMPORT(name)                                                               \
  extern "C" HRESULT Orvex_##name(OrvexHandle h, const OrvexChar* path) noexcept { \
    LOG_API("Api_" #name, "%p, %s", h, TextOf(path).c_str());                      \
    return Forward(&ICam::name, h, path);                                          \
  }

// clang-format off

// Streaming
ACTION(ICam, Flush, (OrvexHandle h), "%p", h)
ACTION(ICam, put_RealTime, (OrvexHandle h, int mode), "%p, %d", h, mode)
QUERY(ICam, get_RealTime, (OrvexHandle h, int* mode), h, mode)
QUERY(ICam, get_FrameRate, (OrvexHandle h, unsigned* frames, unsigned* milliseconds, unsigned* total),
      h, frames, milliseconds, total)

// Stills and triggers
ACTION(ICam, Trigger, (OrvexHandle h, unsigned short count), "%p, %hu", h, count)

// Size and format
ACTION(ICam, put_eSize, (OrvexHandle h, unsigned index), "%p, %u", h, index)
QUERY(ICam, get_eSize, (OrvexHandle h, unsigned* index), h, index)
ACTION(ICam, put_Size, (OrvexHandle h, int width, int height), "%p, %u, %u", h, width, height)
QUERY(ICam, get_Size, (OrvexHandle h, int* width, int* height), h, width, height)
QUERY(ICam, get_FinalSize, (OrvexHandle h, int* width, int* height), h, width, height)
QUERY(ICam, get_ResolutionNumber, (OrvexHandle h), h)
QUERY(ICam, get_Resolution, (OrvexHandle h, unsigned index, int* width, int* height), h, index, width, height)
QUERY(ICam, get_ResolutionRatio, (OrvexHandle h, unsigned index, int* numerator, int* denominator),
      h, index, numerator, denominator)
QUERY(ICam, get_PixelSize, (OrvexHandle h, unsigned index, float* x, float* y), h, index, x, y)
QUERY(IStillImage, get_StillResolutionNumber, (OrvexHandle h), h)
QUERY(IStillImage, get_StillResolution, (OrvexHandle h, unsigned index, int* width, int* height),
      h, index, width, height)
ACTION(ICam, put_Mode, (OrvexHandle h, int skip), "%p, %d", h, skip)
QUERY(ICam, get_Mode, (OrvexHandle h, int* skip), h, skip)
ACTION(ICam, put_Roi, (OrvexHandle h, unsigned x, unsigned y, unsigned width, unsigned height),
       "%p, %u, %u, %u, %u", h, x, y, width, height)
QUERY(ICam, get_Roi, (OrvexHandle h, unsigned* x, unsigned* y, unsigned* width, unsigned* height),
      h, x, y, width, height)
ACTION(ICam, put_RoiN,
       (OrvexHandle h, const unsigned* x, const unsigned* y, const unsigned* width, const unsigned* height,
        unsigned count),
       "%p, %p, %p, %p, %p, %u", h, x, y, width, height, count)
ACTION(ICam, put_RoiMode, (OrvexHandle h, int mode, unsigned a, unsigned b), "%p, %d, %u, %u", h, mode, a, b)
QUERY(ICam, get_RoiMode, (OrvexHandle h, int* mode, unsigned* a, unsigned* b), h, mode, a, b)
ACTION(ICam, put_XY, (OrvexHandle h, int x, int y), "%p, %d, %d", h, x, y)
ACTION(ICam, put_Binning, (OrvexHandle h, const char* value, const char* method), "%p, %p, %p", h, value, method)
QUERY(ICam, get_Binning, (OrvexHandle h, const char** value, const char** method), h, value, method)
QUERY(ICam, get_BinningNumber, (OrvexHandle h), h)
QUERY(ICam, get_BinningValue, (OrvexHandle h, unsigned index, const char** value), h, index, value)
QUERY(ICam, get_BinningMethod, (OrvexHandle h, unsigned index, const char** method), h, index, method)
QUERY(ICam, get_PixelFormatSupport, (OrvexHandle h, signed char index, int* format), h, index, format)
QUERY(ICam, get_MaxBitDepth, (OrvexHandle h), h)
QUERY(ICam, get_Field, (OrvexHandle h), h)
QUERY(ICam, get_MonoMode, (OrvexHandle h), h)
ACTION(ICam, put_Speed, (OrvexHandle h, unsigned short level), "%p, %hu", h, level)
QUERY(ICam, get_Speed, (OrvexHandle h, unsigned short* level), h, level)
QUERY(ICam, get_MaxSpeed, (OrvexHandle h), h)
ACTION(ICam, put_HFlip, (OrvexHandle h, int on), "%p, %d", h, on)
QUERY(ICam, get_HFlip, (OrvexHandle h, int* on), h, on)
ACTION(ICam, put_VFlip, (OrvexHandle h, int on), "%p, %d", h, on)
QUERY(ICam, get_VFlip, (OrvexHandle h, int* on), h, on)

// Exposure
ACTION(ICam, put_ExpoTime, (OrvexHandle h, unsigned time), "%p, %u", h, time)
QUERY(ICam, get_ExpoTime, (OrvexHandle h, unsigned* time), h, time)
QUERY(ICam, get_ExpTimeRange, (OrvexHandle h, unsigned* minimum, unsigned* maximum, unsigned* standard),
      h, minimum, maximum, standard)
QUERY(ICam, get_RealExpoTime, (OrvexHandle h, unsigned* time), h, time)
ACTION(ICam, put_ExpoAGain, (OrvexHandle h, unsigned short gain), "%p, %hu", h, gain)
QUERY(ICam, get_ExpoAGain, (OrvexHandle h, unsigned short* gain), h, gain)
QUERY(ICam, get_ExpoAGainRange,
      (OrvexHandle h, unsigned short* minimum, unsigned short* maximum, unsigned short* standard),
      h, minimum, maximum, standard)
ACTION(ICam, put_HZ, (OrvexHandle h, int frequency), "%p, %d", h, frequency)
QUERY(ICam, get_HZ, (OrvexHandle h, int* frequency), h, frequency)
QUERY(ICam, get_AutoExpoEnable, (OrvexHandle h, int* mode), h, mode)
ACTION(ICam, put_AutoExpoTarget, (OrvexHandle h, unsigned short target), "%p, %hu", h, target)
QUERY(ICam, get_AutoExpoTarget, (OrvexHandle h, unsigned short* target), h, target)
ACTION(ICam, put_AutoExpoRange,
       (OrvexHandle h, unsigned maxTime, unsigned minTime, unsigned short maxGain, unsigned short minGain),
       "%p, %u %u, %hu, %u", h, maxTime, minTime, maxGain, minGain)
QUERY(ICam, get_AutoExpoRange,
      (OrvexHandle h, unsigned* maxTime, unsigned* minTime, unsigned short* maxGain, unsigned short* minGain),
      h, maxTime, minTime, maxGain, minGain)
ACTION(ICam, put_MaxAutoExpoTimeAGain, (OrvexHandle h, unsigned maxTime, unsigned short maxGain),
       "%p, %u, %hu", h, maxTime, maxGain)
QUERY(ICam, get_MaxAutoExpoTimeAGain, (OrvexHandle h, unsigned* maxTime, unsigned short* maxGain), h, maxTime, maxGain)
ACTION(ICam, put_MinAutoExpoTimeAGain, (OrvexHandle h, unsigned minTime, unsigned short minGain),
       "%p, %u, %hu", h, minTime, minGain)
QUERY(ICam, get_MinAutoExpoTimeAGain, (OrvexHandle h, unsigned* minTime, unsigned short* minGain), h, minTime, minGain)
ACTION(ICam, put_AEAuxRect, (OrvexHandle h, const OrvexRect* rect), "%p, %p", h, rect)
QUERY(ICam, get_AEAuxRect, (OrvexHandle h, OrvexRect* rect), h, rect)
ACTION(ICam, put_ExpoCallback, (OrvexHandle h, OrvexNotifyCallback callback, void* context),
       "%p, %p, %p", h, callback, context)

// White and black balance
ACTION(ICam, put_TempTint, (OrvexHandle h, int temperature, int tint), "%p, %d, %d", h, temperature, tint)
QUERY(ICam, get_TempTint, (OrvexHandle h, int* temperature, int* tint), h, temperature, tint)
ACTION(ICam, AwbOnce, (OrvexHandle h, OrvexTempTintCallback callback, void* context),
       "%p, %p, %p", h, callback, context)
ACTION(ICam, put_WhiteBalanceGain, (OrvexHandle h, const int gain[3]), "%p, %p", h, gain)
QUERY(ICam, get_WhiteBalanceGain, (OrvexHandle h, int gain[3]), h, gain)
ACTION(ICam, AwbInit, (OrvexHandle h, OrvexWhiteBalanceCallback callback, void* context),
       "%p, %p, %p", h, callback, context)
ACTION(ICam, put_AWBAuxRect, (OrvexHandle h, const OrvexRect* rect), "%p, %p", h, rect)
QUERY(ICam, get_AWBAuxRect, (OrvexHandle h, OrvexRect* rect), h, rect)
ACTION(ICam, put_InitWBGain, (OrvexHandle h, const unsigned short gain[3]), "%p, %p", h, gain)
ACTION(ICam, put_BlackBalance, (OrvexHandle h, const unsigned short offset[3]), "%p, %p", h, offset)
QUERY(ICam, get_BlackBalance, (OrvexHandle h, unsigned short offset[3]), h, offset)
ACTION(ICam, AbbOnce, (OrvexHandle h, OrvexBlackBalanceCallback callback, void* context),
       "%p, %p, %p", h, callback, context)
ACTION(ICam, put_ABBAuxRect, (OrvexHandle h, const OrvexRect* rect), "%p, %p", h, rect)
QUERY(ICam, get_ABBAuxRect, (OrvexHandle h, OrvexRect* rect), h, rect)

// Colour and tone
ACTION(ICam, put_Hue, (OrvexHandle h, int hue), "%p, %d", h, hue)
QUERY(ICam, get_Hue, (OrvexHandle h, int* hue), h, hue)
ACTION(ICam, put_Saturation, (OrvexHandle h, int saturation), "%p, %d", h, saturation)
QUERY(ICam, get_Saturation, (OrvexHandle h, int* saturation), h, saturation)
ACTION(ICam, put_Brightness, (OrvexHandle h, int brightness), "%p, %d", h, brightness)
QUERY(ICam, get_Brightness, (OrvexHandle h, int* brightness), h, brightness)
ACTION(ICam, put_Contrast, (OrvexHandle h, int contrast), "%p, %d", h, contrast)
QUERY(ICam, get_Contrast, (OrvexHandle h, int* contrast), h, contrast)
ACTION(ICam, put_Gamma, (OrvexHandle h, int gamma), "%p, %d", h, gamma)
QUERY(ICam, get_Gamma, (OrvexHandle h, int* gamma), h, gamma)
ACTION(ICam, put_Chrome, (OrvexHandle h, int on), "%p, %d", h, on)
QUERY(ICam, get_Chrome, (OrvexHandle h, int* on), h, on)
ACTION(ICam, put_ChromeCallback, (OrvexHandle h, OrvexNotifyCallback callback, void* context),
       "%p, %p, %p", h, callback, context)
ACTION(ICam, put_Negative, (OrvexHandle h, int on), "%p, %d", h, on)
QUERY(ICam, get_Negative, (OrvexHandle h, int* on), h, on)
ACTION(ICam, put_ColorMatrix, (OrvexHandle h, const double matrix[9]), "%p, %p", h, matrix)
ACTION(ICam, put_Linear, (OrvexHandle h, const unsigned char* table8, const unsigned short* table16),
       "%p, %p, %p", h, table8, table16)
ACTION(ICam, put_Curve, (OrvexHandle h, const unsigned char* table8, const unsigned short* table16),
       "%p, %p, %p", h, table8, table16)
ACTION(ICam, put_LevelRange, (OrvexHandle h, const unsigned short low[4], const unsigned short high[4]),
       "%p, %p, %p", h, low, high)
QUERY(ICam, get_LevelRange, (OrvexHandle h, unsigned short low[4], unsigned short high[4]), h, low, high)
ACTION(ICam, put_LevelRangeV2,
       (OrvexHandle h, unsigned short mode, const OrvexRect* area, const unsigned short low[4],
        const unsigned short high[4]),
       "%p, %hu, %p, %p, %p", h, mode, area, low, high)
QUERY(ICam, get_LevelRangeV2,
      (OrvexHandle h, unsigned short* mode, OrvexRect* area, unsigned short low[4], unsigned short high[4]),
      h, mode, area, low, high)
ACTION(ICam, LevelRangeAuto, (OrvexHandle h), "%p", h)
QUERY(ICam, GetHistogram, (OrvexHandle h, OrvexHistogramCallback callback, void* context), h, callback, context)
QUERY(ICam, GetHistogramV2, (OrvexHandle h, OrvexHistogramCallbackV2 callback, void* context), h, callback, context)
ACTION(ICam, put_VignetEnable, (OrvexHandle h, int on), "%p, %d", h, on)
QUERY(ICam, get_VignetEnable, (OrvexHandle h, int* on), h, on)
ACTION(ICam, put_VignetAmountInt, (OrvexHandle h, int amount), "%p, %d", h, amount)
QUERY(ICam, get_VignetAmountInt, (OrvexHandle h, int* amount), h, amount)
ACTION(ICam, put_VignetMidPointInt, (OrvexHandle h, int midpoint), "%p, %d", h, midpoint)
QUERY(ICam, get_VignetMidPointInt, (OrvexHandle h, int* midpoint), h, midpoint)
ACTION(ICam, put_Demosaic, (OrvexHandle h, OrvexDemosaicCallback callback, void* context),
       "%p, %p, %p", h, callback, context)
ACTION(ICam, put_Process, (OrvexHandle h, OrvexProcessCallback callback, void* context),
       "%p, %p, %p", h, callback, context)

// Corrections
ACTION(ICam, FfcOnce, (OrvexHandle h), "%p", h)
ACTION(ICam, DfcOnce, (OrvexHandle h), "%p", h)
ACTION(ICam, FpncOnce, (OrvexHandle h), "%p", h)
QUERY(ICam, FfcExport, (OrvexHandle h, const OrvexChar* path), h, path)
QUERY(ICam, DfcExport, (OrvexHandle h, const OrvexChar* path), h, path)
QUERY(ICam, FpncExport, (OrvexHandle h, const OrvexChar* path), h, path)
IMPORT(FfcImport)
IMPORT(DfcImport)
IMPORT(FpncImport)

// The device
QUERY(ISerialNumber, get_SerialNumber, (OrvexHandle h, char serial[ORVEX_MAX_TEXT]), h, serial)
QUERY(IVersion, get_FwVersion, (OrvexHandle h, char version[ORVEX_MAX_TEXT]), h, version)
QUERY(IVersion, get_HwVersion, (OrvexHandle h, char version[ORVEX_MAX_TEXT]), h, version)
QUERY(IVersion, get_FpgaVersion, (OrvexHandle h, char version[ORVEX_MAX_TEXT]), h, version)
QUERY(IVersion, get_ProductionDate, (OrvexHandle h, char date[ORVEX_MAX_TEXT]), h, date)
QUERY(IVersion, get_Revision, (OrvexHandle h, unsigned short* revision), h, revision)
QUERY(ICam, get_Temperature, (OrvexHandle h, short* temperature), h, temperature)
ACTION(ICam, put_Temperature, (OrvexHandle h, short target), "%p, %hu", h, target)
QUERY(ICam, get_FanMaxSpeed, (OrvexHandle h), h)
ACTION(ICam, IoControl, (OrvexHandle h, unsigned line, unsigned type, int value, int* out),
       "%p, %u, 0x%08x, %d, %p", h, line, type, value, out)
ACTION(ICam, read_EEPROM, (OrvexHandle h, unsigned address, void* buffer, unsigned length),
       "%p, 0x%08x, %p, %u", h, address, buffer, length)
ACTION(ICam, write_EEPROM, (OrvexHandle h, unsigned address, const void* data, unsigned length),
       "%p, 0x%04x, %p, %u", h, address, data, length)
QUERY(ICam, read_UART, (OrvexHandle h, void* buffer, unsigned length), h, buffer, length)
ACTION(ICam, write_UART, (OrvexHandle h, const void* data, unsigned length), "%p, %p, %u", h, data, length)
QUERY(ICam, read_Pipe, (OrvexHandle h, unsigned pipe, void* buffer, unsigned length), h, pipe, buffer, length)
ACTION(ICam, write_Pipe, (OrvexHandle h, unsigned pipe, const void* data, unsigned length),
       "%p, %u, %p, %u", h, pipe, data, length)
ACTION(ICam, feed_Pipe, (OrvexHandle h, unsigned pipe), "%p, %u", h, pipe)
ACTION(IST4, ST4PlusGuide, (OrvexHandle h, unsigned direction, unsigned durationMs),
       "%p, %u, %u", h, direction, durationMs)
QUERY(IST4, ST4PlusGuideState, (OrvexHandle h), h)

// Lenses and focusers
QUERY(ICam, get_LensInfo, (OrvexHandle h, OrvexLensInfo* info), h, info)
QUERY(ICam, get_AFState, (OrvexHandle h, OrvexAfState* state), h, state)
ACTION(ICam, put_AFMode, (OrvexHandle h, unsigned mode, int fixedDistance, unsigned nearLimit, unsigned farLimit),
       "%p, %u, %d, %u, %u", h, mode, fixedDistance, nearLimit, farLimit)
ACTION(ICam, put_AFRoi, (OrvexHandle h, unsigned x, unsigned y, unsigned width, unsigned height),
       "%p, %u, %u, %u, %u", h, x, y, width, height)
QUERY(ICam, get_AFRoi, (OrvexHandle h, int* x, int* y, int* width, int* height), h, x, y, width, height)
ACTION(ICam, put_AFAperture, (OrvexHandle h, int index), "%p, %d", h, index)
ACTION(ICam, put_AFFMPos, (OrvexHandle h, int position), "%p, %d", h, position)
QUERY(ICam, get_FocusMotor, (OrvexHandle h, OrvexFocusMotor* motor), h, motor)

// clang-format on
