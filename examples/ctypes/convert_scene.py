"""Converts a scene with the polymill shared library through ctypes alone (no
extension, no package), as the command does:

    python3 convert_scene.py scene.3ds vertices faces [mapping]

The scene is read into memory and handed to the library as bytes; the files
come back in memory, big-endian as the command writes them, and are written
here; the trace goes to standard output; the status is the command's. Then
it prints, on standard error, each object's name and vertex count, and the
first vertex read from the arrays in the host's order.

The library is found as the system finds libraries (libpolymill.so.0 from the
libpolymill0 package, polymill.dll on Windows), or at POLYMILL_LIBRARY."""

import ctypes
import ctypes.util
import os
import struct
import sys

VERTICES, FACES, MAPPING = 0, 1, 2
BIG_ENDIAN, HOST_ORDER = 0, 1
WHOLE_TRACE = 2**64 - 1
OBJECT_MESH, OBJECT_BOUNDED = 1, 2


class Object(ctypes.Structure):
    """polymill_object, field by field as the header declares it."""

    _fields_ = [
        ("first_vertex", ctypes.c_uint64),
        ("vertices", ctypes.c_uint64),
        ("first_face", ctypes.c_uint64),
        ("faces", ctypes.c_uint64),
        ("first_mapping", ctypes.c_uint64),
        ("mapping", ctypes.c_uint64),
        ("min", ctypes.c_float * 3),
        ("max", ctypes.c_float * 3),
        ("name", ctypes.c_char_p),
        ("name_size", ctypes.c_size_t),
        ("flags", ctypes.c_uint32),
    ]


def load_library():
    name = os.environ.get("POLYMILL_LIBRARY") or ctypes.util.find_library("polymill") or "libpolymill.so.0"
    lib = ctypes.CDLL(name)
    handle, result, size_p = ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)
    signatures = {
        "polymill_request_new": (handle, []),
        "polymill_request_free": (None, [handle]),
        "polymill_request_set_scene_bytes": (ctypes.c_int, [handle, ctypes.c_char_p, ctypes.c_size_t]),
        "polymill_request_set_output_memory": (ctypes.c_int, [handle, ctypes.c_int, ctypes.c_int]),
        "polymill_request_set_trace_kept": (ctypes.c_int, [handle, ctypes.c_uint64]),
        "polymill_run": (result, [handle]),
        "polymill_result_free": (None, [result]),
        "polymill_result_status": (ctypes.c_int, [result]),
        "polymill_result_trace": (ctypes.c_void_p, [result, size_p]),
        "polymill_result_file_made": (ctypes.c_int, [result, ctypes.c_int]),
        "polymill_result_file_size": (ctypes.c_uint64, [result, ctypes.c_int]),
        "polymill_result_file_data": (ctypes.c_void_p, [result, ctypes.c_int]),
        "polymill_result_object_count": (ctypes.c_size_t, [result]),
        "polymill_result_object": (ctypes.POINTER(Object), [result, ctypes.c_size_t]),
        "polymill_last_error": (ctypes.c_char_p, []),
    }
    for function, (restype, argtypes) in signatures.items():
        getattr(lib, function).restype = restype
        getattr(lib, function).argtypes = argtypes
    return lib


def run(lib, scene: bytes, byte_order: int):
    """A result of the scene converted in memory, the trace kept whole; the
    caller frees it with polymill_result_free."""
    request = lib.polymill_request_new()
    try:
        if (
            lib.polymill_request_set_scene_bytes(request, scene, len(scene)) != 0
            or lib.polymill_request_set_output_memory(request, byte_order, 1) != 0
            or lib.polymill_request_set_trace_kept(request, WHOLE_TRACE) != 0
        ):
            raise MemoryError(lib.polymill_last_error().decode())
        result = lib.polymill_run(request)
        if not result:
            raise MemoryError(lib.polymill_last_error().decode())
        return result
    finally:
        lib.polymill_request_free(request)


def file_bytes(lib, result, file):
    """A file's bytes, or None for a file the run did not make."""
    if not lib.polymill_result_file_made(result, file):
        return None
    return ctypes.string_at(lib.polymill_result_file_data(result, file), lib.polymill_result_file_size(result, file))


def main(argv):
    if len(argv) < 4:
        sys.stderr.write("usage: convert_scene.py scene.3ds vertices faces [mapping]\n")
        return 2
    lib = load_library()
    with open(argv[1], "rb") as scene_file:
        scene = scene_file.read()

    result = run(lib, scene, BIG_ENDIAN)
    try:
        kept = ctypes.c_size_t()
        trace = ctypes.string_at(lib.polymill_result_trace(result, ctypes.byref(kept)), kept.value)
        sys.stdout.buffer.write(trace)
        for file, name in zip((VERTICES, FACES, MAPPING), argv[2:5]):
            data = file_bytes(lib, result, file)
            if data is not None:
                with open(name, "wb") as out:
                    out.write(data)
        status = lib.polymill_result_status(result)
        for index in range(lib.polymill_result_object_count(result)):
            obj = lib.polymill_result_object(result, index).contents
            name = ctypes.string_at(obj.name, obj.name_size).decode("utf-8", "replace") if obj.name else None
            sys.stderr.write(f"{name}: {obj.vertices} vertices\n")
    finally:
        lib.polymill_result_free(result)

    # The same scene as arrays in the host's order: values read as they are.
    result = run(lib, scene, HOST_ORDER)
    try:
        vertices = file_bytes(lib, result, VERTICES) or b""
        if len(vertices) >= 12:
            sys.stderr.write("first vertex: %g %g %g\n" % struct.unpack("=3f", vertices[:12]))
    finally:
        lib.polymill_result_free(result)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
