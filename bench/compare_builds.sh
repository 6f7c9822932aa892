#!/usr/bin/env bash
# Two builds of polymill side by side on the same scene: whether a change
# moved the command's time. Not part of the test suite.
#   bench/compare_builds.sh BEFORE_BUILD AFTER_BUILD [WORK_DIR] [ROUNDS]
# Each build is a bench preset's folder (cmake --workflow --preset bench), the
# one before the change made from a worktree of its commit. The scene is
# run_benchmark.sh's 330 MB one (200 objects, mapping lists). The builds take
# turns, round by round, each run after `sync` and into fresh files; the
# median of ROUNDS (default 7) counts, for the trace to a file and to
# /dev/null, and polymill-objects.
set -euo pipefail
before=$1 after=$2
work=${3:-$after/bench-data}
rounds=${4:-7}
mkdir -p "$work"
scene=$work/scene-330MB.3ds
[ -f "$scene" ] || "$after/bench/make_scene" 200 40000 60000 40000 "$scene"
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
declare -A times
for round in $(seq "$rounds"); do
  for build in "$before" "$after"; do
    times[$build,file]+=" $(time_run sh -c "'$build/polymill' '$scene' '$work/out.v' '$work/out.f' '$work/out.m' > '$work/out.trace'")"
    times[$build,null]+=" $(time_run sh -c "'$build/polymill' '$scene' '$work/out.v' '$work/out.f' '$work/out.m' > /dev/null")"
    times[$build,index]+=" $(time_run sh -c "'$build/polymill-objects' '$scene' > '$work/out.json'")"
  done
  echo "round $round of $rounds" >&2
done
printf '%-40s %12s %12s %18s\n' build "to file s" "to null s" "polymill-objects s"
for build in "$before" "$after"; do
  # shellcheck disable=SC2086  # the times are words
  printf '%-40s %12s %12s %18s\n' "$build" "$(median_seconds ${times[$build,file]})" "$(median_seconds ${times[$build,null]})" \
    "$(median_seconds ${times[$build,index]})"
done
