#!/usr/bin/env bash
# The compiler launcher of the plain build's test files (cmake/TwHelpers.cmake): runs the compile command CMake
# wrote for GCC with clang++ instead.
#   compile-test-file.sh <clang++> <the build's compiler> [launcher words, e.g. ccache...] <the build's compiler> <arguments...>
# At -O0 clang compiles a batch of test files (mostly assertion macros and fixtures) in about three fifths of
# GCC's time; the code under test keeps the build's own compiler. GCC's own options are left out.
set -euo pipefail
clang=$1 gcc=$2
shift 2
cmd=()
while (($#)); do
  word=$1
  shift
  if [[ "$word" == "$gcc" ]]; then
    cmd+=("$clang" -Wno-unknown-warning-option)
    break
  fi
  cmd+=("$word")
done
for arg in "$@"; do
  case "$arg" in
    -Wno-subobject-linkage) ;;
    *) cmd+=("$arg") ;;
  esac
done
exec "${cmd[@]}"
