#pragma once

// The console the trace goes to: whether a person watches it, and what
// happens when it goes away.

#include <cstdio>

namespace polymill::platform {

// True when the stream is an interactive terminal (a console on Windows).
bool isTerminal(std::FILE* stream);

// True when the stream is the null device, which discards what it is given:
// /dev/null (a character device of its device number), or NUL on Windows.
// A tool that knows its output goes nowhere need not make it.
bool isNullDevice(std::FILE* stream);

// Whether a failed write's error number says that the reader went away (a
// closed pipe, a closed console), which ends the output without being a
// failure of its own.
bool readerWentAway(int error);

// Makes writes to a closed pipe or past the file-size limit fail like any
// other write, instead of ending the process by a signal.
void reportFailedWritesInsteadOfSignals();

}  // namespace polymill::platform
