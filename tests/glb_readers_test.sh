#!/bin/sh
# Two more readers of polymill-glb's files than the validator and three.js:
# tinygltf (a C++ reader, Debian's libtinygltf-dev) loads each GLB with no
# error or warning, finds a node for each object of polymill-objects'
# index and decodes every image; gltfpack
# (Debian's, native) reads each and writes its own. A reader that is not
# installed is skipped, and the test with it where neither is.
# usage: glb_readers_test.sh POLYMILL_GLB POLYMILL_OBJECTS MAKE_TEST_SCENE TEXTURED_DIR [TINYGLTF_READER]
set -u
glb=$1 objects=$2 make_test_scene=$3 textured=$4 reader=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
[ -n "$reader" ] || echo "skipped: tinygltf (Debian: apt-get install libtinygltf-dev, then configure again)"
command -v gltfpack >/dev/null || echo "skipped: gltfpack (Debian: apt-get install gltfpack)"
[ -n "$reader" ] || command -v gltfpack >/dev/null || exit 77

for words in example "pyramids 3" faces-beyond with-lights; do
  # shellcheck disable=SC2086  # the kind and its count are words
  "$make_test_scene" $words "$work/${words%% *}.3ds" >/dev/null || fail "cannot make $words"
done
for scene in "$work"/*.3ds "$textured"/*.3ds "$textured"/*.3DS; do
  name=$(basename "$scene")
  "$glb" "$scene" "$work/out.glb" 2>/dev/null || { fail "$name: polymill-glb failed"; continue; }
  if [ -n "$reader" ]; then
    "$reader" "$work/out.glb" >"$work/read.txt" || { fail "$name: tinygltf"; continue; }
    # Each object's name and face count, as the index gives them (faces past their vertices are left out).
    "$objects" "$scene" | grep -c '"firstVertex"' >"$work/count.txt"
    nodes=$(head -n 1 "$work/read.txt" | awk '{ print $2 - 1 }')
    [ "$nodes" = "$(cat "$work/count.txt")" ] || fail "$name: tinygltf finds $nodes objects, the index $(cat "$work/count.txt")"
  fi
  if command -v gltfpack >/dev/null; then
    if ! gltfpack -i "$work/out.glb" -o "$work/packed.glb" >"$work/pack.txt" 2>&1 || [ ! -s "$work/packed.glb" ]; then
      fail "$name: gltfpack: $(cat "$work/pack.txt")"
    fi
  fi
done
[ "$failures" -eq 0 ] && echo "every GLB read by the readers here"
[ "$failures" -eq 0 ]
