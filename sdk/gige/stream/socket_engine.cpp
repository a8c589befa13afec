#include "sdk/gige/stream/socket_engine.h"

#include <algorithm>

#include "sdk/base/options.h"
#include "sdk/gige/adapter.h"

namespace orvex::gige {
namespace {

using namespace std::chrono_literals;
using ull = unsigned long long;

/// The longest that a thread goes without seeing what it is asked to do.
constexpr std::chrono::milliseconds kPollTime = 5ms;
constexpr std::chrono::microseconds kLongestNap = 500us;
constexpr int kMebibyte = 1 << 20;

int ReceiveBufferMebibytes(const DiscoveryRecord& camera, int mbps) {
  if (camera.Has(kFourStreams)) return mbps > 10000 ? 40 : 24;
  const bool tenGigabit = camera.Has(ModelFlag::GigeClass1);
  if (!tenGigabit && !camera.Has(ModelFlag::GigeClass2)) return 8;
  if (mbps >= 1000 && mbps < 2000) return 8;
  if (mbps >= 2000 && mbps < 5000) return 12;
  return !tenGigabit || (mbps >= 5000 && mbps < 10000) ? 16 : 24;
}

size_t BatchSize() {
  return CanReceiveBatches() ? std::clamp<size_t>(Options().recvMmsg, 1, UdpSocket::kLargestBatch) : 1;
}

}  // namespace

GSock::GSock(const StreamSetup& setup)
    : GEng(setup),
      batchSize_(BatchSize()),
      waitPercent_(setup.waitPercent),
      loss_(LiveOption(&SdkOptions::gvspLost)),
      block_(setup.StreamCount() == 1 ? LiveOption(&SdkOptions::gvspBlock) : 0),
      workers_(setup.StreamCount()) {
  if (FAILED(status_)) return;
  SizeReceiveBuffers();
  try {
    const auto send = [this](ByteSpan datagram) { socksend(sendSocket_, datagram); };
    reassembler_.emplace(setup_, SystemClock(), send, batchSize_ * workers_.size());
  } catch (const std::bad_alloc&) {
    LOG_ERROR("initbasket", "out of memory, size = %u", setup_.maxnum() * setup_.gsize() * kBaskets);
    status_ = E_OUTOFMEMORY;
    return;
  }

  for (size_t stream = 0; stream < workers_.size(); ++stream) {
    workers_[stream].gate.Reset();
    if (workers_[stream].thread.Start("orvex stream", [this, stream] { loopsock(stream); })) continue;
    status_ = E_OUTOFMEMORY;
    return;
  }
  LOG_DEBUG("loop", "send start pkt, %u", static_cast<unsigned>(startDatagram_.size()));
  SendStart();
}

void GSock::SizeReceiveBuffers() {
  constexpr int kAssumedMbps = 10000;
  const int mebibytes = ReceiveBufferMebibytes(setup_.camera, setup_.adapter.speed);
  LOG_DEBUG("rsock", "recvBufSize = %dM", mebibytes);

  int granted = mebibytes * kMebibyte;
  for (UdpSocket& socket : receiveSockets_) granted = std::min(granted, socket.SetReceiveBuffer(mebibytes * kMebibyte));
  if (granted < 0) {
    LOG_ERROR("rsock", "errno = %u", static_cast<unsigned>(LastSocketError()));
  } else if (granted < mebibytes * kMebibyte) {
    LOG_DEBUG("rsock", "the system grants only %dK", granted / 1024);
  }

  // Being woken for every packet costs several times as much as receiving it. A nap may fill a quarter of the buffer.
  if (batchSize_ == 1 || granted < 0) return;
  const int bitsPerUs = setup_.adapter.speed > 0 ? setup_.adapter.speed : kAssumedMbps;
  nap_ = std::min(std::chrono::microseconds(int64_t{granted} / 4 * 8 / bitsPerUs), kLongestNap);
}

void GSock::Stop() {
  if (!reassembler_) return;
  LOG_DEBUG("~GEng", "%s", setup_.camera.sid.c_str());
  for (Worker& worker : workers_) worker.gate.Shutdown();
  for (Worker& worker : workers_) worker.thread.Join();

  LOG_DEBUG("loop", "send stop pkt");
  socksend(receiveSockets_.front(), EncodeStop(setup_.session));
  reassembler_->DropAll();
  reassembler_.reset();
  logstat();
}

void GSock::loopsock(size_t stream) {
  LOG_DEBUG("loopsock", "%u, <--", static_cast<unsigned>(stream));
  const UdpSocket& socket = receiveSockets_[stream];
  const size_t capacity = setup_.hsize() + setup_.dsize;
  Batch batch;
  {
    const std::lock_guard lock(mutex_);
    std::generate_n(batch.buffers.begin(), batchSize_, [this] { return reassembler_->TakeBuffer(); });
  }

  ThreadPriority priority = ThreadPriority::Normal;
  uint64_t calls = 0;
  uint64_t packets = 0;
  while (workers_[stream].gate.Pass()) {
    if (priority != priority_) SetCurrentThreadPriority(priority = priority_);
    if (Fatal() != FatalReason::None) {
      SystemClock().Sleep(kPollTime);
      continue;
    }

    batch.count = socket.ReceiveBatch(std::span(batch.buffers).first(batchSize_), capacity, batch.lengths);
    if (const int error = LastSocketError(); batch.count < 0 && ClassifySocketError(error) == SocketFault::Other) {
      LOG_ERROR("errpkt", "errno = %u", static_cast<unsigned>(error));
      Fail(FatalReason::Receive);
    }
    ++calls;
    packets += std::max(batch.count, 0);

    const bool gathering = Serve(stream, batch);
    if (batch.count < static_cast<int>(batchSize_)) Pause(stream, gathering && batch.count > 0);
  }
  LOG_DEBUG("loopsock", "%u, -->, recvnum = %llu, recvpkt = %llu, %.2f", static_cast<unsigned>(stream), ull{calls},
            ull{packets}, static_cast<double>(packets) / static_cast<double>(std::max<uint64_t>(calls, 1)));
}

void GSock::Pause(size_t stream, bool gathering) {
  if (gathering && nap_ > 0us) return SystemClock().Sleep(nap_);

  UdpSocket::Watch watch{&receiveSockets_[stream]};
  if (UdpSocket::Wait({&watch, 1}, kPollTime) || stream != 0 || Counters().recv != 0) return;
  LOG_DEBUG("nopkt", "send start pkt, %u", static_cast<unsigned>(startDatagram_.size()));
  SendStart();
}

bool GSock::Serve(size_t stream, Batch& batch) {
  const std::lock_guard lock(mutex_);
  Reassembler& reassembler = *reassembler_;
  reassembler.SetWaitPercent(waitPercent_);
  reassembler.SetPaused(paused_);
  if (countsLosses_) reassembler.CountLosses();
  if (flushRequested_.exchange(false)) {
    LOG_DEBUG("loopsock", "flush");
    reassembler.Flush();
  } else if (buffersFreed_.exchange(false)) {
    reassembler.update_ackfno();
  }

  for (int i = 0; i < batch.count; ++i) {
    if (batch.lengths[i] == UdpSocket::kOversized) {
      OnOversized();
    } else if (loss_.Drops() || block_.Drops(SystemClock())) {
      reassembler.OnDiscarded();
    } else if (reassembler.OnDatagram(batch.buffers[i], batch.lengths[i], stream == 0)) {
      batch.buffers[i] = reassembler.TakeBuffer();
    }
  }

  const std::lock_guard countersLock(countersMutex_);
  counters_ = reassembler.counters();
  return reassembler.IsGathering();
}

/// A stray datagram is no reason to end a stream; a camera that keeps sending larger packets than agreed is.
void GSock::OnOversized() {
  constexpr uint64_t kSample = 100;
  const uint64_t received = reassembler_->counters().recv;
  const uint64_t all = received + ++oversized_;
  const bool hopeless = all > kSample && oversized_ * 100 / all > 10;
  LOG_IF(HasPrivateFlag(hopeless ? PrivateFlag::kErrorLines : PrivateFlag::kDebugLines) &&
             (hopeless || oversized_ % kSample == 1),
         "errpkt", "maybe jumbo frame, emsgsize = %llu, packet = %llu", ull{oversized_}, ull{received});
  if (hopeless) Fail(setup_.dsize > kStandardPayload ? FatalReason::Oversized : FatalReason::Receive);
}

HRESULT GSock::cycle(std::span<FrontBuffer* const> /*frames*/) {
  buffersFreed_ = true;
  return S_OK;
}

void GSock::put(EngineSetting setting, uint32_t value) {
  LogSetting(setting, value);
  switch (setting) {
    case EngineSetting::WaitPercent: waitPercent_ = value; break;
    case EngineSetting::Flush: flushRequested_ = true; break;
    case EngineSetting::Pause: paused_ = value != 0; break;
    case EngineSetting::ThreadPriority: priority_ = static_cast<ThreadPriority>(value); break;
    default: break;
  }
}

Reassembler::Counters GSock::Counters() const {
  const std::lock_guard lock(countersMutex_);
  return counters_;
}

StreamStatistics GSock::getstat() { return Counters(); }

void GSock::logstat() {
  const Reassembler::Counters c = Counters();
  LOG_DEBUG("logstat",
            "%s, totalframe = %u, dropbasket = %u, recv = %llu, backwardlost = %llu, forwardlost = %llu, "
            "pct100lost = %u, catchup = %u, ack = %u, drop = %u, discard = %u, duplicated = %llu, beind = %llu, "
            "overflow = %llu",
            IpText(setup_.camera.address).c_str(), c.totalframe, c.dropbasket, ull{c.recv}, ull{c.backwardlost},
            ull{c.forwardlost}, c.pct100lost, c.catchup, c.ack, c.drop, c.discard, ull{c.duplicated}, ull{c.beind},
            ull{c.overflow});
}

uint32_t GSock::ackcount() {
  countsLosses_ = true;
  return Counters().ack;
}

bool GSock::interrupt_grab(bool enter) {
  if (std::ranges::any_of(workers_, [](const Worker& worker) { return worker.thread.IsCurrent(); })) {
    LOG_DEBUG("interrupt_grab", "ignore, wrong thread");
    return false;
  }
  if (!enter) {
    LOG_DEBUG("interrupt_grab", "leave");
    for (Worker& worker : workers_) worker.gate.Release();
    return true;
  }
  LOG_DEBUG("interrupt_grab", "<--, enter");
  for (Worker& worker : workers_) worker.gate.Request();
  for (Worker& worker : workers_) worker.gate.WaitParked();
  LOG_DEBUG("interrupt_grab", "-->, enter");
  return true;
}

}  // namespace orvex::gige
