// An array's way to the GPU a piece at a time: every value lands where it
// belongs, whatever the sizes, and an array that can shrink is let go of.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { upload } from '../src/gpu_upload.js';

// What WebGL's calls here do to one buffer, kept as bytes; `failAt`: the
// call whose getError() reports that the GPU ran out of memory.
function fakeGl(failAt = Infinity) {
  const gl = { ARRAY_BUFFER: 1, STATIC_DRAW: 2, NO_ERROR: 0, OUT_OF_MEMORY: 3, bound: null, gpu: null, pieces: 0, errors: 0 };
  gl.bindBuffer = (target, buffer) => (gl.bound = buffer);
  gl.bufferData = (target, size) => (gl.gpu = new Uint8Array(size));
  gl.bufferSubData = (target, offset, source, from, length) => {
    assert.equal(source.buffer.resizable, false, 'WebGL takes no view of a buffer that can shrink');
    const bytes = new Uint8Array(source.buffer, source.byteOffset + from * source.BYTES_PER_ELEMENT, length * source.BYTES_PER_ELEMENT);
    gl.gpu.set(bytes, offset);
    ++gl.pieces;
  };
  gl.getError = () => (++gl.errors >= failAt ? gl.OUT_OF_MEMORY : gl.NO_ERROR);
  gl.isContextLost = () => false;
  return gl;
}

const values = (length) => Float32Array.from({ length }, (_, i) => i * 1.5 - 7);
function shrinkable(source) {
  const array = new Float32Array(new ArrayBuffer(source.byteLength, { maxByteLength: source.byteLength }));
  array.set(source);
  return array;
}

test('every value reaches its place on the GPU, a piece at a time, and a buffer that can shrink is emptied', () => {
  const cases = [
    { name: 'no values', length: 0, piece: 4 },
    { name: 'less than a piece', length: 3, piece: 4 },
    { name: 'exactly a piece', length: 4, piece: 4 },
    { name: 'a piece and one', length: 5, piece: 4 },
    { name: 'pieces and a part', length: 30, piece: 8 },
  ];
  for (const { name, length, piece } of cases) {
    for (const resizable of [true, false]) {
      const source = values(length);
      const array = resizable ? shrinkable(source) : source.slice();
      const gl = fakeGl();
      assert.ok(upload(gl, 'buffer', array, piece), name);
      assert.deepEqual(new Float32Array(gl.gpu.buffer), source, `${name}: the GPU's values`);
      assert.equal(gl.pieces, Math.ceil(length / piece), `${name}: pieces`);
      assert.equal(gl.bound, null, `${name}: no buffer left bound`);
      assert.equal(array.buffer.byteLength, resizable ? 0 : source.byteLength, `${name}: what is left here`);
    }
  }
});

test('a GPU that runs out of memory ends the upload at once and says so', () => {
  const gl = fakeGl(2);
  assert.equal(upload(gl, 'buffer', shrinkable(values(40)), 8), false);
  assert.equal(gl.pieces, 1);
});
