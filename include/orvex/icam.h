// The C++ face of an open camera.
//
// The handle that Orvex_Open returns points at an ICam, so a C++ program may call the camera directly and reach
// operations that have no C function. Operations named like a function of orvex.h take the same arguments and give the
// same results, and are documented there; the notes here cover the others.
//
// The order of the virtual functions is a binary contract. Never insert, remove, reorder or overload one, and never
// add a virtual destructor.
#pragma once

#include <cstdint>

#include "orvex.h"

namespace orvex {

/// Names an interface. Laid out like a Windows GUID.
struct InterfaceId {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];

  bool operator==(const InterfaceId&) const = default;
};

/// The root of every interface, laid out like COM's IUnknown. Nothing is counted: all interfaces of a camera live until
/// its `Close`, and `AddRef` and `Release` always answer 2.
class IObject {
 public:
  static constexpr InterfaceId kId{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  /// Gives the interface with that id, or E_NOINTERFACE and null.
  virtual HRESULT QueryInterface(const InterfaceId& id, void** object) = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

 protected:
  ~IObject() = default;
};

/// The interface `T` of a camera, or null when it has none.
template <typename T>
T* Query(IObject& object) {
  void* found = nullptr;
  object.QueryInterface(T::kId, &found);
  return static_cast<T*>(found);
}

/// An open camera or accessory. The comments give each operation's slot.
class ICam : public IObject {
 public:
  static constexpr InterfaceId kId{0x66B8EAB5, 0xB594, 0x4141, {0x95, 0xFC, 0x69, 0x1A, 0x81, 0xB4, 0x45, 0xF6}};

  // 3
  virtual HRESULT put_Size(int width, int height) = 0;
  virtual HRESULT get_Size(int* width, int* height) = 0;
  virtual HRESULT put_eSize(unsigned index) = 0;
  virtual HRESULT get_eSize(unsigned* index) = 0;
  virtual HRESULT LevelRangeAuto() = 0;
  virtual HRESULT GetHistogram(OrvexHistogramCallback callback, void* context) = 0;
  virtual HRESULT put_ExpoCallback(OrvexNotifyCallback callback, void* context) = 0;

  // 10
  virtual HRESULT get_AutoExpoEnable(int* mode) = 0;
  virtual HRESULT put_AutoExpoEnable(int mode) = 0;
  virtual HRESULT get_AutoExpoTarget(unsigned short* target) = 0;
  virtual HRESULT put_AutoExpoTarget(unsigned short target) = 0;
  virtual HRESULT AwbInit(OrvexWhiteBalanceCallback callback, void* context) = 0;
  /// Makes one rectangle the measuring area of exposure, white balance and black balance.
  virtual HRESULT put_AuxRect(const OrvexRect* rect) = 0;
  /// The white-balance rectangle.
  virtual HRESULT get_AuxRect(OrvexRect* rect) = 0;
  /// Makes the exposure rectangle blink in the image. Every start switches it off.
  virtual HRESULT put_PipelineFlag(int on) = 0;
  virtual HRESULT get_PipelineFlag(int* on) = 0;
  virtual HRESULT put_VignetEnable(int on) = 0;

  // 20
  virtual HRESULT get_VignetEnable(int* on) = 0;
  /// Clamped to -100..100.
  virtual HRESULT put_VignetAmount(double amount) = 0;
  virtual HRESULT get_VignetAmount(double* amount) = 0;
  /// Clamped to 0..0.25.
  virtual HRESULT put_VignetMidPoint(double midPoint) = 0;
  virtual HRESULT get_VignetMidPoint(double* midPoint) = 0;
  virtual HRESULT put_WhiteBalanceGain(const int gain[3]) = 0;
  virtual HRESULT get_WhiteBalanceGain(int gain[3]) = 0;
  virtual HRESULT put_Hue(int hue) = 0;
  virtual HRESULT get_Hue(int* hue) = 0;
  virtual HRESULT put_Saturation(int saturation) = 0;

