#pragma once

// The one source object of the library: identities, state 3 to 7, the condition code, and every triplet a host sends.
// Its members are defined by subject: the triplets of the session in data_source.cpp, those of the image in
// transfers.cpp, the dialog in source_dialog.cpp, and the pages of its settings list in pane_pages.cpp.

#include <windows.h>

#include <memory>
#include <string>

#include "pages/camera_page.h"
#include "pages/windows/camera_ports.h"
#include "pages/windows/page_window.h"
#include "twain/capabilities.h"
#include "twain/device.h"
#include "twain/protocol.h"
#include "twain/task_pane.h"

namespace orvex::twain {

/// The protocol's states that a source passes through.
enum SourceState : int {
  kManagerOpen = 3,
  kSourceOpen = 4,
  kSourceEnabled = 5,
  kTransferReady = 6,
  kTransferring = 7,
};

/// What one open of the source holds, from MSG_OPENDS to MSG_CLOSEDS.
struct DsSession {
  std::unique_ptr<Device> device;
  std::string fileName;  ///< The target of a file transfer, at most 255 characters.

  /// A packed bitmap in a new moveable block, or null.
  HGLOBAL NativeImage();
};

class DataSource final : public pages::GlobalPort {
 public:
  explicit DataSource(HINSTANCE module);
  ~DataSource();

  uint16_t Entry(Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data);
  INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // What the global page edits.
  bool SwapRedBlue() const override { return swapRedBlue_; }
  void SetSwapRedBlue(bool on) override;
  std::wstring HostName() const override { return hostExeName_; }
  bool ReadBool(const std::wstring& name, bool fallback) const override;
  void WriteBool(const std::wstring& name, bool value) override;

 private:
  uint16_t Dispatch(Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data);
  uint16_t Fail(uint16_t condition) {
    conditionCode_ = condition;
    return kRcFailure;
  }
  bool In(SourceState low, SourceState high) const { return state_ >= low && state_ <= high; }

  uint16_t IdentityTriplet(Identity* origin, uint16_t msg, Identity* data);
  uint16_t UserInterfaceTriplet(uint16_t msg, UserInterface* data);
  uint16_t PendingXfersTriplet(uint16_t msg, PendingXfers* data);
  uint16_t SetupMemXferTriplet(uint16_t msg, SetupMemXfer* data);
  uint16_t SetupFileXferTriplet(uint16_t msg, SetupFileXfer* data);
  uint16_t ImageTriplet(uint16_t dat, uint16_t msg, void* data);
  uint16_t NativeTransfer(HGLOBAL* data);
  uint16_t MemoryTransfer(ImageMemXfer* data);
  uint16_t FileTransfer();
  void ImageSize(int& width, int& height);

  bool CreateDialogWindow(HWND parent, bool showUi);
  /// Centres the dialog on the host's window, or on the work area without a visible one, and keeps it inside the work
  /// area.
  void PlaceDialog();
  void DestroyDialogWindow();
  void EndSession();
  /// Ends a session whose end had to wait for a running transfer.
  void EndDeferredSession();
  /// Tells the manager of `msg` for the host, loading the manager when the host has not.
  void NotifyDsm(uint16_t msg);
  /// Lists the attached cameras on the camera page, which opens one when none is open.
  void Relist();
  void OnPageEvent(int code);
  /// Builds the settings list beside the preview.
  void CreatePane(HWND dialog, Device& device);
  /// Shows the pages that apply to the open camera, and remembers them for the next dialog.
  void UpdatePages();
  /// Shows the pages of the last camera, before one opens.
  void RestorePages();
  void LayoutPane(HWND dialog);
  /// The first size of the dialog: the settings list two thirds of the screen high, the preview beside it at 4 : 3.
  void SizeDialog(HWND dialog);

  HINSTANCE module_;
  CapTable capTable_;
  std::unique_ptr<DsSession> session_;
  bool sessionEndPending_ = false;
  Identity ownIdentity_{};
  Identity appIdentity_{};
  uint16_t conditionCode_ = kCcSuccess;
  int state_ = kManagerOpen;
  bool neverClaimEvents_ = false;
  bool swapRedBlue_ = false;
  std::wstring hostExeName_;
  HWND dialog_ = nullptr;
  HWND parent_ = nullptr;
  bool showUi_ = true;
  // The camera page, while the dialog is there.
  std::unique_ptr<pages::CameraPage> cameraPage_;
  /// The camera page's window, while the settings list holds it.
  pages::CameraPageWindow* cameraPageWindow_ = nullptr;
  std::unique_ptr<pages::GlobalPage> globalPage_;
  std::unique_ptr<pages::CameraPorts> ports_;
  std::unique_ptr<TaskPaneWindow> pane_;
};

}  // namespace orvex::twain
