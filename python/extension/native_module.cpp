// polymill._native: the library's calls for the Python package, through
// CPython's stable ABI (3.8 and later), so one build serves every version.
// Everything a call does with a scene happens with the GIL released; Python
// objects are made before and after. The package's own module wraps these
// tuples in its classes.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "polymill/polymill.h"

namespace {

// Runs `work` with the GIL released: other threads go on while a scene
// converts. The GIL is taken back however `work` ends.
template <typename Work>
auto withoutGil(Work work) {
  struct Released {
    PyThreadState* state = PyEval_SaveThread();
    ~Released() { PyEval_RestoreThread(state); }
  } released;
  return work();
}

constexpr const char* kResultCapsule = "polymill.result";

void releaseResult(PyObject* capsule) {
  polymill_result_free(static_cast<polymill_result*>(PyCapsule_GetPointer(capsule, kResultCapsule)));
}

// A file's bytes for a loader, which makes an array of them where they lie:
// (owner, address, size), the owner a capsule that frees the run's result
// with the last array that uses any of its files.
PyObject* ownedFile(PyObject* owner, const polymill_result* result, int file) {
  Py_INCREF(owner);
  return Py_BuildValue(
      "(NKn)", owner,
      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(polymill_result_file_data(result, file))),
      static_cast<Py_ssize_t>(polymill_result_file_size(result, file)));
}

// A file's bytes as Python bytes, or for a loader as above; None for a file
// the program would not create.
PyObject* fileObject(PyObject* owner, const polymill_result* result, int file, bool forLoader) {
  if (polymill_result_file_made(result, file) == 0) {
    Py_RETURN_NONE;
  }
  if (forLoader) {
    return ownedFile(owner, result, file);
  }
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(polymill_result_file_data(result, file)),
                                   static_cast<Py_ssize_t>(polymill_result_file_size(result, file)));
}

PyObject* boundsObject(const polymill_object& object) {
  if ((object.flags & POLYMILL_OBJECT_BOUNDED) == 0) {
    Py_RETURN_NONE;
  }
  return Py_BuildValue("((ddd)(ddd))", double{object.min[0]}, double{object.min[1]}, double{object.min[2]},
                       double{object.max[0]}, double{object.max[1]}, double{object.max[2]});
}

PyObject* axesObject(const polymill_object& object) {
  if ((object.flags & POLYMILL_OBJECT_AXES) == 0) {
    Py_RETURN_NONE;
  }
  PyObject* axes = PyTuple_New(12);
  for (Py_ssize_t i = 0; axes != nullptr && i < 12; ++i) {
    PyObject* value = PyFloat_FromDouble(double{object.axes[i]});
    if (value == nullptr) {
      Py_DECREF(axes);
      return nullptr;
    }
    PyTuple_SetItem(axes, i, value);
  }
  return axes;
}

// The materials an object's faces use: a list of (material, first, faces, matched loosely).
PyObject* usesObject(const polymill_result* result, std::size_t object) {
  const std::size_t count = polymill_result_object_material_count(result, object);
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(count));
  for (std::size_t i = 0; list != nullptr && i < count; ++i) {
    const polymill_material_use& use = *polymill_result_object_material(result, object, i);
    PyObject* item = Py_BuildValue("(iKKN)", static_cast<int>(use.material), static_cast<unsigned long long>(use.first),
                                   static_cast<unsigned long long>(use.faces),
                                   PyBool_FromLong((use.flags & POLYMILL_USE_MATCHED_LOOSELY) != 0));
    if (item == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SetItem(list, static_cast<Py_ssize_t>(i), item);
  }
  return list;
}

