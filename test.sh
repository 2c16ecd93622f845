#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
#   ./test.sh             release build (all libraries, windows offscreen)
#   ./test.sh --sanitize  AddressSanitizer + UBSan build of the Qt-free libraries
# The plain run then runs every fuzz target of fuzz/ once over its seeds (clang build, see scripts/fuzz.sh).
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
# Every fuzz target once over its seed corpus (a few seconds); they need clang, which the test packages
# bring. Without it the rest of the tests still count. Only the plain run does it, so CI builds the clang
# libraries once.
if [[ "$preset" == release ]]; then
  if command -v clang++ >/dev/null; then
    "$root/scripts/fuzz.sh" --seeds || status=1
  else
    echo "test.sh: clang++ is missing: the fuzz targets were not run over their seeds" >&2
  fi
fi
exit "$status"
