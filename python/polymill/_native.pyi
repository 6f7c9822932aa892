"""The library's calls, as the package's own modules use them."""

from typing import List, Optional, Tuple

# (owner, address, size): a file's bytes where the library left them, for a loader.
HeldFile = Tuple[object, int, int]
Bounds = Tuple[Tuple[float, float, float], Tuple[float, float, float]]
# (material, first, faces, matched loosely)
UseFields = Tuple[int, int, int, bool]
# (raw name, mesh, first vertex, vertices, first face, faces, first mapping, mapping, bounds, axes, uses)
ObjectFields = Tuple[
    Optional[bytes], bool, int, int, int, int, int, int, Optional[Bounds], Optional[Tuple[float, ...]], List[UseFields]
]
Triple = Tuple[float, float, float]
# (file as stored, amount, tiling, u scale, v scale, u offset, v offset, rotation, found, outside, path)
MapFields = Tuple[bytes, float, int, float, float, float, float, float, int, bool, Optional[str]]
# (raw name, ambient, diffuse, specular, shininess, shininess strength, transparency,
#  self-illumination, wire size, shading, two-sided, wire, maps by kind)
MaterialFields = Tuple[
    bytes, Triple, Triple, Triple, float, float, float, float, float, int, bool, bool, Tuple[Optional[MapFields], ...]
]
# (materials, face materials, face smoothing, faces by material, warnings); the arrays HeldFile or None.
MaterialsFields = Tuple[
    List[MaterialFields], Optional[HeldFile], Optional[HeldFile], Optional[HeldFile], Tuple[int, int, int, int, int, int]
]
# (status, trace, message, vertices, faces, mapping, objects, materials); each file bytes, or HeldFile for a loader.
ConversionFields = Tuple[int, bytes, str, object, object, object, List[ObjectFields], MaterialsFields]

class CancelHandle: ...

def convert(scene: bytes, trace_limit: int, for_loader: bool) -> ConversionFields: ...
def convert_file(path: bytes, trace_limit: int, for_loader: bool) -> ConversionFields: ...
def convert_into_files(
    scene: bytes,
    vertices: bytes,
    faces: bytes,
    mapping: Optional[bytes],
    trace: bytes,
    cancel: Optional[CancelHandle],
) -> Tuple[int, str, Optional[str]]: ...
def to_glb(
    scene: bytes, is_path: bool, glb: Optional[bytes], texture_folder: Optional[bytes], textures: bool
) -> Tuple[int, str, str, Optional[bytes]]: ...
def cancel_new() -> CancelHandle: ...
def cancel_trigger(handle: CancelHandle) -> None: ...
