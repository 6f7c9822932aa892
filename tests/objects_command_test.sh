#!/bin/sh
# Runs polymill-objects as a script would: the example's index as JSON (by
# name and through a pipe), the statuses and messages of what is not a scene,
# and an output that goes away.
# usage: objects_command_test.sh PROGRAM MAKE_TEST_SCENE LINE_END [EMULATOR...]
#   LINE_END is lf or crlf, the console's line end on the program's platform.
set -u
program=$1
make_test_scene=$2
line_end=$3
shift 3
emulator="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
export WINEDEBUG=-all
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
objects() { $emulator "$program" "$@" >"$work/out" 2>"$work/err"; }

$emulator "$make_test_scene" example "$work/example.3ds" >/dev/null || fail "cannot make the example"
# The example's two objects, checked by hand against its chunks; the layout (a value a line, one
# space of indent a level) is the JSON writer's own test's.
# Faces 0 and 1 of the crate are in the group "Wood", defined before the objects; both objects give
# identity axes.
expected='[{"name":"Crate","mesh":true,"firstVertex":0,"vertices":8,"firstFace":0,"faces":12,"firstMapping":0,
"mapping":8,"bounds":{"min":[-1,-1,-1],"max":[1,1,1]},"materials":[{"material":-1,"name":null,"first":0,"faces":10,
"matchedLoosely":false},{"material":0,"name":"Wood","first":10,"faces":2,"matchedLoosely":false}],
"axes":[1,0,0,0,1,0,0,0,1,0,0,0]},{"name":"Pyramid","mesh":true,"firstVertex":8,"vertices":5,
"firstFace":12,"faces":6,"firstMapping":8,"mapping":5,"bounds":{"min":[-1,-1,0],"max":[1,1,2]},
"materials":[{"material":-1,"name":null,"first":12,"faces":6,"matchedLoosely":false}],"axes":[1,0,0,0,1,0,0,0,1,0,0,0]}]'
objects "$work/example.3ds"
status=$?
[ "$status" = 0 ] || fail "example: status $status"
[ "$(tr -d ' \r\n' <"$work/out")" = "$(printf '%s' "$expected" | tr -d '\n')" ] || fail "example: the JSON differs"
[ "$(wc -l <"$work/out")" -eq 99 ] || fail "example: not a value a line"
crs=$(tr -cd '\r' <"$work/out" | wc -c)
if [ "$line_end" = crlf ]; then [ "$crs" -eq 99 ] || fail "example: lines do not end in CR LF"; fi
if [ "$line_end" = lf ]; then [ "$crs" -eq 0 ] || fail "example: lines end in CR"; fi
[ -s "$work/err" ] && fail "example: wrote to standard error"
cp "$work/out" "$work/expected"

if [ -z "$emulator" ] || [ "$emulator" = "${emulator#wine}" ]; then  # Wine has no /dev/stdin
  $emulator "$program" /dev/stdin <"$work/example.3ds" >"$work/out" 2>"$work/err"
  cmp -s "$work/out" "$work/expected" || fail "through a pipe: the JSON differs"
fi

# Failures: status 1, nothing on standard output, the program's message on standard error.
$emulator "$make_test_scene" not-a-scene "$work/text.3ds" >/dev/null
for case in "absent|$work/absent.3ds|Error reading File" "not a scene|$work/text.3ds|File is not a valid 3ds file" \
  "no scene named||usage: polymill-objects"; do
  name=${case%%|*} rest=${case#*|}
  input=${rest%%|*} message=${rest#*|}
  if [ -n "$input" ]; then objects "$input"; else objects; fi
  status=$?
  [ "$status" = 1 ] || fail "$name: status $status"
  [ -s "$work/out" ] && fail "$name: wrote to standard output"
  grep -q "$message" "$work/err" || fail "$name: no message \"$message\""
done

# With the files named, the files and the trace come from the same walk as the
# index, and are polymill's (the trace's line ends aside: a file takes no CR).
polymill=$(dirname "$program")/polymill${program##*polymill-objects}
$emulator "$polymill" "$work/example.3ds" "$work/p.v" "$work/p.f" "$work/p.m" >"$work/p.trace"
for mapping in with without; do
  rm -f "$work"/o.*
  if [ "$mapping" = with ]; then m="$work/o.m"; else m=""; fi
  # shellcheck disable=SC2086  # no mapping file is no word
  objects --trace "$work/o.trace" "$work/example.3ds" "$work/o.v" "$work/o.f" $m
  status=$?
  [ "$status" = 0 ] || fail "files $mapping mapping: status $status"
  cmp -s "$work/out" "$work/expected" || fail "files $mapping mapping: the JSON differs"
  for file in v f; do cmp -s "$work/p.$file" "$work/o.$file" || fail "files $mapping mapping: $file differs"; done
  [ "$(tr -d '\r' <"$work/p.trace")" = "$(cat "$work/o.trace")" ] || fail "files $mapping mapping: the trace differs"
  if [ -n "$m" ]; then cmp -s "$work/p.m" "$m" || fail "files with mapping: m differs"; fi
  [ -z "$m" ] && [ -e "$work/o.m" ] && fail "files without mapping: a mapping file was made"
done
objects "$work/text.3ds" "$work/o.v" "$work/o.f"
[ $? = 1 ] && grep -q "File is not a valid 3ds file" "$work/err" || fail "files of what is not a scene: no failure"
objects "$work/example.3ds" "$work/o.v"
[ $? = 1 ] && grep -q "usage: polymill-objects" "$work/err" || fail "a vertex file alone: no usage"
objects --trace "$work/no/such/folder/t" "$work/example.3ds"
[ $? = 1 ] && grep -q "Error Opening File to write the Trace" "$work/err" || fail "a trace that cannot be made: no failure"

# Standard output that goes away ends the program, not the shell.
{ $emulator "$program" "$work/example.3ds" | head -c 5 >/dev/null; } 2>"$work/err"
[ -s "$work/err" ] && fail "| head: $(cat "$work/err")"

echo "$failures failures"
[ "$failures" -eq 0 ]
