#!/usr/bin/env bash
# Configures every build combination a user or developer would use besides the ones ./test.sh builds, each in
# its own folder under build/check/, so that a combination whose CMake no longer holds together fails CI in
# seconds instead of on somebody's machine later:
#   release with the tests off, with the benchmarks off, and with both off; debug; tsan; fuzz; clang (the whole
#   program, Qt included, with clang instead of GCC).
# Configure only: the build of each costs as much as the release build itself.
#   scripts/check-configs.sh [NAME...]    (default: all of them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A configs=(
  [release-no-tests]="--preset release -DTW_BUILD_TESTS=OFF"
  [release-no-bench]="--preset release -DTW_BUILD_BENCH=OFF"
  [release-bare]="--preset release -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF"
  [debug]="--preset debug"
  [tsan]="--preset tsan"
  [fuzz]="--preset fuzz"
  [clang]="--preset clang"
)
names=("$@")
if ((${#names[@]} == 0)); then
  names=(release-no-tests release-no-bench release-bare debug tsan fuzz clang)
fi

# Each configure is mostly one process waiting on the disk and the compiler checks: they run side by side.
mkdir -p build/check
declare -A pids=()
for name in "${names[@]}"; do
  args=${configs[$name]:-}
  if [[ -z "$args" ]]; then
    echo "check-configs: no combination \"$name\" (known: ${!configs[*]})" >&2
    exit 2
  fi
  dir="build/check/$name"
  # A fresh folder each time: a cache left from an earlier run would hide a broken first configure.
  rm -rf "$dir"
  # shellcheck disable=SC2086
  cmake $args -B "$dir" >"$dir.log" 2>&1 &
  pids[$name]=$!
done
failed=()
for name in "${names[@]}"; do
  if wait "${pids[$name]}"; then
    echo "check-configs: $name configures"
  else
    echo "check-configs: $name FAILED to configure (cmake ${configs[$name]}):" >&2
    tail -n 30 "build/check/$name.log" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "check-configs: broken combinations: ${failed[*]}" >&2
  exit 1
fi
