/*
 * Checks how the text given to Orvex_Open picks a camera and its settings. An id is split into a
 * device and parameters, the device is looked up on USB or in the transport it belongs to, and the
 * parameters then set up the opened camera. Most tests open a camera, read back its serial number
 * or a setting and close it again; those about routing use fake transports that only record what
 * they were asked for.
 */
#include <gmock/gmock.h>

#include "common/utf.h"
#include "include/orvex/icam.h"
#include "sdk/core/camera_id.h"
#include "sdk/platform/flavour.h"
#include "tests/sdk/core/fake_transport.h"
#include "tests/support/library_state.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Converts character by character, which is right for ASCII text only.
std::basic_string<OrvexChar> Text(const std::string& text) { return {text.begin(), text.end()}; }

// The C handle is the ICam object itself, so the cast reaches interfaces that the C functions
// don't offer.
IPreset& PresetsOf(OrvexHandle handle) { return *Query<IPreset>(*reinterpret_cast<ICam*>(handle)); }

class Opening : public LibraryStateTest {
 protected:
  ~Opening() override { StopTransports(); }

  /// The serial number of the camera behind `handle`, which is closed; "none" for null.
  static std::string Identify(OrvexHandle handle) {
    // Stays "none" when the handle is null, because no serial number is written then.
    char serial[ORVEX_MAX_TEXT] = "none";
    Orvex_get_SerialNumber(handle, serial);
    Orvex_Close(handle);
    return serial;
  }
  static std::string Identify(const std::string& id) { return Identify(Orvex_Open(Text(id).c_str())); }

  SimulatedBus bus_;
};

TEST(CameraId, SplitsIntoTheDeviceAndItsParameters) {
  // The columns are the id, its device, its parameters and the trimmed id. A leading "@" adds
  // "wb=rgb" and "$" adds "ae=false" as well, both ahead of the id's own parameters. Only one such
  // character is removed, so "@@" leaves the device "@". "!" is not one of them and stays in the
  // device.
  const std::array<std::string_view, 4> cases[] = {
      {"dev", "dev", "", "dev"},
      {"dev;a=1;b", "dev", ";a=1;b", "dev"},
      {"@dev", "dev", "wb=rgb", "dev"},
      {"$dev;a=1", "dev", "wb=rgb;ae=false;a=1", "dev"},
      {"@@", "@", "wb=rgb", "@"},
      {"!dev", "!dev", "", "dev"},
      {"", "", "", ""},
  };
  for (const auto& [id, camId, param, trimmed] : cases) {
    EXPECT_EQ(SplitCamId(id).camId, camId) << id;
    EXPECT_EQ(SplitCamId(id).param, param) << id;
    EXPECT_EQ(TrimCamId(id), trimmed) << id;
  }
}

TEST_F(Opening, EveryFormOfIdReachesItsCamera) {
  bus_.Attach(kColourCamera);
  const std::string id = bus_.IdOf(bus_.Attach(kMonoCamera));
  ASSERT_TRUE(SUCCEEDED(Orvex_put_Name(Text(id).c_str(), "Guider")));
  const std::string first = sim::SerialNumberOf(1);
  const std::string second = sim::SerialNumberOf(2);

  // An empty device means the first camera, even after a mode character. A serial number or stored
  // name works in place of an id and can be combined with a mode character or parameters.
  const std::pair<std::string, std::string> cases[] = {
      {"", first},
      {"$", first},
      {id, second},
      {"@" + id + ";x=1", second},
      {"sn:" + second, second},
      {"$name:Guider;vflip=1", second},
  };
  for (const auto& [form, serial] : cases) EXPECT_EQ(Identify(form), serial) << form;
  EXPECT_EQ(Identify(Orvex_Open(nullptr)), first);
  EXPECT_EQ(Identify(Orvex_OpenByIndex(1)), second);
  // Indexes start at 0, so 2 is just past the two attached cameras.
  EXPECT_EQ(Identify(Orvex_OpenByIndex(2)), "none");
}

