#include "sdk/core/windows/device_nodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace orvex {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using enum NodeProperty;

constexpr char kSecondCamera[] = R"(\\?\usb#vid_0547&pid_1234#5&abc&0&2)";

/// Two identical cameras and another maker's device on one hub. It records each switch with its time.
class FakeTree : public DeviceTree {
 public:
  ConfigResult ListPresent(std::vector<DeviceNode>& nodes) override {
    for (const auto& [node, device] : devices_) nodes.push_back(node);
    return kConfigSuccess;
  }
  std::optional<DeviceNode> Parent(DeviceNode node) override { return devices_.at(node).parent; }
  ConfigResult ReadText(DeviceNode node, NodeProperty property, std::string& text) override {
    const auto& texts = devices_.at(node).texts;
    if (!texts.contains(property)) return kConfigNoSuchValue;
    text = texts.at(property);
    return kConfigSuccess;
  }
  uint64_t DriverDate(DeviceNode node) override { return devices_.at(node).driverDate; }
  ConfigResult Enable(DeviceNode node) override { return Note("on " + std::to_string(node)); }
  ConfigResult Disable(DeviceNode node) override { return Note("off " + std::to_string(node)); }

  ConfigResult Note(const std::string& what) {
    history.push_back(what + " at " + std::to_string(clock.NowMs()));
    return switchResult;
  }

  VirtualClock clock{{}};
  std::vector<std::string> history;
  ConfigResult switchResult = kConfigSuccess;

 private:
  struct Device {
    std::optional<DeviceNode> parent;
    std::map<NodeProperty, std::string> texts;
    uint64_t driverDate = 0;
  };

  static constexpr uint64_t kJune21Of2006 = 127953216000000000;

  const std::map<DeviceNode, Device> devices_{
      {1, {4, {{InstanceId, R"(USB\VID_0547&PID_1234\5&ABC&0&1)"}, {HardwareId, R"(USB\VID_0547&PID_1234&REV_0100)"}}}},
      {2, {4, {{InstanceId, R"(USB\VID_0547&PID_1234\5&ABC&0&2)"}, {HardwareId, R"(usb\vid_0547&pid_1234)"}}}},
      {3, {4, {{InstanceId, R"(USB\VID_9999&PID_1234\5&ABC&0&3)"}, {HardwareId, R"(USB\VID_9999&PID_1234)"}}}},
      {4,
       {5,
        {{HardwareId, "HUB"},
         {FriendlyName, "Root hub"},
         {Description, "Hub"},
         {Manufacturer, "(Standard hubs)"},
         {DriverProvider, "Maker"},
         {DriverVersion, "10.0"}},
        kJune21Of2006}},
      {5, {6, {{HardwareId, "PCI"}, {Description, "Controller"}, {Manufacturer, "(Open"}}}},
      {6, {7, {{HardwareId, "ACPI0"}, {Description, "Bus"}}}},
      {7, {std::nullopt, {{HardwareId, "ROOT"}, {Description, "Computer"}}}},
  };
};

TEST(DeviceNodes, AnIdNamesItsOwnDevices) {
  const std::pair<const char*, std::vector<DeviceNode>> kCases[] = {
      {kSecondCamera, {2}},
      {R"(\\?\USB#VID_0547&PID_1234#5&ABC&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", {1}},
      {R"(\\?\usb#vid_0547&pid_1234#5&abc&0&9)", {}},
      {R"(\\?\usb#vid_0000&pid_1234#5&abc&0&1)", {}},
      {"7-1234", {1, 2}},
      {"0-4321", {}},
      {"camera", {}},
  };
  FakeTree tree;
  for (const auto& [id, expected] : kCases) {
    std::vector<DeviceNode> nodes;
    EXPECT_EQ(DeviceNodes(tree, tree.clock, id).GetDevInst(nodes), expected.empty() ? E_INVALIDARG : S_OK) << id;
    EXPECT_EQ(nodes, expected) << id;
  }
}

TEST(DeviceNodes, EnableCountsTheNodesThatItSwitched) {
  FakeTree tree;
  EXPECT_EQ(DeviceNodes(tree, tree.clock, "0-1234").Enable(false), 2);
  EXPECT_EQ(DeviceNodes(tree, tree.clock, kSecondCamera).Enable(true), 1);
  EXPECT_THAT(tree.history, ElementsAre("off 1 at 200", "off 2 at 400", "on 2 at 400"));
  tree.switchResult = 51;
  EXPECT_EQ(DeviceNodes(tree, tree.clock, kSecondCamera).Enable(false), 0);
}

TEST(DeviceNodes, ReplugCyclesTheNodeAndThenResetsTheCamera) {
  FakeTree tree;
  DeviceNodes nodes(tree, tree.clock, kSecondCamera);
  const auto reset = [&](std::string_view id) {
    tree.Note(id == kSecondCamera ? "reset" : "reset of another");
    return S_OK;
  };
  EXPECT_EQ(nodes.Replug(reset), 1);
  EXPECT_THAT(tree.history, ElementsAre("off 2 at 0", "on 2 at 1200", "reset at 3000"));

  tree.history.clear();
  tree.switchResult = 51;
  EXPECT_EQ(nodes.Replug(reset), 0);
  EXPECT_THAT(tree.history, ElementsAre("off 2 at 3000"));
}

TEST(DeviceNodes, TheChainOfParentsEndsAtTheFirmware) {
  FakeTree tree;
  EXPECT_THAT(DeviceNodes(tree, tree.clock, kSecondCamera).DevNodeChain(),
              ElementsAre("Root hub[Maker;10.0;20060621;Standard hubs;HUB]", "Controller[;;16010101;(Open;PCI]",
                          "Bus[;ACPI0]"));
  EXPECT_THAT(DeviceNodes(tree, tree.clock, "0-4321").DevNodeChain(), IsEmpty());
}

TEST(DeviceNodes, TheSystemsTreeCanBeRead) {
  DeviceTree* tree = SystemDeviceTree();
  ASSERT_NE(tree, nullptr);
  std::vector<DeviceNode> nodes;
  EXPECT_TRUE(FAILED(DeviceNodes(*tree, SystemClock(), kSecondCamera).GetDevInst(nodes)));
}

}  // namespace
}  // namespace orvex
