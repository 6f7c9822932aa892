"""load: a scene's meshes as numpy arrays for a loader."""

from __future__ import annotations

import errno
import os
import stat
import sys
from typing import TYPE_CHECKING, Any, Dict, List, Union

from . import _native
from ._classes import (
    ConversionError,
    MaterialWarnings,
    Object,
    ReadableBuffer,
    Scene,
    StrPath,
    material_of,
    object_of,
    scene_bytes,
)

if TYPE_CHECKING:
    import numpy
    from numpy.typing import NDArray

# A trace may be larger than the arrays (a scene's mapping coordinates are all
# printed) and take longer to make: a loader makes and keeps only its head
# unless asked for all of it.
TRACE_HEAD = 1 << 20


def load(source: Union[StrPath, ReadableBuffer], *, trace: bool = False) -> Scene:
    """The meshes of a scene (a path, or its bytes in any buffer) as numpy
    arrays in the host's byte order. A path that does not exist or is a folder
    raises FileNotFoundError or IsADirectoryError, as open() does; a scene the
    command converts with status -1 raises ConversionError. With
    ``trace=True`` the whole trace is kept in ``Scene.trace``."""
    try:
        import numpy as np
    except ImportError as missing:
        raise ImportError("polymill.load needs numpy (pip install numpy; Debian: python3-numpy)") from missing

    limit = -1 if trace else TRACE_HEAD
    if isinstance(source, (str, os.PathLike)):
        _check_readable(source)
        fields = _native.convert_file(os.fsencode(source), limit, True)
    else:
        fields = _native.convert(scene_bytes(source), limit, True)
    status, head, message, vertices, faces, mapping, object_fields, material_fields = fields
    if status != 0:
        raise ConversionError(status, head, message.strip())
    materials, face_materials, face_smoothing, in_material_order, warnings = material_fields
    objects = [object_of(o) for o in object_fields]
    vertex_array = _host_array(vertices, "f4", 3)
    face_array = _host_array(faces, "u2", 3)
    face_count = len(face_array)
    # The library leaves out what would say nothing: no face in a group, no smoothing groups.
    return Scene(
        vertices=vertex_array,
        faces=face_array,
        mapping=_host_array(mapping, "f4", 2) if mapping is not None else None,
        triangles=_whole_indices(face_array, objects),
        objects=objects,
        trace=head,
        materials=[material_of(m) for m in materials],
        face_materials=(
            _host_array(face_materials, "i4", 1)[:, 0] if face_materials is not None else np.full(face_count, -1, np.int32)
        ),
        face_smoothing=(
            _host_array(face_smoothing, "u4", 1)[:, 0] if face_smoothing is not None else np.zeros(face_count, np.uint32)
        ),
        material_warnings=MaterialWarnings(*warnings),
        faces_in_material_order=_host_array(in_material_order, "u4", 1)[:, 0] if in_material_order is not None else None,
    )


def _check_readable(path: StrPath) -> None:
    """Raises the OSError that open() would for a scene the library cannot
    read by name, naming the path as given. The file is not opened here: a
    FIFO gives its bytes to one reader only."""
    status = os.stat(path)  # FileNotFoundError, PermissionError for a folder on the way, ...
    if stat.S_ISDIR(status.st_mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), os.fspath(path))
    if not os.access(path, os.R_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), os.fspath(path))


class _FileMemory:
    """A file's bytes where the library left them, in the host's order, shown
    to numpy as an array of records; the arrays made of it keep it, and so
    its owner, alive."""

    def __init__(self, owner: object, address: int, size: int, typestr: str, columns: int) -> None:
        self._owner = owner
        records = size // (int(typestr[2:]) * columns)
        self.__array_interface__: Dict[str, Any] = {
            "version": 3,
            "data": (address, False),
            "shape": (records, columns),
            "typestr": typestr,
        }


def _host_array(file: Any, kind: str, columns: int) -> NDArray[Any]:
    """A file's records, which the library wrote in the host's order, as a
    writeable array made in the file's own memory, every bit kept."""
    import numpy as np

    owner, address, size = file
    typestr = ("<" if sys.byteorder == "little" else ">") + kind
    if size == 0:
        return np.empty((0, columns), dtype=np.dtype(typestr))
    return np.asarray(_FileMemory(owner, address, size, typestr, columns))


def _whole_indices(faces: NDArray[numpy.uint16], objects: List[Object]) -> NDArray[numpy.uint32]:
    """Each face's indices counted over the whole vertex array: an object's own
    indices plus its first vertex, added where its faces lie."""
    import numpy as np

    triangles = faces.astype(np.uint32)
    for obj in objects:
        if obj.faces and obj.first_vertex:
            triangles[obj.face_slice] += np.uint32(obj.first_vertex)
    return triangles
