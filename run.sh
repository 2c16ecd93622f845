#!/usr/bin/env bash
# Installs what is missing, builds the program (the release configuration's tidewell target only: the tests and
# benchmarks are ./test.sh's) and starts Tidewell. Arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release tidewell
exec "$root/build/release/simulator/tidewell" "$@"
