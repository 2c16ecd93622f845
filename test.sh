#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
#   ./test.sh             release build (all libraries, windows offscreen)
#   ./test.sh --sanitize  AddressSanitizer + UBSan build of the Qt-free libraries and their tests, and of the
#                         windows' libraries for one test: the walk over every command of the running program
#   ./test.sh --tsan      ThreadSanitizer build of the node's tests only (and the libraries they need): the
#                         port, handler, sender and device threads, the data they share and their lock order
# The first two include every fuzz target of fuzz/ once over its seeds (tests fuzz_seeds.*); scripts/fuzz.sh
# fuzzes.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
preset=release
targets=()
for arg in "$@"; do
  case "$arg" in
    --sanitize) preset=sanitize ;;
    --tsan) preset=tsan targets=(node_tests) ;;
    *) echo "usage: $0 [--sanitize | --tsan]" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh" --test
"$root/scripts/install-test-peers.sh"
if [[ "$preset" == sanitize ]]; then
  # The window libraries the walk over every command only links come from the plain build (the same sources
  # without checks); configure it, and bring them up to date, when ./test.sh has not just done so.
  "$root/scripts/build.sh" release tw_graphics_ui tw_htmlview_ui tw_htmlview_control tw_testsupport_qt
fi
"$root/scripts/build.sh" "$preset" "${targets[@]}"
cd "$root"
status=0
# The files of a test folder share one executable: no two of them may define one name differently. Sanitizer
# instrumentation sizes shared inline code differently from file to file, so the plain build is the one checked.
if [[ "$preset" == release ]]; then
  /usr/bin/python3 "$root/scripts/check-test-odr.py" "$root/build/$preset" || status=1
fi
export QT_QPA_PLATFORM=offscreen
# Two tests a core: many of them wait on timers, sockets and peer processes. On two cores the test runs kept the
# cores four fifths busy with one test a core; with two, the release build's tests took 184 s instead of 221 and
# the sanitizer build's 176 instead of 232.
jobs=$(($(nproc) * 2))
if [[ "$preset" == tsan ]]; then
  # The test preset would run every folder's tests, most of them not built here: the node folder's run, with
  # the preset's options.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  ctest --test-dir "$root/build/tsan/node" --output-on-failure -j"$jobs" --timeout 300 --no-tests=error ||
    status=$?
else
  ctest --preset "$preset" -j"$jobs" --timeout 300 --no-tests=error || status=$?
fi
exit "$status"
