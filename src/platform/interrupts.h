#pragma once

// A command's interrupts: Ctrl-C, a service manager's SIGTERM, a terminal
// that hangs up. Turned into the cancel of its run, they let the run end as a
// cancelled run ends, removing any file of its own it had begun; the command
// then ends as the interrupt would have ended it.

namespace polymill::platform {

// From now on, an interrupt calls `cancel(context)` from the signal handler,
// which must therefore be async-signal-safe, and the next of its kind ends
// the process as before (a run waiting for a pipe's next bytes sees its
// cancel only when they come); with null, interrupts end the
// process again, as they did before. Nothing under WebAssembly, which has no
// signals.
void cancelOnInterrupt(void (*cancel)(void*), void* context);

// The interrupt that came since, or 0.
int interruptReceived();

// Ends the process as the interrupt `signal` ends it by default, so that its
// caller (a shell, a service manager) sees that it was interrupted.
[[noreturn]] void endAsInterrupted(int signal);

}  // namespace polymill::platform
