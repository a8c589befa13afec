/*
 * Keeps one command in flight and the others in order behind it. Post queues an entry and wakes
 * the serving thread, whose Tick sends it and later repeats it or gives it up; a matching reply
 * finishes it and starts the next at once. Await sleeps on a condition variable until the entry
 * has an outcome or its time is over. One mutex guards the queue, the current entry and the
 * limits, and the private helpers expect it to be held.
 */
#include "sdk/gige/channel/command_queue.h"

#include <algorithm>
#include <thread>

#include "sdk/base/options.h"

namespace orvex::gige {

// Shared by the waiter and the queue, so it outlives whichever lets go first. The limits are fixed
// when it is posted.
struct GQueue::Entry {
  GCmd command;
  bool waited = false;
  uint32_t timeoutMs = 0;  ///< Of each try.
  uint32_t tryLimit = 0;
  uint32_t tries = 0;
  uint64_t firstSentMs = 0;
  uint64_t lastSentMs = 0;
  std::optional<GRes> outcome;
};

namespace {

/// What a waiter allows for the queue's own thread.
constexpr uint32_t kGraceMs = 15;

/// The parameters of which only the newest value matters.
constexpr uint32_t kCoalesced[] = {9,  10, 11, 12, 15, 18, 19, 20, 21, 22, 23, 24,   25,   26,   27,   32,  33, 38,
                                   43, 44, 45, 46, 47, 48, 49, 50, 53, 54, 55, 56,   60,   63,   67,   71,  72, 81,
                                   83, 85, 86, 88, 89, 90, 91, 93, 94, 95, 96, 4112, 4113, 4124, 4125, 4126};

// Four tries of 15 ms give 4 * 15 + 15 = 75 ms.
uint32_t WaitMs(const GQueue::Entry& entry) { return entry.tryLimit * entry.timeoutMs + kGraceMs; }

}  // namespace

GQueue::GQueue(const Clock& clock, bool wired, Sender send, std::function<void()> wake)
    : clock_(clock),
      send_(std::move(send)),
      wake_(std::move(wake)),
      timeoutMs_(wired ? 15 : 30),
      retryLimit_(wired ? 4 : 8) {
  // Option values up to 4 ms, and a retry count of 0 or 1, leave the defaults for the kind of link
  // in place.
  if (const uint16_t timeout = LiveOption(&SdkOptions::gvcpTimeout); timeout > 4) timeoutMs_ = timeout;
  if (const uint16_t retry = LiveOption(&SdkOptions::gvcpRetry); retry > 1) retryLimit_ = retry;
}

GQueue::Ticket GQueue::Post(GCmd command, bool waited) {
  Ticket ticket = std::make_shared<Entry>(Entry{std::move(command), waited});
  GCmd& posted = ticket->command;
  const uint32_t patience = IsLenient() ? 2 : 1;
  {
    const std::lock_guard lock(mutex_);
    // The binary search needs kCoalesced in ascending order. Only neighbours at the back are
    // replaced, which keeps the order between parameters: after A=1, B=1, posting A=2 leaves all
    // three, but after A=1 alone it leaves just A=2.
    if (posted.type == Type::Put && std::ranges::binary_search(kCoalesced, IdOf(posted.para))) {
      while (!queue_.empty() && queue_.back()->command.para == posted.para && !queue_.back()->waited) queue_.pop_back();
    }
    // Numbered under the lock, so sequence numbers rise in queue order.
    posted.sequence = ++sequence_;
    // With 15 ms, 100 extra and a lenient patience of 2, each try gets 230 ms, and the number of
    // tries doubles as well.
    ticket->timeoutMs = (timeoutMs_ + posted.extraMs) * patience;
    ticket->tryLimit = retryLimit_ * patience;
    queue_.push_back(ticket);
  }

  const bool isGet = posted.type == Type::Get;
  LOG_VERBOSE(isGet ? "get" : "put",
              "seq = 0x%08x, para = 0x%08x, val = [%d, %d], timeout = %u, retry = %u, %s = %hu, waittime = %u",
              posted.sequence, IdOf(posted.para), static_cast<int>(posted.value[0]), static_cast<int>(posted.value[1]),
              ticket->timeoutMs, ticket->tryLimit, isGet ? "resend" : "sendtime", posted.copies, WaitMs(*ticket));
  // Called after the lock is released, so a wake that leads straight to Tick does not block on it.
  wake_();
  return ticket;
}

GRes GQueue::Await(const Ticket& ticket) {
  std::unique_lock lock(mutex_);
  finished_.wait_for(lock, std::chrono::milliseconds(WaitMs(*ticket)), [&] { return ticket->outcome.has_value(); });
  // Nobody reads the outcome any more. An entry still in flight is then given up at its next
  // timeout instead of being repeated, and one still queued may give way to a newer value.
  ticket->waited = false;
  return ticket->outcome.value_or(GRes{RPC_E_TIMEOUT});
}

void GQueue::Flush() {
  const std::lock_guard lock(mutex_);
  // The command in flight is left alone; it ends by reply or timeout.
  for (const Ticket& ticket : std::exchange(queue_, {})) Finish(*ticket, RPC_E_TIMEOUT);
}

void GQueue::Tick() {
  const std::lock_guard lock(mutex_);
  if (!current_) return StartNext();

  Entry& entry = *current_;
  const uint64_t now = clock_.NowMs();
  if (now - entry.lastSentMs < entry.timeoutMs) return;

  const auto delta = static_cast<unsigned>(now - entry.firstSentMs);
  // With 4 tries of 15 ms the command goes out at 0, 15, 30 and 45 ms and is given up at 60,
  // before the waiter's 75 ms end. A command without a waiter is sent once but holds its place
  // until a reply or that first timeout.
  if (entry.waited && ++entry.tries < entry.tryLimit) {
    LOG_DEBUG("timeout", "retry = %u, seq = 0x%08x, para = 0x%08x, delta = %u", entry.tries, entry.command.sequence,
              IdOf(entry.command.para), delta);
    Send();
  } else {
    LOG_ERROR("timeout", "give up, seq = 0x%08x, para = 0x%08x, delta = %u", entry.command.sequence,
              IdOf(entry.command.para), delta);
    FinishCurrent(RPC_E_TIMEOUT);
  }
}

bool GQueue::OnReply(const Message& reply) {
  const std::lock_guard lock(mutex_);
  // A late answer to an earlier command has another number and must not finish this one.
  if (!current_ || current_->command.sequence != reply.sequence) return false;

  LOG_DEBUG("res", "seq = 0x%08x, para = 0x%08x, delta = %u, length = %d", reply.sequence, reply.code,
            static_cast<unsigned>(clock_.NowMs() - current_->firstSentMs), static_cast<int>(reply.data.size()));
  FinishCurrent(reply.result, reply.data.first(std::min<size_t>(reply.data.size(), current_->command.replyLimit)));
  return true;
}

void GQueue::OnSessionReply(Type type, ByteSpan status) {
  const std::lock_guard lock(mutex_);
  if (current_ && current_->command.para == (type == Type::Open ? Para::Open : Para::Close))
    FinishCurrent(S_OK, status);
}

uint16_t GQueue::TimeoutMs() const {
  const std::lock_guard lock(mutex_);
  return timeoutMs_;
}

uint16_t GQueue::RetryLimit() const {
  const std::lock_guard lock(mutex_);
  return retryLimit_;
}

void GQueue::SetTimeoutMs(uint16_t milliseconds) {
  LOG_DEBUG("req", "gvcptimeout = %hu", milliseconds);
  const std::lock_guard lock(mutex_);
  timeoutMs_ = milliseconds;
}

void GQueue::SetRetryLimit(uint16_t tries) {
  LOG_DEBUG("req", "gvcpretry = %hu", tries);
  const std::lock_guard lock(mutex_);
  retryLimit_ = tries;
}

void GQueue::StartNext() {
  if (queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  current_->firstSentMs = clock_.NowMs();
  Send();
}

void GQueue::Send() {
  const GCmd& command = current_->command;
  LOG_VERBOSE("req", "seq = 0x%08x, para = 0x%08x, retry = %u", command.sequence, IdOf(command.para), current_->tries);
  // Taken once per try, so all copies share one timeout.
  current_->lastSentMs = clock_.NowMs();
  for (int copy = 0; copy < command.copies; ++copy) {
    if (copy > 0) std::this_thread::yield();
    send_(command);
  }
}

void GQueue::Finish(Entry& entry, HRESULT result, ByteSpan data) {
  if (!entry.waited) return;
  if (FAILED(result)) LOG_ERROR("gres_res", "result = 0x%08x", result);
  // Other success codes are flattened to S_OK.
  entry.outcome = GRes{FAILED(result) ? result : S_OK, {data.begin(), data.end()}};
  // Waiters for different tickets share this condition, so all must wake and check their own.
  finished_.notify_all();
}

void GQueue::FinishCurrent(HRESULT result, ByteSpan data) {
  // The exchange empties current_ before the next command moves in, while the temporary keeps the
  // entry alive during Finish.
  Finish(*std::exchange(current_, nullptr), result, data);
  StartNext();
}

}  // namespace orvex::gige
