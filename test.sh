#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
#   ./test.sh             release build (all libraries, windows offscreen)
#   ./test.sh --sanitize  AddressSanitizer + UBSan build of the Qt-free libraries
# Both runs include every fuzz target of fuzz/ once over its seeds (tests fuzz_seeds.*); scripts/fuzz.sh fuzzes.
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
status=0
# The files of a test folder share one executable: no two of them may define one name differently. Sanitizer
# instrumentation sizes shared inline code differently from file to file, so the plain build is the one checked.
if [[ "$preset" == release ]]; then
  /usr/bin/python3 "$root/scripts/check-test-odr.py" "$root/build/$preset" || status=1
fi
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset" -j"$(nproc)" --timeout 300 --no-tests=error || status=$?
exit "$status"
