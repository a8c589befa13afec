#include "dshow/worker.h"

namespace orvex::dshow {

Worker::Worker() : commandEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Worker::~Worker() {
  Join();
  CloseHandle(commandEvent_);
}

HRESULT Worker::Start(std::function<HRESULT()> create, std::function<void()> loop, std::function<void()> destroy) {
  if (thread_.joinable()) return E_UNEXPECTED;
  {
    std::lock_guard lock(mutex_);
    pending_.reset();
    reply_.reset();
    ended_ = false;
  }
  std::promise<HRESULT> created;
  std::future<HRESULT> result = created.get_future();
  thread_ =
      std::thread([this, &created, create = std::move(create), loop = std::move(loop), destroy = std::move(destroy)] {
        const HRESULT hr = create();
        created.set_value(hr);
        if (SUCCEEDED(hr)) loop();
        destroy();
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
      });
  const HRESULT hr = result.get();
  if (FAILED(hr)) Join();
  return hr;
}

HRESULT Worker::Send(Command command) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable() || ended_) return E_FAIL;
  changed_.wait(lock, [this] { return !pending_ || ended_; });
  if (ended_) return E_FAIL;
  pending_ = command;
  reply_.reset();
  SetEvent(commandEvent_);
  changed_.notify_all();
  changed_.wait(lock, [this] { return reply_.has_value() || ended_; });
  const HRESULT result = reply_.value_or(E_FAIL);
  reply_.reset();
  changed_.notify_all();
  return result;
}

void Worker::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::optional<Command> Worker::Peek() {
  std::lock_guard lock(mutex_);
  return pending_;
}

void Worker::WaitForCommand() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_.has_value(); });
}

void Worker::Reply(HRESULT result) {
  std::lock_guard lock(mutex_);
  pending_.reset();
  ResetEvent(commandEvent_);
  reply_ = result;
  changed_.notify_all();
}

}  // namespace orvex::dshow
