/*
 * Carries one camera's session from open to close on top of the command queue. Blocking calls
 * stamp a command with the session id, post it and wait, while the socket thread drives tick and
 * onread, which send, repeat and finish those commands. Datagrams are sorted into session replies,
 * events, notifications and ordinary replies; values that the camera reports by itself are kept in
 * a map for later reads. mutex_ guards the callback and that map, and is held neither while
 * waiting for the camera nor while a callback runs.
 */
#include "sdk/gige/channel/command_channel.h"

#include <algorithm>

#include "sdk/base/options.h"

namespace orvex::gige {
namespace {

constexpr uint64_t kKeepAliveMs = 500;
constexpr uint8_t kBusyStatus = 'B';
// Reads of these are answered from notified_, and Remember stores no others, so a parameter added
// here is no longer fetched by GetCached.
constexpr Para kNotified[] = {Para::Power, Para::Temperature,  Para::ChamberHT,
                              Para::EnvHT, Para::SpareReading, Para::TecVoltage};

bool IsNotified(Para para) { return std::ranges::count(kNotified, para) > 0; }

}  // namespace

// The queue calls SendCommand with its own lock held, so nothing on that path may call back into
// queue_.
CommandChannel::CommandChannel(const Clock& clock, std::string sid, bool wired, Sender send, std::function<void()> wake)
    : clock_(clock),
      sid_(std::move(sid)),
      send_(std::move(send)),
      queue_(
          clock, wired, [this](const GCmd& command) { SendCommand(command); }, std::move(wake)) {}

HRESULT CommandChannel::open(const std::function<uint8_t()>& newSession, EventCallback onEvent) {
  {
    // Test and assignment share one lock, so of two threads that open at once one gets E_BUSY. The
    // lock ends before the handshake, because the socket thread needs mutex_ in Remember and
    // Raise.
    const std::lock_guard lock(mutex_);
    if (session_ != 0) {
      LOG_ERROR("open", "busy, sid = %hhu, %s", Session(), sid_.c_str());
      return E_BUSY;
    }
    // The id is set before the handshake since get stamps session_ on the open command itself.
    session_ = newSession();
  }
  LOG_DEBUG("open", "sid = %hhu, %s", Session(), sid_.c_str());

  // A camera may count its events afresh in each session.
  lastEvent_ = 0;
  if (const HRESULT result = Handshake(); FAILED(result)) {
    // Without this reset the next open would report E_BUSY.
    session_ = 0;
    return result;
  }
  LOG_DEBUG("open", "ok, sid = %hhu, %s", Session(), sid_.c_str());
  {
    // Until the callback is stored, Raise finds none, so events that arrive during the handshake
    // are acknowledged and dropped.
    const std::lock_guard lock(mutex_);
    onEvent_ = std::move(onEvent);
  }
  raising_.Reopen();
  // Set before established_, which tick tests first; a time left from an earlier session would
  // trigger a keep-alive at once.
  keptAliveMs_ = clock_.NowMs();
  established_ = true;
  // Its outcome does not affect open: a camera that fails to answer merely gets single triggers.
  AskForCommandSequence();
  return S_OK;
}

HRESULT CommandChannel::Handshake() {
  const GRes reply = get({.para = Para::Open, .replyLimit = 1});
  // A refusal comes either as a result code or as a successful reply whose first byte is the busy
  // status. Both become E_BUSY.
  if (reply.result == E_BUSY || (!reply.data.empty() && reply.data[0] == kBusyStatus)) {
    LOG_ERROR("open", "busy, sid = %s", sid_.c_str());
    return E_BUSY;
  }
  if (FAILED(reply.result)) LOG_ERROR("open", "err, hr = 0x%08x, sid = %s", reply.result, sid_.c_str());
  return reply.result;
}

void CommandChannel::AskForCommandSequence() {
  if (!askedForRepeats_) {
    const GRes reply = get({.para = Para::CommandSequence, .replyLimit = 1});
    // A timeout counts as an answer, so a silent camera costs the full wait once and not at each
    // open. After any other failure the next open asks again.
    askedForRepeats_ = SUCCEEDED(reply.result) || reply.result == RPC_E_TIMEOUT;
    ignoresRepeats_ = SUCCEEDED(reply.result) && !reply.data.empty() && reply.data[0] != 0;
  }
  LOG_DEBUG("open", "cmdseq = %d, sid = %s", ignoresRepeats_.load(), sid_.c_str());
}

void CommandChannel::close() {
  LOG_DEBUG("close", "sid = %hhu, %s", Session(), sid_.c_str());
  // The exchange lets one caller through, so a second close, or one without a session, sends
  // nothing. It also stops the keep-alives.
  if (!established_.exchange(false)) return;
  // Emptying the queue first keeps the close command from waiting behind a backlog.
  queue_.Flush();
  put(GCmd{Para::Close});

  // An event callback that closes its camera would wait for itself.
  if (raisingThread_ != std::this_thread::get_id()) raising_.Drain();
  // The session is cleared even if the camera never answered the close, so the channel can be
  // opened again.
  const std::lock_guard lock(mutex_);
  onEvent_ = nullptr;
  session_ = 0;
}

HRESULT CommandChannel::put(GCmd command, bool waited) {
  if (!FitsDatagram(command)) return E_INVALIDARG;
  command.session = session_;
  // A trigger cannot wait for a retry, so it is sent several times over where that does no harm.
  if (command.para == Para::Trigger && ignoresRepeats_) {
    // With the option at 3 the trigger goes out three times under one sequence number; 0 still
    // sends it once.
    command.copies = std::max<uint16_t>(Options().gvcpResendTrigger, 1);
  }
  const GQueue::Ticket ticket = queue_.Post(std::move(command), waited);
  return waited ? queue_.Await(ticket).result : S_OK;
}

HRESULT CommandChannel::WriteBlock(Para para, ByteSpan data, uint16_t extraMs) {
  if (data.size() <= kBlockBytes) return put({.para = para, .data = {data.begin(), data.end()}, .extraMs = extraMs});

  // Rounds up: one byte more than kBlockBytes makes two chunks, the second of one byte. The chunk
  // count may not exceed 255.
  const auto chunks = static_cast<uint32_t>((data.size() + kBlockBytes - 1) / kBlockBytes);
  if (chunks > UINT8_MAX) return E_INVALIDARG;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    const ByteSpan rest = data.subspan(chunk * kBlockBytes);
    Bytes piece(rest.begin(), rest.begin() + std::min(rest.size(), kBlockBytes));
    // As the chunks are not waited for, a failure here means that a piece was refused before
    // queueing, not that the camera rejected it.
    RETURN_IF_FAILED(
        put({.para = para, .value = {chunk, chunks}, .data = std::move(piece), .extraMs = extraMs}, false));
  }
  return S_OK;
}