// (raw name, mesh, first vertex, vertices, first face, faces, first mapping,
// mapping, bounds, axes, uses); the package decodes the name.
PyObject* objectTuple(const polymill_result* result, std::size_t index) {
  const polymill_object& object = *polymill_result_object(result, index);
  PyObject* rawName = nullptr;
  if (object.name != nullptr) {
    rawName = PyBytes_FromStringAndSize(object.name, static_cast<Py_ssize_t>(object.name_size));
  } else {
    rawName = Py_None;
    Py_INCREF(Py_None);
  }
  PyObject* bounds = boundsObject(object);
  PyObject* axes = axesObject(object);
  PyObject* uses = usesObject(result, index);
  if (rawName == nullptr || bounds == nullptr || axes == nullptr || uses == nullptr) {
    for (PyObject* made : {rawName, bounds, axes, uses}) {
      Py_XDECREF(made);
    }
    return nullptr;
  }
  return Py_BuildValue(
      "(NNKKKKKKNNN)", rawName, PyBool_FromLong((object.flags & POLYMILL_OBJECT_MESH) != 0),
      static_cast<unsigned long long>(object.first_vertex), static_cast<unsigned long long>(object.vertices),
      static_cast<unsigned long long>(object.first_face), static_cast<unsigned long long>(object.faces),
      static_cast<unsigned long long>(object.first_mapping), static_cast<unsigned long long>(object.mapping), bounds,
      axes, uses);
}

// A new reference to None (Py_NewRef is not in the stable ABI of 3.8).
PyObject* noneReference() {
  Py_INCREF(Py_None);
  return Py_None;
}

// A text of the library's, `size` bytes, as Python bytes; None for NULL.
PyObject* bytesOrNone(const char* text, std::size_t size) {
  if (text == nullptr) {
    Py_RETURN_NONE;
  }
  return PyBytes_FromStringAndSize(text, static_cast<Py_ssize_t>(size));
}

// (file as stored, amount, tiling, u scale, v scale, u offset, v offset,
// rotation, found, outside, path or None)
PyObject* mapTuple(const polymill_map& map) {
  return Py_BuildValue("(NdIdddddiNN)", bytesOrNone(map.file, map.file_size), double{map.amount},
                       static_cast<unsigned>(map.tiling), double{map.u_scale}, double{map.v_scale},
                       double{map.u_offset}, double{map.v_offset}, double{map.rotation}, map.found,
                       PyBool_FromLong(map.outside),
                       map.path != nullptr ? PyUnicode_DecodeFSDefault(map.path) : noneReference());
}

PyObject* mapsObject(const polymill_material& material) {
  PyObject* maps = PyTuple_New(POLYMILL_MAP_KINDS);
  for (Py_ssize_t kind = 0; maps != nullptr && kind < POLYMILL_MAP_KINDS; ++kind) {
    PyObject* map = material.maps[kind] != nullptr ? mapTuple(*material.maps[kind]) : noneReference();
    if (map == nullptr) {
      Py_DECREF(maps);
      return nullptr;
    }
    PyTuple_SetItem(maps, kind, map);
  }
  return maps;
}

// (raw name, ambient, diffuse, specular, shininess, shininess strength,
// transparency, self-illumination, wire size, shading, two-sided, wire, maps)
PyObject* materialTuple(const polymill_material& m) {
  return Py_BuildValue("(N(ddd)(ddd)(ddd)dddddiNNN)", bytesOrNone(m.name, m.name_size), double{m.ambient[0]},
                       double{m.ambient[1]}, double{m.ambient[2]}, double{m.diffuse[0]}, double{m.diffuse[1]},
                       double{m.diffuse[2]}, double{m.specular[0]}, double{m.specular[1]}, double{m.specular[2]},
                       double{m.shininess}, double{m.shininess_strength}, double{m.transparency},
                       double{m.self_illumination}, double{m.wire_size}, m.shading,
                       PyBool_FromLong((m.flags & POLYMILL_MATERIAL_TWO_SIDED) != 0),
                       PyBool_FromLong((m.flags & POLYMILL_MATERIAL_WIRE) != 0), mapsObject(m));
}

// A per-face array where the library left it, (owner, address, size in
// bytes) as a file for a loader is; None where the library gives none.
template <typename T>
PyObject* heldArray(PyObject* owner, const T* values, std::size_t count) {
  if (values == nullptr) {
    Py_RETURN_NONE;
  }
  Py_INCREF(owner);
  return Py_BuildValue("(NKn)", owner, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(values)),
                       static_cast<Py_ssize_t>(count * sizeof(T)));
}