  // 30
  virtual HRESULT get_Saturation(int* saturation) = 0;
  virtual HRESULT put_Brightness(int brightness) = 0;
  virtual HRESULT get_Brightness(int* brightness) = 0;
  virtual HRESULT get_ExpoTime(unsigned* time) = 0;
  virtual HRESULT put_ExpoTime(unsigned time) = 0;
  virtual HRESULT get_ExpoAGain(unsigned short* gain) = 0;
  virtual HRESULT put_ExpoAGain(unsigned short gain) = 0;
  virtual HRESULT put_LevelRange(const unsigned short low[4], const unsigned short high[4]) = 0;
  virtual HRESULT get_LevelRange(unsigned short low[4], unsigned short high[4]) = 0;
  virtual HRESULT get_Contrast(int* contrast) = 0;

  // 40
  virtual HRESULT put_Contrast(int contrast) = 0;
  virtual HRESULT get_Gamma(int* gamma) = 0;
  virtual HRESULT put_Gamma(int gamma) = 0;
  virtual HRESULT get_Chrome(int* on) = 0;
  virtual HRESULT put_Chrome(int on) = 0;
  virtual HRESULT get_VFlip(int* on) = 0;
  virtual HRESULT put_VFlip(int on) = 0;
  virtual HRESULT get_HFlip(int* on) = 0;
  virtual HRESULT put_HFlip(int on) = 0;
  virtual HRESULT put_Speed(unsigned short level) = 0;

  // 50
  virtual HRESULT get_Speed(unsigned short* level) = 0;
  virtual HRESULT get_MaxSpeed() = 0;
  virtual HRESULT put_HZ(int frequency) = 0;
  virtual HRESULT get_HZ(int* frequency) = 0;
  virtual HRESULT put_Mode(int skip) = 0;
  virtual HRESULT get_Mode(int* skip) = 0;
  virtual HRESULT put_ChromeCallback(OrvexNotifyCallback callback, void* context) = 0;
  virtual HRESULT get_ExpTimeRange(unsigned* minimum, unsigned* maximum, unsigned* initial) = 0;
  virtual HRESULT get_ExpoAGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* initial) = 0;
  virtual HRESULT get_ResolutionNumber() = 0;

  // 60
  virtual HRESULT get_Resolution(unsigned index, int* width, int* height) = 0;
  virtual HRESULT put_TempTint(int temperature, int tint) = 0;
  virtual HRESULT get_TempTint(int* temperature, int* tint) = 0;
  virtual HRESULT put_VignetAmountInt(int amount) = 0;
  virtual HRESULT get_VignetAmountInt(int* amount) = 0;
  virtual HRESULT put_VignetMidPointInt(int midPoint) = 0;
  virtual HRESULT get_VignetMidPointInt(int* midPoint) = 0;
  virtual HRESULT AwbOnce(OrvexTempTintCallback callback, void* context) = 0;
  virtual HRESULT put_AWBAuxRect(const OrvexRect* rect) = 0;
  virtual HRESULT get_AWBAuxRect(OrvexRect* rect) = 0;

  // 70
  virtual HRESULT put_AEAuxRect(const OrvexRect* rect) = 0;
  virtual HRESULT get_AEAuxRect(OrvexRect* rect) = 0;
  virtual HRESULT get_MonoMode() = 0;
  virtual HRESULT put_MaxAutoExpoTimeAGain(unsigned maxTime, unsigned short maxGain) = 0;
  virtual HRESULT get_RealExpoTime(unsigned* time) = 0;
  virtual HRESULT get_MaxBitDepth() = 0;
  /// 1 while the pixel format has more than 8 bits a sample, else 0.
  virtual HRESULT get_BitDepth(int* high) = 0;
  /// The same as ORVEX_OPTION_BITDEPTH.
  virtual HRESULT put_BitDepth(int high) = 0;
  virtual HRESULT get_Temperature(short* temperature) = 0;
  virtual HRESULT put_Temperature(short target) = 0;