GRes CommandChannel::get(GCmd command) {
  command.type = Type::Get;
  command.session = session_;
  const GRes reply = queue_.Await(queue_.Post(command, true));
  if (FAILED(reply.result)) return {reply.result};
  const ByteSpan content = ReplyContent(command, reply.data);
  return {S_OK, {content.begin(), content.end()}};
}

HRESULT CommandChannel::GetWord(Para para, uint32_t argument, uint32_t& value) {
  const GRes reply = get({.para = para, .value = {argument}, .replyLimit = sizeof value});
  RETURN_IF_FAILED(reply.result);
  // The reply was cut to four bytes at most, so only a short one needs catching. Bytes 10 27 00 00
  // give 10000.
  if (reply.data.size() < sizeof value) return E_INVALIDARG;
  value = LoadLe<uint32_t>(reply.data.data());
  return S_OK;
}

HRESULT CommandChannel::GetCached(Para para, uint32_t& value) {
  if (!IsNotified(para)) return GetWord(para, 0, value);
  const std::lock_guard lock(mutex_);
  const auto found = notified_.find(para);
  if (found == notified_.end()) return E_INVALIDARG;
  value = found->second;
  return S_OK;
}

void CommandChannel::tick() {
  // With the last keep-alive at 1000 ms, a tick at 1500 sends none and one at 1501 does.
  if (established_ && clock_.NowMs() > keptAliveMs_ + kKeepAliveMs) {
    keptAliveMs_ = clock_.NowMs();
    for (const Route route : {Route::Unicast, Route::Broadcast}) send_(EncodeKeepAlive(session_), route);
  }
  queue_.Tick();
}

