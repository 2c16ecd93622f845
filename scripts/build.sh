#!/usr/bin/env bash
# Configure and build one preset (release by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
cd "$root"
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_COMPRESS=1
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -- -j"$(nproc)"
