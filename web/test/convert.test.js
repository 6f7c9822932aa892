// The page's conversion, run under node on the module the page carries: the
// same status, trace and files as the native program, scene by scene.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { convert, matchTextures, stepsOf } from '../src/polymill.js';
import { objects } from '../src/objects.js';
import { summarize, totalsOf } from '../src/summary.js';
import { makeScene, nativeObjects, paths, runNative, scratch, testScenes } from './support.js';

const module = new WebAssembly.Module(fs.readFileSync(paths.wasm));
const text = (bytes) => new TextDecoder().decode(bytes);

test('every test scene converts as the native program converts it', () => {
  for (const [name, scene] of testScenes()) {
    const page = convert(module, scene);
    const native = runNative(scene);
    assert.equal(page.status, native.status, name);
    assert.equal(text(page.trace), text(native.trace), name);
    for (const file of ['vertices', 'faces', 'mapping']) assert.deepEqual(page[file], native[file], `${name}: ${file}`);
  }
});

test('a Blob read in pieces converts as its bytes do, through a byte stream and through a plain one', async () => {
  const scene = makeScene('vertex-lists', 4); // several of the reader's 1 MiB pieces
  const expected = convert(module, scene);
  // A stream without a BYOB reader, in pieces that straddle records and the 1 MiB buffer.
  const plain = {
    size: scene.length,
    stream: () => new ReadableStream({
      start(controller) {
        for (let at = 0; at < scene.length; at += 777_777) controller.enqueue(scene.slice(at, at + 777_777));
        controller.close();
      },
    }),
  };
  for (const [route, blob] of [['byte stream', new Blob([scene])], ['plain stream', plain]]) {
    const read = await (await stepsOf(module, blob)).convert();
    assert.equal(read.status, expected.status, route);
    for (const file of ['trace', 'vertices', 'faces', 'mapping']) assert.deepEqual(read[file], expected[file], `${route}: ${file}`);
  }
});

test("the page's steps on a scene kept in one instance tell what convert() gives", async () => {
  for (const [name, scene] of testScenes()) {
    const expected = convert(module, scene);
    const steps = await stepsOf(module, new Blob([scene]));
    const survey = await steps.survey(100);
    assert.equal(survey.status, expected.status, name);
    assert.deepEqual(survey.trace, expected.trace.slice(0, 100), name);
    assert.deepEqual(survey.objects, expected.objects, name);
    const sizes = Object.fromEntries(['trace', 'vertices', 'faces', 'mapping'].map((file) => [file, expected[file]?.length ?? null]));
    if (expected.status === 0) assert.deepEqual(survey.sizes, sizes, name);
    else assert.equal(survey.sizes.trace, sizes.trace, name);
    assert.deepEqual(await steps.convert(), expected, name);
  }
});

test("the module's object index is the native polymill-objects' index, to the JSON's last byte", () => {
  const folder = scratch();
  for (const [name, scene] of testScenes()) {
    const file = path.join(folder, 'scene.3ds');
    fs.writeFileSync(file, scene);
    const native = nativeObjects(file);
    const index = objects(convert(module, scene));
    if (native.status === 0) assert.equal(`${JSON.stringify(index, null, 1)}\n`, native.json, name);
    else assert.deepEqual(index, [], name);
  }
  fs.rmSync(folder, { recursive: true });
});

test('a scene outgrowing WebAssembly memory ends with the memory message', () => {
  // 6,000 overlapping lists declare 4.7 GB of vertices: more than a 32-bit module holds.
  const page = convert(module, makeScene('vertex-lists', 6000));
  assert.equal(page.status, -1);
  assert.match(text(page.trace), /\nNot enough memory for the mesh lists\n$/);
  assert.equal(page.vertices.length, 0);
  assert.equal(page.faces, null);
});

test('the index names an object by its bytes, whatever words the name holds', () => {
  const name = 'fake\nMesh Face List Found\nNumber of Faces: 99\n';
  assert.deepEqual(
    objects(convert(module, makeScene('name', name))).map(({ name, mesh, faces }) => ({ name, mesh, faces })),
    [{ name, mesh: true, faces: 0 }],
  );
});

// The command's file read as a loader on this host reads it: big-endian values of `size` bytes.
function valuesOf(bytes, size) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return Array.from({ length: bytes.length / size }, (_, i) => (size === 2 ? view.getUint16(2 * i) : view.getFloat32(4 * i)));
}