void CommandChannel::SendCommand(const GCmd& command) {
  if (command.para == Para::Open) LOG_DEBUG("req", "open, sid = %s", sid_.c_str());
  if (command.para == Para::Close) LOG_DEBUG("req", "close, sid = %s", sid_.c_str());
  // Once it has a session, a camera tells its commands from those of others by the session id.
  send_(EncodeCommand(command), command.para == Para::Open ? Route::Unicast : Route::Broadcast);
}

void CommandChannel::onread(ByteSpan datagram) {
  // Session replies are taken out first, since the queue matches them by type and not as decoded
  // messages.
  if (const std::optional<Type> type = TypeOf(datagram); type == Type::Open || type == Type::Close) {
    LOG_DEBUG("onread", "%s res, sid = %s", type == Type::Open ? "open" : "close", sid_.c_str());
    return queue_.OnSessionReply(*type, datagram.subspan(kHeaderBytes));
  }

  const std::optional<Message> message = DecodeMessage(datagram);
  if (!message) return;
  const bool carriesValue = message->data.size() >= sizeof(Words);
  switch (message->type) {
    case Type::Event: OnEvent(*message); break;
    case Type::Notification:
      if (!carriesValue) break;
      send_(EncodeAcknowledgement(*message, session_), Route::Unicast);
      Remember(*message);
      break;
    default:
      // OnReply is true for the current command alone, so a late reply to one already given up
      // cannot overwrite a newer value.
      if (queue_.OnReply(*message) && carriesValue && SUCCEEDED(message->result)) Remember(*message);
  }
}

void CommandChannel::OnEvent(const Message& event) {
  // Acknowledged before the sequence check, so that a repeat whose first acknowledgement was lost
  // is confirmed again. With lastEvent_ at 7, a second 7 is acknowledged but not raised; after 9,
  // a late 8 is dropped too.
  send_(EncodeAcknowledgement(event, session_), Route::Unicast);
  if (event.sequence <= lastEvent_) {
    LOG_DEBUG("onread", "evt seq lag, sid = %s, seq = 0x%08x (<= 0x%08x), evt = 0x%x", sid_.c_str(), event.sequence,
              lastEvent_.load(), event.code);
    return;
  }
  LOG_DEBUG("onread", "evt, sid = %s, seq = 0x%08x, evt = 0x%x", sid_.c_str(), event.sequence, event.code);
  lastEvent_ = event.sequence;
  Raise(event.code, event.data);
}

void CommandChannel::Remember(const Message& notification) {
  const auto para = static_cast<Para>(notification.code);
  const std::lock_guard lock(mutex_);
  if (IsNotified(para)) notified_[para] = LoadLe<uint32_t>(notification.data.data());
}

void CommandChannel::Raise(uint32_t event, ByteSpan data) {
  // The visit spans the whole call, which is what close drains. The lock covers just the copy, so
  // the callback may use functions that take mutex_.
  const InflightCounter::Visit visit(raising_);
  EventCallback callback;
  if (const std::lock_guard lock(mutex_); visit) callback = onEvent_;
  if (!callback) return;
  raisingThread_ = std::this_thread::get_id();
  callback(event, data);
  // Cleared so that a later close on this thread drains again instead of taking itself for the
  // callback.
  raisingThread_ = std::thread::id();
}

}  // namespace orvex::gige
