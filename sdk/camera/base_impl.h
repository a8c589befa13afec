#pragma once

#include <memory>

#include "include/orvex/icam.h"
#include "sdk/camera/camera_core.h"
#include "sdk/camera/facets.h"
#include "sdk/camera/thermometer.h"

namespace orvex {

/// An open camera, whatever its transport: the facade behind every handle. It checks what an application asks and
/// passes it on to the device, the pipeline or the stream. The operations are in the folder icam/, by subject.
class BaseImpl final : public ICam {
 public:
  /// `device` was made for `model` and `cfg`, and is not open yet.
  BaseImpl(const Model& model, std::unique_ptr<Implcfg> cfg, std::unique_ptr<Cam> device, Clock& clock = SystemClock());
  ~BaseImpl();

  /// Opens the device and gives the camera its stored settings. Called once, before the handle is handed out.
  void FirstOpen();
  HRESULT OpenResult() const { return device_->OpenResult(); }

  /// For the front ends that are linked with the camera core, which borrow frames instead of copying them.
  FramePuller& Frames() { return camera_.stream.puller(); }

  HRESULT QueryInterface(const InterfaceId& id, void** object) override;
  unsigned long AddRef() override;
  unsigned long Release() override;
  HRESULT put_Size(int width, int height) override;
  HRESULT get_Size(int* width, int* height) override;
  HRESULT put_eSize(unsigned index) override;
  HRESULT get_eSize(unsigned* index) override;
  HRESULT LevelRangeAuto() override;
  HRESULT GetHistogram(OrvexHistogramCallback callback, void* context) override;
  HRESULT put_ExpoCallback(OrvexNotifyCallback callback, void* context) override;
  HRESULT get_AutoExpoEnable(int* mode) override;
  HRESULT put_AutoExpoEnable(int mode) override;
  HRESULT get_AutoExpoTarget(unsigned short* target) override;
  HRESULT put_AutoExpoTarget(unsigned short target) override;
  HRESULT AwbInit(OrvexWhiteBalanceCallback callback, void* context) override;
  HRESULT put_AuxRect(const OrvexRect* rect) override;
  HRESULT get_AuxRect(OrvexRect* rect) override;
  HRESULT put_PipelineFlag(int on) override;
  HRESULT get_PipelineFlag(int* on) override;
  HRESULT put_VignetEnable(int on) override;
  HRESULT get_VignetEnable(int* on) override;
  HRESULT put_VignetAmount(double amount) override;
  HRESULT get_VignetAmount(double* amount) override;
  HRESULT put_VignetMidPoint(double midPoint) override;
  HRESULT get_VignetMidPoint(double* midPoint) override;
  HRESULT put_WhiteBalanceGain(const int gain[3]) override;
  HRESULT get_WhiteBalanceGain(int gain[3]) override;
  HRESULT put_Hue(int hue) override;
  HRESULT get_Hue(int* hue) override;
  HRESULT put_Saturation(int saturation) override;
  HRESULT get_Saturation(int* saturation) override;
  HRESULT put_Brightness(int brightness) override;
  HRESULT get_Brightness(int* brightness) override;
  HRESULT get_ExpoTime(unsigned* time) override;
  HRESULT put_ExpoTime(unsigned time) override;
  HRESULT get_ExpoAGain(unsigned short* gain) override;
  HRESULT put_ExpoAGain(unsigned short gain) override;
  HRESULT put_LevelRange(const unsigned short low[4], const unsigned short high[4]) override;
  HRESULT get_LevelRange(unsigned short low[4], unsigned short high[4]) override;
  HRESULT get_Contrast(int* contrast) override;
  HRESULT put_Contrast(int contrast) override;
  HRESULT get_Gamma(int* gamma) override;
  HRESULT put_Gamma(int gamma) override;
  HRESULT get_Chrome(int* on) override;
  HRESULT put_Chrome(int on) override;
  HRESULT get_VFlip(int* on) override;
  HRESULT put_VFlip(int on) override;
  HRESULT get_HFlip(int* on) override;
  HRESULT put_HFlip(int on) override;
  HRESULT put_Speed(unsigned short level) override;
  HRESULT get_Speed(unsigned short* level) override;
  HRESULT get_MaxSpeed() override;
  HRESULT put_HZ(int frequency) override;
  HRESULT get_HZ(int* frequency) override;
  HRESULT put_Mode(int skip) override;
  HRESULT get_Mode(int* skip) override;
  HRESULT put_ChromeCallback(OrvexNotifyCallback callback, void* context) override;
  HRESULT get_ExpTimeRange(unsigned* minimum, unsigned* maximum, unsigned* initial) override;
  HRESULT get_ExpoAGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* initial) override;
  HRESULT get_ResolutionNumber() override;
  HRESULT get_Resolution(unsigned index, int* width, int* height) override;
  HRESULT put_TempTint(int temperature, int tint) override;
  HRESULT get_TempTint(int* temperature, int* tint) override;
  HRESULT put_VignetAmountInt(int amount) override;
  HRESULT get_VignetAmountInt(int* amount) override;
  HRESULT put_VignetMidPointInt(int midPoint) override;
  HRESULT get_VignetMidPointInt(int* midPoint) override;
  HRESULT AwbOnce(OrvexTempTintCallback callback, void* context) override;
  HRESULT put_AWBAuxRect(const OrvexRect* rect) override;
  HRESULT get_AWBAuxRect(OrvexRect* rect) override;
  HRESULT put_AEAuxRect(const OrvexRect* rect) override;
  HRESULT get_AEAuxRect(OrvexRect* rect) override;
  HRESULT get_MonoMode() override;
  HRESULT put_MaxAutoExpoTimeAGain(unsigned maxTime, unsigned short maxGain) override;
  HRESULT get_RealExpoTime(unsigned* time) override;
  HRESULT get_MaxBitDepth() override;
  HRESULT get_BitDepth(int* high) override;
  HRESULT put_BitDepth(int high) override;
  HRESULT get_Temperature(short* temperature) override;
  HRESULT put_Temperature(short target) override;
  HRESULT put_Roi(unsigned x, unsigned y, unsigned width, unsigned height) override;
  HRESULT get_Roi(unsigned* x, unsigned* y, unsigned* width, unsigned* height) override;
  HRESULT get_Fan(unsigned short* speed) override;
  HRESULT put_Fan(int speed) override;
  HRESULT get_TEC(int* on) override;
  HRESULT put_TEC(int on) override;
  HRESULT get_ResolutionRatio(unsigned index, int* numerator, int* denominator) override;
  HRESULT get_TECTarget(int* target) override;
  HRESULT put_TECTarget(int target) override;
  HRESULT get_Field() override;
  HRESULT get_PixelSize(unsigned index, float* x, float* y) override;
  HRESULT get_FanMaxSpeed() override;
  HRESULT get_FrameRate(unsigned* frames, unsigned* milliseconds, unsigned* total) override;
  HRESULT put_Option(unsigned id, int value) override;
  HRESULT get_Option(unsigned id, int* value) override;
  HRESULT put_Linear(const unsigned char* narrow, const unsigned short* wide) override;
  HRESULT put_Curve(const unsigned char* narrow, const unsigned short* wide) override;
  HRESULT put_ColorMatrix(const double matrix[9]) override;
  HRESULT put_InitWBGain(const unsigned short gain[3]) override;
  HRESULT put_BlackBalance(const unsigned short offset[3]) override;
  HRESULT get_BlackBalance(unsigned short offset[3]) override;
  HRESULT AbbOnce(OrvexBlackBalanceCallback callback, void* context) override;
  HRESULT put_ABBAuxRect(const OrvexRect* rect) override;
  HRESULT get_ABBAuxRect(OrvexRect* rect) override;
  HRESULT get_PixelFormat(unsigned* format) override;
  HRESULT put_PixelFormat(unsigned format) override;
  HRESULT FfcOnce() override;
  HRESULT get_FfcStatus(int* status) override;
  HRESULT put_FfcStatus(int status) override;
  HRESULT IoControl(unsigned line, unsigned type, int value, int* out) override;
  HRESULT DfcOnce() override;
  HRESULT get_DfcStatus(int* status) override;
  HRESULT put_DfcStatus(int status) override;
  HRESULT put_RealTime(int level) override;
  HRESULT get_RealTime(int* level) override;
  HRESULT Flush() override;
  HRESULT put_Negative(int on) override;
  HRESULT get_Negative(int* on) override;
  HRESULT put_LEDState(unsigned short led, unsigned short state, unsigned short period) override;
  HRESULT read_EEPROM(unsigned address, void* buffer, unsigned length) override;
  HRESULT write_EEPROM(unsigned address, const void* data, unsigned length) override;
  HRESULT read_UART(void* buffer, unsigned length) override;
  HRESULT write_UART(const void* data, unsigned length) override;
  HRESULT DfcExport(const OrvexChar* path) override;
  HRESULT DfcImport(const OrvexChar* path) override;
  HRESULT FfcExport(const OrvexChar* path) override;
  HRESULT FfcImport(const OrvexChar* path) override;
  HRESULT read_Pipe(unsigned pipe, void* buffer, unsigned length) override;
  HRESULT write_Pipe(unsigned pipe, const void* data, unsigned length) override;
  HRESULT feed_Pipe(unsigned pipe) override;
  HRESULT get_MaxAutoExpoTimeAGain(unsigned* maxTime, unsigned short* maxGain) override;
  HRESULT put_MinAutoExpoTimeAGain(unsigned minTime, unsigned short minGain) override;
  HRESULT get_MinAutoExpoTimeAGain(unsigned* minTime, unsigned short* minGain) override;
  HRESULT get_FocusMotor(OrvexFocusMotor* motor) override;
  HRESULT get_FinalSize(int* width, int* height) override;
  HRESULT put_LevelRangeV2(unsigned short mode, const OrvexRect* area, const unsigned short low[4],
                           const unsigned short high[4]) override;
  HRESULT get_LevelRangeV2(unsigned short* mode, OrvexRect* area, unsigned short low[4],
                           unsigned short high[4]) override;
  HRESULT get_RawFormat(unsigned* fourCc, unsigned* bitsPerPixel) override;
  HRESULT Trigger(unsigned short count) override;
  HRESULT get_ModelFlags(uint64_t* flags) override;
  HRESULT put_RoiN(const unsigned x[], const unsigned y[], const unsigned width[], const unsigned height[],
                   unsigned count) override;
  HRESULT put_AutoExpoRange(unsigned maxTime, unsigned minTime, unsigned short maxGain,
                            unsigned short minGain) override;
  HRESULT get_AutoExpoRange(unsigned* maxTime, unsigned* minTime, unsigned short* maxGain,
                            unsigned short* minGain) override;
  HRESULT read_DeviceData() override;
  HRESULT put_SelfTrigger(const OrvexSelfTrigger* settings) override;
  HRESULT get_SelfTrigger(OrvexSelfTrigger* settings) override;
  HRESULT get_PixelFormatSupport(signed char index, int* format) override;
  HRESULT put_XY(int x, int y) override;
  HRESULT FpncOnce() override;
  HRESULT get_FpncStatus(int* status) override;
  HRESULT put_FpncStatus(int status) override;
  HRESULT FpncExport(const OrvexChar* path) override;
  HRESULT FpncImport(const OrvexChar* path) override;
  HRESULT get_BinningNumber() override;
  HRESULT get_BinningValue(unsigned index, const char** value) override;
  HRESULT get_BinningMethod(unsigned index, const char** method) override;
  HRESULT get_Binning(const char** value, const char** method) override;
  HRESULT put_Binning(const char* value, const char* method) override;
  HRESULT StartPullModeWithCallback(OrvexDataCallback dataV1, OrvexDataCallbackV2 dataV2, OrvexDataCallbackV4 dataV4,
                                    void* reserved, OrvexDataCallbackExt dataExt, OrvexBufferCallback provider,
                                    void* dataContext, OrvexEventCallback event, OrvexEventCallbackExt eventExt,
                                    void* eventContext, void* window, unsigned message) override;
  HRESULT Stop(bool closing) override;
  void Close() override;
  HRESULT Snap(unsigned resolution, unsigned count, unsigned raw, uint64_t requestContext) override;
  HRESULT Pause(bool pause) override;
  HRESULT put_RoiMode(int mode, unsigned a, unsigned b) override;
  HRESULT get_RoiMode(int* mode, unsigned* a, unsigned* b) override;
  void put_AuxCallback(OrvexAuxCallback callback, void* context) override;
  HRESULT GetHistogramV2(OrvexHistogramCallbackV2 callback, void* context) override;
  void put_Demosaic(OrvexDemosaicCallback callback, void* context) override;
  HRESULT VenReq(uint8_t scramble, uint8_t request, uint8_t direction, uint16_t index, uint16_t value, void* data,
                 unsigned length, unsigned* transferred) override;
  HRESULT get_FrameRateStats(unsigned* frames, unsigned* milliseconds, unsigned* total, unsigned* passedFrames,
                             unsigned* passedTotal) override;
  HRESULT export_Cfg(const char* destination) override;
  const OrvexModelDescriptor* query_Model() override;
  HRESULT rwc_Flash(unsigned action, unsigned address, unsigned length, void* buffer) override;
  HRESULT ResetDefect() override;
  HRESULT Fokar(int action, int value, int* out) override;
  HRESULT get_DeviceValue(signed char index, unsigned* value) override;
  HRESULT RdEEPROM(unsigned address, void* buffer, unsigned length) override;
  HRESULT WrEEPROM(unsigned address, const void* data, unsigned length) override;
  HRESULT get_LensInfo(OrvexLensInfo* lens) override;
  HRESULT get_AFState(OrvexAfState* state) override;
  HRESULT put_AFMode(unsigned mode, int fixedDistance, int nearLimit, int farLimit) override;
  HRESULT put_AFRoi(unsigned x, unsigned y, unsigned width, unsigned height) override;
  HRESULT put_AFAperture(int aperture) override;
  HRESULT put_AFFMPos(int position) override;
  HRESULT pull_image(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) override;
  HRESULT pull_stillimage(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) override;
  HRESULT TriggerSync(unsigned waitMs, void* image, int bits, int rowPitch, OrvexFrameInfoExt* info) override;
  HRESULT SetHwEvent(unsigned type, int enable) override;
  HRESULT get_AFRoi(int* x, int* y, int* width, int* height) override;
  HRESULT query_Capability(const char* name) override;
  HRESULT query_Name(const char* name, void* buffer, int n) override;
  HRESULT set_Name(const char* name, const void* data, int n) override;
  void put_Process(OrvexProcessCallback callback, void* context) override;
  HRESULT PullImagePtr() override;
  HRESULT PutImagePtr() override;
  HRESULT get_CfgInt(const char* key, int* value) override;
  HRESULT put_CfgInt(const char* key, int value) override;
  HRESULT ReadDefect(OrvexDefectTables** tables) override;
  HRESULT WriteDefect(const OrvexDefectTables* tables, unsigned length) override;

 private:
  const Model& model_;
  const std::unique_ptr<Implcfg> cfg_;
  const std::unique_ptr<Cam> device_;
  PlBase pipeline_;
  CameraSettings settings_;
  CameraCore camera_;
  Thermometer thermometer_;

  StillImageFacet stillImage_{camera_};
  SerialNumberFacet serialNumber_{camera_};
  InternalFacet internal_{camera_};
  PresetFacet preset_{camera_};
  VersionFacet version_{camera_};
  ST4Facet st4_{camera_};
  UpdateFacet update_{camera_};
  FrameAccessFacet frameAccess_{camera_};
  FrameRenderFacet frameRender_{camera_};
};

}  // namespace orvex
