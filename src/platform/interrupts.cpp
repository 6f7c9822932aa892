#include "platform/interrupts.h"

#include <array>
#include <csignal>
#include <cstdlib>

namespace polymill::platform {

namespace {

void (*g_cancel)(void*) = nullptr;
void* g_context = nullptr;
volatile std::sig_atomic_t g_received = 0;

// The first interrupt cancels; a second ends the process at once, as one
// did before: a run waiting for a pipe's next bytes sees its cancel only
// once they come.
[[maybe_unused]] void onInterrupt(int signal) {
  std::signal(signal, SIG_DFL);
  g_received = signal;
  g_cancel(g_context);
}

}  // namespace

#ifdef __wasi__

void cancelOnInterrupt(void (*)(void*), void*) {}

#else

// Windows delivers Ctrl-C and Ctrl-Break as SIGINT and SIGBREAK; POSIX
// systems SIGINT, SIGTERM and SIGHUP.
void cancelOnInterrupt(void (*cancel)(void*), void* context) {
  constexpr std::array<int, 3> kInterrupts = {SIGINT, SIGTERM,
#ifdef _WIN32
                                              SIGBREAK
#else
                                              SIGHUP
#endif
  };
  if (cancel == nullptr) {
    for (const int signal : kInterrupts) {
      std::signal(signal, SIG_DFL);  // first, so that no handler runs on what is cleared
    }
  }
  g_cancel = cancel;
  g_context = context;
  if (cancel != nullptr) {
    for (const int signal : kInterrupts) {
      std::signal(signal, onInterrupt);
    }
  }
}

#endif

int interruptReceived() { return g_received; }

void endAsInterrupted(int signal) {
#ifndef __wasi__
  std::signal(signal, SIG_DFL);
  std::raise(signal);
#endif
  std::_Exit(128 + signal);  // where the default action did not end it
}

}  // namespace polymill::platform
