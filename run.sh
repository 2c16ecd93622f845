#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts Tidewell.
# Arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/simulator/tidewell" "$@"
