#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "app/command_line.h"
#include "platform/console.h"
#include "polymill/polymill.h"

namespace {

int run(std::span<const char* const> arguments) {
  // The console writer gathers the trace into large blocks of its own.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // A console that goes away (`| head`) ends the trace, not the conversion.
  polymill::platform::reportFailedWritesInsteadOfSignals();
  const int status = polymill::run(arguments.empty() ? arguments : arguments.subspan(1), stdout);
  // A trace whose file fails to close (a write a network file system delayed) was not written whole either.
  if (std::fclose(stdout) != 0 && status == 0 && !polymill::platform::readerWentAway(errno)) {
    std::fprintf(stderr, "polymill: the trace could not be written: %s\n", std::strerror(errno));
    return -1;
  }
  return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return polymill::runWithArguments(argc, argv, run); }
#else
int main(int argc, char** argv) { return polymill::runWithArguments(argc, argv, run); }
#endif
