// The capture filter as a host meets it: registered with the system, found by its device enumerator and run in the
// system's own filter graph, over simulated cameras.

#include <dshow.h>
#include <qedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "dshow/advanced.h"
#include "dshow/controls.h"
#include "include/orvex/constants.h"
#include "tests/dshow/graph.h"
#include "tests/support/windows/simulated_machine.h"

namespace orvex {
namespace {

using namespace testing_dshow;

/// The friendly names that the system device enumerator lists in `category`: by default the video inputs.
std::multiset<std::wstring> Listed(const CLSID& category = CLSID_VideoInputDeviceCategory) {
  // A multiset, because several devices may bear the same name and the tests count them.
  std::multiset<std::wstring> names;
  ICreateDevEnum* devices = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(&devices))))
    return names;
  IEnumMoniker* monikers = nullptr;
  // An empty category gives S_FALSE and a null enumerator, which SUCCEEDED would let through.
  if (devices->CreateClassEnumerator(category, &monikers, 0) == S_OK) {
    // The release stands in the loop header so that it also runs when the body skips an entry.
    for (IMoniker* moniker = nullptr; monikers->Next(1, &moniker, nullptr) == S_OK; moniker->Release()) {
      IPropertyBag* bag = nullptr;
      if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) continue;
      VARIANT name;
      VariantInit(&name);
      // The string is copied here, before VariantClear frees the original.
      if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr))) names.insert(name.bstrVal);
      VariantClear(&name);
      bag->Release();
    }
    monikers->Release();
  }
  devices->Release();
  return names;
}

