#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
#   ./test.sh             release build (all libraries, windows offscreen)
#   ./test.sh --sanitize  AddressSanitizer + UBSan build of the Qt-free libraries
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
preset=release
for arg in "$@"; do
  case "$arg" in
    --sanitize) preset=sanitize ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh" --test
"$root/scripts/install-test-peers.sh"
"$root/scripts/build.sh" "$preset"
cd "$root"
export QT_QPA_PLATFORM=offscreen
exec ctest --preset "$preset" -j"$(nproc)" --timeout 300 --no-tests=error
