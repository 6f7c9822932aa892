/*
 * polymill: the triangle meshes of a 3DS scene as flat, headerless arrays
 * (x y z, then a b c, then s t), with the trace of what was found and the
 * index of the scene's objects in those arrays.
 *
 * The C API below compiles as C99 and as C++, and is what every binding
 * (C++, Python, JavaScript, Rust, Go, C#, Java) calls; the C++ API at the
 * end is inline over it. One run is described by a request, made with
 * polymill_request_new and the setters, and gives one result.
 *
 * Every scene is safe, however malformed or hostile: it gives a status and a
 * message, never a crash, a hang, a leak or an exception (nothing is thrown
 * across this API). Memory is bounded by what the process can really use (its
 * limits, its control group, the system's available memory), and runs on
 * several threads share that bound: a run that finds no room ends with the
 * message "Not enough memory for the mesh lists" while the others go on.
 *
 * Who owns what:
 * - a request is the caller's, from polymill_request_new until
 *   polymill_request_free; a result from polymill_run until polymill_result_free;
 *   a buffer from polymill_buffer_new until it is given to a request (then the
 *   library's) or freed with polymill_buffer_free. Nothing the library gives
 *   is freed with free() or delete.
 * - names and settings given to a request are copied, except scene bytes set
 *   with polymill_request_set_scene_bytes, which are borrowed: they must stay
 *   unchanged until polymill_run returns. A stream or writer given for the
 *   trace is borrowed for the runs of the request.
 * - every pointer a result gives (bytes, text, objects) lives as long as that
 *   result; a file's bytes in memory may be changed in place (a loader's
 *   arrays), nothing else it gives.
 *
 * Threads:
 * - different requests and results may be used on different threads at once,
 *   and polymill_run may run on many threads at once, each on a request of
 *   its own.
 * - a result may be read from many threads at once, except that
 *   polymill_result_objects_json, polymill_result_materials_json and
 *   polymill_result_corner_normals make what they give on first use: call
 *   them once before sharing the result, or from one thread.
 * - polymill_last_error is per thread.
 * - a run allowed more than one thread (polymill_request_set_threads) may
 *   write its trace stream or call its trace writer from a helper thread of
 *   its own, one write at a time, in order, and never after polymill_run
 *   returns.
 *
 * Requests can gain settings in later versions without breaking compiled
 * callers: a request is an opaque handle changed through setters, and a
 * result is read through functions, so neither has a layout a caller relies
 * on. The structs a caller reads (polymill_object, polymill_material,
 * polymill_map, polymill_material_use, polymill_material_warnings) only ever
 * grow at their end, and are reached by a pointer to each, never by stepping
 * through an array of them.
 */
#ifndef POLYMILL_POLYMILL_H
#define POLYMILL_POLYMILL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* On Windows, a caller of polymill.dll defines POLYMILL_DLL (the CMake
 * package's polymill::shared does); the DLL's exports are listed apart. */
#if defined(_WIN32) && defined(POLYMILL_DLL)
#define POLYMILL_API __declspec(dllimport)
#elif defined(__GNUC__) && !defined(_WIN32)
#define POLYMILL_API __attribute__((visibility("default")))
#else
#define POLYMILL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, "MAJOR.MINOR.PATCH". */
POLYMILL_API const char* polymill_version(void);

typedef struct polymill_request polymill_request;
typedef struct polymill_result polymill_result;
typedef struct polymill_cancel polymill_cancel;

/* The three files of a run, as result functions name them. */
enum polymill_file { POLYMILL_VERTICES = 0, POLYMILL_FACES = 1, POLYMILL_MAPPING = 2 };

/* How files kept in memory hold their values: as the command writes them
 * (big-endian), or as this host holds them, for loaders and viewers. The
 * records are the same either way: x y z as 32-bit floats, a b c as unsigned
 * 16-bit integers, s t as 32-bit floats, with every bit of every value kept. */
enum polymill_byte_order { POLYMILL_BIG_ENDIAN = 0, POLYMILL_HOST_ORDER = 1 };

/* A trace kept whole, with polymill_request_set_trace_kept. */
#define POLYMILL_WHOLE_TRACE UINT64_MAX

/* Takes `size` bytes of the trace; gives 0 when they were all taken. A writer
 * that fails once gets no more of this run's trace, and the run goes on, as
 * the command's does when its reader goes away. */
