// The conversion the page and the npm package offer: the library's run with
// its files in memory, through the C API the WebAssembly module exports, and
// for the page the same in steps (stepsOf). Nothing of the conversion is done
// here: the scene goes into the module's memory, or the module reads it as a
// file, and the status, the trace, the files and the object index come back
// out.
import { blobFiles, piecesOf } from './blob_files.js';
import { ERRNO, FILETYPE, FileSystemError, Wasi } from './wasi.js';

// The library's C API, as the module exports it: a request described by its
// setters, run once, and its result read through its functions. Pointers and
// sizes are 32 bits; a 64-bit figure comes as a BigInt.
const FILES = { vertices: 0, faces: 1, mapping: 2 };
const BIG_ENDIAN = 0;
const HOST_ORDER = 1; // WebAssembly's memory is little-endian: typed arrays read the values in place
const WHOLE_TRACE = 0xffffffffffffffffn;
const GLB_NO_TEXTURES = 1;
// What a run keeps of the per-face arrays: each object's counts by material
// alone; the faces by material alone; or all, each face's material and
// smoothing groups with them.
const [FACE_COUNTS, ALL_FACE_ARRAYS, FACES_BY_MATERIAL] = [0, 1, 2];
const FACE_RECORD = 8; // the bytes of a face in a scene: a scene's faces are at most its size over this
// polymill_object as the module lays it out: six 64-bit counts, then min and
// max as floats, the name's address and size and the flags, each 32 bits.
const OBJECT = { counts: 0, min: 48, max: 60, name: 72, nameSize: 76, flags: 80, axes: 84 };
const FLAG = { mesh: 1, bounded: 2, axes: 4 };
// polymill_material, polymill_map and polymill_material_use as the module lays
// them out (the library checks these offsets when it is compiled for WebAssembly).
const MATERIAL = { name: 0, nameSize: 4, ambient: 8, diffuse: 20, specular: 32, amounts: 44, shading: 64, flags: 68, maps: 72 };
const MAP = { file: 0, fileSize: 4, amount: 8, tiling: 12, placement: 16, found: 36, outside: 40, path: 44 };
const USE = { material: 0, flags: 4, first: 8, faces: 16 };
const MAP_KINDS = ['texture', 'opacity', 'bump', 'specular', 'reflection'];
const TEXTURE_FOUND = ['not looked up', 'missing', 'as stored', 'other case', 'last part'];
const WARNINGS = [
  'facesWithoutMaterial',
  'facesInSeveralGroups',
  'faceIndicesPastEnd',
  'groupsNamingNoMaterial',
  'namesMatchedLoosely',
  'malformedChunks',
];

// Reads the module's memory as it stands: each call takes the buffer afresh,
// as a run may have grown the memory.
function memoryReader(api) {
  const view = new DataView(api.memory.buffer);
  const bytes = new Uint8Array(api.memory.buffer);
  const decoder = new TextDecoder();
  return {
    view,
    u32: (at) => view.getUint32(at, true),
    f32: (at) => view.getFloat32(at, true),
    floats: (at, count) => Array.from({ length: count }, (_, i) => view.getFloat32(at + 4 * i, true)),
    text: (at, size) => decoder.decode(bytes.subarray(at, at + size)),
    cText: (at) => (at === 0 ? null : decoder.decode(bytes.subarray(at, bytes.indexOf(0, at)))),
  };
}

// The materials an object's faces use, as the result lists them and the
// index's JSON writes them.
function usesOf(api, result, object, read) {
  const uses = [];
  for (let i = 0; i < api.polymill_result_object_material_count(result, object); i += 1) {
    const use = api.polymill_result_object_material(result, object, i);
    const material = read.view.getInt32(use + USE.material, true);
    const named = material >= 0 ? api.polymill_result_material(result, material) : 0;
    uses.push({
      material,
      name: named !== 0 ? read.text(read.u32(named + MATERIAL.name), read.u32(named + MATERIAL.nameSize)) : null,
      first: Number(read.view.getBigUint64(use + USE.first, true)),
      faces: Number(read.view.getBigUint64(use + USE.faces, true)),
      matchedLoosely: (read.u32(use + USE.flags) & 1) !== 0,
    });
  }
  return uses;
}

