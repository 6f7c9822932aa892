/** What `polymill scene.3ds v f m` gives for a scene. */
export interface Conversion {
  /** 0 for a completed run, -1 for a failure the program reports. */
  status: number;
  /** The program's standard output: the trace of what it found and its closing message. */
  trace: Uint8Array;
  /** Headerless big-endian arrays: x y z floats per vertex; null when the program would not create the file. */
  vertices: Uint8Array | null;
  /** a b c, 16-bit unsigned, per face. */
  faces: Uint8Array | null;
  /** s t floats per mapping coordinate. */
  mapping: Uint8Array | null;
  /** The object index: where each object's records lie in each file; empty when status is -1. */
  objects: SceneObject[];
  /** The scene's material table, in file order. */
  materials: Material[];
  /** Per face, its material (an index into materials), -1 for none. */
  faceMaterials: Int32Array;
  /** Per face, its smoothing groups, a bit a group; 0 for none. */
  faceSmoothing: Uint32Array;
  /** Every face's number, each object's by material; null where they already lie so. */
  facesByMaterial: Uint32Array | null;
  /** What did not resolve cleanly, counted. */
  materialWarnings: {
    facesWithoutMaterial: number;
    facesInSeveralGroups: number;
    faceIndicesPastEnd: number;
    groupsNamingNoMaterial: number;
    namesMatchedLoosely: number;
    malformedChunks: number;
  };
}

/** One map of a material: its file as the scene names it, and how it lies on the faces. */
export interface TextureMap {
  file: string;
  /** 0 to 1. */
  amount: number;
  /** The flags as stored: 0x1 decal, 0x2 mirror, 0x8 negative, 0x10 no tiling, ... */
  tiling: number;
  uScale: number;
  vScale: number;
  uOffset: number;
  vOffset: number;
  /** Degrees. */
  rotation: number;
  found: 'not looked up' | 'missing' | 'as stored' | 'other case' | 'last part';
  /** The stored name is absolute or climbs with "..": only its last part was looked for. */
  outside: boolean;
  path: string | null;
}

/** One entry of the material table; colours and percentages as fractions 0 to 1. */
export interface Material {
  name: string;
  ambient: [number, number, number];
  diffuse: [number, number, number];
  specular: [number, number, number];
  shininess: number;
  shininessStrength: number;
  transparency: number;
  selfIllumination: number;
  wireSize: number;
  /** 0 wire, 1 flat, 2 Gouraud, 3 Phong, 4 metal. */
  shading: number;
  twoSided: boolean;
  wire: boolean;
  maps: Partial<Record<'texture' | 'opacity' | 'bump' | 'specular' | 'reflection', TextureMap>>;
}

/** One material an object's faces use. */
export interface MaterialUse {
  /** The material's index in the table, -1 for faces without one. */
  material: number;
  name: string | null;
  /** Where its faces start in facesByMaterial (in the face file where that is null). */
  first: number;
  faces: number;
  /** Some of its faces are in groups whose name differs from the material's in case or trailing spaces. */
  matchedLoosely: boolean;
}

/** Converts a 3DS scene held in memory. Safe for untrusted input. */
export function convert(scene: Uint8Array): Promise<Conversion>;

/** A texture file at hand, under its own name. */
export interface TextureFile {
  name: string;
  bytes: Uint8Array;
}

export interface GlbOptions {
  /** The texture files at hand (those a user chose with the scene, say), matched to the maps' stored names. */
  textures?: TextureFile[];
  /** False: no texture embedded; the materials keep their colours. */
  embedTextures?: boolean;
}

export interface Glb {
  /** 0, or -1 for a scene polymill refuses or a GLB that could not be made. */
  status: number;
  /** The binary glTF 2.0 file, as polymill-glb writes it; null when status is -1. */
  glb: Uint8Array | null;
  /** What the GLB left out, a line each: textures not embedded, faces that name no vertex. */
  notes: string[];
  /** Why the run failed; "" when it did not. */
  message: string;
}

/** The scene as one binary glTF 2.0 file (GLB), for glTF viewers and engines. */
export function toGlb(scene: Uint8Array, options?: GlbOptions): Promise<Glb>;

/** One object of the scene, in file order, as a loader indexes the files. */
export interface SceneObject {
  /** The object's name, or null for lists met before any object. */
  name: string | null;
  /** Whether the object has a mesh chunk (lights and cameras have none). */
  mesh: boolean;
  /** Index of the object's first record in the vertex file; add it to the object's face indices. */
  firstVertex: number;
  vertices: number;
  firstFace: number;
  faces: number;
  firstMapping: number;
  mapping: number;
  /** Smallest and largest x, y, z of the object's vertices, or null for none. */
  bounds: { min: [number, number, number]; max: [number, number, number] } | null;
  /** The materials its faces use, in ascending order of material, -1 first. */
  materials: MaterialUse[];
  /** Its local axes as the scene gives them: x, y, z axes, then the origin; null when it gives none. */
  axes: number[] | null;
}

/** The object index of a conversion: where each object's records lie in each file. */
export function objects(result: Conversion): SceneObject[];