typedef int (*polymill_write_fn)(void* context, const uint8_t* bytes, size_t size);

/* A request, as polymill_request_new makes it: no scene (a run ends as one of
 * a file that cannot be read), no output files but the walk's sizes with the
 * mapping file counted, no trace. NULL when memory cannot be had. */
POLYMILL_API polymill_request* polymill_request_new(void);
POLYMILL_API void polymill_request_free(polymill_request* request); /* NULL does nothing */

/* Each setter gives 0, or -1 with polymill_last_error saying why (a NULL
 * request or name, memory that cannot be had); the request is then unchanged.
 * A later setter of the same kind replaces an earlier one. */

/* The scene in the named file (UTF-8), read as the command reads it: a file,
 * a FIFO, "/dev/stdin" or another pipe, never held whole in memory. */
POLYMILL_API int polymill_request_set_scene_file(polymill_request* request, const char* path);
/* The scene in memory, borrowed: it stays unchanged until polymill_run returns. */
POLYMILL_API int polymill_request_set_scene_bytes(polymill_request* request, const uint8_t* bytes, size_t size);
/* Room for `size` bytes of a scene to hand over, or NULL when it cannot be had. */
POLYMILL_API uint8_t* polymill_buffer_new(size_t size);
POLYMILL_API void polymill_buffer_free(uint8_t* buffer); /* a buffer never given; NULL does nothing */
/* The scene in a buffer from polymill_buffer_new, handed over: the next run
 * releases it as it reads (its memory then serves the run), or
 * polymill_request_free does. A request runs a handed-over scene once; later
 * runs find no scene. On -1 the buffer is still the caller's. */
POLYMILL_API int polymill_request_give_scene(polymill_request* request, uint8_t* buffer, size_t size);

/* The output files by name (UTF-8), written exactly as `polymill scene v f m`
 * writes them, with its checks that no output names the scene or another
 * output. `mapping` NULL: no mapping file. */
POLYMILL_API int polymill_request_set_output_files(polymill_request* request, const char* vertices, const char* faces,
                                                   const char* mapping);
/* The output files in memory, in the byte order asked (enum
 * polymill_byte_order); with `mapping` 0, no mapping file is made. */
POLYMILL_API int polymill_request_set_output_memory(polymill_request* request, int byte_order, int mapping);
/* No file at all: the walk alone gives the status, the index and each file's
 * size. With `mapping` 0, the mapping file is counted as not made. */
POLYMILL_API int polymill_request_set_output_none(polymill_request* request, int mapping);
/* Instead of the files, the scene as one binary glTF 2.0 file (GLB): a node
 * per object, named after it, in file order, under a root node that stands the
 * z-up scene up in glTF's y-up space, its extras giving the object's place in
 * the index ("polymillObject"); per object a primitive per material its faces
 * use, with normals from the smoothing groups where the scene has them; the
 * materials as metallic-roughness ones; the texture maps' PNG and JPEG files,
 * found as the run finds them, embedded as they are (docs/gltf.md says it
 * all). To the named file (UTF-8), written under a name of its own beside it
 * and renamed once whole, so that a failed run leaves what was there; through
 * `write`, which takes the bytes in order (a writer that fails fails the
 * run); or into the result's memory, where polymill_result_glb gives it. A GLB that cannot be written fails the run:
 * status -1, and the message says why. The result then holds no files; polymill_result_glb_notes says what the GLB left
 * out. flags: enum polymill_glb_flags.
 * The GLB is made once the scene is indexed, an object at a time, each read
 * again from the scene: a run holds no more than a few objects' geometry,
 * whatever the scene's size. With polymill_request_set_threads 2 or more,
 * helper threads make the objects after the one being written (never
 * calling `write`); polymill_request_set_face_arrays 0 spares the run the
 * per-face arrays, which the GLB does not need. */
enum polymill_glb_flags { POLYMILL_GLB_NO_TEXTURES = 1 };
POLYMILL_API int polymill_request_set_output_glb_file(polymill_request* request, const char* path, unsigned flags);
POLYMILL_API int polymill_request_set_output_glb_writer(polymill_request* request, polymill_write_fn write,
                                                        void* context, unsigned flags);
POLYMILL_API int polymill_request_set_output_glb_memory(polymill_request* request, unsigned flags);

/* The trace: not made at all (the default; the message that ends a failed run
 * is still given); */
