/* Converts a scene with the polymill shared library, as the command does:
 *   convert_scene scene.3ds vertices faces [mapping]
 * the files written by name, the trace on standard output, the status the
 * command's. With --index instead of the files' names, prints the scene's
 * object index as JSON, from the walk alone. Builds as C99:
 *   cc -std=c99 convert_scene.c $(pkg-config --cflags --libs polymill) */
#include <polymill/polymill.h>
#include <stdio.h>
#include <string.h>

static int convert(polymill_request* request, int argc, char** argv) {
  if (polymill_request_set_output_files(request, argv[2], argv[3], argc > 4 ? argv[4] : NULL) != 0 ||
      polymill_request_set_trace_stream(request, stdout) != 0) {
    fprintf(stderr, "convert_scene: %s\n", polymill_last_error());
    return 2;
  }
  polymill_result* result = polymill_run(request);
  if (result == NULL) {
    fprintf(stderr, "convert_scene: %s\n", polymill_last_error());
    return 2;
  }
  int status = polymill_result_status(result);
  polymill_result_free(result);
  return status;
}

static int printIndex(polymill_request* request) {
  polymill_result* result = polymill_run(request);
  if (result == NULL) {
    fprintf(stderr, "convert_scene: %s\n", polymill_last_error());
    return 2;
  }
  int status = polymill_result_status(result);
  if (status == 0) {
    size_t size = 0;
    const char* json = polymill_result_objects_json(result, &size);
    fwrite(json, 1, size, stdout);
  } else {
    fputs(polymill_result_message(result, NULL), stderr);
  }
  polymill_result_free(result);
  return status == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  int index = argc == 3 && strcmp(argv[2], "--index") == 0;
  if (argc < 4 && !index) {
    fputs("usage: convert_scene scene.3ds vertices faces [mapping] | convert_scene scene.3ds --index\n", stderr);
    return 2;
  }
  polymill_request* request = polymill_request_new();
  if (request == NULL || polymill_request_set_scene_file(request, argv[1]) != 0) {
    fputs("convert_scene: not enough memory\n", stderr);
    polymill_request_free(request);
    return 2;
  }
  int status = index ? printIndex(request) : convert(request, argc, argv);
  polymill_request_free(request);
  return status;
}