TEST_F(Opening, AnIdThatNamesNoCameraGivesNullAndALogLine) {
  // Nothing is attached yet, so even the id for the first camera finds none, and the log gives a
  // different reason than for a bad id.
  EXPECT_EQ(Identify("@"), "none");
  EXPECT_THAT(TakeLog(), HasSubstr("OpenHelper: no device"));

  const std::string id = bus_.IdOf(bus_.Attach());
  // One camera is attached by now, so these fail because of what they say and not for lack of a
  // device. ";ini=x" shows that parameters alone don't stand for the first camera, and "%s%n" that
  // an id with format characters is handled as plain text.
  const std::string ids[] = {"nonsense",
                             "%s%n",
                             "@@",
                             ";ini=x",
                             "!" + id,
                             "qx-1-7",
                             "qx-1-7-1234-140a",
                             "qx-1-7-0547-0001",
                             "sn:",
                             "sn:none",
                             "name:",
                             "SN:x",
                             "~x",
                             "ip:10.0.0.1",
                             "|x",
                             "^x",
                             std::string(10'000, '9')};
  for (const std::string& bad : ids) {
    EXPECT_EQ(Identify(bad), "none") << bad;
    EXPECT_THAT(TakeLog(), HasSubstr("OpenImpl: h = nullptr")) << bad;
  }
}

TEST_F(Opening, TheModeCharacterChoosesWhiteBalanceAndAutomaticExposure) {
  const std::string id = bus_.IdOf(bus_.Attach(kColourCamera));
  // With "wb=rgb" in force, setting temperature and tint gives E_NOTIMPL. In the last case the
  // id's own "wb=temptint" comes after the mode's "wb=rgb" and overrides it, while automatic
  // exposure stays off.
  const std::tuple<std::string, HRESULT, int> cases[] = {
      {id, S_OK, 1}, {"@" + id, E_NOTIMPL, 1}, {"$" + id, E_NOTIMPL, 0}, {"$" + id + ";wb=temptint", S_OK, 0}};
  for (const auto& [form, tempTintResult, automatic] : cases) {
    const OpenCamera camera(form);
    int enabled = -1;
    Orvex_get_AutoExpoEnable(camera, &enabled);
    EXPECT_EQ(enabled, automatic) << form;
    EXPECT_EQ(Orvex_put_TempTint(camera, 5000, 900), tempTintResult) << form;
  }
}

TEST_F(Opening, AnIdGoesOnlyToItsOwnTransportAndASelectorToEach) {
  const Model model;
  // Gige also lists "|a", but is never asked for it: the first character of the id decides the
  // transport, whoever lists it.
  const auto gige = FakeTransport::Install(TransportKind::Gige, {{&model, "mac:01"}, {&model, "|a"}});
  const auto pcie = FakeTransport::Install(TransportKind::Pcie, {{&model, "|a", "", "", "7"}});
  const auto genTl = FakeTransport::Install(TransportKind::GenTl, {{&model, "^a", "", "", "8"}});
  for (const char* id : {"@mac:01;a=1", "|a", "^a", "sn:7", "sn:8"}) Identify(id);
  EXPECT_THAT(gige->asked, ElementsAre("mac:01"));
  // Asked twice for the same camera, once by id and once through "sn:7", which is resolved to the
  // id before the device is made. The same goes for "sn:8" below.
  EXPECT_THAT(pcie->asked, ElementsAre("|a", "|a"));
  EXPECT_THAT(genTl->asked, ElementsAre("^a", "^a"));
}

TEST_F(Opening, SettingsAndPresetsReturnAtTheNextOpen) {
  const std::string id = bus_.IdOf(bus_.Attach(kColourCamera));
  std::vector<std::string> sources = {";ini=" + PathToUtf8(dir_ / "a.ini"), ";json=" + PathToUtf8(dir_ / "a.json"),
                                      ";eeprom=0x100"};
  if (ThisFlavour() == Flavour::Windows) sources.emplace_back(R"(;registry=Software\Quellik\tests)");
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    int hue = 0;
    {
      OpenCamera camera(id + source);
      Orvex_get_Hue(camera, &hue);
      // Adding 17 modulo 180 always gives a hue other than the one just read, for example 0
      // becomes 17 and 170 becomes 7, so a value left from before can't pass for a restored one.
      hue = (hue + 17) % 180;  // The registry still has the last run's.
      ASSERT_EQ(Orvex_put_Hue(camera, hue), S_OK);
      // Clears the presets first, so that the count of 1 after reopening can only be the one saved
      // here.
      ASSERT_EQ(PresetsOf(camera).put_All(nullptr, 0), 0);
      ASSERT_EQ(PresetsOf(camera).SaveAs(u"Moon"), 0);
      ASSERT_TRUE(SUCCEEDED(camera.Put(ORVEX_OPTION_DUMP_CFG, -1)));
    }
    // The first camera was closed at the end of the block above, so these values come from the
    // stored source and not from the open device.
    const OpenCamera camera(id + source);
    int restored = 0;
    Orvex_get_Hue(camera, &restored);
    EXPECT_EQ(restored, hue);
    EXPECT_EQ(PresetsOf(camera).get_Count(), 1);
  }
}

}  // namespace
}  // namespace orvex