POLYMILL_API int polymill_request_set_trace_none(polymill_request* request);
/* kept in the result, its first `limit` bytes (POLYMILL_WHOLE_TRACE: all of
 * it), with the length of all of it; */
POLYMILL_API int polymill_request_set_trace_kept(polymill_request* request, uint64_t limit);
/* kept in the result, its first `limit` bytes only: the rest is not even
 * made, which saves a loader the time of a trace larger than its arrays, and
 * polymill_result_trace_size then gives only the bytes kept; */
POLYMILL_API int polymill_request_set_trace_head(polymill_request* request, uint64_t limit);
/* written to a stream as the command prints it (on Windows, a stream of the C
 * runtime the library uses); a stream that fails ends the trace, not the run; */
POLYMILL_API int polymill_request_set_trace_stream(polymill_request* request, FILE* stream);
/* or handed to `write`, in pieces of up to 256 KiB. */
POLYMILL_API int polymill_request_set_trace_writer(polymill_request* request, polymill_write_fn write, void* context);

/* How many threads a run may use: 1 (the default) runs on the caller's
 * thread alone; with 2 or more, where the process may run on more than one
 * processor, a helper thread writes a trace that goes to a stream or a writer
 * (making its mapping lines too) and the named output files, while the run
 * reads and makes what follows; a GLB's objects are made on up to one fewer
 * helpers than `threads`, as many as there are processors. The bytes, status and messages are the same
 * either way. 0 is refused. */
POLYMILL_API int polymill_request_set_threads(polymill_request* request, unsigned threads);

/* A run can be stopped from another thread, or from a signal handler, with a
 * cancel handle: made by polymill_cancel_new, it may be given to any number
 * of requests, and is borrowed by them (it must outlive their runs). Once
 * polymill_cancel_trigger is called, every run given the handle stops at its
 * next block of the scene (256 KiB), whether it is reading the scene or
 * writing its files, and ends with status -1 and the message "Conversion
 * cancelled"; a run that had read and written everything completes. A scene
 * read from a pipe is stopped once its next bytes arrive. The trigger is
 * async-signal-safe and may be called on any thread; a handle stays
 * triggered. NULL given to a request takes its handle away. */
POLYMILL_API polymill_cancel* polymill_cancel_new(void);
POLYMILL_API void polymill_cancel_free(polymill_cancel* cancel); /* NULL does nothing */
POLYMILL_API void polymill_cancel_trigger(polymill_cancel* cancel);
POLYMILL_API int polymill_request_set_cancel(polymill_request* request, polymill_cancel* cancel);

/* Runs the request. NULL only for a NULL request or when not even the result
 * can be had (polymill_last_error says which); every failure of the run itself
 * is a result with status -1. */
POLYMILL_API polymill_result* polymill_run(polymill_request* request);

/* Runs the command line as the program does, `arguments` being the `count`
 * words after the program's name: infile.3ds outVertexFile outFaceFile
 * [outMappingFile]. The trace and every message go to `console`; gives the
 * exit status, 0 or -1. */
POLYMILL_API int polymill_run_command(const char* const* arguments, size_t count, FILE* console);

POLYMILL_API void polymill_result_free(polymill_result* result); /* NULL does nothing */

/* 0, or -1 as the program's entry function returns it. */
POLYMILL_API int polymill_result_status(const polymill_result* result);
/* The message that ended a failed run, as printed (it may begin or end with
 * a newline); "" after a run that completed. Zero-terminated; `size` may be NULL. */
POLYMILL_API const char* polymill_result_message(const polymill_result* result, size_t* size);

/* 1 when the run made the file (or, with no outputs, would have made it), 0
 * otherwise: after a scene that is not one only the vertex file is made, empty. */
POLYMILL_API int polymill_result_file_made(const polymill_result* result, int file);
/* The bytes the file holds (with no outputs: would hold); 0 after a failed run
 * for each file not written. */
POLYMILL_API uint64_t polymill_result_file_size(const polymill_result* result, int file);
/* The file's bytes, for outputs in memory, aligned for any of its values
 * (an empty file's too); NULL for a file not made, or when the outputs are
 * not in memory. */
POLYMILL_API const uint8_t* polymill_result_file_data(const polymill_result* result, int file);

/* The trace kept (its first bytes, as asked), `kept` bytes of it, with "\n"
 * line ends; "" when it is not kept. Zero-terminated; `kept` may be NULL. */
