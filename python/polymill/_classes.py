"""What the package's calls hand out: plain records of the library's results,
and the types of what they take."""

from __future__ import annotations

import os
import sys
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Dict, List, NamedTuple, Optional, Tuple, Union, cast

if TYPE_CHECKING:
    import array
    import mmap

    import numpy
    from numpy.typing import NDArray

    from ._native import MaterialFields, MapFields, ObjectFields, UseFields

Triple = Tuple[float, float, float]

# A scene's file: a name, as open() takes one.
StrPath = Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]
# A scene's bytes: bytes, or any C-contiguous buffer of them.
if sys.version_info >= (3, 12):
    from collections.abc import Buffer as ReadableBuffer
else:
    ReadableBuffer = Union[bytes, bytearray, memoryview, "array.array[Any]", "mmap.mmap", "NDArray[Any]"]


class Bounds(NamedTuple):
    """The smallest and largest x, y and z of an object's vertices. NaNs do
    not count, so an axis whose values are all NaN has min inf and max -inf."""

    min: Triple
    max: Triple


class MaterialUse(NamedTuple):
    """One material an object's faces use: ``faces`` of them, listed from
    ``first`` on in the scene's faces by material. ``material`` is -1 for
    faces without one."""

    material: int
    first: int
    faces: int
    matched_loosely: bool  # some group names differ from the material's in case or trailing spaces


class MaterialWarnings(NamedTuple):
    """What did not resolve cleanly, counted over the scene."""

    faces_without_material: int  # in no group, or in a group naming no material
    faces_in_several_groups: int  # each took the last group listing it
    face_indices_past_end: int  # group entries naming no face of their list: ignored
    groups_naming_no_material: int
    names_matched_loosely: int  # groups matched only in other case or trailing spaces
    malformed_chunks: int  # short, overlong or unterminated: their data left out


# How a map's file was found, in the scene's folder only.
TEXTURE_FOUND = ("not looked up", "missing", "as stored", "other case", "last part")
MAP_KINDS = ("texture", "opacity", "bump", "specular", "reflection")


@dataclass(frozen=True)
class TextureMap:
    """A map of a material: its file as the scene names it, how it lies on the
    faces, and where the file was found (``found`` one of TEXTURE_FOUND)."""

    file: str
    file_bytes: bytes
    amount: float  # 0 to 1
    tiling: int  # the flags as stored: 0x1 decal, 0x2 mirror, 0x8 negative, 0x10 no tiling, ...
    u_scale: float
    v_scale: float
    u_offset: float
    v_offset: float
    rotation: float  # degrees
    found: str
    outside: bool  # the stored name is absolute or climbs with "..": only its last part was looked for
    path: Optional[str]  # the file found; None when none was


@dataclass(frozen=True)
class Material:
    """One entry of the scene's material table; colours and percentages as
    fractions 0 to 1. ``maps`` holds the maps it has, by kind (MAP_KINDS)."""

    name: str
    name_bytes: bytes
    ambient: Triple
    diffuse: Triple
    specular: Triple
    shininess: float
    shininess_strength: float
    transparency: float
    self_illumination: float
    wire_size: float
    shading: int  # 0 wire, 1 flat, 2 Gouraud, 3 Phong, 4 metal
    two_sided: bool
    wire: bool
    maps: Dict[str, TextureMap]


@dataclass(frozen=True)
class Object:
    """One object of the scene, in file order, and where its records lie in
    each file, as ``polymill-objects`` prints it. Face indices count from the
    object's own first vertex."""

    name: Optional[str]  # as a JSON reader of the index gets it; None before any object
    name_bytes: Optional[bytes]  # the bytes as read, no zero byte
    mesh: bool  # a mesh chunk was met inside it (lights and cameras have none)
    first_vertex: int
    vertices: int
    first_face: int
    faces: int
    first_mapping: int
    mapping: int
    bounds: Optional[Bounds]  # None when it has no vertices
    # The materials its faces use, in ascending order of material, -1 first.
    materials: Tuple[MaterialUse, ...] = ()
    # Its local axes as the scene gives them: x, y, z axes, then the origin; None when it gives none.
    axes: Optional[Tuple[float, ...]] = None

    @property
    def vertex_slice(self) -> slice:
        return slice(self.first_vertex, self.first_vertex + self.vertices)

    @property
    def face_slice(self) -> slice:
        return slice(self.first_face, self.first_face + self.faces)

    @property
    def mapping_slice(self) -> slice:
        return slice(self.first_mapping, self.first_mapping + self.mapping)