TEST_F(Com, RegistersOneDevicePerCameraAndLeavesNothingWhenUnregistered) {
  SimulatedMachine machine("usb 140a, usb 1388");
  auto* reg = module.Export<HRESULT WINAPI()>("DllRegisterServer");
  auto* unreg = module.Export<HRESULT WINAPI()>("DllUnregisterServer");
  auto* monitor = module.Export<void WINAPI(wchar_t*, int)>("DshowMon");
  auto* count = module.Export<int WINAPI()>("DshowEnumCamera");
  auto* model = module.Export<const wchar_t * WINAPI(unsigned)>("DshowGetModelName");
  ASSERT_TRUE(reg && unreg && monitor && count && model);

  EXPECT_EQ(count(), 2);
  ASSERT_NE(model(1), nullptr);
  EXPECT_EQ(model(2), nullptr);
  // The computer may have video devices of its own, so each later list is compared with what was
  // there before.
  const std::multiset<std::wstring> before = Listed();
  const std::multiset<std::wstring> filtersBefore = Listed(CLSID_LegacyAmFilterCategory);
  ASSERT_EQ(reg(), S_OK);
  std::multiset<std::wstring> expected = before;
  // Registration adds one entry even though two cameras are connected; the entries per camera come
  // with the first call of the monitor function.
  expected.insert(L"OrVex");
  EXPECT_EQ(Listed(), expected);
  // Graph editors list it among all filters too.
  expected = filtersBefore;
  expected.insert(L"OrVex");
  EXPECT_EQ(Listed(CLSID_LegacyAmFilterCategory), expected);

  std::vector<wchar_t> state(2049);
  monitor(state.data(), 0);
  const std::multiset<std::wstring> listed = Listed();
  // The general entry has given way to one for each of the two cameras.
  EXPECT_EQ(listed.size(), before.size() + 2);
  EXPECT_EQ(listed.count(L"OrVex"), 0u);
  const std::wstring text = state.data();
  EXPECT_EQ(std::count(text.begin(), text.end(), L'|'), 4);

  // One camera gone: its device goes with the next call.
  machine.Order("unplug 1");
  monitor(state.data(), 0);
  EXPECT_EQ(Listed().size(), before.size() + 1);

  ASSERT_EQ(unreg(), S_OK);
  EXPECT_EQ(Listed(), before);
  // Unregistering must clear both categories and, as checked below, the class's own registry key.
  EXPECT_EQ(Listed(CLSID_LegacyAmFilterCategory), filtersBefore);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{EA6387A5-60C7-41D3-B058-8D90580A7BE1}", 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

TEST_F(DeepCamera, StreamsTimedFramesOfTheSceneAndNoneWhilePaused) {
  // Cameras are numbered from 0, so index 1 is one past the end.
  EXPECT_EQ(module.Export<IUnknown * WINAPI(unsigned)>("DshowOpenCamera")(1), nullptr) << "there is one camera";
  {
    Graph graph(camera, {L"Preview"});
    ASSERT_TRUE(graph.connected);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(graph.grabbers[0].WaitFor(3));
    EXPECT_TRUE(graph.grabbers[0].timed);
    // A blank or uniform picture would have few distinct values, so this shows that the scene
    // reached the sample.
    EXPECT_GT(graph.grabbers[0].distinctValues, 16u);
    EXPECT_GT(graph.grabbers[0].bytes, 0);

    ASSERT_TRUE(SUCCEEDED(graph.Pause()));
    // Several frame times of the camera pass without a sample, but for the one that may have been on its way when
    // the graph paused, however long a busy computer takes to bring it.
    const int paused = graph.grabbers[0].samples;
    // Two samples are waited for because a single late one is allowed, and the wait must fail.
    EXPECT_FALSE(graph.grabbers[0].WaitFor(2, 10));
    EXPECT_LE(graph.grabbers[0].samples, paused + 1);
    // Running again after a pause has to bring new frames on the same connection.
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    EXPECT_TRUE(graph.grabbers[0].WaitFor(2));
  }
}

TEST_F(StillCamera, DeliversOneStillOnATriggerAndGoesOnWithThePreview) {
  {
    Graph graph(camera, {L"Preview", L"~Still"});
    ASSERT_TRUE(graph.connected);
    Grabber& preview = graph.grabbers[0];
    Grabber& stills = graph.grabbers[1];
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(preview.WaitFor(2));
    // The still pin is connected and running, yet delivers nothing until it is triggered.
    EXPECT_EQ(stills.samples, 0);

    IAMVideoControl* control = nullptr;
    ASSERT_EQ(camera->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&control)), S_OK);
    IPin* previewPin = PinOf(graph.source, PINDIR_OUTPUT, L"Preview");
    IPin* stillPin = PinOf(graph.source, PINDIR_OUTPUT, L"~Still");
    LONG caps = 0;
    EXPECT_EQ(control->GetCaps(stillPin, &caps), S_OK);
    EXPECT_EQ(caps, VideoControlFlag_Trigger);
    // The preview pin does not take a trigger; the still pin reports it as its one capability.
    EXPECT_EQ(control->SetMode(previewPin, VideoControlFlag_Trigger), E_FAIL);
    EXPECT_EQ(control->SetMode(stillPin, VideoControlFlag_Trigger), S_OK);
    ASSERT_TRUE(stills.WaitFor(1));
    // 24-bit pixels: a row of 3840 * 3 = 11520 bytes is a multiple of four, so no padding is
    // added.
    EXPECT_EQ(stills.bytes, 3840 * 3 * 2160);
    EXPECT_GT(stills.distinctValues, 16u);
    // The preview has to go on after the still, and the next wait shows that one trigger gives one
    // still.
    EXPECT_TRUE(preview.WaitFor(2));
    EXPECT_FALSE(stills.WaitFor(1, 4));
    // PinOf and QueryInterface each hand over a reference, which the test gives back.
    previewPin->Release();
    stillPin->Release();
    control->Release();
  }
}

TEST_F(StillCamera, DeliversAStillWithoutAPreview) {
  {
    // With no preview pin connected, the still pin has to get the camera going by itself.
    Graph graph(camera, {L"~Still"});
    ASSERT_TRUE(graph.connected);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    EXPECT_EQ(graph.TriggerStill(), S_OK);
    EXPECT_TRUE(graph.grabbers[0].WaitFor(1));
    EXPECT_EQ(graph.grabbers[0].bytes, 3840 * 3 * 2160);
    IAMVideoControl* control = nullptr;
    ASSERT_EQ(camera->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&control)), S_OK);
    IPin* stillPin = PinOf(graph.source, PINDIR_OUTPUT, L"~Still");
    // Hosts find the trigger alone in the slot after the interface's six operations.
    using Trigger = HRESULT(STDMETHODCALLTYPE*)(IAMVideoControl*, IPin*);
    // A COM object begins with a pointer to its method table. Three slots belong to IUnknown and
    // six to the interface, so the trigger is at index 9; a method added or moved ahead of it
    // would break such hosts.
    const auto trigger = reinterpret_cast<Trigger>((*reinterpret_cast<void***>(control))[3 + 6]);
    // Called through a plain function pointer, the method takes the object itself as its first
    // argument.
    EXPECT_EQ(trigger(control, stillPin), S_OK);
    EXPECT_TRUE(graph.grabbers[0].WaitFor(1));
    stillPin->Release();
    control->Release();
  }
}