POLYMILL_API const char* polymill_result_trace(const polymill_result* result, size_t* kept);
/* The length of the whole trace, for a trace kept or written; 0 when none is made. */
POLYMILL_API uint64_t polymill_result_trace_size(const polymill_result* result);
/* For a trace written to a stream: 0 when all of it was written, else the
 * system's error number (errno) of the write that failed, after which the
 * run went on without it. EPIPE says its reader went away (`| head`), which
 * the command takes as the end of the trace, and any other as a failure. */
POLYMILL_API int polymill_result_trace_error(const polymill_result* result);

/* One object of the scene, in file order, and where its records lie in each
 * file. All objects share each file, and an object's face indices count from
 * its own first vertex: a loader adds first_vertex to them to index the whole
 * vertex file. The counts of all objects add up to each file's records. */
typedef struct polymill_object {
  uint64_t first_vertex, vertices, first_face, faces, first_mapping, mapping;
  /* The smallest and largest x, y and z of its vertices, with
   * POLYMILL_OBJECT_BOUNDED; NaNs do not count, so an axis whose values are
   * all NaN has min +infinity and max -infinity. */
  float min[3], max[3];
  /* The name's bytes as read, `name_size` of them, then a zero byte; NULL for
   * lists met before any object. */
  const char* name;
  size_t name_size;
  uint32_t flags;
  /* Its local axes as the scene gives them (0x4160), with
   * POLYMILL_OBJECT_AXES: the x, y and z axes, then the origin, three floats
   * each. The points themselves are already in the scene's frame. */
  float axes[12];
} polymill_object;

enum polymill_object_flags {
  POLYMILL_OBJECT_MESH = 1,    /* a mesh chunk was met inside it (lights and cameras have none) */
  POLYMILL_OBJECT_BOUNDED = 2, /* it has vertices, and min and max hold its bounds */
  POLYMILL_OBJECT_AXES = 4     /* axes holds its local axes */
};

/* The object index: given after a run that completed, empty after one that failed. */
POLYMILL_API size_t polymill_result_object_count(const polymill_result* result);
/* The object at `index`, or NULL past the last. */
POLYMILL_API const polymill_object* polymill_result_object(const polymill_result* result, size_t index);
/* The index as JSON, as `polymill-objects` prints it, zero-terminated;
 * `size` may be NULL. NULL, with polymill_last_error, when memory cannot be had. */
POLYMILL_API const char* polymill_result_objects_json(polymill_result* result, size_t* size);

/* Materials. A run that gives the object index gives the scene's material
 * table too (0xAFFF chunks, wherever they stand), and how each face uses it:
 * a face takes the material its face group (0x4130) names; a face in no
 * group, or in a group naming no material, has none (-1); a face that
 * several groups list takes the last. Names are matched once the whole scene
 * is read (a material defined after the mesh counts): exactly, or else
 * differing only in ASCII case or trailing spaces. Everything is given after
 * a run that completed and is empty after one that failed; nothing of it
 * changes the files or the trace. Colours and percentages are fractions 0
 * to 1, whichever form the scene stores them in. */

/* The maps a material may have, as polymill_material's maps[] orders them. */
enum polymill_map_kind {
  POLYMILL_TEXTURE_MAP = 0,
  POLYMILL_OPACITY_MAP = 1,
  POLYMILL_BUMP_MAP = 2,
  POLYMILL_SPECULAR_MAP = 3,
  POLYMILL_REFLECTION_MAP = 4
};
#define POLYMILL_MAP_KINDS 5

/* How a map's file was found, looking in the scene file's folder (or the one
 * polymill_request_set_texture_folder gives) and never outside it. */
enum polymill_texture_found {
  POLYMILL_TEXTURE_NOT_LOOKED_UP = 0, /* no folder: a scene in memory or from a pipe */
  POLYMILL_TEXTURE_MISSING = 1,
  POLYMILL_TEXTURE_AS_STORED = 2,  /* the name as stored (a DOS folder's backslashes as slashes) */
  POLYMILL_TEXTURE_OTHER_CASE = 3, /* the same name in other case (MP5SIL.BMP for mp5sil.bmp) */
  POLYMILL_TEXTURE_LAST_PART = 4   /* the last part of a DOS or Unix path, in this case or other */
};

