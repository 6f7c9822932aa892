// The index of a scene with its per-face arrays, as a library caller such as
// Python's load asks for it, for the benchmarks' peak memory:
// index_with_arrays SCENE.3ds prints the faces and the arrays' bytes.

#include <cstdio>

#include "polymill/polymill.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::puts("usage: index_with_arrays SCENE.3ds");
    return 1;
  }
  const polymill::Request request = polymill::newRequest();
  if (polymill_request_set_scene_file(request.get(), argv[1]) != 0 ||
      polymill_request_set_output_none(request.get(), 1) != 0) {
    return 1;
  }
  const polymill::Result result = polymill::runRequest(request);
  std::size_t materials = 0;
  std::size_t smoothing = 0;
  polymill_result_face_materials(result.get(), &materials);
  polymill_result_face_smoothing(result.get(), &smoothing);
  std::printf("%zu faces, %zu bytes of per-face arrays\n", materials, 4 * (materials + smoothing));
  return polymill_result_status(result.get()) == 0 ? 0 : 1;
}