// (materials, face materials, face smoothing, faces by material, warnings),
// the arrays held as heldArray gives them.
PyObject* materialsTuple(PyObject* owner, const polymill_result* result) {
  const std::size_t count = polymill_result_material_count(result);
  PyObject* materials = PyList_New(static_cast<Py_ssize_t>(count));
  for (std::size_t i = 0; materials != nullptr && i < count; ++i) {
    PyObject* item = materialTuple(*polymill_result_material(result, i));
    if (item == nullptr) {
      Py_DECREF(materials);
      return nullptr;
    }
    PyList_SetItem(materials, static_cast<Py_ssize_t>(i), item);
  }
  if (materials == nullptr) {
    return nullptr;
  }
  std::size_t faces = 0;
  std::size_t smoothed = 0;
  std::size_t ordered = 0;
  const int32_t* faceMaterials = polymill_result_face_materials(result, &faces);
  const uint32_t* smoothing = polymill_result_face_smoothing(result, &smoothed);
  const uint32_t* byMaterial = polymill_result_faces_by_material(result, &ordered);
  const polymill_material_warnings& w = *polymill_result_material_warnings(result);
  return Py_BuildValue(
      "(NNNN(KKKKKK))", materials, heldArray(owner, faceMaterials, faces), heldArray(owner, smoothing, smoothed),
      heldArray(owner, byMaterial, ordered), static_cast<unsigned long long>(w.faces_without_material),
      static_cast<unsigned long long>(w.faces_in_several_groups),
      static_cast<unsigned long long>(w.face_indices_past_end),
      static_cast<unsigned long long>(w.groups_naming_no_material),
      static_cast<unsigned long long>(w.names_matched_loosely), static_cast<unsigned long long>(w.malformed_chunks));
}

PyObject* objectList(const polymill_result* result) {
  const std::size_t count = polymill_result_object_count(result);
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(count));
  for (std::size_t i = 0; list != nullptr && i < count; ++i) {
    PyObject* item = objectTuple(result, i);
    if (item == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SetItem(list, static_cast<Py_ssize_t>(i), item);
  }
  return list;
}

PyObject* messageOf(const polymill_result* result) {
  std::size_t size = 0;
  const char* message = polymill_result_message(result, &size);
  return PyUnicode_DecodeUTF8(message, static_cast<Py_ssize_t>(size), "replace");
}

// (status, trace, message, vertices, faces, mapping, objects, materials), the
// result going with `owner`, a capsule that frees it.
PyObject* conversionTuple(PyObject* owner, bool forLoader) {
  const auto* result = static_cast<const polymill_result*>(PyCapsule_GetPointer(owner, kResultCapsule));
  std::size_t traceSize = 0;
  const char* traceText = polymill_result_trace(result, &traceSize);
  PyObject* trace = PyBytes_FromStringAndSize(traceText, static_cast<Py_ssize_t>(traceSize));
  PyObject* message = messageOf(result);
  PyObject* vertices = fileObject(owner, result, POLYMILL_VERTICES, forLoader);
  PyObject* faces = fileObject(owner, result, POLYMILL_FACES, forLoader);
  PyObject* mapping = fileObject(owner, result, POLYMILL_MAPPING, forLoader);
  PyObject* objects = objectList(result);
  PyObject* materials = materialsTuple(owner, result);
  if (trace == nullptr || message == nullptr || vertices == nullptr || faces == nullptr || mapping == nullptr ||
      objects == nullptr || materials == nullptr) {
    for (PyObject* made : {trace, message, vertices, faces, mapping, objects, materials}) {
      Py_XDECREF(made);
    }
    return nullptr;
  }
  return Py_BuildValue("(iNNNNNNN)", polymill_result_status(result), trace, message, vertices, faces, mapping, objects,
                       materials);
}