function mapOf(at, read) {
  const [uScale, vScale, uOffset, vOffset, rotation] = read.floats(at + MAP.placement, 5);
  return {
    file: read.text(read.u32(at + MAP.file), read.u32(at + MAP.fileSize)),
    amount: read.f32(at + MAP.amount),
    tiling: read.u32(at + MAP.tiling),
    uScale, vScale, uOffset, vOffset, rotation,
    found: TEXTURE_FOUND[read.u32(at + MAP.found)],
    outside: read.u32(at + MAP.outside) !== 0,
    path: read.cText(read.u32(at + MAP.path)),
  };
}

function materialOf(at, read) {
  const [shininess, shininessStrength, transparency, selfIllumination, wireSize] = read.floats(at + MATERIAL.amounts, 5);
  const flags = read.u32(at + MATERIAL.flags);
  const maps = {};
  MAP_KINDS.forEach((kind, i) => {
    const map = read.u32(at + MATERIAL.maps + 4 * i);
    if (map !== 0) maps[kind] = mapOf(map, read);
  });
  return {
    name: read.text(read.u32(at + MATERIAL.name), read.u32(at + MATERIAL.nameSize)),
    ambient: read.floats(at + MATERIAL.ambient, 3),
    diffuse: read.floats(at + MATERIAL.diffuse, 3),
    specular: read.floats(at + MATERIAL.specular, 3),
    shininess, shininessStrength, transparency, selfIllumination, wireSize,
    shading: read.view.getInt32(at + MATERIAL.shading, true),
    twoSided: (flags & 1) !== 0,
    wire: (flags & 2) !== 0,
    maps,
  };
}

// A per-face array of the result, a view of the module's memory; where the
// library gives none (no face in a group, no smoothing groups) one of `none`s.
// Each holds one value a face, so that its length needs no room to be asked
// for (room asked for may grow the memory, which detaches every view made).
function perFaceOf(api, result, call, Type, faces, none) {
  const at = api[call](result, 0);
  if (at === 0) return none === null ? null : new Type(faces).fill(none);
  return new Type(api.memory.buffer, at, faces);
}

// Per face, its three corners' normals as its smoothing groups shade it (see
// the library's header), a view of the module's memory; null for a scene
// without smoothing groups. Made before any other view of the run is taken:
// making them may grow the memory.
function cornerNormalsOf(api, result) {
  const at = api.polymill_result_corner_normals(result, 0);
  if (at === 0) return null;
  return new Float32Array(api.memory.buffer, at, (9 * Number(api.polymill_result_file_size(result, FILES.faces))) / 6);
}

// The material table and the warnings of the names' resolution.
function materialTableOf(api, result) {
  const read = memoryReader(api);
  const materials = [];
  for (let i = 0; i < api.polymill_result_material_count(result); i += 1) {
    materials.push(materialOf(api.polymill_result_material(result, i), read));
  }
  const warningsAt = api.polymill_result_material_warnings(result);
  const materialWarnings = Object.fromEntries(
    WARNINGS.map((name, i) => [name, Number(read.view.getBigUint64(warningsAt + 8 * i, true))]),
  );
  return { materials, materialWarnings };
}

const facesOf = (api, result) => Number(api.polymill_result_file_size(result, FILES.faces)) / 6;

// Each object's faces by material, or null where they lie so in the file.
const facesByMaterialOf = (api, result) =>
  perFaceOf(api, result, 'polymill_result_faces_by_material', Uint32Array, facesOf(api, result), null);

// The material table, per face its material and smoothing groups, each
// object's faces by material, and the warnings of the names' resolution.
function materialsOf(api, result) {
  const faces = facesOf(api, result);
  return {
    ...materialTableOf(api, result),
    faceMaterials: perFaceOf(api, result, 'polymill_result_face_materials', Int32Array, faces, -1),
    faceSmoothing: perFaceOf(api, result, 'polymill_result_face_smoothing', Uint32Array, faces, 0),
    facesByMaterial: facesByMaterialOf(api, result),
  };
}

