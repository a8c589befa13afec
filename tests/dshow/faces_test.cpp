// The camera's own interfaces on the filter and its pins, and the filter's guards around a connected or running graph.

#include <dshow.h>

#include <gtest/gtest.h>

#include <string>

#include "dshow/advanced.h"
#include "include/orvex/icam.h"
#include "include/orvex/options.h"
#include "tests/dshow/graph.h"
#include "tests/support/windows/simulated_machine.h"

namespace orvex {
namespace {

using namespace testing_dshow;

// The loop makes the same checks on the filter, the preview pin and the still pin, so an interface
// that one of them lacked or answered differently fails in that object's pass.
TEST_F(StillCamera, AnswersTheCameraOnTheFilterAndOnEachPinAlike) {
  {
    Graph graph(camera, {L"Preview", L"~Still"});
    ASSERT_TRUE(graph.connected);
    IPin* previewPin = PinOf(graph.source, PINDIR_OUTPUT, L"Preview");
    IPin* stillPin = PinOf(graph.source, PINDIR_OUTPUT, L"~Still");
    for (IUnknown* object :
         {static_cast<IUnknown*>(camera), static_cast<IUnknown*>(previewPin), static_cast<IUnknown*>(stillPin)}) {
      ICam* face = Ask<ICam>(object);
      ASSERT_NE(face, nullptr);
      int width = 0, height = 0;
      EXPECT_EQ(face->get_Size(&width, &height), S_OK);
      // 3840 by 2160 is the size at resolution index 0. Both pins are connected at this point, and
      // each of the three objects must report the same figures.
      EXPECT_EQ(width, 3840);
      EXPECT_EQ(height, 2160);
      // Pointer guards come first; the stream belongs to the pins.
      int tint = 0;
      EXPECT_EQ(face->get_ExpoTime(nullptr), E_POINTER);
      EXPECT_EQ(face->get_TempTint(nullptr, &tint), E_POINTER);
      // The pointers are null here and in pull_image below, yet the expected answer is E_NOTIMPL
      // and not E_POINTER: these methods are refused as such, whatever the arguments.
      EXPECT_EQ(face->StartPullModeWithCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, 0),
                E_NOTIMPL);
      EXPECT_EQ(face->pull_image(0, nullptr, 24, 0, nullptr), E_NOTIMPL);

      auto* serial = Ask<ISerialNumber>(object);
      auto* still = Ask<IStillImage>(object);
      auto* internal = Ask<IInternal>(object);
      auto* version = Ask<IVersion>(object);
      auto* guider = Ask<IST4>(object);
      ASSERT_TRUE(serial && still && internal && version && guider);
      char name[ORVEX_MAX_TEXT] = {};
      EXPECT_EQ(serial->get_DisplayName(name), S_OK);
      EXPECT_EQ(std::string(name), "Orvex M24");
      EXPECT_EQ(still->get_StillResolutionNumber(), 2);
      EXPECT_GT(internal->get_DefaultFrameRate(), 0);
      // Every part answers for the owner's identity.
      for (IObject* part : std::initializer_list<IObject*>{face, serial, still, internal, version, guider})
        part->Release();
    }
    // Presets, and the setup of the filter, are the filter's alone.
    IAMovieSetup* setup = nullptr;
    EXPECT_EQ(camera->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&setup)), S_OK);
    if (setup) setup->Release();
    // The null result means that the pin does not offer the interface, so there is no reference to
    // release here, unlike for the filter just below.
    EXPECT_EQ(Ask<IPreset>(previewPin), nullptr);
    IPreset* presets = Ask<IPreset>(camera);
    ASSERT_NE(presets, nullptr);
    presets->Release();

