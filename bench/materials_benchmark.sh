#!/usr/bin/env bash
# What reading the materials costs: two builds side by side, the one before
# the materials were read and the one after, on run_benchmark.sh's 330 MB
# scene (200 objects, every face in a material group, smoothing groups), and
# the build after on a scene of 10,000 materials and 1.02 million grouped
# faces (17 objects, the materials defined after them). Not part of the suite.
#   bench/materials_benchmark.sh BEFORE_BUILD AFTER_BUILD [WORK_DIR] [ROUNDS]
# Each build is a bench preset's folder (cmake --workflow --preset bench), the
# one before made from a worktree of its commit. Builds take turns, round by
# round; the median of ROUNDS (default 7) counts.
set -euo pipefail
before=$1 after=$2
work=${3:-$after/bench-data}
rounds=${4:-7}
mkdir -p "$work"
scene=$work/scene-330MB.3ds
many=$work/scene-10k-materials.3ds
[ -f "$scene" ] || "$after/bench/make_scene" 200 40000 60000 40000 "$scene"
[ -f "$many" ] || "$after/bench/make_scene" 17 40000 60000 40000 "$many" 10000
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
declare -A times
for round in $(seq "$rounds"); do
  for build in "$before" "$after"; do
    times[$build,command]+=" $(time_run sh -c "'$build/polymill' '$scene' '$work/out.v' '$work/out.f' '$work/out.m' > '$work/out.trace'")"
    times[$build,index]+=" $(time_run sh -c "'$build/polymill-objects' '$scene' > '$work/out.json'")"
    times[$build,files]+=" $(time_run sh -c "'$build/polymill-objects' --trace '$work/out.trace' '$scene' '$work/out.v' '$work/out.f' '$work/out.m' > '$work/out.json'")"
  done
  times[many]+=" $(time_run sh -c "'$after/polymill-objects' --materials '$many' > '$work/out.json'")"
  echo "round $round of $rounds" >&2
done
# shellcheck disable=SC2086  # the times are words
command_before=$(median_seconds ${times[$before,command]}) command_after=$(median_seconds ${times[$after,command]})
# shellcheck disable=SC2086
index_before=$(median_seconds ${times[$before,index]}) index_after=$(median_seconds ${times[$after,index]})
# shellcheck disable=SC2086
files_before=$(median_seconds ${times[$before,files]}) files_after=$(median_seconds ${times[$after,files]})
peak_before=$(peak_mb "$before/polymill-objects" "$scene")
peak_after=$(peak_mb "$after/polymill-objects" "$scene")
# A library run that hands out the per-face arrays (the C example's --index asks for the index with
# them): a material (4 bytes) and smoothing groups (4 bytes) a face.
per_face_mb=$("$after/bench/index_with_arrays" "$scene" | awk '{ printf "%.1f", $3 / 1048576 }')
arrays_peak=$(peak_mb "$after/bench/index_with_arrays" "$scene")
printf '%-44s %10s %10s %8s\n' "330 MB scene, medians of $rounds rounds" before after ratio
printf '%-44s %10s %10s %8.2f\n' "polymill, trace to a file (s)" "$command_before" "$command_after" \
  "$(awk -v a="$command_after" -v b="$command_before" 'BEGIN { print a / b }')"
printf '%-44s %10s %10s %8.2f\n' "polymill-objects (s)" "$index_before" "$index_after" \
  "$(awk -v a="$index_after" -v b="$index_before" 'BEGIN { print a / b }')"
printf '%-44s %10s %10s %8.2f\n' "polymill-objects with the files and trace (s)" "$files_before" "$files_after" \
  "$(awk -v a="$files_after" -v b="$files_before" 'BEGIN { print a / b }')"
printf '%-44s %10s %10s\n' "polymill-objects peak (MB)" "$peak_before" "$peak_after"
printf '%-44s %10s %10s\n' "a library run with the per-face arrays: peak (MB)" "" "$arrays_peak"
printf '%-44s %10s %10s\n' "  the per-face arrays it hands out (MB)" "" "$per_face_mb"
printf '%-44s %10s %10s\n' "  its peak above them (MB)" "" \
  "$(awk -v a="$arrays_peak" -v p="$per_face_mb" 'BEGIN { printf "%.1f", a - p }')"
# shellcheck disable=SC2086
printf '%-44s %10s %10s\n' "10k materials, 1.02 M grouped faces (s)" "" "$(median_seconds ${times[many]})"