function objectsOf(api, result) {
  const count = api.polymill_result_object_count(result);
  const read = memoryReader(api);
  const { view } = read;
  const bytes = new Uint8Array(api.memory.buffer);
  const decoder = new TextDecoder();
  const floats = (from) => [0, 4, 8].map((offset) => view.getFloat32(from + offset, true));
  const objects = [];
  for (let i = 0; i < count; i += 1) {
    const record = api.polymill_result_object(result, i);
    const flags = view.getUint32(record + OBJECT.flags, true);
    const name = view.getUint32(record + OBJECT.name, true);
    const [firstVertex, vertices, firstFace, faces, firstMapping, mapping] = [0, 1, 2, 3, 4, 5].map((field) =>
      Number(view.getBigUint64(record + OBJECT.counts + 8 * field, true)),
    );
    objects.push({
      name: name !== 0 ? decoder.decode(bytes.subarray(name, name + view.getUint32(record + OBJECT.nameSize, true))) : null,
      mesh: (flags & FLAG.mesh) !== 0,
      firstVertex, vertices, firstFace, faces, firstMapping, mapping,
      bounds: flags & FLAG.bounded ? { min: floats(record + OBJECT.min), max: floats(record + OBJECT.max) } : null,
      materials: usesOf(api, result, i, read),
      axes: flags & FLAG.axes ? read.floats(record + OBJECT.axes, 12) : null,
    });
  }
  return objects;
}

// The trace the result kept, a view of the module's memory.
function traceOf(api, result) {
  const size = api.polymill_buffer_new(4);
  const text = api.polymill_result_trace(result, size);
  const kept = new DataView(api.memory.buffer).getUint32(size, true);
  api.polymill_buffer_free(size);
  return new Uint8Array(api.memory.buffer, text, kept);
}

function fileOf(api, result, file) {
  if (!api.polymill_result_file_made(result, file)) return null;
  const size = Number(api.polymill_result_file_size(result, file));
  return new Uint8Array(api.memory.buffer, api.polymill_result_file_data(result, file), size);
}

// A browser shows the module no file: its memory is bounded by its 4 GiB alone.
const noFiles = {
  stat: () => null,
  readlink: () => null,
  open() {
    throw new FileSystemError(ERRNO.noent);
  },
};

// A fresh instance of the module for one scene, with room for its `size`
// bytes; its memory goes when nothing holds the result any more.
function instanceFor(module, size, memoryFiles) {
  const wasi = new Wasi({ args: ['polymill'], fileSystem: memoryFiles, console: { write: () => true } });
  const instance = new WebAssembly.Instance(module, wasi.imports());
  const room = wasi.call(instance, 'polymill_buffer_new', size);
  if (room === 0) throw new RangeError(`a scene of ${size} bytes does not fit in the module's memory`);
  return { wasi, instance, room, size, sceneBytes: new Uint8Array(instance.exports.memory.buffer, room, size) };
}

// The exports of an instance, each called as the module is called; `memory`
// the instance's memory.
function apiOf(wasi, instance) {
  const api = { memory: instance.exports.memory };
  for (const name of Object.keys(instance.exports)) {
    if (name.startsWith('polymill_')) api[name] = (...args) => wasi.call(instance, name, ...args);
  }
  return api;
}

// A request of the instance's, with `describe` applied to it.
function requestOf(api, describe) {
  const request = api.polymill_request_new();
  if (request === 0) throw new RangeError("the module's memory cannot hold a request");
  describe(request);
  return request;
}

// The files in memory as the command writes them, and the whole trace.
const conversionRequest = (api, request) => {
  api.polymill_request_set_output_memory(request, BIG_ENDIAN, 1);
  api.polymill_request_set_trace_kept(request, WHOLE_TRACE);
};

