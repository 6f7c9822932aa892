#include "platform/threads.h"

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif
#ifndef __wasi__
#include <system_error>
#include <thread>
#include <utility>
#endif

namespace polymill::platform {

#ifdef __wasi__

unsigned processorsAvailable() { return 1; }

struct HelperThread::Thread {};

bool HelperThread::start(void (*)(void*), void*) { return false; }

void HelperThread::join() {}

void TurnCount::raise() { value_.fetch_add(1, std::memory_order_release); }

std::uint32_t TurnCount::waitPast(std::uint32_t) { return value(); }

#else

#if defined(_WIN32)
unsigned processorsAvailable() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
    return 1;
  }
  unsigned count = 0;
  for (; process != 0; process &= process - 1) {
    ++count;
  }
  return count;
}
#elif defined(__linux__)
// std::thread::hardware_concurrency counts the machine's processors, not those
// this process may use: under `taskset -c 0` a second thread would only take
// turns with the first.
unsigned processorsAvailable() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return 1;
  }
  const int count = CPU_COUNT(&allowed);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}
#else
unsigned processorsAvailable() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}
#endif

struct HelperThread::Thread {
  std::thread thread;
};

bool HelperThread::start(void (*task)(void*), void* context) {
  join();
  auto holder = std::make_unique<Thread>();  // first, so that a thread started is never let go unjoined
  try {
    holder->thread = std::thread(task, context);
  } catch (const std::system_error&) {
    return false;  // the system's limit of threads, or of memory for another stack
  }
  thread_ = std::move(holder);
  return true;
}

void HelperThread::join() {
  if (thread_ != nullptr && thread_->thread.joinable()) {
    thread_->thread.join();
  }
  thread_.reset();
}

void TurnCount::raise() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    value_.fetch_add(1, std::memory_order_release);
  }
  raised_.notify_all();
}

std::uint32_t TurnCount::waitPast(std::uint32_t seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  raised_.wait(lock, [&] { return value() != seen; });
  return value();
}

#endif

HelperThread::HelperThread() = default;

HelperThread::~HelperThread() { join(); }

}  // namespace polymill::platform
