#pragma once

// The process's one view of the PCIe frame-grabber boards: which board has a camera that answers, polled on the
// manager's own thread, and the description each camera gives of itself.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sdk/device/camera_transport.h"
#include "sdk/grabber/camera_description.h"
#include "sdk/grabber/pcie_board.h"

namespace orvex::grabber {

/// The camera on a board, made when the board starts to answer. Without a description it is neither listed nor opened.
struct PciCam {
  explicit PciCam(std::shared_ptr<PciBase> board);
  ~PciCam();
  PciCam(const PciCam&) = delete;
  PciCam& operator=(const PciCam&) = delete;

  /// "|" and the board id.
  [[nodiscard]] std::string Id() const { return "|" + board->id(); }
  /// The port through which the description reads the camera's registers.
  [[nodiscard]] TLPort DescriptionPort() const;

  const std::shared_ptr<PciBase> board;
  std::shared_ptr<TLCamXml> description;
  const Model* model = nullptr;
};

/// The camera's description, read out of its registers; empty on any failure.
std::string readxml(PciBase& board);

/// Each board that the driver offers, with its files.
using PcieBoardSource = std::function<std::vector<PcieBoardFiles>()>;
/// The boards of this computer: none where the driver does not exist.
std::vector<PcieBoardFiles> SystemPcieBoards();

class PciMngr final : public CameraTransport {
 public:
  /// Without its thread, the owner runs the passes itself.
  enum class Start { Thread, Manual };
  PciMngr(const PcieBoardSource& boards, std::function<void()> notify, Clock& clock, Start start = Start::Thread);
  ~PciMngr() override;

  std::vector<CameraIdentity> List() override;
  std::optional<CameraIdentity> Find(std::string_view camId) override;
  std::unique_ptr<Cam> MakeDevice(const CameraIdentity& camera, const Implcfg& config) override;

  std::shared_ptr<PciCam> pcicam_find(std::string_view camId);
  [[nodiscard]] size_t BoardCount() const { return boards_.size(); }
  /// One poll of every board; true when a camera came or went. Only the manager thread runs it.
  bool Poll();

 private:
  struct Entry {
    std::shared_ptr<PciBase> board;
    std::shared_ptr<PciCam> camera;
  };

  void run();
  static CameraIdentity IdentityOf(const PciCam& camera);

  std::function<void()> notify_;
  Clock& clock_;
  std::atomic<bool> running_{true};
  std::mutex mutex_;  ///< Guards the camera of every entry.
  std::map<std::string, Entry, std::less<>> boards_;
  std::thread thread_;
};

}  // namespace orvex::grabber
