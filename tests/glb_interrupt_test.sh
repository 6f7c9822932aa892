#!/bin/sh
# polymill-glb interrupted while it writes its GLB (Ctrl-C, SIGTERM, a
# terminal's hang-up) removes the GLB it had begun, then ends as the interrupt
# ends a program: nothing is left under the GLB's name or beside it, and its
# caller sees the signal. Caught in the act: stopped once its GLB is begun,
# interrupted, then let go.
# usage: glb_interrupt_test.sh POLYMILL_GLB MAKE_TEST_SCENE [EMULATOR...]
set -u
glb=$1
make_test_scene=$2
shift 2
emulator="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# 20,000 small objects: the GLB takes a while to write, an object at a time.
$emulator "$make_test_scene" pyramids 20000 "$work/scene.3ds" || { echo "FAIL cannot make the scene"; exit 1; }
for signal in INT TERM HUP; do
  case $signal in INT) number=2 ;; TERM) number=15 ;; HUP) number=1 ;; esac
  rm -f "$work"/out.glb*
  $emulator "$glb" "$work/scene.3ds" "$work/out.glb" 2>"$work/err" &
  pid=$!
  while [ ! -e "$work/out.glb.partial" ] && kill -0 "$pid" 2>/dev/null; do :; done
  if kill -STOP "$pid" 2>/dev/null && [ -e "$work/out.glb.partial" ]; then
    kill -"$signal" "$pid"
    kill -CONT "$pid"
    wait "$pid"
    status=$?
    [ "$status" = $((128 + number)) ] || fail "SIG$signal while writing: status $status ($(cat "$work/err"))"
    for left in out.glb out.glb.partial; do
      [ -e "$work/$left" ] && fail "SIG$signal while writing: $left was left"
    done
    echo "SIG$signal while writing: status $status, nothing left"
  else
    kill -CONT "$pid" 2>/dev/null
    wait "$pid"
    echo "SKIP SIG$signal: the GLB was whole before it could be caught"
  fi
done
echo "$failures failures"
[ "$failures" -eq 0 ]
