// libFuzzer target: the whole conversion, walk, trace and output phase, on the
// fuzzer's bytes in place, through the library's request for a scene in
// memory. The fuzzer's buffer is exactly the input's size, so AddressSanitizer
// sees any read past it.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "polymill/polymill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* const console = std::fopen("/dev/null", "w");
  polymill_request* request = polymill_request_new();
  polymill_request_set_scene_bytes(request, data, size);
  polymill_request_set_output_files(request, "/dev/null", "/dev/null", "/dev/null");
  polymill_request_set_trace_stream(request, console);
  polymill_result_free(polymill_run(request));
  polymill_request_free(request);
  return 0;
}
