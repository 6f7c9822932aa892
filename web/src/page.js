// The page: hands a scene to the converter, then shows what came back. All
// conversion happens in the WebAssembly module, in a worker.
import { objects } from './objects.js';
import { totalsOf } from './summary.js';
import { Viewer } from './viewer.js';

/* global POLYMILL_WORKER_SOURCE */
const TRACE_LINES_SHOWN = 60;
const TRACE_BYTES_SCANNED = 1 << 16;

const $ = (id) => document.getElementById(id);

// --- The converter, off the page's thread --------------------------------
const workerSource = URL.createObjectURL(new Blob([POLYMILL_WORKER_SOURCE], { type: 'text/javascript' }));
let nextId = 1;

// A worker and the answers it owes. ask() sends it a message with a fresh id
// and resolves to its answer; `phase` hears of its progress. stop() ends it,
// with all its memory, and fails what it still owed.
function startWorker() {
  const worker = new Worker(workerSource);
  const pending = new Map();
  worker.onmessage = ({ data }) => {
    const job = pending.get(data.id);
    if (!job) return;
    if (data.phase) return job.phase(data.phase);
    pending.delete(data.id);
    if (data.error) job.reject(new Error(data.error));
    else job.resolve(data.result);
  };
  return {
    ask: (message, transfer = [], phase = () => {}) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject, phase });
        worker.postMessage({ id, ...message }, transfer);
      }),
    stop() {
      worker.terminate();
      for (const job of pending.values()) job.reject(new Error('stopped'));
      pending.clear();
    },
  };
}

// Tables, downloads and scripts' conversions; each chosen file's view has a
// worker of its own, which goes once the view has its arrays. The next
// view's worker is started ahead, so that its module is compiled before a
// file is chosen: a chosen file's view waits for no worker to start.
const tables = startWorker();
let views = null;
let nextViews = startWorker();

// For scripts and tests: the same conversion the controls use. Gives
// {status, trace, vertices, faces, mapping, objects}: Uint8Arrays (null for a
// file the program did not create) and the object index; objects() gives the
// index of such a result, as the page offers it for download. The bytes are
// copied over, so that the caller's stay theirs.
window.polymill = {
  async convert(bytes) {
    const copy = bytes.slice();
    return tables.ask({ scene: copy.buffer }, [copy.buffer]);
  },
  objects,
};

// --- Showing a result ------------------------------------------------------
let viewer = null;
try {
  viewer = new Viewer($('view'));
} catch (error) {
  $('view').append(`No 3D view: this browser gives no WebGL (${error.message}).`);
}
let current = null;

function setStatus(text, kind = '') {
  $('status').textContent = text;
  $('status').className = kind;
}

// The program's own message: the last line it printed.
function messageOf(trace) {
  const tail = new TextDecoder().decode(trace.subarray(Math.max(0, trace.length - 512)));
  const lines = tail.split('\n').filter((line) => line.trim() !== '');
  return lines.length ? lines[lines.length - 1] : '(no message)';
}

// head: the trace's first bytes (or all of it); size: its length.
function showTrace(head, size) {
  const text = new TextDecoder().decode(head.subarray(0, TRACE_BYTES_SCANNED));
  const lines = text.split('\n').slice(0, TRACE_LINES_SHOWN);
  // Control bytes of a name are shown, not obeyed.
  $('trace').textContent = lines.join('\n').replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
  $('traceNote').textContent = `(first ${lines.length} lines of ${size.toLocaleString('en')} bytes; the whole trace is a download)`;
  $('traceBox').hidden = false;
}

const number = (n) => n.toLocaleString('en');
const coordinate = (v) => (Number.isFinite(v) ? Number(v.toPrecision(4)).toString() : String(v));
// Smallest corner over largest, so that the column stays narrow.
const boundsText = (bounds) =>
  bounds ? `${bounds.min.map(coordinate).join(' ')}\n${bounds.max.map(coordinate).join(' ')}` : '—';

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