  // 80
  virtual HRESULT put_Roi(unsigned x, unsigned y, unsigned width, unsigned height) = 0;
  virtual HRESULT get_Roi(unsigned* x, unsigned* y, unsigned* width, unsigned* height) = 0;
  virtual HRESULT get_Fan(unsigned short* speed) = 0;
  /// 0 to `get_FanMaxSpeed`; a value with bit 0x8000 set selects the model's default.
  virtual HRESULT put_Fan(int speed) = 0;
  virtual HRESULT get_TEC(int* on) = 0;
  /// Switches the cooler.
  virtual HRESULT put_TEC(int on) = 0;
  virtual HRESULT get_ResolutionRatio(unsigned index, int* numerator, int* denominator) = 0;
  virtual HRESULT get_TECTarget(int* target) = 0;
  /// In tenths of a degree Celsius; -2730 or less selects the default.
  virtual HRESULT put_TECTarget(int target) = 0;
  virtual HRESULT get_Field() = 0;

  // 90
  virtual HRESULT get_PixelSize(unsigned index, float* x, float* y) = 0;
  virtual HRESULT get_FanMaxSpeed() = 0;
  virtual HRESULT get_FrameRate(unsigned* frames, unsigned* milliseconds, unsigned* total) = 0;
  virtual HRESULT put_Option(unsigned id, int value) = 0;
  virtual HRESULT get_Option(unsigned id, int* value) = 0;
  virtual HRESULT put_Linear(const unsigned char* narrow, const unsigned short* wide) = 0;
  virtual HRESULT put_Curve(const unsigned char* narrow, const unsigned short* wide) = 0;
  virtual HRESULT put_ColorMatrix(const double matrix[9]) = 0;
  virtual HRESULT put_InitWBGain(const unsigned short gain[3]) = 0;
  virtual HRESULT put_BlackBalance(const unsigned short offset[3]) = 0;

  // 100
  virtual HRESULT get_BlackBalance(unsigned short offset[3]) = 0;
  virtual HRESULT AbbOnce(OrvexBlackBalanceCallback callback, void* context) = 0;
  virtual HRESULT put_ABBAuxRect(const OrvexRect* rect) = 0;
  virtual HRESULT get_ABBAuxRect(OrvexRect* rect) = 0;
  virtual HRESULT get_PixelFormat(unsigned* format) = 0;
  /// The same as ORVEX_OPTION_PIXEL_FORMAT.
  virtual HRESULT put_PixelFormat(unsigned format) = 0;
  virtual HRESULT FfcOnce() = 0;
  /// The three status pairs are the options of flat-field, dark-field and fixed-pattern correction.
  virtual HRESULT get_FfcStatus(int* status) = 0;
  virtual HRESULT put_FfcStatus(int status) = 0;
  virtual HRESULT IoControl(unsigned line, unsigned type, int value, int* out) = 0;

  // 110
  virtual HRESULT DfcOnce() = 0;
  virtual HRESULT get_DfcStatus(int* status) = 0;
  virtual HRESULT put_DfcStatus(int status) = 0;
  virtual HRESULT put_RealTime(int level) = 0;
  virtual HRESULT get_RealTime(int* level) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT put_Negative(int on) = 0;
  virtual HRESULT get_Negative(int* on) = 0;
  virtual HRESULT put_LEDState(unsigned short led, unsigned short state, unsigned short period) = 0;
  virtual HRESULT read_EEPROM(unsigned address, void* buffer, unsigned length) = 0;

