#include "api/last_error.h"

#include "polymill/polymill.h"

namespace polymill {

namespace {

// Static texts only, so that noting a failure never needs memory.
thread_local const char* lastError = "";

}  // namespace

void setLastError(const char* reason) { lastError = reason; }

}  // namespace polymill

const char* polymill_last_error(void) { return polymill::lastError; }
