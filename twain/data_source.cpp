#include "twain/data_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>

#include "twain/settings.h"

namespace orvex::twain {
namespace {

// What the source tells of itself.
constexpr Version kOwnVersion{3, 2, 1, 1, {}};
constexpr uint16_t kProtocolMajor = 1;
constexpr uint16_t kProtocolMinor = 8;

bool SameName(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b);
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(), [](wchar_t x, wchar_t y) { return towlower(x) == towlower(y); });
}

/// True when the triplet reads or writes the record it is given; the others may come without one.
bool NeedsData(uint32_t dg, uint16_t dat, uint16_t msg) {
  if (dg == kDgImage) {
    switch (dat) {
      case kDatImageFileXfer: return false;
      case kDatImageLayout: return msg != kMsgSet && msg != kMsgReset;
      case kDatImageInfo:
      case kDatImageMemXfer:
      case kDatImageNativeXfer:
      case kDatPalette8: return true;
      default: return false;
    }
  }
  switch (dat) {
    case kDatIdentity: return msg == kMsgGet;
    case kDatUserInterface: return msg == kMsgEnableDs;
    case kDatXferGroup: return msg != kMsgSet;
    case kDatCapability:
    case kDatPendingXfers:
    case kDatSetupMemXfer:
    case kDatSetupFileXfer:
    case kDatStatus: return true;
    default: return false;
  }
}

}  // namespace

DataSource::DataSource(HINSTANCE module) : module_(module) {
  ownIdentity_.version = kOwnVersion;
  CopyText(ownIdentity_.version.info, "OrVex");
  ownIdentity_.protocolMajor = kProtocolMajor;
  ownIdentity_.protocolMinor = kProtocolMinor;
  ownIdentity_.supportedGroups = kDgControl | kDgImage;
  CopyText(ownIdentity_.manufacturer, "Quellik");
  CopyText(ownIdentity_.productFamily, "OrVex");
  CopyText(ownIdentity_.productName, "OrVex");

  std::array<wchar_t, MAX_PATH> path{};
  GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  hostExeName_ = path.data();
  hostExeName_.erase(0, hostExeName_.find_last_of(L"\\/") + 1);
  swapRedBlue_ = SameName(hostExeName_, L"imagecounter.exe");
  if (!hostExeName_.empty()) swapRedBlue_ = ReadBoolSetting(L"BGR" + hostExeName_, swapRedBlue_);
}

DataSource::~DataSource() {
  DestroyDialogWindow();
  session_.reset();
}

uint16_t DataSource::Entry(Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  // Another host than the one that holds the source is not served.
  if (origin && appIdentity_.id != 0 && origin->id != appIdentity_.id) return kRcFailure;
  if (msg == kMsgProcessEvent) {
    auto* event = static_cast<Event*>(data);
    if (neverClaimEvents_ || !event || !dialog_ || !IsDialogMessageW(dialog_, static_cast<MSG*>(event->event)))
      return kRcNotDsEvent;
    event->message = kMsgNull;
    return kRcDsEvent;
  }
  if (dg != kDgControl && dat != kDatStatus) conditionCode_ = kCcSuccess;
  return Dispatch(origin, dg, dat, msg, data);
}