test("the page's steps: the view's arrays hold the command's values, each part of a download its bytes", async () => {
  for (const [name, scene] of testScenes()) {
    const native = runNative(scene);
    const steps = await stepsOf(module, new Blob([scene]));
    const view = await steps.view();
    assert.equal(view.status, native.status, name);
    if (native.status !== 0) continue;
    const arrays = { vertices: Array.from(view.vertices), faces: Array.from(view.faces), mapping: Array.from(view.mapping) };
    view.release();
    for (const [file, size] of [['vertices', 4], ['faces', 2], ['mapping', 4]]) {
      assert.deepEqual(arrays[file], valuesOf(native[file], size), `${name}: ${file} in the host's order`);
    }
    for (const part of ['trace', 'vertices', 'faces', 'mapping']) {
      assert.deepEqual(await steps.part(part), native[part], `${name}: ${part} for a download`);
    }
  }
});

test('what a loader must know is flagged, and faces are offset as a loader offsets them', async () => {
  const view = await (await stepsOf(module, new Blob([makeScene('faces-beyond')]))).view();
  const { objects, drawing } = summarize(view);
  const totals = totalsOf(view.objects);
  assert.deepEqual(
    objects.map(({ name, warnings }) => [name, warnings]),
    [
      ['Triangle', ["1 of 2 faces use an index at or past the object's 3 vertices"]],
      [
        'Quad',
        [
          "1 of 2 faces use an index at or past the object's 4 vertices; 1 of them point past the whole vertex file and are not drawn",
          '2 mapping coordinates for 4 vertices',
        ],
      ],
      ['Points', ['no faces']],
    ],
  );
  assert.deepEqual(totals, { objects: 3, vertices: 9, faces: 4, mapping: 2, bounds: { min: [0, 0, 0], max: [3, 1, 2] } });
  // Triangle's faces as stored; Quad's first face offset by Triangle's 3 vertices; its face through 9 left out.
  const offset = (index, k) => index + drawing.bases.findLast((base) => base.firstIndex <= k).firstVertex;
  assert.deepEqual([...drawing.indices].map(offset), [0, 1, 2, 1, 2, 4, 3, 4, 5]);
  assert.deepEqual([...drawing.uvs.subarray(6, 10)], [0, 0, 1, 0]);
});

test("objects() gives each object's first records and counts in each file, and its bounds", () => {
  const at = (firstVertex, vertices, firstFace, faces, firstMapping, mapping) => ({ firstVertex, vertices, firstFace, faces, firstMapping, mapping });
  // Faces in no face group: one use without a material, from the object's first face on.
  const plain = (first, faces) => ({ materials: [{ material: -1, name: null, first, faces, matchedLoosely: false }], axes: null });
  const none = { materials: [], axes: null };
  const cases = [
    ['with-lights', [
      { name: 'Box', mesh: true, ...at(0, 8, 0, 12, 0, 0), bounds: { min: [0, 0, 0], max: [1, 2, 3] }, ...plain(0, 12) },
      { name: 'Light01', mesh: false, ...at(8, 0, 12, 0, 0, 0), bounds: null, ...none },
      { name: 'Camera01', mesh: false, ...at(8, 0, 12, 0, 0, 0), bounds: null, ...none },
    ]],
    ['faces-beyond', [
      { name: 'Triangle', mesh: true, ...at(0, 3, 0, 2, 0, 0), bounds: { min: [0, 0, 0], max: [1, 1, 0] }, ...plain(0, 2) },
      { name: 'Quad', mesh: true, ...at(3, 4, 2, 2, 0, 2), bounds: { min: [2, 0, 0], max: [3, 1, 0] }, ...plain(2, 2) },
      { name: 'Points', mesh: true, ...at(7, 2, 4, 0, 2, 0), bounds: { min: [0, 0, 1], max: [0, 0, 2] }, ...none },
    ]],
    // A list outside any object, declaring more vertices than it holds: the rest come from the bytes after it.
    ['hostile', [{ name: null, mesh: false, ...at(0, 10, 0, 0, 0, 0), bounds: { min: [0, 0, 0], max: [4, 5, 10.062499046325684] }, ...none }]],
  ];
  for (const [kind, expected] of cases) assert.deepEqual(objects(convert(module, makeScene(kind))), expected, kind);
  assert.deepEqual(objects(convert(module, makeScene('not-a-scene'))), []);
});