// No file at all, and the trace's first `traceLimit` bytes with its whole length.
const surveyRequest = (traceLimit) => (api, request) => {
  api.polymill_request_set_output_none(request, 1);
  api.polymill_request_set_trace_kept(request, BigInt(traceLimit));
  api.polymill_request_set_face_arrays(request, 0); // the table counts each object's faces by material, no more
};

// The files in memory in the host's order, for a view to draw, and no
// trace; with the per-face arrays `faceArrays` keeps (FACE_COUNTS,
// FACES_BY_MATERIAL or ALL_FACE_ARRAYS: the corner normals are made from those).
const viewRequest = (faceArrays) => (api, request) => {
  api.polymill_request_set_output_memory(request, HOST_ORDER, 1);
  api.polymill_request_set_trace_none(request);
  api.polymill_request_set_face_arrays(request, faceArrays);
};

// One part of what the command gives: the whole trace, and no file; or the
// files as the command writes them, and no trace.
const partRequest = (part) => (api, request) => {
  if (part === 'trace') {
    api.polymill_request_set_output_none(request, 1);
    api.polymill_request_set_trace_kept(request, WHOLE_TRACE);
  } else {
    api.polymill_request_set_output_memory(request, BIG_ENDIAN, 1);
    api.polymill_request_set_trace_none(request);
  }
};

// A typed array over a file of the result, in the module's memory, or null.
function arrayOf(api, result, file, Type) {
  const bytes = fileOf(api, result, file);
  return bytes && new Type(bytes.buffer, bytes.byteOffset, bytes.byteLength / Type.BYTES_PER_ELEMENT);
}

// The arrays of a view run, views of the module's memory in the host's order
// (vertices: x y z floats; faces: a b c, 16 bits, each object's from its
// own first vertex; mapping: s t floats, or null), with the status, the
// object index and the corner normals, where the run kept what they are
// made from (else null); release() frees them.
function viewAt(api, result) {
  const cornerNormals = cornerNormalsOf(api, result);
  return {
    status: api.polymill_result_status(result),
    objects: objectsOf(api, result),
    vertices: arrayOf(api, result, FILES.vertices, Float32Array),
    faces: arrayOf(api, result, FILES.faces, Uint16Array),
    mapping: arrayOf(api, result, FILES.mapping, Float32Array),
    ...materialTableOf(api, result),
    facesByMaterial: facesByMaterialOf(api, result),
    cornerNormals,
    release: () => api.polymill_result_free(result),
  };
}

// The view of a scene of `bytes` bytes (see viewAt), by `step`'s runs in one
// instance, with the corner normals where it has at most `normalsUpTo`
// faces, and with the faces by material where an object's faces lie in more
// than one. A scene that may have more faces is run first with neither,
// which costs it no memory past its arrays; then, where it needs them after
// all, again with them.
async function viewOf(step, bytes, normalsUpTo) {
  if (bytes / FACE_RECORD > normalsUpTo) {
    const view = await step(viewRequest(FACE_COUNTS), viewAt);
    const faces = view.faces.length / 3;
    const mixed = view.objects.some((object) => object.materials.length > 1);
    if (view.status !== 0 || (faces > normalsUpTo && !mixed)) return view;
    view.release();
    if (faces > normalsUpTo) return step(viewRequest(FACES_BY_MATERIAL), viewAt);
  }
  return step(viewRequest(ALL_FACE_ARRAYS), viewAt);
}

// The part a partRequest asked for, copied out of the module's memory; a run
// that failed, where the one before completed, has a scene that changed.
const partAt = (part) => (api, result) => {
  const status = api.polymill_result_status(result);
  const bytes = status === 0 && (part === 'trace' ? traceOf(api, result) : fileOf(api, result, FILES[part]));
  const copy = bytes && bytes.slice();
  api.polymill_result_free(result);
  if (status !== 0) throw new Error('the file changed since it was converted, or the memory ran out: convert it again');
  return copy;
};

// What goes with the scene: the room it was placed in is handed over.
function placedScene(api, request, { room, size }) {
  api.polymill_request_give_scene(request, room, size);
}

