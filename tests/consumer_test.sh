#!/bin/sh
# Installs the build into a fresh prefix and builds the example consumers of
# the library there as another project would: the C++ one once with
# find_package and once with pkg-config, the C one against the shared library
# with pkg-config, and runs the ctypes one on the shared library; all must
# give the command's status, trace and files on the test scenes, and the C
# one polymill-objects' index. A shared library made of the installed static one must export
# nothing of polymill's but the public header's C calls.
# usage: consumer_test.sh CMAKE BUILD_DIR PROGRAM MAKE_TEST_SCENE SOURCE_DIR CXX "CXX_FLAGS"
#   the consumer is compiled as the library was: with its compiler and flags
#   (a sanitizer's, another standard library's)
set -u
cmake=$1
build=$2
program=$3
make_test_scene=$4
source=$5
cxx=$6
cxx_flags=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
library=$(find "$prefix" -name libpolymill.a)
pc_dir=$(dirname "$(find "$prefix" -name polymill.pc)")
shared=$(find "$prefix" -name libpolymill.so.0)
# pkg-config's consumers link the shared library, found where it was installed.
LD_LIBRARY_PATH=$(dirname "$library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export LD_LIBRARY_PATH

consumers=""
if "$cmake" -S "$source/examples/consumer" -B "$work/by-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxx_flags" >"$work/log" 2>&1 &&
  "$cmake" --build "$work/by-cmake" >>"$work/log" 2>&1; then
  consumers="$work/by-cmake/convert_scene"
else
  cat "$work/log"
  fail "the consumer does not build with find_package"
fi
if ! command -v pkg-config >/dev/null; then
  echo "SKIP pkg-config: not installed"
elif flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs polymill) &&
  # shellcheck disable=SC2086  # the flags are words
  "$cxx" $cxx_flags -std=c++20 -o "$work/by-pkg-config" "$source/examples/consumer/convert_scene.cpp" $flags; then
  consumers="$consumers $work/by-pkg-config"
else
  fail "the consumer does not build with pkg-config"
fi

# The C++ compiler compiles C too; a choice of C++ library means nothing to it.
c_flags=$(printf '%s' "$cxx_flags" | sed 's/-stdlib=[^ ]*//')
# With pkg-config where it is installed, else as its file says.
if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs polymill)
else
  flags="-I$prefix/include -L$(dirname "$library") -lpolymill"
fi
# shellcheck disable=SC2086  # the flags are words
if "$cxx" -x c -std=c99 -Wall -Wextra -Wpedantic -Werror $c_flags -o "$work/c-api" \
  "$source/examples/c_api/convert_scene.c" -x none $flags; then
  consumers="$consumers $work/c-api"
else
  fail "the C consumer does not build against the shared library"
fi
# An interpreter cannot load a library built with the sanitizers' runtimes.
case "$cxx_flags" in
*sanitize*) echo "SKIP ctypes: the library is built with sanitizers" ;;
*)
  if [ -x /usr/bin/python3 ] && [ -n "$shared" ]; then
    printf '#!/bin/sh\nPOLYMILL_LIBRARY="%s" exec /usr/bin/python3 "%s" "$@" 2>/dev/null\n' "$shared" \
      "$source/examples/ctypes/convert_scene.py" >"$work/ctypes"
    chmod +x "$work/ctypes"
    consumers="$consumers $work/ctypes"
  else
    echo "SKIP ctypes: no /usr/bin/python3 or no shared library"
  fi
  ;;
esac

for kind in example faces-beyond hostile not-a-scene "mapping-lists 2"; do
  # shellcheck disable=SC2086  # the kind and its count are words
  "$make_test_scene" $kind "$work/scene.3ds" >/dev/null || fail "cannot make $kind"
  rm -f "$work"/ref.*
  "$program" "$work/scene.3ds" "$work/ref.v" "$work/ref.f" "$work/ref.m" >"$work/ref.trace"
  expected=$?
  if [ -x "$work/c-api" ]; then
    "$work/c-api" "$work/scene.3ds" --index >"$work/lib.json" 2>/dev/null
    "$(dirname "$program")/polymill-objects" "$work/scene.3ds" >"$work/ref.json" 2>/dev/null
    cmp -s "$work/ref.json" "$work/lib.json" || fail "$kind, c-api: the index differs from polymill-objects'"
  fi
  for consumer in $consumers; do
    rm -f "$work"/lib.*
    "$consumer" "$work/scene.3ds" "$work/lib.v" "$work/lib.f" "$work/lib.m" >"$work/lib.trace"
    status=$?
    [ "$status" = "$expected" ] || fail "$kind, $(basename "$consumer"): status $status, the command's $expected"
    for file in trace v f m; do
      if [ -e "$work/ref.$file" ]; then
        cmp -s "$work/ref.$file" "$work/lib.$file" || fail "$kind, $(basename "$consumer"): $file differs"
      elif [ -e "$work/lib.$file" ]; then
        fail "$kind, $(basename "$consumer"): $file was made, and not by the command"
      fi
    done
  done
done

# shellcheck disable=SC2086  # the flags are words
if "$cxx" $cxx_flags -shared -o "$work/libwrapped.so" -Wl,--whole-archive "$library" -Wl,--no-whole-archive; then
  exported=$(nm -DC --defined-only "$work/libwrapped.so" | grep polymill | sed 's/^.* [A-Za-z] //' | sort)
  public=$(grep -o '^POLYMILL_API [^(]*(' "$source/include/polymill/polymill.h" | sed 's/($//; s/.*[ *]//' | sort)
  [ "$exported" = "$public" ] || { fail "a shared library exports more than the public calls:"; echo "$exported"; }
else
  fail "no shared library can link the installed one"
fi

echo "$failures failures"
[ "$failures" -eq 0 ]