// objects: the index, or the summary's objects with the warnings found in the files.
function showTable(objects, totals) {
  const body = $('objects');
  body.replaceChildren();
  objects.forEach((object, index) => {
    const row = body.insertRow();
    row.dataset.index = index;
    cell(row, object.name ?? '(outside any object)', 'name');
    cell(row, number(object.vertices));
    cell(row, number(object.faces));
    cell(row, number(object.mapping));
    cell(row, boundsText(object.bounds), 'bounds');
    // Lights and cameras are objects without a mesh: nothing is wrong with them.
    const noMesh = !object.mesh && object.vertices === 0 && object.faces === 0 && object.mapping === 0;
    const warnings = object.warnings ?? [];
    const remark = warnings.length ? [`⚠ ${warnings.join('; ')}`, 'warning'] : noMesh ? ['no mesh (a light, a camera…)', 'note'] : null;
    const uses = (object.materials ?? []).filter((use) => use.material >= 0 || object.materials.length > 1);
    const materials = uses.length
      ? [`materials: ${uses.map((use) => `${use.name ?? '(none)'} (${number(use.faces)} faces)`).join(', ')}`, 'note']
      : null;
    for (const line of [remark, materials]) {
      if (!line) continue;
      const row = body.insertRow();
      row.dataset.index = index;
      cell(row, ...line).colSpan = 5;
    }
  });
  const foot = $('totals');
  foot.replaceChildren();
  cell(foot, `${number(totals.objects)} objects`);
  cell(foot, number(totals.vertices));
  cell(foot, number(totals.faces));
  cell(foot, number(totals.mapping));
  cell(foot, boundsText(totals.bounds), 'bounds');
  $('found').hidden = false;
}

function pick(index) {
  for (const row of $('objects').rows) row.classList.toggle('picked', Number(row.dataset.index) === index);
  viewer?.highlight(index);
}
$('objects').addEventListener('click', (event) => {
  const row = event.target.closest('tr');
  if (row) pick(Number(row.dataset.index) === current?.picked ? -1 : Number(row.dataset.index));
  if (row && current) current.picked = Number(row.dataset.index);
});

