// A large array's way to the GPU: a piece at a time, each piece's memory
// here let go as it goes.

// The values the GPU takes at a time (of 4-byte values, 16 MiB).
export const UPLOAD_PIECE = 1 << 22;

// A typed array into `buffer`, a new buffer on the GPU for `target`
// (ARRAY_BUFFER or, with no vertex array bound, ELEMENT_ARRAY_BUFFER: a
// buffer is for what it was first bound to). It goes a piece
// at a time from its end, and where the array is the whole of a buffer that
// can shrink, each piece's memory here goes as it does: a large scene is
// never held whole both here and on the GPU, which for hundreds of MB would
// double what the view needs. False where the GPU cannot hold it.
// `pieceLength`: the values of a piece.
export function upload(gl, target, buffer, array, pieceLength = UPLOAD_PIECE) {
  gl.bindBuffer(target, buffer);
  gl.bufferData(target, array.byteLength, gl.STATIC_DRAW);
  const resizable = array.buffer.resizable === true;
  const shrinks = resizable && array.byteOffset === 0 && array.byteLength === array.buffer.byteLength;
  // WebGL takes no view of a buffer that can shrink: each piece goes through one of its own.
  const piece = resizable ? new array.constructor(Math.min(pieceLength, array.length)) : null;
  for (let end = array.length; end > 0 && gl.getError() === gl.NO_ERROR;) {
    const start = Math.max(0, end - pieceLength);
    const bytes = start * array.BYTES_PER_ELEMENT;
    if (piece) {
      piece.set(array.subarray(start, end));
      gl.bufferSubData(target, bytes, piece, 0, end - start);
    } else {
      gl.bufferSubData(target, bytes, array, start, end - start);
    }
    if (shrinks) array.buffer.resize(bytes);
    end = start;
  }
  gl.bindBuffer(target, null);
  return gl.getError() === gl.NO_ERROR && !gl.isContextLost();
}

// What `buffer` on the GPU holds, read back into `array`.
export function readBack(gl, buffer, array) {
  gl.bindBuffer(gl.COPY_READ_BUFFER, buffer);
  gl.getBufferSubData(gl.COPY_READ_BUFFER, 0, array);
  gl.bindBuffer(gl.COPY_READ_BUFFER, null);
  return array;
}
