// Runs conversions off the page's thread, so that a long one keeps the page
// responsive. The module is compiled once a worker. For a file the user
// chose, the page asks two workers at once, each a run of its own: one for
// the table (the status, the object index and the trace's head, with the
// sizes of the trace and the files), which it keeps the scene's steps for,
// so that a download asks it for the command's bytes of that part only then;
// one for the view, whose arrays the library gives in the host's order and
// which goes, with all its memory, once they are handed over.
import { convert, matchTextures, stepsOf, toGlb } from './polymill.js';
import { SMOOTHED_FACES_AT_MOST, summarize } from './summary.js';

/* global POLYMILL_WASM_BASE64 */
const wasm = Uint8Array.from(atob(POLYMILL_WASM_BASE64), (c) => c.charCodeAt(0));
const module = new WebAssembly.Module(wasm);

const buffersOf = (...arrays) => [...new Set(arrays.filter((bytes) => bytes).map((bytes) => bytes.buffer))];

// The module's memory cannot be handed over: what goes is a copy of its own.
const own = (array) => array && array.slice();

const TRACE_HEAD = 1 << 16; // what the page shows of a completed run's trace

// The steps of the page's last table, whose parts a download asks for.
let kept = null;

function sendResult(id, result) {
  const [trace, vertices, faces, mapping] = [result.trace, result.vertices, result.faces, result.mapping].map(own);
  self.postMessage({ id, result: { status: result.status, trace, vertices, faces, mapping, objects: result.objects }, last: true },
    buffersOf(trace, vertices, faces, mapping));
}

// The table: the survey alone. A run that failed gives all it made at once.
async function sendTable(id, steps) {
  const survey = await steps.survey(TRACE_HEAD);
  if (survey.status !== 0) return sendResult(id, await steps.convert());
  kept = { id, steps };
  const { status, objects, sizes, trace } = survey;
  return self.postMessage({ id, result: { status, objects, sizes, traceHead: trace, conversion: id }, last: true }, [trace.buffer]);
}

// The view: the arrays to draw, made from the library's in the host's order,
// with which of the texture files chosen with the scene (their names) each
// material's maps name.
async function sendView(id, steps, textureNames) {
  const view = await steps.view(SMOOTHED_FACES_AT_MOST); // a larger scene is drawn flat: its normals go unmade
  if (view.status !== 0) throw new Error('the scene does not fit in the memory the browser gives its view');
  const summary = summarize(view);
  view.release();
  summary.textureMatches = matchTextures(module, summary.materials, textureNames);
  const { positions, indices, uvs, normals } = summary.drawing;
  self.postMessage({ id, result: summary, last: true }, buffersOf(positions, indices, uvs, normals));
}

// A part of the kept table's scene, as the command writes it, for the page's download.
async function sendPart(id, part, of) {
  if (kept?.id !== of) throw new Error('that conversion is no longer held: convert the scene again');
  const bytes = await kept.steps.part(part);
  self.postMessage({ id, result: bytes, last: true }, buffersOf(bytes));
}

// scene: the bytes, or the File the user chose, read here, off the page's
// thread; purpose: 'table' or 'view', for the page's own showing of it (a
// view with the names of the texture files chosen with the scene).
async function convertScene(id, scene, purpose, textureNames = []) {
  if (!(scene instanceof Blob)) return sendResult(id, convert(module, new Uint8Array(scene)));
  if (purpose === 'table') kept = null; // its memory goes before the next conversion takes its own
  const steps = await stepsOf(module, scene);
  self.postMessage({ id, phase: 'converting' });
  return purpose === 'view' ? sendView(id, steps, textureNames) : sendTable(id, steps);
}

// The scene the user chose as one GLB, with the texture files chosen with it;
// a texture file is read only when a material's map names it.
async function sendGlb(id, { scene, textures }) {
  const bytes = new Uint8Array(await scene.arrayBuffer());
  const files = textures.map((file) => ({
    name: file.name,
    get bytes() {
      return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
    },
  }));
  const made = toGlb(module, bytes, { textures: files });
  self.postMessage({ id, result: made, last: true }, buffersOf(made.glb));
}

self.onmessage = async ({ data: { id, scene, purpose, textureNames, part, of, glb } }) => {
  try {
    if (glb) await sendGlb(id, glb);
    else await (part ? sendPart(id, part, of) : convertScene(id, scene, purpose, textureNames));
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error), last: true });
  }
};
