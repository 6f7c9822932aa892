// An array's way to the GPU a piece at a time: every value lands where it
// belongs, whatever the sizes, and an array that can shrink is let go of.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { upload, uploadIndices } from '../src/gpu_upload.js';

// One buffer's bytes as WebGL's calls here leave them; the `failAt`th
// getError() reports that the GPU ran out of memory.
function fakeGl(failAt = Infinity) {
  const gl = { ARRAY_BUFFER: 1, ELEMENT_ARRAY_BUFFER: 2, NO_ERROR: 0, bound: null, gpu: null, pieces: 0, errors: 0 };
  gl.bindBuffer = (target, buffer) => (gl.bound = buffer);
  gl.bufferData = (target, size) => (gl.gpu = new Uint8Array(size));
  gl.bufferSubData = (target, offset, source, from, length) => {
    assert.equal(source.buffer.resizable, false, 'WebGL takes no view of a buffer that can shrink');
    const size = source.BYTES_PER_ELEMENT;
    gl.gpu.set(new Uint8Array(source.buffer, source.byteOffset + from * size, length * size), offset);
    ++gl.pieces;
  };
  gl.getError = () => (++gl.errors >= failAt ? 1 : gl.NO_ERROR);
  gl.isContextLost = () => false;
  return gl;
}

const values = (length) => Float32Array.from({ length }, (_, i) => i * 1.5 - 7);
function shrinkable(source) {
  const array = new source.constructor(new ArrayBuffer(source.byteLength, { maxByteLength: source.byteLength }));
  array.set(source);
  return array;
}

test('every value reaches its place on the GPU, a piece at a time, and a buffer that can shrink is emptied', () => {
  // How the array is held, and the bytes of its buffer left here: a buffer of its own that can shrink; an
  // ordinary one; the first part of a buffer that can shrink, which must stay whole.
  const holdings = [
    ['shrinkable', shrinkable, () => 0],
    ['ordinary', (source) => source.slice(), (source) => source.byteLength],
    ['part of a shrinkable', (source) => shrinkable(Float32Array.of(...source, 1, 2)).subarray(0, source.length), (source) => source.byteLength + 8],
  ];
  // [values, values a piece]: none, under a piece, one, one and one, pieces and a part.
  for (const [length, piece] of [[0, 4], [3, 4], [4, 4], [5, 4], [30, 8]]) {
    for (const [holding, held, left] of holdings) {
      const name = `${length} values in pieces of ${piece}, ${holding}`;
      const source = values(length);
      const array = held(source);
      const gl = fakeGl();
      assert.ok(upload(gl, 'buffer', array, piece), name);
      assert.deepEqual(new Float32Array(gl.gpu.buffer), source, name);
      assert.deepEqual([gl.pieces, gl.bound, array.buffer.byteLength], [Math.ceil(length / piece), null, left(source)], name);
    }
  }
  // The room not made: no piece; a piece failing: reported.
  for (const [failAt, pieces] of [[1, 0], [2, 5]]) {
    const gl = fakeGl(failAt);
    assert.equal(upload(gl, 'buffer', shrinkable(values(40)), 8), false);
    assert.equal(gl.pieces, pieces);
  }
});

test("indices reach the GPU over the whole vertex array, each offset by its object's first vertex, and their memory goes", () => {
  // Objects as [first index, first vertex], and the indices, each counting from its object's.
  const cases = [
    { name: 'one object', bases: [[0, 0]], indices: [0, 1, 2, 2, 1, 0], piece: 4 },
    { name: 'objects across pieces', bases: [[0, 0], [3, 3], [9, 70000]], indices: [0, 1, 2, 0, 1, 2, 2, 1, 0, 5, 6, 7], piece: 5 },
    { name: 'objects without faces between', bases: [[0, 0], [3, 3], [3, 10], [3, 12], [6, 20]], indices: [0, 1, 2, 0, 1, 2, 9, 9, 9], piece: 2 },
    { name: 'no faces', bases: [[0, 0]], indices: [], piece: 4 },
  ];
  for (const { name, bases, indices, piece } of cases) {
    const objects = bases.map(([firstIndex, firstVertex]) => ({ firstIndex, firstVertex }));
    const array = shrinkable(Uint16Array.from(indices));
    const gl = fakeGl();
    assert.ok(uploadIndices(gl, 'buffer', array, objects, piece), name);
    const expected = indices.map((index, k) => index + objects.findLast(({ firstIndex }) => firstIndex <= k).firstVertex);
    assert.deepEqual([...new Uint32Array(gl.gpu.buffer)], expected, name);
    assert.equal(array.buffer.byteLength, 0, `${name}: what is left here`);
  }
});