  // 120
  virtual HRESULT write_EEPROM(unsigned address, const void* data, unsigned length) = 0;
  virtual HRESULT read_UART(void* buffer, unsigned length) = 0;
  virtual HRESULT write_UART(const void* data, unsigned length) = 0;
  virtual HRESULT DfcExport(const OrvexChar* path) = 0;
  virtual HRESULT DfcImport(const OrvexChar* path) = 0;
  virtual HRESULT FfcExport(const OrvexChar* path) = 0;
  virtual HRESULT FfcImport(const OrvexChar* path) = 0;
  virtual HRESULT read_Pipe(unsigned pipe, void* buffer, unsigned length) = 0;
  virtual HRESULT write_Pipe(unsigned pipe, const void* data, unsigned length) = 0;
  virtual HRESULT feed_Pipe(unsigned pipe) = 0;

  // 130
  virtual HRESULT get_MaxAutoExpoTimeAGain(unsigned* maxTime, unsigned short* maxGain) = 0;
  virtual HRESULT put_MinAutoExpoTimeAGain(unsigned minTime, unsigned short minGain) = 0;
  virtual HRESULT get_MinAutoExpoTimeAGain(unsigned* minTime, unsigned short* minGain) = 0;
  virtual HRESULT get_FocusMotor(OrvexFocusMotor* motor) = 0;
  virtual HRESULT get_FinalSize(int* width, int* height) = 0;
  virtual HRESULT put_LevelRangeV2(unsigned short mode, const OrvexRect* area, const unsigned short low[4],
                                   const unsigned short high[4]) = 0;
  virtual HRESULT get_LevelRangeV2(unsigned short* mode, OrvexRect* area, unsigned short low[4],
                                   unsigned short high[4]) = 0;
  virtual HRESULT get_RawFormat(unsigned* fourCc, unsigned* bitsPerPixel) = 0;
  virtual HRESULT Trigger(unsigned short count) = 0;
  /// The model's ORVEX_FLAG_* word.
  virtual HRESULT get_ModelFlags(uint64_t* flags) = 0;

  // 140
  virtual HRESULT put_RoiN(const unsigned x[], const unsigned y[], const unsigned width[], const unsigned height[],
                           unsigned count) = 0;
  virtual HRESULT put_AutoExpoRange(unsigned maxTime, unsigned minTime, unsigned short maxGain,
                                    unsigned short minGain) = 0;
  virtual HRESULT get_AutoExpoRange(unsigned* maxTime, unsigned* minTime, unsigned short* maxGain,
                                    unsigned short* minGain) = 0;
  /// The result is the number of EEPROM bytes that an application may use.
  virtual HRESULT read_DeviceData() = 0;
  virtual HRESULT put_SelfTrigger(const OrvexSelfTrigger* settings) = 0;
  virtual HRESULT get_SelfTrigger(OrvexSelfTrigger* settings) = 0;
  virtual HRESULT get_PixelFormatSupport(signed char index, int* format) = 0;
  virtual HRESULT put_XY(int x, int y) = 0;
  virtual HRESULT FpncOnce() = 0;
  virtual HRESULT get_FpncStatus(int* status) = 0;

  // 150
  virtual HRESULT put_FpncStatus(int status) = 0;
  virtual HRESULT FpncExport(const OrvexChar* path) = 0;
  virtual HRESULT FpncImport(const OrvexChar* path) = 0;
  virtual HRESULT get_BinningNumber() = 0;
  virtual HRESULT get_BinningValue(unsigned index, const char** value) = 0;
  virtual HRESULT get_BinningMethod(unsigned index, const char** method) = 0;
  virtual HRESULT get_Binning(const char** value, const char** method) = 0;
  virtual HRESULT put_Binning(const char* value, const char* method) = 0;
  /// Starts the stream in any delivery style. With a data callback (the last one given counts) frames are pushed;
  /// with only an event callback or a window they are queued for `pull_image`. Unused arguments are null.
  virtual HRESULT StartPullModeWithCallback(OrvexDataCallback dataV1, OrvexDataCallbackV2 dataV2,
                                            OrvexDataCallbackV4 dataV4, void* reserved, OrvexDataCallbackExt dataExt,
                                            OrvexBufferCallback provider, void* dataContext, OrvexEventCallback event,
                                            OrvexEventCallbackExt eventExt, void* eventContext, void* window,
                                            unsigned message) = 0;
  /// Stops the stream. Callers pass false; `closing` skips the wait for the autofocus to come to rest.
  virtual HRESULT Stop(bool closing) = 0;

