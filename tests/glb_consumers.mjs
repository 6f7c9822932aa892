// What glTF's own tools make of polymill-glb's files, on the test scenes and
// the real textured ones: the Khronos validator finds no error and no
// warning; three.js' GLTFLoader finds each object, named; each object's
// positions and triangles are the scene's, as polymill's files and
// polymill-objects' index give them; and each image is a texture file of the
// scene's folder, byte for byte, or a BMP's pixels made a PNG.
//   node glb_consumers.mjs POLYMILL_GLB POLYMILL POLYMILL_OBJECTS MAKE_TEST_SCENE TEXTURED_DIR WEB_DIR
// Exits 77 (skipped) where the page's JavaScript dependencies are not
// installed (npm ci in WEB_DIR installs them).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [glbProgram, program, objectsProgram, makeTestScene, texturedDir, webDir] = process.argv.slice(2);
const modules = path.join(webDir, 'node_modules');
if (!fs.existsSync(path.join(modules, 'gltf-validator')) || !fs.existsSync(path.join(modules, 'three'))) {
  console.log(`skipped: the page's JavaScript dependencies are not installed (npm ci in ${webDir})`);
  process.exit(77);
}
const load = (module) => import(pathToFileURL(path.join(modules, module)).href);
const validator = (await load('gltf-validator/index.js')).default;
const { GLTFLoader } = await load('three/examples/jsm/loaders/GLTFLoader.js');
const { PNG } = (await load('pngjs/lib/png.js')).default;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polymill-glb-'));
let failures = 0;
const fail = (scene, why) => {
  failures += 1;
  console.log(`FAIL ${scene}: ${why}`);
};

function scenes() {
  const made = [['example'], ['pyramids', '3'], ['sheets', '1'], ['faces-beyond'], ['with-lights'], ['hostile'],
    ['not-a-scene'], ['name', 'Ünïcode "quoted"']];
  const list = made.map((words) => {
    const file = path.join(work, `${words[0]}.3ds`);
    execFileSync(makeTestScene, [...words, file]);
    return file;
  });
  for (const name of fs.readdirSync(texturedDir)) {
    if (/\.3ds$/i.test(name)) list.push(path.join(texturedDir, name));
  }
  return list;
}

function glbParts(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const jsonLength = view.getUint32(12, true);
  const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + jsonLength)));
  const bin = bytes.subarray(28 + jsonLength);
  return { json, bin, view: new DataView(bin.buffer, bin.byteOffset, bin.byteLength) };
}

// An accessor's values, read as little-endian, each a list of its components.
function accessorValues({ json, view }, index, asBits) {
  const accessor = json.accessors[index];
  const bufferView = json.bufferViews[accessor.bufferView];
  const per = { SCALAR: 1, VEC2: 2, VEC3: 3 }[accessor.type];
  const size = { 5123: 2, 5125: 4, 5126: 4 }[accessor.componentType];
  const values = [];
  for (let i = 0; i < accessor.count; i += 1) {
    const item = [];
    for (let c = 0; c < per; c += 1) {
      const at = bufferView.byteOffset + (accessor.byteOffset ?? 0) + (i * per + c) * size;
      if (size === 2) item.push(view.getUint16(at, true));
      else if (accessor.componentType === 5125 || asBits) item.push(view.getUint32(at, true));
      else item.push(view.getFloat32(at, true));
    }
    values.push(item);
  }
  return values;
}

// The scene's objects as polymill's big-endian files and index give them:
// per object, its vertices' bits (a value that is not finite as 0, as glTF
// holds it) and its drawable faces as triangles of those bits.
function sceneObjects(scene) {
  const files = ['v', 'f', 'm'].map((name) => path.join(work, `out.${name}`));
  spawnSync(program, [scene, ...files], { stdio: 'ignore' });
  const index = JSON.parse(execFileSync(objectsProgram, [scene]).toString());
  // A small file's bytes may lie inside a larger pool of node's: read at their own offset.
  const viewOf = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const vertices = viewOf(fs.readFileSync(files[0]));
  const faces = viewOf(fs.readFileSync(files[1]));
  return index.map((object) => {
    const places = [];
    for (let v = 0; v < object.vertices; v += 1) {
      const place = [0, 1, 2].map((axis) => vertices.getUint32(12 * (object.firstVertex + v) + 4 * axis));
      places.push(place.map((bits) => (((bits >>> 23) & 0xff) === 0xff ? 0 : bits)));
    }
    const finite = (v) => {
      const bits = [0, 1, 2].map((axis) => vertices.getUint32(12 * (object.firstVertex + v) + 4 * axis));
      return bits.every((b) => ((b >>> 23) & 0xff) !== 0xff);
    };
    const triangles = [];
    for (let f = 0; f < object.faces; f += 1) {
      const corners = [0, 1, 2].map((c) => faces.getUint16(6 * (object.firstFace + f) + 2 * c));
      if (corners.every((c) => c < object.vertices && finite(c))) triangles.push(corners.map((c) => places[c].join()).join('|'));
    }
    return { name: object.name, places, triangles: triangles.sort() };
  });
}

