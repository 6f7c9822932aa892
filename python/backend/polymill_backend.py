"""polymill's build backend (PEP 517 and PEP 660), in the source tree itself,
so that pip and python3 -m build need no package index: it requires nothing
but the standard library, and builds the module with CMake's `python` preset,
the very build `cmake --workflow --preset python` runs.

Needs on the system: CMake 3.25 or later, Ninja, a C++20 compiler and the
Python headers (Debian: build-essential cmake ninja-build python3-dev).
"""

import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
from typing import Any, Dict, List, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wheel import Entries, dist_info, make_wheel, metadata, project_of, write_wheel  # noqa: E402
from platform_tag import platform_tag  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ConfigSettings = Optional[Dict[str, Any]]

# What an sdist holds: what the module's build reads, and the licence.
SDIST_PARTS = [
    "pyproject.toml", "LICENSE", "README.md", "CMakeLists.txt", "CMakePresets.json", "cmake", "include", "src",
    "python/CMakeLists.txt", "python/README.md", "python/polymill", "python/extension", "python/backend",
    "docs/copyright", "docs/changelog.in", "docs/polymill.1.in", "docs/polymill-objects.1.in", "docs/polymill-glb.1.in",
]
NOT_SOURCES = ("__pycache__", ".pyc", ".so", ".whl")


def get_requires_for_build_wheel(config_settings: ConfigSettings = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: ConfigSettings = None) -> List[str]:
    return []


def get_requires_for_build_editable(config_settings: ConfigSettings = None) -> List[str]:
    return []


def _cmake(*arguments: str) -> None:
    if shutil.which("cmake") is None or shutil.which("ninja") is None:
        raise RuntimeError("polymill builds with CMake 3.25 or later and Ninja (Debian: apt-get install cmake ninja-build)")
    # pip shows a backend's standard output only when asked (-v): progress goes to standard error.
    subprocess.run(["cmake", *arguments], cwd=SOURCE, check=True, stdout=sys.stderr)


def _build_module(build: str, target: str) -> None:
    _cmake("--preset", "python", "-B", build, f"-DPython3_EXECUTABLE={sys.executable}")
    _cmake("--build", build, "--target", target)


def build_wheel(wheel_directory: str, config_settings: ConfigSettings = None,
                metadata_directory: Optional[str] = None) -> str:
    with tempfile.TemporaryDirectory(prefix="polymill-build-") as build:
        _build_module(build, "polymill_python")
        wheel = make_wheel(os.path.join(build, "python", "polymill"), SOURCE, wheel_directory)
    return os.path.basename(wheel)


def _sdist_files() -> List[str]:
    files = []
    for part in SDIST_PARTS:
        path = os.path.join(SOURCE, part)
        if os.path.isfile(path):
            files.append(part)
            continue
        for folder, subfolders, names in os.walk(path):
            subfolders[:] = sorted(name for name in subfolders if name not in NOT_SOURCES)
            relative = os.path.relpath(folder, SOURCE)
            files += [os.path.join(relative, name) for name in sorted(names) if not name.endswith(NOT_SOURCES)]
    return files


def build_sdist(sdist_directory: str, config_settings: ConfigSettings = None) -> str:
    project = project_of(SOURCE)
    root = f"{project['name']}-{project['version']}"
    path = os.path.join(sdist_directory, root + ".tar.gz")

    def add(archive: tarfile.TarFile, name: str, data: bytes, mode: int = 0o644) -> None:
        info = tarfile.TarInfo(f"{root}/{name}")
        info.size, info.mode, info.mtime = len(data), mode, 0
        archive.addfile(info, io.BytesIO(data))

    # The same sources give the same bytes: no dates, owners or order of the file system's.
    with open(path + ".partial", "wb") as file, tarfile.open(fileobj=file, mode="w:gz", format=tarfile.PAX_FORMAT) as archive:
        add(archive, "PKG-INFO", metadata(project, SOURCE).encode())
        for name in _sdist_files():
            with open(os.path.join(SOURCE, name), "rb") as source_file:
                add(archive, name, source_file.read(), 0o755 if os.access(os.path.join(SOURCE, name), os.X_OK) else 0o644)
    os.replace(path + ".partial", path)
    return os.path.basename(path)


# An editable install: the package's Python files straight from the source
# tree, its module from a build of its own beside the others (build/python-editable),
# which `pip install -e .` brings up to date.
EDITABLE_FINDER = '''"""Imports polymill from its source tree, and its module from the tree's build."""
import importlib.abc
import importlib.util
import sys

SOURCE = {source!r}
BUILT = {built!r}


class _Finder(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path=None, target=None):
        if name != "polymill":
            return None
        return importlib.util.spec_from_file_location(
            name, SOURCE + "/__init__.py", submodule_search_locations=[SOURCE, BUILT])


sys.meta_path.insert(0, _Finder())
'''


def build_editable(wheel_directory: str, config_settings: ConfigSettings = None,
                   metadata_directory: Optional[str] = None) -> str:
    project = project_of(SOURCE)
    build = os.path.join(SOURCE, "build", "python-editable")
    _build_module(build, "polymill_python")
    built = os.path.join(build, "python", "polymill")
    tag = "cp38-abi3-" + platform_tag(os.path.join(built, "_native.abi3.so"))
    finder = EDITABLE_FINDER.format(source=os.path.join(SOURCE, "python", "polymill"), built=built)
    entries: Entries = [
        ("_polymill_editable.py", finder.encode()),
        ("_polymill_editable.pth", b"import _polymill_editable\n"),
    ]
    entries += dist_info(project, SOURCE, tag, "polymill_backend (editable)")
    path = os.path.join(wheel_directory, f"{project['name']}-{project['version']}-{tag}.whl")
    write_wheel(path, entries)
    return os.path.basename(path)