// A name as the file system takes it (os.fsencode's bytes), with no zero byte inside.
const char* fileNameOf(PyObject* bytes) {
  char* name = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(bytes, &name, &size) != 0) {
    return nullptr;
  }
  if (std::strlen(name) != static_cast<std::size_t>(size)) {
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    return nullptr;
  }
  return name;
}

// The request's handle, freed however the call ends.
struct RequestHandle {
  polymill_request* request = polymill_request_new();
  ~RequestHandle() { polymill_request_free(request); }
};

// A capsule that owns `handle` (freed by `release` with the capsule's last
// reference), or null with Python's error set: a handle the library could
// not make, or one freed here when not even the capsule can be had.
template <typename Handle>
PyObject* capsuleOwning(Handle* handle, const char* name, PyCapsule_Destructor release, void (*free)(Handle*)) {
  if (handle == nullptr) {
    return PyErr_NoMemory();
  }
  PyObject* capsule = PyCapsule_New(handle, name, release);
  if (capsule == nullptr) {
    free(handle);
  }
  return capsule;
}

// Runs the request without the GIL; its result goes into a capsule that frees it.
PyObject* runInCapsule(polymill_request* request) {
  polymill_result* result = withoutGil([&] { return polymill_run(request); });
  return capsuleOwning(result, kResultCapsule, releaseResult, polymill_result_free);
}

// The conversion the request describes once its scene is set: the files in
// memory (in the host's order for a loader), the trace kept (whole for a
// negative limit; for a loader, only its head is made), as a tuple.
PyObject* conversionOf(polymill_request* request, long long traceLimit, bool forLoader) {
  const bool whole = traceLimit < 0;
  const std::uint64_t limit = whole ? POLYMILL_WHOLE_TRACE : static_cast<std::uint64_t>(traceLimit);
  const int traced = forLoader && !whole ? polymill_request_set_trace_head(request, limit)
                                         : polymill_request_set_trace_kept(request, limit);
  if (traced != 0 ||
      polymill_request_set_output_memory(request, forLoader ? POLYMILL_HOST_ORDER : POLYMILL_BIG_ENDIAN, 1) != 0) {
    return PyErr_NoMemory();
  }
  PyObject* owner = runInCapsule(request);
  if (owner == nullptr) {
    return nullptr;
  }
  PyObject* tuple = conversionTuple(owner, forLoader);
  Py_DECREF(owner);
  return tuple;
}

PyObject* convertBytes(PyObject*, PyObject* args) {
  PyObject* data = nullptr;
  long long traceLimit = -1;
  int forLoader = 0;
  if (!PyArg_ParseTuple(args, "SLp", &data, &traceLimit, &forLoader)) {
    return nullptr;
  }
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(data, &bytes, &size) != 0) {
    return nullptr;
  }
  const RequestHandle handle;
  // bytes never change, and `args` holds these while the GIL is released.
  if (handle.request == nullptr || polymill_request_set_scene_bytes(handle.request, reinterpret_cast<uint8_t*>(bytes),
                                                                    static_cast<std::size_t>(size)) != 0) {
    return PyErr_NoMemory();
  }
  return conversionOf(handle.request, traceLimit, forLoader != 0);
}

PyObject* convertFile(PyObject*, PyObject* args) {
  PyObject* path = nullptr;
  long long traceLimit = -1;
  int forLoader = 0;
  if (!PyArg_ParseTuple(args, "SLp", &path, &traceLimit, &forLoader)) {
    return nullptr;
  }
  const char* name = fileNameOf(path);
  if (name == nullptr) {
    return nullptr;
  }
  const RequestHandle handle;
  if (handle.request == nullptr || polymill_request_set_scene_file(handle.request, name) != 0) {
    return PyErr_NoMemory();
  }
  return conversionOf(handle.request, traceLimit, forLoader != 0);
}

constexpr const char* kCancelCapsule = "polymill.cancel";

void releaseCancel(PyObject* capsule) {
  polymill_cancel_free(static_cast<polymill_cancel*>(PyCapsule_GetPointer(capsule, kCancelCapsule)));
}

