"""polymill: the triangle meshes of 3DS scenes, for Python.

    scene = polymill.load("crate.3ds")          # numpy arrays, the host's byte order
    result = polymill.convert(data)              # the command's exact bytes and trace
    polymill.convert_files(paths, "out/")        # many scenes, on every core
    polymill.to_glb("crate.3ds", "crate.glb")    # one GLB for glTF viewers and engines

Every call converts with the polymill library itself, with the GIL released:
the same status, trace and bytes as the ``polymill`` command, for any scene,
however malformed. Calls on several threads share the process's one memory
budget, as the library's do.
"""

from __future__ import annotations

import os
from typing import Optional, Tuple, cast

from . import _native
from ._batch import SceneResult, convert_files
from ._classes import (
    Bounds,
    Conversion,
    ConversionError,
    Material,
    MaterialUse,
    MaterialWarnings,
    Object,
    ReadableBuffer,
    Scene,
    StrPath,
    TextureMap,
    material_of,
    object_of,
    scene_bytes,
)
from ._glb import GlbWarning, to_glb
from ._load import load

__all__ = [
    "Bounds",
    "Conversion",
    "ConversionError",
    "GlbWarning",
    "Material",
    "MaterialUse",
    "MaterialWarnings",
    "Object",
    "Scene",
    "SceneResult",
    "TextureMap",
    "convert",
    "convert_file",
    "convert_files",
    "load",
    "to_glb",
]
__version__ = "0.1.0"


def _conversion(fields: _native.ConversionFields) -> Conversion:
    status, trace, _message, vertices, faces, mapping, objects, (materials, _, _, _, warnings) = fields
    files = cast(Tuple[Optional[bytes], Optional[bytes], Optional[bytes]], (vertices, faces, mapping))
    return Conversion(
        status,
        trace,
        *files,
        [object_of(o) for o in objects],
        [material_of(m) for m in materials],
        MaterialWarnings(*warnings),
    )


def convert(data: ReadableBuffer) -> Conversion:
    """Converts a scene in memory (bytes, or any C-contiguous buffer: bytearray,
    memoryview, a numpy array, mmap) as ``polymill scene.3ds v f m`` converts
    the file. Never raises for a scene."""
    return _conversion(_native.convert(scene_bytes(data), -1, False))


def convert_file(path: StrPath) -> Conversion:
    """Converts the scene in a file as the command reads it: in pieces, never
    held whole. A file that cannot be read gives the command's status and trace."""
    return _conversion(_native.convert_file(os.fsencode(path), -1, False))