  // 160
  /// Stops the stream, closes the device and destroys the camera.
  virtual void Close() = 0;
  /// Asks for `count` stills; `requestContext` comes back with each through the extended data callback.
  virtual HRESULT Snap(unsigned resolution, unsigned count, unsigned raw, uint64_t requestContext) = 0;
  virtual HRESULT Pause(bool pause) = 0;
  virtual HRESULT put_RoiMode(int mode, unsigned a, unsigned b) = 0;
  virtual HRESULT get_RoiMode(int* mode, unsigned* a, unsigned* b) = 0;
  virtual void put_AuxCallback(OrvexAuxCallback callback, void* context) = 0;
  virtual HRESULT GetHistogramV2(OrvexHistogramCallbackV2 callback, void* context) = 0;
  virtual void put_Demosaic(OrvexDemosaicCallback callback, void* context) = 0;
  /// Sends one USB vendor request; `direction` 1 reads. With `scramble`, value and index get the session's key.
  virtual HRESULT VenReq(uint8_t scramble, uint8_t request, uint8_t direction, uint16_t index, uint16_t value,
                         void* data, unsigned length, unsigned* transferred) = 0;
  /// As `get_FrameRate`, and the same counts for the frames that passed the frame-rate limit.
  virtual HRESULT get_FrameRateStats(unsigned* frames, unsigned* milliseconds, unsigned* total, unsigned* passedFrames,
                                     unsigned* passedTotal) = 0;

  // 170
  virtual HRESULT export_Cfg(const char* destination) = 0;
  virtual const OrvexModelDescriptor* query_Model() = 0;
  virtual HRESULT rwc_Flash(unsigned action, unsigned address, unsigned length, void* buffer) = 0;
  /// Reloads the defect tables that the factory stored in the camera.
  virtual HRESULT ResetDefect() = 0;
  virtual HRESULT Fokar(int action, int value, int* out) = 0;
  /// The pixel formats that the device offers beyond its model flags: index -1 gives their number.
  virtual HRESULT get_DeviceValue(signed char index, unsigned* value) = 0;
  /// The reserved area of the EEPROM, 120 bytes on USB cameras. The result is the number of bytes moved.
  virtual HRESULT RdEEPROM(unsigned address, void* buffer, unsigned length) = 0;
  virtual HRESULT WrEEPROM(unsigned address, const void* data, unsigned length) = 0;
  virtual HRESULT get_LensInfo(OrvexLensInfo* lens) = 0;
  virtual HRESULT get_AFState(OrvexAfState* state) = 0;

  // 180
  virtual HRESULT put_AFMode(unsigned mode, int fixedDistance, int nearLimit, int farLimit) = 0;
  virtual HRESULT put_AFRoi(unsigned x, unsigned y, unsigned width, unsigned height) = 0;
  virtual HRESULT put_AFAperture(int aperture) = 0;
  virtual HRESULT put_AFFMPos(int position) = 0;
  /// Takes the oldest video frame, waiting up to `waitMs` for one. A null `image` only reads its information.
  virtual HRESULT pull_image(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) = 0;
  virtual HRESULT pull_stillimage(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) = 0;
  virtual HRESULT TriggerSync(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) = 0;
  /// Tells the device to report, or to stop reporting, one kind of hardware event.
  virtual HRESULT SetHwEvent(unsigned type, int enable) = 0;
  virtual HRESULT get_AFRoi(int* x, int* y, int* width, int* height) = 0;
  /// Answers a question about the model, such as "issupportgain" or "defres", in the result; E_INVALIDARG for an
  /// unknown name.
  virtual HRESULT query_Capability(const char* name) = 0;