TEST_F(StillCamera, DeliversAStillTakenWhileTheGraphPausedOnceItRunsAgain) {
  {
    Graph graph(camera, {L"~Still"});
    ASSERT_TRUE(graph.connected);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(SUCCEEDED(graph.Pause()));
    // The trigger is accepted during the pause; the still is held back until the graph runs.
    EXPECT_EQ(graph.TriggerStill(), S_OK);
    EXPECT_FALSE(graph.grabbers[0].WaitFor(1, 20)) << "nothing is delivered while the graph pauses";
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    EXPECT_TRUE(graph.grabbers[0].WaitFor(1)) << "the still that the trigger took is not lost";
    EXPECT_EQ(graph.grabbers[0].bytes, 3840 * 3 * 2160);
  }
}

TEST_F(StillCamera, GivesTheFormatOfTheCurrentResolutionForAHostToPassBack) {
  ICam* device = Ask<ICam>(camera);
  IStillImage* stills = Ask<IStillImage>(camera);
  auto* filter = AskCom<IBaseFilter>(camera, IID_IBaseFilter);
  ASSERT_TRUE(device && stills && filter);
  // The preview and the still pin each have their own current size, so both go through the same
  // steps.
  for (const bool preview : {true, false}) {
    IPin* pin = PinOf(filter, PINDIR_OUTPUT, preview ? L"Preview" : L"~Still");
    ASSERT_NE(pin, nullptr);
    auto* config = AskCom<IAMStreamConfig>(pin, IID_IAMStreamConfig);
    auto* quality = AskCom<IQualityControl>(pin, IID_IQualityControl);
    ASSERT_TRUE(config);
    EXPECT_TRUE(quality);
    if (quality) {
      EXPECT_EQ(quality->Notify(filter, {}), E_FAIL) << "a live source cannot keep pace with the graph's wishes";
      quality->Release();
    }
    // Going to 1 and then to 0 makes the second step a real change, whichever size was current at
    // the start.
    for (const unsigned index : {1u, 0u}) {
      ASSERT_EQ(preview ? device->put_eSize(index) : stills->put_eStillSize(index), S_OK);
      int width = 0;
      int height = 0;
      ASSERT_EQ(device->get_Resolution(index, &width, &height), S_OK);
      AM_MEDIA_TYPE* current = nullptr;
      ASSERT_EQ(config->GetFormat(&current), S_OK);
      // A reference into the format block, so it must not be used after the block is freed below.
      const BITMAPINFOHEADER& bitmap = reinterpret_cast<const VIDEOINFOHEADER*>(current->pbFormat)->bmiHeader;
      EXPECT_EQ(bitmap.biWidth, width) << index;
      EXPECT_EQ(bitmap.biHeight, height) << index;
      // Given back, the format keeps the camera where it is.
      EXPECT_EQ(config->SetFormat(current), S_OK);
      // 99 is neither index, so a getter that leaves it unset is noticed.
      unsigned now = 99;
      preview ? device->get_eSize(&now) : stills->get_eStillSize(&now);
      EXPECT_EQ(now, index);
      // The caller owns both blocks. The format goes first, because the pointer to it lies in the
      // other.
      CoTaskMemFree(current->pbFormat);
      CoTaskMemFree(current);
    }
    config->Release();
    pin->Release();
  }
  filter->Release();
  stills->Release();
  device->Release();
}

TEST_F(Com, SharesOneCameraBetweenFiltersUntilTheLastIsReleased) {
  SimulatedMachine machine("usb 140a");
  auto* open = module.Export<IUnknown * WINAPI(unsigned)>("DshowOpenCamera");
  IUnknown* first = open(0);
  ASSERT_NE(first, nullptr);
  // The device is open already; a second filter can only have it by sharing.
  IUnknown* second = open(0);
  ASSERT_NE(second, nullptr);
  // A count of 0 shows that the two filters are separate objects; the camera they share has to
  // stay open for the second.
  EXPECT_EQ(first->Release(), 0u);
  {
    Graph graph(second, {L"Preview"});
    ASSERT_TRUE(graph.connected);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    EXPECT_TRUE(graph.grabbers[0].WaitFor(2));
  }
  // The graph is gone by now and has dropped its references, so this one is the last.
  EXPECT_EQ(second->Release(), 0u);
  // Closed with the last filter, the camera opens again.
  IUnknown* again = open(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Release(), 0u);
}

