#include "sdk/base/cpu_policy.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/system_info.h"
#include "sdk/platform/thread.h"

namespace orvex {
namespace {

/// One way of keeping the processors awake.
class CpuPolicy {
 public:
  virtual ~CpuPolicy() = default;
  virtual bool Serves(const Model& model) const = 0;
  virtual void Engage() = 0;
  virtual void Release() = 0;
};

/// Switches idle states off in the active power scheme, and back to what the user had.
class PowerSchemePolicy final : public CpuPolicy {
 public:
  explicit PowerSchemePolicy(std::unique_ptr<PowerSchemes> schemes) : schemes_(std::move(schemes)) {}

  bool Serves(const Model& model) const override { return !model.Has(ModelFlag::Ddr); }

  void Engage() override {
    LOG_DEBUG_TRACE("start_cpu_powrprof");
    const std::optional<PowerSchemes::Scheme> active = schemes_->Active();
    if (!active) return;
    scheme_ = *active;
    for (const Supply supply : {Supply::Mains, Supply::Battery}) {
      for (const auto& [setting, awake] : kAwakeValues) {
        const std::optional<uint32_t> value = schemes_->Read(scheme_, supply, setting);
        if (!value || *value == awake) continue;
        changed_.push_back({supply, setting, *value});
        schemes_->Write(scheme_, supply, setting, awake);
      }
    }
    if (!changed_.empty()) schemes_->Activate(scheme_);
  }

  void Release() override {
    LOG_DEBUG_TRACE("stop_cpu_powrprof");
    if (changed_.empty()) return;
    for (const auto& [supply, setting, before] : changed_) schemes_->Write(scheme_, supply, setting, before);
    changed_.clear();
    // The user may have moved on to another scheme.
    if (schemes_->Active() == scheme_) schemes_->Activate(scheme_);
  }

 private:
  using Supply = PowerSchemes::Supply;
  using Setting = PowerSchemes::Setting;

  struct Change {
    Supply supply;
    Setting setting;
    uint32_t before;
  };

  static constexpr std::pair<Setting, uint32_t> kAwakeValues[] = {
      {Setting::IdleScaling, 0}, {Setting::IdleDemoteThreshold, 100}, {Setting::IdlePromoteThreshold, 100}};

  std::unique_ptr<PowerSchemes> schemes_;
  PowerSchemes::Scheme scheme_{};
  std::vector<Change> changed_;
};

/// Keeps one processor spinning at idle priority, and gives way when the system has real work.
class UsageThreadPolicy final : public CpuPolicy {
 public:
  bool Serves(const Model& model) const override { return !model.Has(ModelFlag::Buffer) && ProcessorCount() >= 2; }

  void Engage() override {
    running_ = true;
    thread_.Start("cpu_usage", [this] { thread_cpu_usage(); });
  }

  void Release() override {
    LOG_DEBUG_TRACE("cleanup_cpu_usage");
    running_ = false;
    thread_.Join();
  }

 private:
  static constexpr size_t kWindow = 50;
  static constexpr uint64_t kBusyPercent = 20;

  static bool IsBusy(const ProcessorTimes& oldest, const ProcessorTimes& newest) {
    const uint64_t total = newest.total - oldest.total;
    return total != 0 && (newest.busy - oldest.busy) * 100 / total >= kBusyPercent;
  }

  static void SpinOneMs(bool yield) {
    const Clock::Duration end = SystemClock().Now() + std::chrono::milliseconds(1);
    while (SystemClock().Now() <= end) {
      if (yield) std::this_thread::yield();
    }
  }

  void thread_cpu_usage() {
    LOG_DEBUG_TRACE("thread_cpu_usage", "<--");
    MakeCurrentThreadIdle();
    std::array<ProcessorTimes, kWindow> ring;
    for (size_t taken = 0; running_;) {
      const ProcessorTimes& newest = ring[taken++ % kWindow] = ReadProcessorTimes();
      SpinOneMs(taken >= kWindow && IsBusy(ring[taken % kWindow], newest));
    }
    LOG_DEBUG_TRACE("thread_cpu_usage", "-->");
  }

  std::atomic<bool> running_ = false;
  Thread thread_;
};

struct PolicyState {
  std::mutex mutex;
  std::unique_ptr<CpuPolicy> policy;
  int holds = 0;
};

PolicyState& State() {
  static PolicyState state;
  return state;
}

}  // namespace

void cpu_policy_hold(bool start, const Model& model, int32_t cpuLatency) {
  auto& [mutex, policy, holds] = State();
  const std::lock_guard lock(mutex);
  if (!policy || cpuLatency < 0 || !policy->Serves(model)) return;
  if (start) {
    if (++holds == 1) policy->Engage();
  } else if (holds > 0) {
    if (--holds == 0) policy->Release();
  }
}

void StartCpuPolicy(const std::function<std::unique_ptr<PowerSchemes>()>& bindPowerSchemes) {
  auto& [mutex, policy, holds] = State();
  const std::lock_guard lock(mutex);
  uint32_t& chosen = Options().cpuPolicy;
  if (chosen == kCpuPolicyPowerScheme) {
    if (std::unique_ptr<PowerSchemes> schemes = bindPowerSchemes()) {
      policy = std::make_unique<PowerSchemePolicy>(std::move(schemes));
    } else {
      LOG_ERROR("InitDll", "failed to init powrprof, force cpu policy to usage");
      chosen = kCpuPolicyUsageThread;
    }
  }
  if (chosen == kCpuPolicyUsageThread) policy = std::make_unique<UsageThreadPolicy>();
}

void StopCpuPolicy() {
  auto& [mutex, policy, holds] = State();
  // Windows ends an exiting process's other threads wherever they are, so waiting for the lock could last for ever.
  const std::unique_lock lock(mutex, std::try_to_lock);
  if (std::exchange(holds, 0) > 0) policy->Release();
  policy.reset();
}

}  // namespace orvex