function save(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// What a download button offers: its size, and the bytes when it is clicked.
const inHand = (bytes) => bytes && { size: bytes.length, bytes: async () => bytes };

// files: the trace, vertices, faces and mapping, each offered or null; glb:
// the scene as one GLB, made when it is asked for (its size unknown till then), or null.
function offerDownloads(files, objects, base, glb = null) {
  const index = objects && new TextEncoder().encode(`${JSON.stringify(objects, null, 1)}\n`);
  const offers = [
    ['saveVertices', files.vertices, `${base}.vertices`],
    ['saveFaces', files.faces, `${base}.faces`],
    ['saveMapping', files.mapping, `${base}.mapping`],
    ['saveObjects', inHand(index), `${base}.objects.json`],
    ['saveTrace', files.trace, `${base}.trace.txt`],
    ['saveGlb', glb, `${base}.glb`],
  ];
  for (const [id, offer, name] of offers) {
    const button = $(id);
    button.hidden = offer === null;
    button.textContent = offer?.size === undefined ? `${name} (glTF, for 3D viewers)` : `${name} (${number(offer.size)} bytes)`;
    button.onclick = async () => {
      try {
        save(await offer.bytes(), name);
      } catch (error) {
        setStatus(`No download: ${error.message}`, 'failed');
      }
    };
  }
  $('downloads').hidden = false;
}

// The scene as one GLB, made by a worker of its own when the button is
// clicked, with the texture files chosen with it; what it left out is said.
function glbOffer(file, textureFiles) {
  return {
    bytes: async () => {
      setStatus(`Making ${file.name}'s GLB…`);
      const maker = startWorker();
      try {
        const { status, glb, notes, message } = await maker.ask({ glb: { scene: file, textures: textureFiles } });
        if (status !== 0) throw new Error(message);
        const left = notes.length === 0 ? '' : ` It leaves out: ${notes.join('; ')}.`;
        setStatus(`The GLB of ${file.name} is made (${number(glb.length)} bytes).${left}`, 'completed');
        return glb;
      } finally {
        maker.stop();
      }
    },
  };
}

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// Each chosen file's turn: a later choice makes what an earlier one still
// awaits go unshown.
let latestTurn = 0;

// The images of the texture files the user gave with the scene, as the
// library matched them to each material's maps (`matches`, made with the
// view's arrays): per material, per map kind, an image or null; with a line
// for each map whose file was not given or cannot be shown.
async function texturesOf(materials, matches, files) {
  const notes = [];
  const images = await Promise.all(materials.map(async (material, i) => {
    const images = {};
    for (const [kind, { file, found }] of Object.entries(matches[i])) {
      const stored = material.maps[kind].file;
      if (file < 0) {
        notes.push(`${material.name}: ${kind} map ${stored} was not given${kind === 'texture' ? ' (the checker stands in)' : ''}`);
        continue;
      }
      try {
        // 3DS's v runs up from the image's foot: the image is turned once, here.
        images[kind] = await createImageBitmap(files[file], { imageOrientation: 'flipY' });
        if (found !== 'as stored') notes.push(`${material.name}: ${kind} map ${stored} is ${files[file].name} (${found})`);
      } catch {
        notes.push(`${material.name}: ${kind} map ${files[file].name} cannot be shown by this browser`);
      }
    }
    return images;
  }));
  return { images, notes };
}

function showTextureNotes(notes) {
  const list = $('textureNotes');
  list.replaceChildren(...notes.map((note) => Object.assign(document.createElement('li'), { textContent: note })));
  list.hidden = notes.length === 0;
}

// The view of a completed scene, from the arrays its own worker made, or why there is none.
async function showView(file, turn, viewArrays, totals, textureFiles) {
  setStatus(`Preparing the view of ${file.name}…`);
  await nextFrame(); // the table is drawn first: a large scene's view takes a while
  try {
    const summary = await viewArrays;
    if (turn !== latestTurn) return;
    showTable(summary.objects, totals);
    const { images, notes } = await texturesOf(summary.materials, summary.textureMatches, textureFiles);
    if (turn !== latestTurn) return;
    showTextureNotes(summary.drawing.flatBecause ? [...notes, `Drawn flat: ${summary.drawing.flatBecause}`] : notes);
    viewer?.show(summary.drawing, summary.objects, totals.bounds, summary.materials, images);
    setStatus(`Completed (status 0): ${file.name}`, 'completed');
  } catch (error) {
    if (turn !== latestTurn) return;
    viewer?.clear();
    setStatus(`Completed (status 0): ${file.name}. No view: ${error.message}`, 'completed');
  }
}

async function convertFile(file, textureFiles = []) {
  const turn = ++latestTurn;
  const base = file.name.replace(/\.[^.]*$/, '') || 'scene';
  setStatus(`Reading ${file.name} (${number(file.size)} bytes)…`);
  for (const id of ['found', 'downloads', 'traceBox', 'textureNotes']) $(id).hidden = true;
  viewer?.clear();
  const progress = $('progress');
  progress.hidden = false;
  progress.removeAttribute('value');
  // The table and the view are two runs at once, on two processors where there are two.
  views?.stop();
  const ownViews = nextViews ?? startWorker();
  views = ownViews;
  nextViews = null;
  const viewArrays = ownViews.ask({ scene: file, purpose: 'view', textureNames: textureFiles.map((texture) => texture.name) });
  // Once its arrays are here the worker goes, its module's memory with it, before the view takes the GPU's;
  // the next view's starts once this one is drawn, not while this scene still needs the processors.
  viewArrays.then(ownViews.stop, () => {}); // a failed scene's view is not waited for
  try {
    const result = await tables.ask({ scene: file, purpose: 'table' }, [], () => setStatus(`Converting ${file.name}…`));
    if (turn !== latestTurn) return;
    current = { result, picked: -1 };
    if (result.status === 0) {
      const totals = totalsOf(result.objects);
      showTable(result.objects, totals);
      showTrace(result.traceHead, result.sizes.trace);
      const files = Object.fromEntries(Object.entries(result.sizes).map(([part, size]) =>
        [part, size === null ? null : { size, bytes: () => tables.ask({ part, of: result.conversion }) }]));
      offerDownloads(files, result.objects, base, glbOffer(file, textureFiles));
      await showView(file, turn, viewArrays, totals, textureFiles);
    } else {
      showTrace(result.trace, result.trace.length);
      const { trace, vertices, faces, mapping } = result;
      offerDownloads({ trace: inHand(trace), vertices: inHand(vertices), faces: inHand(faces), mapping: inHand(mapping) }, null, base);
      setStatus(`Failed (status ${result.status}): ${messageOf(result.trace)}`, 'failed');
    }
  } catch (error) {
    if (turn === latestTurn) setStatus(`The converter stopped: ${error.message}`, 'failed');
  } finally {
    ownViews.stop();
    nextViews ??= startWorker();
    if (turn === latestTurn) progress.hidden = true;
  }
}

// --- Controls ----------------------------------------------------------------
// Of the files chosen or dropped together, the scene is the first .3ds one
// (or the first of all), and the others are its textures.
function convertChosen(files) {
  const all = [...files];
  const scene = all.find((file) => /\.3ds$/i.test(file.name)) ?? all[0];
  if (scene) convertFile(scene, all.filter((file) => file !== scene));
}
for (const id of ['choose', 'chooseFolder']) {
  $(id).addEventListener('change', (event) => {
    convertChosen(event.target.files);
    event.target.value = '';
  });
}
const drop = $('drop');
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
}
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  convertChosen(event.dataTransfer.files);
});
$('fit').addEventListener('click', () => viewer?.fit());
$('wireframe').addEventListener('change', (event) => viewer?.setWireframe(event.target.checked));
