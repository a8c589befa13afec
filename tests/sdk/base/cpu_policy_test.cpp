#include "sdk/base/cpu_policy.h"

#include <gmock/gmock.h>

#include <map>

#include "sdk/platform/system_info.h"
#include "tests/support/library_state.h"

namespace orvex {
namespace {

using testing::HasSubstr;
using Supply = PowerSchemes::Supply;
using Setting = PowerSchemes::Setting;

constexpr PowerSchemes::Scheme kBalanced{1};
constexpr PowerSchemes::Scheme kSaver{2};

struct Machine {
  using Values = std::map<std::pair<Supply, Setting>, uint32_t>;
  Values balanced;
  Values inForce;
  PowerSchemes::Scheme active = kBalanced;
};

class FakeSchemes : public PowerSchemes {
 public:
  explicit FakeSchemes(Machine& machine) : machine_(machine) {}

  std::optional<Scheme> Active() override { return machine_.active; }
  void Activate(const Scheme& scheme) override {
    machine_.active = scheme;
    machine_.inForce = machine_.balanced;
  }
  std::optional<uint32_t> Read(const Scheme&, Supply supply, Setting setting) override {
    const auto found = machine_.balanced.find({supply, setting});
    return found == machine_.balanced.end() ? std::nullopt : std::optional(found->second);
  }
  void Write(const Scheme& scheme, Supply supply, Setting setting, uint32_t value) override {
    EXPECT_EQ(scheme, kBalanced);
    machine_.balanced[{supply, setting}] = value;
  }

 private:
  Machine& machine_;
};

class CpuPolicy : public LibraryStateTest {
 protected:
  ~CpuPolicy() override { StopCpuPolicy(); }

  void StartWithSchemes() {
    StartCpuPolicy([this] { return std::make_unique<FakeSchemes>(machine_); });
  }

  const Machine::Values users_ = {{{Supply::Mains, Setting::IdleScaling}, 1},
                                  {{Supply::Battery, Setting::IdleDemoteThreshold}, 40}};
  const Machine::Values awake_ = {{{Supply::Mains, Setting::IdleScaling}, 0},
                                  {{Supply::Battery, Setting::IdleDemoteThreshold}, 100}};
  Machine machine_{users_, users_};
  Model camera_;
};

TEST_F(CpuPolicy, LastsFromTheFirstStartToTheLastStop) {
  StartWithSchemes();
  cpu_policy_hold(true, camera_, 0);
  cpu_policy_hold(true, camera_, 0);
  cpu_policy_hold(false, camera_, 0);
  EXPECT_EQ(machine_.inForce, awake_);
  cpu_policy_hold(false, camera_, 0);
  EXPECT_EQ(machine_.inForce, users_);
}

TEST_F(CpuPolicy, LeavesOutCamerasWithFrameMemoryOrANegativeLatency) {
  StartWithSchemes();
  cpu_policy_hold(true, camera_, -1);
  camera_.Add(ModelFlag::Ddr);
  cpu_policy_hold(true, camera_, 0);
  EXPECT_EQ(machine_.balanced, users_);
}

TEST_F(CpuPolicy, UnloadingRestoresTheSchemeWithoutSwitchingBackToIt) {
  StartWithSchemes();
  cpu_policy_hold(true, camera_, 0);
  machine_.active = kSaver;
  StopCpuPolicy();
  EXPECT_EQ(machine_.balanced, users_);
  EXPECT_EQ(machine_.active, kSaver);
}

TEST_F(CpuPolicy, FallsBackToTheUsageThread) {
  StartCpuPolicy([] { return nullptr; });
  EXPECT_EQ(Options().cpuPolicy, kCpuPolicyUsageThread);
  EXPECT_THAT(TakeLog(), HasSubstr("InitDll: failed to init powrprof, force cpu policy to usage"));

  ChangePrivateFlags(PrivateFlag::kLevelDebug | PrivateFlag::kHardwareTrace, 0);
  cpu_policy_hold(true, camera_, 0);
  cpu_policy_hold(false, camera_, 0);
  EXPECT_EQ(TakeLog().find("thread_cpu_usage: -->") != std::string::npos, ProcessorCount() > 1);
}

}  // namespace
}  // namespace orvex
