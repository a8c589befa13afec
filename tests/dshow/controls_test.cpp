// The controls of the video-capture headers, called by slot as a host built against those headers calls them, and
// presets that a connected pin must be kept from.

#include <dshow.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dshow/video_capture_controls.h"
#include "include/orvex/icam.h"
#include "include/orvex/options.h"
#include "tests/dshow/graph.h"
#include "tests/support/windows/simulated_machine.h"

namespace orvex {
namespace {

using namespace testing_dshow;

using GetSlot = HRESULT(STDMETHODCALLTYPE*)(void*, long*, long*);
using PutSlot = HRESULT(STDMETHODCALLTYPE*)(void*, long, long);
using RangeSlot = HRESULT(STDMETHODCALLTYPE*)(void*, long*, long*, long*, long*, long*);

/// The operation in slot `slot` of the interface's table, counting IUnknown's three.
template <typename Function>
Function Slot(void* face, int slot) {
  return reinterpret_cast<Function>((*static_cast<void***>(face))[slot]);
}

struct Range {
  HRESULT result;
  long minimum, maximum, step, initial, caps;
  bool operator==(const Range&) const = default;
};

struct Reading {
  HRESULT result;
  long value, flags;
  bool operator==(const Reading&) const = default;
};

Range RangeOf(void* face, int slot) {
  Range range{};
  range.result =
      Slot<RangeSlot>(face, slot)(face, &range.minimum, &range.maximum, &range.step, &range.initial, &range.caps);
  return range;
}

Range RangeOf(IAMVideoProcAmp& amp, long id) {
  Range range{};
  range.result = amp.GetRange(id, &range.minimum, &range.maximum, &range.step, &range.initial, &range.caps);
  return range;
}

Reading ReadingOf(void* face, int slot) {
  Reading reading{};
  reading.result = Slot<GetSlot>(face, slot)(face, &reading.value, &reading.flags);
  return reading;
}

Reading ReadingOf(IAMVideoProcAmp& amp, long id) {
  Reading reading{};
  reading.result = amp.Get(id, &reading.value, &reading.flags);
  return reading;
}

/// A colour camera with stills: the filter and both pins, each a host's way to the controls.
class Controls : public StillCamera {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StillCamera::SetUp());
    filter = AskCom<IBaseFilter>(camera, IID_IBaseFilter);
    ASSERT_NE(filter, nullptr);
    preview = PinOf(filter, PINDIR_OUTPUT, L"Preview");
    still = PinOf(filter, PINDIR_OUTPUT, L"~Still");
    ASSERT_TRUE(preview && still);
  }
  void TearDown() override {
    for (IUnknown* object : std::initializer_list<IUnknown*>{preview, still, filter})
      if (object) object->Release();
    StillCamera::TearDown();
  }
  std::vector<IUnknown*> Objects() const { return {camera, preview, still}; }

  IBaseFilter* filter = nullptr;
  IPin* preview = nullptr;
  IPin* still = nullptr;
};

