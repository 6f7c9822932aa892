// libFuzzer target: the whole conversion, walk, trace and output phase, and
// the index with its materials, on the fuzzer's bytes in place, through the library's request for a scene in
// memory; then the scene's GLB, geometry, smoothing, materials and all. The fuzzer's buffer is exactly the input's
// size, so AddressSanitizer sees any read past it.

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
  polymill_result* result = polymill_run(request);
  // The index and the materials as every caller reads them, JSON and all.
  polymill_result_materials_json(result, nullptr);
  for (std::size_t i = 0; i < polymill_result_object_count(result); ++i) {
    for (std::size_t use = 0; use < polymill_result_object_material_count(result, i); ++use) {
      polymill_result_object_material(result, i, use);
    }
  }
  polymill_result_free(result);
  polymill_request_set_output_glb_memory(request, 0);
  polymill_result_free(polymill_run(request));
  polymill_request_free(request);
  return 0;
}