@dataclass(frozen=True)
class Conversion:
    """A scene converted as ``polymill scene.3ds v f m`` converts it: the
    status (0 or -1), the trace the program prints, each file's exact bytes
    (big-endian) or None where the program would not create it, and the
    object index (empty when the status is -1)."""

    status: int
    trace: bytes
    vertices: Optional[bytes]
    faces: Optional[bytes]
    mapping: Optional[bytes]
    objects: List[Object]
    materials: List[Material] = field(default_factory=list)
    material_warnings: Optional[MaterialWarnings] = None


@dataclass
class Scene:
    """A scene's meshes as numpy arrays in the host's byte order, every bit
    kept: ``vertices`` (n, 3) float32, ``faces`` (m, 3) uint16 (each object's
    own indices), ``mapping`` (k, 2) float32 or None, ``triangles`` (m, 3)
    uint32 (indices into the whole vertex array), and the object index; the
    material table, and per face (m,) its material and smoothing groups.
    ``trace`` holds the trace's first mebibyte (all of it when ``load`` was
    asked for it)."""

    vertices: NDArray[numpy.float32]
    faces: NDArray[numpy.uint16]
    mapping: Optional[NDArray[numpy.float32]]
    triangles: NDArray[numpy.uint32]
    objects: List[Object]
    trace: bytes
    materials: List[Material] = field(default_factory=list)
    # Per face, its material (-1: none) and its smoothing groups (a bit a group, 0: none).
    face_materials: Optional[NDArray[numpy.int32]] = None
    face_smoothing: Optional[NDArray[numpy.uint32]] = None
    material_warnings: Optional[MaterialWarnings] = None
    faces_in_material_order: Optional[NDArray[numpy.uint32]] = None  # each object's faces, by material

    def faces_by_material(self, obj: Object) -> Dict[int, NDArray[numpy.uint32]]:
        """The object's faces split by material: for each material it uses
        (-1 for faces without one), the numbers of its faces in ``faces``
        and ``triangles``, in file order."""
        import numpy as np

        order = self.faces_in_material_order
        split: Dict[int, NDArray[numpy.uint32]] = {}
        for use in obj.materials:
            if order is None:
                split[use.material] = np.arange(use.first, use.first + use.faces, dtype=np.uint32)
            else:
                split[use.material] = order[use.first : use.first + use.faces]
        return split


class ConversionError(ValueError):
    """A scene that the program converts with status -1: ``trace`` is what it
    printed (its first bytes, as ``Scene.trace``), ``message`` the message that
    ended it."""

    def __init__(self, status: int, trace: bytes, message: str) -> None:
        super().__init__(message)
        self.status = status
        self.trace = trace
        self.message = message


def _text(raw: bytes) -> str:
    # As a web browser's decoder reads the bytes, as the JSON of polymill-objects gives them.
    return raw.decode("utf-8", "replace")


def object_of(fields: ObjectFields) -> Object:
    raw_name, mesh, first_vertex, vertices, first_face, faces, first_mapping, mapping, bounds, axes, uses = fields
    return Object(
        _text(raw_name) if raw_name is not None else None,
        raw_name,
        mesh,
        first_vertex,
        vertices,
        first_face,
        faces,
        first_mapping,
        mapping,
        Bounds(*bounds) if bounds is not None else None,
        tuple(MaterialUse(*use) for use in uses),
        axes,
    )


def _map_of(fields: MapFields) -> TextureMap:
    raw, amount, tiling, u_scale, v_scale, u_offset, v_offset, rotation, found, outside, path = fields
    return TextureMap(
        _text(raw), raw, amount, tiling, u_scale, v_scale, u_offset, v_offset, rotation, TEXTURE_FOUND[found], outside, path
    )


def material_of(fields: MaterialFields) -> Material:
    raw, ambient, diffuse, specular, shininess, strength, transparency, illumination, wire_size, shading, two_sided, wire, maps = fields
    return Material(
        _text(raw),
        raw,
        ambient,
        diffuse,
        specular,
        shininess,
        strength,
        transparency,
        illumination,
        wire_size,
        shading,
        two_sided,
        wire,
        {kind: _map_of(m) for kind, m in zip(MAP_KINDS, maps) if m is not None},
    )


def scene_bytes(data: ReadableBuffer) -> bytes:
    """The bytes of a scene's buffer, as they lie in memory: bytes as they are,
    any other buffer copied, so that nothing can change them while a scene
    converts without the GIL."""
    if isinstance(data, bytes):
        return data
    try:
        view = memoryview(cast(Any, data))  # a numpy array is a buffer, which typeshed knows only from 3.12
    except TypeError:
        raise TypeError(f"a scene is given as a path or a buffer of its bytes, not {type(data).__name__}") from None
    with view:
        if not view.c_contiguous:
            raise ValueError("a scene's buffer must be C-contiguous")
        return view.tobytes()