typedef struct polymill_map {
  const char* file; /* as stored, `file_size` bytes then a zero byte */
  size_t file_size;
  float amount;    /* the map's strength */
  uint32_t tiling; /* the flags as stored: 0x1 decal, 0x2 mirror, 0x8 negative, 0x10 no tiling, ... */
  float u_scale, v_scale, u_offset, v_offset;
  float rotation;   /* degrees */
  int found;        /* enum polymill_texture_found */
  int outside;      /* 1 when the stored name is absolute or climbs with "..": only its last part was looked for */
  const char* path; /* the file found, UTF-8, zero-terminated; NULL when none was */
} polymill_map;

typedef struct polymill_material {
  const char* name; /* bytes as read, `name_size` of them, then a zero byte */
  size_t name_size;
  /* What the scene leaves out keeps a new material's defaults: ambient and
   * diffuse 0.588, specular 0.898, percentages 0, wire size 1, Phong. */
  float ambient[3], diffuse[3], specular[3];
  float shininess, shininess_strength, transparency, self_illumination;
  float wire_size;
  int shading; /* 0 wire, 1 flat, 2 Gouraud, 3 Phong, 4 metal */
  uint32_t flags;
  const polymill_map* maps[POLYMILL_MAP_KINDS]; /* by enum polymill_map_kind; NULL where there is none */
} polymill_material;

enum polymill_material_flags { POLYMILL_MATERIAL_TWO_SIDED = 1, POLYMILL_MATERIAL_WIRE = 2 };

/* One material an object's faces use: `faces` faces, listed from `first` on
 * in polymill_result_faces_by_material. material is -1 for faces without one. */
typedef struct polymill_material_use {
  int32_t material;
  uint32_t flags; /* POLYMILL_USE_MATCHED_LOOSELY */
  uint64_t first, faces;
} polymill_material_use;

/* Some of the use's faces are in groups whose name differs from the
 * material's in case or trailing spaces. */
#define POLYMILL_USE_MATCHED_LOOSELY 1u

/* What did not resolve cleanly, counted over the scene. */
typedef struct polymill_material_warnings {
  uint64_t faces_without_material;  /* in no group, or in a group naming no material */
  uint64_t faces_in_several_groups; /* each took the last group listing it */
  uint64_t face_indices_past_end;   /* group entries naming no face of their list: ignored */
  uint64_t groups_naming_no_material;
  uint64_t names_matched_loosely; /* groups matched only in other case or trailing spaces */
  uint64_t malformed_chunks;      /* short, overlong or unterminated: their data left out */
} polymill_material_warnings;

/* Where a scene's textures are looked for: `folder` (UTF-8), or with NULL
 * the scene file's own folder (the default; a scene in memory then has none). */
POLYMILL_API int polymill_request_set_texture_folder(polymill_request* request, const char* folder);

/* Whether the run keeps each face's material and smoothing groups (1, the
 * default) or, with 0, each object's count of faces in each material alone:
 * the per-face arrays, the faces by material and the corner normals are then
 * NULL, and the smoothing groups are checked but not read, which spares a
 * caller of the table and the counts (polymill-objects) their time and memory.
 * With POLYMILL_FACES_BY_MATERIAL, it keeps the faces by material alone, as a
 * viewer that draws each material's faces together needs them: the per-face
 * arrays and the corner normals are NULL, and the smoothing groups are
 * checked but not read. The table, the uses' counts and firsts, the warnings
 * and the JSON are the same every way. */
#define POLYMILL_FACES_BY_MATERIAL 2
POLYMILL_API int polymill_request_set_face_arrays(polymill_request* request, int keep);

POLYMILL_API size_t polymill_result_material_count(const polymill_result* result);
/* The material at `index`, or NULL past the last. */
POLYMILL_API const polymill_material* polymill_result_material(const polymill_result* result, size_t index);
/* Per face of the face file, its material: NULL, `count` 0, when no face of
 * the scene is in a face group (every face has none). `count` may be NULL. */
POLYMILL_API const int32_t* polymill_result_face_materials(const polymill_result* result, size_t* count);
/* Per face, its smoothing groups, a bit a group (0: none, drawn flat): NULL,
 * `count` 0, when the scene has no smoothing groups. */
POLYMILL_API const uint32_t* polymill_result_face_smoothing(const polymill_result* result, size_t* count);
/* Every face's number in the face file, each object's by material as its
 * uses list them: NULL, `count` 0, when that is the file order itself (a
 * scene without face groups, or whose objects' faces already lie so). */
