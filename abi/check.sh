#!/bin/sh
# Compares the shared library's ABI with the baseline kept here
# (libpolymill.so.0.abi): fails on a function removed, or on a changed type
# that callers compiled against the baseline see (a parameter, a return type,
# polymill_object's layout). New functions are allowed: callers of the
# baseline never call them. The library must carry debug information (the
# default preset's RelWithDebInfo does).
#   abi/check.sh build/default/libpolymill.so.0.1.0
# A deliberate change of the ABI comes with a new SONAME version, and a new
# baseline written by:
#   abi/check.sh --update build/default/libpolymill.so.0.1.0
set -eu
here=$(cd "$(dirname "$0")" && pwd)
headers=$here/../include/polymill
baseline=$here/libpolymill.so.0.abi
if [ "$1" = --update ]; then
  abidw --headers-dir "$headers" --drop-private-types --exported-interfaces-only --no-corpus-path \
    --suppressions "$here/opaque.suppr" --out-file "$baseline" "$2"
  exit 0
fi
status=0
abidiff --no-added-syms --headers-dir2 "$headers" --drop-private-types --suppressions "$here/opaque.suppr" \
  "$baseline" "$1" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the shared library's ABI differs from abi/libpolymill.so.0.abi (abidiff status $status)"
  exit 1
fi
echo "The shared library's ABI holds the baseline's."
