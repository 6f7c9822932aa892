// The 3D view: the arrays exactly as the library gives them, drawn with
// three.js. Orbit, zoom and pan with the mouse or by touch; fit, shaded or
// wireframe, and one object highlighted at a time. 3DS scenes are Z-up, as
// in the modeller that wrote them: the camera stands that way up, and no
// value is changed. Faces are shaded flat, each by its own plane, which the
// GPU finds from the positions as it draws: no normals are made or stored,
// except for a scene with smoothing groups, whose faces are shaded smooth
// where they share a group, with the normals the library gives each corner.
// Each face is drawn in its material: the diffuse colour, transparency and
// two-sidedness, and the texture map's image where the user gave its file
// (the checker where not); faces without a material in plain grey.
// A large scene is drawn a part at a time, a frame a part, each frame adding
// to what the ones before drew: a part of every object and material at
// once, so that the first frame, however large the scene, shows all of it
// thinly and comes at once, and no frame holds the GPU (or a software
// renderer) for seconds. Parts grow while frames come quickly: a GPU draws a
// large scene whole within a few frames, a small one in one.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { DrawingParts } from './drawing_parts.js';
import { readBack, upload, uploadIndices } from './gpu_upload.js';

const BACKGROUND = 0x20242b;
// Faces in the first frame's part, and how long a frame may take before the
// next part is made smaller (ms).
const FIRST_PART_FACES = 1 << 12;
const FRAME_BUDGET = 60;

function checkerTexture() {
  const size = 8;
  const pixels = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const light = (x + y) % 2 === 0 ? 235 : 60;
      pixels.set([light, light, light, 255], 4 * (y * size + x));
    }
  }
  const texture = new THREE.DataTexture(pixels, size, size);
  texture.wrapS = texture.wrapT = THREE.RepeatWrapping;
  texture.magFilter = THREE.NearestFilter;
  texture.needsUpdate = true;
  return texture;
}

// The sphere around a box { min, max }; one that fits nothing (no bounds, or
// bounds not finite) leaves the view where it is.
function sphereAround(bounds) {
  if (!bounds) return new THREE.Sphere(new THREE.Vector3(), -1);
  const box = new THREE.Box3(new THREE.Vector3(...bounds.min), new THREE.Vector3(...bounds.max));
  return box.getBoundingSphere(new THREE.Sphere());
}

export class Viewer {
  constructor(container) {
    this.container = container;
    this.renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(window.devicePixelRatio);
    this.renderer.setClearColor(BACKGROUND);
    container.appendChild(this.renderer.domElement);
    this.scene = new THREE.Scene();
    this.scene.add(new THREE.HemisphereLight(0xffffff, 0x404050, 2.2));
    this.camera = new THREE.PerspectiveCamera(45, 1, 0.01, 1000);
    this.camera.up.set(0, 0, 1); // before the controls, which orbit about the camera's up
    this.light = new THREE.DirectionalLight(0xffffff, 1.5);
    this.camera.add(this.light);
    this.scene.add(this.camera);
    this.controls = new OrbitControls(this.camera, this.renderer.domElement);
    this.controls.addEventListener('change', () => this.render());
    this.plain = new THREE.MeshStandardMaterial({ color: 0xc8cdd6, roughness: 0.7, side: THREE.DoubleSide, flatShading: true });
    this.highlighted = new THREE.MeshStandardMaterial({ color: 0xff9a3c, roughness: 0.6, side: THREE.DoubleSide, flatShading: true });
    this.materials = [this.plain, this.highlighted];
    this.owners = []; // per geometry group: its object, and its own material's slot
    this.wireframe = false;
    this.texture = checkerTexture();
    this.mesh = null;
    this.groups = []; // the geometry's own, each drawn a slice at a time
    this.buffers = []; // the GPU's buffers of the scene's attributes
    this.progress = Object.assign(document.createElement('div'), { className: 'drawing', hidden: true });
    container.appendChild(this.progress);
    this.pass = null; // the frames drawing the scene as the camera now sees it
    this.part = FIRST_PART_FACES; // the faces of a frame's part
    new ResizeObserver(() => this.resize()).observe(container);
    this.resize();
  }