POLYMILL_API const uint32_t* polymill_result_faces_by_material(const polymill_result* result, size_t* count);
/* The materials the object's faces use, in ascending order of material, -1 first. */
POLYMILL_API size_t polymill_result_object_material_count(const polymill_result* result, size_t object);
POLYMILL_API const polymill_material_use* polymill_result_object_material(const polymill_result* result, size_t object,
                                                                          size_t index);
POLYMILL_API const polymill_material_warnings* polymill_result_material_warnings(const polymill_result* result);
/* For a scene with smoothing groups whose files are in memory in the host's
 * order: per face, the normals of its three corners as its smoothing groups
 * shade it, nine floats a face (x y z a corner), `count` floats in all. A
 * face in no group keeps its own plane's normal at each corner; a face in
 * groups takes at each corner the normalized sum of the normals (weighted by
 * area) of its object's faces around that corner that share a group with it:
 * faces that share no group stay apart. A normal with no
 * direction (a face of no area, a corner past its object) is 0. NULL
 * otherwise, or when memory cannot be had; made on first use, as
 * polymill_result_objects_json is. */
POLYMILL_API const float* polymill_result_corner_normals(polymill_result* result, size_t* count);

/* The material table, each object's materials and the warnings as JSON, as
 * `polymill-objects --materials` prints them; made on first use, as
 * polymill_result_objects_json is. */
POLYMILL_API const char* polymill_result_materials_json(polymill_result* result, size_t* size);

/* After a run that wrote a GLB: what the GLB left out, a line each, as polymill-glb prints them on
 * standard error: each texture not embedded and why, and the count of faces
 * that name a vertex their object does not have or one that is not at a
 * finite place. "" when nothing was left out, or no GLB was written. */
POLYMILL_API const char* polymill_result_glb_notes(const polymill_result* result, size_t* size);
/* The GLB of a run asked for it in memory (polymill_request_set_output_glb_memory),
 * `size` bytes; NULL when there is none. */
POLYMILL_API const uint8_t* polymill_result_glb(const polymill_result* result, size_t* size);

/* Which of `names` (the files a caller has at hand, such as those a user
 * chose with a scene) a map's stored file name means, looked up as the run
 * looks in a folder; -1 when none. `found` (may be NULL) gets the enum
 * polymill_texture_found. */
POLYMILL_API int64_t polymill_texture_match(const char* stored, const char* const* names, size_t count, int* found);

/* Why the latest call on this thread that gave -1 or NULL failed; "" when none did. */
POLYMILL_API const char* polymill_last_error(void);

#ifdef __cplusplus
}  // extern "C"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace polymill {

// The C++ API: owners of the C API's handles, and the two calls of earlier
// versions, which run through them.

struct RequestFree {
  void operator()(polymill_request* request) const { polymill_request_free(request); }
};
struct ResultFree {
  void operator()(polymill_result* result) const { polymill_result_free(result); }
};
struct CancelFree {
  void operator()(polymill_cancel* cancel) const { polymill_cancel_free(cancel); }
};
using Request = std::unique_ptr<polymill_request, RequestFree>;
using Result = std::unique_ptr<polymill_result, ResultFree>;
using Cancel = std::unique_ptr<polymill_cancel, CancelFree>;  // must outlive the runs given it

// Memory outside a run that cannot be had: std::bad_alloc, or where the
// language has no exceptions, the end of the process.
[[noreturn]] inline void noMemory() {
#ifdef __cpp_exceptions
  throw std::bad_alloc();
#else
  std::abort();
#endif
}

// A fresh request; throws std::bad_alloc when memory cannot be had.
inline Request newRequest() {
  Request request(polymill_request_new());
  if (request == nullptr) {
    noMemory();
  }
  return request;
}

// A fresh cancel handle; throws std::bad_alloc when memory cannot be had.
inline Cancel newCancel() {
  Cancel cancel(polymill_cancel_new());
  if (cancel == nullptr) {
    noMemory();
  }
  return cancel;
}

// Runs the request; throws std::bad_alloc when not even the result can be had.
inline Result runRequest(const Request& request) {
  Result result(polymill_run(request.get()));
  if (result == nullptr) {
    noMemory();
  }
  return result;
}

// The smallest and largest x, y and z of an object's vertices; NaNs do not
// count, so an axis whose values are all NaN has min +infinity and max -infinity.
struct Bounds {
  std::array<float, 3> min, max;
};

