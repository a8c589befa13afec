/*
 * Checks which devices the exported listing functions return, in what order and under which names.
 * Devices come from the simulated bus, from a fixed USB list that Plug swaps in, or from fake
 * network, PCIe and GenTL transports. The helpers call a listing function and turn one text field
 * of its entries into UTF-8 strings for comparison. The USB backend and the transports are set
 * through free functions and not held by the fixture, so a test sets them up before it lists.
 */
#include <gmock/gmock.h>

#include "common/utf.h"
#include "include/orvex/orvex.h"
#include "sdk/models/model_table.h"
#include "sdk/platform/flavour.h"
#include "tests/sdk/core/fake_transport.h"
#include "tests/support/usb/simulated_bus.h"

namespace orvex {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Texts = std::vector<std::string>;

/// A bus of devices that can only be listed.
class ListedOnly : public UsbBackend {
 public:
  explicit ListedOnly(std::vector<UsbDeviceInfo> devices) : devices_(std::move(devices)) {}
  std::vector<UsbDeviceInfo> List() override { return devices_; }
  HRESULT Open(std::string_view, std::unique_ptr<UsbTransport>&) override { return E_ACCESSDENIED; }

 private:
  std::vector<UsbDeviceInfo> devices_;
};

class Enumeration : public testing::Test {
 protected:
  Enumeration() { network_.Add(ModelFlag::Gige); }
  // The fake cameras point at network_, so their transports are stopped in the destructor's body,
  // which runs before the members are destroyed.
  ~Enumeration() override { StopTransports(); }

  static void Plug(std::vector<UsbDeviceInfo> devices) {
    SetUsbBackend(std::make_shared<ListedOnly>(std::move(devices)));
  }

  // Lists twice: once into a buffer and once with null, which asks for the count alone. Both must
  // agree, so the set of devices must not change during the call. The listing function isn't told
  // the size of the buffer, so it has to hold ORVEX_MAX_DEVICES entries from the start and is cut
  // to the returned count afterwards.
  static Texts Listed(OrvexChar (DeviceEntry::*field)[ORVEX_MAX_TEXT], unsigned (*list)(DeviceEntry*) = Orvex_EnumV2) {
    std::vector<DeviceEntry> entries(ORVEX_MAX_DEVICES);
    entries.resize(list(entries.data()));
    EXPECT_EQ(list(nullptr), entries.size());
    Texts texts;
    for (const DeviceEntry& entry : entries) texts.push_back(ToUtf8(FieldText(entry.*field)));
    return texts;
  }
  static Texts Ids() { return Listed(&DeviceEntry::id); }
  static Texts Names(unsigned (*list)(DeviceEntry*) = Orvex_EnumV2) { return Listed(&DeviceEntry::displayName, list); }

