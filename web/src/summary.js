// What a user must know about the arrays polymill made, read from them as a
// loader would: the objects and their counts from the object index, face
// indices from the arrays themselves, and arrays ready to draw, each
// object's faces with the vertices before it to offset them by, as the
// README tells loaders to do (the view adds them as they go to the GPU).

// The scene's totals from its object index: the objects, the records of each
// file (the index's counts add up to them), and the union of the bounds.
export function totalsOf(objects) {
  const totals = { objects: objects.length, vertices: 0, faces: 0, mapping: 0, bounds: null };
  for (const { vertices, faces, mapping, bounds } of objects) {
    totals.vertices += vertices;
    totals.faces += faces;
    totals.mapping += mapping;
    if (bounds === null) continue;
    totals.bounds ??= { min: [...bounds.min], max: [...bounds.max] };
    for (let axis = 0; axis < 3; ++axis) {
      totals.bounds.min[axis] = Math.min(totals.bounds.min[axis], bounds.min[axis]);
      totals.bounds.max[axis] = Math.max(totals.bounds.max[axis], bounds.max[axis]);
    }
  }
  return totals;
}

// An array whose holder can give its memory back a piece at a time, from the
// end, by shrinking its buffer (the array's length follows), as the view does
// while the GPU takes it: a buffer handed over from a worker is otherwise
// freed only when the collector comes by, long after a large scene's copy on
// the GPU has doubled it. An engine without resizable buffers makes an
// ordinary one.
function shrinkable(Type, length) {
  const bytes = length * Type.BYTES_PER_ELEMENT;
  return new Type(new ArrayBuffer(bytes, { maxByteLength: bytes }));
}

// view: what a view run gave for a completed run (see stepsOf): the object
// index and the arrays in the host's order, views of the module's memory.
// Gives the objects of the index with the warnings a loader should heed and
// whether each is without a mesh, and the drawing, in arrays of its own:
// positions, indices (only faces inside the vertex array; each object's by
// material, counting from the vertex its entry in `bases` gives: per object,
// its first index and first vertex), texture coordinates aligned with each
// object's vertices (null for a scene without any); the positions, indices,
// texture coordinates and normals shrinkable (see above); each object's range of indices and
// the range of each material it uses (groups), and the material table. Each
// array is read once.
export function summarize(view) {
  const objects = view.objects.map((object) => ({ ...object }));
  const positions = shrinkable(Float32Array, view.vertices.length);
  positions.set(view.vertices);
  const vertexCount = positions.length / 3;
  const { faces, mapping } = view;
  const order = view.facesByMaterial; // null where each object's faces already lie by material
  const faceCount = Math.floor(faces.length / 3);
  const drawn = shrinkable(Uint16Array, 3 * faceCount); // each object's from its own first vertex, as in the file
  const bases = []; // per object: its first index, and the vertex its indices count from
  const drawnFaces = view.cornerNormals && new Uint32Array(faceCount); // the face each drawn triangle is
  const uvs = mapping.length > 0 ? shrinkable(Float32Array, 2 * vertexCount) : null;
  let drawnLength = 0;
  let firstVertex = 0;
  let firstCoordinate = 0;
  for (const object of objects) {
    object.warnings = [];
    object.firstIndex = drawnLength;
    bases.push({ firstIndex: drawnLength, firstVertex });
    let outside = 0;
    let pastFile = 0;
    const ownVertices = object.vertices;
    const inFile = vertexCount - firstVertex;  // indices below this land inside the vertex file
    // Each material's faces drawn together, in the order the library lists them.
    object.groups = [];
    for (const use of object.materials) {
      const groupStart = drawnLength;
      for (let k = use.first, end = use.first + use.faces; k < end; ++k) {
        const f = order ? order[k] : k;
        if (f >= faceCount) continue;
        const a = faces[3 * f];
        const b = faces[3 * f + 1];
        const c = faces[3 * f + 2];
        if (a >= ownVertices || b >= ownVertices || c >= ownVertices) ++outside;
        if (a >= inFile || b >= inFile || c >= inFile) {
          ++pastFile;
          continue;
        }
        if (drawnFaces) drawnFaces[drawnLength / 3] = f;
        drawn[drawnLength++] = a;
        drawn[drawnLength++] = b;
        drawn[drawnLength++] = c;
      }
      object.groups.push({ material: use.material, firstIndex: groupStart, indexCount: drawnLength - groupStart });
    }
    object.indexCount = drawnLength - object.firstIndex;
    if (uvs) {
      const shared = Math.min(object.mapping, object.vertices, vertexCount - firstVertex);
      uvs.set(mapping.subarray(2 * firstCoordinate, 2 * (firstCoordinate + shared)), 2 * firstVertex);
    }
    if (outside > 0) {
      object.warnings.push(`${outside} of ${object.faces} faces use an index at or past the object's ${object.vertices} vertices` +
        (pastFile > 0 ? `; ${pastFile} of them point past the whole vertex file and are not drawn` : ''));
    }
    if (object.mapping > 0 && object.mapping !== object.vertices) {
      object.warnings.push(`${object.mapping} mapping coordinates for ${object.vertices} vertices`);
    }
    // Lights and cameras are objects without a mesh: nothing is wrong with them.
    object.noMesh = !object.mesh && object.vertices === 0 && object.faces === 0 && object.mapping === 0;
    if (object.faces === 0 && !object.noMesh) object.warnings.push('no faces');
    firstVertex += object.vertices;
    firstCoordinate += object.mapping;
  }
  // Faces not drawn give their room back, where the buffer can shrink.
  const indices = drawn.buffer.resizable ? (drawn.buffer.resize(2 * drawnLength), drawn) : drawn.subarray(0, drawnLength);
  const drawing = { positions, indices, bases, uvs, normals: null };
  return {
    objects,
    materials: view.materials,
    drawing: view.cornerNormals ? smoothDrawing(drawing, drawnFaces, view.cornerNormals) : drawing,
  };
}