uint16_t DataSource::Dispatch(Identity* origin, uint32_t dg, uint16_t dat, uint16_t msg, void* data) {
  // A host that sends no record where one is read or written is refused, not followed into nothing.
  if (!data && NeedsData(dg, dat, msg)) return Fail(kCcBadValue);
  if (dg == kDgImage) return ImageTriplet(dat, msg, data);
  if (dg != kDgControl) return Fail(kCcBadProtocol);
  switch (dat) {
    case kDatCapability: {
      auto* cap = static_cast<Capability*>(data);
      return capTable_.Handle(msg, *cap, appIdentity_.protocolMajor, appIdentity_.protocolMinor, conditionCode_);
    }
    case kDatIdentity: return IdentityTriplet(origin, msg, static_cast<Identity*>(data));
    case kDatPendingXfers: return PendingXfersTriplet(msg, static_cast<PendingXfers*>(data));
    case kDatSetupMemXfer: return SetupMemXferTriplet(msg, static_cast<SetupMemXfer*>(data));
    case kDatSetupFileXfer: return SetupFileXferTriplet(msg, static_cast<SetupFileXfer*>(data));
    case kDatStatus: {
      if (msg != kMsgGet) return Fail(kCcBadProtocol);
      *static_cast<Status*>(data) = {conditionCode_, 0};
      conditionCode_ = kCcSuccess;
      return kRcSuccess;
    }
    case kDatUserInterface: return UserInterfaceTriplet(msg, static_cast<UserInterface*>(data));
    case kDatXferGroup:
      switch (msg) {
        case kMsgGet:
        case kMsgGetCurrent:
        case kMsgGetDefault:
        case kMsgReset: *static_cast<uint32_t*>(data) = kDgImage; return kRcSuccess;
        case kMsgSet: return kRcSuccess;
        default: return Fail(kCcBadProtocol);
      }
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::IdentityTriplet(Identity* origin, uint16_t msg, Identity* data) {
  switch (msg) {
    case kMsgGet: *data = ownIdentity_; return kRcSuccess;
    case kMsgOpenDs: {
      if (!In(kManagerOpen, kManagerOpen)) return Fail(kCcSeqError);
      if (appIdentity_.id != 0) return Fail(kCcMaxConnections);
      if (origin) appIdentity_ = *origin;
      if (!session_) {
        session_ = std::make_unique<DsSession>();
        session_->device = std::make_unique<Device>(RulesFor(appIdentity_, swapRedBlue_), true);
      }
      sessionEndPending_ = false;
      if (data) ownIdentity_ = *data;
      state_ = kSourceOpen;
      neverClaimEvents_ = std::strstr(appIdentity_.manufacturer, "MICSS") &&
                          std::strstr(appIdentity_.productFamily, "Generic") &&
                          SameName(hostExeName_, L"TWAIN-image.exe");
      return kRcSuccess;
    }
    case kMsgCloseDs:
      if (!In(kSourceOpen, kTransferring)) return Fail(kCcSeqError);
      // The dialog goes first: its windows must not outlive the bridge that paints them.
      DestroyDialogWindow();
      if (session_ && session_->device->Busy())
        sessionEndPending_ = true;
      else
        EndSession();
      appIdentity_.id = 0;
      state_ = kManagerOpen;
      return kRcSuccess;
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::UserInterfaceTriplet(uint16_t msg, UserInterface* data) {
  switch (msg) {
    case kMsgEnableDs: {
      if (!In(kSourceOpen, kSourceOpen)) return Fail(kCcSeqError);
      parent_ = data->parent;
      if (!CreateDialogWindow(parent_, data->showUi != 0)) return Fail(kCcLowMemory);
      if (!data->showUi) {
        NotifyDsm(kMsgXferReady);
        state_ = kTransferReady;
        return kRcSuccess;
      }
      PlaceDialog();
      ShowWindow(dialog_, SW_SHOW);
      Relist();
      state_ = kSourceEnabled;
      return kRcSuccess;
    }
    case kMsgDisableDs:
      if (!In(kSourceEnabled, kTransferring)) return Fail(kCcSeqError);
      DestroyDialogWindow();
      state_ = kSourceOpen;
      return kRcSuccess;
    default: return Fail(kCcBadProtocol);
  }
}

uint16_t DataSource::PendingXfersTriplet(uint16_t msg, PendingXfers* data) {
  switch (msg) {
    case kMsgGet:
      if (!In(kSourceOpen, kTransferring)) return Fail(kCcSeqError);
      data->count = 0;
      return kRcSuccess;
    case kMsgReset:
      if (!In(kTransferReady, kTransferring)) return Fail(kCcSeqError);
      state_ = kSourceEnabled;
      data->count = 0;
      return kRcSuccess;
    case kMsgEndXfer:
      data->count = 0;
      if (!In(kTransferring, kTransferring)) return Fail(kCcSeqError);
      state_ = kTransferReady;
      return kRcSuccess;
    default: return Fail(kCcBadProtocol);
  }
}

void DataSource::EndSession() {
  sessionEndPending_ = false;
  session_.reset();
}

void DataSource::EndDeferredSession() {
  if (sessionEndPending_ && session_ && !session_->device->Busy()) EndSession();
}

void DataSource::NotifyDsm(uint16_t msg) {
  static constexpr std::array<const wchar_t*, 3> kManagers{L"twaindsm.dll", L"twain_64.dll", L"twain_32.dll"};
  HMODULE manager = nullptr;
  bool loaded = false;
  for (const wchar_t* name : kManagers) {
    manager = GetModuleHandleW(name);
    if (manager) break;
  }
  for (size_t index = 0; !manager && index < kManagers.size(); ++index) {
    manager = LoadLibraryW(kManagers[index]);
    loaded = manager != nullptr;
  }
  if (!manager) return;
  const auto entry = reinterpret_cast<DsmEntryProc>(reinterpret_cast<void*>(GetProcAddress(manager, "DSM_Entry")));
  if (!entry) {
    if (loaded) FreeLibrary(manager);
    return;
  }
  if (msg == kMsgXferReady) state_ = kTransferReady;
  entry(&ownIdentity_, &appIdentity_, kDgControl, kDatNull, msg, nullptr);
  if (loaded) FreeLibrary(manager);
}

void DataSource::SetSwapRedBlue(bool on) {
  swapRedBlue_ = on;
  if (session_) session_->device->SetSwapRedBlue(on);
}

bool DataSource::ReadBool(const std::wstring& name, bool fallback) const { return ReadBoolSetting(name, fallback); }

void DataSource::WriteBool(const std::wstring& name, bool value) { WriteBoolSetting(name, value); }

}  // namespace orvex::twain