// Step n stands for 2^n seconds. A time between two steps takes the longer: 10000 µs lies between
// 2^-7 s (7812 µs) and 2^-6 s (15625 µs) and gives -6, as 15625 µs itself does. The steps end at
// 11, so 3600 s also gives 11, although 2^12 s would be the next power up.
TEST(ExposureSteps, RoundUpToAPowerOfTwoOfSecondsAndHoldEveryTime) {
  const struct {
    unsigned microseconds;
    long step;
  } cases[] = {{1, -19},
               {1000, -9},
               {10000, -6},
               {15625, -6},
               {1000000, 0},
               {2048000000u, 11},
               // Beyond what a signed 32-bit time holds: the longest exposures of the slowest models.
               {3600000000u, 11},
               {UINT32_MAX, 11}};
  for (const auto& c : cases) EXPECT_EQ(dshow::ExposureStep(c.microseconds), c.step) << c.microseconds;
  EXPECT_EQ(dshow::ExposureTime(-6), 15625u);
  EXPECT_EQ(dshow::ExposureTime(0), 1000000u);
  EXPECT_EQ(dshow::ExposureTime(11), 2048000000u);
  // 4096 s still fits in 32 unsigned bits; 8192 s does not and is held at the maximum. At the
  // other end, 2^-40 s is less than a microsecond and becomes 0.
  EXPECT_EQ(dshow::ExposureTime(12), 4096000000u);
  EXPECT_EQ(dshow::ExposureTime(13), UINT32_MAX);
  EXPECT_EQ(dshow::ExposureTime(-40), 0u);
  // The extreme argument checks that a huge step is limited before it is used as a power.
  EXPECT_EQ(dshow::ExposureTime(LONG_MAX), UINT32_MAX);
}

TEST_F(DeepCamera, AnswersTheStandardControlsFromTheCamera) {
  IAMVideoProcAmp* amp = nullptr;
  IAMCameraControl* control = nullptr;
  ASSERT_EQ(camera->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amp)), S_OK);
  ASSERT_EQ(camera->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control)), S_OK);

  long value = 0;
  long flags = 0;
  // Step -6 is 15625 µs, and the camera's time must round back to the same step.
  EXPECT_EQ(control->Set(CameraControl_Exposure, -6, CameraControl_Flags_Manual), S_OK);
  EXPECT_EQ(control->Get(CameraControl_Exposure, &value, &flags), S_OK);
  EXPECT_EQ(value, -6);
  EXPECT_EQ(flags, CameraControl_Flags_Manual);
  EXPECT_EQ(control->Get(CameraControl_Focus, &value, &flags), E_PROP_ID_UNSUPPORTED);
  long low = 0, high = 0, step = 0, initial = 0, caps = 0;
  EXPECT_EQ(control->GetRange(CameraControl_Exposure, &low, &high, &step, &initial, &caps), S_OK);
  EXPECT_LT(low, high);
  // Exposure can be automatic or manual, so the range has to announce both.
  EXPECT_EQ(caps, CameraControl_Flags_Auto | CameraControl_Flags_Manual);

  EXPECT_EQ(amp->Set(VideoProcAmp_Brightness, 10, VideoProcAmp_Flags_Manual), S_OK);
  EXPECT_EQ(amp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(amp->Set(VideoProcAmp_WhiteBalance, 5000, VideoProcAmp_Flags_Manual), S_OK);
  EXPECT_EQ(amp->Get(VideoProcAmp_WhiteBalance, &value, &flags), S_OK);
  EXPECT_EQ(value, 5000);
  EXPECT_EQ(amp->Get(VideoProcAmp_Sharpness, &value, &flags), E_PROP_ID_UNSUPPORTED);
  // A host may ask for the flags alone and pass null for the value.
  EXPECT_EQ(amp->Get(VideoProcAmp_Gain, nullptr, &flags), S_OK);
  EXPECT_EQ(flags, VideoProcAmp_Flags_Manual);
  const long powerLine = 13;
  // The value 3 is refused as a bad argument, automatic mode as something the control does not
  // support.
  EXPECT_EQ(amp->Set(powerLine, 3, VideoProcAmp_Flags_Manual), E_INVALIDARG);
  EXPECT_EQ(amp->Set(powerLine, 1, VideoProcAmp_Flags_Auto), E_PROP_ID_UNSUPPORTED);

  amp->Release();
  control->Release();
}