// Smooth shading needs a normal at each corner of each face, which differs
// from face to face where their smoothing groups part: a scene up to this
// many faces is drawn corner by corner with the library's corner normals;
// a larger one flat, from its own arrays: its corners' arrays, three times
// as large, would cost it seconds before its first frame and the memory of
// its arrays several times over.
export const SMOOTHED_FACES_AT_MOST = 250_000;

// The drawing corner by corner: positions, normals and uvs at each corner of
// each face drawn, in the order of the indices (drawnFaces: the face each
// drawn triangle is); each object's groups and range then count corners.
function smoothDrawing(drawing, drawnFaces, cornerNormals) {
  const corners = drawing.indices.length;
  if (corners / 3 > SMOOTHED_FACES_AT_MOST) {
    return { ...drawing, flatBecause: `smoothing groups are drawn for scenes of up to ${SMOOTHED_FACES_AT_MOST.toLocaleString('en')} faces` };
  }
  const positions = shrinkable(Float32Array, 3 * corners);
  const normals = shrinkable(Float32Array, 3 * corners);
  const uvs = drawing.uvs && shrinkable(Float32Array, 2 * corners);
  const { bases } = drawing;
  for (let corner = 0, base = 0; corner < corners; ++corner) {
    while (base + 1 < bases.length && bases[base + 1].firstIndex <= corner) ++base;
    const vertex = bases[base].firstVertex + drawing.indices[corner];
    const face = drawnFaces[Math.floor(corner / 3)];
    const n = 9 * face + 3 * (corner % 3);
    positions.set(drawing.positions.subarray(3 * vertex, 3 * vertex + 3), 3 * corner);
    normals.set(cornerNormals.subarray(n, n + 3), 3 * corner);
    if (uvs) uvs.set(drawing.uvs.subarray(2 * vertex, 2 * vertex + 2), 2 * corner);
  }
  // Each corner its own vertex; the index is for the wireframe's lines.
  const indices = shrinkable(Uint32Array, corners);
  for (let corner = 0; corner < corners; ++corner) indices[corner] = corner;
  return { positions, indices, bases: [{ firstIndex: 0, firstVertex: 0 }], uvs, normals };
}