  // drawing: positions, indices and uvs (or null) as summarize() gives them,
  // the view's own; objects: each with its groups, one a material it uses;
  // bounds: the scene's, from its object index (null for none); sceneMaterials:
  // the material table; images: per material, per map kind, the image of the
  // file the user gave, or null. Throws where WebGL cannot hold the scene.
  show(drawing, objects, bounds, sceneMaterials = [], images = []) {
    this.clear();
    this.part = FIRST_PART_FACES; // a scene of its own, whose frames' pace is yet to be seen
    const geometry = new THREE.BufferGeometry();
    const gl = this.renderer.getContext();
    // The buffers are filled with no vertex array bound, so that the index's binding changes none of three.js's.
    gl.bindVertexArray(null);
    geometry.setAttribute('position', this.attributeOf(drawing.positions, 3));
    // A smoothed drawing lists every corner, with its normal; a flat one indexes the vertices.
    if (drawing.normals) geometry.setAttribute('normal', this.attributeOf(drawing.normals, 3));
    if (drawing.uvs) geometry.setAttribute('uv', this.attributeOf(drawing.uvs, 2));
    geometry.setIndex(this.indexOf(drawing.indices, drawing.bases));
    this.renderer.resetState();
    this.plain.map = drawing.uvs ? this.texture : null;
    this.materials = [this.plain, this.highlighted,
      ...sceneMaterials.map((material, i) => this.materialOf(material, images[i] ?? {}, drawing.uvs !== null))];
    for (const material of this.materials) {
      material.wireframe = this.wireframe;
      material.flatShading = !drawing.normals;
      material.needsUpdate = true;
    }
    this.owners = [];
    this.groups = [];
    objects.forEach((object, index) => {
      for (const group of object.groups) {
        const slot = group.material >= 0 ? 2 + group.material : 0;
        if (group.indexCount > 0) this.groups.push({ start: group.firstIndex, count: group.indexCount, materialIndex: slot });
        this.owners.push({ object: index, slot, group: this.groups.length - 1, drawn: group.indexCount > 0 });
      }
    });
    // The index's bounds hold every vertex: no pass over the positions.
    geometry.boundingSphere = sphereAround(bounds);
    this.mesh = new THREE.Mesh(geometry, this.materials);
    if (this.wireframe) this.keepIndexForLines();
    this.scene.add(this.mesh);
    this.fit();
    if (gl.isContextLost() || gl.getError() === gl.OUT_OF_MEMORY) {
      this.clear();
      throw new Error('WebGL cannot hold a scene this large');
    }
  }

  // A vertex attribute of `itemSize` floats a vertex, from `array`, on the
  // GPU alone (see upload); its buffer goes with the scene.
  attributeOf(array, itemSize) {
    const gl = this.renderer.getContext();
    const count = array.length / itemSize; // before the upload, which may leave the array empty
    const buffer = this.newBuffer((made) => upload(gl, made, array));
    return new THREE.GLBufferAttribute(buffer, gl.FLOAT, itemSize, Float32Array.BYTES_PER_ELEMENT, count);
  }

  // The index over the whole vertex array, from `indices` each counting
  // from its object's first vertex (see uploadIndices), on the GPU alone.
  indexOf(indices, bases) {
    const gl = this.renderer.getContext();
    const count = indices.length; // before the upload, which may leave the array empty
    const buffer = this.newBuffer((made) => uploadIndices(gl, made, indices, bases));
    return new THREE.GLBufferAttribute(buffer, gl.UNSIGNED_INT, 1, Uint32Array.BYTES_PER_ELEMENT, count);
  }

  // A buffer of the scene's, filled by `fill`; the view is cleared where the GPU cannot hold it.
  newBuffer(fill) {
    const buffer = this.renderer.getContext().createBuffer();
    this.buffers.push(buffer);
    if (!fill(buffer)) {
      this.renderer.resetState();
      this.clear();
      throw new Error('WebGL cannot hold a scene this large');
    }
    return buffer;
  }

  // three.js makes the wireframe's lines from an index it holds: the GPU's
  // comes back here for it, and stays.
  keepIndexForLines() {
    const index = this.mesh?.geometry.index;
    if (!index?.isGLBufferAttribute) return;
    const gl = this.renderer.getContext();
    this.mesh.geometry.setIndex(new THREE.BufferAttribute(readBack(gl, index.buffer, new Uint32Array(index.count)), 1));
    gl.deleteBuffer(index.buffer);
    this.buffers.splice(this.buffers.indexOf(index.buffer), 1);
  }

  // A scene material as three.js draws it. The texture is laid over what its
  // amount leaves of the diffuse colour, as 3DS draws it: at 100 % the image alone.
  materialOf(material, images, hasUvs) {
    const diffuse = new THREE.Color().setRGB(...material.diffuse, THREE.SRGBColorSpace);
    const drawn = new THREE.MeshStandardMaterial({
      color: diffuse,
      roughness: 1 - 0.6 * material.shininess,
      metalness: 0,
      flatShading: true,
      side: material.twoSided ? THREE.DoubleSide : THREE.FrontSide,
      transparent: material.transparency > 0,
      opacity: 1 - material.transparency,
      depthWrite: material.transparency === 0,
    });
    const map = material.maps.texture;
    if (hasUvs && map) {
      drawn.map = images.texture ? this.textureOf(images.texture, map) : this.texture;
      drawn.color.lerp(new THREE.Color(0xffffff), images.texture ? map.amount : 0);
    }
    return drawn;
  }