// Converts the scene placed in the instance's room, and reads the result.
// The room goes to the conversion: nothing more can be asked of it.
function converted({ wasi, instance, room, size }) {
  const api = apiOf(wasi, instance);
  const request = requestOf(api, (made) => {
    placedScene(api, made, { room, size });
    conversionRequest(api, made);
  });
  const result = api.polymill_run(request);
  api.polymill_request_free(request);
  return conversionAt(api, result);
}

function conversionAt(api, result) {
  return {
    status: api.polymill_result_status(result),
    trace: traceOf(api, result),
    vertices: fileOf(api, result, FILES.vertices),
    faces: fileOf(api, result, FILES.faces),
    mapping: fileOf(api, result, FILES.mapping),
    objects: objectsOf(api, result),
    ...materialsOf(api, result),
  };
}

// Runs a request, described by `describe`, on the placed scene, which stays
// for the next; gives what `read` reads of the result.
function ranOn({ wasi, instance, room, size }, describe, read) {
  const api = apiOf(wasi, instance);
  const request = requestOf(api, (made) => {
    api.polymill_request_set_scene_bytes(made, room, size);
    describe(api, made);
  });
  const result = api.polymill_run(request);
  api.polymill_request_free(request);
  return read(api, result);
}

// What converted() would give, before any file is written: {status, trace:
// its first `traceLimit` bytes, sizes: the bytes of the whole trace and of
// each file (null for one not made), objects}. Nothing of it is left in the
// module's memory.
function surveyAt(api, result) {
  const status = api.polymill_result_status(result);
  const trace = Number(api.polymill_result_trace_size(result));
  const [vertices, faces, mapping] = [FILES.vertices, FILES.faces, FILES.mapping].map((file) =>
    Number(api.polymill_result_file_size(result, file)),
  );
  const survey = {
    status,
    trace: traceOf(api, result).slice(),
    sizes: status === 0 ? { trace, vertices, faces, mapping } : { trace, vertices: null, faces: null, mapping: null },
    objects: objectsOf(api, result),
  };
  api.polymill_result_free(result);
  return survey;
}

// module: the compiled WebAssembly.Module; scene: a Uint8Array of the scene;
// memoryFiles: where the module reads how much memory the process may use
// (under node, the host's; see host_files.js). Gives {status, trace,
// vertices, faces, mapping, objects}: what `polymill scene.3ds v f m` gives
// (the status its entry function returned, 0 or -1, its standard output and
// the three files, a file it did not create being null), and the object index
// of the files, empty when the status is -1; with the materials, per face
// its material and smoothing groups, each object's faces by material and the
// warnings (see materialsOf). The arrays are views of the module's memory,
// which nothing else holds: copying them would need their room twice.
export function convert(module, scene, memoryFiles = noFiles) {
  const placed = instanceFor(module, scene.length, memoryFiles);
  placed.sceneBytes.set(scene);
  return converted(placed);
}

// Which of `names` (the files a user chose with the scene) each material's
// maps mean, matched by the library as it looks in a scene's folder: per
// material, per map kind it has, {file: an index into names, or -1; found}.
export function matchTextures(module, materials, names) {
  const { wasi, instance } = instanceFor(module, 1, noFiles);
  const api = apiOf(wasi, instance);
  const encoder = new TextEncoder();
  // Each text zero-terminated in the module's memory; the pointers in an array of their own.
  const place = (text) => {
    const bytes = encoder.encode(`${text}\0`);
    const at = api.polymill_buffer_new(bytes.length);
    if (at === 0) throw new RangeError("the module's memory cannot hold a file's name");
    new Uint8Array(api.memory.buffer, at, bytes.length).set(bytes);
    return at;
  };
  const placed = names.map(place);
  const list = api.polymill_buffer_new(4 * Math.max(1, placed.length));
  const found = api.polymill_buffer_new(4);
  new Uint32Array(api.memory.buffer, list, placed.length).set(placed);
  const matches = materials.map((material) =>
    Object.fromEntries(
      Object.entries(material.maps).map(([kind, map]) => {
        const stored = place(map.file);
        const file = Number(api.polymill_texture_match(stored, list, placed.length, found));
        return [kind, { file, found: TEXTURE_FOUND[new DataView(api.memory.buffer).getInt32(found, true)] }];
      }),
    ),
  );
  return matches;
}