TEST_F(Controls, EverySlotOfTheProcessingAmplifierReachesItsProperty) {
  // The first slot of each property's three, its id, and a value to write that no other property holds.
  const struct {
    int slot;
    long id;
    long written;
  } properties[] = {
      {3, VideoProcAmp_BacklightCompensation, 1},
      {6, VideoProcAmp_Brightness, 12},
      {9, VideoProcAmp_ColorEnable, 0},
      {12, VideoProcAmp_Contrast, 23},
      {15, VideoProcAmp_Gamma, 56},
      {18, VideoProcAmp_Saturation, 45},
      {21, VideoProcAmp_Sharpness, 7},
      {24, VideoProcAmp_WhiteBalance, 5100},
      {27, VideoProcAmp_Gain, -1},  // Chosen from the camera's range below.
      {30, VideoProcAmp_Hue, 34},
      {33, 10, 2},  // Digital multiplier.
      {36, 13, 1},  // Power-line frequency.
  };
  const long kWhiteBalanceComponent = 12;

  for (IUnknown* object : Objects()) {
    auto* amp = AskCom<IAMVideoProcAmp>(object, IID_IAMVideoProcAmp);
    auto* face = AskCom<dshow::IVideoProcAmp>(object, dshow::kVideoProcAmpId);
    ASSERT_TRUE(amp && face);
    // Distinct values first, so that a slot that reached a neighbour would read the neighbour's.
    for (const auto& p : properties) amp->Set(p.id, 100 + p.slot, VideoProcAmp_Flags_Manual);
    for (const auto& p : properties) {
      SCOPED_TRACE(p.slot);
      EXPECT_EQ(ReadingOf(face, p.slot), ReadingOf(*amp, p.id));
      const Range range = RangeOf(face, p.slot + 2);
      EXPECT_EQ(range, RangeOf(*amp, p.id));
      const long written = p.id == VideoProcAmp_Gain ? range.minimum + 1 : p.written;
      const HRESULT put = Slot<PutSlot>(face, p.slot + 1)(face, written, VideoProcAmp_Flags_Manual);
      // A refusal is the same refusal; a write shows in the property (writing it again may answer S_FALSE).
      const HRESULT again = amp->Set(p.id, written, VideoProcAmp_Flags_Manual);
      if (FAILED(put) || FAILED(again)) {
        EXPECT_EQ(put, again);
      } else {
        long value = -99;
        EXPECT_EQ(amp->Get(p.id, &value, nullptr), S_OK);
        EXPECT_EQ(value, written);
      }
    }
    long first = 0, second = 0, flags = 0;
    EXPECT_EQ(face->get_WhiteBalanceComponent(&first, &second, &flags), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(face->put_WhiteBalanceComponent(1, 2, VideoProcAmp_Flags_Manual), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(RangeOf(face, 41).result, E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(RangeOf(*amp, kWhiteBalanceComponent).result, E_PROP_ID_UNSUPPORTED);
    // The supported rows did answer: the comparisons above were not of two refusals.
    EXPECT_EQ(ReadingOf(face, 6).result, S_OK);
    EXPECT_EQ(RangeOf(face, 29).result, S_OK);
    face->Release();
    amp->Release();
  }
}

TEST_F(Controls, TheCameraControlSlotsCarryTheExposureAsAStepAndAsATime) {
  ICam* device = Ask<ICam>(camera);
  ASSERT_NE(device, nullptr);
  const int kExposure = 3, kExposureTime = 27;

  for (IUnknown* object : Objects()) {
    auto* control = AskCom<IAMCameraControl>(object, IID_IAMCameraControl);
    auto* face = AskCom<dshow::ICameraControl>(object, dshow::kCameraControlId);
    ASSERT_TRUE(control && face);

    // The step: the same as IAMCameraControl's exposure.
    EXPECT_EQ(Slot<PutSlot>(face, kExposure + 1)(face, -6, CameraControl_Flags_Manual), S_OK);
    unsigned time = 0;
    int automatic = -1;
    EXPECT_EQ(device->get_ExpoTime(&time), S_OK);
    EXPECT_EQ(time, 15625u);
    long step = 0, flags = 0;
    EXPECT_EQ(control->Get(CameraControl_Exposure, &step, &flags), S_OK);
    EXPECT_EQ(ReadingOf(face, kExposure), (Reading{S_OK, step, flags}));
    Range expected{};
    expected.result = control->GetRange(CameraControl_Exposure, &expected.minimum, &expected.maximum, &expected.step,
                                        &expected.initial, &expected.caps);
    EXPECT_EQ(RangeOf(face, kExposure + 2), expected);

    // The time, in microseconds as the camera has it.
    EXPECT_EQ(Slot<PutSlot>(face, kExposureTime + 1)(face, 5000, CameraControl_Flags_Manual), S_OK);
    EXPECT_EQ(device->get_ExpoTime(&time), S_OK);
    EXPECT_EQ(time, 5000u);
    EXPECT_EQ(ReadingOf(face, kExposureTime), (Reading{S_OK, 5000, CameraControl_Flags_Manual}));
    // Automatic exposure without a time leaves the time as it was.
    EXPECT_EQ(Slot<PutSlot>(face, kExposureTime + 1)(face, 0, CameraControl_Flags_Auto), S_OK);
    EXPECT_EQ(device->get_AutoExpoEnable(&automatic), S_OK);
    EXPECT_NE(automatic, 0);
    EXPECT_EQ(device->get_ExpoTime(&time), S_OK);
    EXPECT_EQ(time, 5000u);
    EXPECT_EQ(ReadingOf(face, kExposureTime).flags, CameraControl_Flags_Auto);
    EXPECT_EQ(Slot<PutSlot>(face, kExposureTime + 1)(face, 5000, CameraControl_Flags_Manual), S_OK);
    unsigned low = 0, high = 0, initial = 0;
    ASSERT_EQ(device->get_ExpTimeRange(&low, &high, &initial), S_OK);
    EXPECT_EQ(RangeOf(face, kExposureTime + 2),
              (Range{S_OK, static_cast<long>(low), static_cast<long>(high), 1, static_cast<long>(initial),
                     CameraControl_Flags_Auto | CameraControl_Flags_Manual}));
    // A time that the camera refuses is a failure, and the exposure stays manual.
    EXPECT_TRUE(
        FAILED(Slot<PutSlot>(face, kExposureTime + 1)(face, static_cast<long>(high) + 1, CameraControl_Flags_Manual)));
    EXPECT_EQ(device->get_ExpoTime(&time), S_OK);
    EXPECT_EQ(time, 5000u);

    // Every other property of the table is not the camera's.
    for (int triple : {6, 9, 12, 16, 19, 24, 30, 33, 36, 39, 42, 47}) {
      SCOPED_TRACE(triple);
      EXPECT_EQ(ReadingOf(face, triple).result, E_PROP_ID_UNSUPPORTED);
      EXPECT_EQ(Slot<PutSlot>(face, triple + 1)(face, 1, CameraControl_Flags_Manual), E_PROP_ID_UNSUPPORTED);
      EXPECT_EQ(RangeOf(face, triple + 2).result, E_PROP_ID_UNSUPPORTED);
    }
    long a = 0, b = 0, c = 0;
    EXPECT_EQ(face->get_FocalLengths(&a, &b, &c), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(face->get_PanTilt(&a, &b, &c), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(face->put_PanTilt(1, 1, CameraControl_Flags_Manual), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(face->get_PanTiltRelative(&a, &b, &c), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(face->put_PanTiltRelative(1, 1, CameraControl_Flags_Manual), E_PROP_ID_UNSUPPORTED);
    // Scan and privacy mode, the last four slots.
    for (int pair : {50, 52}) {
      EXPECT_EQ(ReadingOf(face, pair).result, E_PROP_ID_UNSUPPORTED);
      EXPECT_EQ(Slot<PutSlot>(face, pair + 1)(face, 1, CameraControl_Flags_Manual), E_PROP_ID_UNSUPPORTED);
    }
    face->Release();
    control->Release();
  }
  device->Release();
}

TEST_F(Com, TheVideoCaptureControlsOfAFilterWithoutACameraRefuseAsTheStandardOnes) {
  SimulatedMachine machine("");
  IUnknown* filter = NewDefaultFilter(module);
  ASSERT_NE(filter, nullptr);
  auto* amp = AskCom<dshow::IVideoProcAmp>(filter, dshow::kVideoProcAmpId);
  auto* control = AskCom<dshow::ICameraControl>(filter, dshow::kCameraControlId);
  ASSERT_TRUE(amp && control);
  long value = 0, flags = 0, low = 0, high = 0, step = 0, initial = 0, caps = 0;
  // Without a camera the fixed ranges still answer; whatever needs the camera does not.
  EXPECT_EQ(amp->get_Brightness(&value, &flags), E_UNEXPECTED);
  EXPECT_EQ(amp->getRange_Brightness(&low, &high, &step, &initial, &caps), S_OK);
  EXPECT_EQ(high, 255);
  EXPECT_EQ(amp->get_PowerlineFrequency(&value, &flags), E_PROP_ID_UNSUPPORTED);
  // A value out of range is refused as such before the camera is looked for.
  EXPECT_EQ(amp->put_PowerlineFrequency(3, VideoProcAmp_Flags_Manual), E_INVALIDARG);
  EXPECT_EQ(control->get_Exposure(&value, &flags), E_UNEXPECTED);
  EXPECT_EQ(control->put_ExposureRelative(5000, CameraControl_Flags_Manual), E_UNEXPECTED);
  EXPECT_EQ(control->getRange_ExposureRelative(&low, &high, &step, &initial, &caps), E_UNEXPECTED);
  EXPECT_EQ(control->get_ExposureRelative(nullptr, nullptr), S_OK);
  amp->Release();
  control->Release();
  EXPECT_EQ(filter->Release(), 0u);
}

/// The index of the preset saved under `name` with the camera's settings of the moment.
int SavePreset(IPreset& presets, const char16_t* name) {
  if (presets.SaveAs(name) < 0) return -1;
  return presets.get_Count() - 1;
}

TEST_F(StillCamera, RefusesAPresetThatWouldChangeTheFramesOfAConnectedPinAndStreamsOn) {
  ICam* device = Ask<ICam>(camera);
  IPreset* presets = Ask<IPreset>(camera);
  ASSERT_TRUE(device && presets);
  ASSERT_EQ(presets->put_All(nullptr, 0), S_OK);
  // Presets made before the connection, each with the settings that a load would bring back.
  ASSERT_TRUE(SUCCEEDED(device->put_Option(ORVEX_OPTION_BINNING, 2)));
  const int binned = SavePreset(*presets, u"binned");
  ASSERT_TRUE(SUCCEEDED(device->put_Option(ORVEX_OPTION_BINNING, 1)));
  ASSERT_TRUE(SUCCEEDED(device->put_Option(ORVEX_OPTION_ROTATE, 90)));
  const int turned = SavePreset(*presets, u"turned");
  ASSERT_TRUE(SUCCEEDED(device->put_Option(ORVEX_OPTION_ROTATE, 180)));
  const int upsideDown = SavePreset(*presets, u"upside down");
  ASSERT_TRUE(SUCCEEDED(device->put_Option(ORVEX_OPTION_ROTATE, 0)));
  ASSERT_TRUE(binned >= 0 && turned >= 0 && upsideDown >= 0);
  // Not at the default resolution, which the factory settings would bring back.
  ASSERT_EQ(device->put_eSize(1), S_OK);
  {
    Graph graph(camera, {L"Preview"});
    ASSERT_TRUE(graph.connected);
    IMediaEvent* events = nullptr;
    ASSERT_EQ(graph.builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    Grabber& preview = graph.grabbers[0];
    ASSERT_TRUE(preview.WaitFor(1));
    const long announced = preview.bytes;

    const struct {
      const char* preset;
      int index;
      bool refused;
    } cases[] = {
        {"another binning", binned, true},
        {"a quarter turn", turned, true},
        {"a half turn, the same size", upsideDown, false},
        {"the factory settings at another resolution", IPreset::kDefaults, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.preset);
      int binning = 0, rotation = 0;
      unsigned resolution = 0;
      ASSERT_EQ(device->get_Option(ORVEX_OPTION_BINNING, &binning), S_OK);
      ASSERT_EQ(device->get_Option(ORVEX_OPTION_ROTATE, &rotation), S_OK);
      ASSERT_EQ(device->get_eSize(&resolution), S_OK);
      const int result = presets->Load(c.index);
      if (c.refused) {
        EXPECT_EQ(result, static_cast<int>(VFW_E_ALREADY_CONNECTED));
        // Nothing changed.
        int after = 0;
        EXPECT_EQ(device->get_Option(ORVEX_OPTION_BINNING, &after), S_OK);
        EXPECT_EQ(after, binning);
        EXPECT_EQ(device->get_Option(ORVEX_OPTION_ROTATE, &after), S_OK);
        EXPECT_EQ(after, rotation);
        unsigned resolutionAfter = 0;
        EXPECT_EQ(device->get_eSize(&resolutionAfter), S_OK);
        EXPECT_EQ(resolutionAfter, resolution);
      } else {
        EXPECT_EQ(result, S_OK);
      }
      // The stream goes on at the size it announced.
      EXPECT_TRUE(preview.WaitFor(2));
      EXPECT_EQ(preview.bytes, announced);
    }
    long code = 0;
    LONG_PTR first = 0, second = 0;
    while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
      EXPECT_NE(code, EC_ERRORABORT);
      events->FreeEventParams(code, first, second);
    }
    events->Release();
  }
  // Without a connection, every preset may be loaded.
  EXPECT_EQ(presets->Load(binned), S_OK);
  EXPECT_EQ(presets->Load(IPreset::kDefaults), S_OK);
  presets->put_All(nullptr, 0);
  presets->Release();
  device->Release();
}

}  // namespace
}  // namespace orvex
