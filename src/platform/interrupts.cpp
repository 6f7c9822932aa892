#include "platform/interrupts.h"

#include <cstdlib>

#ifndef __wasi__
#include <array>
#include <csignal>
#endif

namespace polymill::platform {

#ifdef __wasi__

// WebAssembly has no signals: nothing interrupts a module but its host.
void cancelOnInterrupt(void (*)(void*), void*) {}

int interruptReceived() { return 0; }

void endAsInterrupted(int signal) { std::_Exit(128 + signal); }

#else

namespace {

void (*g_cancel)(void*) = nullptr;
void* g_context = nullptr;
volatile std::sig_atomic_t g_received = 0;

// Windows delivers Ctrl-C and Ctrl-Break as SIGINT and SIGBREAK; POSIX
// systems SIGINT, SIGTERM and SIGHUP.
constexpr std::array<int, 3> kInterrupts = {SIGINT, SIGTERM,
#ifdef _WIN32
                                            SIGBREAK
#else
                                            SIGHUP
#endif
};

// The first interrupt cancels; a second ends the process at once, as one
// did before: a run waiting for a pipe's next bytes sees its cancel only
// once they come.
void onInterrupt(int signal) {
  std::signal(signal, SIG_DFL);
  g_received = signal;
  g_cancel(g_context);
}

}  // namespace

void cancelOnInterrupt(void (*cancel)(void*), void* context) {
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

int interruptReceived() { return g_received; }

void endAsInterrupted(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // where the default action did not end it
}

#endif

}  // namespace polymill::platform
