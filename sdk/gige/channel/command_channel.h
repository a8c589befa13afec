#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "sdk/device/inflight_counter.h"
#include "sdk/gige/channel/command_queue.h"

namespace orvex::gige {

/// The conversation with one camera: its session, its parameters, and its events and notifications. It owns no socket
/// and no thread. Gets, puts, `open` and `close` block, so they must not run on the thread that calls `tick`.
class CommandChannel {
 public:
  enum class Route { Unicast, Broadcast };
  using Sender = std::function<void(ByteSpan datagram, Route route)>;
  using EventCallback = std::function<void(uint32_t event, ByteSpan data)>;

  /// `sid` names the camera in the log.
  CommandChannel(const Clock& clock, std::string sid, bool wired, Sender send, std::function<void()> wake);

  /// E_BUSY when this or another process has a session. `newSession` gives an id other than 0.
  HRESULT open(const std::function<uint8_t()>& newSession, EventCallback onEvent);
  /// Once this has returned, no event is raised.
  void close();
  /// 0 while closed.
  uint8_t Session() const { return session_; }

  HRESULT put(GCmd command, bool waited = true);
  HRESULT put(Para para, Words value) { return put(GCmd{para, value}); }
  /// Data of more than one block goes in numbered chunks, which are not waited for.
  HRESULT WriteBlock(Para para, ByteSpan data, uint16_t extraMs = 0);

  GRes get(GCmd command);
  /// E_INVALIDARG when the reply is too short.
  HRESULT GetWord(Para para, uint32_t argument, uint32_t& value);
  /// The same, except that values which the camera sends by itself are not asked for: E_INVALIDARG until one came.
  HRESULT GetCached(Para para, uint32_t& value);

  GQueue& queue() { return queue_; }

  // For the thread that serves the socket.
  void tick();
  /// A datagram from the camera's address.
  void onread(ByteSpan datagram);
  void Raise(uint32_t event, ByteSpan data = {});

 private:
  void SendCommand(const GCmd& command);
  HRESULT Handshake();
  void AskForCommandSequence();
  void OnEvent(const Message& event);
  void Remember(const Message& notification);

  const Clock& clock_;
  const std::string sid_;
  const Sender send_;
  GQueue queue_;

  std::atomic<uint8_t> session_ = 0;
  std::atomic<bool> established_ = false;
  std::atomic<uint64_t> keptAliveMs_ = 0;
  std::atomic<bool> ignoresRepeats_ = false;
  bool askedForRepeats_ = false;

  InflightCounter raising_;
  std::atomic<std::thread::id> raisingThread_;
  std::atomic<uint32_t> lastEvent_ = 0;

  std::mutex mutex_;
  EventCallback onEvent_;
  std::map<Para, uint32_t> notified_;
};

}  // namespace orvex::gige