  SimulatedBus bus_;
  Model network_;
};

TEST_F(Enumeration, NumbersCamerasThatShareAName) {
  EXPECT_THAT(Names(), IsEmpty());
  bus_.Attach(kColourCamera);
  bus_.Attach(kMonoCamera);
  bus_.Attach(kColourCamera);
  // Only a name that occurs more than once gets a number, and the numbers count per name: the
  // third camera is #2, and the M37 between them stays plain.
  EXPECT_THAT(Names(), ElementsAre("Orvex M38 #1", "Orvex M37", "Orvex M38 #2"));

  LegacyDeviceEntry legacy[ORVEX_MAX_DEVICES];
  ASSERT_EQ(Orvex_Enum(legacy), 3U);
  // The older entry refers to its model by address, so it must point into the model table itself
  // and not at an equal copy.
  EXPECT_EQ(legacy[1].model, &FindModelByPid(kVendorId, kMonoCamera)->legacy);
}

TEST_F(Enumeration, ShowsAStoredNameOnlyWhenAskedTo) {
  bus_.Attach(kColourCamera);
  bus_.Attach(kColourCamera);
  // The path converts the UTF-8 id to the character type of the platform, which is wchar_t on
  // Windows and char elsewhere.
  ASSERT_TRUE(SUCCEEDED(Orvex_put_Name(std::filesystem::path(Ids()[1]).c_str(), "Guider")));
  EXPECT_THAT(Names(Orvex_EnumWithName), ElementsAre("Orvex M38", "Guider"));
  // The stored name doesn't affect the default listing, which goes on numbering both cameras by
  // model name.
  EXPECT_THAT(Names(), ElementsAre("Orvex M38 #1", "Orvex M38 #2"));
}

TEST_F(Enumeration, SortsUsbDevicesAndPutsTheTransportsBehindThem) {
  Plug({{"2-140a", kVendorId, kColourCamera},
        {"10-140a", kVendorId, kColourCamera},
        {"usb#pid_13d4#b", kVendorId, kMonoCamera},
        {"usb#pid_140a#a", kVendorId, kColourCamera},
        {"unknown product", kVendorId, 0x0001}});
  FakeTransport::Install(TransportKind::GenTl, {{&network_, "^a"}});
  FakeTransport::Install(TransportKind::Pcie, {{&network_, "|a"}});
  FakeTransport::Install(TransportKind::Gige, {{&network_, "~b"}, {&network_, "~a"}});
  // The transports follow in the order Gige, Pcie, GenTl although they were installed the other
  // way round, and "~b" stays before "~a" as its transport gave them. USB devices don't keep the
  // order they were plugged in. Product 0x0001 is left out, so four of the five USB devices remain
  // once the transports are stopped.
  EXPECT_THAT(Ids(), ElementsAre("usb#pid_140a#a", "usb#pid_13d4#b", "10-140a", "2-140a", "~b", "~a", "|a", "^a"));
  StopTransports();
  EXPECT_EQ(Ids().size(), 4U);
}

TEST_F(Enumeration, ListsOnlyOurVendorAndTheBootLoader) {
  Plug({{"ours", kVendorId, kMonoCamera},
        {"boot", kBootVendorId, kBootProductId},
        {"foreign", 0x1234, kMonoCamera},
        {"boot vendor", kBootVendorId, kMonoCamera},
        {"no product", kVendorId, 0},
        {"no vendor", 0, kMonoCamera}});
  Texts expected = {"boot", "ours"};
  // On macOS a device whose vendor reads as 0 is listed too. It goes between the other two to
  // match the sorted order.
  if (ThisFlavour() == Flavour::Macos) expected.insert(expected.begin() + 1, "no vendor");
  EXPECT_EQ(Ids(), expected);
}

TEST_F(Enumeration, TheCameraListsLeaveOutAccessories) {
  Plug({{"a", kVendorId, 0xBF10}, {"b", kBootVendorId, kBootProductId}, {"c", kVendorId, kMonoCamera}});
  // ListedAsCamera keeps the focuser "Stage" in the DllEnumCamera list, while Orvex_EnumWithName
  // still leaves it out.
  network_.Add(ModelFlag::Focuser | ModelFlag::ListedAsCamera);
  FakeTransport::Install(TransportKind::Gige, {{&network_, "~a", "Stage"}});
  EXPECT_THAT(Names(), ElementsAre("FILTERWHEEL", "FwUpdater", "Orvex M37", "Stage"));
  EXPECT_THAT(Names(DllEnumCamera), ElementsAre("Orvex M37", "Stage"));
  EXPECT_THAT(Names(Orvex_EnumWithName), ElementsAre("Orvex M37"));
}

TEST_F(Enumeration, WhatANetworkCameraSaysOfItselfIsKeptWithinBounds) {
  const std::string longName(100, 'n');
  // The first camera is dropped: a semicolon in an id would start the parameters when the id is
  // opened. The other two names differ only in their 101st character, so they are equal once
  // shortened.
  FakeTransport::Install(TransportKind::Gige, {{&network_, "~1;ini=/etc/passwd", "Evil"},
                                               {&network_, "~2", longName, "", "", "10.0.0.2"},
                                               {&network_, "~" + longName, longName + "x"}});
  EXPECT_THAT(Ids(), ElementsAre("~2", "~" + longName.substr(0, 62)));
  // The name is shortened to make room for its suffix, so the suffix survives whole: 53 + 10
  // characters for the address and 60 + 3 for the number both give 63.
  EXPECT_THAT(Names(), ElementsAre(longName.substr(0, 53) + "(10.0.0.2)", longName.substr(0, 60) + " #2"));

  // The transport offers 200 cameras, but a caller's buffer has a fixed size, so the list must
  // stop at 128.
  FakeTransport::Install(TransportKind::Gige, std::vector<CameraIdentity>(200, {&network_, "~3", "Many"}));
  EXPECT_EQ(Names().size(), 128U);
}

}  // namespace
}  // namespace orvex