// A cancel handle for runs of convert_into_files, freed with the last reference to it.
PyObject* cancelNew(PyObject*, PyObject*) {
  return capsuleOwning(polymill_cancel_new(), kCancelCapsule, releaseCancel, polymill_cancel_free);
}

// Stops every run given the handle at its next block of the scene.
PyObject* cancelTrigger(PyObject*, PyObject* capsule) {
  auto* cancel = static_cast<polymill_cancel*>(PyCapsule_GetPointer(capsule, kCancelCapsule));
  if (cancel == nullptr) {
    return nullptr;
  }
  polymill_cancel_trigger(cancel);
  Py_RETURN_NONE;
}

// The scene converted into the named files, its trace written to the file
// `tracePath`, the run stopped when `cancel` (a handle, or None) is
// triggered: (status, message, the object index as JSON, or None after a
// failed run). A trace that cannot be written whole fails the run.
PyObject* convertIntoFiles(PyObject*, PyObject* args) {
  PyObject* paths[5] = {};
  PyObject* cancelHandle = nullptr;
  if (!PyArg_ParseTuple(args, "SSSOSO", &paths[0], &paths[1], &paths[2], &paths[3], &paths[4], &cancelHandle)) {
    return nullptr;
  }
  polymill_cancel* cancel = nullptr;
  if (cancelHandle != Py_None &&
      (cancel = static_cast<polymill_cancel*>(PyCapsule_GetPointer(cancelHandle, kCancelCapsule))) == nullptr) {
    return nullptr;
  }
  const char* names[5] = {};
  for (std::size_t i = 0; i < 5; ++i) {
    if (paths[i] != Py_None && (names[i] = fileNameOf(paths[i])) == nullptr) {
      return nullptr;
    }
  }
  const RequestHandle handle;
  // `args` holds the handle while the GIL is released.
  if (handle.request == nullptr || polymill_request_set_scene_file(handle.request, names[0]) != 0 ||
      polymill_request_set_output_files(handle.request, names[1], names[2], names[3]) != 0 ||
      polymill_request_set_cancel(handle.request, cancel) != 0 ||
      polymill_request_set_face_arrays(handle.request, 0) != 0) {  // the index's JSON needs the counts alone
    return PyErr_NoMemory();
  }
  std::FILE* trace = std::fopen(names[4], "wb");
  if (trace == nullptr) {
    return Py_BuildValue("(isO)", -1, "Error Opening File to write the Trace", Py_None);
  }
  polymill_request_set_trace_stream(handle.request, trace);
  PyObject* owner = runInCapsule(handle.request);
  const bool traceWritten = withoutGil([&] {
    const bool written = std::ferror(trace) == 0;
    return std::fclose(trace) == 0 && written;
  });
  if (owner == nullptr) {
    return nullptr;
  }
  auto* result = static_cast<polymill_result*>(PyCapsule_GetPointer(owner, kResultCapsule));
  PyObject* outcome = nullptr;
  if (polymill_result_status(result) != 0) {
    outcome = Py_BuildValue("(iNO)", -1, messageOf(result), Py_None);
  } else if (!traceWritten) {
    outcome = Py_BuildValue("(isO)", -1, "Error Writing the Trace", Py_None);
  } else {
    std::size_t size = 0;
    const char* json = polymill_result_objects_json(result, &size);
    outcome = json == nullptr ? PyErr_NoMemory() : Py_BuildValue("(iss#)", 0, "", json, static_cast<Py_ssize_t>(size));
  }
  Py_DECREF(owner);
  return outcome;
}