// Where a GLB's run finds the texture files at hand: a folder of the module's
// own, each file under the last part of the name a map stores, which the
// library looks up there whatever folder the name held; every other name is
// looked up in `base`.
const TEXTURE_FOLDER = '/textures';

function textureFiles(byPath, base) {
  return {
    stat: (path, follow) => {
      const bytes = byPath.get(path);
      return bytes ? { device: 1, inode: 1, type: FILETYPE.regularFile, size: bytes.length } : base.stat(path, follow);
    },
    readlink: (path) => (byPath.has(path) ? null : base.readlink(path)),
    open(path, mode) {
      const bytes = byPath.get(path);
      if (!bytes) return base.open(path, mode);
      if (mode.write) throw new FileSystemError(ERRNO.badf);
      return {
        type: FILETYPE.regularFile,
        size: () => bytes.length,
        read(into, position) {
          const part = bytes.subarray(Math.min(position, bytes.length), Math.min(position + into.length, bytes.length));
          into.set(part);
          return part.length;
        },
        write() {
          throw new FileSystemError(ERRNO.badf);
        },
        close() {},
      };
    },
  };
}

// The texture files a scene's maps name among `textures` ([{name, bytes}],
// the files at hand), matched as the library matches names in a folder, by
// their place in the texture folder.
function texturesByPath(module, scene, textures, memoryFiles) {
  if (textures.length === 0) return new Map();
  const placed = instanceFor(module, scene.length, memoryFiles);
  placed.sceneBytes.set(scene);
  const { materials } = ranOn(
    placed,
    (api, request) => {
      api.polymill_request_set_output_none(request, 1);
      api.polymill_request_set_face_arrays(request, 0);
    },
    (api, result) => {
      const read = materialsOf(api, result);
      api.polymill_result_free(result);
      return read;
    },
  );
  const matches = matchTextures(module, materials, textures.map(({ name }) => name));
  const byPath = new Map();
  materials.forEach((material, m) => {
    const { file } = matches[m].texture ?? { file: -1 };
    if (file >= 0) byPath.set(`${TEXTURE_FOLDER}/${material.maps.texture.file.split(/[\\/:]/).pop()}`, textures[file].bytes);
  });
  return byPath;
}

// The scene (a Uint8Array) as one GLB, as polymill-glb writes it (see the
// library's docs/gltf.md): {status, glb (a Uint8Array, or null), notes (what
// it left out, a line each), message (why it failed)}. textures: the texture
// files at hand, [{name, bytes}], such as those a user chose with the scene;
// embedTextures false embeds none.
export function toGlb(module, scene, { textures = [], embedTextures = true } = {}, memoryFiles = noFiles) {
  const byPath = embedTextures ? texturesByPath(module, scene, textures, memoryFiles) : new Map();
  const placed = instanceFor(module, scene.length, textureFiles(byPath, memoryFiles));
  placed.sceneBytes.set(scene);
  const api = apiOf(placed.wasi, placed.instance);
  const folder = new TextEncoder().encode(`${TEXTURE_FOLDER}\0`);
  const folderAt = api.polymill_buffer_new(folder.length);
  if (folderAt === 0) throw new RangeError("the module's memory cannot hold a folder's name");
  new Uint8Array(api.memory.buffer, folderAt, folder.length).set(folder);
  const request = requestOf(api, (made) => {
    placedScene(api, made, placed);
    api.polymill_request_set_texture_folder(made, folderAt);
    api.polymill_request_set_output_glb_memory(made, embedTextures ? 0 : GLB_NO_TEXTURES);
    api.polymill_request_set_face_arrays(made, 0); // the GLB reads its faces again from the scene
  });
  api.polymill_buffer_free(folderAt);
  const result = api.polymill_run(request);
  api.polymill_request_free(request);
  // Sizes come back through a word of the module's; each view is taken after the calls that may grow its memory.
  const sizeAt = api.polymill_buffer_new(4);
  if (sizeAt === 0) throw new RangeError("the module's memory cannot hold a size");
  const bytesOf = (call) => {
    const at = api[call](result, sizeAt);
    return at === 0 ? null : new Uint8Array(api.memory.buffer, at, new DataView(api.memory.buffer).getUint32(sizeAt, true));
  };
  const glb = bytesOf('polymill_result_glb')?.slice() ?? null;
  const decoder = new TextDecoder();
  const notes = decoder.decode(bytesOf('polymill_result_glb_notes'));
  const message = decoder.decode(bytesOf('polymill_result_message'));
  const status = api.polymill_result_status(result);
  api.polymill_result_free(result);
  return { status, glb, notes: notes.split('\n').filter((line) => line !== ''), message: message.trim() };
}