test('materials, per face materials and smoothing as polymill-objects --materials gives them, on the real textured scenes', () => {
  const folder = path.join(paths.root, 'examples/textured');
  for (const name of fs.readdirSync(folder).filter((file) => /\.3ds$/i.test(file))) {
    const file = path.join(folder, name);
    const native = JSON.parse(spawnSync(paths.objectsProgram, ['--materials', file], { encoding: 'utf8' }).stdout);
    const result = convert(module, new Uint8Array(fs.readFileSync(file)));
    // A scene in memory has no folder: its maps are not looked up.
    const unlooked = native.materials.map((material) => ({
      ...material,
      maps: Object.fromEntries(Object.entries(material.maps).map(([kind, map]) => [kind, { ...map, found: 'not looked up', path: null }])),
    }));
    assert.deepEqual(JSON.parse(JSON.stringify(result.materials)), unlooked, name); // as JSON writes -0: 0
    assert.deepEqual(result.materialWarnings, native.warnings, name);
    assert.deepEqual(result.objects, native.objects, name);
    assert.equal(result.faceMaterials.length, result.faces.length / 6, name);
    for (const object of result.objects) {
      for (const use of object.materials) {
        const faces = result.facesByMaterial ? result.facesByMaterial.subarray(use.first, use.first + use.faces) : null;
        for (let k = 0; k < use.faces; k += 1) {
          assert.equal(result.faceMaterials[faces ? faces[k] : use.first + k], use.material, `${name}: ${object.name}`);
        }
      }
    }
  }
});

test("the module matches the files a user chose to a material's maps as the library looks in a folder", () => {
  const materials = [
    { maps: { texture: { file: 'C:\\MAPS\\IMAGE1.JPG' }, bump: { file: 'bump.tga' } } },
    { maps: { texture: { file: 'test.png' } } },
  ];
  assert.deepEqual(matchTextures(module, materials, ['test.png', 'image1.jpg']), [
    { texture: { file: 1, found: 'last part' }, bump: { file: -1, found: 'missing' } },
    { texture: { file: 0, found: 'as stored' } },
  ]);
});

test("a scene with smoothing groups is drawn corner by corner with the library's normals; one without, flat", async () => {
  const view = await (await stepsOf(module, new Blob([makeScene('example')]))).view();
  const cornerNormals = view.cornerNormals.slice();
  const order = view.facesByMaterial.slice(); // the crate's faces without a material first, then its Wood
  const { drawing, objects } = summarize(view);
  view.release();
  const corners = drawing.indices.length;
  assert.equal(drawing.positions.length, 3 * corners);
  assert.equal(drawing.normals.length, 3 * corners);
  // The crate's faces as drawn, by material: each corner its own face's normal there.
  const crate = objects[0];
  assert.deepEqual([...order.subarray(0, 12)], [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1]);
  for (let corner = 0; corner < 3 * crate.faces; ++corner) {
    const face = order[Math.floor(corner / 3)];
    assert.deepEqual([...drawing.normals.subarray(3 * corner, 3 * corner + 3)],
      [...cornerNormals.subarray(9 * face + 3 * (corner % 3), 9 * face + 3 * (corner % 3) + 3)], `corner ${corner}`);
  }
  const flat = await (await stepsOf(module, new Blob([makeScene('faces-beyond')]))).view();
  assert.equal(summarize(flat).drawing.normals, null);
});

test("a view keeps what drawing the scene needs: the corner normals up to a size, the faces by material where an object has several", async () => {
  const full = await (await stepsOf(module, new Blob([makeScene('example')]))).view();
  const crateFaces = full.faces.length / 3;
  const cases = [
    // name, scene, normalsUpTo, corner normals expected, faces by material expected
    ['the crate, normals for any size', 'example', Infinity, true, true],
    ['the crate past the size: its two materials still drawn apart', 'example', 0, false, true],
    ['the crate within the size, though its file could hold more faces', 'example', crateFaces, true, true],
    ['a column of one material past the size', 'column', 0, false, false],
  ];
  for (const [name, kind, normalsUpTo, normals, byMaterial] of cases) {
    const view = await (await stepsOf(module, new Blob([makeScene(kind)]))).view(normalsUpTo);
    assert.equal(view.status, 0, name);
    assert.equal(view.cornerNormals !== null, normals, `${name}: corner normals`);
    assert.equal(view.facesByMaterial !== null, byMaterial, `${name}: faces by material`);
    if (kind === 'example') {
      for (const array of ['vertices', 'faces', 'mapping', 'facesByMaterial']) {
        assert.deepEqual([...view[array]], [...full[array]], `${name}: ${array}`);
      }
      assert.deepEqual(view.objects, full.objects, name);
    }
    view.release();
  }
  full.release();
});
