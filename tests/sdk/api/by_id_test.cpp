#include <gtest/gtest.h>

#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

using Text = std::basic_string<OrvexChar>;

class CameraById : public CameraTest {
 protected:
  /// With a mode character and parameters, which these exports ignore.
  Text DressedIdOf(const sim::UsbDevice& device) {
    const std::string id = "@" + bus.IdOf(device) + ";wb=rgb";
    return {id.begin(), id.end()};
  }
};

TEST_F(CameraById, KeepsANameOfUpTo63Bytes) {
  sim::UsbCamera& device = bus.Attach();
  const Text id = DressedIdOf(device);
  const Text twin = DressedIdOf(bus.Attach());
  const std::string longest(63, 'n');
  char name[ORVEX_MAX_TEXT] = "?";

  EXPECT_EQ(Orvex_put_Name(id.c_str(), longest.c_str()), S_OK);
  EXPECT_EQ(Orvex_put_Name(id.c_str(), (longest + 'n').c_str()), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_Name(id.c_str(), nullptr), E_POINTER);
  EXPECT_EQ(Orvex_get_Name(id.c_str(), nullptr), E_POINTER);
  EXPECT_EQ(Orvex_get_Name(id.c_str(), name), S_OK);
  EXPECT_EQ(name, longest);
  EXPECT_EQ(Orvex_get_Name(twin.c_str(), name), S_FALSE);
  EXPECT_STREQ(name, "");

  EXPECT_EQ(Orvex_query_Name(Open(device), name), S_OK);
  EXPECT_EQ(name, longest);
}

TEST_F(CameraById, CanBeRenamedByItsSerialNumber) {
  sim::UsbCamera& device = bus.Attach();
  const Text id = DressedIdOf(device);
  char serial[ORVEX_MAX_TEXT] = {};
  char text[ORVEX_MAX_TEXT] = {};
  ASSERT_EQ(Orvex_query_SerialNumber(id.c_str(), serial), S_OK);
  ASSERT_EQ(Orvex_get_SerialNumber(Open(device), text), S_OK);
  EXPECT_STREQ(serial, text);

  const std::string bySerial = std::string("sn:") + serial;
  EXPECT_EQ(Orvex_put_Name(Text(bySerial.begin(), bySerial.end()).c_str(), "guider"), S_OK);
  EXPECT_EQ(Orvex_get_Name(id.c_str(), text), S_OK);
  EXPECT_STREQ(text, "guider");
  EXPECT_EQ(DllIsBusy(id.c_str()), S_OK);
}

TEST_F(CameraById, IsBusyOnlyWhileItIsOpen) {
  sim::UsbCamera& device = bus.Attach();
  const Text id = DressedIdOf(device);
  OpenCamera camera = Open(device);
  EXPECT_EQ(DllIsBusy(id.c_str()), E_BUSY);
  EXPECT_EQ(DllIsBusy(DressedIdOf(bus.Attach()).c_str()), S_OK);
  camera.Close();
  EXPECT_EQ(DllIsBusy(id.c_str()), S_OK);
}

}  // namespace
}  // namespace orvex