function checkGeometry(scene, parts, objects) {
  const { json } = parts;
  const nodes = json.nodes.slice(1);
  if (nodes.length !== objects.length) return fail(scene, `${nodes.length} nodes for ${objects.length} objects`);
  nodes.forEach((node, n) => {
    const object = objects[node.extras.polymillObject];
    if (node.extras.polymillObject !== n || (node.name ?? null) !== object.name) fail(scene, `node ${n} is not object ${n}`);
    const triangles = [];
    for (const primitive of node.mesh === undefined ? [] : json.meshes[node.mesh].primitives) {
      const places = accessorValues(parts, primitive.attributes.POSITION, true).map((p) => p.join());
      const corners = accessorValues(parts, primitive.indices).map(([i]) => places[i]);
      for (let c = 0; c < corners.length; c += 3) triangles.push(corners.slice(c, c + 3).join('|'));
      if (primitive.attributes.NORMAL === undefined && places.join(';') !== object.places.map((p) => p.join()).join(';')) {
        fail(scene, `object ${n}'s positions are not its vertices, bit for bit`);
      }
    }
    if (triangles.sort().join(';') !== object.triangles.join(';')) fail(scene, `object ${n}'s triangles are not its faces`);
  });
}

async function checkWithThree(scene, bytes, objects) {
  const gltf = await new Promise((resolve, reject) => {
    new GLTFLoader().parse(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength), '', resolve, reject);
  });
  const root = gltf.scene.children[0];
  if (root.children.length !== objects.length) return fail(scene, `three.js finds ${root.children.length} objects`);
  root.children.forEach((child, n) => {
    const expected = objects[n].name ?? '';
    if (child.name !== expected.replace(/[\s[\].:/]/g, '_') && child.name !== expected) {
      fail(scene, `three.js names object ${n} "${child.name}", not "${expected}"`);
    }
  });
  return undefined;
}

// A BMP of 24 bits a pixel, as RGB rows from the top.
function bmpPixels(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes[0] !== 0x42 || bytes[1] !== 0x4d || view.getUint16(28, true) !== 24) return null;
  const [start, width, height] = [view.getUint32(10, true), view.getInt32(18, true), view.getInt32(22, true)];
  const stride = Math.ceil((3 * width) / 4) * 4;
  const rgb = new Uint8Array(3 * width * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = start + (height - 1 - y) * stride + 3 * x;
      rgb.set([bytes[at + 2], bytes[at + 1], bytes[at]], 3 * (y * width + x));
    }
  }
  return { width, height, rgb };
}

function checkImages(scene, { json, bin }, folder) {
  const files = fs.readdirSync(folder).map((name) => new Uint8Array(fs.readFileSync(path.join(folder, name))));
  const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);
  for (const [n, image] of (json.images ?? []).entries()) {
    const view = json.bufferViews[image.bufferView];
    const bytes = bin.subarray(view.byteOffset, view.byteOffset + view.byteLength);
    if (files.some((file) => same(file, bytes))) continue;
    const png = PNG.sync.read(Buffer.from(bytes));
    const rgb = new Uint8Array(3 * png.width * png.height);
    for (let p = 0; p < png.width * png.height; p += 1) rgb.set(png.data.subarray(4 * p, 4 * p + 3), 3 * p);
    const matches = files.map(bmpPixels).some((bmp) => bmp && bmp.width === png.width && same(bmp.rgb, rgb));
    if (!matches) fail(scene, `image ${n} is neither a file of the scene's folder nor a BMP's pixels`);
  }
}

for (const scene of scenes()) {
  const name = path.basename(scene);
  const out = path.join(work, `${name}.glb`);
  const files = ['v', 'f', 'm'].map((n) => path.join(work, `check.${n}`));
  const refused = spawnSync(program, [scene, ...files], { stdio: 'ignore' }).status !== 0;
  const run = spawnSync(glbProgram, [scene, out]);
  if (refused) {
    if (run.status === 0 || fs.existsSync(out)) fail(name, 'a scene polymill refuses gave a GLB');
    continue;
  }
  if (run.status !== 0) {
    fail(name, `polymill-glb failed: ${run.stderr}`);
    continue;
  }
  const bytes = new Uint8Array(fs.readFileSync(out));
  const report = await validator.validateBytes(bytes, { maxIssues: 20 });
  const { numErrors, numWarnings, messages } = report.issues;
  if (numErrors > 0 || numWarnings > 0) {
    fail(name, `the validator: ${numErrors} errors, ${numWarnings} warnings: ${JSON.stringify(messages.slice(0, 3))}`);
  }
  const objects = sceneObjects(scene);
  checkGeometry(name, glbParts(bytes), objects);
  checkImages(name, glbParts(bytes), path.dirname(scene));
  // three.js in node has no image decoder: it loads the file without its textures.
  const plain = path.join(work, `${name}.plain.glb`);
  execFileSync(glbProgram, ['--no-textures', scene, plain], { stdio: 'ignore' });
  await checkWithThree(name, new Uint8Array(fs.readFileSync(plain)), objects);
  console.log(`ok ${name}: ${messages.length} infos and hints, ${(run.stderr.toString().match(/\n/g) ?? []).length} notes`);
}
fs.rmSync(work, { recursive: true, force: true });
process.exit(failures > 0 ? 1 : 0);
