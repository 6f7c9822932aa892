#pragma once

// A second thread for work that can go on beside a run's own: how many
// processors the process may use, and a thread to start and join.

#include <memory>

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

}  // namespace polymill::platform
