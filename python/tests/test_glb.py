"""to_glb: the GLB of the polymill-glb command, in memory or in a file, and
Python's errors and warnings for what it cannot do."""

import os
import shutil
import struct
import subprocess
from pathlib import Path

import pytest

import polymill
from conftest import PROGRAM

TEXTURED = Path(__file__).resolve().parents[2] / "examples" / "textured"
GLB_PROGRAM = os.path.join(os.path.dirname(PROGRAM), "polymill-glb") if os.path.dirname(PROGRAM) else "polymill-glb"


def command_glb(scene: Path, tmp_path: Path) -> bytes:
    if shutil.which(GLB_PROGRAM) is None:
        pytest.skip(f"no {GLB_PROGRAM} to compare with (POLYMILL_PROGRAM names polymill beside it)")
    out = tmp_path / "command.glb"
    subprocess.run([GLB_PROGRAM, str(scene), str(out)], check=True, stderr=subprocess.DEVNULL)
    return out.read_bytes()


@pytest.mark.parametrize("name", ["jeep1.3ds", "test1.3ds", "mar_rifle.3ds"])
def test_the_glb_is_the_commands_from_a_path_or_a_file(name, tmp_path):
    scene = TEXTURED / name
    expected = command_glb(scene, tmp_path)
    assert polymill.to_glb(scene) == expected
    assert polymill.to_glb(str(scene), tmp_path / "out.glb") is None
    assert (tmp_path / "out.glb").read_bytes() == expected
    magic, version, length = struct.unpack_from("<4sII", expected)
    assert (magic, version, length) == (b"glTF", 2, len(expected))


def test_a_scene_in_memory_finds_its_textures_in_the_folder_given(tmp_path):
    data = (TEXTURED / "jeep1.3ds").read_bytes()
    with pytest.warns(polymill.GlbWarning, match="jeep1.jpg.*not looked for"):
        plain = polymill.to_glb(data)
    textured = polymill.to_glb(memoryview(data), texture_folder=TEXTURED)
    assert textured == command_glb(TEXTURED / "jeep1.3ds", tmp_path)
    assert plain == polymill.to_glb(data, textures=False)


def test_what_the_glb_leaves_out_is_warned_a_line_each():
    with pytest.warns(polymill.GlbWarning) as caught:
        polymill.to_glb(TEXTURED / "cubes_with_alpha.3DS")
    assert [str(w.message) for w in caught] == [
        'texture "BERETTA_.JPG" of material "01 - Default": not found in the scene\'s folder; left out'
    ]


def test_failures_raise_pythons_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        polymill.to_glb(tmp_path / "missing.3ds")
    with pytest.raises(IsADirectoryError):
        polymill.to_glb(tmp_path)
    with pytest.raises(polymill.ConversionError, match="not a valid 3ds file"):
        polymill.to_glb(b"hello")
    with pytest.raises(OSError, match="GLB"):
        polymill.to_glb(TEXTURED / "jeep1.3ds", tmp_path / "no" / "such" / "folder.glb")
    assert not (tmp_path / "no").exists()
