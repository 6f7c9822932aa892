#!/usr/bin/env bash
# What writing a GLB costs beside writing the files: polymill-glb against
# polymill (its three files and its trace to a file), taking turns, on
# run_benchmark.sh's 330 MB scene (200 objects, every face in a material
# group, random smoothing groups, so that most corners split), with
# polymill-glb's peak memory and the GLB's size; and, beside them, what the
# disk alone takes to write that many bytes around the cache (dd, 4 MiB
# blocks, as polymill-glb writes them on Linux): no GLB is written faster.
# Not part of the suite.
#   bench/glb_benchmark.sh BUILD [WORK_DIR] [ROUNDS]
# BUILD is a bench preset's folder (cmake --workflow --preset bench); the
# median of ROUNDS (default 5) counts.
set -euo pipefail
build=$1
work=${2:-$build/bench-data}
rounds=${3:-5}
mkdir -p "$work"
scene=$work/scene-330MB.3ds
[ -f "$scene" ] || "$build/bench/make_scene" 200 40000 60000 40000 "$scene"
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
"$build/polymill-glb" "$scene" "$work/out.glb"
glb_mb=$(du -m --apparent-size "$work/out.glb" | cut -f1)
rm -f "$work/out.glb"
command_times="" glb_times="" disk_times=""
processor=$(mktemp)  # polymill-glb's user and system seconds, a line a round
for round in $(seq "$rounds"); do
  command_times+=" $(time_run sh -c "'$build/polymill' '$scene' '$work/out.v' '$work/out.f' '$work/out.m' > '$work/out.trace'")"
  glb_times+=" $(time_run /usr/bin/time -a -o "$processor" -f '%U %S' "$build/polymill-glb" "$scene" "$work/out.glb")"
  disk_times+=" $(time_run dd if=/dev/zero of="$work/out.disk" bs=4M count=$(((glb_mb + 3) / 4)) oflag=direct status=none)"
  echo "round $round of $rounds" >&2
done
peak=$(peak_mb "$build/polymill-glb" "$scene" "$work/out.glb")
rm -f "$work"/out.*
scene_mb=$(du -m --apparent-size "$scene" | cut -f1)
# shellcheck disable=SC2086  # the times are words
command_s=$(median_seconds $command_times) glb_s=$(median_seconds $glb_times) disk_s=$(median_seconds $disk_times)
printf '%-48s %10s\n' "330 MB scene ($scene_mb MB), medians of $rounds rounds" seconds
printf '%-48s %10s\n' "polymill: three files and the trace to a file" "$command_s"
printf '%-48s %10s\n' "polymill-glb: the GLB ($glb_mb MB)" "$glb_s"
printf '%-48s %10.2f\n' "ratio" "$(awk -v a="$glb_s" -v b="$command_s" 'BEGIN { print a / b }')"
printf '%-48s %10s\n' "the disk alone: as many bytes, around the cache" "$disk_s"
printf '%-48s %10s\n' "polymill-glb peak memory (MB)" "$peak"
# shellcheck disable=SC2086  # the times are words
printf '%-48s %s\n' "polymill-glb rounds (s)" "$(for t in $glb_times; do awk -v t="$t" 'BEGIN { printf "%.2f ", t / 1e9 }'; done)"
printf '%-48s %s\n' "polymill-glb user and system (s), each round" "$(awk '{ printf "%s+%s ", $1, $2 }' "$processor")"
rm -f "$processor"
