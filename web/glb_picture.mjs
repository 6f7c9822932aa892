// Takes the picture of docs/gltf.md: the GLB that polymill-glb makes of a real
// textured scene (the jeep of examples/textured), as three.js' GLTFLoader
// loads and draws it, in headless chromium.
//   node web/glb_picture.mjs [out.png]     (after `cmake --workflow --preset default`)
import * as esbuild from 'esbuild';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumOptions, paths, scratch } from './test/support.js';

const out = process.argv[2] ?? path.join(paths.root, 'docs/gltf.png');
const work = scratch();
const glb = path.join(work, 'jeep1.glb');
execFileSync(paths.glbProgram, [path.join(paths.root, 'examples/textured/jeep1.3ds'), glb]);

// A viewer of nothing but three.js: the GLB loaded as a user's page would load it, framed and lit.
const viewer = `
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setSize(960, 600);
document.body.append(renderer.domElement);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0xf4f4f0);
scene.add(new THREE.HemisphereLight(0xffffff, 0x888877, 2));
const sun = new THREE.DirectionalLight(0xffffff, 2);
sun.position.set(3, 5, 4);
scene.add(sun);
const bytes = Uint8Array.from(atob(window.GLB), (c) => c.charCodeAt(0));
new GLTFLoader().parse(bytes.buffer, '', (gltf) => {
  scene.add(gltf.scene);
  const box = new THREE.Box3().setFromObject(gltf.scene);
  const size = box.getSize(new THREE.Vector3()).length();
  const centre = box.getCenter(new THREE.Vector3());
  const camera = new THREE.PerspectiveCamera(35, 960 / 600, size / 100, size * 10);
  camera.position.copy(centre).add(new THREE.Vector3(0.9, 0.45, 1.1).multiplyScalar(size * 0.9));
  camera.lookAt(centre);
  renderer.render(scene, camera);
  window.drawn = true;
}, (error) => { window.drawn = String(error); });
`;
const script = (
  await esbuild.build({
    stdin: { contents: viewer, resolveDir: path.join(paths.root, 'web'), loader: 'js' },
    bundle: true,
    format: 'iife',
    write: false,
  })
).outputFiles[0].text;
const html = path.join(work, 'glb.html');
fs.writeFileSync(html, `<!doctype html><body style="margin:0"><script>window.GLB = "${fs.readFileSync(glb).toString('base64')}";</script><script>${script}</script></body>`);

const browser = await puppeteer.launch(chromiumOptions);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 600 });
  await page.goto(`file://${html}`);
  await page.waitForFunction(() => window.drawn !== undefined, { timeout: 120000 });
  const drawn = await page.evaluate(() => window.drawn);
  if (drawn !== true) throw new Error(`three.js could not load the GLB: ${drawn}`);
  await (await page.$('canvas')).screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true });
}