  // 190
  /// Reads or writes a named value of the camera or its transport. `n` is a length or an index, as the name demands.
  virtual HRESULT query_Name(const char* name, void* buffer, int n) = 0;
  virtual HRESULT set_Name(const char* name, const void* data, int n) = 0;
  virtual void put_Process(OrvexProcessCallback callback, void* context) = 0;
  /// Two reserved slots that do nothing and answer S_OK.
  virtual HRESULT PullImagePtr() = 0;
  virtual HRESULT PutImagePtr() = 0;
  /// Reads an integer of the camera's configuration; E_NOTIMPL when the key is absent.
  virtual HRESULT get_CfgInt(const char* key, int* value) = 0;
  virtual HRESULT put_CfgInt(const char* key, int value) = 0;
  /// A copy of the defect tables, one per resolution, which the caller frees with ExtFreeDefect.
  virtual HRESULT ReadDefect(OrvexDefectTables** tables) = 0;
  /// Stores defect tables in the camera; `length` is the room they may take there.
  virtual HRESULT WriteDefect(const OrvexDefectTables* tables, unsigned length) = 0;

 protected:
  ~ICam() = default;
};

/// The resolution at which stills are taken when `Snap` is asked for the chosen still size.
class IStillImage : public IObject {
 public:
  static constexpr InterfaceId kId{0xE978EEA0, 0xA0FF, 0x465F, {0xAB, 0x35, 0x65, 0x90, 0x7B, 0x8C, 0x62, 0xAC}};

  virtual HRESULT put_StillSize(int width, int height) = 0;
  virtual HRESULT get_StillSize(int* width, int* height) = 0;
  virtual HRESULT put_eStillSize(unsigned index) = 0;
  virtual HRESULT get_eStillSize(unsigned* index) = 0;
  virtual HRESULT get_StillResolutionNumber() = 0;
  virtual HRESULT get_StillResolution(unsigned index, int* width, int* height) = 0;

 protected:
  ~IStillImage() = default;
};

/// Who the camera is.
class ISerialNumber : public IObject {
 public:
  static constexpr InterfaceId kId{0xE12D4B13, 0x333F, 0x4EAE, {0xBC, 0x89, 0x04, 0x46, 0xD1, 0xFC, 0x63, 0x4D}};

  virtual HRESULT get_SerialNumber(char serial[ORVEX_MAX_TEXT]) = 0;
  virtual HRESULT get_DisplayName(char name[ORVEX_MAX_TEXT]) = 0;

 protected:
  ~ISerialNumber() = default;
};

/// What the viewer and the TWAIN and DirectShow front ends need beyond ICam.
class IInternal : public IObject {
 public:
  static constexpr InterfaceId kId{0xF58A8E13, 0x175A, 0x40DB, {0xA2, 0xB2, 0x41, 0xCA, 0x34, 0x07, 0xCB, 0x96}};

  /// The nominal frames per second of the current resolution, and of the one with that index.
  virtual int get_DefaultFrameRate() = 0;
  virtual int get_ResFrameRate(unsigned index) = 0;
  /// As `ICam::GetHistogram`, with the mode spelt out: 0 stop, 1 plain, 3 extended.
  virtual HRESULT SetHistogramHook(OrvexHistogramCallback callback, void* context, int mode) = 0;
  /// Cameras with a hardware trigger keep one exposure time for video and another for the trigger modes.
  virtual HRESULT put_ModeExpoTime(int trigger, unsigned time) = 0;
  virtual HRESULT get_ModeExpoTime(int trigger, unsigned* time) = 0;
  /// The pipeline's process-mode byte.
  virtual HRESULT put_EngineByte(int value) = 0;
  virtual HRESULT get_EngineByte(int* value) = 0;

 protected:
  ~IInternal() = default;
};

/// Named sets of camera settings. Results are 0 or more for success and negative for failure.
class IPreset : public IObject {
 public:
  static constexpr InterfaceId kId{0x6462E923, 0x5FB3, 0x449B, {0xBA, 0x1B, 0x48, 0xA7, 0x9F, 0xB8, 0x0A, 0x8A}};

