#include <random>

#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/platform/clock.h"
#include "sdk/usb/cusb.h"
#include "sdk/usb/handshake.h"

namespace orvex {
namespace {

constexpr uint32_t kSelfCheckTimeoutMs = 2000;
constexpr uint32_t kSelfCheckPollMs = 200;
/// How long a device that has passed its self-check is given before the next request.
constexpr uint32_t kSelfCheckSettleMs = 10;
/// How long a cooler that has just been switched off is given before the session closes.
constexpr uint32_t kTecOffSettleMs = 50;
constexpr uint16_t kLegacyInitIndex = 15;
constexpr uint16_t kFirstRevisionWithOutFini = 5;
constexpr uint8_t kFirstLevelWithBlackBalance = 56;

std::mt19937 NewGenerator(const Clock& clock) { return std::mt19937(static_cast<uint32_t>(clock.NowNs())); }

/// Any code of a range; the first under the verbose log, so that two logs can be compared.
uint8_t DrawRequestCode(std::mt19937& generator, uint8_t first, uint8_t last) {
  if (HasPrivateFlag(PrivateFlag::kLevelVerbose)) return first;
  std::uniform_int_distribution<int> codes(first, last);
  int code = 0;
  do {
    code = codes(generator);
  } while (code == request::kAnswerExcluded);
  return static_cast<uint8_t>(code);
}

}  // namespace

CUsb::CUsb(std::string_view id, const Model& model, const Implcfg& config, uint8_t frameEndpoint)
    : UsbLink(id, &model, &config),
      frameEndpoint_(frameEndpoint),
      blockSize_(ScaleUsbBlock(model, model.usbBlock, config.usbBlockSize)) {
  LOG_DEBUG("ctor", "%s, usbblocksize = %u, %u", Id().c_str(), blockSize_, model.usbBlock);
}

CUsb::CUsb(std::string_view id) : UsbLink(id, nullptr, nullptr) {}

CUsb::~CUsb() {
  const uint32_t packets = reader_ ? reader_->Counters().packets : 0;
  CUsb::bNewClose();
  DelHandle();
  LOG_DEBUG("~CUsb", "vid = 0x%04x, pid = 0x%04x, packet = %u, nopackettimeout = %u", Identity().vid, Identity().pid,
            packets, GetNoPacketTimeout());
}

HRESULT CUsb::bOpenUSB(bool legacyInit) {
  const auto lock = Lock();
  LOG_DEBUG("bOpenUSB");
  RETURN_IF_FAILED(NewHandle());
  if (IsBootDevice()) return S_OK;

  if (frameEndpoint_ != 0 && blockSize_ != 0) {
    reader_ =
        FrameReader::Create(*Transport(), GetClock(), frameEndpoint_ | kEndpointIn, blockSize_, Config().zeroCopy);
    if (!reader_) {
      DelHandle();
      return E_OUTOFMEMORY;
    }
  }

  // A fixed key keeps register traces readable.
  if (!HasPrivateFlag(PrivateFlag::kHardwareTrace)) sessionWord_ = static_cast<uint16_t>(NewGenerator(GetClock())());
  SetSessionWord(sessionWord_);
  RETURN_IF_FAILED(bCheckSelf());
  RETURN_IF_FAILED(bCheckCRC());

  if (bIsNewProtocol()) {
    LOG_DEBUG("bNewOpen");
    return Command(request::kOpen);
  }
  if (legacyInit) {
    for (const LegacyStep step : {LegacyStep::Reset, LegacyStep::Stop, LegacyStep::Reset}) {
      RETURN_IF_FAILED(bLegacyInit(step));
    }
  }
  return S_OK;
}

HRESULT CUsb::bCheckSelf() {
  const uint64_t started = GetClock().NowMs();
  while (GetClock().NowMs() - started <= kSelfCheckTimeoutMs) {
    std::array<uint8_t, 2> reply{};
    const int received = VenReq({true, request::kCheckSelf, sessionWord_}, reply);
    RETURN_IF_FAILED(received);
    if (received > 0 && IsReadyByte(reply[0])) {
      Sleep(kSelfCheckSettleMs);
      return S_OK;
    }
    Sleep(kSelfCheckPollMs);
  }
  LOG_DEBUG("bCheckSelf", "fail");
  return E_ACCESSDENIED;
}

HRESULT CUsb::bCheckCRC() {
  std::mt19937 generator = NewGenerator(GetClock());
  HandshakeBlock challenge;
  for (uint8_t& byte : challenge) byte = static_cast<uint8_t>(generator());

  const uint8_t challengeCode = DrawRequestCode(generator, request::kChallengeFirst, request::kChallengeLast);
  RETURN_IF_FAILED(SendWhole({.request = challengeCode}, challenge));
  const uint8_t answerCode = DrawRequestCode(generator, request::kAnswerFirst, request::kAnswerLast);
  HandshakeBlock answer{};
  RETURN_IF_FAILED(VenReq({true, answerCode}, answer));

  if (answer == CalcAnswer(challenge)) return S_OK;
  LOG_ERROR("bCheckCRC", "fail");
  return E_CRC;
}

HRESULT CUsb::bLegacyInit(LegacyStep step) {
  LOG_DEBUG("bLegacyInit", "%d", static_cast<int>(step));
  return Command(request::kLegacyInit, static_cast<uint16_t>(step), kLegacyInitIndex);
}

void CUsb::bLegacyFini() {
  LOG_DEBUG("bLegacyFini", "<--");
  if (Identity().revision < kFirstRevisionWithOutFini) {
    std::array<uint8_t, 2> reply{};
    VenReq({true, request::kLegacyFini}, reply);
  } else {
    Command(request::kLegacyFini);
  }
  LOG_DEBUG("bLegacyFini", "-->");
}

void CUsb::bNewClose() {
  const auto lock = Lock();
  if (!HasHandle() || IsBootDevice()) return;
  LOG_DEBUG("CloseUSB", "<--");
  if (OpenResult() != E_UNEXPECTED) {
    SetOpenResult(E_UNEXPECTED);
    EndSession();
  }
  reader_.reset();
  ResetDelays();
  LOG_DEBUG("CloseUSB", "-->");
}

void CUsb::EndSession() {
  if (!bIsNewProtocol()) {
    if (!legacyClose_) return;
    bLegacyInit(LegacyStep::Stop);
    bLegacyFini();
    return;
  }

  const bool hasTec = HasModel() && GetModel().Has(ModelFlag::Tec);
  if (hasTec) bSetTec(false);
  if (HasModel() && GetModel().Has(ModelFlag::Fan)) {
    if (GetModel().fanOffAtClose) {
      bSetFan(0);
    } else {
      LOG_DEBUG("CloseUSB", "fan remain");
    }
  }
  if (hasTec) Sleep(kTecOffSettleMs);
  LOG_DEBUG("bNewClose");
  Command(request::kClose);
}

void CUsb::DelHandle() {
  const auto lock = Lock();
  LOG_DEBUG("DelHandle", "<--");
  reader_.reset();
  DropHandle();
  LOG_DEBUG("DelHandle", "-->");
}

void CUsb::release() {
  bNewClose();
  DelHandle();
}

void CUsb::ReadFwLevel() {
  std::array<uint8_t, 1> level{};
  if (SUCCEEDED(Query(request::kFwLevel, 0, 0, level))) fwLevel_ = level[0];
}

Capabilities CUsb::bQueryCaps() const {
  Capabilities caps = Cam::bQueryCaps();
  if (fwLevel_ >= kFirstLevelWithBlackBalance) caps.Add(Capability::BlackBalance);
  return caps;
}

}  // namespace orvex
