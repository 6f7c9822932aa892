"""to_glb: a scene as one binary glTF 2.0 file, for glTF viewers and engines."""

from __future__ import annotations

import os
import warnings
from typing import Optional, Union

from . import _native
from ._classes import ConversionError, ReadableBuffer, StrPath, scene_bytes
from ._load import _check_readable


class GlbWarning(UserWarning):
    """Something the GLB left out: a texture it could not embed, or faces
    that name a vertex their object does not have."""


def to_glb(
    scene: Union[StrPath, ReadableBuffer],
    path: Optional[StrPath] = None,
    *,
    textures: bool = True,
    texture_folder: Optional[StrPath] = None,
) -> Optional[bytes]:
    """The scene (a path, or its bytes in any buffer) as one GLB, as the
    ``polymill-glb`` command writes it (docs/gltf.md says how each part of
    the scene becomes glTF). With ``path``, the GLB is written there (under a
    name of its own beside it, renamed once whole) and None is returned;
    without, its bytes are. ``textures=False`` embeds no texture;
    ``texture_folder`` is where textures are looked for (by default the scene
    file's folder; a scene in memory has none).

    A scene path that does not exist raises FileNotFoundError, as open()
    does; a scene the command refuses raises ConversionError; a GLB that
    cannot be written raises OSError. What the GLB leaves out is warned as
    GlbWarning, a warning a line."""
    if isinstance(scene, (str, os.PathLike)):
        _check_readable(scene)
        source, from_path = os.fsencode(scene), True
    else:
        source, from_path = scene_bytes(scene), False
    target = os.fsencode(path) if path is not None else None
    folder = os.fsencode(texture_folder) if texture_folder is not None else None
    status, message, notes, glb = _native.to_glb(source, from_path, target, folder, textures)
    for note in notes.splitlines():
        warnings.warn(note, GlbWarning, stacklevel=2)
    if status != 0:
        # The library's reasons for a GLB it could not write all start so; a refused scene's are the command's.
        if message.startswith("the GLB"):
            raise OSError(message.strip())
        raise ConversionError(status, b"", message.strip())
    return glb
