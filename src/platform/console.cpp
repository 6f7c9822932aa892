#include "platform/console.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#ifndef __wasi__
#include <csignal>
#endif
#endif

namespace polymill::platform {

#ifdef _WIN32

bool isTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

// NUL is a character device that is no console: a console answers GetConsoleMode.
bool isNullDevice(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) == 0;
}

// Windows raises no signal for either: the write fails.
void reportFailedWritesInsteadOfSignals() {}

#else

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

#ifdef __wasi__
// A module's host may put anything behind a descriptor: the output is made.
bool isNullDevice(std::FILE*) { return false; }
#else
bool isNullDevice(std::FILE* stream) {
  struct stat output {};
  struct stat null {};
  return fstat(fileno(stream), &output) == 0 && S_ISCHR(output.st_mode) && stat("/dev/null", &null) == 0 &&
         S_ISCHR(null.st_mode) && output.st_rdev == null.st_rdev;
}
#endif

#ifdef __wasi__
// WebAssembly raises no signals: a write that cannot be done fails.
void reportFailedWritesInsteadOfSignals() {}
#else
void reportFailedWritesInsteadOfSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}
#endif

#endif

// A closed pipe, or a console that was closed before the program started (`>&-`).
bool readerWentAway(int error) { return error == EPIPE || error == EBADF; }

}  // namespace polymill::platform
