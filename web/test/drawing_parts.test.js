// A drawing's faces taken a part at a time: each part a slice of every
// group, and the parts together each face once, in order, whatever the sizes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DrawingParts } from '../src/drawing_parts.js';

test('the parts take a slice of every group each, and all of each face once', () => {
  const cases = [
    { name: 'one group, parts of one face', groups: [[0, 30]], part: 1 },
    { name: 'groups of very different sizes', groups: [[0, 3], [3, 3000], [3003, 300]], part: 50 },
    { name: 'a part past the whole drawing', groups: [[0, 9], [9, 6]], part: 1000 },
    { name: 'groups apart, as objects with faces left out between', groups: [[6, 12], [30, 18]], part: 2 },
    { name: 'no faces at all', groups: [], part: 8 },
  ];
  for (const { name, groups, part } of cases) {
    const parts = new DrawingParts(groups.map(([start, count], i) => ({ start, count, materialIndex: i })));
    const faces = groups.reduce((sum, [, count]) => sum + count, 0) / 3;
    const covered = groups.map(() => []);
    let frames = 0;
    for (; !parts.whole; ++frames) {
      assert.ok(frames < 1000, `${name}: never whole`);
      const slices = parts.next(part);
      if (frames === 0) assert.equal(slices.length, groups.length, `${name}: the first part takes from every group`);
      for (const { start, count, materialIndex } of slices) {
        assert.ok(count > 0 && count % 3 === 0, `${name}: whole faces`);
        covered[materialIndex].push([start, count]);
      }
    }
    assert.equal(parts.facesTaken, faces, name);
    assert.ok(faces === 0 || frames <= Math.ceil(faces / part) + groups.length, `${name}: ${frames} parts`);
    groups.forEach(([start, count], i) => {
      // Each group's slices follow one another from its start to its end.
      let at = start;
      for (const [sliceStart, sliceCount] of covered[i]) {
        assert.equal(sliceStart, at, `${name}: group ${i}`);
        at += sliceCount;
      }
      assert.equal(at, start + count, `${name}: group ${i} whole`);
    });
  }
});