TEST_F(DeepCamera, EndsTheStreamWithAnAbortWhenTheCameraIsUnplugged) {
  {
    Graph graph(camera, {L"Preview"});
    ASSERT_TRUE(graph.connected);
    IMediaEvent* events = nullptr;
    ASSERT_EQ(graph.builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(graph.grabbers[0].WaitFor(1));
    machine.Order("unplug 0");
    bool aborted = false;
    // Up to 200 waits of 100 ms, about 20 seconds, so a missing event fails the test instead of
    // hanging it.
    for (int attempt = 0; attempt < 200 && !aborted; ++attempt) {
      long code = 0;
      LONG_PTR first = 0;
      LONG_PTR second = 0;
      // The graph reports other events too; a wait that times out simply counts as an attempt.
      if (events->GetEvent(&code, &first, &second, 100) != S_OK) continue;
      // The first parameter of this event is the HRESULT that ended the stream, and it has to be a
      // failure.
      aborted = code == EC_ERRORABORT && FAILED(static_cast<HRESULT>(first));
      // The parameters may own memory, so they are freed for every event received, after they have
      // been looked at.
      events->FreeEventParams(code, first, second);
    }
    EXPECT_TRUE(aborted);
    events->Release();
  }
}

TEST_F(DeepCamera, RelaysCameraEventsToThePageThatAsksForThem) {
  dshow::IAdvanced* hook = nullptr;
  ASSERT_EQ(camera->QueryInterface(dshow::kAdvancedId, reinterpret_cast<void**>(&hook)), S_OK);
  // A message-only window: it is not shown but can receive posted messages. It belongs to this
  // thread, whose queue is read below.
  HWND page = CreateWindowExW(0, L"STATIC", L"page", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  // Set before the graph runs, so that the first image is already announced to the window.
  hook->put_EventWindow(page, dshow::kMsgPageEvent);
  {
    Graph graph(camera, {L"Preview"});
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    bool relayed = false;
    for (int attempt = 0; attempt < 200 && !relayed; ++attempt) {
      // Wakes for newly arrived messages, which is why the inner loop then empties the queue of
      // them; one left there might not end the next wait.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
      for (MSG message; PeekMessageW(&message, page, dshow::kMsgPageEvent, dshow::kMsgPageEvent, PM_REMOVE);)
        relayed = relayed || message.wParam == ORVEX_EVENT_IMAGE;
    }
    EXPECT_TRUE(relayed);
    // Relaying is switched off before the window is destroyed.
    hook->put_EventWindow(nullptr, 0);
  }
  DestroyWindow(page);
  hook->Release();
}

TEST_F(StillCamera, RefusesAnotherSizeOnAConnectedPin) {
  {
    Graph graph(camera, {L"Preview"});
    ASSERT_TRUE(graph.connected);
    IPin* pin = PinOf(graph.source, PINDIR_OUTPUT, L"Preview");
    IAMStreamConfig* config = nullptr;
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)), S_OK);
    int count = 0;
    int size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    ASSERT_EQ(count, 2);
    AM_MEDIA_TYPE* current = nullptr;
    AM_MEDIA_TYPE* other = nullptr;
    ASSERT_EQ(config->GetFormat(&current), S_OK);
    // The temporary buffer for the capabilities lives until the end of the statement, which is
    // long enough for the call. Their content is not used, just the media type.
    ASSERT_EQ(config->GetStreamCaps(1, &other, reinterpret_cast<BYTE*>(std::vector<BYTE>(size).data())), S_OK);
    // A connected pin refuses a different size but accepts the one it already has; once the graph
    // runs, even that is refused.
    EXPECT_EQ(config->SetFormat(other), static_cast<HRESULT>(VFW_E_ALREADY_CONNECTED));
    EXPECT_EQ(config->SetFormat(current), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    EXPECT_EQ(config->SetFormat(current), static_cast<HRESULT>(VFW_E_WRONG_STATE));
    // The frames keep the size that the connection announced.
    ASSERT_TRUE(graph.grabbers[0].WaitFor(1));
    // The media type is read here, so it is freed afterwards.
    EXPECT_EQ(graph.grabbers[0].bytes, static_cast<long>(current->lSampleSize));
    for (AM_MEDIA_TYPE* type : {current, other}) {
      CoTaskMemFree(type->pbFormat);
      CoTaskMemFree(type);
    }
    config->Release();
    pin->Release();
  }
}

}  // namespace
}  // namespace orvex