// A Blob (a File the user chose) placed in a fresh instance's memory, read
// straight into it, piece by piece, so that the scene is never held twice.
async function placed(module, blob) {
  const scene = instanceFor(module, blob.size, noFiles);
  let at = 0;
  for await (const piece of piecesOf(blob)) {
    scene.sceneBytes.set(piece, at);
    at += piece.length;
  }
  return scene;
}

// The steps of the page's conversion of a Blob, each a promise: survey(traceLimit),
// giving what surveyAt() gives, for the table; view(normalsUpTo), the arrays
// to draw, as viewOf() gives them (views of the module's memory, which the next step
// may move: read them first); part(name), one part of the command's output
// ('trace', 'vertices', 'faces' or 'mapping'), for a download; and, once and
// last, convert(), all of what convert() gives.
// Where the engine can suspend the module while a read is awaited (JSPI),
// the module reads the Blob as the program reads a file, in each step and in
// an instance of its own, so that the scene is never held in memory;
// elsewhere the scene is placed in an instance's memory first.
export async function stepsOf(module, blob) {
  if (typeof WebAssembly.Suspending === 'function') {
    const step = streamedStep(module, blob);
    return {
      survey: async (traceLimit) => step(surveyRequest(traceLimit), surveyAt),
      view: async (normalsUpTo = Infinity) => viewOf(streamedStep(module, blob, true), blob.size, normalsUpTo),
      part: async (name) => step(partRequest(name), partAt(name)),
      convert: async () => step(conversionRequest, conversionAt),
    };
  }
  const scene = await placed(module, blob);
  return {
    survey: async (traceLimit) => ranOn(scene, surveyRequest(traceLimit), surveyAt),
    view: async (normalsUpTo = Infinity) => viewOf(async (describe, read) => ranOn(scene, describe, read), blob.size, normalsUpTo),
    part: async (name) => ranOn(scene, partRequest(name), partAt(name)),
    convert: async () => converted(scene),
  };
}

// Runs a request, described by `describe`, on the scene's file in a fresh
// instance that reads the Blob under that name, or, `again`, in the one the
// step before ran in, whose memory the runs then share; gives what `read`
// reads of the result.
function streamedStep(module, blob, again = false) {
  const name = '/scene.3ds';
  let last = null;
  return async (describe, read) => {
    if (!again || last === null) {
      const wasi = new Wasi({ args: ['polymill'], fileSystem: blobFiles(name, blob), console: { write: () => true } });
      last = { wasi, instance: new WebAssembly.Instance(module, wasi.imports({ suspending: true })) };
    }
    const { wasi, instance } = last;
    const api = apiOf(wasi, instance);
    const bytes = new TextEncoder().encode(`${name}\0`);
    const room = api.polymill_buffer_new(bytes.length);
    if (room === 0) throw new RangeError("the module's memory cannot hold a file's name");
    new Uint8Array(api.memory.buffer, room, bytes.length).set(bytes);
    const request = requestOf(api, (made) => {
      api.polymill_request_set_scene_file(made, room);
      describe(api, made);
    });
    api.polymill_buffer_free(room);
    const result = await wasi.callSuspending(instance, 'polymill_run', request);
    return read(api, result);
  };
}
