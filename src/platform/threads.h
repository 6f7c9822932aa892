#pragma once

// A second thread for work that can go on beside a run's own: how many
// processors the process may use, a thread to start and join, and a count
// by which the two take turns.

#include <atomic>
#include <cstdint>
#include <memory>
#ifndef __wasi__
#include <condition_variable>
#include <mutex>
#endif

namespace polymill::platform {

// The processors this process may run on now: those its affinity allows
// (`taskset`, a container's cpuset, a job object), at least one. One in
// WebAssembly, whose module runs on its caller's thread alone.
unsigned processorsAvailable();

// A thread that runs one task. The task must end by itself: the thread is
// joined when it is let go.
class HelperThread {
 public:
  HelperThread();
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Runs task(context) on a thread of its own; false, with nothing started,
  // where the system gives no thread.
  bool start(void (*task)(void*), void* context);
  // Waits for the task to end; nothing when none was started.
  void join();

 private:
  struct Thread;
  std::unique_ptr<Thread> thread_;
};

// A count that one thread raises and another reads or waits on. A raise
// publishes what its thread wrote before it to the thread that sees the new
// count. (A module has one thread: nothing ever waits there.)
class TurnCount {
 public:
  std::uint32_t value() const { return value_.load(std::memory_order_acquire); }
  void raise();
  // Waits while the count is `seen`, and gives the count it became.
  std::uint32_t waitPast(std::uint32_t seen);

 private:
  std::atomic<std::uint32_t> value_{0};
#ifndef __wasi__
  // Not std::atomic's wait, which some C++ runtimes of Windows never wake.
  std::mutex mutex_;
  std::condition_variable raised_;
#endif
};

}  // namespace polymill::platform
