"""Materials in Python: load's per-face arrays and typed materials against
polymill-objects --materials, and the split of an object's faces."""

import json
import os
import shutil
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

import polymill
from conftest import OBJECTS, chunk

TEXTURED = Path(__file__).resolve().parents[2] / "examples" / "textured"
REAL_SCENES = ["test1.3ds", "cube_with_diffuse_texture.3DS", "cubes_with_alpha.3DS", "jeep1.3ds", "mar_rifle.3ds"]


def grouped_scene() -> bytes:
    """Two materials, one defined after the mesh and named in other case; five
    faces: two in "B", one in "late", one in both (the last wins), one in none."""
    vertices = chunk(0x4110, struct.pack("<H", 3), struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0))
    groups = [
        chunk(0x4130, b"B\0", struct.pack("<3H", 2, 0, 3)),
        chunk(0x4130, b"LATE\0", struct.pack("<3H", 2, 1, 3)),
        chunk(0x4150, struct.pack("<5I", 1, 2, 0, 4, 0x80000000)),
    ]
    faces = chunk(0x4120, struct.pack("<H", 5), struct.pack("<4H", 0, 1, 2, 0) * 5, *groups)
    mesh = chunk(0x4100, vertices, faces)
    material = lambda name, colour: chunk(  # noqa: E731
        0xAFFF, chunk(0xA000, name + b"\0"), chunk(0xA020, chunk(0x0011, bytes(colour)))
    )
    return chunk(
        0x4D4D,
        chunk(0x3D3D, material(b"B", [255, 0, 0]), chunk(0x4000, b"Obj\0", mesh), material(b"late", [0, 0, 255])),
    )


def test_load_gives_each_faces_material_and_smoothing():
    scene = polymill.load(grouped_scene())
    assert [m.name for m in scene.materials] == ["B", "late"]
    assert scene.materials[0].diffuse == (1.0, 0.0, 0.0)
    assert scene.face_materials.dtype == np.int32 and scene.face_smoothing.dtype == np.uint32
    assert scene.face_materials.tolist() == [0, 1, -1, 1, -1]
    assert scene.face_smoothing.tolist() == [1, 2, 0, 4, 0x80000000]
    (obj,) = scene.objects
    assert [(u.material, u.faces, u.matched_loosely) for u in obj.materials] == [(-1, 2, False), (0, 1, False), (1, 2, True)]
    split = scene.faces_by_material(obj)
    assert {k: v.tolist() for k, v in split.items()} == {-1: [2, 4], 0: [0], 1: [1, 3]}
    warnings = scene.material_warnings
    assert (warnings.faces_without_material, warnings.faces_in_several_groups, warnings.names_matched_loosely) == (2, 1, 1)


def test_a_scene_without_groups_has_full_arrays():
    scene = polymill.load(TEXTURED.parent / "textured_crate.3ds")
    assert scene.face_materials.shape == (len(scene.faces),)
    assert scene.face_smoothing.shape == (len(scene.faces),)
    for obj in scene.objects:
        split = scene.faces_by_material(obj)
        assert sum(len(v) for v in split.values()) == obj.faces


@pytest.mark.parametrize("name", REAL_SCENES)
def test_real_scenes_as_the_command_gives_them(name):
    if shutil.which(OBJECTS) is None and not os.path.exists(OBJECTS):
        pytest.skip("no polymill-objects to compare with")
    path = TEXTURED / name
    expected = json.loads(subprocess.run([OBJECTS, "--materials", str(path)], check=True, capture_output=True).stdout)
    scene = polymill.load(path)
    assert len(scene.materials) == len(expected["materials"])
    for got, want in zip(scene.materials, expected["materials"]):
        assert got.name == want["name"]
        assert list(got.diffuse) == want["diffuse"]
        assert got.transparency == want["transparency"]
        assert sorted(got.maps) == sorted(want["maps"])
        for kind, texture in got.maps.items():
            assert (texture.file, texture.found, texture.path) == (
                want["maps"][kind]["file"],
                want["maps"][kind]["found"],
                want["maps"][kind]["path"],
            )
            if texture.path is not None:
                assert Path(texture.path).is_file()
    for obj, entry in zip(scene.objects, expected["objects"]):
        split = scene.faces_by_material(obj)
        counts = {u["material"]: u["faces"] for u in entry["materials"]}
        assert {k: len(v) for k, v in split.items()} == counts
        for material, faces in split.items():
            assert (scene.face_materials[faces] == material).all()
    assert polymill.convert_file(path).materials == scene.materials
