#!/usr/bin/env bash
# Configure and build one preset (release by default), all of it or only the targets named after it.
#   scripts/build.sh [PRESET [TARGET...]]
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL when set (a shared or small machine), else one per core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
shift $(($# > 0 ? 1 : 0))
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cd "$root"
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_COMPRESS=1
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "${targets[@]}" -- -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
