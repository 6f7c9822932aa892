// A large array's way to the GPU: a piece at a time, each piece's memory
// here let go as it goes.

// The values the GPU takes at a time (of floats, 16 MiB).
export const UPLOAD_PIECE = 1 << 22;

// A float array into `buffer`, a new buffer on the GPU. It goes a piece at
// a time from its end, and where the array's buffer can shrink, each piece's
// memory here goes as it does: a large scene is never held whole both here
// and on the GPU, which for hundreds of MB would double what the view needs.
// False where the GPU cannot hold it. `pieceLength`: the values of a piece.
export function upload(gl, buffer, array, pieceLength = UPLOAD_PIECE) {
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, array.byteLength, gl.STATIC_DRAW);
  const shrinks = array.buffer.resizable === true;
  // WebGL takes no view of a buffer that can shrink: each piece goes through one of its own.
  const piece = shrinks ? new array.constructor(Math.min(pieceLength, array.length)) : null;
  for (let end = array.length; end > 0 && gl.getError() === gl.NO_ERROR;) {
    const start = Math.max(0, end - pieceLength);
    const bytes = start * array.BYTES_PER_ELEMENT;
    if (shrinks) {
      piece.set(array.subarray(start, end));
      gl.bufferSubData(gl.ARRAY_BUFFER, bytes, piece, 0, end - start);
      array.buffer.resize(bytes);
    } else {
      gl.bufferSubData(gl.ARRAY_BUFFER, bytes, array, start, end - start);
    }
    end = start;
  }
  gl.bindBuffer(gl.ARRAY_BUFFER, null);
  return gl.getError() === gl.NO_ERROR && !gl.isContextLost();
}
