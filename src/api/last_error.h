#pragma once

#include <exception>
#include <new>

namespace polymill {

// Notes why a call of the C API failed, for polymill_last_error on this thread.
void setLastError(const char* reason);

// Runs `call`, which gives what the C API call gives, so that nothing is thrown
// across the API: memory that cannot be had, or anything else thrown, gives
// `failed` with the reason noted.
template <typename Value, typename Call>
Value withoutThrowing(Value failed, Call call) noexcept {
#ifdef __cpp_exceptions
  try {
    return call();
  } catch (const std::bad_alloc&) {
    setLastError("not enough memory");
  } catch (...) {
    setLastError("a writer of the trace threw an exception");
  }
  return failed;
#else
  (void)failed;
  return call();
#endif
}

}  // namespace polymill
