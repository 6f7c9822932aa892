// A large array's way to the GPU: a piece at a time, each piece's memory
// here let go as it goes, so that a large scene is never held whole both
// here and on the GPU, which for hundreds of MB would double what the view
// needs. The memory goes where the array is the whole of a buffer that can
// shrink (see summary.js); an ordinary one goes when the collector comes by.

// The values the GPU takes at a time (of 4-byte values, 4 MiB).
export const UPLOAD_PIECE = 1 << 20;

// The room a piece is made in, where the array's own buffer cannot serve
// (WebGL takes no view of a buffer that can shrink, and indices are offset
// on the way): one for every upload, so that a scene's arrays leave behind
// no copy of themselves for the collector, however many and large they are.
let room = new ArrayBuffer(0);
function pieceOf(Type, length) {
  if (room.byteLength < Type.BYTES_PER_ELEMENT * length) room = new ArrayBuffer(Type.BYTES_PER_ELEMENT * length);
  return new Type(room, 0, length);
}

// `array`'s first `length` values kept, the rest's memory let go, where it can be.
function shrink(array, length) {
  const { buffer } = array;
  if (buffer.resizable === true && array.byteOffset === 0 && array.byteLength === buffer.byteLength) {
    buffer.resize(length * array.BYTES_PER_ELEMENT);
  }
}

// Fills `buffer`, a new buffer on the GPU for `target`, with `length` values
// of 4 bytes, a piece at a time from the end, `fill(start, end)` giving each
// piece's values (an array and where in it they start): false where the GPU
// cannot hold them. Errors are asked for once the room is made and once at
// the end: each question waits for the GPU.
function filled(gl, target, buffer, length, pieceLength, fill) {
  gl.bindBuffer(target, buffer);
  gl.bufferData(target, 4 * length, gl.STATIC_DRAW);
  const made = gl.getError() === gl.NO_ERROR;
  for (let end = made ? length : 0; end > 0;) {
    const start = Math.max(0, end - pieceLength);
    const [piece, from] = fill(start, end);
    gl.bufferSubData(target, 4 * start, piece, from, end - start);
    end = start;
  }
  gl.bindBuffer(target, null);
  return made && gl.getError() === gl.NO_ERROR && !gl.isContextLost();
}

// A float array into `buffer`, a new vertex buffer on the GPU.
export function upload(gl, buffer, array, pieceLength = UPLOAD_PIECE) {
  const piece = array.buffer.resizable === true ? pieceOf(Float32Array, Math.min(pieceLength, array.length)) : null;
  return filled(gl, gl.ARRAY_BUFFER, buffer, array.length, pieceLength, (start, end) => {
    if (!piece) return [array, start];
    piece.set(array.subarray(start, end));
    shrink(array, start);
    return [piece, 0];
  });
}

// Indices into `buffer`, a new element buffer on the GPU (with no vertex
// array bound: the binding is the bound array's), as 32-bit indices over the
// whole vertex array. Each of `indices` counts from its object's first
// vertex, as a scene's face file holds them, in half the memory for a large
// scene; `bases`: per object, in order, its first index and first vertex.
export function uploadIndices(gl, buffer, indices, bases, pieceLength = UPLOAD_PIECE) {
  const piece = pieceOf(Uint32Array, Math.min(pieceLength, indices.length));
  let base = bases.length - 1;
  return filled(gl, gl.ELEMENT_ARRAY_BUFFER, buffer, indices.length, pieceLength, (start, end) => {
    // Object by object, back from the end: each run of indices gets its object's offset.
    for (let k = end; k > start;) {
      while (bases[base].firstIndex >= k) --base;
      const from = Math.max(start, bases[base].firstIndex);
      const offset = bases[base].firstVertex;
      for (let i = from; i < k; ++i) piece[i - start] = indices[i] + offset;
      k = from;
    }
    shrink(indices, start);
    return [piece, 0];
  });
}

// What `buffer` on the GPU holds, read back into `array`.
export function readBack(gl, buffer, array) {
  gl.bindBuffer(gl.COPY_READ_BUFFER, buffer);
  gl.getBufferSubData(gl.COPY_READ_BUFFER, 0, array);
  gl.bindBuffer(gl.COPY_READ_BUFFER, null);
  return array;
}