// The scene (its bytes, or with `isPath` its file's name) as a GLB: to the
// file `glb`, or with None in memory. (status, message, notes, GLB bytes or
// None.) `textureFolder` (None: the scene file's) is where textures are looked for.
PyObject* toGlb(PyObject*, PyObject* args) {
  PyObject* scene = nullptr;
  int isPath = 0;
  PyObject* glbPath = nullptr;
  PyObject* folder = nullptr;
  int textures = 1;
  if (!PyArg_ParseTuple(args, "SpOOp", &scene, &isPath, &glbPath, &folder, &textures)) {
    return nullptr;
  }
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(scene, &bytes, &size) != 0) {
    return nullptr;
  }
  const char* glbName = glbPath == Py_None ? nullptr : fileNameOf(glbPath);
  const char* folderName = folder == Py_None ? nullptr : fileNameOf(folder);
  if ((glbPath != Py_None && glbName == nullptr) || (folder != Py_None && folderName == nullptr) ||
      (isPath != 0 && fileNameOf(scene) == nullptr)) {
    return nullptr;
  }
  const unsigned flags = textures != 0 ? 0U : static_cast<unsigned>(POLYMILL_GLB_NO_TEXTURES);
  const RequestHandle handle;
  // `args` holds these while the GIL is released.
  const bool set =
      handle.request != nullptr &&
      (isPath != 0 ? polymill_request_set_scene_file(handle.request, bytes)
                   : polymill_request_set_scene_bytes(handle.request, reinterpret_cast<std::uint8_t*>(bytes),
                                                      static_cast<std::size_t>(size))) == 0 &&
      polymill_request_set_texture_folder(handle.request, folderName) == 0 &&
      (glbName != nullptr ? polymill_request_set_output_glb_file(handle.request, glbName, flags)
                          : polymill_request_set_output_glb_memory(handle.request, flags)) == 0 &&
      polymill_request_set_face_arrays(handle.request, 0) == 0 &&  // the GLB reads its faces again from the scene
      polymill_request_set_threads(handle.request, 3) == 0;        // objects made on helpers while one is written
  if (!set) {
    return PyErr_NoMemory();
  }
  PyObject* owner = runInCapsule(handle.request);
  if (owner == nullptr) {
    return nullptr;
  }
  const auto* result = static_cast<const polymill_result*>(PyCapsule_GetPointer(owner, kResultCapsule));
  std::size_t notesSize = 0;
  const char* notes = polymill_result_glb_notes(result, &notesSize);
  const int status = polymill_result_status(result);
  std::size_t glbSize = 0;
  const std::uint8_t* glb = polymill_result_glb(result, &glbSize);
  PyObject* glbBytes = status == 0 && glbName == nullptr ? PyBytes_FromStringAndSize(reinterpret_cast<const char*>(glb),
                                                                                     static_cast<Py_ssize_t>(glbSize))
                                                         : noneReference();
  PyObject* outcome = glbBytes == nullptr ? nullptr
                                          : Py_BuildValue("(iNs#N)", status, messageOf(result), notes,
                                                          static_cast<Py_ssize_t>(notesSize), glbBytes);
  Py_DECREF(owner);
  return outcome;
}

PyMethodDef methods[] = {
    {"convert", convertBytes, METH_VARARGS,
     "convert(scene: bytes, trace_limit: int, for_loader: bool) -> (status, trace, message, vertices, faces, "
     "mapping, objects, materials)"},
    {"convert_file", convertFile, METH_VARARGS,
     "convert_file(path: bytes, trace_limit: int, for_loader: bool) -> the same, the scene read from the file"},
    {"convert_into_files", convertIntoFiles, METH_VARARGS,
     "convert_into_files(scene: bytes, vertices: bytes, faces: bytes, mapping: bytes | None, trace: bytes, "
     "cancel: handle | None) -> (status, message, objects_json | None)"},
    {"to_glb", toGlb, METH_VARARGS,
     "to_glb(scene: bytes, is_path: bool, glb: bytes | None, texture_folder: bytes | None, textures: bool) -> "
     "(status, message, notes, GLB bytes | None)"},
    {"cancel_new", cancelNew, METH_NOARGS, "cancel_new() -> a cancel handle for convert_into_files"},
    {"cancel_trigger", cancelTrigger, METH_O, "cancel_trigger(handle): stops every run given the handle"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDefinition = {
    PyModuleDef_HEAD_INIT,
    "polymill._native",
    "The polymill library's calls, for the polymill package.",
    -1,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__native() { return PyModule_Create(&moduleDefinition); }