  /// A preset travels as a record of this many bytes, which begins with its zero-terminated name.
  static constexpr unsigned kRecordSize = 520;
  static constexpr unsigned kMaxNameLength = 127;
  /// The index that makes `Load` restore the factory settings.
  static constexpr int kDefaults = -1;

  virtual int get_Count() = 0;
  /// The name that ties presets to a model and its white-balance mode.
  virtual int get_Name(char16_t owner[ORVEX_MAX_TEXT]) = 0;
  /// Copies one record; an index out of range gives zeros.
  virtual int get_Record(int index, void* record) = 0;
  /// Stores the settings in force. -2 for a name that is empty or too long, -3 for one that is taken.
  virtual int SaveAs(const char16_t* name) = 0;
  virtual int Load(int index) = 0;
  /// Replaces a preset's settings by those in force.
  virtual int Overwrite(int index) = 0;
  /// Replaces the whole list.
  virtual int put_All(const void* records, int count) = 0;

 protected:
  ~IPreset() = default;
};

/// Versions of the camera's parts.
class IVersion : public IObject {
 public:
  static constexpr InterfaceId kId{0xFC69B0C7, 0x6140, 0x4FE7, {0xB3, 0x85, 0x47, 0x3E, 0x5E, 0xA8, 0x78, 0x87}};

  virtual HRESULT get_FwVersion(char* text) = 0;
  virtual HRESULT get_HwVersion(char* text) = 0;
  virtual HRESULT get_ProductionDate(char* text) = 0;
  virtual HRESULT get_FpgaVersion(char* text) = 0;
  virtual HRESULT get_Revision(unsigned short* revision) = 0;

 protected:
  ~IVersion() = default;
};

/// The autoguider port.
class IST4 : public IObject {
 public:
  static constexpr InterfaceId kId{0x29867037, 0x78A9, 0x432F, {0xBF, 0x33, 0xA3, 0xCF, 0xE0, 0xD6, 0xC9, 0xB3}};

  virtual HRESULT ST4PlusGuide(unsigned direction, unsigned duration) = 0;
  virtual HRESULT ST4PlusGuideState() = 0;

 protected:
  ~IST4() = default;
};

/// The steps that a firmware update is made of. Applications call Orvex_Update instead.
class IUpdate : public IObject {
 public:
  static constexpr InterfaceId kId{0x5C87A638, 0x4574, 0x40D4, {0x9E, 0x1D, 0x69, 0xD7, 0x0F, 0xCD, 0xB2, 0x32}};

  /// Writes to a flash zone and waits until the device has finished.
  virtual HRESULT Write(unsigned zone, const void* data, unsigned length, unsigned offset) = 0;
  /// E_PENDING while the flash is busy, else S_OK.
  virtual HRESULT Busy(unsigned zone) = 0;
  /// Selects the FPGA's flash (1) or the controller's (0). USB only.
  virtual HRESULT FpgaMode(unsigned mode) = 0;
  virtual HRESULT DeviceReset() = 0;
  /// Makes the controller load its firmware again. USB only.
  virtual HRESULT Reboot() = 0;
  /// The result is the number of bytes read.
  virtual HRESULT Read(unsigned zone, void* buffer, unsigned length, unsigned offset) = 0;
  virtual HRESULT Erase(unsigned zone, unsigned sector) = 0;
  /// The controller's boot EEPROM. The result is `length` when all of it was moved. USB only.
  virtual HRESULT fw_Write(unsigned length, const void* data) = 0;
  virtual HRESULT fw_Read(unsigned length, void* buffer) = 0;
  /// Runs one action of an FPGA programming image. USB only.
  virtual HRESULT ProgramFpga(uint8_t action, const void* image, OrvexProgressCallback progress, void* context) = 0;

 protected:
  ~IUpdate() = default;
};

}  // namespace orvex