  textureOf(image, map) {
    const texture = new THREE.Texture(image);
    texture.colorSpace = THREE.SRGBColorSpace;
    texture.wrapS = texture.wrapT = THREE.RepeatWrapping;
    texture.repeat.set(map.uScale, map.vScale);
    texture.offset.set(map.uOffset, map.vOffset);
    texture.rotation = THREE.MathUtils.degToRad(map.rotation);
    texture.flipY = false; // the image came upside down already: 3DS's v runs up from the image's foot
    texture.needsUpdate = true;
    return texture;
  }

  clear() {
    const gl = this.renderer.getContext();
    for (const buffer of this.buffers.splice(0)) gl.deleteBuffer(buffer);
    if (this.mesh) {
      this.scene.remove(this.mesh);
      this.mesh.geometry.dispose();
      for (const material of this.materials.slice(2)) {
        if (material.map && material.map !== this.texture) material.map.dispose();
        material.dispose();
      }
      this.materials = [this.plain, this.highlighted];
      this.mesh = null;
      this.groups = [];
    }
    this.render();
  }

  fit() {
    const sphere = this.mesh?.geometry.boundingSphere;
    if (!sphere || !Number.isFinite(sphere.radius) || sphere.radius < 0) return this.render();
    const radius = Math.max(sphere.radius, 1e-6);
    // The narrower of the two angles of view decides, so that a wide or a tall view shows it all.
    const vertical = THREE.MathUtils.degToRad(this.camera.fov / 2);
    const horizontal = Math.atan(Math.tan(vertical) * this.camera.aspect);
    const distance = radius / Math.sin(Math.min(vertical, horizontal));
    this.camera.near = distance / 1000;
    this.camera.far = distance * 1000;
    // Three-quarter view: from the front (-Y) and the right (+X), a little above.
    this.camera.position.copy(sphere.center).add(new THREE.Vector3(0.7, -1, 0.55).normalize().multiplyScalar(distance));
    this.camera.updateProjectionMatrix();
    this.controls.target.copy(sphere.center);
    this.controls.update();
    this.render();
  }

  setWireframe(on) {
    this.wireframe = on;
    if (on) this.keepIndexForLines();
    for (const material of this.materials) material.wireframe = on;
    this.render();
  }

  // Draws the object of that index in the highlight colour, or none for -1.
  highlight(index) {
    if (!this.mesh) return;
    for (const { object, slot, group, drawn } of this.owners) {
      if (drawn) this.groups[group].materialIndex = object === index ? 1 : slot;
    }
    this.render();
  }

  resize() {
    const { clientWidth: width, clientHeight: height } = this.container;
    if (width === 0 || height === 0) return;
    this.renderer.setSize(width, height);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.render();
  }

  // Draws the scene afresh, starting with a part as large as the last one
  // grew (or shrank) to: a scene this GPU draws whole in a frame, in one.
  render() {
    const first = this.pass === null;
    this.pass = { parts: new DrawingParts(this.groups), last: 0 };
    if (first) this.drawPart();
  }

  // One frame's part over what the frames before drew (the first clears the
  // view), then the next frame's, until all is drawn. A part twice the last
  // while frames come within the budget, half where they do not.
  drawPart() {
    const pass = this.pass;
    let more = false;
    try {
      const now = performance.now();
      if (pass.last > 0) {
        this.part = now - pass.last < FRAME_BUDGET ? 2 * this.part : Math.max(FIRST_PART_FACES, Math.floor(this.part / 2));
      }
      pass.last = now;
      this.renderer.autoClear = pass.parts.facesTaken === 0;
      const slices = pass.parts.next(this.part);
      if (this.mesh) this.mesh.geometry.groups = slices;
      this.renderer.render(this.scene, this.camera);
      const { faces, facesTaken, whole } = pass.parts;
      this.progress.hidden = whole;
      this.progress.textContent = `Drawing: ${Math.floor((100 * facesTaken) / Math.max(faces, 1))} % of ${faces.toLocaleString('en')} faces`;
      // An empty view is not a drawn one: the mark says only how much of a scene is drawn.
      if (this.mesh) this.container.dataset.drawn = whole ? 'whole' : 'part';
      else delete this.container.dataset.drawn;
      more = !whole;
    } finally {
      // A pass that failed ends too, so that the next render() starts one.
      if (more) requestAnimationFrame(() => this.drawPart());
      else this.pass = null;
    }
  }
}
