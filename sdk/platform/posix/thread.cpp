#include "sdk/platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/utf.h"

namespace orvex {

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void SetCurrentThreadName(const std::string& name) {
  // A thread names itself when it first runs, which may be in the middle of a stream: the name is cut on the stack.
  char field[16];
  CopyText(field, name);
  pthread_setname_np(pthread_self(), field);
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  if (priority > ThreadPriority::TimeCritical) return;
  sched_param parameters{};
  if (priority == ThreadPriority::TimeCritical) {
    parameters.sched_priority = sched_get_priority_max(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
    return;
  }
  int policy = SCHED_OTHER;
  if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0) return;
  if (policy == SCHED_RR) {
    parameters.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &parameters);
  }
  // Ordinary threads all have scheduling priority 0; what ranks them is the nice value, which is kept per thread.
  constexpr int kNicePerLevel = -5;
  setpriority(PRIO_PROCESS, CurrentThreadId(), kNicePerLevel * static_cast<int>(priority));
}

}  // namespace orvex