// One object of the scene, as polymill_object tells it.
struct Object {
  std::optional<std::string> name;  // bytes as read, no zero byte; nullopt for lists before any object
  bool mesh;                        // a mesh chunk was met inside it (lights and cameras have none)
  std::uint64_t firstVertex, vertices, firstFace, faces, firstMapping, mapping;
  std::optional<Bounds> bounds;  // nullopt when it has no vertices
  // Its local axes, as the scene gives them (0x4160): the x, y and z axes,
  // then the origin, three floats each; nullopt when the scene gives none.
  std::optional<std::array<float, 12>> axes = std::nullopt;
};

struct Conversion {
  int status;         // 0, or -1 as the program's entry function returns it
  std::string trace;  // what the program prints, with "\n" line ends
  std::optional<std::vector<std::uint8_t>> vertices, faces, mapping;
  std::vector<Object> objects;  // the object index; empty when status is -1
};

inline Object objectOf(const polymill_object& object) {
  Object result{std::nullopt,         (object.flags & POLYMILL_OBJECT_MESH) != 0,
                object.first_vertex,  object.vertices,
                object.first_face,    object.faces,
                object.first_mapping, object.mapping,
                std::nullopt};
  if (object.name != nullptr) {
    result.name.emplace(object.name, object.name_size);
  }
  if ((object.flags & POLYMILL_OBJECT_BOUNDED) != 0) {
    result.bounds =
        Bounds{{object.min[0], object.min[1], object.min[2]}, {object.max[0], object.max[1], object.max[2]}};
  }
  if ((object.flags & POLYMILL_OBJECT_AXES) != 0) {
    std::array<float, 12> axes;
    std::copy(object.axes, object.axes + 12, axes.begin());
    result.axes = axes;
  }
  return result;
}

inline std::vector<Object> objectsOf(const polymill_result* result) {
  std::vector<Object> objects;
  objects.reserve(polymill_result_object_count(result));
  for (std::size_t i = 0; i < polymill_result_object_count(result); ++i) {
    objects.push_back(objectOf(*polymill_result_object(result, i)));
  }
  return objects;
}

inline std::optional<std::vector<std::uint8_t>> fileOf(const polymill_result* result, int file) {
  if (polymill_result_file_made(result, file) == 0) {
    return std::nullopt;
  }
  const std::uint8_t* data = polymill_result_file_data(result, file);
  return std::vector<std::uint8_t>(data, data + polymill_result_file_size(result, file));
}

// Converts a scene in memory as `polymill scene.3ds v f m` converts the file:
// the same status and trace, and each output file's bytes exactly as that run
// leaves them (x y z, then a b c, then s t, big-endian), or nullopt for a file
// it would not have created (after a scene that is not one, only `vertices`
// exists, empty), with the index of the scene's objects in those files.
// Touches no file and no console; calls share nothing but the memory budget.
// Throws std::bad_alloc only when memory outside the run cannot be had.
inline Conversion convert(std::span<const std::uint8_t> scene) {
  const Request request = newRequest();
  if (polymill_request_set_scene_bytes(request.get(), scene.data(), scene.size()) != 0 ||
      polymill_request_set_output_memory(request.get(), POLYMILL_BIG_ENDIAN, 1) != 0 ||
      polymill_request_set_trace_kept(request.get(), POLYMILL_WHOLE_TRACE) != 0) {
    noMemory();
  }
  const Result result = runRequest(request);
  std::size_t traceSize = 0;
  const char* trace = polymill_result_trace(result.get(), &traceSize);
  return {polymill_result_status(result.get()),    std::string(trace, traceSize),
          fileOf(result.get(), POLYMILL_VERTICES), fileOf(result.get(), POLYMILL_FACES),
          fileOf(result.get(), POLYMILL_MAPPING),  objectsOf(result.get())};
}

// Runs the command line as the program does, `arguments` being the words after
// the program's name: infile.3ds outVertexFile outFaceFile [outMappingFile].
// The trace and every message go to `console`; returns the exit status, 0 or -1.
inline int run(std::span<const char* const> arguments, std::FILE* console) {
  return polymill_run_command(arguments.data(), arguments.size(), console);
}

}  // namespace polymill

#endif /* __cplusplus */

#endif /* POLYMILL_POLYMILL_H */
