#include "sdk/grabber/pcie_manager.h"

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/grabber/pcie_device.h"
#include "sdk/grabber/refresh_loop.h"
#include "sdk/models/model_table.h"

namespace orvex::grabber {
namespace {

constexpr uint32_t kPortTimeoutMs = 50;
constexpr uint32_t kPieceTimeoutMs = 250;
constexpr uint32_t kPiece = 1024;
constexpr uint64_t kMostXml = 0xFFFFF;
constexpr size_t kMostIdLength = 62;

bool IsHdr(PixelFormat format) { return format >= PixelFormat::Hdr8Hl && format <= PixelFormat::Hdr14Hl; }

/// Reads into `data`, logging a failure as the description read does.
bool ReadLogged(PciBase& board, uint32_t address, std::span<uint8_t> data, uint32_t timeoutMs) {
  const int result = board.ReadPort(address, data.data(), static_cast<uint32_t>(data.size()), timeoutMs);
  if (result >= 0) return true;
  LOG_ERROR("ReadPort", "hr = 0x%08x", static_cast<unsigned>(result));
  LOG_ERROR("readxml", "hr = 0x%08x", static_cast<unsigned>(result));
  return false;
}

}  // namespace

std::string readxml(PciBase& board) {
  std::array<uint8_t, 8> manifest{};
  if (!ReadLogged(board, kPcieManifestRegister, manifest, kPortTimeoutMs)) return {};
  const uint64_t table = LoadBe<uint64_t>(manifest.data());
  LOG_ERROR("readxml", "manifest = 0x%llx", static_cast<unsigned long long>(table));
  std::array<uint8_t, 64> entry{};
  if (!ReadLogged(board, static_cast<uint32_t>(table + 8), entry, kPortTimeoutMs)) return {};
  const uint64_t address = LoadBe<uint64_t>(&entry[8]), size = LoadBe<uint64_t>(&entry[16]);
  LOG_ERROR("readxml", "addr = 0x%llx, size = %llu", static_cast<unsigned long long>(address),
            static_cast<unsigned long long>(size));
  if (size == 0 || size > kMostXml) return {};
  std::vector<uint8_t> zipped(size);
  for (uint32_t offset = 0; offset < size; offset += kPiece) {
    const uint32_t piece = std::min<uint32_t>(kPiece, static_cast<uint32_t>(size) - offset);
    const std::span<uint8_t> part(zipped.data() + offset, piece);
    if (!ReadLogged(board, static_cast<uint32_t>(address) + offset, part, kPieceTimeoutMs)) return {};
  }
  std::string text;
  if (!unzip(zipped, text)) text.clear();
  return text;
}

PciCam::PciCam(std::shared_ptr<PciBase> boardOf) : board(std::move(boardOf)) {
  LOG_DEBUG("PciCam", "id = %s", board->id().c_str());
  const std::string xml = readxml(*board);
  if (xml.empty()) return;
  auto made = std::make_shared<TLCamXml>(xml, DescriptionPort());
  if (FAILED(made->status())) return;
  description = std::move(made);
  const auto& formats = description->pixelFormats();
  model = FindModelByCode(description->modelName());
  if (!model) model = AddRuntimeModel(description->model(), std::ranges::any_of(formats, IsHdr));
  LOG_DEBUG("PciCam", "ok, id = %s", board->id().c_str());
}

PciCam::~PciCam() { LOG_DEBUG("~PciCam", "id = %s", board->id().c_str()); }

TLPort PciCam::DescriptionPort() const {
  return [board = board](uint64_t address, void* data, uint64_t* size) -> HRESULT {
    const int result =
        board->ReadPort(static_cast<uint32_t>(address), data, static_cast<uint32_t>(*size), kPortTimeoutMs);
    if (result < 0) {
      LOG_ERROR("ReadPort", "hr = 0x%08x", static_cast<unsigned>(result));
      return result;
    }
    return S_OK;
  };
}

PciMngr::PciMngr(const PcieBoardSource& boards, std::function<void()> notify, Clock& clock, Start start)
    : notify_(std::move(notify)), clock_(clock) {
  for (PcieBoardFiles& files : boards()) {
    const std::string id = PathToId(files.path);
    if (id.empty() || id.size() > kMostIdLength || boards_.contains(id)) continue;
    boards_.emplace(id, Entry{std::make_shared<PciBase>(id, std::move(files), clock_), nullptr});
  }
  if (start == Start::Thread && !boards_.empty()) thread_ = std::thread([this] { run(); });
}

PciMngr::~PciMngr() {
  LOG_DEBUG("pcicam_fini");
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

void PciMngr::run() {
  RunRefresh(
      running_, clock_, [this] { return Poll(); }, notify_);
}

bool PciMngr::Poll() {
  bool changed = false;
  for (auto& [id, entry] : boards_) {
    const std::shared_ptr<PciBase> board = entry.board;
    // A board whose camera is open is left alone.
    if (!board->lock_slot(CtiLock::kWholeSlot, false, clock_)) continue;
    std::array<uint8_t, 8> manifest{};
    const bool answers = board->ReadPort(kPcieManifestRegister, manifest.data(), 8, kPortTimeoutMs) >= 0;
    bool present = false;
    {
      const std::lock_guard lock(mutex_);
      present = entry.camera != nullptr;
    }
    if (answers && !present) {
      auto camera = std::make_shared<PciCam>(board);
      const std::lock_guard lock(mutex_);
      entry.camera = std::move(camera);
      changed = true;
    } else if (!answers && present) {
      std::shared_ptr<PciCam> gone;
      const std::lock_guard lock(mutex_);
      gone = std::move(entry.camera);
      changed = true;
    }
    board->unlock_slot(CtiLock::kWholeSlot);
  }
  return changed;
}

CameraIdentity PciMngr::IdentityOf(const PciCam& camera) {
  return {.model = camera.model,
          .id = camera.Id(),
          .displayName = camera.model->displayName,
          .userName = camera.description->userId(),
          .serialNumber = camera.description->deviceId()};
}

std::vector<CameraIdentity> PciMngr::List() {
  std::vector<CameraIdentity> list;
  const std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : boards_) {
    if (entry.camera && entry.camera->model) list.push_back(IdentityOf(*entry.camera));
  }
  return list;
}

std::shared_ptr<PciCam> PciMngr::pcicam_find(std::string_view camId) {
  const std::lock_guard lock(mutex_);
  if (camId.starts_with('|')) {
    const auto found = boards_.find(camId.substr(1));
    return found == boards_.end() ? nullptr : found->second.camera;
  }
  const bool bySerial = camId.starts_with("sn:"), byName = camId.starts_with("name:");
  if (!bySerial && !byName) return nullptr;
  const std::string_view text = camId.substr(bySerial ? 3 : 5);
  for (const auto& [id, entry] : boards_) {
    const PciCam* camera = entry.camera.get();
    if (!camera || !camera->description) continue;
    const std::string& own = bySerial ? camera->description->deviceId() : camera->description->userId();
    if (!own.empty() && own == text) return entry.camera;
  }
  return nullptr;
}

std::optional<CameraIdentity> PciMngr::Find(std::string_view camId) {
  const std::shared_ptr<PciCam> camera = pcicam_find(camId);
  if (!camera || !camera->model) return std::nullopt;
  return IdentityOf(*camera);
}

std::unique_ptr<Cam> PciMngr::MakeDevice(const CameraIdentity& camera, const Implcfg& config) {
  std::shared_ptr<PciCam> found = pcicam_find(camera.id);
  if (!found || !found->model || found->model != camera.model) return nullptr;
  LOG_DEBUG("new_pcicam", "sn = %s, model = %s", found->description->deviceId().c_str(), camera.displayName.c_str());
  return std::make_unique<PciImpl>(std::move(found), *camera.model, config, clock_);
}

}  // namespace orvex::grabber
