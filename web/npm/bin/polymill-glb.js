#!/usr/bin/env node
// polymill-glb [--no-textures] infile.3ds outfile.glb: the scene as one
// binary glTF 2.0 file, the same bytes as the native command's, its textures
// taken from the scene's folder. What the GLB leaves out is said on standard
// error, a line each.
import fs from 'node:fs';
import path from 'node:path';
import { memoryFiles, retried } from '../lib/host_files.js';
import { toGlb } from '../lib/polymill.js';
import { wasmBase64 } from '../lib/polymill_wasm.js';

function write(fd, text) {
  const bytes = Buffer.from(process.platform === 'win32' ? text.replaceAll('\n', '\r\n') : text);
  for (let done = 0; done < bytes.length; ) done += retried(() => fs.writeSync(fd, bytes, done, bytes.length - done));
}

// The regular files of the scene's folder, read only when a map names them.
function folderFiles(folder) {
  let names = [];
  try {
    names = fs.readdirSync(folder, { withFileTypes: true }).filter((entry) => entry.isFile()).map((entry) => entry.name);
  } catch {
    return []; // a scene from a pipe has no folder
  }
  return names.map((name) => ({
    name,
    get bytes() {
      return new Uint8Array(fs.readFileSync(path.join(folder, name)));
    },
  }));
}

function sameFile(first, second) {
  try {
    const [a, b] = [fs.statSync(first), fs.statSync(second)];
    return a.dev === b.dev && a.ino === b.ino;
  } catch {
    return false; // one is not there yet
  }
}

// Written under a name of its own beside the GLB's, which it takes once whole.
function writeWhole(file, bytes) {
  const aside = `${file}.partial`;
  try {
    fs.writeFileSync(aside, bytes);
    fs.renameSync(aside, file);
  } catch (error) {
    fs.rmSync(aside, { force: true });
    throw error;
  }
}

function main(words) {
  const embedTextures = words[0] !== '--no-textures';
  const [sceneFile, glbFile] = embedTextures ? words : words.slice(1);
  if (glbFile === undefined || words.length !== (embedTextures ? 2 : 3)) {
    write(2, 'usage: polymill-glb [--no-textures] infile.3ds outfile.glb\n');
    return 255;
  }
  if (sceneFile !== '-' && sameFile(sceneFile, glbFile)) {
    write(2, 'Output file is the same as the input file\n');
    return 255;
  }
  let scene;
  try {
    scene = new Uint8Array(fs.readFileSync(sceneFile === '-' ? 0 : sceneFile));
  } catch {
    write(2, 'Error reading File\n');
    return 255;
  }
  const textures = sceneFile === '-' ? [] : folderFiles(path.dirname(path.resolve(sceneFile)));
  const module = new WebAssembly.Module(Buffer.from(wasmBase64, 'base64'));
  const { status, glb, notes, message } = toGlb(module, scene, { textures, embedTextures }, memoryFiles);
  if (status !== 0) {
    write(2, `${message}\n`);
    return 255;
  }
  try {
    writeWhole(glbFile, glb);
  } catch (error) {
    write(2, `the GLB could not be written: ${error.message}\n`);
    return 255;
  }
  for (const note of notes) write(2, `${note}\n`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