    // Sample times follow one flag of the filter, whichever object sets it.
    auto* stillAdvanced = AskCom<dshow::IAdvanced>(stillPin, dshow::kAdvancedId);
    auto* filterAdvanced = AskCom<dshow::IAdvanced>(camera, dshow::kAdvancedId);
    ASSERT_TRUE(stillAdvanced && filterAdvanced);
    uint32_t times = 0;
    EXPECT_EQ(filterAdvanced->get_CameraTimes(&times), S_OK);
    // The flag has to start out nonzero. Otherwise the zero read back after the still pin's write
    // would not show that the write reached the filter.
    EXPECT_NE(times, 0u);
    EXPECT_EQ(stillAdvanced->put_CameraTimes(0), S_OK);
    EXPECT_EQ(filterAdvanced->get_CameraTimes(&times), S_OK);
    EXPECT_EQ(times, 0u);
    EXPECT_EQ(filterAdvanced->get_CameraTimes(nullptr), E_POINTER);
    stillAdvanced->Release();
    filterAdvanced->Release();
    previewPin->Release();
    stillPin->Release();
  }
}

TEST_F(Com, AFilterWithoutACameraRefusesEverythingButItsOwnFlag) {
  SimulatedMachine machine("");
  IUnknown* filter = NewDefaultFilter(module);
  ASSERT_NE(filter, nullptr);
  ICam* face = Ask<ICam>(filter);
  ASSERT_NE(face, nullptr);
  int width = 0, height = 0;
  EXPECT_EQ(face->get_Size(&width, &height), E_UNEXPECTED);
  // The null pointer is reported even though there is no camera, so the argument check comes
  // before the camera check that gives E_UNEXPECTED on the lines around it.
  EXPECT_EQ(face->get_ExpoTime(nullptr), E_POINTER);
  EXPECT_EQ(face->put_BitDepth(1), E_UNEXPECTED);
  EXPECT_EQ(face->put_Roi(0, 0, 0, 0), E_UNEXPECTED);
  // The interface is used straight from Ask without being kept, so its reference stays open. The
  // same goes for IVersion and ISerialNumber below, and the releases at the end of the test make
  // up for all three.
  EXPECT_EQ(Ask<IStillImage>(filter)->get_StillResolutionNumber(), 0);
  char text[ORVEX_MAX_TEXT] = {};
  EXPECT_EQ(Ask<IVersion>(filter)->get_FwVersion(text), E_UNEXPECTED);
  EXPECT_EQ(Ask<ISerialNumber>(filter)->get_DisplayName(text), E_UNEXPECTED);
  auto* advanced = AskCom<dshow::IAdvanced>(filter, dshow::kAdvancedId);
  ASSERT_NE(advanced, nullptr);
  uint32_t times = 0;
  // The flag needs no camera. Writing 7 and reading back 7 also shows that the value is kept as
  // given and not reduced to 0 or 1.
  EXPECT_EQ(advanced->put_CameraTimes(7), S_OK);
  EXPECT_EQ(advanced->get_CameraTimes(&times), S_OK);
  EXPECT_EQ(times, 7u);
  auto* pages = AskCom<ISpecifyPropertyPages>(filter, IID_ISpecifyPropertyPages);
  ASSERT_NE(pages, nullptr);
  CAUUID list{};
  // GetPages fails here, so no page array is handed over and there is nothing to free from the
  // list.
  EXPECT_EQ(pages->GetPages(&list), E_UNEXPECTED);
  pages->Release();
  advanced->Release();
  // The faces' references are the filter's: four taken above, and the first.
  for (int i = 0; i < 3; ++i) face->Release();
  // ICam, IStillImage, IVersion and ISerialNumber took one reference each. Three went in the loop
  // and this is the fourth, which leaves the 1 held by the filter pointer. Another Ask without a
  // release would need one more pass of the loop.
  EXPECT_EQ(face->Release(), 1u);
  EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(StillCamera, KeepsTheFrameSizeOfAConnectedPin) {
  ICam* face = Ask<ICam>(camera);
  ASSERT_NE(face, nullptr);
  // Before the connection, anything goes.
  EXPECT_EQ(face->put_eSize(1), S_OK);
  // Puts back 3840 by 2160, which the connection below announces and which the "same size" rows
  // count as no change.
  EXPECT_EQ(face->put_eSize(0), S_OK);
  {
    Graph graph(camera, {L"Preview", L"~Still"});
    ASSERT_TRUE(graph.connected);
    // The rows run in order on one connected graph, and an accepted change stays in force for the
    // rows after it. That is why the half turn is followed by a turn back to 0. A smaller region
    // is refused with E_UNEXPECTED, unlike the other refusals.
    const struct {
      const char* change;
      HRESULT (*call)(ICam&);
      HRESULT refusal;  ///< S_OK for a change that is let through.
    } cases[] = {
        {"the other resolution", [](ICam& c) { return c.put_eSize(1); }, VFW_E_ALREADY_CONNECTED},
        {"the same resolution", [](ICam& c) { return c.put_eSize(0); }, S_OK},
        {"another size", [](ICam& c) { return c.put_Size(1920, 1080); }, VFW_E_ALREADY_CONNECTED},
        {"the same size", [](ICam& c) { return c.put_Size(3840, 2160); }, S_OK},
        {"a smaller region", [](ICam& c) { return c.put_Roi(0, 0, 640, 480); }, E_UNEXPECTED},
        {"no region, at full size", [](ICam& c) { return c.put_Roi(0, 0, 0, 0); }, S_OK},
        {"another output depth", [](ICam& c) { return c.put_Option(ORVEX_OPTION_RGB, 1); }, VFW_E_ALREADY_CONNECTED},
        {"binning", [](ICam& c) { return c.put_Option(ORVEX_OPTION_BINNING, 2); }, VFW_E_ALREADY_CONNECTED},
        {"a quarter turn", [](ICam& c) { return c.put_Option(ORVEX_OPTION_ROTATE, 90); }, VFW_E_ALREADY_CONNECTED},
        {"a half turn", [](ICam& c) { return c.put_Option(ORVEX_OPTION_ROTATE, 180); }, S_OK},
        {"and back", [](ICam& c) { return c.put_Option(ORVEX_OPTION_ROTATE, 0); }, S_OK},
        {"an option that keeps the size", [](ICam& c) { return c.put_Option(ORVEX_OPTION_SHARPENING, 10); }, S_OK},
    };
    for (const auto& c : cases) {
      const HRESULT result = c.call(*face);
      // For an accepted change any success code will do, S_FALSE included, while a refusal must
      // match its code exactly.
      if (c.refusal == S_OK)
        EXPECT_TRUE(SUCCEEDED(result)) << c.change << ": " << result;
      else
        EXPECT_EQ(result, c.refusal) << c.change;
    }
    IStillImage* still = Ask<IStillImage>(camera);
    ASSERT_NE(still, nullptr);
    // The still pin is connected too, so its resolution is held just as the preview's is.
    EXPECT_EQ(still->put_eStillSize(1), VFW_E_ALREADY_CONNECTED);
    still->Release();

    // The frames keep the size that the connection announced.
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(graph.grabbers[0].WaitFor(1));
    // Three bytes for each pixel: a row is 3840 * 3 = 11520 bytes, already a multiple of four and
    // so without padding, and 2160 rows make 24883200 bytes.
    EXPECT_EQ(graph.grabbers[0].bytes, 3840 * 3 * 2160);
  }
  face->Release();
}

TEST_F(StillCamera, KeepsTheStillSizeOfAConnectedStillPinWithoutAPreview) {
  ICam* face = Ask<ICam>(camera);
  IPreset* presets = Ask<IPreset>(camera);
  ASSERT_TRUE(face && presets);
  // The list is emptied first so that the preset saved next gets index 0, the index that Load is
  // given further down.
  ASSERT_EQ(presets->put_All(nullptr, 0), S_OK);
  ASSERT_TRUE(SUCCEEDED(face->put_Option(ORVEX_OPTION_BINNING, 2)));
  ASSERT_EQ(presets->SaveAs(u"binned"), S_OK);
  // The preset keeps binning 2 while the camera returns to 1. The pin therefore connects at full
  // size, and loading the preset would be a real change of size.
  ASSERT_TRUE(SUCCEEDED(face->put_Option(ORVEX_OPTION_BINNING, 1)));
  {
    Graph graph(camera, {L"~Still"});
    ASSERT_TRUE(graph.connected);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    // The region, binning and rotation shape the stills too.
    EXPECT_EQ(face->put_Option(ORVEX_OPTION_BINNING, 2), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(face->put_Option(ORVEX_OPTION_ROTATE, 90), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(face->put_Roi(0, 0, 640, 480), E_UNEXPECTED);
    // Loading a preset must not get round the refusal of binning 2 above, because the preset holds
    // the same setting. The cast is there because Load returns an int.
    EXPECT_EQ(presets->Load(0), static_cast<int>(VFW_E_ALREADY_CONNECTED));
    // The still is taken after all the refusals, so its full size shows that none of them was
    // partly applied.
    EXPECT_EQ(graph.TriggerStill(), S_OK);
    EXPECT_TRUE(graph.grabbers[0].WaitFor(1));
    EXPECT_EQ(graph.grabbers[0].bytes, 3840 * 3 * 2160);
  }
  presets->put_All(nullptr, 0);
  presets->Release();
  face->Release();
}

TEST_F(DeepCamera, HoldsThePinsAroundADepthChangeAndLeavesAPausedGraphPaused) {
  ICam* face = Ask<ICam>(camera);
  ASSERT_NE(face, nullptr);
  // A camera limited to 8 bits would have no second depth to switch to, and the rest of the test
  // would prove nothing.
  ASSERT_GT(face->get_MaxBitDepth(), 8);
  {
    Graph graph(camera, {L"Preview"});
    ASSERT_TRUE(graph.connected);
    Grabber& preview = graph.grabbers[0];
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(preview.WaitFor(1));
    int high = 0;
    // Unlike ORVEX_OPTION_RGB on a connected pin, this change is accepted while the graph runs,
    // and samples must keep coming after it.
    EXPECT_EQ(face->put_BitDepth(1), S_OK);
    EXPECT_EQ(face->get_BitDepth(&high), S_OK);
    EXPECT_EQ(high, 1);
    EXPECT_TRUE(preview.WaitFor(2)) << "the stream goes on";

    ASSERT_TRUE(SUCCEEDED(graph.Pause()));
    // Gives a sample that was still on its way a short time to arrive before the count is taken.
    // The result is ignored since either outcome is fine.
    preview.WaitFor(1, 2);
    const int paused = preview.samples;
    // The depth was set to 1 while running, so 0 is a real change, made this time while the graph
    // is paused. No sample may get through because of it.
    EXPECT_EQ(face->put_BitDepth(0), S_OK);
    EXPECT_FALSE(preview.WaitFor(1, 10)) << "the change let a paused pin run";
    EXPECT_EQ(preview.samples, paused);
    // The same depth again is no change at all.
    EXPECT_EQ(face->put_BitDepth(0), S_OK);
    // Running again shows that the samples stopped because of the pause and not because the depth
    // change had stalled the stream.
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    EXPECT_TRUE(preview.WaitFor(2));
  }
  face->Release();
}

TEST_F(Com, ExportsTheGuidingOfTheCore) {
  SimulatedMachine machine("");
  // Export is given the whole function type, WINAPI included. On 32-bit x86 a call through the
  // wrong convention would unbalance the stack.
  auto* connect = module.Export<int WINAPI(int)>("AscomST4Connect");
  auto* guide = module.Export<int WINAPI(unsigned, unsigned)>("AscomST4PlusGuide");
  auto* state = module.Export<int WINAPI()>("AscomST4PlusGuideState");
  // The guide state export is only checked for being there; it is not called in this test.
  ASSERT_TRUE(connect && guide && state);
  EXPECT_EQ(connect(1), 0) << "no guider attached";
  EXPECT_EQ(guide(2, 100), 0) << "no guider to pulse";
  // The answer to 0 is 1 even though the connect before it failed, so it does not depend on a
  // guider having been connected.
  EXPECT_EQ(connect(0), 1);
}

}  // namespace
}  // namespace orvex
