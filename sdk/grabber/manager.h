#pragma once

// The process's one view of the frame-grabber cameras behind producer modules: which devices each interface lists,
// refreshed on the manager's own thread, and which camera object holds each.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sdk/device/camera_transport.h"
#include "sdk/grabber/camera_description.h"
#include "sdk/grabber/producer.h"
#include "sdk/platform/clock.h"

namespace orvex::grabber {

/// A listed device; alone, one whose descriptions could not be read.
struct CtiCamBase {
  virtual ~CtiCamBase() = default;
  std::string key;
  int32_t number = 0;
  CtiInterface* interface = nullptr;
  std::atomic<int32_t> generation{0};
};

/// A device whose descriptions were read.
struct CtiCam : CtiCamBase {
  const Model* model = nullptr;
  CtiModule* module = nullptr;
  std::shared_ptr<TLCamXml> camera;
  std::shared_ptr<TLXml> deviceModule;
};

/// A producer's devices, by camera key.
struct CtiDevices {
  std::atomic<int32_t> generation{0};
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<CtiCamBase>, std::less<>> cameras;
};

/// The camera key, which is also the camera id: "^" module index "^" producer device id.
std::string CameraKey(int moduleIndex, std::string_view deviceId);
/// The module index of a camera id, or -1.
int cti_index(std::string_view camId);

/// Writes the camera's default connection configuration where it differs, through `port` of `module`.
void set_connection_config(const CtiModule& module, const TLCamXml& camera, gentl::PORT_HANDLE port);

class CtiMngr final : public CameraTransport {
 public:
  /// Without its thread, the owner runs `init` and the passes itself.
  enum class Start { Thread, Manual };
  CtiMngr(std::vector<std::filesystem::path> paths, std::function<void()> notify, Clock& clock,
          Start start = Start::Thread);
  ~CtiMngr() override;

  std::vector<CameraIdentity> List() override;
  std::optional<CameraIdentity> Find(std::string_view camId) override;
  std::unique_ptr<Cam> MakeDevice(const CameraIdentity& camera, const Implcfg& config) override;

  [[nodiscard]] bool ready() const { return ready_.load(); }
  std::shared_ptr<CtiCam> cticam_find(std::string_view camId);
  /// One pass over the device lists of a module; true when they changed. Only the manager thread runs it.
  bool loopiface(size_t module);
  /// Opens the producers, as the thread does first.
  void init();
  /// Power-cycles a camera through its interface, where the producer offers that.
  HRESULT replug(std::string_view camId);
  [[nodiscard]] const std::vector<std::unique_ptr<CtiModule>>& modules() const { return modules_; }

 private:
  void run();
  bool newcam(size_t module, CtiInterface& interface, const std::string& deviceId, int32_t mark);
  std::shared_ptr<CtiCam> find_by(bool (*match)(const CtiCam&, std::string_view), std::string_view text);
  static CameraIdentity IdentityOf(const CtiCam& camera);

  std::vector<std::filesystem::path> paths_;
  std::function<void()> notify_;
  Clock& clock_;
  std::vector<std::unique_ptr<CtiModule>> modules_;
  std::vector<std::unique_ptr<CtiDevices>> devices_;
  std::atomic<bool> running_{true};
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace orvex::grabber
