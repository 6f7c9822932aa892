# The timing helpers the benchmark scripts share: sourced, not run.
# shellcheck shell=bash

now() { date +%s%N; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The median of nanoseconds, in seconds.
median_seconds() { median "$@" | awk '{ printf "%.3f", $1 / 1e9 }'; }

# time_run COMMAND...: its wall time in nanoseconds, run after `sync`; its
# outputs, $work/out.*, are deleted after.
time_run() {
  sync
  local start
  start=$(now)
  "$@"
  echo $(($(now) - start))
  rm -f "$work"/out.*
}

# peak_mb COMMAND...: its peak resident memory, in MB.
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'; }
